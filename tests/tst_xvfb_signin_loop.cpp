// The real program's sign-in loop on an X server without window manager:
// signed in with the keyboard and mouse (xdotool), then driven through the
// program's trace seam (PLAYERMIVO_TEST_TRACE=1: it prints each step of the
// loop and takes "sign-out", "install-on-exit" and "close" on its input).
#include <QtTest/QtTest>
#include <QDeadlineTimer>
#include <QDialog>
#include <QProcess>
#include <QStandardPaths>

#include "LocalStoreProcess.h"
#include "SignInForm.h"
#include "TestEnvironment.h"

#include <X11/Xlib.h>

namespace {

// The first shown top-level window titled "PlayerMivo" narrower than 600
// pixels (the sign-in dialog); with no window manager, a child of the root.
QRect signInGeometry(Display *d)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    QRect found;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count && found.isNull(); ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.width >= 600)
            continue;
        char *name = nullptr;
        if (XFetchName(d, children[i], &name) && name && QByteArray(name) == "PlayerMivo")
            found = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}


bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Replaces a field's text by clicking it, selecting all and typing.
bool typeInto(const QPoint &where, const QString &text)
{
    return xdotool({"mousemove", QString::number(where.x()), QString::number(where.y()), "click", "1"})
           && xdotool({"key", "ctrl+a"}) && xdotool({"type", "--delay", "10", text});
}

struct TracedProgram
{
    QProcess process;
    QStringList seen;

    // Lines up to and including `wanted`; false when the program ends or
    // stays silent for too long first.
    bool waitFor(const QString &wanted, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                seen.append(line);
                if (line == wanted)
                    return true;
            }
            if (deadline.hasExpired() || !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        }
    }
    void send(const QByteArray &command) { process.write(command + '\n'); }
    ~TracedProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TestSignInLoopX11 : public QObject
{
    Q_OBJECT

    Display *m_display = nullptr;
    LocalStoreProcess m_store;

    bool signInByKeyboard()
    {
        QRect dialog;
        QDeadlineTimer deadline(15000);
        while ((dialog = signInGeometry(m_display)).isNull() && !deadline.hasExpired())
            QTest::qWait(100);
        if (dialog.isNull())
            return false;
        QTest::qWait(600);   // its fade-in
        return typeInto(dialog.topLeft() + signInFieldCentre("editUsername"), LocalStoreProcess::kDemoLogin)
               && typeInto(dialog.topLeft() + signInFieldCentre("editPassword"), LocalStoreProcess::kDemoPassword)
               && xdotool({"key", "Return"});
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
        QVERIFY(m_store.start());
        QVERIFY(m_store.writeClientSettings());
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // A sign-out goes back to the sign-in dialog and the second sign-in gets
    // the same argument again; an install asked for before a sign-out is not
    // kept, one asked for before the final close is.
    void signOutSignInAgainAndClose_data()
    {
        QTest::addColumn<bool>("installAtTheEnd");
        QTest::newRow("install asked, then signed out") << false;
        QTest::newRow("install asked before the final close") << true;
    }

    void signOutSignInAgainAndClose()
    {
        QFETCH(bool, installAtTheEnd);
        const QString argument = QStringLiteral("/nowhere/handed-argument.zel");
        TracedProgram program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PLAYERMIVO_TEST_TRACE", "1");
        program.process.setProcessEnvironment(env);
        program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.process.start(TestEnvironment::binDir() + "/PlayerMivo", {argument});
        QVERIFY(program.process.waitForStarted());

        QVERIFY2(program.waitFor("sign-in"), qPrintable(program.seen.join('|')));
        QVERIFY(signInByKeyboard());
        QVERIFY2(program.waitFor("handed-message:" + argument), qPrintable(program.seen.join('|')));
        program.send("install-on-exit");
        program.send("sign-out");
        QVERIFY2(program.waitFor("sign-in"), qPrintable(program.seen.join('|')));
        QCOMPARE(program.seen.filter("signed-out").size(), 1);

        QVERIFY(signInByKeyboard());
        QVERIFY2(program.waitFor("handed-message:" + argument), qPrintable(program.seen.join('|')));
        QCOMPARE(program.seen.filter("main-window").size(), 2);
        if (installAtTheEnd)
            program.send("install-on-exit");
        program.send("close");
        QVERIFY2(program.waitFor(QStringLiteral("install-on-exit:%1").arg(installAtTheEnd ? 1 : 0)),
                 qPrintable(program.seen.join('|')));
        QVERIFY(program.process.waitForFinished(15000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QCOMPARE(program.seen.filter("sign-in").size(), 2);
    }
};

QTEST_MAIN(TestSignInLoopX11)
#include "tst_xvfb_signin_loop.moc"

// The real program on an X server without window manager, used as a person
// would: signed in through the keyboard and mouse (xdotool), left idle on the
// home page while its CPU use is measured, then closed by the window
// system's close request (WM_DELETE_WINDOW).
#include <QtTest/QtTest>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "LocalStoreProcess.h"
#include "SignInForm.h"
#include "TestEnvironment.h"
#include "ZMVPaths.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace {

struct TopWindow
{
    Window id = 0;
    QRect geometry;
};

// The program's shown top-level windows (titled "PlayerMivo"); with no
// window manager they are children of the root window.
QList<TopWindow> programWindows(Display *d)
{
    QList<TopWindow> found;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char *name = nullptr;
        const bool named = XFetchName(d, children[i], &name) && name;
        const bool ours = named && QByteArray(name) == "PlayerMivo";
        if (name)
            XFree(name);
        if (ours)
            found.append({children[i], QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
    }
    if (children)
        XFree(children);
    return found;
}

TopWindow waitForWindow(Display *d, const std::function<bool(const TopWindow &)> &wanted, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const TopWindow &window : programWindows(d))
            if (wanted(window))
                return window;
        QTest::qWait(100);
    }
    return {};
}

// What the screen shows, saved in the build folder for a look by eye.
void saveScreen(Display *d, const QString &name)
{
    XWindowAttributes root;
    XGetWindowAttributes(d, DefaultRootWindow(d), &root);
    XImage *image = XGetImage(d, DefaultRootWindow(d), 0, 0, uint(root.width), uint(root.height), AllPlanes, ZPixmap);
    if (!image)
        return;
    QImage out(root.width, root.height, QImage::Format_RGB32);
    for (int y = 0; y < root.height; ++y)
        for (int x = 0; x < root.width; ++x)
            out.setPixel(x, y, 0xff000000u | uint(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    QDir().mkpath(TestEnvironment::buildDir() + "/screenshots");
    out.save(TestEnvironment::buildDir() + "/screenshots/" + name);
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}


// CPU time (user + system) of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    // Fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void sendDeleteWindow(Display *d, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

// Reads or writes the volume kept for the signed-in user, through a
// connection of our own to the program's database.
int storedVolume(int write = -1)
{
    int volume = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "volume");
        db.setDatabaseName(databasePath());
        if (db.open()) {
            QSqlQuery query(db);
            if (write >= 0) {
                query.prepare("UPDATE configurations SET volume = :v");
                query.bindValue(":v", write);
                query.exec();
            }
            if (query.exec("SELECT c.volume FROM configurations AS c"
                           " INNER JOIN users AS u ON u.id_configuration = c.rowid")
                && query.next())
                volume = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("volume");
    return volume;
}

} // namespace

class TestSessionX11 : public QObject
{
    Q_OBJECT

private slots:
    void signInIdleAndCloseByTheWindowSystem()
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
        LocalStoreProcess store;
        QVERIFY(store.start());
        QVERIFY(store.setVersionNumber(12));
        QVERIFY(store.writeClientSettings());

        Display *d = XOpenDisplay(nullptr);
        QVERIFY(d);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(TestEnvironment::binDir() + "/PlayerMivo", {});
        QVERIFY(program.waitForStarted());

        // Sign in as a user would.
        const TopWindow signIn = waitForWindow(d, [](const TopWindow &w) { return w.geometry.width() < 600; }, 15000);
        QVERIFY2(signIn.id, "the sign-in dialog did not show");
        QTest::qWait(600);   // its fade-in
        const QPoint user = signIn.geometry.topLeft() + signInFieldCentre("editUsername");
        const QPoint password = signIn.geometry.topLeft() + signInFieldCentre("editPassword");
        QVERIFY(xdotool({"mousemove", QString::number(user.x()), QString::number(user.y()), "click", "1"}));
        QTest::qWait(200);
        QVERIFY(xdotool({"type", "--delay", "10", LocalStoreProcess::kDemoLogin}));
        QVERIFY(xdotool({"mousemove", QString::number(password.x()), QString::number(password.y()), "click", "1"}));
        QTest::qWait(200);
        QVERIFY(xdotool({"type", "--delay", "10", LocalStoreProcess::kDemoPassword}));
        saveScreen(d, "session_signin.png");
        QVERIFY(xdotool({"key", "Return"}));

        const TopWindow main = waitForWindow(d, [](const TopWindow &w) { return w.geometry.width() >= 700; }, 20000);
        saveScreen(d, "session_main.png");
        QVERIFY2(main.id, "the main window did not show");

        // Idle on the home page: what the program costs with nobody using it.
        QTest::qWait(4000);
        const double before = cpuSeconds(program.processId());
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(10000);
        const double used = cpuSeconds(program.processId()) - before;
        const double percent = 100.0 * used / (clock.elapsed() / 1000.0);
        qInfo("Idle on the home page after sign-in: %.1f%% of one core (%.2f s of CPU in %.1f s)",
              percent, used, clock.elapsed() / 1000.0);

        // The window's volume is saved when it closes: the stored value is
        // changed behind its back, and must come back.
        const int volume = storedVolume();
        QVERIFY(volume >= 0);
        QCOMPARE(storedVolume(volume == 7 ? 8 : 7), volume == 7 ? 8 : 7);

        sendDeleteWindow(d, main.id);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedVolume(), volume);
        XCloseDisplay(d);
    }
};

QTEST_MAIN(TestSessionX11)
#include "tst_xvfb_session.moc"

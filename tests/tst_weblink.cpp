// Web links handed to the desktop's browser launcher, with stand-in launchers
// on a private PATH: a launcher that ends with a failure status within its
// wait brings up the popup with the address; one that succeeds, or still runs
// after the wait, counts as opened and runs on in a session of its own; the
// address reaches it as its one argument, and every launcher is reaped.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

#include "TestEnvironment.h"
#include "ZMVBrowserLauncher.h"
#include "ZMVDialog.h"
#include "ZMVWebLink.h"

namespace {
// The launcher's wait: a stand-in that fails at once ends well within it
// even on a loaded machine (some tens of milliseconds under the sanitizers).
const int kWaitMs = 1000;

bool processGone(pid_t pid)
{
    // A child that ended but was never reaped still shows here (as a zombie).
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}
} // namespace

class TestWebLink : public QObject
{
    Q_OBJECT

    ZMVBrowserLauncher *launcher = nullptr;
    QString folder; // private PATH
    QString record; // what the stand-in writes: its pid, then its arguments
    QStringList popupAddresses;
    QTimer popupWatch;

    // A stand-in launcher named `name` in the private PATH: it records its
    // pid and arguments, then runs `tail`.
    void writeLauncher(const QString &name, const QString &tail)
    {
        QFile script(folder + "/" + name);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
                QString("#!/bin/sh\n"
                        "{ echo \"$$\"; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.tmp'\n"
                        "/bin/mv '%1.tmp' '%1'\n"
                        "%2\n")
                        .arg(record, tail)
                        .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QStringList recorded()
    {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        folder = TestEnvironment::tmpDir() + "/launchers";
        record = TestEnvironment::tmpDir() + "/launched";
        launcher = new ZMVBrowserLauncher(this, kWaitMs);
        ZMVWebLink::installLauncher(launcher);
        // Answers the popup as a user would, noting the address it shows.
        popupWatch.setInterval(5);
        connect(&popupWatch, &QTimer::timeout, this, [this] {
            auto *popup = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
            if (!popup || !popup->isVisible() || !popup->findChild<QWidget *>("UIOpenLinkErrorDialog"))
                return;
            popupAddresses << popup->findChild<QLineEdit *>("editAddress")->text();
            popup->closeButton()->click();
        });
        popupWatch.start();
    }
    void init()
    {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(record);
        popupAddresses.clear();
    }

    void launcherOutcome_data()
    {
        QTest::addColumn<QString>("name"); // the stand-in's name; "" for none at all
        QTest::addColumn<QString>("browser"); // BROWSER
        QTest::addColumn<QString>("tail"); // what the stand-in does after recording
        QTest::addColumn<bool>("told"); // the popup comes up
        QTest::addColumn<bool>("keepsRunning");

        QTest::newRow("no browser set up") << "xdg-open"
                                           << ""
                                           << "exit 3" << true << false;
        QTest::newRow("launcher killed") << "xdg-open"
                                         << ""
                                         << "kill -9 $$" << true << false;
        QTest::newRow("opened") << "xdg-open"
                                << ""
                                << "exit 0" << false << false;
        QTest::newRow("still running: the browser") << "xdg-open"
                                                    << ""
                                                    << "exec /bin/sleep 30" << false << true;
        QTest::newRow("fails after the wait") << "xdg-open"
                                              << ""
                                              << "/bin/sleep 2; exit 3" << false << false;
        QTest::newRow("BROWSER without xdg-open") << "www-browser"
                                                  << "www-browser"
                                                  << "exit 4" << true << false;
        QTest::newRow("xdg-open before BROWSER") << "xdg-open"
                                                 << "www-browser"
                                                 << "exit 0" << false << false;
        QTest::newRow("no launcher at all") << ""
                                            << ""
                                            << "" << true << false;
    }
    void launcherOutcome()
    {
        QFETCH(QString, name);
        QFETCH(QString, browser);
        QFETCH(QString, tail);
        QFETCH(bool, told);
        QFETCH(bool, keepsRunning);

        const QByteArray path = qgetenv("PATH");
        const QByteArray oldBrowser = qgetenv("BROWSER");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qputenv("BROWSER", oldBrowser);
        });
        qputenv("PATH", QFile::encodeName(folder));
        qputenv("BROWSER", browser.toUtf8());
        qunsetenv("DEFAULT_BROWSER");
        if (!name.isEmpty())
            writeLauncher(name, tail);

        // Spaces, quotes and shell syntax in the address change nothing.
        const QUrl url("http://127.0.0.1:9/a b'c\";$(touch x)`id`&q=1|2#f");
        QElapsedTimer clock;
        clock.start();
        ZMVWebLink::open(url);
        // Nothing waits for the launcher.
        QVERIFY(clock.elapsed() < kWaitMs);

        if (name.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(popupAddresses.size(), 1, 5000);
            QCOMPARE(popupAddresses.first(), url.toString());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorded().size() >= 2, 5000);
        const QStringList got = recorded();
        const pid_t pid = got.first().toInt();
        QVERIFY(pid > 0);
        QCOMPARE(got.mid(1), (QStringList { "1", QString::fromLatin1(url.toEncoded()) }));

        if (keepsRunning) {
            // Past the wait it counts as opened, and it goes on in a session
            // of its own (closing the program does not end it).
            QTest::qWait(kWaitMs + 300);
            QVERIFY(!processGone(pid));
            QCOMPARE(getsid(pid), pid);
            QVERIFY(getsid(pid) != getsid(0));
            ::kill(pid, SIGTERM);
        }
        // Reaped as soon as it ends, whenever that is.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(popupAddresses.size(), 1, 5000);
            QCOMPARE(popupAddresses.first(), url.toString());
        } else {
            QTest::qWait(100);
            QCOMPARE(popupAddresses.size(), 0);
        }
    }

    void cleanupTestCase() { delete launcher; }
};

QTEST_MAIN(TestWebLink)
#include "tst_weblink.moc"

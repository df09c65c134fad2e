// Entry point: single instance, folders and settings, translation, then the
// sign-in loop (sign-in dialog, first-run import, main window) until the user
// leaves, and the shutdown.
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "ZMVDatabase.h"
#include "ZMVInterfaceTranslation.h"
#include "ZMVLanguage.h"
#include "ZMVMessageBox.h"
#include "ZMVPaths.h"
#include "ZMVSingleApplication.h"
#include "ZMVUpdateInstaller.h"

#include "ZMVAuthentificationDialog.h"
#include "ZMVBrowserLauncher.h"
#include "ZMVCourseFileRecovery.h"
#include "ZMVDatabaseDamageNotice.h"
#include "ZMVMainWindow.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVVideoImportDialog.h"
#include "ZMVWebLink.h"
#include "ZMVWidgetInspector.h"

// Xlib must be told before anything (Qt's xcb, libVLC) touches it from threads.
// Declared here rather than through <X11/Xlib.h>, whose macros clash with Qt's names.
extern "C" int XInitThreads(void);

static const char kInstanceKey[] = "~Lwomigc~JtppndAaou~";

// Starts the installer that the self-update recorded: the settings are cleared
// first, and nothing starts unless the publisher's signature still accepts the file.
static void launchUpdateInstaller()
{
    ZMVUpdateInstaller::launchRecorded();
}

static void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Test seam (PLAYERMIVO_TEST_HOLD=1): the first instance skips the sign-in and
// keeps running, printing "ready" and then each text that a later instance sends
// ("message:<text>" or "url:<link>"); a line "close" on its standard input makes
// it close as after its last window (it prints "closing"), and it ends when its
// standard input closes.
static void holdForTests(ZMVSingleApplication &app)
{
    QObject::connect(&app, &ZMVSingleApplication::messageAvailable, &app,
                     [](const QString &text) { printLine(QStringLiteral("message:") + text); });
    QObject::connect(&app, &ZMVSingleApplication::urlAvailable, &app,
                     [](const QUrl &url) { printLine(QStringLiteral("url:") + url.toString()); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, &app] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        } else if (QByteArray(buffer, int(got)).contains("close")) {
            app.stopReceiving();
            printLine(QStringLiteral("closing"));
        }
    });
    printLine(QStringLiteral("ready"));
    app.exec();
}

// Test seam (PLAYERMIVO_TEST_TRACE=1): the sign-in loop prints what it does
// ("sign-in", "main-window", "handed-url:<link>", "handed-message:<text>",
// "signed-out", "install-on-exit:<0|1>") and, while the main window runs,
// takes lines from its standard input: "sign-out", "install-on-exit", "close".
class LoopTrace
{
public:
    LoopTrace() : m_on(qEnvironmentVariableIsSet("PLAYERMIVO_TEST_TRACE")) {}

    void print(const QString &line) const
    {
        if (m_on)
            printLine(line);
    }

    // Commands for the window; the notifier lives as long as the returned object.
    std::unique_ptr<QSocketNotifier> listen(ZMVMainWindow *window)
    {
        if (!m_on)
            return nullptr;
        auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QSocketNotifier *notifier = input.get();
        QObject::connect(notifier, &QSocketNotifier::activated, window, [this, notifier, window] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                notifier->setEnabled(false);
                return;
            }
            m_pending.append(buffer, int(got));
            int end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray command = m_pending.left(end).trimmed();
                m_pending.remove(0, end + 1);
                if (command == "sign-out")
                    QMetaObject::invokeMethod(window, "onClickDisconnect");
                else if (command == "install-on-exit")
                    window->setInstallUpdateOnExit(true);
                else if (command == "close")
                    window->onClose();
            }
        });
        return input;
    }

private:
    bool m_on;
    QByteArray m_pending;
};

int main(int argc, char **argv)
{
    // A write past the user's file size limit (ulimit -f) must fail with EFBIG,
    // as on a full disk, and be told as such: by default the signal it raises
    // ends the process without a word. Set before any thread exists.
    std::signal(SIGXFSZ, SIG_IGN);
    XInitThreads();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    ZMVSingleApplication app(argc, argv, QString::fromLatin1(kInstanceKey));
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/icon.png")));
    // The connectivity probe keeps one thread of the global pool for the whole
    // session and the purchase manager's stopper may hold another; the toolkit
    // runs its own short tasks (image conversions) on the same pool and waits
    // for them, so a one- or two-core machine must still have room left.
    if (QThreadPool::globalInstance()->maxThreadCount() < 4)
        QThreadPool::globalInstance()->setMaxThreadCount(4);
    // Installed for the whole run, with the toolkit's own texts beside ours;
    // the configuration page loads another language into them.
    ZMVInterfaceTranslation::programTranslator();
    initFoldersAndSettings();
    const int interface = storedInterfaceLanguage();
    ZMVInterfaceTranslation::load(interface);
    setInterfaceLanguage(interface);

    // The argument as decoded by the platform (UTF-8); a path is made absolute
    // against our working folder, since the running instance has its own.
    const QStringList arguments = QCoreApplication::arguments();
    const QString argument = arguments.size() >= 2
                                 ? ZMVSingleApplication::forwardedArgument(arguments.at(1))
                                 : QString();

    if (app.isRunning()) {
        if (arguments.size() == 2) {
            app.sendMessage(argument);
        } else {
            ZMVMessageBox box(ZMVMessageBox::AlreadyRunning);
            // Test seam (PLAYERMIVO_TEST_CLOSE_BOX=1): print "message-box:<kind>:<text>"
            // and close the box at once.
            if (qEnvironmentVariableIsSet("PLAYERMIVO_TEST_CLOSE_BOX")) {
                QObject::connect(&box, &ZMVMessageBox::shown, &box, [&box] {
                    printLine(QStringLiteral("message-box:%1:").arg(box.kind()) + box.text());
                    box.done(0);
                }, Qt::QueuedConnection);
            }
            box.exec();
        }
        return 0;
    }

    // Diagnostic for outside drivers (PLAYERMIVO_INSPECT_SOCKET): widget
    // rectangles on request. Only the instance that runs makes the socket; a
    // later start leaves it alone.
    ZMVWidgetInspector::startFromEnvironment(&app);

    // Web links go to the browser launcher, which tells when it fails.
    ZMVWebLink::installLauncher(new ZMVBrowserLauncher(&app));

    bool installOnExit = false;
    ZMVAuthentificationDialog *signIn = nullptr;
    LoopTrace trace;

    if (qEnvironmentVariableIsSet("PLAYERMIVO_TEST_HOLD")) {
        holdForTests(app);
    } else {
        for (;;) {
            delete signIn;
            signIn = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
            signIn->fade(true);
            trace.print(QStringLiteral("sign-in"));
            signIn->exec();
            if (!signIn->isAuthenticated())
                break;

            if (!ZMVVideoImportDialog::alreadyImported()) {
                ZMVVideoImportDialog importer(nullptr, Qt::FramelessWindowHint);
                if (importer.hasDataToImport()) {
                    importer.fade(true);
                    importer.exec();
                }
            }

            // A rebuilt (or new) database: the files already on disk are
            // recognised when the first synchronisation brings the library.
            ZMVCourseFileRecovery::recoverAtFirstSync(ZMVPurchaseVideoManager::instance());

            ZMVMainWindow::create(signIn->isOnline(), nullptr, Qt::FramelessWindowHint);
            ZMVMainWindow *window = ZMVMainWindow::instance();
            new ZMVDatabaseDamageNotice(window);
            const QMetaObject::Connection messages = QObject::connect(
                &app, &ZMVSingleApplication::messageAvailable, window, &ZMVMainWindow::onNewMessageFromInstance);
            const QMetaObject::Connection links = QObject::connect(
                &app, &ZMVSingleApplication::urlAvailable, window, &ZMVMainWindow::onNewUrlFromInstance);
            window->show();
            window->fade(true);
            trace.print(QStringLiteral("main-window"));
            if (arguments.size() >= 2) {
                if (argument.startsWith(QLatin1String("mivo:"))) {
                    trace.print(QStringLiteral("handed-url:") + argument);
                    window->onNewUrlFromInstance(QUrl(argument));
                } else {
                    trace.print(QStringLiteral("handed-message:") + argument);
                    window->onNewMessageFromInstance(argument);
                }
            }
            {
                const auto commands = trace.listen(window);
                window->exec();
            }

            const bool signedOut = window->isSignedOut();
            if (!signedOut) {
                installOnExit = window->installUpdateOnExit();
                // The window has gone for good: from now on a later start
                // waits for this instance to end instead of being told that
                // it runs.
                app.stopReceiving();
            }
            QObject::disconnect(messages);
            QObject::disconnect(links);
            ZMVMainWindow::deleteInstance();
            if (signedOut) {
                trace.print(QStringLiteral("signed-out"));
                continue;
            }
            break;
        }
    }

    // The same once the sign-in dialog was closed. The claim itself goes with
    // the application object, after the database and the threads are done.
    app.stopReceiving();
    closeDatabase();
    QThreadPool::globalInstance()->waitForDone();
    trace.print(QStringLiteral("install-on-exit:%1").arg(installOnExit ? 1 : 0));
    if (installOnExit)
        launchUpdateInstaller();
    delete signIn;
    return 0;
}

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
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

#include "ZMVDatabase.h"
#include "ZMVLanguage.h"
#include "ZMVMessageBox.h"
#include "ZMVPaths.h"
#include "ZMVSingleApplication.h"

#if __has_include("ZMVAuthentificationDialog.h")
#include "ZMVAuthentificationDialog.h"
#define ZMV_HAS_SIGN_IN 1
#endif
#if __has_include("ZMVMainWindow.h")
#include "ZMVMainWindow.h"
#define ZMV_HAS_MAIN_WINDOW 1
#endif
#if __has_include("ZMVVideoImportDialog.h")
#include "ZMVVideoImportDialog.h"
#define ZMV_HAS_IMPORT 1
#endif

// Xlib must be told before anything (Qt's xcb, libVLC) touches it from threads.
// Declared here rather than through <X11/Xlib.h>, whose macros clash with Qt's names.
extern "C" int XInitThreads(void);

static const char instanceKey[] = "~Lwomigc~JtppndAaou~";

// Starting a downloaded installer needs the publisher's signature check of the
// self-update; without it nothing is started, and the update stays recorded
// ("hasToUpdate", "updatePath") for the configuration page to offer again.
static void launchUpdateInstaller()
{
}

static void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Test seam (PLAYERMIVO_TEST_HOLD=1): the first instance skips the sign-in and
// keeps running, printing "ready" and then each text that a later instance sends
// ("message:<text>" or "url:<link>"); it ends when its standard input closes.
static void holdForTests(ZMVSingleApplication &app)
{
    QObject::connect(&app, &ZMVSingleApplication::messageAvailable, &app,
                     [](const QString &text) { printLine(QStringLiteral("message:") + text); });
    QObject::connect(&app, &ZMVSingleApplication::urlAvailable, &app,
                     [](const QUrl &url) { printLine(QStringLiteral("url:") + url.toString()); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    printLine(QStringLiteral("ready"));
    app.exec();
}

int main(int argc, char **argv)
{
    XInitThreads();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    ZMVSingleApplication app(argc, argv, QString::fromLatin1(instanceKey));
    QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ZMVMainWindow/Resources/icon.png")));

    // Installed for the whole run; the configuration page loads another file into it.
    QTranslator *translator = new QTranslator;
    initFoldersAndSettings();
    const int interface = storedInterfaceLanguage();
    QCoreApplication::removeTranslator(translator);
    (void)translator->load(languageTable()[interface].qmFile,
                     QCoreApplication::applicationDirPath() + QStringLiteral("/langues"));
    setInterfaceLanguage(interface);
    QCoreApplication::installTranslator(translator);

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

    bool installOnExit = false;
#ifdef ZMV_HAS_SIGN_IN
    ZMVAuthentificationDialog *signIn = nullptr;
#endif

    if (qEnvironmentVariableIsSet("PLAYERMIVO_TEST_HOLD")) {
        holdForTests(app);
    } else {
#ifdef ZMV_HAS_SIGN_IN
        for (;;) {
            delete signIn;
            signIn = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
            signIn->fade(true);
            signIn->exec();
            if (!signIn->isAuthenticated())
                break;

#ifdef ZMV_HAS_IMPORT
            if (!ZMVVideoImportDialog::alreadyImported()) {
                ZMVVideoImportDialog importer(nullptr, Qt::FramelessWindowHint);
                if (importer.hasDataToImport()) {
                    importer.fade(true);
                    importer.exec();
                }
            }
#endif

#ifdef ZMV_HAS_MAIN_WINDOW
            ZMVMainWindow::create(signIn->isOnline(), nullptr, Qt::FramelessWindowHint);
            ZMVMainWindow *window = ZMVMainWindow::instance();
            const QMetaObject::Connection messages = QObject::connect(
                &app, SIGNAL(messageAvailable(QString)), window, SLOT(onNewMessageFromInstance(QString)));
            const QMetaObject::Connection links = QObject::connect(
                &app, SIGNAL(urlAvailable(QUrl)), window, SLOT(onNewUrlFromInstance(QUrl)));
            window->show();
            window->fade(true);
            if (arguments.size() >= 2) {
                if (argument.startsWith(QLatin1String("mivo:")))
                    window->onNewUrlFromInstance(QUrl(argument));
                else
                    window->onNewMessageFromInstance(argument);
            }
            window->exec();

            const bool signedOut = window->isSignedOut();
            if (!signedOut)
                installOnExit = window->installUpdateOnExit();
            QObject::disconnect(messages);
            QObject::disconnect(links);
            ZMVMainWindow::deleteInstance();
            if (signedOut)
                continue;
#endif
            break;
        }
#endif
    }

    closeDatabase();
    QThreadPool::globalInstance()->waitForDone();
    if (installOnExit)
        launchUpdateInstaller();
#ifdef ZMV_HAS_SIGN_IN
    delete signIn;
#endif
    return 0;
}

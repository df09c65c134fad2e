#include "ZMVBrowserLauncher.h"

#include <QDesktopServices>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
// Checks of a launcher without a process file descriptor: often while its
// outcome matters, seldom afterwards (only to reap it).
const int kPollWhileWaitingMs = 50;
const int kPollAfterwardsMs = 1000;

// Starts the program with the one argument, in a session of its own, with
// the signal dispositions and mask it would get from a fresh login, reading
// nothing from our input and holding none of our other files; -1 when it
// could not be started.
pid_t spawnDetached(const QString &program, const QByteArray &argument)
{
    QByteArray path = QFile::encodeName(program);
    QByteArray arg = argument;
    char *argv[] = { path.data(), arg.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// A descriptor that becomes readable when the process ends; -1 where the
// system has none to give.
int processFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}
} // namespace

ZMVBrowserLauncher::ZMVBrowserLauncher(QObject *parent, int waitMs) : QObject(parent), m_waitMs(waitMs) { }

ZMVBrowserLauncher::~ZMVBrowserLauncher()
{
    if (m_handling) {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Launchers still running go on; once the program has ended, the
    // system reaps them.
    for (Launched *launched : std::as_const(m_launched)) {
        delete launched->exitNotifier;
        delete launched->poll;
        if (launched->pidFd >= 0)
            ::close(launched->pidFd);
        delete launched;
    }
}

void ZMVBrowserLauncher::handleWebAddresses()
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    m_handling = true;
}

QString ZMVBrowserLauncher::launcherPath()
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return opener;
    QString named = qEnvironmentVariable("DEFAULT_BROWSER");
    if (named.isEmpty())
        named = qEnvironmentVariable("BROWSER");
    return named.isEmpty() ? QString() : QStandardPaths::findExecutable(named);
}

void ZMVBrowserLauncher::open(const QUrl &url)
{
    const QString launcher = launcherPath();
    if (launcher.isEmpty()) {
        // None of ours: the toolkit's own way (called from its handler, as
        // this slot is, the toolkit opens the address itself).
        if (!QDesktopServices::openUrl(url))
            emit notOpened(url);
        return;
    }
    const pid_t pid = spawnDetached(launcher, url.toEncoded());
    if (pid < 0) {
        emit notOpened(url);
        return;
    }
    watch(pid, url);
}

void ZMVBrowserLauncher::watch(pid_t pid, const QUrl &url)
{
    auto *launched = new Launched;
    launched->pid = pid;
    launched->url = url;
    launched->clock.start();
    m_launched.append(launched);

    launched->pidFd = processFd(pid);
    if (launched->pidFd >= 0) {
        launched->exitNotifier = new QSocketNotifier(launched->pidFd, QSocketNotifier::Read, this);
        connect(launched->exitNotifier, &QSocketNotifier::activated, this, [this, launched] { check(launched); });
    } else {
        launched->poll = new QTimer(this);
        launched->poll->setInterval(kPollWhileWaitingMs);
        connect(launched->poll, &QTimer::timeout, this, [this, launched] { check(launched); });
        launched->poll->start();
    }
    // Ended already (a launcher that fails at once).
    check(launched);
}

void ZMVBrowserLauncher::check(Launched *launched)
{
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(launched->pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0) {
        if (launched->poll && launched->clock.elapsed() > m_waitMs)
            launched->poll->setInterval(kPollAfterwardsMs);
        return;
    }
    // got < 0: reaped by someone else (children ignored process-wide); its
    // status is unknown, so nothing is said.
    const bool failed = got == launched->pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const bool inTime = launched->clock.elapsed() <= m_waitMs;
    const QUrl url = launched->url;
    forget(launched);
    if (failed && inTime)
        emit notOpened(url);
}

void ZMVBrowserLauncher::forget(Launched *launched)
{
    m_launched.removeOne(launched);
    // Called from the notifier's or the timer's own signal: they go later,
    // and the notifier lets the descriptor go before it is closed.
    if (launched->exitNotifier) {
        launched->exitNotifier->setEnabled(false);
        launched->exitNotifier->deleteLater();
    }
    if (launched->poll) {
        launched->poll->stop();
        launched->poll->deleteLater();
    }
    if (launched->pidFd >= 0)
        ::close(launched->pidFd);
    delete launched;
}

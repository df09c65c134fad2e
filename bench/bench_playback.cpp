// Plays a 20 s 1920x1080 30 fps H.264/AAC clip in the player page, then the
// same file with the plain cvlc player under the same display, and compares
// the processes' CPU time and peak resident memory. Run by hand:
//
//     build/bench/bench_playback [clip]
//
// Without DISPLAY it starts a private Xvfb (1920x1080) for both players. As
// root, cvlc (which refuses root) runs as the user "nobody". Prints, last,
// one name=value per line: cpu_ratio_vs_cvlc, rss_ratio_vs_cvlc, frames_shown,
// frames_expected.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#include "ZMVPagePlayer.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoPlayer.h"

extern "C" int XInitThreads(void);

namespace {

const int kExpectedFrames = 600; // 20 s at 30 fps

struct Usage
{
    double cpuSeconds = 0;
    long peakRssKb = 0;
};

Usage usage(int who)
{
    rusage r{};
    getrusage(who, &r);
    Usage u;
    u.cpuSeconds = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
                   + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    u.peakRssKb = r.ru_maxrss;
    return u;
}

// Peak resident memory (VmHWM, kB) of a process, 0 when it is gone.
long peakRssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The process and its descendants.
QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (int i = 0; i < tree.size(); ++i) {
        for (const QString &entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (name) state ppid ...: the name may hold spaces.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1).toLongLong() == tree.at(i) && !tree.contains(pid))
                tree.append(pid);
        }
    }
    return tree;
}

// A private X server when there is no display; both players share it.
QProcess *startXvfb()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    for (int number = 180; number < 260; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        auto *xvfb = new QProcess;
        // -ac: the user running cvlc may draw on it too; it listens on no network.
        xvfb->setStandardOutputFile(QProcess::nullDevice());
        xvfb->setStandardErrorFile(QProcess::nullDevice());
        xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-ac")});
        QElapsedTimer waited;
        waited.start();
        while (xvfb->state() != QProcess::NotRunning && !QFile::exists(socket) && waited.elapsed() < 5000)
            xvfb->waitForFinished(50);
        if (QFile::exists(socket)) {
            qputenv("DISPLAY", QStringLiteral(":%1").arg(number).toLatin1());
            return xvfb;
        }
        xvfb->kill();
        xvfb->waitForFinished(1000);
        delete xvfb;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    XInitThreads();
    QProcess *xvfb = startXvfb();
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    QString clip = app.arguments().value(1);
    if (clip.isEmpty())
        clip = QCoreApplication::applicationDirPath() + QStringLiteral("/playback.mp4");
    if (!QFileInfo(clip).isFile()) {
        std::fprintf(stderr, "no clip at %s\n", qPrintable(clip));
        return 2;
    }
    // A copy every user can read (cvlc may run as another user), read once so
    // that both players find it in the page cache.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_playback.XXXXXX"));
    const QString file = folder.path() + QStringLiteral("/playback.mp4");
    QFile::copy(clip, file);
    QFile(folder.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                        | QFileDevice::ExeGroup);
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                               | QFileDevice::ReadGroup);
    {
        QFile warm(file);
        if (warm.open(QIODevice::ReadOnly))
            while (!warm.read(1 << 20).isEmpty()) {
            }
    }

    // ---------------------------------------------------------------- ours
    ZMVPagePlayer page;
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    ZMVVideoPlayer *player = page.videoPlayer();
    QElapsedTimer clock;
    bool finished = false;
    QObject::connect(player, &ZMVVideoPlayer::ended, [&]() { finished = true; });
    QObject::connect(player, &ZMVVideoPlayer::playError, [&]() { finished = true; });
    clock.start();
    player->openFile(file, 1920, 1080);
    player->play();
    while (!finished && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 oursMs = clock.elapsed();
    const quint64 shown = player->videoFrame()->framesPainted();
    const quint64 received = player->videoFrame()->framesReceived();
    player->releaseMedia();
    Usage ours = usage(RUSAGE_SELF);
    // The same measure as cvlc's (ru_maxrss would count a child's copy of this
    // process at fork time).
    ours.peakRssKb = peakRssKb(QCoreApplication::applicationPid());

    // ---------------------------------------------------------------- cvlc
    QStringList command;
    QString program = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    if (program.isEmpty()) {
        std::fprintf(stderr, "cvlc not found (Debian package vlc-bin)\n");
        return 2;
    }
    const QStringList options = {QStringLiteral("--play-and-exit"), QStringLiteral("--no-video-title-show"),
                                 QStringLiteral("--no-snapshot-preview"), QStringLiteral("--no-osd")};
    if (geteuid() == 0) {
        command << QStringLiteral("-u") << QStringLiteral("nobody") << QStringLiteral("--") << program;
        program = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    }
    command << options << file;
    const Usage before = usage(RUSAGE_CHILDREN);
    QProcess cvlc;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    cvlc.setProcessEnvironment(environment);
    cvlc.setProcessChannelMode(QProcess::MergedChannels);
    cvlc.setStandardOutputFile(QProcess::nullDevice());
    clock.restart();
    cvlc.start(program, command);
    if (!cvlc.waitForStarted(5000)) {
        std::fprintf(stderr, "cvlc did not start\n");
        return 2;
    }
    long cvlcRss = 0;
    while (!cvlc.waitForFinished(200)) {
        if (clock.elapsed() > 90000) {
            std::fprintf(stderr, "cvlc did not finish\n");
            return 2;
        }
        // The player itself is the largest process of the tree (runuser is small).
        for (qint64 pid : processTree(cvlc.processId()))
            cvlcRss = qMax(cvlcRss, peakRssKb(pid));
    }
    const qint64 cvlcMs = clock.elapsed();
    const Usage after = usage(RUSAGE_CHILDREN);
    const double cvlcCpu = after.cpuSeconds - before.cpuSeconds;

    if (xvfb) {
        xvfb->terminate();
        xvfb->waitForFinished(3000);
        delete xvfb;
    }

    std::printf("ours_seconds=%.2f\nours_cpu_seconds=%.2f\nours_peak_rss_kb=%ld\nframes_received=%llu\n",
                oursMs / 1000.0, ours.cpuSeconds, ours.peakRssKb, (unsigned long long)received);
    std::printf("cvlc_seconds=%.2f\ncvlc_cpu_seconds=%.2f\ncvlc_peak_rss_kb=%ld\ncvlc_exit_code=%d\n",
                cvlcMs / 1000.0, cvlcCpu, cvlcRss, cvlc.exitCode());
    std::printf("cpu_ratio_vs_cvlc=%.3f\n", cvlcCpu > 0 ? ours.cpuSeconds / cvlcCpu : 0.0);
    std::printf("rss_ratio_vs_cvlc=%.3f\n", cvlcRss > 0 ? double(ours.peakRssKb) / double(cvlcRss) : 0.0);
    std::printf("frames_shown=%llu\nframes_expected=%d\n", (unsigned long long)shown, kExpectedFrames);
    return 0;
}

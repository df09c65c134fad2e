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

// A private X server when there is no display; both players share it.
QProcess *startXvfb()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int fds[2];
    if (pipe(fds) != 0)
        return nullptr;
    auto *xvfb = new QProcess;
    // -ac: the user running cvlc may draw on it too; it listens on no network.
    xvfb->setProgram(QStringLiteral("Xvfb"));
    xvfb->setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-ac")});
    xvfb->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    xvfb->setStandardErrorFile(QProcess::nullDevice());
    xvfb->setChildProcessModifier([fds]() { ::close(fds[0]); });
    xvfb->start();
    ::close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof(buffer) - 1);
    ::close(fds[0]);
    if (n <= 0) {
        delete xvfb;
        return nullptr;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray(buffer, int(n)).trimmed());
    return xvfb;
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
    const Usage ours = usage(RUSAGE_SELF);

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
    if (!cvlc.waitForStarted(5000) || !cvlc.waitForFinished(90000)) {
        std::fprintf(stderr, "cvlc did not run\n");
        return 2;
    }
    const qint64 cvlcMs = clock.elapsed();
    const Usage after = usage(RUSAGE_CHILDREN);
    const double cvlcCpu = after.cpuSeconds - before.cpuSeconds;
    const long cvlcRss = after.peakRssKb;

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

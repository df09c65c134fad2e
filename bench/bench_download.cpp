// Download benchmark against the local store service on loopback:
//  - one 200 MB file through ZMVDownloader and through curl (best of a few
//    runs each): throughput ratio (curl timed by its own transfer time, not
//    its process start), processor time per byte (ours: this process, all
//    threads; curl: the child process) and resident memory growth;
//  - three parallel downloads feeding three progress bars in a shown window:
//    the longest gap between two ticks of a 10 ms GUI-thread timer.
// Prints its figures last, one name=value per line.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <sys/resource.h>
#include "ZMVDownloader.h"
#include "ZMVProgressBar.h"

namespace {

const qint64 kFileSize = 200LL * 1024 * 1024;
const int kRuns = 3;

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Processor time (user + system) of this process or of its ended children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Store
{
    QProcess process;
    quint16 filePort = 0;

    bool start(const QString &dataDir)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/localstore");
        process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--file-port"),
                                QStringLiteral("0"), QStringLiteral("--data"), dataDir});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("fileport="))
                    filePort = quint16(line.mid(9).trimmed().toUInt());
            if (filePort)
                return true;
        }
        return false;
    }
    ~Store()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// Seconds for one download through ZMVDownloader, or -1; peakKb gets the
// highest resident size seen while it ran.
double downloadOnce(const QString &url, const QString &file, qint64 *peakKb)
{
    ZMVDownloader downloader;
    downloader.setFileName(file);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&downloader, &ZMVDownloader::successDownload, &loop, [&] { ok = true; loop.quit(); });
    QObject::connect(&downloader, &ZMVDownloader::errorDownload, &loop, [&] { loop.quit(); });
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] { *peakKb = qMax(*peakKb, residentKb()); });
    sampler.start();
    QElapsedTimer clock;
    clock.start();
    downloader.download(url);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *peakKb = qMax(*peakKb, residentKb());
    if (!ok || QFileInfo(file).size() != kFileSize)
        return -1;
    return seconds;
}

// Seconds of curl's own transfer (its "time_total"), or -1; cpu gets the
// processor time of the curl process.
double curlOnce(const QString &url, const QString &file, double *cpu)
{
    QProcess curl;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), file,
                                        QStringLiteral("-w"), QStringLiteral("%{time_total}"), url});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0)
        return -1;
    *cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    bool ok = false;
    const double seconds = QString::fromLatin1(curl.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && QFileInfo(file).size() == kFileSize ? seconds : -1;
}

// The longest gap between two ticks of a 10 ms timer while nothing else runs
// (what the machine's own load costs), in ms beyond the interval.
double idleStall(int milliseconds)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    clock.start();
    ticker.start();
    loop.exec();
    return qMax(0.0, longest / 1e6 - 10.0);
}

// Three downloads at once, each driving a progress bar of a shown window;
// returns the longest gap between two ticks of a 10 ms timer, in ms.
double parallelStall(const QString &baseUrl, const QString &folder)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QList<ZMVProgressBar *> bars;
    for (int i = 0; i < 3; ++i) {
        bars << new ZMVProgressBar(&window);
        layout->addWidget(bars.last());
    }
    window.show();
    QCoreApplication::processEvents();

    QList<ZMVDownloader *> downloaders;
    int done = 0;
    QEventLoop loop;
    for (int i = 0; i < 3; ++i) {
        auto *downloader = new ZMVDownloader(&window);
        downloader->setFileName(folder + QStringLiteral("/parallel%1.bin").arg(i));
        ZMVProgressBar *bar = bars.at(i);
        QObject::connect(downloader, &ZMVDownloader::progressDownload, bar, [bar](qint64 received, qint64 total) {
            if (total > 0)
                bar->setDisplayedValue(unsigned(received * 100 / total));
        });
        auto end = [&] {
            if (++done == 3)
                loop.quit();
        };
        QObject::connect(downloader, &ZMVDownloader::successDownload, &loop, end);
        QObject::connect(downloader, &ZMVDownloader::errorDownload, &loop, end);
        downloaders << downloader;
    }

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    for (int i = 0; i < 3; ++i)
        downloaders.at(i)->download(baseUrl + QStringLiteral("/files/blob?size=%1").arg(kFileSize));
    loop.exec();
    ticker.stop();
    // The gap beyond the timer's own interval is the stall.
    return qMax(0.0, longest / 1e6 - 10.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Store store;
    if (!dir.isValid() || !store.start(dir.path() + QStringLiteral("/store"))) {
        std::fprintf(stderr, "bench_download: the local store service did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(store.filePort);
    const QString url = base + QStringLiteral("/files/blob?size=%1").arg(kFileSize);
    const QString ownFile = dir.path() + QStringLiteral("/own.bin");
    const QString curlFile = dir.path() + QStringLiteral("/curl.bin");

    double bestOwn = -1;
    double bestCurl = -1;
    double leastOwnCpu = -1;
    double leastCurlCpu = -1;
    qint64 growthKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        double curlCpu = 0;
        const double c = curlOnce(url, curlFile, &curlCpu);
        QFile::remove(curlFile);
        const qint64 before = residentKb();
        qint64 peak = before;
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const double o = downloadOnce(url, ownFile, &peak);
        const double ownCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        QFile::remove(ownFile);
        growthKb = qMax(growthKb, peak - before);
        std::printf("run %d: downloader %.3f s %.3f s cpu, curl %.3f s %.3f s cpu\n", run + 1, o, ownCpu, c,
                    curlCpu);
        if (o > 0 && (bestOwn < 0 || o < bestOwn))
            bestOwn = o;
        if (c > 0 && (bestCurl < 0 || c < bestCurl))
            bestCurl = c;
        if (o > 0 && (leastOwnCpu < 0 || ownCpu < leastOwnCpu))
            leastOwnCpu = ownCpu;
        if (c > 0 && (leastCurlCpu < 0 || curlCpu < leastCurlCpu))
            leastCurlCpu = curlCpu;
    }
    if (bestOwn < 0 || bestCurl < 0) {
        std::fprintf(stderr, "bench_download: a download failed\n");
        return 1;
    }
    const double idle = idleStall(3000);
    const double stall = parallelStall(base, dir.path());
    std::printf("idle_gui_stall_ms=%.1f\n", idle);

    const double mb = kFileSize / (1024.0 * 1024.0);
    std::printf("downloader_mb_per_s=%.1f\n", mb / bestOwn);
    std::printf("curl_mb_per_s=%.1f\n", mb / bestCurl);
    std::printf("throughput_ratio_vs_curl=%.3f\n", bestCurl / bestOwn);
    std::printf("downloader_cpu_s=%.3f\n", leastOwnCpu);
    std::printf("curl_cpu_s=%.3f\n", leastCurlCpu);
    // Both moved the same bytes: the ratio of the times is the ratio per byte.
    std::printf("cpu_ratio_vs_curl=%.3f\n", leastCurlCpu > 0 ? leastOwnCpu / leastCurlCpu : -1.0);
    std::printf("rss_growth_mb=%.1f\n", growthKb / 1024.0);
    std::printf("max_gui_stall_ms=%.1f\n", stall);
    return 0;
}

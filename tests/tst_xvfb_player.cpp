// The video player against libVLC under a real X server: the clip is drawn into
// the player's own window, positions and the end are reported, seeks move.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "TestEnvironment.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoVolumeSlider.h"

extern "C" int XInitThreads(void);

namespace {

QString media(const QString &name)
{
    return TestEnvironment::buildDir() + QStringLiteral("/tests/media/") + name;
}

// Distinct colours in a grab of the screen where the player sits: the test
// picture has many, a black or empty window has one or two.
int coloursOnScreen(QWidget *window)
{
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    const QImage image = window->screen()
                             ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                             .toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
    return colours.size();
}

struct Rig
{
    QWidget host;
    ZMVVideoPlayer *player;
    ZMVVideoSeeker seeker;
    ZMVVideoVolumeSlider volume;

    Rig()
    {
        host.resize(320, 240);
        host.move(40, 40);
        host.show();
        player = new ZMVVideoPlayer(&host);
        player->setSeeker(&seeker);
        player->setVolumeSlider(&volume);
        player->placeOverParent();
    }
};

} // namespace

class TestXvfbPlayer : public QObject
{
    Q_OBJECT
private slots:
    void playsSeeksAndEnds();
    void pauseAndSeekInPause();
    void unplayableFileEndsStopped_data();
    void unplayableFileEndsStopped();
};

void TestXvfbPlayer::playsSeeksAndEnds()
{
    Rig rig;
    ZMVVideoPlayer *player = rig.player;
    QVERIFY(QTest::qWaitForWindowExposed(player));
    QTRY_COMPARE(player->geometry(), QRect(rig.host.mapToGlobal(QPoint(0, 0)), rig.host.size()));

    QSignalSpy ticks(player, &ZMVVideoPlayer::tick);
    QSignalSpy playing(player, &ZMVVideoPlayer::playing);
    QSignalSpy ended(player, &ZMVVideoPlayer::ended);
    QSignalSpy stopped(player, &ZMVVideoPlayer::stopped);

    QVERIFY(player->openFile(media("clip.zel"), 320, 240));
    QCOMPARE(player->state(), 4);
    QVERIFY(!player->openFile(media("clip.zel"), 320, 240)); // already open: only stopped
    QTRY_COMPARE(player->state(), 2);

    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaInfo().length > 2500, 5000);
    const qint64 length = player->mediaInfo().length;
    QVERIFY(length < 3500);
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaInfo().time >= 1200, 5000);
    QCOMPARE(playing.count(), 1);
    QCOMPARE(rig.seeker.maximum(), int(length / 1000));
    QVERIFY(rig.seeker.isEnabled());
    // A loaded X server may show the first frames late: look again until the
    // picture is there, while the clip still plays.
    QTRY_VERIFY2_WITH_TIMEOUT(coloursOnScreen(player) > 8 || !ended.isEmpty(),
                              "the video window shows no picture", 3000);
    QVERIFY2(ended.isEmpty(), "the clip ended before its picture was seen");

    // Back to the start: the next positions libVLC reports are below one second
    // (a position of exactly 0 would be a stop's).
    ticks.clear();
    player->seek(0);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(ticks.at(0).at(0).toLongLong(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > 1 && ticks.last().at(0).toLongLong() > 0
                                 && ticks.last().at(0).toLongLong() < 1000,
                             1500);
    QCOMPARE(player->state(), 0);

    // The end stops the player and brings the position back to 0.
    stopped.clear();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 8000);
    QTRY_VERIFY(!stopped.isEmpty());
    QCOMPARE(player->state(), 2);
    QCOMPARE(ticks.last().at(0).toLongLong(), 0);
    QCOMPARE(ticks.last().at(1).toLongLong(), length);
    QCOMPARE(rig.seeker.value(), 0);

    // A seek after the end starts again from the target, not from the start.
    ticks.clear();
    player->seek(1);
    QCOMPARE(ticks.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), 0, 5000);
    auto reachedTarget = [&]() {
        for (int i = 1; i < ticks.count(); ++i) {
            const qint64 time = ticks.at(i).at(0).toLongLong();
            if (time >= 900 && time < 2500)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reachedTarget(), 3000);
    for (int i = 1; i < ticks.count(); ++i) {
        const qint64 time = ticks.at(i).at(0).toLongLong();
        QVERIFY2(time == 0 || time >= 900, qPrintable(QString::number(time))); // libVLC lands near the target
    }
    player->stop();
    QTRY_COMPARE(player->state(), 2);
}

void TestXvfbPlayer::pauseAndSeekInPause()
{
    Rig rig;
    ZMVVideoPlayer *player = rig.player;
    QSignalSpy playing(player, &ZMVVideoPlayer::playing);
    QSignalSpy paused(player, &ZMVVideoPlayer::paused);
    QVERIFY(player->openFile(media("clip.zel"), 320, 240));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(playing.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->mediaInfo().length > 0, 5000);
    player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 1, 3000);
    QCOMPARE(player->state(), 1);

    // libVLC buffers again after the seek; the video stays paused.
    player->seek(1);
    QTest::qWait(400);
    QCOMPARE(player->state(), 1);
    QCOMPARE(paused.count(), 1);

    player->pause(); // the toggle resumes
    QTRY_COMPARE_WITH_TIMEOUT(playing.count(), 2, 3000);
    QCOMPARE(player->state(), 0);
}

void TestXvfbPlayer::unplayableFileEndsStopped_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated") << media("damaged.zel");
    QTest::newRow("missing") << media("missing.zel");
}

// A file libVLC cannot play never leaves the player looking as if it played.
void TestXvfbPlayer::unplayableFileEndsStopped()
{
    QFETCH(QString, file);
    Rig rig;
    ZMVVideoPlayer *player = rig.player;
    QSignalSpy stopped(player, &ZMVVideoPlayer::stopped);
    QSignalSpy ticks(player, &ZMVVideoPlayer::tick);
    QVERIFY(player->openFile(file, 320, 240));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 5000);
    QTRY_COMPARE(player->state(), 2);
    QVERIFY(!rig.seeker.isEnabled());
    QVERIFY(!ticks.isEmpty());
    QCOMPARE(ticks.last().at(0).toLongLong(), 0);
    QTest::qWait(200);
    QCOMPARE(player->state(), 2);
}

int main(int argc, char **argv)
{
    XInitThreads();
    QApplication app(argc, argv);
    // No sound device here.
    ZMVVideoPlayer::setExtraVlcArguments({QStringLiteral("--aout=dummy")});
    TestXvfbPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xvfb_player.moc"

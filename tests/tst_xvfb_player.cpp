// The video player against libVLC under a real X server with no window
// manager: the clip is painted inside the window that holds the player,
// positions and the end are reported, seeks move; the player page's picture
// follows its window, takes a real double click and shows its boxes over it.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "TestEnvironment.h"
#include "ZMVAddSignetWidget.h"
#include "ZMVPagePlayer.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoVolumeSlider.h"

extern "C" int XInitThreads(void);

namespace {

QString media(const QString &name)
{
    return TestEnvironment::buildDir() + QStringLiteral("/tests/media/") + name;
}

// Distinct colours in a grab of the screen (what the X server shows): the
// test picture has many, a black or empty area one or two.
int coloursOnScreen(const QRect &area)
{
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
    return colours.size();
}

int coloursOnScreen(QWidget *widget)
{
    return coloursOnScreen(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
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
    void pagePictureFollowsItsWindow();
};

void TestXvfbPlayer::playsSeeksAndEnds()
{
    Rig rig;
    ZMVVideoPlayer *player = rig.player;
    QVERIFY(QTest::qWaitForWindowExposed(player));
    QVERIFY(!player->isWindow());
    QTRY_COMPARE(player->geometry(), QRect(QPoint(0, 0), rig.host.size()));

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
    QTRY_VERIFY_WITH_TIMEOUT(
            ticks.count() > 1 && ticks.last().at(0).toLongLong() > 0 && ticks.last().at(0).toLongLong() < 1000, 5000);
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
    QTRY_VERIFY_WITH_TIMEOUT(reachedTarget(), 5000);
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
    QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 1, 5000);
    QCOMPARE(player->state(), 1);

    // libVLC buffers again after the seek; the video stays paused.
    player->seek(1);
    QTest::qWait(400);
    QCOMPARE(player->state(), 1);
    QCOMPARE(paused.count(), 1);

    // A seek into the last second is refused: the bar does not stay where
    // it was dropped.
    rig.seeker.setValue(rig.seeker.maximum());
    QCOMPARE(rig.seeker.value(), int(player->mediaInfo().time / 1000));
    QCOMPARE(player->state(), 1);

    player->pause(); // the toggle resumes
    QTRY_COMPARE_WITH_TIMEOUT(playing.count(), 2, 5000);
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

// The player page in a real window: the picture is on screen inside the
// page's rectangle, moves with the window, a double click made through XTest
// reaches the page, and a box over the video lets the picture show around it.
void TestXvfbPlayer::pagePictureFollowsItsWindow()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ZMVPagePlayer(&window);
    layout->addWidget(page);
    window.setGeometry(40, 40, 640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZMVVideoPlayer *player = page->videoPlayer();
    QSignalSpy doubleClicks(page, &ZMVPagePlayer::onDoubleClick);

    QVERIFY(player->openFile(media("clip.zel"), 320, 240));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->videoFrame()->framesPainted() > 0, 5000);
    const QRect first(page->mapToGlobal(QPoint(0, 0)), page->size());
    QCOMPARE(first, QRect(40, 40, 640, 480));
    // 4:3 in 640x480: the picture fills the page.
    QTRY_VERIFY2_WITH_TIMEOUT(coloursOnScreen(first) > 8, "no picture in the page's rectangle", 3000);

    // Moved away: the picture goes along, nothing is left behind.
    window.move(560, 500);
    const QRect moved(560, 500, 640, 480);
    QTRY_COMPARE(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()), moved);
    QTRY_VERIFY2_WITH_TIMEOUT(coloursOnScreen(moved) > 8, "the picture did not follow the window", 3000);
    QTRY_VERIFY(coloursOnScreen(QRect(40, 40, 500, 440)) <= 2);

    // A real double click on the picture.
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        qWarning("xdotool is missing: the real double click is not checked");
    } else {
        const QPoint centre = moved.center();
        QCOMPARE(QProcess::execute(xdotool, {"mousemove", QString::number(centre.x()), QString::number(centre.y()),
                                             "click", "--repeat", "2", "--delay", "60", "1"}),
                 0);
        QTRY_COMPARE(doubleClicks.count(), 1);
    }

    // The add-bookmark box in the video's corner: its panel is drawn, and its
    // transparent margin shows the picture, not a black rectangle.
    ZMVAddSignetWidget *box = page->signetBox();
    box->setBoxHidden(false);
    QVERIFY(box->isVisible());
    const QRect boxOnScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
    QCOMPARE(boxOnScreen.bottomRight(), moved.bottomRight());
    QTRY_VERIFY(coloursOnScreen(QRect(boxOnScreen.topLeft(), QSize(boxOnScreen.width(), 4))) > 4);
    player->stop();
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

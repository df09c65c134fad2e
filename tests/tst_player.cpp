// The video player's rules, with libVLC's reports made up and delivered from a
// thread of their own as libVLC does; the seek bar, the volume slider and the
// title overlay.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QSet>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "TestEnvironment.h"
#include "ZMVMediaContext.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoTitle.h"
#include "ZMVVideoVolumeSlider.h"

namespace {

struct Report
{
    libvlc_event_e type;
    qint64 value = 0; // the new time or length
};

// Delivers the reports on another thread, as libVLC would, then lets the
// queued signals arrive.
void deliver(ZMVVideoPlayer *player, const QList<Report> &reports, bool process = true)
{
    ZMVMediaContext *context = player->mediaContext();
    QThread *thread = QThread::create([context, reports]() {
        for (const Report &report : reports) {
            libvlc_event_t event{};
            event.type = report.type;
            if (report.type == libvlc_MediaPlayerTimeChanged)
                event.u.media_player_time_changed.new_time = report.value;
            else if (report.type == libvlc_MediaPlayerLengthChanged)
                event.u.media_player_length_changed.new_length = report.value;
            else if (report.type == libvlc_MediaPlayerBuffering)
                event.u.media_player_buffering.new_cache = float(report.value);
            vlcEventCallback(&event, context);
        }
    });
    thread->start();
    thread->wait();
    delete thread;
    if (process)
        QCoreApplication::processEvents();
}

// A course file that is never played: nothing but the reports made up here
// reaches the player.
const QString unplayed = QStringLiteral("/nonexistent/course/video.zel");

QString media(const QString &name)
{
    return TestEnvironment::buildDir() + QStringLiteral("/tests/media/") + name;
}

// Distinct colours (roughly) in a part of an image: the test picture has
// many, black bars one.
int colours(const QImage &image, const QRect &area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    return seen.size();
}

} // namespace

Q_DECLARE_METATYPE(QList<Report>)

class TestPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingOpened();
    void openingTheSameMedia();
    void reports_data();
    void reports();
    void reportsOfAnEarlierMediaAreDropped();
    void seekRules_data();
    void seekRules();
    void stopTwiceTicksOnce();
    void muteEmptiesTheSliderSilently();
    void placedOverItsParent();
    void keysAndCloseNeverHideTheSurface();
    void seekerUpdates();
    void seekerClick();
    void volumeSliderPressSetsValueFirst();
    void titleFades();
    void picturesArePaintedWithBlackBars();
    void noPictureIsAPlayError_data();
    void noPictureIsAPlayError();
};

void TestPlayer::initTestCase()
{
    ZMVVideoPlayer::setExtraVlcArguments({QStringLiteral("--aout=dummy")});
}

void TestPlayer::nothingOpened()
{
    ZMVVideoPlayer player(nullptr);
    ZMVVideoSeeker seeker;
    player.setSeeker(&seeker);
    QVERIFY(!seeker.isEnabled());
    QSignalSpy ticks(&player, &ZMVVideoPlayer::tick);
    QCOMPARE(player.state(), 4);
    const ZMVMediaInfo info = player.mediaInfo();
    QCOMPARE(info.length, -1);
    QCOMPARE(info.time, -1);
    QCOMPARE(info.state, 4);
    QVERIFY(info.path.isEmpty());
    QVERIFY(player.isMutedOrNoMedia());
    // Controls wired before the first open are harmless.
    player.play();
    player.pause();
    player.seek(3);
    player.mute();
    player.changeVolume(20);
    player.stop();
    seeker.setValue(5);
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(player.state(), 4);
}

void TestPlayer::openingTheSameMedia()
{
    ZMVVideoPlayer player(nullptr);
    QVERIFY(player.openFile(unplayed, 320, 240));
    QCOMPARE(player.state(), 4);
    QCOMPARE(player.mediaInfo().path, unplayed);
    ZMVMediaContext *context = player.mediaContext();
    QCOMPARE(context->width, 320);
    QCOMPARE(context->height, 240);
    QVERIFY(!player.openFile(unplayed, 320, 240));
    QCOMPARE(player.mediaContext(), context);

    const QString url = QStringLiteral("http://127.0.0.1:9/preview.mp4");
    player.openUrl(url, 640, 360);
    context = player.mediaContext();
    QCOMPARE(player.mediaInfo().path, url);
    QCOMPARE(player.state(), 4);
    player.openUrl(url, 640, 360);
    QCOMPARE(player.mediaContext(), context);

    QVERIFY(player.openFile(unplayed, 320, 240)); // another media again
    QVERIFY(player.mediaContext() != nullptr);
    QCOMPARE(player.mediaInfo().path, unplayed);
}

void TestPlayer::reports_data()
{
    QTest::addColumn<QList<Report>>("reports");
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("paused");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("length");

    const Report buffering{libvlc_MediaPlayerBuffering, 40};
    const Report playing{libvlc_MediaPlayerPlaying};
    const Report paused{libvlc_MediaPlayerPaused};
    QTest::newRow("playing twice") << QList<Report>{playing, playing} << 1 << 0 << 0 << qint64(-1);
    QTest::newRow("paused twice") << QList<Report>{playing, paused, paused} << 1 << 1 << 1 << qint64(-1);
    // libVLC buffers before it reports Playing.
    QTest::newRow("buffering first") << QList<Report>{buffering, playing, buffering}
                                     << 1 << 0 << 0 << qint64(-1);
    QTest::newRow("resumed") << QList<Report>{playing, paused, playing} << 2 << 1 << 0 << qint64(-1);
    QTest::newRow("buffering in pause") << QList<Report>{playing, paused, buffering}
                                        << 1 << 1 << 1 << qint64(-1);
    QTest::newRow("again after a stop")
        << QList<Report>{playing, {libvlc_MediaPlayerStopped}, buffering, playing}
        << 2 << 0 << 0 << qint64(-1);
    QTest::newRow("zero length") << QList<Report>{{libvlc_MediaPlayerLengthChanged, 0}}
                                 << 0 << 0 << 4 << qint64(-1);
    QTest::newRow("negative length") << QList<Report>{{libvlc_MediaPlayerLengthChanged, -40}}
                                     << 0 << 0 << 4 << qint64(-1);
    QTest::newRow("length, then zero")
        << QList<Report>{{libvlc_MediaPlayerLengthChanged, 5000}, {libvlc_MediaPlayerLengthChanged, 0}}
        << 0 << 0 << 4 << qint64(5000);
}

void TestPlayer::reports()
{
    QFETCH(QList<Report>, reports);
    QFETCH(int, playing);
    QFETCH(int, paused);
    QFETCH(int, state);
    QFETCH(qint64, length);

    ZMVVideoPlayer player(nullptr);
    QVERIFY(player.openFile(unplayed, 320, 240));
    QSignalSpy playingSpy(&player, &ZMVVideoPlayer::playing);
    QSignalSpy pausedSpy(&player, &ZMVVideoPlayer::paused);
    QSignalSpy ticks(&player, &ZMVVideoPlayer::tick);
    deliver(&player, reports);
    QCOMPARE(playingSpy.count(), playing);
    QCOMPARE(pausedSpy.count(), paused);
    QCOMPARE(player.state(), state);
    QCOMPARE(player.mediaInfo().length, length);
    // Only a stored length is reported.
    int lengthTicks = 0;
    for (const QList<QVariant> &tick : ticks)
        if (tick.at(1).toLongLong() > 0)
            ++lengthTicks;
    QCOMPARE(lengthTicks, length > 0 ? 1 : 0);
}

void TestPlayer::reportsOfAnEarlierMediaAreDropped()
{
    ZMVVideoPlayer player(nullptr);
    ZMVVideoSeeker seeker;
    player.setSeeker(&seeker);
    QVERIFY(player.openFile(unplayed, 320, 240));
    QSignalSpy ticks(&player, &ZMVVideoPlayer::tick);
    QSignalSpy playing(&player, &ZMVVideoPlayer::playing);
    deliver(&player,
            {{libvlc_MediaPlayerLengthChanged, 90000},
             {libvlc_MediaPlayerPlaying},
             {libvlc_MediaPlayerTimeChanged, 61000}},
            false);
    QVERIFY(player.openFile(unplayed + ".other", 320, 240)); // before the reports arrive
    ticks.clear();
    QCoreApplication::processEvents();
    QCOMPARE(playing.count(), 0);
    for (const QList<QVariant> &tick : ticks)
        QCOMPARE(tick.at(0).toLongLong(), 0);
    QCOMPARE(seeker.value(), 0);
}

void TestPlayer::seekRules_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("seeks");
    QTest::newRow("unknown length") << qint64(-1) << 0 << false;
    QTest::newRow("inside") << qint64(10000) << 8 << true;
    QTest::newRow("start") << qint64(10000) << 0 << true;
    QTest::newRow("last second") << qint64(10000) << 9 << false;
    QTest::newRow("last second, partial") << qint64(9500) << 9 << false;
    QTest::newRow("just before the last second") << qint64(9001) << 8 << true;
    QTest::newRow("past the end") << qint64(10000) << 12 << false;
}

void TestPlayer::seekRules()
{
    QFETCH(qint64, length);
    QFETCH(int, seconds);
    QFETCH(bool, seeks);

    ZMVVideoPlayer player(nullptr);
    ZMVVideoSeeker seeker;
    player.setSeeker(&seeker);
    QVERIFY(player.openFile(unplayed, 320, 240));
    deliver(&player, {{libvlc_MediaPlayerPlaying}, {libvlc_MediaPlayerLengthChanged, length}});
    const int before = seeker.value();
    QSignalSpy ticks(&player, &ZMVVideoPlayer::tick);
    player.seek(seconds);
    if (!seeks) {
        QCOMPARE(ticks.count(), 0);
        QCOMPARE(seeker.value(), before);
        return;
    }
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(ticks.at(0).at(0).toLongLong(), qint64(seconds) * 1000);
    QCOMPARE(ticks.at(0).at(1).toLongLong(), length);
    QCOMPARE(seeker.value(), seconds);
    QCOMPARE(seeker.maximum(), int(length / 1000));
}

void TestPlayer::stopTwiceTicksOnce()
{
    ZMVVideoPlayer player(nullptr);
    ZMVVideoSeeker seeker;
    player.setSeeker(&seeker);
    QVERIFY(player.openFile(unplayed, 320, 240));
    deliver(&player, {{libvlc_MediaPlayerLengthChanged, 7000}, {libvlc_MediaPlayerTimeChanged, 4200}});
    QCOMPARE(seeker.value(), 4);
    QVERIFY(seeker.isEnabled());
    QSignalSpy ticks(&player, &ZMVVideoPlayer::tick);
    player.stop();
    player.stop();
    QCoreApplication::processEvents();
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(ticks.at(0).at(0).toLongLong(), 0);
    QCOMPARE(ticks.at(0).at(1).toLongLong(), 7000);
    QCOMPARE(seeker.value(), 0);
    QVERIFY(seeker.isEnabled()); // the length is known
}

// The dummy sound output of the tests reports no volume and no mute change, so
// only the slider's side is checked here.
void TestPlayer::muteEmptiesTheSliderSilently()
{
    ZMVVideoPlayer player(nullptr);
    ZMVVideoVolumeSlider slider;
    slider.setValue(60);
    QVERIFY(player.openFile(unplayed, 320, 240));
    player.setVolumeSlider(&slider);
    QCOMPARE(slider.value(), 60);
    QVERIFY(!player.isMutedOrNoMedia());
    QSignalSpy changes(&slider, &QAbstractSlider::valueChanged);
    player.mute();
    QCOMPARE(slider.value(), 0);
    QCOMPARE(changes.count(), 0); // libVLC's volume is left alone
}

void TestPlayer::placedOverItsParent()
{
    QWidget window;
    window.resize(600, 400);
    window.move(30, 20);
    QWidget *host = new QWidget(&window);
    host->setGeometry(100, 50, 320, 240);
    ZMVVideoPlayer *player = new ZMVVideoPlayer(host);
    auto *commentBox = new QWidget(player);
    auto *signetBox = new QWidget(player);
    commentBox->resize(120, 80);
    signetBox->resize(60, 40);
    player->setBoxes(commentBox, signetBox);

    player->placeOverParent(); // the parent is not visible yet
    QVERIFY(!player->isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    player->showTitle(QStringLiteral("Les calques"));
    QVERIFY(player->isVisible());
    // Everything is inside the window: the player covers its parent, the
    // title and the boxes sit in the player.
    QVERIFY(!player->isWindow());
    QCOMPARE(player->geometry(), QRect(0, 0, 320, 240));
    QCOMPARE(player->videoFrame()->geometry(), QRect(0, 0, 320, 240));
    QCOMPARE(commentBox->pos(), QPoint(320 - 120, 240 - 80));
    QCOMPARE(signetBox->pos(), QPoint(320 - 60, 240 - 40));
    auto *title = player->findChild<ZMVVideoTitle *>();
    QVERIFY(title && title->isVisible() && !title->isWindow());
    QCOMPARE(title->pos(), QPoint(2, 240 - title->height() - 100));

    // The covered widget grows: the player follows on its own.
    host->resize(400, 300);
    QCOMPARE(player->size(), QSize(400, 300));
    QCOMPARE(commentBox->pos(), QPoint(400 - 120, 300 - 80));

    // A new title replaces the previous overlay.
    player->showTitle(QStringLiteral("Les masques"));
    QTRY_COMPARE(player->findChildren<ZMVVideoTitle *>().size(), 1);

    // Once faded, moving the page does not bring the title back.
    title = player->findChild<ZMVVideoTitle *>();
    for (int i = 0; i < 11; ++i)
        title->onTimeout();
    QVERIFY(!title->isVisible());
    window.move(50, 50);
    player->placeOverParent();
    QVERIFY(!title->isVisible());

    commentBox->show();
    host->hide();
    player->placeOverParent();
    QVERIFY(!player->isVisible());
    QVERIFY(!commentBox->isVisible());
}

void TestPlayer::keysAndCloseNeverHideTheSurface()
{
    QWidget host;
    host.resize(200, 100);
    host.show();
    auto *player = new ZMVVideoPlayer(&host);
    player->placeOverParent();
    QVERIFY(player->isVisible());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(player, &escape);
    QVERIFY(!escape.isAccepted()); // it goes on to the parent
    QVERIFY(player->isVisible());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(player, &space);
    QVERIFY(player->isVisible());
    QVERIFY(!player->close());
    QVERIFY(player->isVisible());
}

void TestPlayer::seekerUpdates()
{
    ZMVVideoSeeker seeker;
    QCOMPARE(seeker.maximum(), 99);
    QVERIFY(seeker.isEnabled());
    QSignalSpy changes(&seeker, &QAbstractSlider::valueChanged);

    seeker.updatePosition(61999, 125500);
    QVERIFY(seeker.isEnabled());
    QCOMPARE(seeker.maximum(), 125);
    QCOMPARE(seeker.value(), 61);

    seeker.updatePosition(-1, -1);
    QVERIFY(!seeker.isEnabled());
    QCOMPARE(seeker.maximum(), 0);
    QCOMPARE(changes.count(), 0); // reports never seek

    // While the user holds the handle, reports leave it alone.
    seeker.updatePosition(30000, 125500);
    seeker.setSliderDown(true);
    seeker.updatePosition(90000, 100000);
    QCOMPARE(seeker.value(), 30);
    QCOMPARE(seeker.maximum(), 125);
    seeker.setSliderDown(false);
    seeker.updatePosition(90000, 100000);
    QCOMPARE(seeker.value(), 90);
}

void TestPlayer::seekerClick()
{
    ZMVVideoSeeker seeker;
    seeker.resize(200, 20);
    seeker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&seeker));
    seeker.updatePosition(0, 400000); // 0..400 s
    QSignalSpy changes(&seeker, &QAbstractSlider::valueChanged);
    QTest::mouseClick(&seeker, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QCOMPARE(seeker.value(), 150 * 400 / 200);
    QCOMPARE(changes.last().at(0).toInt(), 300);

    // Only the left button jumps to the pointer.
    QTest::mouseClick(&seeker, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
    QCOMPARE(seeker.value(), 300);
}

void TestPlayer::volumeSliderPressSetsValueFirst()
{
    ZMVVideoVolumeSlider slider;
    QCOMPARE(slider.value(), 100);
    QCOMPARE(slider.width(), 70);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // The standard press (which reports sliderPressed) already finds the value
    // under the pointer, so it starts a drag from there.
    int valueAtPress = -1;
    connect(&slider, &QAbstractSlider::sliderPressed, &slider,
            [&]() { valueAtPress = slider.value(); });
    QSignalSpy changes(&slider, &QAbstractSlider::valueChanged);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(21, slider.height() / 2));
    QCOMPARE(valueAtPress, 21 * 100 / 70);
    QCOMPARE(slider.value(), 30);
    QCOMPARE(changes.count(), 1);
    QVERIFY(slider.isSliderDown());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(21, slider.height() / 2));

    ZMVVideoVolumeSlider::setValueSilently(&slider, 80);
    QCOMPARE(slider.value(), 80);
    QCOMPARE(changes.count(), 1);
}

void TestPlayer::titleFades()
{
    QWidget parent;
    parent.show();
    ZMVVideoTitle title(&parent);
    title.setTitle(QStringLiteral("Introduction"));
    QVERIFY(title.isVisible());
    auto *timer = title.findChild<QTimer *>();
    QVERIFY(timer);

    title.display();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // 2000 ms, then ten steps of 50 ms: still there, with a tiny opacity left.
    for (int i = 0; i < 10; ++i) {
        title.onTimeout();
        QCOMPARE(timer->interval(), 50);
        QVERIFY(title.isVisible());
    }
    // A child widget fades through its effect (it has no window opacity).
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(title.graphicsEffect());
    QVERIFY(fade && fade->opacity() < 0.01);
    title.onTimeout(); // 2500 ms after display()
    QVERIFY(!title.isVisible());
    QVERIFY(!timer->isActive());

    // A new display() restarts the cycle at full opacity.
    title.display();
    title.onTimeout();
    title.onTimeout();
    title.display();
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(title.opacity(), 1.0);
    QVERIFY(title.isVisible());

    // The timer drives the fade (hurried here: 1 ms per step).
    timer->setInterval(1);
    QTRY_VERIFY_WITH_TIMEOUT(!title.isVisible(), 5000);
}

// libVLC decodes into the frame widget's buffers, here with no display at all:
// the newest picture is painted, scaled to fit, with black bars.
void TestPlayer::picturesArePaintedWithBlackBars()
{
    QWidget host;
    host.resize(400, 400);
    host.show();
    auto *player = new ZMVVideoPlayer(&host);
    player->placeOverParent();
    ZMVVideoFrame *frame = player->videoFrame();
    QSignalSpy ended(player, &ZMVVideoPlayer::ended);
    QSignalSpy errors(player, &ZMVVideoPlayer::playError);
    QVERIFY(player->openFile(media("clip.zel"), 320, 240));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(frame->framesReceived() >= 5 && frame->framesPainted() >= 2, 5000);
    QCOMPARE(frame->frameSize(), QSize(320, 240));

    // 320x240 in 400x400: the picture fills the width, 50 pixels of black
    // above and below.
    const QImage shot = frame->grab().toImage();
    QCOMPARE(shot.size(), QSize(400, 400));
    for (const QPoint &bar : {QPoint(5, 5), QPoint(200, 40), QPoint(395, 360), QPoint(200, 395)})
        QCOMPARE(QColor(shot.pixel(bar)), QColor(Qt::black));
    QVERIFY2(colours(shot, QRect(0, 52, 400, 296)) > 8, "no picture painted");

    // A new media starts without the previous picture.
    player->stop();
    QVERIFY(player->openFile(media("damaged.zel"), 320, 240));
    QCOMPARE(frame->framesReceived(), 0u);
    QVERIFY(frame->currentFrame().isNull());
    QVERIFY(ended.isEmpty() && errors.isEmpty());
}

void TestPlayer::noPictureIsAPlayError_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated clip") << media("damaged.zel");
    QTest::newRow("text file") << TestEnvironment::tmpDir() + "/notes.zel";
}

// libVLC "plays" such files to their end (or fails): no picture, no end of a
// watched video, but one play error and a stopped player.
void TestPlayer::noPictureIsAPlayError()
{
    QFETCH(QString, file);
    if (!QFile::exists(file)) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Chapitre 1\nLes calques et les masques.\n").repeated(40));
    }
    QWidget host;
    host.resize(320, 240);
    host.show();
    auto *player = new ZMVVideoPlayer(&host);
    QSignalSpy ended(player, &ZMVVideoPlayer::ended);
    QSignalSpy errors(player, &ZMVVideoPlayer::playError);
    QSignalSpy stopped(player, &ZMVVideoPlayer::stopped);
    QVERIFY(player->openFile(file, 320, 240));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QTRY_VERIFY(!stopped.isEmpty());
    QCOMPARE(player->state(), 2);
    QTest::qWait(100);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(player->videoFrame()->framesReceived(), 0u);
}

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"

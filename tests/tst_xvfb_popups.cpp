// Popups over the window they darken, on an X server without window
// manager: the darkening is undone everywhere it was drawn, the embedded web
// view included, and the popup stays above its window whatever raises it.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "LibraryFixture.h"
#include "TestEnvironment.h"
#include "WindowStacking.h"
#include "ZMVDialog.h"
#include "ZMVMainWindow.h"
#include "ZMVPagePlayer.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVVideoPlayer.h"
#include "ui_UIErrorPlayVideoDialog.h"

extern "C" int XInitThreads(void);

namespace {

// What the X server shows in a rectangle of the screen.
QImage screen(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QRect onScreen(QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// Share of the pixels whose colour is saturated (a grey picture has none).
double colourful(const QImage &image)
{
    int hits = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QColor colour = image.pixelColor(x, y);
            ++count;
            if (colour.hsvSaturation() > 120 && colour.value() > 80)
                ++hits;
        }
    }
    return count ? double(hits) / count : 0.0;
}

ZMVDialog *newPopup(QWidget *window)
{
    auto *popup = new ZMVDialog(window);
    popup->setBackgroundWidget(window);
    auto *content = new QWidget;
    Ui_UIErrorPlayVideoDialog form;
    form.setupUi(content);
    popup->addWidget(content);
    return popup;
}

// A course already rated, of `videos` videos (file ids 101, 102, ...), goes on
// with its next video at the end of one: its first video plays in the shown
// main window. Null when the player page does not play it.
ZMVPagePlayer *playRatedCourse(ZMVMainWindow *w, int videos)
{
    using namespace LibraryFixture;
    clear();
    addSoftware(1, "Logiciel");
    QList<LibraryFixture::Video> list;
    for (int i = 0; i < videos; ++i) {
        LibraryFixture::Video video;
        video.fileId = quint32(101 + i);
        video.title = QString("Video %1").arg(i + 1);
        video.order = i;
        list.append(video);
    }
    addCourse(10, "Cours", { 1 }, 1, list);
    exec("UPDATE purchases SET commented = 1");
    reload();

    w->setGeometry(40, 40, 1000, 700);
    w->show();
    w->fade(true);
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    w->onNewMessageFromInstance(videoPath(10, "Cours", 101, "Video 1"));
    auto *player = qobject_cast<ZMVPagePlayer *>(w->pages().value("player").first);
    if (!player || w->currentKey() != "player" || player->currentVideoId() != 101u)
        return nullptr;
    return player;
}

// A file that is no video of the library: forwarded, it opens the play-error
// popup over the main window.
QString notAVideo()
{
    const QString path = TestEnvironment::tmpDir() + "/notes.txt";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("no video");
    return path;
}

// One spinning process per core, as long as it lives.
class CpuLoad
{
public:
    CpuLoad()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto *spinner = new QProcess;
            spinner->start("sh", { "-c", "while :; do :; done" });
            m_spinners.append(spinner);
        }
    }
    ~CpuLoad()
    {
        for (QProcess *spinner : std::as_const(m_spinners)) {
            spinner->kill();
            spinner->waitForFinished(5000);
            delete spinner;
        }
    }

private:
    QList<QProcess *> m_spinners;
};

} // namespace

class TestPopupsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(LibraryFixture::prepareOffline());
    }
    void cleanupTestCase()
    {
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A file that is no video of the library is forwarded while a course
    // plays: the play-error popup opens over the main window. Whatever then
    // raises the window (the course going on with its next video, any other
    // raise), the popup stays above it, or the window would stay darkened and
    // blocked under a popup nobody can see.
    void popupStaysAboveItsWindow_data()
    {
        QTest::addColumn<bool>("nextVideo");
        QTest::newRow("the next video of the course starts") << true;
        QTest::newRow("the window is raised") << false;
    }
    void popupStaysAboveItsWindow()
    {
        QFETCH(bool, nextVideo);
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        const auto done = qScopeGuard([] { ZMVMainWindow::deleteInstance(); });
        ZMVMainWindow *w = ZMVMainWindow::instance();
        ZMVPagePlayer *player = playRatedCourse(w, 2);
        QVERIFY(player);
        const QString notVideo = notAVideo();

        bool shown = false;
        bool aboveBefore = false;
        bool aboveAfter = false;
        QString order;
        LibraryFixture::onNextPopup([&](ZMVDialog *popup) {
            shown = QTest::qWaitForWindowExposed(popup);
            aboveBefore = stackingIndex(popup) > stackingIndex(w);
            if (nextVideo)
                QTest::qWaitFor([&] { return player->currentVideoId() == 102u; }, 20000);
            else
                w->raise();
            // Given time for whatever follows the raise (the window is busy
            // with the new video), the popup is back on top and stays there.
            aboveAfter = QTest::qWaitFor([&] { return stackingIndex(popup) > stackingIndex(w); }, 5000);
            QTest::qWait(300);
            aboveAfter = aboveAfter && stackingIndex(popup) > stackingIndex(w);
            order = QString("popup at %1, window at %2").arg(stackingIndex(popup)).arg(stackingIndex(w));
            popup->closeButton()->click();
        });
        w->onNewMessageFromInstance(notVideo);
        QVERIFY(shown);
        QVERIFY(aboveBefore);
        if (nextVideo)
            QCOMPARE(player->currentVideoId(), 102u);
        QVERIFY2(aboveAfter, qPrintable(order));
        player->videoPlayer()->stop();
    }

    // While the popup is up, the videos of the course go on one after the
    // other on a busy machine, each start raising the main window: another
    // client of the X server reading the stacking order every 10 ms never
    // sees the window above the popup, not even for a moment.
    void popupNeverUnderItsWindowWhileVideosGoOn()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        const auto done = qScopeGuard([] { ZMVMainWindow::deleteInstance(); });
        ZMVMainWindow *w = ZMVMainWindow::instance();
        const int videos = 4;
        ZMVPagePlayer *player = playRatedCourse(w, videos);
        QVERIFY(player);

        bool shown = false;
        bool allPlayed = false;
        QString sampled;
        int samples = 0;
        int wrong = -1;
        LibraryFixture::onNextPopup([&](ZMVDialog *popup) {
            shown = QTest::qWaitForWindowExposed(popup);
            {
                CpuLoad load;
                StackingSampler sampler(popup, w, 10);
                allPlayed = QTest::qWaitFor([&] { return player->currentVideoId() == quint32(100 + videos); }, 60000);
                sampler.stop();
                samples = sampler.samples();
                wrong = sampler.wrongSamples();
                sampled = sampler.report();
            }
            popup->closeButton()->click();
        });
        w->onNewMessageFromInstance(notAVideo());
        QVERIFY(shown);
        QVERIFY(allPlayed);
        QVERIFY2(samples > 100 && wrong == 0, qPrintable(sampled));
        player->videoPlayer()->stop();
    }

    // The web view of a page under a popup is darkened with the rest of the
    // window; once the popup has closed it shows its own colours again, as
    // every other part of the window does.
    void darkeningUndoneOnTheWebView()
    {
        QWidget window;
        window.setGeometry(60, 60, 640, 420);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new QWebEngineView;
        layout->addWidget(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml("<html><body style='margin:0'><div style='display:flex;height:100vh'>"
                      "<div style='flex:1;background:#e00000'></div><div style='flex:1;background:#009ee0'></div>"
                      "<div style='flex:1;background:#30c030'></div></div></body></html>");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(loaded.wait(20000));
        const QRect area = onScreen(view).adjusted(10, 10, -10, -10);
        QTRY_VERIFY_WITH_TIMEOUT(colourful(screen(area)) > 0.9, 10000);

        for (int shown = 0; shown < 2; ++shown) {
            std::unique_ptr<ZMVDialog> popup(newPopup(&window));
            popup->showDialog(false, false);
            QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
            // Darkened: the view's part of the screen beside the popup is grey.
            const QRect beside(area.topLeft(), QSize(60, area.height()));
            QTRY_VERIFY_WITH_TIMEOUT(colourful(screen(beside)) < 0.05, 5000);

            popup->closeWithCancel();
            QTRY_VERIFY2_WITH_TIMEOUT(colourful(screen(area)) > 0.9,
                                      qPrintable(QString("after popup %1: %2 of the view in colour")
                                                         .arg(shown + 1)
                                                         .arg(colourful(screen(area)))),
                                      3000);
        }
    }
};

int main(int argc, char **argv)
{
    XInitThreads();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // No sound device here.
    ZMVVideoPlayer::setExtraVlcArguments({ QStringLiteral("--aout=dummy") });
    TestPopupsX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xvfb_popups.moc"

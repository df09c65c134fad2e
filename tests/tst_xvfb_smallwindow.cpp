// The main window at small sizes on a real X server, read back from its real
// widgets: the boxes of the player page stay inside the page with every
// control of theirs reachable, and the left column of a software's page keeps
// its picture, texts and buttons clear of one another.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>

#include "LibraryFixture.h"
#include "ZMVAddCommentWidget.h"
#include "ZMVAddSignetWidget.h"
#include "ZMVAsyncImage.h"
#include "ZMVMainWindow.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPagePlayer.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVVideoPlayer.h"

extern "C" int XInitThreads(void);

namespace {

const QSize kUsualSize(1253, 800);
const QSize kMinimumSize(800, 500);

QRect onScreen(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

QString describe(const QWidget *widget)
{
    const QRect r = onScreen(widget);
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
            .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
}

// Whether a click in the middle of the widget reaches it (or a part of it,
// such as a text area's viewport).
bool reachable(QWidget *widget)
{
    QWidget *hit = QApplication::widgetAt(onScreen(widget).center());
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// The controls of a box that the user clicks or types into.
QList<QWidget *> controlsOf(QWidget *box)
{
    QList<QWidget *> controls;
    for (QWidget *child : box->findChildren<QWidget *>()) {
        if (child->isVisible()
            && (qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child)
                || qobject_cast<QTextEdit *>(child) || qobject_cast<QAbstractSpinBox *>(child)))
            controls.append(child);
    }
    return controls;
}

} // namespace

class TestSmallWindowX11 : public QObject
{
    Q_OBJECT

    ZMVMainWindow *w = nullptr;

    // Software 1 with one course not rated yet, whose video plays on the
    // player page of the shown window.
    ZMVPagePlayer *playUnratedCourse()
    {
        using namespace LibraryFixture;
        clear();
        addSoftware(1, "PixelAtelier");
        LibraryFixture::Video video;
        video.fileId = 101;
        video.title = "Introduction";
        addCourse(10, "Les calques", { 1 }, 1, { video });
        reload();
        w->onNewMessageFromInstance(videoPath(10, "Les calques", 101, "Introduction"));
        auto *player = qobject_cast<ZMVPagePlayer *>(w->pages().value("player").first);
        if (!player || w->currentKey() != "player" || player->currentVideoId() != 101u)
            return nullptr;
        return player;
    }

    void showAt(const QSize &size)
    {
        if (w->viewMode() != ZMVMainWindow::Normal)
            w->toggleViewMode(ZMVMainWindow::Normal);
        w->setGeometry(QRect(QPoint(20, 20), size));
        QTRY_COMPARE(w->size(), size);
    }

private slots:
    void initTestCase()
    {
        // Each window's connectivity probe holds a pool thread a little while.
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        // The program's own font, as at start-up: the sizes follow it.
        QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
        QVERIFY(LibraryFixture::prepareOffline());
    }

    void init()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        w = ZMVMainWindow::instance();
        w->setGeometry(QRect(QPoint(20, 20), kUsualSize));
        w->show();
        w->fade(true);
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup()
    {
        ZMVMainWindow::deleteInstance();
        w = nullptr;
    }

    void cleanupTestCase()
    {
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Each box of the player page, opened by its task-bar button, then the
    // window made small: the box lies inside the page, under the header, with
    // its corner button and its controls reachable; it keeps the size it has
    // in the usual window wherever the page leaves room for it.
    void playerBoxesInsideThePage_data()
    {
        QTest::addColumn<QSize>("openedAt");
        QTest::addColumn<QSize>("shownAt");
        QTest::addColumn<int>("viewMode");
        QTest::newRow("opened at the minimum size") << kMinimumSize << kMinimumSize << int(ZMVMainWindow::Normal);
        QTest::newRow("window shrunk to the minimum size") << kUsualSize << kMinimumSize << int(ZMVMainWindow::Normal);
        QTest::newRow("learning mode") << kUsualSize << kUsualSize << int(ZMVMainWindow::Apprentissage);
        QTest::newRow("window grown back") << kMinimumSize << kUsualSize << int(ZMVMainWindow::Normal);
    }

    void playerBoxesInsideThePage()
    {
        QFETCH(QSize, openedAt);
        QFETCH(QSize, shownAt);
        QFETCH(int, viewMode);
        ZMVPagePlayer *player = playUnratedCourse();
        QVERIFY(player);
        // Stopped: its end would open the rating box on its own.
        QTRY_COMPARE_WITH_TIMEOUT(player->videoState(), 0, 5000);
        player->videoPlayer()->stop();
        QTRY_COMPARE(player->videoState(), 2);
        const QList<QPair<const char *, QWidget *>> boxes = { { "buttonComment", player->commentBox() },
                                                              { "buttonSignet", player->signetBox() } };
        QWidget *header = w->findChild<QWidget *>("widgetInfos");
        QVERIFY(header);

        for (const auto &[opener, box] : boxes) {
            auto *const button = w->findChild<QAbstractButton *>(opener);
            // Its size in the usual window.
            showAt(kUsualSize);
            button->click();
            QVERIFY(box->isVisible());
            const QSize usual = box->size();
            button->click();
            QVERIFY(box->isHidden());

            showAt(openedAt);
            button->click();
            QVERIFY2(box->isVisible(), opener);
            if (viewMode != ZMVMainWindow::Normal)
                w->toggleViewMode(uint(viewMode));
            else
                showAt(shownAt);
            QCoreApplication::processEvents();

            const QRect page = onScreen(player);
            QVERIFY2(page.contains(onScreen(box)), qPrintable(describe(box) + " outside the page " + describe(player)));
            QVERIFY2(!onScreen(box).intersects(onScreen(header)), qPrintable(describe(box)));
            QCOMPARE(box->width(), usual.width());
            QCOMPARE(box->height(), qMin(usual.height(), page.height()));
            const QList<QWidget *> controls = controlsOf(box);
            QVERIFY(controls.size() >= 3);
            for (QWidget *control : controls) {
                QVERIFY2(page.contains(onScreen(control)), qPrintable(describe(control)));
                QVERIFY2(onScreen(box).contains(onScreen(control)), qPrintable(describe(control)));
                QVERIFY2(reachable(control), qPrintable(describe(control)));
            }
            if (viewMode != ZMVMainWindow::Normal)
                w->toggleViewMode(ZMVMainWindow::Normal);
            // Closed by its own corner button.
            box->findChild<QAbstractButton *>("buttonExit")->click();
            QVERIFY(box->isHidden());
        }
    }

    // The left column of a software's page at the minimum size: the picture,
    // the name, the video count and the buttons do not overlap, and each can
    // be brought into view and clicked.
    void detailColumnAtMinimumSize()
    {
        using namespace LibraryFixture;
        clear();
        addSoftware(1, "PixelAtelier");
        QList<LibraryFixture::Video> videos;
        for (quint32 i = 0; i < 7; ++i) {
            LibraryFixture::Video video;
            video.fileId = 101 + i;
            video.title = QStringLiteral("Vidéo %1").arg(i + 1);
            video.order = int(i);
            videos.append(video);
        }
        addCourse(10, "Les calques", { 1 }, 1, videos);
        reload();
        showAt(kMinimumSize);
        w->changePage("detail_software_1", true);
        auto *page = qobject_cast<ZMVPageDetailSoftware *>(w->pages().value("detail_software_1").first);
        QVERIFY(page && page->isVisible());
        QTRY_COMPARE(page->findChild<QLabel *>("labelCount")->text(), QStringLiteral("7 vidéos"));

        QList<QWidget *> column = { page->findChild<ZMVAsyncImage *>() };
        for (const char *name : { "labelName", "labelCount", "buttonAbo", "buttonVisiter", "sorts", "buttonSortDate",
                                  "buttonSortTitre", "buttonSortType", "buttonSortProgression" })
            column.append(page->findChild<QWidget *>(name));
        QVERIFY(!column.contains(nullptr));
        QCoreApplication::processEvents();
        for (int i = 0; i < column.size(); ++i) {
            for (int j = i + 1; j < column.size(); ++j)
                QVERIFY2(!onScreen(column[i]).intersects(onScreen(column[j])),
                         qPrintable(describe(column[i]) + " over " + describe(column[j])));
        }
        for (QWidget *widget : column) {
            for (QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up))
                    area->ensureWidgetVisible(widget, 0, 0);
            }
            QCoreApplication::processEvents();
            QVERIFY2(onScreen(page).contains(onScreen(widget)), qPrintable(describe(widget)));
            QVERIFY2(reachable(widget), qPrintable(describe(widget)));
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
    TestSmallWindowX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xvfb_smallwindow.moc"

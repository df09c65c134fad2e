// The player page with its task bar, bookmarks and rating box, over the test
// clip played by libVLC with its dummy outputs; the preview player and the
// star displays.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTimer>
#include <QUrlQuery>

#include "TestDatabase.h"
#include "MiniHttpServer.h"
#include "PopupAnswerer.h"
#include "TestEnvironment.h"
#include "ZMVAddCommentWidget.h"
#include "ZMVAddSignetWidget.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVInfobulle.h"
#include "ZMVLoadingFrame.h"
#include "ZMVMainWindow.h"
#include "ZMVMarkWidget.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPagePlayer.h"
#include "ZMVPaths.h"
#include "ZMVPreviewPlayer.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSignetManager.h"
#include "ZMVSignetWidget.h"
#include "ZMVStarMarkWidget.h"
#include "ZMVUnfocusAnimation.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoVolumeSlider.h"

namespace {

using TestDatabase::exec;

const QString User = QStringLiteral("uSeR");
const uint Software = 5;

QList<QPair<qint64, QString>> storedSignets(uint videoId)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare("SELECT value, name FROM signets WHERE id_video = ? ORDER BY rowid");
    query.addBindValue(videoId);
    query.exec();
    QList<QPair<qint64, QString>> rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toString()});
    return rows;
}

QString clipPath()
{
    return TestEnvironment::buildDir() + "/tests/media/clip.zel";
}

// Closes the next modal popup once it is up.
void answerNextPopup(bool *seen)
{
    QTimer::singleShot(0, [seen] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        if (seen)
            *seen = true;
        if (auto *dialog = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget()))
            dialog->closeWithCancel();
    });
}

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestPlayerPage : public QObject
{
    Q_OBJECT

    MiniHttpServer *server = nullptr;
    ZMVMainWindow *w = nullptr;
    QString videoDir;

    ZMVPagePlayer *page() { return qobject_cast<ZMVPagePlayer *>(w->pages().value("player").first); }
    template <typename T = QWidget>
    T *child(const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    ZMVVideoFile video(uint course, uint file)
    {
        return ZMVPurchaseVideoManager::instance()->purchases().value(qint32(course)).files.value(qint32(file));
    }

    // Course 10: videos 101, 102, 103 (in that order); course 11, already
    // rated: video 111. All of software 5; video 104 of course 10 has no file.
    void seedLibrary(bool commentedFirst = false)
    {
        for (const char *table : {"purchases", "videos", "signets", "to_send", "users", "configurations"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        struct V { uint course, file; int order; const char *title; bool file_exists; };
        const QList<V> videos = {{10, 101, 0, "Premiers pas", true}, {10, 102, 1, "Les calques", true},
                                 {10, 103, 2, "Exporter", true}, {10, 104, 3, "Sans fichier", false},
                                 {11, 111, 0, "Autre cours", true}};
        for (const V &v : videos) {
            const QString path = videoDir + QStringLiteral("/%1.zel").arg(v.file);
            QFile::remove(path);
            if (v.file_exists)
                QVERIFY(QFile::copy(clipPath(), path));
            exec("INSERT INTO videos (id_user, fileId, title, duration, expiryDate, ZMVPath, alreadySeen, hidden, "
                 "width, height, `order`) VALUES (?, ?, ?, 3, 0, ?, 50, 0, 320, 240, ?)",
                 {User, v.file, QString::fromUtf8(v.title), v.file_exists ? path : QString(), v.order});
        }
        exec("INSERT INTO purchases (id_user, id, title, url, sofwareIDs, files, commented) "
             "VALUES (?, 10, 'Retouche', 'http://127.0.0.1:9/cours/10', '5', '101;102;103;104', ?)",
             {User, commentedFirst ? 1 : 0});
        exec("INSERT INTO purchases (id_user, id, title, url, sofwareIDs, files, commented) "
             "VALUES (?, 11, 'Montage', 'http://127.0.0.1:9/cours/11', '5', '111', 1)", {User});
        exec("INSERT INTO configurations (volume) VALUES (37)");
        exec("INSERT INTO users (login, id_zel_user, id_configuration, credits) VALUES ('ann', ?, "
             "(SELECT max(rowid) FROM configurations), '3')", {User});
        // The previous manager goes to its stopper; the next one reads the rows above.
        ZMVPurchaseVideoManager::destroyInstance();
        ZMVPurchaseVideoManager::setUser(User);
    }

    // The navigation every component uses to open a video.
    void open(uint videoId)
    {
        const QString detailKey = QStringLiteral("detail_software_%1").arg(Software);
        w->changePage(detailKey, false);
        auto &parameters = ZMVMainWindow::pageParameters();
        parameters.insert("idSoftware", Software);
        parameters.insert("parentArianne", QVariant::fromValue<QWidget *>(w->pages().value(detailKey).first));
        parameters.insert("selectedIdVideo", videoId);
        w->changePage("player", true);
    }

    // A window on the player page with the video playing once and paused.
    void openPaused(uint videoId)
    {
        createWindow();
        open(videoId);
        QTRY_VERIFY(page()->videoPlayer()->mediaInfo().time > 0);
        page()->videoPlayer()->pause();
        QTRY_COMPARE(page()->videoState(), 1);
    }

    void createWindow(bool commentedFirst = false)
    {
        seedLibrary(commentedFirst);
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        w = ZMVMainWindow::instance();
        w->show();
    }

private slots:
    void initTestCase()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        initFoldersAndSettings();
        server = new MiniHttpServer(this);
        server->setHandler([](const MiniHttpRequest &request) {
            return MiniHttpResponse::text(request.method == "POST" ? 200 : 304, "{}");
        });
        QVERIFY(server->start());
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("service/url", server->baseUrl());
        settings.setValue("service/shareUrl", server->baseUrl() + "/share");
        settings.sync();
        QVERIFY(openDatabase());
        videoDir = TestEnvironment::tmpDir() + "/videos";
        QDir().mkpath(videoDir);
        QVERIFY(QFile::exists(clipPath()));
        ZMVHTTPRequest::setLogin("ann");
        ZMVHTTPRequest::setPassword("secret");
    }

    void cleanup()
    {
        ZMVMainWindow::deleteInstance();
        w = nullptr;
        ZMVMainWindow::pageParameters().clear();
        ZMVHTTPRequest::setLogin("ann");
        ZMVHTTPRequest::setPassword("secret");
    }

    void timeText_data()
    {
        QTest::addColumn<uint>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0u << "0:00";
        QTest::newRow("59 s") << 59u << "0:59";
        QTest::newRow("10 min") << 600u << "10:00";
        QTest::newRow("1 h") << 3600u << "1:00:00";
        QTest::newRow("1 h 1 min 1 s") << 3661u << "1:01:01";
        QTest::newRow("1 h 5 min 9 s") << 3909u << "1:05:09";
    }
    void timeText()
    {
        QFETCH(uint, seconds);
        QFETCH(QString, text);
        QCOMPARE(ZMVPagePlayer::timeText(seconds), text);
    }

    void handOverAndOpening()
    {
        createWindow();
        // The task bar holds the seek bar and the volume slider, hidden off the player page.
        QVERIFY(w->seeker() && w->volumeSlider());
        QCOMPARE(w->seeker()->parentWidget(), child("widgetTaskBar"));
        QVERIFY(w->seeker()->isHidden());
        // The stored volume came back.
        QCOMPARE(w->volumeSlider()->value(), 37);

        open(102);
        QCOMPARE(w->currentKey(), QString("player"));
        QVERIFY(ZMVMainWindow::pageParameters().isEmpty());
        // The playlist: course 10's videos with a file, then course 11's.
        QCOMPARE(page()->videoIds(), (QList<QVariant>{101u, 102u, 103u, 111u}));
        QCOMPARE(page()->courseIds(), (QList<QVariant>{10u, 10u, 10u, 11u}));
        QCOMPARE(page()->currentVideoId(), 102u);
        QVERIFY(page()->isPlayable());
        QCOMPARE(page()->title(), QString("Les calques"));
        QCOMPARE(w->breadcrumb().last().second, QString("Les calques"));
        QCOMPARE(child<QLabel>("labelPositionEnd")->text(), QString("0:03"));
        QVERIFY(!w->seeker()->isHidden());
        QVERIFY(button("buttonPrevious")->isEnabled());
        QVERIFY(button("buttonNext")->isEnabled());
        // Pausable only once the video really plays (libVLC stops a video paused earlier).
        QTRY_VERIFY(page()->videoPlayer()->mediaInfo().time > 0);
        QVERIFY(button("buttonPlay")->isHidden());
        QVERIFY(!button("buttonPause")->isHidden());

        // The task bar's buttons drive the page.
        button("buttonPause")->click();
        QTRY_COMPARE(page()->videoState(), 1);
        QVERIFY(!button("buttonPlay")->isHidden());
        button("buttonPrevious")->click();
        QCOMPARE(page()->currentVideoId(), 101u);
        QVERIFY(!button("buttonPrevious")->isEnabled());
        QCOMPARE(w->breadcrumb().last().second, QString("Premiers pas"));
        button("buttonNext")->click();
        button("buttonNext")->click();
        button("buttonNext")->click();
        QCOMPARE(page()->currentVideoId(), 111u);
        QCOMPARE(page()->currentCourseId(), 11u);
        QVERIFY(!button("buttonNext")->isEnabled());

        // Leaving the page hides the controls; the volume is written back on close.
        w->volumeSlider()->setValue(64);
        w->changePage("accueil", true);
        QVERIFY(w->seeker()->isHidden());
        page()->saveVolume();
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("SELECT volume FROM configurations"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 64);
    }

    void unknownSelectionStartsAtFirst()
    {
        createWindow();
        open(999);
        QCOMPARE(page()->currentVideoId(), 101u);
        QCOMPARE(page()->currentIndex(), 0);
    }

    void missingFileDisablesAndWarns()
    {
        createWindow();
        open(101);
        QTRY_COMPARE(page()->videoState(), 0);
        w->onClickSignet("Intro", QTime(0, 0, 1));
        QCOMPARE(w->signetManager()->markers().size(), 1);
        // The next video's file went away after the playlist was built.
        QFile::remove(videoDir + "/102.zel");
        bool popup = false;
        answerNextPopup(&popup);
        button("buttonNext")->click();
        QVERIFY(popup);
        QVERIFY(!page()->isPlayable());
        // Nothing of video 101 goes on: its media is gone (a seek cannot play
        // it again as if it were 102) and so are its markers.
        QVERIFY(page()->videoPlayer()->mediaInfo().path.isEmpty());
        QVERIFY(w->signetManager()->markers().isEmpty());
        page()->videoPlayer()->seek(1);
        QCOMPARE(page()->videoState(), 4);
        QCOMPARE(page()->currentVideoId(), 102u);
        QVERIFY(!button("buttonPlay")->isEnabled());
        QVERIFY(!button("buttonComment")->isEnabled());
        QVERIFY(!w->seeker()->isEnabled());
        QCOMPARE(child<QLabel>("labelPositionEnd")->text(), QString("0:00"));
        // Previous and next stay usable.
        QVERIFY(button("buttonNext")->isEnabled());
        button("buttonNext")->click();
        QVERIFY(page()->isPlayable());
        QVERIFY(button("buttonPlay")->isEnabled());
    }

    void softwareWithoutVideos()
    {
        createWindow();
        w->changePage("detail_software_77", false);
        auto &parameters = ZMVMainWindow::pageParameters();
        parameters.insert("idSoftware", 77u);
        parameters.insert("parentArianne", QVariant::fromValue<QWidget *>(w->pages().value("detail_software_77").first));
        parameters.insert("selectedIdVideo", 101u);
        w->changePage("player", true); // no popup: nothing is loaded
        QVERIFY(page()->videoIds().isEmpty());
        QVERIFY(!button("buttonPlay")->isEnabled());
        QVERIFY(!button("buttonNext")->isEnabled());
    }

    void watchedShareOnlyGrows()
    {
        createWindow();
        open(101);
        // Only a video that shows pictures counts as watched.
        QTRY_VERIFY(page()->videoPlayer()->videoFrame()->framesReceived() > 0);
        page()->videoPlayer()->stop();
        QTest::qWait(50);
        exec("UPDATE videos SET alreadySeen = 50 WHERE fileId = 101");
        ZMVPurchaseVideoManager::instance()->setVideoSeen(10, 101, 50);
        auto tick = [this](qint64 current, qint64 total) {
            QMetaObject::invokeMethod(page(), "onTick", Q_ARG(qint64, current), Q_ARG(qint64, total));
            return video(10, 101).alreadySeen;
        };
        QCOMPARE(tick(1000, 10000), 50u);   // lower: kept
        QCOMPARE(tick(7000, 10000), 70u);   // higher: recorded
        QCOMPARE(tick(2000, 10000), 70u);   // a seek backwards never lowers it
        QCOMPARE(tick(-1, 10000), 70u);
        QCOMPARE(tick(9000, 0), 70u);
        QCOMPARE(child<QLabel>("labelPositionStart")->text(), QString("0:09"));
        // The end records 100 (and opens the rating box of a course not yet rated).
        QMetaObject::invokeMethod(page(), "onFinished");
        QCOMPARE(video(10, 101).alreadySeen, 100u);
        QVERIFY(!page()->commentBox()->isHidden());
        QCOMPARE(page()->currentVideoId(), 101u);
        // Stored as well.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("SELECT alreadySeen FROM videos WHERE fileId = 101"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 100);
    }

    // A course file that libVLC "plays" without a single picture.
    void fileWithoutPictureIsAPlayError()
    {
        createWindow();
        QFile::remove(videoDir + "/102.zel");
        QVERIFY(QFile::copy(TestEnvironment::buildDir() + "/tests/media/damaged.zel", videoDir + "/102.zel"));
        PopupAnswerer popups;
        popups.answer();
        open(102);
        QTRY_COMPARE_WITH_TIMEOUT(popups.count(), 1, 8000);
        QCOMPARE(page()->currentVideoId(), 102u);
        QVERIFY(!page()->isPlayable());
        QCOMPARE(video(10, 102).alreadySeen, 50u); // not watched
        QVERIFY(page()->commentBox()->isHidden()); // nothing to rate
        QVERIFY(!button("buttonPlay")->isEnabled());
        QVERIFY(w->signetManager()->markers().isEmpty());
        // Space does nothing on an unplayable video.
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(page()->videoState(), 2);
        // The next video plays again.
        button("buttonNext")->click();
        QVERIFY(page()->isPlayable());
        QTRY_COMPARE(page()->videoState(), 0);
        QCOMPARE(popups.count(), 1);
    }

    // A double click on the video cycles the view mode, but not the second
    // click of a double click that opened the page from a video row.
    void doubleClickNeedsItsFirstPress()
    {
        createWindow();
        open(101);
        QWidget *video = page()->videoPlayer()->videoFrame();
        const QPointF at(video->width() / 2, video->height() / 2);
        auto send = [&](QEvent::Type type) {
            QMouseEvent event(type, at, video->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(video, &event);
        };
        // The first click went to the row that opened the page: only the
        // second one (delivered as a double click) reaches it.
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
        QCOMPARE(w->viewMode(), 0);
        w->changePage("accueil", true);
        w->changePage("player", true);
        // A whole double click over the picture, as the toolkit delivers it.
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
        QCOMPARE(w->viewMode(), 1);
        w->toggleViewMode(0);
    }

    void endOfRatedCourseGoesOn()
    {
        createWindow(true);
        open(102);
        // The real end of the clip: the next video of the playlist loads and plays.
        QTRY_COMPARE_WITH_TIMEOUT(page()->currentVideoId(), 103u, 10000);
        QVERIFY(page()->commentBox()->isHidden());
        QTRY_COMPARE(page()->videoState(), 0);
        QCOMPARE(video(10, 102).alreadySeen, 100u);
        // The last video's end leaves the playlist where it is.
        page()->videoPlayer()->stop();
        button("buttonNext")->click();
        QCOMPARE(page()->currentVideoId(), 111u);
        QMetaObject::invokeMethod(page(), "onFinished");
        QCOMPARE(page()->currentVideoId(), 111u);
        QVERIFY(page()->commentBox()->isHidden());
    }

    void boxesPauseAndBlur()
    {
        createWindow();
        open(101);
        QTRY_VERIFY(page()->videoPlayer()->mediaInfo().time > 0);
        // The picture is blurred; the boxes are child widgets over it, not blurred.
        auto *blur = qobject_cast<ZMVUnfocusAnimation *>(page()->videoPlayer()->videoFrame()->graphicsEffect());
        QVERIFY(blur);
        QVERIFY(!page()->videoPlayer()->graphicsEffect());
        button("buttonSignet")->click();
        QVERIFY(!page()->signetBox()->isHidden());
        QVERIFY(page()->signetBox()->isVisible() && !page()->signetBox()->isWindow());
        const QRect video = page()->videoPlayer()->rect();
        QCOMPARE(page()->signetBox()->geometry().bottomRight(), video.bottomRight());
        QTRY_COMPARE(page()->videoState(), 1);
        QTRY_VERIFY(blur->alpha() > 0.3);
        // The rating box replaces the bookmark box and keeps the blur.
        button("buttonComment")->click();
        QVERIFY(page()->signetBox()->isHidden());
        QVERIFY(!page()->commentBox()->isHidden());
        QTest::qWait(30);
        QVERIFY(blur->alpha() > 0.3);
        // Closing clears the blur without resuming.
        button("buttonComment")->click();
        QVERIFY(page()->commentBox()->isHidden());
        QTRY_COMPARE(blur->alpha(), 0.0);
        QCOMPARE(page()->videoState(), 1);
        // Escape in a box closes it and clears the blur as well.
        button("buttonSignet")->click();
        QTRY_VERIFY(blur->alpha() > 0.3);
        QTest::keyClick(page()->signetBox()->findChild<QLineEdit *>("editTitle"), Qt::Key_Escape);
        QVERIFY(page()->signetBox()->isHidden());
        QTRY_COMPARE(blur->alpha(), 0.0);
    }

    // A box opened while the video is still starting is not closed by the
    // start: the video pauses under it.
    void boxOpenedWhileStartingStays()
    {
        createWindow();
        open(101);
        button("buttonComment")->click();
        QVERIFY(!page()->commentBox()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(page()->videoState(), 1, 5000);
        QCoreApplication::processEvents();
        QVERIFY(!page()->commentBox()->isHidden());
        QVERIFY(!button("buttonPlay")->isHidden());
        // Play closes it as usual.
        button("buttonPlay")->click();
        QVERIFY(page()->commentBox()->isHidden());
        QTRY_COMPARE(page()->videoState(), 0);
    }

    // Keys reach the window whichever boxes were shown before: they go where
    // the toolkit sends typed keys (the focused widget, else the window).
    void keysReachTheWindowAfterTheBoxes()
    {
        createWindow();
        QSignalSpy playing(page()->videoPlayer(), &ZMVVideoPlayer::playing);
        open(101);
        QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty(), 5000);
        const auto type = [this](Qt::Key key) {
            QWidget *target = QApplication::focusWidget();
            QVERIFY2(!target || target->isVisible(), target ? target->metaObject()->className() : "");
            QTest::keyClick(target ? target : w, key);
        };
        w->toggleViewMode(ZMVMainWindow::Apprentissage);
        button("buttonSignet")->click();
        button("buttonComment")->click();
        button("buttonComment")->click();
        QVERIFY(page()->signetBox()->isHidden() && page()->commentBox()->isHidden());
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        // The same once the boxes were closed by their own close buttons.
        button("buttonSignet")->click();
        page()->signetBox()->findChild<QPushButton *>("buttonExit")->click();
        button("buttonComment")->click();
        page()->commentBox()->findChild<QPushButton *>("buttonExit")->click();
        QVERIFY(page()->signetBox()->isHidden() && page()->commentBox()->isHidden());
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        // And once a box was closed by Escape typed into it.
        button("buttonSignet")->click();
        type(Qt::Key_Escape);
        QVERIFY(page()->signetBox()->isHidden());
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        // The rating box showing its thanks once the rating was sent: each
        // key acts once.
        button("buttonComment")->click();
        page()->commentBox()->findChild<QTextEdit *>("commentArea")->setPlainText(QString(60, QLatin1Char('x')));
        page()->commentBox()->findChild<QPushButton *>("submit")->click();
        QVERIFY(page()->commentBox()->findChild<QPushButton *>("buttonFacebook")->isVisible());
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        QVERIFY(page()->commentBox()->isVisible());
        // Also from a button of the box that holds the focus.
        page()->commentBox()->findChild<QPushButton *>("buttonFacebook")->setFocus();
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        type(Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
    }

    // Another page shown while a box is open, then the player again: the box
    // is gone, the picture clear, the video paused as it was left, and the
    // keys reach the window wherever the focus went meanwhile (still in the
    // box, or in the search field), a field of the other page having it last.
    void roundTripClosesTheBoxes_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("searchFocused");
        QTest::newRow("rating box") << "buttonComment" << false;
        QTest::newRow("rating box, then the search field") << "buttonComment" << true;
        QTest::newRow("bookmark box, then the search field") << "buttonSignet" << true;
    }

    void roundTripClosesTheBoxes()
    {
        QFETCH(QString, opener);
        QFETCH(bool, searchFocused);
        openPaused(101);
        auto *blur = qobject_cast<ZMVUnfocusAnimation *>(page()->videoPlayer()->videoFrame()->graphicsEffect());
        QWidget *box = opener == QLatin1String("buttonComment") ? static_cast<QWidget *>(page()->commentBox())
                                                                : static_cast<QWidget *>(page()->signetBox());
        button(opener.toLatin1().constData())->click();
        QVERIFY(box->isVisible());
        QVERIFY(box->isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY(blur->alpha() > 0.3);
        if (searchFocused)
            child("editSearch")->setFocus(Qt::MouseFocusReason);
        w->changePage("support", true);
        child("message")->setFocus(Qt::MouseFocusReason);
        w->changePage("player", true);

        QVERIFY(box->isHidden());
        QTRY_COMPARE(blur->alpha(), 0.0);
        QCOMPARE(page()->videoState(), 1);
        const auto type = [this](Qt::Key key) {
            QWidget *target = QApplication::focusWidget();
            QVERIFY2(!target || target->isVisible(), target ? qPrintable(target->objectName()) : "");
            QTest::keyClick(target ? target : w, key);
        };
        type(Qt::Key_Space);
        QTRY_COMPARE(page()->videoState(), 0);
        type(Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
    }

    void bookmarks()
    {
        openPaused(101);
        ZMVAddSignetWidget *box = page()->signetBox();
        auto *title = box->findChild<QLineEdit *>("editTitle");
        auto *time = box->findChild<QTimeEdit *>("timeEdit");
        auto *ok = box->findChild<QPushButton *>("buttonOk");
        QCOMPARE(title->maxLength(), 35);

        // A blank title adds nothing and keeps the box open.
        button("buttonSignet")->click();
        QVERIFY(!box->isHidden());
        title->setText("   ");
        ok->click();
        QVERIFY(!box->isHidden());
        QVERIFY(storedSignets(101).isEmpty());

        // Titles are kept as typed, markup included.
        time->setTime(QTime(0, 0, 2));
        title->setText("  <i>Calque</i> & masque ");
        ok->click();
        QVERIFY(box->isHidden());
        w->onClickSignet("Intro", QTime(0, 0, 1));
        w->onClickSignet("Long", QTime(1, 2, 3));
        using Row = QPair<qint64, QString>;
        QCOMPARE(storedSignets(101), (QList<Row>{{2000, "<b>0:02 </b> <i>Calque</i> & masque"},
                                                {1000, "<b>0:01 </b> Intro"},
                                                {3723000, "<b>1:02:03 </b> Long"}}));

        // Reloaded markers come in time order, each at its place over the seek bar.
        QMetaObject::invokeMethod(w, "reloadSignets");
        QList<ZMVSignetWidget *> markers = w->signetManager()->markers();
        QCOMPARE(markers.size(), 3);
        QCOMPARE(markers.at(0)->position(), 1000);
        QCOMPARE(markers.at(1)->position(), 2000);
        const qint64 length = page()->videoPlayer()->mediaInfo().length;
        ZMVVideoSeeker *seeker = w->seeker();
        QCOMPARE(markers.at(1)->x(), int(seeker->x() - 13 * 0.5 + 2000.0 * seeker->width() / length));
        QCOMPARE(markers.at(1)->y(), seeker->y() + 9);

        // The bubble shows the label as text.
        QEvent enter(QEvent::Enter);
        QVERIFY(static_cast<QObject *>(w)->eventFilter(markers.at(1), &enter));
        auto *bubble = w->findChild<ZMVInfobulle *>();
        QCOMPARE(bubble->boldText(), QString("0:02 "));
        QCOMPARE(bubble->plainText(), QString(" <i>Calque</i> & masque"));

        // A click seeks to the bookmark's second.
        QSignalSpy ticks(page()->videoPlayer(), &ZMVVideoPlayer::tick);
        markers.at(0)->click();
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(ticks.first().at(0).toLongLong(), 1000);

        // Two bookmarks at one second: dragging one off deletes that one only.
        w->onClickSignet("Bis", QTime(0, 0, 1));
        QMetaObject::invokeMethod(w, "reloadSignets");
        markers = w->signetManager()->markers();
        ZMVSignetWidget *dragged = markers.at(0);
        QCOMPARE(dragged->position(), 1000);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, -20), dragged->mapToGlobal(QPointF(5, -20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dragged, &move);
        QVERIFY(dragged->isDeleted());
        QVERIFY(dragged->isHidden());
        QCOMPARE(storedSignets(101).size(), 3);
        QCOMPARE(storedSignets(101).count(Row(1000, dragged->name())), 0);
        // Hidden markers stay hidden when the controls come back.
        w->changePage("accueil", true);
        QVERIFY(markers.at(1)->isHidden());
        w->changePage("player", true);
        QVERIFY(!markers.at(1)->isHidden());
        QVERIFY(dragged->isHidden());

        // A video that cannot be played hides every marker.
        QFile::remove(videoDir + "/102.zel");
        answerNextPopup(nullptr);
        button("buttonNext")->click();
        QMetaObject::invokeMethod(w, "reloadSignets");
        for (ZMVSignetWidget *marker : w->signetManager()->markers())
            QVERIFY(marker->isHidden());
    }

    // Markers at the very start and past the end of the video never cover
    // the time labels on either side of the seek bar, whatever moves the bar.
    void markersClearOfTimeLabels()
    {
        openPaused(101);
        const qint64 length = page()->videoPlayer()->mediaInfo().length;
        w->onClickSignet("Début", QTime(0, 0, 0));
        w->onClickSignet("Fin", QTime(0, 0, 0).addMSecs(int(length)));
        w->onClickSignet("Après", QTime(0, 0, 0).addSecs(int(length / 1000) + 5));
        auto *start = child<QLabel>("labelPositionStart");
        auto *end = child<QLabel>("labelPositionEnd");
        // The first marker that covers a label, or "".
        auto overlap = [&] {
            for (ZMVSignetWidget *marker : w->signetManager()->markers()) {
                if (marker->isHidden())
                    continue;
                for (QLabel *label : { start, end })
                    if (marker->geometry().intersects(label->geometry()))
                        return QStringLiteral("%1 at x=%2 covers %3 at x=%4..%5")
                                .arg(marker->name())
                                .arg(marker->x())
                                .arg(label->objectName())
                                .arg(label->x())
                                .arg(label->geometry().right());
            }
            return QString();
        };
        // The layouts apply their geometry in posted events.
        auto settle = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        auto shownMarkers = [&] {
            int shown = 0;
            for (ZMVSignetWidget *marker : w->signetManager()->markers())
                shown += !marker->isHidden();
            return shown;
        };
        QCOMPARE(shownMarkers(), 3);
        settle();
        QCOMPARE(overlap(), QString());

        // A longer current time widens its label; the seek bar moves along.
        start->setText("1:02:03");
        settle();
        QCOMPARE(overlap(), QString());

        for (uint mode :
             { uint(ZMVMainWindow::Fullscreen), uint(ZMVMainWindow::Apprentissage), uint(ZMVMainWindow::Normal) }) {
            w->toggleViewMode(mode);
            settle();
            QCOMPARE(overlap(), QString());
        }
        QCOMPARE(shownMarkers(), 3);
    }

    void starInput()
    {
        ZMVMarkWidget stars(nullptr, 5, 0);
        QSignalSpy marks(&stars, &ZMVMarkWidget::markChanged);
        QCOMPARE(stars.width(), (16 + 2) * 5 - 2);
        // Only the stars are drawn: no button frame around them (between two
        // stars the box's own background shows).
        QImage drawn(stars.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::red);
        stars.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        for (const QPoint &between : {QPoint(16, 0), QPoint(17, stars.height() - 1)})
            QCOMPARE(drawn.pixelColor(between), QColor(Qt::red));
        QSignalSpy clicks(&stars, &QPushButton::clicked);
        auto at = [&stars](int x) { return QPointF(x, 5); };
        const QList<QPair<int, int>> hover = {{0, 1}, {40, 3}, {87, 5}};
        for (const auto &step : hover) {
            QMouseEvent move(QEvent::MouseMove, at(step.first), stars.mapToGlobal(at(step.first)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&stars, &move);
            QCOMPARE(stars.displayedMark(), step.second);
            QCOMPARE(marks.last().at(0).toInt(), step.second);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at(70), stars.mapToGlobal(at(70)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&stars, &release);
        QCOMPARE(stars.clickedMark(), 4);
        QVERIFY(clicks.isEmpty());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&stars, &leave);
        QCOMPARE(stars.displayedMark(), 4);
        // Released left of the stars: no valid mark.
        QMouseEvent outside(QEvent::MouseButtonRelease, at(-30), stars.mapToGlobal(at(-30)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&stars, &outside);
        QCOMPARE(stars.clickedMark(), 0);
    }

    void ratingIsQueuedAndPosted()
    {
        createWindow();
        ZMVAsynchronousSender::create();
        open(101);
        page()->videoPlayer()->stop();
        button("buttonComment")->click();
        ZMVAddCommentWidget *box = page()->commentBox();
        QCOMPARE(box->mivoId(), 10u);
        QVERIFY(!box->isHidden());
        QVERIFY(box->commentContainer()->isVisible());
        auto *label = box->findChild<QLabel *>("markLabel");
        auto *minimum = box->findChild<QLabel *>("labelMinimum");
        auto *area = box->findChild<QTextEdit *>("commentArea");
        auto *submit = box->findChild<QPushButton *>("submit");
        QCOMPARE(label->text(), QString("5/5"));
        QCOMPARE(minimum->text(), QString("Minimum 50 caractère(s)"));

        // Blanks around the text do not count.
        const QString text49(49, QLatin1Char('a'));
        area->setPlainText("   " + text49 + "   ");
        QCOMPARE(minimum->text(), QString("Minimum 1 caractère(s)"));
        QVERIFY(!submit->isEnabled());

        // A mark outside 1 to 5 is refused.
        const QString comment = text49 + "b & c=d";
        area->setPlainText("  " + comment + "\n");
        QVERIFY(submit->isEnabled());
        QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-30, 5), QPointF(), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(box->markWidget(), &outside);
        area->insertPlainText(" ");
        QCOMPARE(minimum->text(), QString("Veuillez notez ce mivo"));
        QMetaObject::invokeMethod(box, "onSubmit");
        QVERIFY(!ZMVPurchaseVideoManager::instance()->purchases().value(10).commented);
        QVERIFY(box->commentContainer()->isVisible());

        // Opening again starts at five stars with an empty comment.
        box->setBoxHidden(true);
        box->setBoxHidden(false);
        QCOMPARE(box->markWidget()->clickedMark(), 5);
        QVERIFY(area->toPlainText().isEmpty());

        box->markWidget()->changeClickedMark(4);
        area->setPlainText("  " + comment + "\n");
        server->clearRequests();
        submit->click();
        QVERIFY(box->doneContainer()->isVisible());
        QVERIFY(!box->commentContainer()->isVisible());
        QVERIFY(ZMVPurchaseVideoManager::instance()->purchases().value(10).commented);

        // The rating went through the queue to the service.
        auto lastPost = [this] {
            MiniHttpRequest posted;
            for (const MiniHttpRequest &request : server->requests())
                if (request.method == "POST")
                    posted = request;
            return posted;
        };
        QTRY_VERIFY(!lastPost().method.isEmpty());
        const MiniHttpRequest posted = lastPost();
        QCOMPARE(posted.path, QString("/0.1/playerComment/"));
        QCOMPARE(posted.query.value("output"), QString("json"));
        QCOMPARE(posted.form.value("mivo_id"), QString("10"));
        QCOMPARE(posted.form.value("mark"), QString("4"));
        QCOMPARE(posted.form.value("comment"), comment);
        QTRY_COMPARE(ZMVAsynchronousSender::instance()->queuedCount(), 0);

        // A rated course opens on the done form; its share link carries the course address.
        box->setBoxHidden(true);
        box->setBoxHidden(false);
        QVERIFY(box->doneContainer()->isVisible());
        LinkRecorder recorder;
        const QList<QUrl> &opened = recorder.urls;
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        box->findChild<QPushButton *>("buttonFacebook")->click();
        button("buttonLink")->click();
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(opened.size(), 2);
        QCOMPARE(QUrlQuery(opened.at(0)).queryItemValue("u", QUrl::FullyDecoded), QString("http://127.0.0.1:9/cours/10"));
        QCOMPARE(opened.at(1), QUrl("http://127.0.0.1:9/cours/10"));
    }

    void previewPlayer_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << "0:00";
        QTest::newRow("75 s") << qint64(75000) << "1:15";
        QTest::newRow("2 h") << qint64(7200000) << "120:00";
    }
    void previewPlayer()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ZMVPreviewPlayer::previewTime(ms), text);
    }

    void previewAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("played");
        QTest::newRow("http") << "http://127.0.0.1:9/preview/10.mp4" << true;
        QTest::newRow("https, upper case") << "HTTPS://127.0.0.1:9/preview/10.mp4" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("bare path") << "/tmp/preview.mp4" << false;
        QTest::newRow("other protocol") << "rtsp://127.0.0.1:9/preview" << false;
        QTest::newRow("no host") << "http:///preview.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Only web addresses reach libVLC, which would open files, devices and
    // other protocols as readily.
    void previewAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, played);
        QCOMPARE(ZMVPreviewPlayer::isPreviewAddress(address), played);
        if (played)
            return;
        ZMVPreviewPlayer preview;
        preview.playUrl(address, 320, 240); // returns at once: no popup
        QVERIFY(!preview.isVisible());
        QVERIFY(preview.videoPlayer()->mediaInfo().path.isEmpty());
    }

    void previewPlaysAndStopsOnClose()
    {
        QFile clip(clipPath());
        QVERIFY(clip.open(QIODevice::ReadOnly));
        MiniHttpServer files;
        MiniHttpResponse response = MiniHttpResponse::text(200, clip.readAll(), "video/mp4");
        files.setResponse("/preview/10.mp4", response);
        QVERIFY(files.start());

        ZMVPreviewPlayer preview;
        auto *current = preview.findChild<QLabel *>("current");
        auto *total = preview.findChild<QLabel *>("total");
        auto *play = preview.findChild<QPushButton *>("play");
        auto *pause = preview.findChild<QPushButton *>("pause");
        // The buttons follow the slots (no media yet: the player ignores them).
        preview.pause();
        QVERIFY(!play->isHidden() && pause->isHidden());
        preview.play();
        QVERIFY(play->isHidden() && !pause->isHidden());
        QMetaObject::invokeMethod(&preview, "finished");
        QVERIFY(!play->isHidden() && pause->isHidden());

        bool shown = false;
        QTimer::singleShot(0, [&] {
            // Whatever happens here, the popup closes.
            auto closer = qScopeGuard([&] { preview.closeWithCancel(); });
            QTRY_VERIFY_WITH_TIMEOUT(files.requestCount() > 0, 5000);
            QVERIFY(preview.isVisible());
            shown = true;
        });
        preview.playUrl(files.url("/preview/10.mp4"), 320, 240);
        QVERIFY(shown);
        QCOMPARE(files.requests().first().path, QString("/preview/10.mp4"));
        // Closing stops the preview and hides its surface.
        QVERIFY(preview.videoPlayer()->isHidden());
        QTRY_COMPARE(preview.videoPlayer()->state(), 2);
        QVERIFY(!preview.isVisible());
        QCOMPARE(current->text(), QString("0:00"));
    }

    void starDisplay_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("drawn");
        QTest::newRow("0") << 0 << 0 << 0;
        QTest::newRow("1") << 1 << 0 << 0;
        QTest::newRow("3") << 3 << 3 << 5;
        QTest::newRow("5") << 5 << 5 << 5;
        QTest::newRow("above 5") << 7 << 5 << 5;
    }
    void starDisplay()
    {
        QFETCH(int, mark);
        QFETCH(int, filled);
        QFETCH(int, drawn);
        const QImage on(":/ZMVMainWindow/Resources/search_star_in.png");
        const QImage off(":/ZMVMainWindow/Resources/search_star_out.png");
        QVERIFY(!on.isNull() && !off.isNull());
        ZMVStarMarkWidget stars;
        QCOMPARE(stars.minimumSize(), QSize(100, 15));
        stars.resize(100, 15);
        stars.setMark(mark);
        QImage image(stars.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        stars.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QPoint centre(on.width() / 2, on.height() / 2);
        for (int i = 0; i < 5; ++i) {
            const QRgb pixel = image.pixel(i * (on.width() + 2) + centre.x(), centre.y());
            if (i < filled)
                QCOMPARE(pixel, on.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(centre));
            else if (i < drawn)
                QCOMPARE(pixel, off.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(centre));
            else
                QCOMPARE(qAlpha(pixel), 0);
        }
    }
};

QTEST_MAIN(TestPlayerPage)
#include "tst_playerpage.moc"

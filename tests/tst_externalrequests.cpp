/*
 * Feeds file paths and mivo links to a main window, as later starts of the program would forward
 * them, and checks the page, popup or download request that follows. The purchases are set up
 * once, while init() builds a fresh offline window before each test and waits until its first
 * synchronisation has failed. It also installs a download handler and a page-change listener,
 * which fill the recording fields the tests compare. A request that ends in a popup returns only
 * after the popup is closed, so whatever answers the popup must be in place before the request is
 * sent.
 */
#include <QtTest/QtTest>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QThreadPool>

#include "LibraryFixture.h"
#include "TestEnvironment.h"
#include "ZMVDialog.h"
#include "ZMVExternalRequests.h"
#include "ZMVMainWindow.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

using namespace LibraryFixture;

namespace {

Video video(quint32 fileId, FileState state = OnDisk, bool hidden = false)
{
    Video v;
    v.fileId = fileId;
    v.title = QStringLiteral("Video %1").arg(fileId);
    v.state = state;
    v.hidden = hidden;
    return v;
}

// A course file on disk: a real clip, since the player treats a file without
// pictures as a play error.
QString touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy() does not overwrite, so an older file at the path has to go first.
    QFile::remove(path);
    QFile::copy(TestEnvironment::buildDir() + QStringLiteral("/tests/media/clip.zel"), path);
    return path;
}

ZMVVideoFile storedVideo(quint32 courseId, quint32 fileId)
{
    return ZMVPurchaseVideoManager::instance()->purchases().value(qint32(courseId)).files.value(qint32(fileId));
}

// Answers every popup of a test. The first one stays up while `whileFirstUp`
// forwards the rest of a burst of requests (as later starts of the program
// do), then it is closed; counts the popups and how many were open at once.
class BurstAnswerer : public QObject
{
public:
    // The timer starts here and ticks inside the popup's own event loop, so the object must exist
    // before the request that opens the first popup; that call does not return until answer() has
    // closed it.
    explicit BurstAnswerer(std::function<void()> whileFirstUp) : m_whileFirstUp(std::move(whileFirstUp))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &BurstAnswerer::answer);
        m_timer.start();
    }
    int popups = 0;
    int openAtOnce = 0;
    QStringList titles;   // the bold title of each popup

private:
    // Keeps the highest number of dialogs seen visible together. Hidden ones are skipped, since a
    // closed dialog may still be waiting for deletion.
    void countOpen()
    {
        int visible = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            visible += qobject_cast<ZMVDialog *>(top) && top->isVisible();
        openAtOnce = qMax(openAtOnce, visible);
    }
    // Runs every 5 ms and acts once per dialog. The first popup is left open while the burst is
    // forwarded; later ones are counted and closed in the same tick.
    void answer()
    {
        auto *dialog = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
        // m_answered is a QPointer and turns null when its dialog is deleted, so a later dialog
        // that happens to get the same address is still seen as new.
        if (!dialog || !dialog->isVisible() || dialog == m_answered)
            return;
        // Noted before the burst runs, because the timer goes on ticking while the first popup is
        // up and would count it again.
        m_answered = dialog;
        ++popups;
        if (auto *title = dialog->findChild<QLabel *>("label_3"))
            titles << title->text();
        if (popups > 1) {
            countOpen();
            dialog->closeButton()->click();
            return;
        }
        QPointer<ZMVDialog> first = dialog;
        // Leaves the timer's slot before the burst runs. Qt does not fire a timer again while its
        // slot is still active, so a second popup opened from within the slot would wait with
        // nothing to close it.
        QTimer::singleShot(0, this, [this, first] {
            m_whileFirstUp();
            countOpen();
            if (first)
                first->closeButton()->click();
        });
    }

    std::function<void()> m_whileFirstUp;
    QPointer<ZMVDialog> m_answered;
    QTimer m_timer;
};

} // namespace

// The purchases outlive each window, so a test that changes a hidden flag or a stored path puts
// the old value back for the tests after it.
class TestExternalRequests : public QObject
{
    Q_OBJECT

    ZMVMainWindow *w = nullptr;
    QList<uint> downloads;          // courses asked for by links
    QMap<QString, QVariant> playerParameters;   // as the player page received them
    int playerShown = 0;

    QString coursePath(quint32 fileId) const { return videoPath(10, "Cours", fileId, QStringLiteral("Video %1").arg(fileId)); }

private slots:
    void initTestCase()
    {
        // Nothing answers on the service and probe ports: the window stays offline.
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        {
            // The inner block destroys the QSettings object, which writes its values to the file
            // before prepare() runs.
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("service/url", "http://127.0.0.1:9");
            settings.setValue("service/probeHost", "127.0.0.1");
            settings.setValue("service/probePort", 9);
        }
        QVERIFY(prepare());
        addSoftware(1, "Logiciel");
        addSoftware(2, "Autre");
        // One video for each case: 101 is on disk, 102 is on disk but hidden, 103 is missing. The
        // software list {2, 1} ends with the lower number, so the expected detail_software_1 shows
        // that the last entry is taken and not the highest.
        addCourse(10, "Cours", {2, 1}, 1, {video(101), video(102, OnDisk, true), video(103, Missing)});
        addCourse(11, "Sans logiciel", {}, 1, {video(111)});
        reload();
    }
    void init()
    {
        ZMVPurchaseVideoManager::instance()->setConnected(false);
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        w = ZMVMainWindow::instance();
        // The window's first synchronisation fails at once (nothing listens).
        QSignalSpy ended(ZMVPurchaseVideoManager::instance(), &ZMVPurchaseVideoManager::updateEnded);
        // Tests start once that attempt is over and the manager is offline, the state in which a
        // request is handled at once instead of being held back.
        QVERIFY(ended.wait(5000));
        QVERIFY(!ZMVPurchaseVideoManager::instance()->isOnline());

        downloads.clear();
        playerParameters.clear();
        playerShown = 0;
        ZMVExternalRequests::setDownloadHandler([this](ZMVMainWindow *, uint id) {
            downloads << id;
            return true;
        });
        auto *stack = w->findChild<QStackedWidget *>("stackedWidget");
        connect(stack, &QStackedWidget::currentChanged, this, [this, stack] {
            if (stack->currentWidget() == w->pages().value("player").first) {
                ++playerShown;
                // Copied during the switch, because the parameters are shared and already empty
                // again when the request returns, as courseFileOpensThePlayer() checks.
                playerParameters = ZMVMainWindow::pageParameters();
            }
        });
    }
    void cleanup()
    {
        // The handler is static and captures this object, and the page parameters are static too;
        // both are reset so that nothing carries over to the next window.
        ZMVExternalRequests::setDownloadHandler(nullptr);
        ZMVMainWindow::deleteInstance();
        w = nullptr;
        ZMVMainWindow::pageParameters().clear();
    }
    void cleanupTestCase()
    {
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The text after "mivo:" is read as pairs of key and value: "lang:fr:download:7" is lang = fr,
    // then download = 7. A download key asks for a course even if its value is unusable, and then
    // the id is 0; with no such key nothing is asked.
    void downloadLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<uint>("course");
        QTest::newRow("course 42") << "mivo:download:42" << true << 42u;
        QTest::newRow("no value") << "mivo:download" << true << 0u;
        QTest::newRow("empty value") << "mivo:download:" << true << 0u;
        QTest::newRow("sign") << "mivo:download:+42" << true << 0u;
        QTest::newRow("not a number") << "mivo:download:4x2" << true << 0u;
        QTest::newRow("beyond 32 bits") << "mivo:download:4294967296" << true << 0u;
        QTest::newRow("other keys first") << "mivo:lang:fr:download:7" << true << 7u;
        // The empty key is dropped alone. If it took "download" as its value, 8 would become a key
        // and no course would be asked for.
        QTest::newRow("empty key skipped") << "mivo::download:8" << true << 8u;
        // Here "download" stands in the value position of the key "from", so it is no request.
        QTest::newRow("download as a value") << "mivo:from:download" << false << 0u;
        QTest::newRow("other keys only") << "mivo:open:12" << false << 0u;
        QTest::newRow("web link") << "http://127.0.0.1/mivo:download:1" << false << 0u;
    }
    void downloadLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, asked);
        QFETCH(uint, course);
        // Offline: handled at once, through the window's slot.
        w->onNewUrlFromInstance(QUrl(link));
        QCOMPARE(downloads, asked ? QList<uint>{course} : QList<uint>());
    }

    // A path is recognised when it has the form "10 - title/101 - title.zel" directly below the
    // video folder and the purchases hold that video in that course. The titles do not matter.
    void courseFiles_data()
    {
        QTest::addColumn<QString>("path");       // "<videos>" stands for the video folder
        QTest::addColumn<bool>("known");
        QTest::addColumn<quint32>("fileId");
        QTest::newRow("downloaded file") << "<videos>/10 - Cours/101 - Video 101.zel" << true << 101u;
        QTest::newRow("other title, same ids") << "<videos>/10 - Renamed/101 - Copy.zel" << true << 101u;
        QTest::newRow("through ..") << "<videos>/10 - Cours/../10 - Cours/101 - Video 101.zel" << true << 101u;
        QTest::newRow("outside the video folder") << "<tmp>/10 - Cours/101 - Video 101.zel" << false << 0u;
        QTest::newRow("one folder too deep") << "<videos>/sub/10 - Cours/101 - Video 101.zel" << false << 0u;
        QTest::newRow("course not bought") << "<videos>/99 - Cours/101 - Video 101.zel" << false << 0u;
        // 111 is bought, but in course 11; both ids have to belong together.
        QTest::newRow("video of another course") << "<videos>/10 - Cours/111 - Video 111.zel" << false << 0u;
        // Ids are digits only; an ordinary number conversion would accept the sign and read 10.
        QTest::newRow("signed id") << "<videos>/+10 - Cours/101 - Video 101.zel" << false << 0u;
        QTest::newRow("no separator") << "<videos>/10 Cours/101 - Video 101.zel" << false << 0u;
        QTest::newRow("not a course file") << "<videos>/10 - Cours/101 - Video 101.mp4" << false << 0u;
    }
    void courseFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, known);
        QFETCH(quint32, fileId);
        path.replace("<videos>", videoFolder()).replace("<tmp>", TestEnvironment::tmpDir());
        touch(QDir::cleanPath(path));
        quint32 course = 0, video = 0;
        QCOMPARE(ZMVExternalRequests::identifyCourseFile(path, videoFolder(),
                                                         ZMVPurchaseVideoManager::instance()->purchases(), &course, &video),
                 known);
        if (known) {
            QCOMPARE(course, 10u);
            QCOMPARE(video, fileId);
        }
    }

    // A video is also known by its stored path, wherever that lies (a video
    // folder used before the current one), the two paths compared as files.
    void storedPathIdentifiesTheFile_data()
    {
        QTest::addColumn<QString>("stored");   // "<old>": an earlier video folder, "<link>": a link to it
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("known");
        const QString file = "<old>/10 - Cours/101 - Video 101.zel";
        QTest::newRow("file of an earlier folder") << file << file << true;
        QTest::newRow("given through a link") << file << "<link>/10 - Cours/101 - Video 101.zel" << true;
        QTest::newRow("stored through a link") << "<link>/10 - Cours/101 - Video 101.zel" << file << true;
        QTest::newRow("given with ..") << file << "<old>/10 - Cours/../10 - Cours/101 - Video 101.zel" << true;
        QTest::newRow("any name") << "<old>/mon film.mp4" << "<old>/mon film.mp4" << true;
        // Folder and file names carry the right ids, but it is another file outside the video
        // folder, so neither way of recognising it applies.
        QTest::newRow("a copy of the same name") << file << "<root>/copie/10 - Cours/101 - Video 101.zel" << false;
    }
    void storedPathIdentifiesTheFile()
    {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        QFETCH(bool, known);
        const QString root = TestEnvironment::tmpDir() + "/stored";
        QDir().mkpath(root + "/old");
        QFile::link(root + "/old", root + "/link");
        const auto place = [&root](QString path) {
            return path.replace("<old>", root + "/old").replace("<link>", root + "/link").replace("<root>", root);
        };
        touch(QDir::cleanPath(place(stored)));
        touch(QDir::cleanPath(place(given)));

        ZMVPurchase course;
        course.id = 10;
        ZMVVideoFile video;
        video.fileId = 101;
        video.ZMVPath = place(stored);
        course.files.insert(101, video);
        ZMVVideoFile notDownloaded;   // an empty stored path names no file
        notDownloaded.fileId = 102;
        course.files.insert(102, notDownloaded);
        const QMap<qint32, ZMVPurchase> purchases { { 10, course } };

        quint32 courseId = 0, videoId = 0;
        QCOMPARE(ZMVExternalRequests::identifyCourseFile(place(given), videoFolder(), purchases, &courseId, &videoId),
                 known);
        if (known) {
            QCOMPARE(courseId, 10u);
            QCOMPARE(videoId, 101u);
        }
        QDir(root).removeRecursively();
    }

    void courseFileOpensThePlayer()
    {
        w->onNewMessageFromInstance(coursePath(101));
        QCOMPARE(w->currentKey(), QString("player"));
        QCOMPARE(playerShown, 1);
        // The last software of the course gives the detail page, the breadcrumb parent.
        QWidget *detail = w->pages().value("detail_software_1").first;
        QVERIFY(detail);
        QCOMPARE(playerParameters.value("idSoftware").toUInt(), 1u);
        QCOMPARE(playerParameters.value("selectedIdVideo").toUInt(), 101u);
        QCOMPARE(playerParameters.value("parentArianne").value<QWidget *>(), detail);
        // The detail page was passed without history; the player is recorded.
        QCOMPARE(w->history(), (QVector<QString>{"accueil", "player"}));
        QVERIFY(ZMVMainWindow::pageParameters().isEmpty());
    }

    // A hidden video does not play at once: the request clears its hidden flag and stops at the
    // detail page, where the video is listed again.
    void hiddenVideoIsListedAgain()
    {
        w->onNewMessageFromInstance(coursePath(102));
        QVERIFY(!storedVideo(10, 102).hidden);
        QCOMPARE(w->currentKey(), QString("detail_software_1"));
        QCOMPARE(w->history().last(), QString("detail_software_1"));
        QCOMPARE(playerShown, 0);
        ZMVPurchaseVideoManager::instance()->setVideoHidden(10, 102, true);
    }

    // Video 103 is set up as missing, so its stored path leads nowhere and the opened copy
    // replaces it. The file of 101 exists, so its stored path stays although the copy is played.
    void storedPathFollowsAMovedCopy_data()
    {
        QTest::addColumn<quint32>("fileId");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("stored file gone") << 103u << true;
        QTest::newRow("stored file still there") << 101u << false;
    }
    void storedPathFollowsAMovedCopy()
    {
        QFETCH(quint32, fileId);
        QFETCH(bool, recorded);
        const QString before = storedVideo(10, fileId).ZMVPath;
        // Named "103 - copie.zel", for example, so the copy is recognised by its ids and not by
        // its stored path.
        const QString copy = touch(videoFolder() + QStringLiteral("/10 - Cours/%1 - copie.zel").arg(fileId));
        w->onNewMessageFromInstance(copy);
        QCOMPARE(w->currentKey(), QString("player"));
        QCOMPARE(storedVideo(10, fileId).ZMVPath, recorded ? QFileInfo(copy).absoluteFilePath() : before);
        if (recorded) {
            ZMVPurchase course = ZMVPurchaseVideoManager::instance()->purchases().value(10);
            ZMVVideoFile video = course.files.value(qint32(fileId));
            video.ZMVPath = before;
            ZMVPurchaseVideoManager::instance()->setVideoPath(course, video);
        }
        QFile::remove(copy);
    }

    void unknownFileShowsThePlayError_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("course not bought") << "/98 - Cours/981 - Video.zel";
        QTest::newRow("course without software") << "/11 - Sans logiciel/111 - Video 111.zel";
    }
    void unknownFileShowsThePlayError()
    {
        QFETCH(QString, path);
        const QString file = touch(videoFolder() + path);
        bool errorShown = false;
        onNextPopup([&](ZMVDialog *dialog) {
            errorShown = dialog->findChild<QWidget *>("UIErrorPlayVideoDialog") != nullptr;
            dialog->closeButton()->click();
        });
        w->onNewMessageFromInstance(file);
        QVERIFY(errorShown);
        QCOMPARE(w->currentKey(), QString("accueil"));
        QCOMPARE(playerShown, 0);
    }

    // A burst of forwarded files that cannot be played (thirty later starts
    // of the program) while the first one's popup is up: they never stack
    // popups; they share the open one, and a playable file of the burst is
    // still opened once the popup is closed.
    void forwardedBurstShowsOnePopup()
    {
        // Files 980 to 1009 of course 98, which is not bought; the first opens the popup and the
        // other 29 arrive while it is up.
        QStringList burst;
        for (int i = 0; i < 30; ++i)
            burst << touch(videoFolder() + QStringLiteral("/98 - Cours/%1 - Video.zel").arg(980 + i));
        BurstAnswerer answerer([&] {
            for (const QString &file : burst.mid(1))
                w->onNewMessageFromInstance(file);
            w->onNewMessageFromInstance(coursePath(101));
            w->onNewUrlFromInstance(QUrl("mivo:download:42"));
        });
        // Returns after the popup is closed and the requests kept meanwhile have been worked
        // through, so the results can be compared directly.
        w->onNewMessageFromInstance(burst.first());
        QCOMPARE(answerer.popups, 1);
        QCOMPARE(answerer.openAtOnce, 1);
        QCOMPARE(playerShown, 1);
        QCOMPARE(playerParameters.value("selectedIdVideo").toUInt(), 101u);
        QCOMPARE(downloads, QList<uint>{42});

        // A later failure, after the burst, has its own popup again.
        w->onNewMessageFromInstance(burst.last());
        QCOMPARE(answerer.popups, 2);
    }

    // The same with links to courses that cannot be downloaded (300 later
    // starts): one popup of the downloads page for the whole burst.
    void forwardedLinkBurstShowsOnePopup()
    {
        ZMVExternalRequests::setDownloadHandler(nullptr);
        BurstAnswerer answerer([&] {
            for (int i = 1; i < 300; ++i)
                w->onNewUrlFromInstance(QUrl(QStringLiteral("mivo:download:%1").arg(9000 + i)));
            w->onNewUrlFromInstance(QUrl("mivo:download:"));
        });
        w->onNewUrlFromInstance(QUrl("mivo:download:9000"));
        QCOMPARE(answerer.popups, 1);
        QCOMPARE(answerer.openAtOnce, 1);
        // The literal is split because a hex escape takes in every hex digit that follows: the c
        // of "chargement" would otherwise become part of \xa9.
        const QString title = QString::fromUtf8("Erreur de t\xc3\xa9l\xc3\xa9"
                                                "chargement");
        QCOMPARE(answerer.titles, QStringList { title });

        w->onNewUrlFromInstance(QUrl("mivo:download:8999"));
        QCOMPARE(answerer.popups, 2);
    }

    // While the manager counts as online and the first synchronisation has not ended, requests are
    // held back, and duplicates are kept once. The databaseUpdated signal then releases them.
    void requestsWaitForTheFirstSynchronisation()
    {
        ZMVPurchaseVideoManager::instance()->setConnected(true);
        w->onNewMessageFromInstance(coursePath(101));
        w->onNewMessageFromInstance(coursePath(101));           // the same path is kept once
        w->onNewMessageFromInstance(videoFolder() + "/10 - Cours/nothing here.zel");   // not a file: dropped
        w->onNewUrlFromInstance(QUrl("mivo:download:42"));
        w->onNewUrlFromInstance(QUrl("mivo:download:42"));
        w->onNewUrlFromInstance(QUrl("mivo:open:5"));
        QCOMPARE(w->currentKey(), QString("accueil"));
        QVERIFY(downloads.isEmpty());

        // Emitted by hand in place of a finished synchronisation, for no service is running. The
        // held requests are handled during the emit, before the next line.
        emit ZMVPurchaseVideoManager::instance()->databaseUpdated();
        QCOMPARE(downloads, QList<uint>{42});
        QCOMPARE(w->currentKey(), QString("player"));
        QCOMPARE(playerShown, 1);
        QCOMPARE(playerParameters.value("selectedIdVideo").toUInt(), 101u);

        // Later requests go through at once.
        w->onNewUrlFromInstance(QUrl("mivo:download:43"));
        QCOMPARE(downloads, (QList<uint>{42, 43}));
        ZMVPurchaseVideoManager::instance()->setConnected(false);
    }

    void linkReachesTheDownloadsPage()
    {
        // The downloads page answers a course that is neither to download nor downloaded.
        ZMVExternalRequests::setDownloadHandler(nullptr);
        bool popup = false;
        onNextPopup([&](ZMVDialog *dialog) {
            popup = true;
            dialog->closeButton()->click();
        });
        w->onNewUrlFromInstance(QUrl("mivo:download:999"));
        QVERIFY(popup);
    }
};

// Creates the QApplication that the widgets need. The moc file below is included because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestExternalRequests)
#include "tst_externalrequests.moc"

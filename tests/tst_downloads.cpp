#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QUrlQuery>
#include <sys/stat.h>
#include "TestDatabase.h"
#include "LocalStoreProcess.h"
#include "PermissionBits.h"
#include "ZMVCourseFileNames.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVDownloadWidget.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPageDownloads.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPaths.h"
#include "ZMVProgressBar.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "TestEnvironment.h"

namespace {

using TestDatabase::exec;
using TestDatabase::scalar;

struct Announcement
{
    QString title;
    QString text;
    int softwareId;
    int videoId;
};

// Every file left under a folder whose name ends with the suffix.
QStringList filesEndingWith(const QString &folder, const QString &suffix)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found << path;
    }
    return found;
}

QPushButton *buttonOf(QWidget *widget, const char *name) { return widget->findChild<QPushButton *>(name); }

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void estimateTexts_data();
    void estimateTexts();
    void ageTexts_data();
    void ageTexts();

    void downloadAll();
    void refusedVideoIsSkipped_data();
    void refusedVideoIsSkipped();
    void failedTransfer_data();
    void failedTransfer();
    void failedAddressFreesSlot();
    void everyVideoRefused();
    void expandedRowsDownloadAll();
    void writeErrorStopsRow_data();
    void writeErrorStopsRow();
    void partialFilesRemovedAtStart();
    void ageLabelDuringSynchronisation();
    void offlineStartsNothing();
    void unannouncedLength();
    void sortBySoftware();
    void expandWhileDownloading();
    void childRowOfVideoBeingFetched();
    void coursesOutsideTheLibrary();
    void linkBeforeThePageIsShown();
    void pagesOfFifteen();

private:
    ZMVPurchaseVideoManager *manager() { return ZMVPurchaseVideoManager::instance(); }
    ZMVPageDownloads *makePage();
    QString expectedPath(const ZMVPurchase &course, const ZMVVideoFile &video) const;
    QByteArray servedFile(quint32 fileId);
    void slowDownFiles(qint64 bytesPerSecond);
    void waitUntilIdle(int timeoutMs = 30000);

    LocalStoreProcess m_store;
    ZMVPageDownloads *m_page = nullptr;
    QList<Announcement> m_announced;
    QString m_session;
};

void TestDownloads::initTestCase()
{
    initFoldersAndSettings();
    QVERIFY(m_store.start());
    QVERIFY(m_store.writeClientSettings());
    QVERIFY(openDatabase());

    // What the sign-in leaves behind: the credentials, the user's row and the
    // manager's user model.
    const QString userId = scrambleText(QStringLiteral("1001"));
    exec(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) VALUES ('demo', ?, '500', 0)"),
         {userId});
    ZMVHTTPRequest::setLogin(QLatin1String(LocalStoreProcess::kDemoLogin));
    ZMVHTTPRequest::setPassword(QLatin1String(LocalStoreProcess::kDemoPassword));
    {
        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        request.get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerAuthenticate")));
        QVERIFY(ok.wait(10000));
        m_session = QJsonDocument::fromJson(ok.at(0).at(0).toString().toLatin1()).object().value("session").toString();
        QVERIFY(!m_session.isEmpty());
    }
    ZMVPurchaseVideoManager::setUser(userId);
    manager()->setSession(m_session);
    manager()->setConnected(true);
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    manager()->startUpdate();
    QVERIFY(ended.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRunning(), 20000);
    QCOMPARE(manager()->purchases().size(), 7);

    ZMVDownloadWidget::setAnnounceObserver([this](const QString &title, const QString &text, int softwareId,
                                                  int videoId) {
        m_announced.append(Announcement{title, text, softwareId, videoId});
    });
}

void TestDownloads::init()
{
    // Every video back to "not downloaded", an empty video folder, no fault.
    const auto purchases = manager()->purchases();
    for (const ZMVPurchase &course : purchases)
        for (ZMVVideoFile video : course.files)
            if (!video.ZMVPath.isEmpty()) {
                video.ZMVPath.clear();
                manager()->setVideoPath(course, video);
            }
    QDir(videoFolder()).removeRecursively();
    QDir().mkpath(videoFolder());
    QVERIFY(m_store.reset());
    QVERIFY(m_store.clearReceivedRequests());
    manager()->setConnected(true);
    m_announced.clear();
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    QVERIFY(ZMVDownloadWidget::waitingRows().isEmpty());
}

void TestDownloads::cleanup()
{
    delete m_page;
    m_page = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    QVERIFY(ZMVDownloadWidget::waitingRows().isEmpty());
}

ZMVPageDownloads *TestDownloads::makePage()
{
    m_page = new ZMVPageDownloads(nullptr);
    // As the main window does: every recorded file refreshes the shown page.
    connect(manager(), &ZMVPurchaseVideoManager::databaseUpdated, m_page, &ZMVPageDownloads::refresh);
    m_page->resize(1030, 720);
    m_page->show();
    return m_page;
}

QString TestDownloads::expectedPath(const ZMVPurchase &course, const ZMVVideoFile &video) const
{
    return ZMVCourseFileNames::videoPath(videoFolder(), course.id, course.courseTitle, video.fileId, video.title);
}

QByteArray TestDownloads::servedFile(quint32 fileId)
{
    QByteArray body;
    const int status = m_store.fetch(m_store.fileBaseUrl() + QStringLiteral("/files/video/%1.zel").arg(fileId), &body);
    return status == 200 ? body : QByteArray();
}

void TestDownloads::slowDownFiles(qint64 bytesPerSecond)
{
    for (const ZMVPurchase &course : manager()->purchases())
        for (const ZMVVideoFile &video : course.files)
            QVERIFY(m_store.fileFault(QStringLiteral("/files/video/%1.zel").arg(video.fileId), QStringLiteral("slow"),
                                      0, bytesPerSecond));
}

void TestDownloads::waitUntilIdle(int timeoutMs)
{
    QTRY_VERIFY_WITH_TIMEOUT(ZMVDownloadWidget::runningRows().isEmpty() && ZMVDownloadWidget::waitingRows().isEmpty(),
                             timeoutMs);
}

// ------------------------------------------------------------------ names and texts

void TestDownloads::estimateTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "( temps estimé : 1 seconde )";
    QTest::newRow("1") << qint64(1) << "( temps estimé : 1 seconde )";
    QTest::newRow("60") << qint64(60) << "( temps estimé : 60 secondes )";
    QTest::newRow("61") << qint64(61) << "( temps estimé : 1 minute )";
    QTest::newRow("150") << qint64(150) << "( temps estimé : 2 minutes )";
    QTest::newRow("3725") << qint64(3725) << "( temps estimé : 1 heure et 2 minutes )";
    QTest::newRow("7300") << qint64(7300) << "( temps estimé : 2 heures et 1 minute )";
}

void TestDownloads::estimateTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ZMVDownloadWidget::estimateText(seconds), text);
}

void TestDownloads::ageTexts_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("text");
    QTest::newRow("future") << qint64(-50) << "à l'instant";
    QTest::newRow("15 s") << qint64(15) << "à l'instant";
    QTest::newRow("16 s") << qint64(16) << "il y a 15 secondes";
    QTest::newRow("59 s") << qint64(59) << "il y a 30 secondes";
    QTest::newRow("60 s") << qint64(60) << "il y a 1 minute";
    QTest::newRow("119 s") << qint64(119) << "il y a 1 minute";
    QTest::newRow("120 s") << qint64(120) << "il y a 2 minutes";
    QTest::newRow("3599 s") << qint64(3599) << "il y a 59 minutes";
    QTest::newRow("7199 s") << qint64(7199) << "il y a 1 heure";
    QTest::newRow("7200 s") << qint64(7200) << "il y a 2 heures";
    QTest::newRow("86399 s") << qint64(86399) << "il y a 23 heures";
}

void TestDownloads::ageTexts()
{
    QFETCH(qint64, age);
    QFETCH(QString, text);
    const qint64 now = 1700000000;
    QCOMPARE(ZMVPageDownloads::ageText(now - age, now), text);
}

// ------------------------------------------------------------------ downloads

void TestDownloads::downloadAll()
{
    QCOMPARE(ZMVPageDownloads::ageText(0, 1700000000), QStringLiteral("jamais"));
    // Yesterday and older in local time.
    const qint64 now = QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toSecsSinceEpoch();
    const qint64 yesterday = QDateTime(QDate(2026, 3, 9), QTime(9, 5)).toSecsSinceEpoch();
    QCOMPARE(ZMVPageDownloads::ageText(yesterday, now), QStringLiteral("hier à 9:5"));
    QCOMPARE(ZMVPageDownloads::ageText(now - 172800, now), QStringLiteral("08/03/26"));

    ZMVPageDownloads *page = makePage();
    QCOMPARE(page->rows().size(), 7);
    QCOMPARE(page->badgeNumber(), 7);
    QVERIFY(page->findChild<QWidget *>("widgetNone")->isHidden());
    QCOMPARE(page->findChild<QLayout *>("content")->count(), 7);
    const QList<ZMVDownloadWidget *> sorted = page->sortedRows();
    // Newest purchase first.
    for (int i = 1; i < sorted.size(); ++i)
        QVERIFY(sorted.at(i - 1)->purchase().purchaseDate >= sorted.at(i)->purchase().purchaseDate);

    slowDownFiles(400000);
    buttonOf(page, "download")->click();

    QCOMPARE(ZMVDownloadWidget::runningRows(), QVector<ZMVDownloadWidget *>(sorted.begin(), sorted.begin() + 3));
    const QList<ZMVDownloadWidget *> initiallyWaiting = sorted.mid(3);
    QCOMPARE(ZMVDownloadWidget::waitingRows(), initiallyWaiting);
    for (ZMVDownloadWidget *row : initiallyWaiting)
        QCOMPARE(row->buttonText(), QStringLiteral("en attente"));
    // Clicking a running or waiting row again changes nothing.
    sorted.at(0)->clickDownload();
    sorted.at(5)->clickDownload();
    QCOMPARE(ZMVDownloadWidget::waitingRows(), initiallyWaiting);

    // Watch the queue until everything ran: never more than three at once,
    // the waiting rows leave from the front only, the badge only counts down.
    int maxRunning = 0;
    bool fifo = true;
    bool refilled = false;
    QList<int> badges{page->badgeNumber()};
    QTimer watch;
    watch.setInterval(2);
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto running = ZMVDownloadWidget::runningRows();
        const auto waiting = ZMVDownloadWidget::waitingRows();
        maxRunning = qMax(maxRunning, int(running.size()));
        if (waiting != initiallyWaiting.mid(initiallyWaiting.size() - waiting.size()))
            fifo = false;
        if (waiting.size() < initiallyWaiting.size() && !waiting.isEmpty() && running.size() == 3)
            refilled = true;
        if (page->badgeNumber() != badges.last())
            badges << page->badgeNumber();
    });
    watch.start();
    waitUntilIdle(60000);
    watch.stop();
    badges << page->badgeNumber();

    QCOMPARE(maxRunning, 3);
    QVERIFY(fifo);
    QVERIFY(refilled);
    QCOMPARE(badges.first(), 7);
    QCOMPARE(badges.last(), 0);
    QVERIFY(std::is_sorted(badges.rbegin(), badges.rend()));

    // Every file under its exact name with the served bytes, recorded as
    // downloaded and visible; no temporary file left.
    const QString first = videoFolder() + QStringLiteral("/101 - PixelAtelier  les calques pour débutants/1011 - 1. Introduction.zel");
    QVERIFY2(QFileInfo::exists(first), qPrintable(first));
    const auto purchases = manager()->purchases();
    int videos = 0;
    for (const ZMVPurchase &course : purchases) {
        QVERIFY(page->rows().value(course.id)->isFinished());
        for (const ZMVVideoFile &video : course.files) {
            ++videos;
            const QString path = expectedPath(course, video);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), servedFile(video.fileId));
            QCOMPARE(video.ZMVPath, path);
            QVERIFY(!video.hidden);
            QCOMPARE(scalar(QStringLiteral("SELECT ZMVPath FROM videos WHERE fileId = ? AND id_user = ?"),
                            {video.fileId, manager()->userId()}).toString(), path);
        }
    }
    QCOMPARE(videos, 20);
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".part")), QStringList());

    // One announcement per course: its first software, its first video.
    QCOMPARE(m_announced.size(), 7);
    for (const Announcement &a : std::as_const(m_announced)) {
        QCOMPARE(a.title, QStringLiteral("Téléchargement terminé"));
        const auto match = std::find_if(purchases.begin(), purchases.end(),
                                        [&](const ZMVPurchase &c) { return c.title == a.text; });
        QVERIFY2(match != purchases.end(), qPrintable(a.text));
        QCOMPARE(a.softwareId, int(match->softwareIDs.first()));
        QCOMPARE(a.videoId, int(match->files.firstKey()));
    }

    // The play button of a finished course takes it off the page; a new
    // page has nothing left to download.
    ZMVDownloadWidget *row = page->rows().value(101);
    QPointer<ZMVDownloadWidget> guard(row);
    buttonOf(row, "button")->click();
    QVERIFY(!page->rows().contains(101));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    ZMVPageDownloads fresh(nullptr);
    QVERIFY(fresh.rows().isEmpty());
    QCOMPARE(fresh.badgeNumber(), 0);
    QVERIFY(!fresh.findChild<QWidget *>("widgetNone")->isHidden());
}

// A video the service refuses is passed over; the course row's reason for it
// stays with it, and its child row's retry button tells that reason in the
// interface language, whether the child row exists before the failure (it
// shows the course row's transfer) or comes with the finished course.
void TestDownloads::refusedVideoIsSkipped_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("expandedWhileFetching");
    QTest::newRow("403") << 403 << false << false;
    QTest::newRow("405") << 405 << false << false;
    QTest::newRow("403, English") << 403 << true << false;
    QTest::newRow("403, expanded while its address is asked") << 403 << false << true;
}

void TestDownloads::refusedVideoIsSkipped()
{
    QFETCH(int, status);
    QFETCH(bool, english);
    QFETCH(bool, expandedWhileFetching);
    QVERIFY(m_store.fileFault(QStringLiteral("/files/video/1212.zel"), QStringLiteral("status"), 0, 0, status));
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(TestEnvironment::binDir() + QStringLiteral("/langues/english.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    auto french = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    if (expandedWhileFetching)
        QVERIFY(m_store.delayReplies(QStringLiteral("playerFileUrl"), 1000));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(121);
    QVERIFY(row);
    row->clickDownload();
    if (expandedWhileFetching) {
        // The course row asks for the second video's address (1212).
        QTRY_VERIFY_WITH_TIMEOUT(row->titleText().contains(QStringLiteral(" 1 / 3 ")), 20000);
        buttonOf(row, "expand")->click();
        QVERIFY(row->childRows().value(1212));
        QCOMPARE(row->childRows().value(1212)->buttonText(), QStringLiteral("en attente"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 20000);

    const ZMVPurchase course = manager()->purchases().value(121);
    QCOMPARE(course.files.size(), 3);
    for (const ZMVVideoFile &video : course.files) {
        const QString path = expectedPath(course, video);
        const bool refused = video.fileId == 1212;
        QCOMPARE(QFileInfo::exists(path), !refused);
        QCOMPARE(video.ZMVPath.isEmpty(), refused);
    }
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".part")), QStringList());
    QCOMPARE(row->failedVideos(), QList<quint32>{1212});
    // The finished row opens on the video that failed, ready to retry.
    QVERIFY(row->isExpanded());
    if (!expandedWhileFetching)
        QCOMPARE(row->childRows().keys(), QList<quint32> { 1212 });
    ZMVDownloadWidget *refused = row->childRows().value(1212);
    QVERIFY(refused);
    QCOMPARE(refused->buttonText(), english ? QStringLiteral("Retry") : QStringLiteral("Relancer"));
    QCOMPARE(buttonOf(refused, "button")->toolTip(),
             english ? QStringLiteral("Error - connection lost") : QStringLiteral("Erreur - connexion coupée"));
    QCOMPARE(m_announced.size(), 1);
    // Only one of three videos failed: the play button plays.
    QVERIFY(!row->buttonShown() || row->buttonText().isEmpty());
}

void TestDownloads::failedTransfer_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::newRow("404") << "status" << 404;
    QTest::newRow("500") << "status" << 500;
    QTest::newRow("closed mid-body") << "close" << 0;
    QTest::newRow("short body") << "short" << 0;
}

void TestDownloads::failedTransfer()
{
    QFETCH(QString, mode);
    QFETCH(int, status);
    // The first transfer of the course's first video fails, the next one works.
    QVERIFY(m_store.fileFault(QStringLiteral("/files/video/1041.zel"), mode, 1, 0, status));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(104);
    QVERIFY(row);
    row->clickDownload();
    QTRY_COMPARE_WITH_TIMEOUT(row->buttonText(), QStringLiteral("Relancer"), 20000);
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    QVERIFY(!row->isFinished());
    QVERIFY(!row->errorMessage().isEmpty());
    const ZMVPurchase course = manager()->purchases().value(104);
    for (const ZMVVideoFile &video : course.files)
        QVERIFY(video.ZMVPath.isEmpty());
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".zel")), QStringList());
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".part")), QStringList());
    QVERIFY(m_announced.isEmpty());

    // The retry button starts the course again and completes it.
    buttonOf(row, "button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 20000);
    for (const ZMVVideoFile &video : manager()->purchases().value(104).files) {
        QCOMPARE(QFileInfo(video.ZMVPath).size(), qint64(servedFile(video.fileId).size()));
    }
    QCOMPARE(m_announced.size(), 1);
}

void TestDownloads::failedAddressFreesSlot()
{
    // The first three address requests fail: their rows free their slots and
    // the four waiting rows still run to the end.
    QVERIFY(m_store.forceStatus(QStringLiteral("playerFileUrl"), 500, 3));
    ZMVPageDownloads *page = makePage();
    const QList<ZMVDownloadWidget *> sorted = page->sortedRows();
    buttonOf(page, "download")->click();
    waitUntilIdle();
    for (int i = 0; i < sorted.size(); ++i) {
        ZMVDownloadWidget *row = sorted.at(i);
        QCOMPARE(row->isFinished(), i >= 3);
        if (i < 3)
            QCOMPARE(row->buttonText(), QStringLiteral("Relancer"));
    }
    QCOMPARE(m_announced.size(), 4);
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".part")), QStringList());
}

void TestDownloads::everyVideoRefused()
{
    // Nothing of the course reaches the disk: no play button, no announcement,
    // a retry that works once the service gives the files.
    const ZMVPurchase course = manager()->purchases().value(121);
    QCOMPARE(course.files.size(), 3);
    for (const ZMVVideoFile &video : course.files)
        QVERIFY(m_store.fileFault(QStringLiteral("/files/video/%1.zel").arg(video.fileId), QStringLiteral("status"),
                                  0, 0, 403));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(121);
    row->clickDownload();
    QTRY_COMPARE_WITH_TIMEOUT(row->buttonText(), QStringLiteral("Relancer"), 20000);
    QVERIFY(!row->isFinished());
    QVERIFY(!row->errorMessage().isEmpty());
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    QVERIFY(m_announced.isEmpty());
    QCOMPARE(page->badgeNumber(), 7);
    QCOMPARE(filesEndingWith(videoFolder(), QStringLiteral(".zel")), QStringList());

    QVERIFY(m_store.reset());
    buttonOf(row, "button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 20000);
    for (const ZMVVideoFile &video : manager()->purchases().value(121).files)
        QVERIFY(QFileInfo::exists(video.ZMVPath));
    QCOMPARE(m_announced.size(), 1);
}

void TestDownloads::expandedRowsDownloadAll()
{
    // Every course of several videos is expanded, so each course row hands
    // its videos to its child rows: the queue must still run to the end,
    // three at once, first in first out, and a course row that waits for its
    // child row holds no slot.
    slowDownFiles(400000);
    ZMVPageDownloads *page = makePage();
    const QList<ZMVDownloadWidget *> sorted = page->sortedRows();
    int expanded = 0;
    for (ZMVDownloadWidget *row : sorted)
        if (row->purchase().files.size() > 1) {
            buttonOf(row, "expand")->click();
            QVERIFY(!row->childRows().isEmpty());
            ++expanded;
        }
    QCOMPARE(expanded, 5);

    buttonOf(page, "download")->click();
    const QList<ZMVDownloadWidget *> initiallyWaiting = ZMVDownloadWidget::waitingRows();
    QCOMPARE(initiallyWaiting, sorted.mid(3));
    int maxRunning = 0;
    bool fifo = true;
    bool idleSlot = false;
    QTimer watch;
    watch.setInterval(2);
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto running = ZMVDownloadWidget::runningRows();
        const auto waiting = ZMVDownloadWidget::waitingRows();
        maxRunning = qMax(maxRunning, int(running.size()));
        if (waiting != initiallyWaiting.mid(initiallyWaiting.size() - waiting.size()))
            fifo = false;
        for (ZMVDownloadWidget *row : running)
            for (ZMVDownloadWidget *child : row->childRows())
                if (running.contains(child))
                    idleSlot = true;
    });
    watch.start();
    waitUntilIdle(90000);
    watch.stop();
    QCOMPARE(maxRunning, 3);
    QVERIFY(fifo);
    QVERIFY(!idleSlot);

    int videos = 0;
    for (const ZMVPurchase &course : manager()->purchases()) {
        QVERIFY2(page->rows().value(course.id)->isFinished(), qPrintable(course.title));
        for (const ZMVVideoFile &video : course.files) {
            ++videos;
            QFile file(expectedPath(course, video));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QCOMPARE(file.readAll(), servedFile(video.fileId));
            QCOMPARE(video.ZMVPath, file.fileName());
        }
    }
    QCOMPARE(videos, 20);
    for (ZMVDownloadWidget *row : sorted)
        for (ZMVDownloadWidget *child : row->childRows())
            QVERIFY(child->isFinished());
    const int courseAnnouncements = int(std::count_if(m_announced.begin(), m_announced.end(), [](const Announcement &a) {
        return a.text.contains(QLatin1String(" : "));
    }));
    QCOMPARE(courseAnnouncements, 7);
}

// A course folder or file that cannot be written stops the row with the
// true reason, in the interface language, before the folder.
void TestDownloads::writeErrorStopsRow_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << "disk full" << false << "espace disque insuffisant";
    QTest::newRow("disk full, English") << "disk full" << true << "not enough disk space";
    QTest::newRow("video folder read-only") << "video folder read-only" << false << "écriture non autorisée";
    QTest::newRow("course folder read-only") << "course folder read-only" << false << "écriture non autorisée";
    QTest::newRow("read-only, English") << "video folder read-only" << true << "writing not allowed";
    QTest::newRow("a file in the course folder's place")
            << "file in place" << false << "un fichier occupe la place du dossier";
}

void TestDownloads::writeErrorStopsRow()
{
    QFETCH(QString, cause);
    QFETCH(bool, english);
    QFETCH(QString, reason);
    const ZMVPurchase course = manager()->purchases().value(112);
    const ZMVVideoFile video = course.files.first();
    const QString target = expectedPath(course, video);
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray readOnly = QFile::encodeName(cause == "video folder read-only" ? videoFolder() : folder);
    if (cause == "disk full") {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), ZMVCourseFileNames::partialName(target)));
    } else if (cause == "file in place") {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(readOnly)));
        QCOMPARE(::chmod(readOnly.constData(), 0555), 0);
    }
    auto restore = qScopeGuard([&] {
        ::chmod(readOnly.constData(), 0755);
        QFile::remove(ZMVCourseFileNames::partialName(target));
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
    });
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(TestEnvironment::binDir() + QStringLiteral("/langues/english.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    auto french = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    // Slow enough that waiting for the end of the transfer would show.
    const qint64 size = servedFile(video.fileId).size();
    QVERIFY(m_store.fileFault(QStringLiteral("/files/video/%1.zel").arg(video.fileId), QStringLiteral("slow"), 0,
                              size / 20));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(112);
    {
        // Read-only means read-only, also for tests run as root.
        PermissionBits permissions;
        row->clickDownload();
        QTRY_COMPARE_WITH_TIMEOUT(row->buttonText(), english ? QStringLiteral("Retry") : QStringLiteral("Relancer"),
                                  8000);
    }
    QVERIFY(!row->isFinished());
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    // The reason comes first, then the folder.
    const QString expected = english ? QStringLiteral("Error - %1 (folder: %2)").arg(reason, folder)
                                     : QStringLiteral("Erreur - %1 (dossier : %2)").arg(reason, folder);
    QCOMPARE(row->commentText(), expected);
    QVERIFY(row->findChild<QLabel *>("comment")->isVisibleTo(row));
    // A long reason is cut at the row's end: the row never widens the page.
    QVERIFY(row->minimumSizeHint().width() <= page->width());
    QCOMPARE(row->errorMessage(), row->commentText());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(manager()->purchases().value(112).files.first().ZMVPath.isEmpty());
    QVERIFY(m_announced.isEmpty());
}

void TestDownloads::partialFilesRemovedAtStart()
{
    const QString partial = videoFolder() + QStringLiteral("/101 - Cours/1011 - Intro.zel.part");
    const QString other = videoFolder() + QStringLiteral("/101 - Cours/notes.part");
    for (const QString &path : {partial, other}) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    makePage();
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(QFileInfo::exists(other));
}

void TestDownloads::ageLabelDuringSynchronisation()
{
    auto age = [this] { return ZMVPageDownloads::ageText(manager()->lastSyncTime(), QDateTime::currentSecsSinceEpoch()); };
    // The label reads the age of its moment: the one before it was set, or a
    // second later.
    QString earlier = age();
    ZMVPageDownloads *page = makePage();
    QLabel *label = page->findChild<QLabel *>("refreshLabel");
    auto showsAge = [&] { return label->text() == earlier || label->text() == age(); };
    // The age from the start, not a loading text.
    QVERIFY2(showsAge(), qPrintable(label->text()));
    QMetaObject::invokeMethod(manager(), "updateStarted");
    QCOMPARE(label->text(), QStringLiteral("en cours"));
    QMetaObject::invokeMethod(page, "refreshLastUpdate");
    QCOMPARE(label->text(), QStringLiteral("en cours"));
    // As soon as the synchronisation ends, the age again.
    earlier = age();
    QMetaObject::invokeMethod(manager(), "updateEnded");
    QVERIFY2(showsAge(), qPrintable(label->text()));
    QVERIFY(!label->text().contains(QLatin1String("en cours")));
}

void TestDownloads::offlineStartsNothing()
{
    ZMVPageDownloads *page = makePage();
    manager()->setConnected(false);
    int notices = 0;
    auto answer = [&notices] {
        QTimer::singleShot(50, [&notices] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++notices;
                modal->close();
            }
        });
    };
    answer();
    buttonOf(page, "download")->click();
    answer();
    buttonOf(page->sortedRows().first(), "button")->click();
    answer();
    buttonOf(page, "refresh")->click();
    QCOMPARE(notices, 3);
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
    QVERIFY(ZMVDownloadWidget::waitingRows().isEmpty());
    QCOMPARE(page->sortedRows().first()->buttonText(), QStringLiteral("Télécharger"));
    QCOMPARE(m_store.receivedRequests(QStringLiteral("playerFileUrl")).size(), 0);
}

void TestDownloads::unannouncedLength()
{
    // Without a Content-Length the transfer's own result decides: a complete
    // chunked body is a complete file.
    QVERIFY(m_store.fileFault(QStringLiteral("/files/video/1121.zel"), QStringLiteral("chunked"), 0));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(112);
    row->clickDownload();
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 20000);
    const ZMVVideoFile video = manager()->purchases().value(112).files.value(1121);
    QFile file(video.ZMVPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), servedFile(1121));
}

void TestDownloads::sortBySoftware()
{
    ZMVPageDownloads *page = makePage();
    const auto softwares = manager()->softwares();
    auto names = [&] {
        QStringList list;
        for (ZMVDownloadWidget *row : page->sortedRows())
            list << softwares.value(qint32(row->purchase().softwareIDs.first())).name.toLower();
        return list;
    };
    QTest::mouseClick(page->findChild<QRadioButton *>("softwareAsc"), Qt::LeftButton);
    QCOMPARE(page->sortMode(), 2);
    const QStringList ascending = names();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    QVERIFY(ascending.first() != ascending.last());
    QTest::mouseClick(page->findChild<QRadioButton *>("softwareDesc"), Qt::LeftButton);
    QCOMPARE(page->sortMode(), 3);
    const QStringList descending = names();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
    // The rows on the page follow the order.
    QLayout *content = page->findChild<QLayout *>("content");
    QCOMPARE(content->itemAt(0)->widget(), page->sortedRows().first());
    ZMVPageDownloads::selectDateDescSort();
    QCOMPARE(page->sortMode(), 1);
}

void TestDownloads::expandWhileDownloading()
{
    // Course 119 has five videos; a slow transfer leaves time to expand it.
    slowDownFiles(100000);
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(119);
    row->clickDownload();
    QTRY_VERIFY_WITH_TIMEOUT(row->progressBar() && row->progressBar()->isVisibleTo(row), 20000);
    const quint32 first = quint32(row->purchase().files.firstKey());
    buttonOf(row, "expand")->click();
    QCOMPARE(row->childRows().size(), 5);
    QLayout *content = page->findChild<QLayout *>("content");
    const int at = content->indexOf(row);
    for (int i = 1; i <= 5; ++i)
        QVERIFY(qobject_cast<ZMVDownloadWidget *>(content->itemAt(at + i)->widget()));
    // The child row of the running video shows the same state.
    ZMVDownloadWidget *mirror = row->childRows().value(first);
    QVERIFY(mirror->progressBar());
    QVERIFY(!mirror->buttonShown());
    QTRY_VERIFY_WITH_TIMEOUT(mirror->isFinished(), 20000);
    QVERIFY(!row->isFinished());

    // The course row hands the next videos to their child rows and ends when
    // the last one is in.
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 40000);
    waitUntilIdle();
    for (const ZMVVideoFile &video : manager()->purchases().value(119).files)
        QCOMPARE(QFileInfo(video.ZMVPath).size(), qint64(servedFile(video.fileId).size()));
    for (ZMVDownloadWidget *child : row->childRows())
        QVERIFY(child->isFinished());
    // The course is announced once, whoever fetched its videos.
    const int courseAnnouncements = int(std::count_if(m_announced.begin(), m_announced.end(), [&](const Announcement &a) {
        return a.text == row->purchase().title;
    }));
    QCOMPARE(courseAnnouncements, 1);
}

void TestDownloads::childRowOfVideoBeingFetched()
{
    // Course 119's first address request is held back: the course row is
    // fetching the address of its first video when the course is expanded.
    QVERIFY(m_store.delayReplies(QStringLiteral("playerFileUrl"), 1500, 1));
    ZMVPageDownloads *page = makePage();
    ZMVDownloadWidget *row = page->rows().value(119);
    row->clickDownload();
    const quint32 first = quint32(row->purchase().files.firstKey());
    buttonOf(row, "expand")->click();
    ZMVDownloadWidget *mirror = row->childRows().value(first);
    QCOMPARE(mirror->buttonText(), QStringLiteral("en attente"));
    QPushButton *button = buttonOf(mirror, "button");

    // Neither a click on its button nor a direct request starts a second
    // transfer of that video.
    QTest::mouseClick(button, Qt::LeftButton);
    mirror->clickDownload();
    QVERIFY(!ZMVDownloadWidget::runningRows().contains(mirror));
    QVERIFY(!ZMVDownloadWidget::waitingRows().contains(mirror));
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);

    // The course row's transfer brings the video in; the child row shows it done.
    QTRY_VERIFY_WITH_TIMEOUT(mirror->isFinished(), 20000);
    const QString path = manager()->purchases().value(119).files.value(qint32(first)).ZMVPath;
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(file.readAll(), servedFile(first));
    row->setDisconnected();
    waitUntilIdle();
    int asked = 0;
    for (const QJsonValue &request : m_store.receivedRequests(QStringLiteral("playerFileUrl")))
        asked += request.toObject().value("query").toObject().value("file").toString() == QString::number(first);
    QCOMPARE(asked, 1);
}

void TestDownloads::coursesOutsideTheLibrary()
{
    // A course the library does not hold (gone meanwhile), without software,
    // with a title that is markup, and a course without any video.
    ZMVPageDownloads *page = makePage();
    ZMVPurchase unknown;
    unknown.id = 999;
    unknown.title = unknown.courseTitle = QStringLiteral("<b>Gras</b> & co");
    ZMVVideoFile video;
    video.fileId = 9991;
    video.title = QStringLiteral("..");
    unknown.files.insert(9991, video);
    ZMVPurchase empty;
    empty.id = 998;
    empty.title = empty.courseTitle = QStringLiteral("Vide");

    ZMVDownloadWidget unknownRow(page, nullptr, unknown);
    ZMVDownloadWidget emptyRow(page, nullptr, empty);
    unknownRow.clickDownload();
    emptyRow.clickDownload();

    // Nothing to fetch: finished, announced without click data.
    QVERIFY(emptyRow.isFinished());
    QCOMPARE(m_announced.size(), 1);
    QCOMPARE(m_announced.first().softwareId, -1);
    QCOMPARE(m_announced.first().videoId, -1);
    buttonOf(&emptyRow, "button")->click();

    // The service does not know the file: retry state, title shown as text.
    QTRY_COMPARE_WITH_TIMEOUT(unknownRow.buttonText(), QStringLiteral("Relancer"), 20000);
    QLabel *title = unknownRow.findChild<QLabel *>("title");
    QVERIFY(title->text().contains(QStringLiteral("&lt;b&gt;Gras&lt;/b&gt; &amp; co")));
    QCOMPARE(unknownRow.targetFile(), videoFolder() + QStringLiteral("/999 - bGrasb & co/9991 - 9991.zel"));
    QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
}

void TestDownloads::pagesOfFifteen()
{
    // Another user whose stored library holds 16 courses of one video each,
    // bought on successive days.
    const QString user = scrambleText(QStringLiteral("2001"));
    for (int i = 0; i < 16; ++i) {
        const int id = 500 + i;
        exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, expiryDate, ZMVPath, alreadySeen, hidden, `order`) "
                            "VALUES (?, ?, 'V', 0, '', 0, 0, 0)"),
             {user, id * 10});
        exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, price, previousPrice, files, commented, "
                            "sofwareIDs, purchaseDate) VALUES (?, ?, ?, 10, 0, ?, 0, '3', ?)"),
             {user, id, QStringLiteral("Course %1").arg(id), QString::number(id * 10), 1600000000 + i * 86400});
    }
    QPointer<ZMVPurchaseVideoManager> old = manager();
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    ZMVPurchaseVideoManager::setUser(user);
    QCOMPARE(manager()->purchases().size(), 16);
    manager()->setConnected(true);

    ZMVPageDownloads *page = makePage();
    QCOMPARE(page->rows().size(), 16);
    QCOMPARE(page->badgeNumber(), 16);
    QLayout *content = page->findChild<QLayout *>("content");
    QCOMPARE(content->count(), 15);
    QVERIFY(page->pagination()->isVisibleTo(page));
    QCOMPARE(page->pagination()->pageCount(), 2);
    // Newest first: the course bought first is alone on the second page.
    QCOMPARE(page->sortedRows().last()->mivoId(), 500u);
    page->pagination()->setCurrentPage(1);
    QCOMPARE(content->count(), 1);
    page->pagination()->setCurrentPage(0);

    // A download link for that course opens the second page and starts it.
    page->downloadMivo(500);
    QCOMPARE(page->pagination()->currentPage(), 1);
    QCOMPARE(content->count(), 1);
    QVERIFY(page->sortedRows().last()->buttonText() != QStringLiteral("Télécharger"));
    waitUntilIdle();

    delete m_page;
    m_page = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    Q_UNUSED(old)
}

// A download link for a course that became pending while the page was never
// shown (its rows date from its construction): the row is made and started,
// and the page's own later refresh keeps those rows and the badge.
void TestDownloads::linkBeforeThePageIsShown()
{
    const ZMVPurchase course = manager()->purchases().value(104);
    for (ZMVVideoFile video : course.files) {
        video.ZMVPath = expectedPath(course, video);
        manager()->setVideoPath(course, video);
    }
    m_page = new ZMVPageDownloads(nullptr);
    QCOMPARE(m_page->rows().size(), 6);
    QCOMPARE(m_page->badgeNumber(), 6);
    // Course 104's files are gone: the next synchronisation brings it back to
    // download; the main window only updates the badge of a page not shown.
    for (ZMVVideoFile video : manager()->purchases().value(104).files) {
        video.ZMVPath.clear();
        manager()->setVideoPath(course, video);
    }
    m_page->updateBalloon();
    QCOMPARE(m_page->badgeNumber(), 7);

    bool popup = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget())) {
            popup = true;
            dialog->closeButton()->click();
        }
    });
    answer.start(5);
    m_page->downloadMivo(104);
    answer.stop();
    QVERIFY(!popup);
    ZMVDownloadWidget *row = m_page->rows().value(104);
    QVERIFY(row);
    QVERIFY(ZMVDownloadWidget::runningRows().contains(row));

    m_page->resize(1030, 720);
    m_page->show();
    m_page->refresh();
    QCOMPARE(m_page->rows().size(), 7);
    QCOMPARE(m_page->rows().value(104), row);
    QCOMPARE(m_page->findChild<QLayout *>("content")->count(), 7);
    QCOMPARE(m_page->badgeNumber(), 7);
    waitUntilIdle();
    // The finished course leaves the badge, as always.
    QCOMPARE(m_page->badgeNumber(), 6);
}

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"

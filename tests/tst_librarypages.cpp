/*
 * Checks the software list page, the single detail rows and the detail page of one software
 * against a small library that each test writes itself. A test adds softwares and courses through
 * the fixture, calls reload() and only then builds a page or row, whose child widgets it finds by
 * object name. Removal, relinking and subscription are checked both in the widgets and in the
 * shared purchase manager. That manager serves the whole run, so init() clears and reloads the
 * library before each test. The subscription test also needs the local store process and the send
 * queue.
 */
#include <QtTest/QtTest>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTranslator>

#include "LibraryFixture.h"
#include "LocalStoreProcess.h"
#include "TestEnvironment.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVDetailSoftwareItem.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVListWidget.h"
#include "ZMVListWidgetItem.h"
#include "ZMVMainWindow.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPageSoftwares.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

using namespace LibraryFixture;

namespace {

// Takes the place of the system browser while a support button is clicked. QDesktopServices finds
// the handler by its name, so the class needs Q_OBJECT and open() must stay a slot that takes one
// QUrl.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened. The test compares the whole list, so a link opened
    // twice fails as well.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Only describes a video; the library gets it through addCourse(). The title follows from the id,
// so video(101) is "Video 101", the text videoRowLooks() expects on the title button. seen is a
// percentage from 0 to 100.
Video video(quint32 fileId, FileState state = OnDisk, quint32 seen = 0)
{
    Video v;
    v.fileId = fileId;
    v.title = QStringLiteral("Video %1").arg(fileId);
    v.state = state;
    v.seen = seen;
    return v;
}

// order is the place within the chapter and need not follow the file ids: in videoCountAndRows()
// video 103 has order 0 and video 102 order 1, so 103 comes first.
Video chaptered(quint32 fileId, int chapter, const QString &chapterTitle, int order)
{
    Video v = video(fileId);
    v.chapter = chapter;
    v.chapterTitle = chapterTitle;
    v.order = order;
    return v;
}

// "c<course>", "h<chapter>" or "v<video>" for each row of the page, top to bottom.
QStringList rowCodes(ZMVPageDetailSoftware &page)
{
    QStringList codes;
    for (ZMVDetailSoftwareItem *row : page.rows()) {
        switch (row->kind()) {
        case ZMVDetailSoftwareItem::Course: codes << QStringLiteral("c%1").arg(row->courseId()); break;
        case ZMVDetailSoftwareItem::Chapter: codes << QStringLiteral("h%1").arg(row->chapter()); break;
        // Any kind other than course and chapter is taken as a video, so a newly added kind would
        // show up here as a "v" code.
        default: codes << QStringLiteral("v%1").arg(row->videoId()); break;
        }
    }
    return codes;
}

// Course ids of the page's list, in display order, each once.
QList<int> courseOrder(const ZMVPageDetailSoftware &page)
{
    // Only neighbouring repeats collapse: entries of courses 10, 10, 11 give {10, 11}. A course
    // whose entries were split by another course would appear twice and fail the comparison in the
    // tests.
    QList<int> order;
    for (const auto &entry : page.entries())
        if (order.isEmpty() || order.last() != int(entry.second))
            order << int(entry.second);
    return order;
}

// id is a course id for course rows and a video id for the other kinds. Gives the first match, or
// null when the row is not on the current page of the pagination. Callers use the result without a
// check, so ask only for rows that must be there.
ZMVDetailSoftwareItem *rowOf(ZMVPageDetailSoftware &page, int kind, int id)
{
    for (ZMVDetailSoftwareItem *row : page.rows())
        if (row->kind() == kind && (kind == ZMVDetailSoftwareItem::Course ? row->courseId() : row->videoId()) == id)
            return row;
    return nullptr;
}

// Reads with value(), so an unknown course or video gives a default record and adds nothing to the
// maps; a wrong id in a test therefore looks like an empty path. The result is a copy of the
// moment: call again after each change.
ZMVVideoFile storedVideo(quint32 courseId, quint32 fileId)
{
    return ZMVPurchaseVideoManager::instance()->purchases().value(qint32(courseId)).files.value(qint32(fileId));
}

// Goes through the tiles in list order and finds the names by software id. A tile whose id is not
// among the shown softwares is left out, while a hidden tile stays in the result with "(hidden)"
// after its name.
QStringList tileNames(ZMVPageSoftwares &page)
{
    QStringList names;
    const QList<ZMVSoftware> shown = page.shownSoftwares();
    for (int i = 0; i < page.tileList()->count(); ++i) {
        auto *tile = dynamic_cast<ZMVListWidgetItem *>(page.tileList()->item(i));
        for (const ZMVSoftware &software : shown)
            if (tile && software.id == tile->id())
                names << software.name + (tile->isHidden() ? QStringLiteral("(hidden)") : QString());
    }
    return names;
}

} // namespace

// QtTest runs the private slots in the order of declaration. A slot ending in _data feeds the test
// of the same name, which runs once for each row, with init() before each run. URL handler,
// translator, page parameters and credentials belong to the whole process, so a test that sets
// them takes them back at its end.
class TestLibraryPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here keeps QtTest from running the tests at all, as none of them works without
        // the prepared environment.
        QVERIFY(prepare());
    }
    void init()
    {
        // The stored library is cleared first and read again afterwards; in the other order the
        // shared manager would still hold the courses of the previous test.
        clear();
        reload();
    }
    void cleanupTestCase()
    {
        // The manager goes while the application object still exists. Waiting for the global
        // thread pool then makes sure that none of its jobs runs on into the shutdown of the
        // application.
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
    }

    // ------------------------------------------------------------ software list page

    void softwareTilesInNameOrder()
    {
        // The ids run against the name order and "alpha" is in lower case: sorting by id would put
        // Beta first, and a case-sensitive sort would put alpha last.
        addSoftware(1, "Beta");
        addSoftware(2, "alpha");
        addSoftware(3, "Gamma");
        addSoftware(4, "Hidden");      // its only course is hidden
        addSoftware(5, "Nothing");     // its course has no local file
        addSoftware(6, "Unused");      // no course at all
        // Beta counts two videos, 101 and 102, as 103 has no local path. Course 11 below belongs
        // to softwares 2 and 3 and counts one video for each of them.
        addCourse(10, "B", {1}, 1, {video(101), video(102), video(103, NoPath)});
        addCourse(11, "A", {2, 3}, 1, {video(111)});
        Video hidden = video(121);
        hidden.hidden = true;
        addCourse(12, "H", {4}, 1, {hidden});
        addCourse(13, "N", {5}, 1, {video(131, NoPath)});
        reload();

        QVERIFY(ZMVPageSoftwares::hasSoftwareToShow());
        ZMVPageSoftwares page;
        QCOMPARE(page.title(), QString("Toutes mes vidéos"));
        QCOMPARE(page.key(), QString("softwares"));
        QCOMPARE(tileNames(page), QStringList({"alpha", "Beta", "Gamma"}));
        // Each tile counts the software's visible videos with a local path.
        QMap<uint, int> counts;
        for (int i = 0; i < page.tileList()->count(); ++i) {
            auto *tile = dynamic_cast<ZMVListWidgetItem *>(page.tileList()->item(i));
            counts.insert(tile->id(), tile->count());
        }
        QCOMPARE(counts, (QMap<uint, int>{{2, 1}, {1, 2}, {3, 1}}));

        // Clicking a tile opens the software's page, recorded in the history.
        QSignalSpy change(&page, &ZMVPageSoftwares::onChangePage);
        // The signal is emitted directly, so the page needs neither to be shown nor laid out. Item
        // 1 is Beta, the second in name order, which has software id 1; hence the key
        // "detail_software_1".
        emit page.tileList()->itemClicked(page.tileList()->item(1));
        QCOMPARE(change.size(), 1);
        QCOMPARE(change.at(0).at(0).toString(), QString("detail_software_1"));
        QCOMPARE(change.at(0).at(1).toBool(), true);
    }

    void softwareTilesFollowTheLibrary()
    {
        addSoftware(1, "Beta");
        addSoftware(2, "alpha");
        addSoftware(3, "Delta");
        addCourse(10, "B", {1}, 1, {video(101)});
        addCourse(11, "A", {2}, 1, {video(111)});
        addCourse(12, "D", {3}, 1, {video(121, NoPath)});
        reload();
        ZMVPageSoftwares page;
        QCOMPARE(tileNames(page), QStringList({"alpha", "Beta"}));

        // Delta gets its first download; all of Beta's videos leave the library.
        ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
        // value() gives copies of the course and the video. The new path reaches the library only
        // through setVideoPath() below.
        ZMVPurchase delta = manager->purchases().value(12);
        ZMVVideoFile file = delta.files.value(121);
        file.ZMVPath = videoPath(12, "D", 121, "x");
        manager->setVideoPath(delta, file);
        manager->setVideoHidden(10, 101, true);
        // The same page object is refreshed, not a new one built: Delta had no tile and gets one,
        // while Beta, whose only video is now hidden, keeps its tile in a hidden state.
        page.refresh();
        QCOMPARE(tileNames(page), QStringList({"alpha", "Beta(hidden)", "Delta"}));

        // Back again: the same tile shows itself at its place.
        manager->setVideoHidden(10, 101, false);
        page.refresh();
        QCOMPARE(tileNames(page), QStringList({"alpha", "Beta", "Delta"}));
    }

    void emptyLibraryShowsNoTile()
    {
        addSoftware(1, "Beta");
        addCourse(10, "B", {1}, 1, {video(101, NoPath)});
        reload();
        // A course alone is not enough, a video must also have a local path. The static check
        // answers without a page; a page built all the same has an empty list.
        QVERIFY(!ZMVPageSoftwares::hasSoftwareToShow());
        ZMVPageSoftwares page;
        QCOMPARE(page.tileList()->count(), 0);
    }

    // ------------------------------------------------------------ detail rows

    void videoRowLooks_data()
    {
        QTest::addColumn<int>("seen");
        QTest::addColumn<quint32>("duration");
        QTest::addColumn<QString>("durationText");
        QTest::addColumn<QString>("colour");
        // Only 100 % gets the finished colour, 99 % still looks like 0 %. Durations are in
        // seconds: 65 is 1 minute 5, and 3725 = 3600 + 2 * 60 + 5 reads 1:02:05, with the minutes
        // padded once there are hours.
        QTest::newRow("99 %") << 99 << 65u << "1:05" << "#cd457f";
        QTest::newRow("100 %") << 100 << 3725u << "1:02:05" << "#97bf0d";
        QTest::newRow("0 %") << 0 << 0u << "0:00" << "#cd457f";
    }
    void videoRowLooks()
    {
        QFETCH(int, seen);
        QFETCH(quint32, duration);
        QFETCH(QString, durationText);
        QFETCH(QString, colour);
        addSoftware(1, "S");
        Video v = video(101, OnDisk, quint32(seen));
        v.duration = duration;
        addCourse(10, "C", {1}, 1, {v});
        reload();

        // A row also works without a page: it gets its kind and ids first, and refresh() then
        // looks the video up in the purchases handed to it.
        ZMVDetailSoftwareItem row(ZMVDetailSoftwareItem::Video);
        row.setCourseId(10);
        row.setVideoId(101);
        row.refresh(ZMVPurchaseVideoManager::instance()->purchases());
        QVERIFY(row.fileExists());
        QCOMPARE(row.findChild<QPushButton *>("titleButton")->text(), QString("Video 101"));
        QCOMPARE(row.findChild<QLabel *>("durationLabel")->text(), durationText);
        auto *percent = row.findChild<QLabel *>("percentLabel");
        QCOMPARE(percent->text(), QString::number(seen) + "%");
        QVERIFY(percent->styleSheet().contains(colour));
        QVERIFY(row.findChild<QProgressBar *>("progressBar")->styleSheet().contains(colour));
        QCOMPARE(row.findChild<QProgressBar *>("progressBar")->value(), seen);
        // isHidden() tells whether the button itself was hidden. isVisible() would be false for
        // every child here, because the row is never shown.
        QVERIFY(row.findChild<QPushButton *>("parcourirButton")->isHidden());
        QVERIFY(row.findChild<QPushButton *>("missingFileButton")->isHidden());

        // A click on the title asks for the video.
        QSignalSpy clicked(&row, &ZMVDetailSoftwareItem::videoClicked);
        row.findChild<QPushButton *>("titleButton")->click();
        QCOMPARE(clicked.size(), 1);
    }

    void missingFileRow()
    {
        addSoftware(1, "S");
        // Missing means that a path is stored but no file lies behind it. Such a video keeps its
        // row, whereas a NoPath video gets none on the detail page.
        addCourse(10, "C", {1}, 1, {video(101, Missing, 40)});
        reload();
        ZMVDetailSoftwareItem row(ZMVDetailSoftwareItem::Video);
        row.setCourseId(10);
        row.setVideoId(101);
        row.refresh(ZMVPurchaseVideoManager::instance()->purchases());
        QVERIFY(!row.fileExists());
        QVERIFY(!row.findChild<QPushButton *>("parcourirButton")->isHidden());
        QVERIFY(!row.findChild<QPushButton *>("missingFileButton")->isHidden());
        QVERIFY(row.findChild<QProgressBar *>("progressBar")->isHidden());

        // The layout order: title, browse, duration, support column, notice, bar, percentage, delete.
        QStringList order;
        auto *layout = row.layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *w = layout->itemAt(i)->widget();
            // The support column has no object name and is listed as "frame". The loop expects a
            // widget in each layout item; for a spacer, widget() would be null.
            order << (w->objectName().isEmpty() ? QStringLiteral("frame") : w->objectName());
        }
        QCOMPARE(order, QStringList({"titleButton", "parcourirButton", "durationLabel", "frame", "missingFileButton",
                                     "progressBar", "percentLabel", "deleteButton"}));

        // One spy for each signal shows that a click raises its own signal and no other. Without a
        // file the title has nothing to play, but browsing for the file and deleting the video
        // stay possible.
        QSignalSpy video(&row, &ZMVDetailSoftwareItem::videoClicked);
        QSignalSpy browse(&row, &ZMVDetailSoftwareItem::parcourirClicked);
        QSignalSpy removal(&row, &ZMVDetailSoftwareItem::deleteClicked);
        row.findChild<QPushButton *>("titleButton")->click();
        row.findChild<QPushButton *>("parcourirButton")->click();
        row.findChild<QPushButton *>("deleteButton")->click();
        QCOMPARE(video.size(), 0);
        QCOMPARE(browse.size(), 1);
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal.at(0).at(0).value<ZMVDetailSoftwareItem *>(), &row);
    }

    void courseRowMeanAndSupport_data()
    {
        QTest::addColumn<QList<int>>("seen");      // of the shown videos; a hidden 0 % video is added
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("colour");
        QTest::newRow("all watched") << QList<int>{100, 100} << "" << 100 << "#97bf0d";
        // (100 + 51) / 2 = 75.5 is shown as 75, so the mean is cut and not rounded. If the hidden
        // video counted as well, it would be 151 / 3 = 50.
        QTest::newRow("half") << QList<int>{100, 51} << "http://127.0.0.1:9/support.zip" << 75 << "#cd457f";
    }
    void courseRowMeanAndSupport()
    {
        QFETCH(QList<int>, seen);
        QFETCH(QString, attachment);
        QFETCH(int, progress);
        QFETCH(QString, colour);
        addSoftware(1, "S");
        QList<Video> videos;
        for (int i = 0; i < seen.size(); ++i)
            videos << video(101 + quint32(i), OnDisk, quint32(seen.at(i)));
        // Neither of the two extra videos may pull the mean down: 109 is hidden, 110 has no local
        // path, and both stand at 0 %.
        Video hidden = video(109);
        hidden.hidden = true;
        videos << hidden << video(110, NoPath);
        addCourse(10, "Course", {1}, 1, videos, attachment);
        reload();

        ZMVDetailSoftwareItem row(ZMVDetailSoftwareItem::Course);
        row.setCourseId(10);
        row.setVideoId(101);
        row.refresh(ZMVPurchaseVideoManager::instance()->purchases());
        QCOMPARE(row.findChild<QPushButton *>("titleButton")->text(), QString("Course"));
        QCOMPARE(row.progress(), progress);
        QCOMPARE(row.findChild<QLabel *>("percentLabel")->text(), QString::number(progress) + "%");
        QVERIFY(row.findChild<QLabel *>("percentLabel")->styleSheet().contains(colour));
        QVERIFY(row.findChild<QPushButton *>("titleButton")->styleSheet().contains(progress >= 100 ? "#97bf0d" : "#dadada"));

        // The support column keeps its width with or without files.
        auto *support = row.findChild<QPushButton *>("supportButton");
        // The button exists only for a course with an attachment, but the column around it is
        // there in both cases. It is the third layout item of a course row and the fourth of a
        // video row, see missingFileRow().
        QCOMPARE(support != nullptr, !attachment.isEmpty());
        QCOMPARE(row.layout()->itemAt(2)->widget()->width(), 120);
        if (support) {
            LinkRecorder recorder;
            // Sends http links to the recorder for this one click. The handler refers to a local
            // object, so it is unset again before the recorder goes out of scope.
            QDesktopServices::setUrlHandler("http", &recorder, "open");
            support->click();
            QDesktopServices::unsetUrlHandler("http");
            QCOMPARE(recorder.urls, QList<QUrl>{QUrl(attachment)});
        }
    }

    void chapterRowHasNoAction()
    {
        addSoftware(1, "S");
        addCourse(10, "C", {1}, 1, {chaptered(101, 2, "Les bases", 0)});
        reload();
        ZMVDetailSoftwareItem row(ZMVDetailSoftwareItem::Chapter);
        row.setCourseId(10);
        row.setVideoId(101);
        row.setChapter(2);
        // The title is never passed to the row: refresh() has to find "Les bases" in the purchases
        // by way of course 10, video 101 and chapter 2.
        row.refresh(ZMVPurchaseVideoManager::instance()->purchases());
        QCOMPARE(row.findChild<QPushButton *>("titleButton")->text(), QString("Les bases"));
        // A chapter row has no delete button at all, not merely a hidden one, and its title button
        // stays silent when clicked.
        QVERIFY(!row.findChild<QPushButton *>("deleteButton"));
        QSignalSpy clicked(&row, &ZMVDetailSoftwareItem::videoClicked);
        row.findChild<QPushButton *>("titleButton")->click();
        QCOMPARE(clicked.size(), 0);
        QCOMPARE(row.height(), 23);
    }

    // ------------------------------------------------------------ detail page

    void videoCountAndRows()
    {
        addSoftware(1, "PixelAtelier", false, "http://127.0.0.1:9/soft");
        // Course 10: two chapters, videos out of file id order within them,
        // a hidden video and one without a file; course 11: a missing file.
        Video hidden = chaptered(104, 1, "Un", 5);
        hidden.hidden = true;
        Video noPath = chaptered(105, 1, "Un", 6);
        noPath.state = NoPath;
        addCourse(10, "Course", {1}, 2,
                  {chaptered(101, 2, "Deux", 0), chaptered(102, 1, "Un", 1), chaptered(103, 1, "Un", 0), hidden, noPath});
        addCourse(11, "Other", {1}, 1, {video(111, Missing)});
        // Belongs to software 2 only, so neither its row nor its video may appear on the page of
        // software 1.
        addCourse(12, "Elsewhere", {2}, 1, {video(121)});
        reload();

        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();
        QCOMPARE(page.title(), QString("PixelAtelier"));
        QCOMPARE(page.key(), QString("detail_software_1"));
        QCOMPARE(page.findChild<QLabel *>("labelName")->text(), QString("PixelAtelier"));
        // The four are 101, 102, 103 and 111: a missing file still counts, while the hidden 104
        // and the pathless 105 do not.
        QCOMPARE(page.findChild<QLabel *>("labelCount")->text(), QString("4 vidéos"));
        // Newest course first; chapters in number order, videos in course order.
        QCOMPARE(rowCodes(page), QStringList({"c11", "v111", "c10", "h1", "v103", "v102", "h2", "v101"}));
        QVERIFY(!rowOf(page, ZMVDetailSoftwareItem::Video, 111)->fileExists());

        // The player's playlist leaves the missing file out.
        QList<QVariant> courses, videos;
        page.playlist(courses, videos);
        // The two lists run in parallel: entry i of courses is the course of entry i of videos.
        // Their order is that of the rows.
        QCOMPARE(courses, (QList<QVariant>{10u, 10u, 10u}));
        QCOMPARE(videos, (QList<QVariant>{103u, 102u, 101u}));

        // A click on a video opens the player on it, with this page as parent.
        QSignalSpy change(&page, qOverload<const QString &, bool>(&ZMVPageDetailSoftware::onChangePage));
        rowOf(page, ZMVDetailSoftwareItem::Video, 102)->findChild<QPushButton *>("titleButton")->click();
        QCOMPARE(change.size(), 1);
        QCOMPARE(change.at(0).at(0).toString(), QString("player"));
        // The signal carries only the page name. The software, the chosen video and the parent
        // page travel in the static parameters of the main window.
        QCOMPARE(ZMVMainWindow::pageParameters().value("idSoftware").toUInt(), 1u);
        QCOMPARE(ZMVMainWindow::pageParameters().value("selectedIdVideo").toUInt(), 102u);
        QCOMPARE(ZMVMainWindow::pageParameters().value("parentArianne").value<QWidget *>(), &page);
        // The parameters outlive this test and hold a pointer to the local page, so they are
        // emptied before the page is destroyed.
        ZMVMainWindow::pageParameters().clear();

        // Hovering a video clears the fill of the one hovered before.
        ZMVDetailSoftwareItem *first = rowOf(page, ZMVDetailSoftwareItem::Video, 103);
        ZMVDetailSoftwareItem *second = rowOf(page, ZMVDetailSoftwareItem::Video, 102);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(first, &enter);
        QVERIFY(first->isHovered());
        // The first row gets no leave event: its fill has to go only because another row was
        // entered.
        QApplication::sendEvent(second, &enter);
        QVERIFY(second->isHovered());
        QVERIFY(!first->isHovered());
    }

    void videoCountTexts_data()
    {
        QTest::addColumn<int>("downloaded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        // French uses the singular for zero and English the plural, so the 0 row tells apart the
        // plural rules of the two languages.
        QTest::newRow("none") << 0 << "0 vidéo" << "0 videos";
        QTest::newRow("one") << 1 << "1 vidéo" << "1 video";
        QTest::newRow("two") << 2 << "2 vidéos" << "2 videos";
    }
    void videoCountTexts()
    {
        QFETCH(int, downloaded);
        QFETCH(QString, text);
        addSoftware(1, "S");
        QList<Video> videos;
        // The course has three videos in each case and only the first ones are on disk; a label
        // that counted the whole course would always read 3.
        for (int i = 0; i < 3; ++i)
            videos << video(101 + quint32(i), i < downloaded ? OnDisk : NoPath);
        addCourse(10, "C", {1}, 1, videos);
        reload();
        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();
        QCOMPARE(page.findChild<QLabel *>("labelCount")->text(), text);
        // With nothing downloaded even the course row is left out.
        QCOMPARE(page.rows().isEmpty(), downloaded == 0);

        QFETCH(QString, english);
        QTranslator translator;
        QVERIFY(translator.load(TestEnvironment::binDir() + "/langues/english.qm"));
        QCoreApplication::installTranslator(&translator);
        // tr() picks the language at the moment of the call, so a second page is built while the
        // translator is installed.
        ZMVPageDetailSoftware englishPage;
        englishPage.setSoftware(1);
        englishPage.refresh();
        // Removed before the comparison: a failing QCOMPARE returns from the test at once and
        // would leave the following tests in English.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(englishPage.findChild<QLabel *>("labelCount")->text(), english);
    }

    void sortsAndFilters_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QList<int>>("courses");
        QTest::addColumn<QString>("text");   // of the last clicked button
        // 10 "beta": oldest, two videos, never watched; 11 "Alpha": one video,
        // watched; 12 "gamma": newest, two videos of which one is downloaded
        // and watched (progress 50).
        QTest::newRow("newest first") << QStringList() << QList<int>{12, 11, 10} << "";
        // The page starts with the newest course first, so the first click on the date button
        // already turns the order round and the second one turns it back.
        QTest::newRow("oldest first") << QStringList{"buttonSortDate"} << QList<int>{10, 11, 12} << "Les - récents";
        QTest::newRow("newest again") << QStringList{"buttonSortDate", "buttonSortDate"} << QList<int>{12, 11, 10}
                                      << "Les + récents";
        QTest::newRow("A to Z") << QStringList{"buttonSortTitre"} << QList<int>{11, 10, 12} << "Titres A à Z";
        QTest::newRow("Z to A") << QStringList{"buttonSortTitre", "buttonSortTitre"} << QList<int>{12, 10, 11}
                                << "Titres Z à A";
        // Type and progress filter the list and leave it in date order. A course counts as such by
        // its full number of videos: 12 stays in although only one of its two is downloaded.
        QTest::newRow("courses") << QStringList{"buttonSortType"} << QList<int>{12, 10} << "Formations";
        QTest::newRow("single") << QStringList{"buttonSortType", "buttonSortType"} << QList<int>{11} << "À l'unité";
        QTest::newRow("never seen") << QStringList{"buttonSortProgression"} << QList<int>{10} << "Jamais vus";
        // Course 12 has one video at 100 and one, not downloaded, at 0: (100 + 0) / 2 = 50, hence
        // started. The figure in a course row is reckoned differently, as it leaves out videos
        // without a path.
        QTest::newRow("started") << QStringList(2, "buttonSortProgression") << QList<int>{12} << "Commencés";
        QTest::newRow("finished") << QStringList(3, "buttonSortProgression") << QList<int>{11} << "Terminés";
        // The button has three states and no unfiltered one among them: the fourth click gives the
        // same list as the first.
        QTest::newRow("round again") << QStringList(4, "buttonSortProgression") << QList<int>{10} << "Jamais vus";
    }
    void sortsAndFilters()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QList<int>, courses);
        QFETCH(QString, text);
        addSoftware(1, "S");
        // The number after the software ids is an age, larger meaning older: 30, 20 and 10 make
        // course 10 the oldest and 12 the newest.
        addCourse(10, "beta", {1}, 30, {video(101), video(102)});
        addCourse(11, "Alpha", {1}, 20, {video(111, OnDisk, 100)});
        addCourse(12, "gamma", {1}, 10, {video(121, OnDisk, 100), video(122, NoPath)});
        reload();
        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();
        // The clicks all go to the same page, so naming a button twice moves it on to its second
        // state.
        for (const QString &name : clicks)
            page.findChild<QPushButton *>(name)->click();
        QCOMPARE(courseOrder(page), courses);
        // The row without clicks has no last button, and last() must not be called on an empty
        // list.
        if (!clicks.isEmpty()) {
            QCOMPARE(page.findChild<QPushButton *>(clicks.last())->text(), text);
            // The other buttons read their rest texts.
            if (clicks.last() != "buttonSortTitre")
                QCOMPARE(page.findChild<QPushButton *>("buttonSortTitre")->text(), QString("Par titre"));
            if (clicks.last() != "buttonSortDate")
                QCOMPARE(page.findChild<QPushButton *>("buttonSortDate")->text(), QString("Par date"));
        }
    }

    void fifteenVideosPerPage()
    {
        addSoftware(1, "S");
        QList<Video> videos;
        // One video more than a page holds. The explicit order makes 1015 the sixteenth, so it is
        // the one left for the second page.
        for (int i = 0; i < 16; ++i) {
            Video v = video(1000 + quint32(i));
            v.order = i;
            videos << v;
        }
        addCourse(10, "C", {1}, 1, videos);
        reload();
        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();
        QCOMPARE(page.rows().size(), 16);   // the course row and 15 videos
        page.pagination()->nextPage();
        // The course goes on: its row again at the top of the next page.
        QCOMPARE(rowCodes(page), QStringList({"c10", "v1015"}));
    }

    void removeFromLibrary_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("wholeCourse");
        // hidden and filesKept tell what becomes of video 101. What happens to 102 follows from
        // them together with wholeCourse.
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("filesKept");
        QTest::newRow("course, delete files") << "buttonTrash" << true << true << false;
        QTest::newRow("course, keep files") << "buttonKeep" << true << true << true;
        QTest::newRow("video, delete file") << "buttonTrash" << false << true << false;
        QTest::newRow("cancel") << "buttonCancel" << true << false << true;
    }
    void removeFromLibrary()
    {
        QFETCH(QString, button);
        QFETCH(bool, wholeCourse);
        QFETCH(bool, hidden);
        QFETCH(bool, filesKept);
        addSoftware(1, "S");
        addCourse(10, "C", {1}, 1, {video(101), video(102)});
        addCourse(11, "Stays", {1}, 2, {video(111)});
        reload();
        // Both paths are noted before the removal, so that the later checks look at the old places
        // whatever the stored records then say.
        const QString first = storedVideo(10, 101).ZMVPath;
        const QString second = storedVideo(10, 102).ZMVPath;
        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();

        bool cornerInert = false;
        // Registered before the delete button is clicked: the dialog has to be answered during
        // that click, since the checks right after it already expect the result.
        onNextPopup([&](ZMVDialog *dialog) {
            QVERIFY(dialog->findChild<QWidget *>("UIDeleteVideoDialog"));
            dialog->closeButton()->click();          // the corner button does nothing
            // Read between the two clicks, while only the corner button has been used. In
            // relinkMissingFile() the same button does close the error dialog.
            cornerInert = dialog->isVisible();
            dialog->findChild<QPushButton *>(button)->click();
        });
        ZMVDetailSoftwareItem *row = wholeCourse ? rowOf(page, ZMVDetailSoftwareItem::Course, 10)
                                                 : rowOf(page, ZMVDetailSoftwareItem::Video, 101);
        row->findChild<QPushButton *>("deleteButton")->click();
        // The flag starts as false, so this also fails when no dialog came up.
        QVERIFY(cornerInert);

        QCOMPARE(storedVideo(10, 101).hidden, hidden);
        // Video 102 shares the fate of 101 only when the whole course is removed; otherwise both
        // its record and its file stay as they were.
        QCOMPARE(storedVideo(10, 102).hidden, hidden && wholeCourse);
        QCOMPARE(QFile::exists(first), filesKept);
        QCOMPARE(QFile::exists(second), filesKept || !wholeCourse);
        QVERIFY(QFile::exists(storedVideo(11, 111).ZMVPath));
        // The page lists what is left.
        QList<int> expected;
        if (!hidden)
            expected = {10, 11};
        else if (wholeCourse)
            expected = {11};
        else
            expected = {10, 11};
        QCOMPARE(courseOrder(page), expected);
        // One entry for each video, none for the course: 3 after cancelling, 1 when course 10 is
        // gone (111) and 2 when only video 101 is (102 and 111).
        QCOMPARE(page.entries().size(), !hidden ? 3 : (wholeCourse ? 1 : 2));
    }

    void relinkMissingFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("accepted");
        // The id at the front and the suffix decide, not the title: "Moved copy" is accepted for a
        // video named "Video 101".
        QTest::newRow("its own name") << "101 - Moved copy.zel" << true;
        QTest::newRow("another video") << "102 - Video 102.zel" << false;
        // A number conversion that allows a sign would read this as 101, so the row demands plain
        // digits.
        QTest::newRow("id with a sign") << "+101 - Video.zel" << false;
        QTest::newRow("not a course file") << "101 - Video.mp4" << false;
        QTest::newRow("does not exist") << "" << false;
    }
    void relinkMissingFile()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, accepted);
        addSoftware(1, "S");
        addCourse(10, "C", {1}, 1, {video(101, Missing)});
        reload();
        const QString before = storedVideo(10, 101).ZMVPath;
        // For the empty name the path still ends in "101 - gone.zel", a name that would fit the
        // video. The file is not created, so its absence is the only reason left to refuse it.
        const QString chosen = TestEnvironment::tmpDir() + "/elsewhere/" + (fileName.isEmpty() ? QString("101 - gone.zel") : fileName);
        if (!fileName.isEmpty()) {
            QDir().mkpath(QFileInfo(chosen).absolutePath());
            QFile file(chosen);
            // Opening for writing creates an empty file. Since such a file is accepted, relinking
            // goes by name and existence and not by content.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        ZMVPageDetailSoftware page;
        page.setSoftware(1);
        page.refresh();
        bool errorShown = false;
        if (!accepted) {
            onNextPopup([&](ZMVDialog *dialog) {
                errorShown = dialog->findChild<QWidget *>("UIErrorParcourirVideoDialog") != nullptr;
                dialog->closeButton()->click();
            });
        }
        // Called with the path already chosen, so no file selection dialog is involved.
        page.relinkVideo(rowOf(page, ZMVDetailSoftwareItem::Video, 101), chosen);
        QCOMPARE(errorShown, !accepted);
        // A refused file leaves the old path in place instead of emptying it.
        QCOMPARE(storedVideo(10, 101).ZMVPath, accepted ? QFileInfo(chosen).absoluteFilePath() : before);
        // The row is looked up again, as relinking may have rebuilt the list and the earlier
        // pointer would then be stale.
        QCOMPARE(rowOf(page, ZMVDetailSoftwareItem::Video, 101)->fileExists(), accepted);
        QFile::remove(chosen);
    }

    void subscription()
    {
        LocalStoreProcess store;
        // The store runs, the client settings are written and the login is set before the sender
        // is created, so the queue has all it needs for its first request.
        QVERIFY(store.start());
        QVERIFY(store.writeClientSettings());
        ZMVHTTPRequest::setLogin(LocalStoreProcess::kDemoLogin);
        ZMVHTTPRequest::setPassword(LocalStoreProcess::kDemoPassword);
        ZMVAsynchronousSender::create();

        addSoftware(3, "S");
        addCourse(10, "C", {3}, 1, {video(101)});
        reload();
        ZMVPageDetailSoftware page;
        page.setSoftware(3);
        page.refresh();
        auto *button = page.findChild<QPushButton *>("buttonAbo");
        QCOMPARE(button->text(), QString(" S'abonner"));

        button->click();
        // Page, button and manager change at once, without waiting for the answer of the service;
        // the request is awaited separately below.
        QVERIFY(page.isSubscribed());
        QCOMPARE(button->text(), QString(" Désabonner"));
        QVERIFY(ZMVPurchaseVideoManager::instance()->softwares().value(3).suscribed);
        // The request reaches the service through the send queue.
        QTRY_COMPARE(store.receivedRequests("playersoftEmailSub").size(), 1);
        // The service receives form fields as text, hence "3" and "1". The queue table keeps the
        // same values as JSON numbers, which are compared as integers further down.
        QJsonObject form = store.receivedRequests("playersoftEmailSub").at(0).toObject().value("form").toObject();
        QCOMPARE(form.value("soft_id").toString(), QString("3"));
        QCOMPARE(form.value("sub").toString(), QString("1"));

        // Unsubscribing while the service is away: the entry waits in the queue.
        store.stop();
        button->click();
        QCOMPARE(button->text(), QString(" S'abonner"));
        // The attempt to send has to be over before the table is read, otherwise the entry might
        // still be in progress.
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        // Held while the query runs and its values are read, because the sender uses the same
        // database.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("SELECT url, data FROM `to_send`"));
        // The first row has to be the unsubscription: the delivered subscription has left nothing
        // in front of it.
        QVERIFY(query.next());
        QVERIFY(query.value(0).toString().contains("/0.1/playersoftEmailSub/"));
        const QJsonObject stored = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
        QCOMPARE(stored.value("soft_id").toInt(), 3);
        QCOMPARE(stored.value("sub").toInt(), 0);
        // Released before the sender is deleted: if its shutdown took the same mutex, holding it
        // here would block for good.
        locker.unlock();
        delete ZMVAsynchronousSender::instance();
        ZMVHTTPRequest::clearCredentials();
    }
};

// Creates the QApplication that widgets need. The .moc include below it is required because
// classes with Q_OBJECT are defined in a .cpp file.
QTEST_MAIN(TestLibraryPages)
#include "tst_librarypages.moc"

/*
 * Runs ZMVVideoImporterThread over small folder trees and checks which videos of the library get a
 * file path, and whether the files on disk survive. init() resets the rows and folders before each
 * test function or data row and then hands the user to the shared ZMVPurchaseVideoManager, so the
 * rows must be in place first. A test writes its files, runs the thread to its end, and compares
 * three places: the manager's library in memory, the videos table and the disk. Signals are
 * counted or handled in the worker thread itself, because the main thread is blocked in wait()
 * meanwhile. The last test starts the same search through the dialog instead.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "FileSizeLimit.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVVideoImporter.h"
#include "ZMVVideoImporterThread.h"

namespace {

using TestDatabase::scalar;

// A failing QVERIFY2 returns from this helper only: the test is marked as failed, but the caller
// goes on with its next statement.
void exec(const QString &sql, const QVariantList &values = {})
{
    QVERIFY2(TestDatabase::exec(sql, values), qPrintable(sql));
}

const QString User = QStringLiteral("FinderUser");

// A file that cannot be opened and an empty file both give an empty array, so callers compare with
// content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tells whether a path still leads to the very same file, which equal bytes cannot show. stat()
// follows links, and 0 stands for a path that could not be read.
ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Creates the parent folders and truncates a file that is already there. The file is closed on
// return, so its bytes are written out before a search starts.
void writeFile(const QString &path, const QByteArray &bytes = QByteArray(100, 'z'))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ZMVPurchaseVideoManager *manager() { return ZMVPurchaseVideoManager::instance(); }

// value() gives a default object for an unknown course or file, so a video missing from the
// library reads like one without a path.
ZMVVideoFile libraryVideo(quint32 course, quint32 file)
{
    return manager()->purchases().value(qint32(course)).files.value(qint32(file));
}

} // namespace

class TestVideoFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void identify_data();
    void identify();
    void recordsCopiedOrInPlace_data();
    void recordsCopiedOrInPlace();
    void fileReachedThroughALinkIsNotLost();
    void fileUnderAnEarlierNameIsUsedWhereItIs();
    void fileReachedUnderTwoNamesIsNotLost_data();
    void fileReachedUnderTwoNamesIsNotLost();
    void differentFileAtTheDestination_data();
    void differentFileAtTheDestination();
    void walkOrderAndUnknownFiles();
    void cancelStopsAfterTheCurrentEntry();
    void dialogRunsOneSearch();

private:
    QString root() const { return TestEnvironment::tmpDir() + "/search"; }
    QString videos() const { return TestEnvironment::tmpDir() + "/videos"; }
    void runThread(ZMVVideoImporterThread &thread, bool copy);
};

void TestVideoFinder::initTestCase()
{
    // SQLite creates a missing database file but not the folder it lies in.
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    QVERIFY(openDatabase());
}

void TestVideoFinder::init()
{
    for (const char *table : {"purchases", "videos", "users", "configurations"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // fileReachedThroughALinkIsNotLost() leaves root() as a link to the video folder. The link
    // itself has to go first: removeRecursively() would work on the folder behind it, and mkpath()
    // below could not make a real folder in its place.
    for (const QString &link : {root(), TestEnvironment::tmpDir() + "/videolink"}) {
        if (QFileInfo(link).isSymLink())
            QFile::remove(link);
    }
    ::umount2(QFile::encodeName(root() + "/mounted").constData(), MNT_DETACH);
    // The bind mount is detached before this because deleting through it would reach the files of
    // videos(), and a folder in use as a mount point cannot be removed. The result of the unmount
    // is not checked, since usually nothing is mounted.
    QDir(root()).removeRecursively();
    QDir(videos()).removeRecursively();
    QDir().mkpath(root());

    exec(QStringLiteral("INSERT INTO configurations (path_videos) VALUES (?)"), {videos()});
    // The configurations table was emptied above, so max(rowid) is the row inserted just before.
    exec(QStringLiteral("INSERT INTO users (login, id_zel_user, id_configuration) VALUES ('ann', ?, ?)"),
         {User, scalar(QStringLiteral("SELECT max(rowid) FROM configurations"))});
    // Course 10 "Maya: bases" with videos 101 and 102 (hidden), course 20 with 201.
    exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, files) VALUES (?, 10, 'Maya: bases', '101;102')"), {User});
    exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, files) VALUES (?, 20, 'Blender', '201')"), {User});
    for (const QVariantList &video : {QVariantList{101, "Intro", 0}, QVariantList{102, "Suite", 1}, QVariantList{201, "Un", 0}})
        exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, hidden, expiryDate, ZMVPath) VALUES (?, ?, ?, ?, 1900000000, '')"),
             {User, video[0], video[1], video[2]});
    // Comes after the inserts, so that the rows exist when the manager takes up the user.
    ZMVPurchaseVideoManager::setUser(User);
}

// init() detaches a mount only before a following test, so one left by the last test is detached
// here.
void TestVideoFinder::cleanupTestCase()
{
    ::umount2(QFile::encodeName(root() + "/mounted").constData(), MNT_DETACH);
    ZMVPurchaseVideoManager::destroyInstance();
}

// Searches root() and blocks until the thread has ended. A failed check returns to the calling
// test, which then continues with its own checks.
void TestVideoFinder::runThread(ZMVVideoImporterThread &thread, bool copy)
{
    // Counted before start(), so a connection that the thread opens and leaves behind makes the
    // comparison after wait() fail.
    const int connections = QSqlDatabase::connectionNames().size();
    thread.rootPath = root();
    thread.copyToVideoFolder = copy;
    thread.start();
    QVERIFY(thread.wait(20000));
    // The thread's own database connection is gone with it.
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections);
}

// The course number comes from the folder and the video number from the file, each standing before
// the first " - ". In "7 - A - B/8 - C - D.zel" the later dashes belong to the titles, which gives
// 7 and 8.
void TestVideoFinder::identify_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("course");
    QTest::addColumn<uint>("file");
    QTest::newRow("program's naming") << "/v/10 - Maya bases/101 - Intro.zel" << true << 10u << 101u;
    QTest::newRow("titles with dashes") << "/v/7 - A - B/8 - C - D.zel" << true << 7u << 8u;
    QTest::newRow("no number on the folder") << "/v/Maya/101 - Intro.zel" << false << 0u << 0u;
    QTest::newRow("no separator") << "/v/10 - Maya/101.zel" << false << 0u << 0u;
    QTest::newRow("sign before the number") << "/v/10 - Maya/-101 - x.zel" << false << 0u << 0u;
    // 99999999999 is above 4294967295, the largest quint32, and must be refused instead of being
    // wrapped to some other number.
    QTest::newRow("number too large") << "/v/10 - Maya/99999999999 - x.zel" << false << 0u << 0u;
}

void TestVideoFinder::identify()
{
    QFETCH(QString, path);
    QFETCH(bool, known);
    quint32 course = 0, file = 0;
    QCOMPARE(ZMVVideoImporterThread::identify(path, &course, &file), known);
    if (known) {
        // QTEST reads the column with the type of its first argument, so the columns are declared
        // as uint to match quint32.
        QTEST(course, "course");
        QTEST(file, "file");
    }
}

void TestVideoFinder::recordsCopiedOrInPlace_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("known");        // the video's file before the search ("" none)
    QTest::addColumn<QString>("found");        // the file the search finds, under the search root or "dest"
    QTest::addColumn<QString>("expected");     // the recorded path afterwards: "found", "dest" or "known"
    QTest::addColumn<int>("count");

    QTest::newRow("copy, no file yet") << true << "" << "a/10 - Maya/101 - x.zel" << "dest" << 1;
    QTest::newRow("link, no file yet") << false << "" << "a/10 - Maya/101 - x.zel" << "found" << 1;
    QTest::newRow("copy, known file elsewhere") << true << "old/keep.zel" << "a/10 - Maya/101 - x.zel" << "dest" << 1;
    // Without copying, a video whose recorded file still exists keeps it and no signal is sent.
    // The row above shows the difference: with copying, a known file elsewhere gives way to the
    // copy at the destination.
    QTest::newRow("link, known file kept") << false << "old/keep.zel" << "a/10 - Maya/101 - x.zel" << "known" << 0;
    QTest::newRow("copy, already at its destination") << true << "" << "dest" << "dest" << 1;
    QTest::newRow("copy, known at destination") << true << "dest" << "a/10 - Maya/101 - x.zel" << "known" << 0;
}

void TestVideoFinder::recordsCopiedOrInPlace()
{
    QFETCH(bool, copy);
    QFETCH(QString, known);
    QFETCH(QString, found);
    QFETCH(QString, expected);
    QFETCH(int, count);

    const QString destination = videos() + "/10 - Maya bases/101 - Intro.zel";
    // Turns the words of the data rows into paths. Any other name, such as "old/keep.zel", lands
    // beside root(), where the search does not meet it. The word "known" is not handled here but
    // where the expected path is built.
    const auto resolve = [&](const QString &name) {
        if (name == QLatin1String("dest"))
            return destination;
        if (name == QLatin1String("found"))
            return root() + "/a/10 - Maya/101 - x.zel";
        return TestEnvironment::tmpDir() + "/" + name;
    };
    const QByteArray bytes("found-bytes");
    writeFile(found == QLatin1String("dest") ? destination : root() + "/" + found, bytes);
    if (!known.isEmpty()) {
        if (known != QLatin1String("dest"))
            writeFile(resolve(known), "known-bytes");
        else
            writeFile(destination, "known-bytes");
        // value() returns copies, so setting ZMVPath on the video changes nothing in the library
        // until setVideoPath() is called.
        ZMVPurchase course = manager()->purchases().value(10);
        ZMVVideoFile video = course.files.value(101);
        video.ZMVPath = resolve(known);
        manager()->setVideoPath(course, video);
    }
    if (found == QLatin1String("dest"))
        QDir().mkpath(root() + "/empty");

    ZMVVideoImporterThread thread;
    // QSignalSpy uses a direct connection, so signals from the worker are recorded without an
    // event loop. The count is read after wait() has returned.
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    // A file already at its destination is found by searching the video folder itself. runThread()
    // is tied to root(), so its steps are repeated here with another folder.
    const QString searchRoot = found == QLatin1String("dest") ? videos() : root();
    const int connections = QSqlDatabase::connectionNames().size();
    thread.rootPath = searchRoot;
    thread.copyToVideoFolder = copy;
    thread.start();
    QVERIFY(thread.wait(20000));
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections);

    QCOMPARE(recorded.size(), count);
    const QString path = expected == QLatin1String("known") ? resolve(known) : resolve(expected);
    QCOMPARE(libraryVideo(10, 101).ZMVPath, path);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 101", {User}).toString(), path);
    QVERIFY(QFile::exists(path));
    // For "known at destination" the count is 0, so the bytes are not compared there. In the other
    // copying rows the destination must hold the content of the found file, not that of the known
    // one.
    if (count == 1 && copy) {
        QFile file(destination);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
    // Recording a file in place must not even create the course folder.
    if (!copy)
        QVERIFY(!QFileInfo::exists(videos() + "/10 - Maya bases"));
}

void TestVideoFinder::fileUnderAnEarlierNameIsUsedWhereItIs()
{
    // Earlier builds dropped "!" from the names: a file they saved is found
    // in the video folder and used there, not copied again under the
    // current name.
    exec(QStringLiteral("UPDATE purchases SET title = 'Blender !' WHERE id = 20"));
    exec(QStringLiteral("UPDATE videos SET title = 'Un !' WHERE fileId = 201"));
    // The titles were changed directly in the tables, so the manager is dropped and given the user
    // again to work with the new ones.
    ZMVPurchaseVideoManager::destroyInstance();
    ZMVPurchaseVideoManager::setUser(User);
    // With "!" dropped, "Blender !" becomes "Blender " and "Un !" becomes "Un ", so the spaces
    // before the slash and before ".zel" are part of the names.
    const QString earlier = videos() + "/20 - Blender /201 - Un .zel";
    writeFile(earlier, "earlier-bytes");

    ZMVVideoImporterThread thread;
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    thread.rootPath = videos();
    thread.copyToVideoFolder = true;
    thread.start();
    QVERIFY(thread.wait(20000));
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(libraryVideo(20, 201).ZMVPath, earlier);
    QVERIFY(!QFileInfo::exists(videos() + "/20 - Blender !"));
}

void TestVideoFinder::fileReachedThroughALinkIsNotLost()
{
    // The video folder is set through a link and the search runs over the
    // real folder: the file found is the one at its destination.
    const QString link = TestEnvironment::tmpDir() + "/videolink";
    const QString real = videos() + "/10 - Maya bases/101 - Intro.zel";
    writeFile(real, "only-copy");
    QFile::remove(link);
    QVERIFY(QFile::link(videos(), link));
    exec(QStringLiteral("UPDATE configurations SET path_videos = ?"), {link});
    // init() has made root() a real folder, and QFile::link() fails when the name is taken.
    QDir(root()).removeRecursively();
    QVERIFY(QFile::link(videos(), root()));

    ZMVVideoImporterThread thread;
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    runThread(thread, true);
    QCOMPARE(recorded.size(), 1);
    // The search sees the file below root(), while the recorded path is spelled with the
    // configured link. Both lead to one file, so copying would open the source itself for writing.
    QCOMPARE(libraryVideo(10, 101).ZMVPath, link + "/10 - Maya bases/101 - Intro.zel");
    QFile file(real);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("only-copy"));
}

void TestVideoFinder::fileReachedUnderTwoNamesIsNotLost_data()
{
    QTest::addColumn<bool>("bindMount");
    QTest::newRow("second name of the file (hard link)") << false;
    QTest::newRow("video folder mounted a second time") << true;
}

void TestVideoFinder::fileReachedUnderTwoNamesIsNotLost()
{
    // The search finds the very file that lies at its destination, under a
    // name that no path comparison matches: it is recorded where it is.
    QFETCH(bool, bindMount);
    const QString destination = videos() + "/10 - Maya bases/101 - Intro.zel";
    writeFile(destination, "only-copy");
    // Kept to show at the end that the destination is still the same file and not a new one with
    // equal bytes.
    const ino_t before = inode(destination);
    if (bindMount) {
        const QString mounted = root() + "/mounted";
        QDir().mkpath(mounted);
        if (::mount(QFile::encodeName(videos()).constData(), QFile::encodeName(mounted).constData(), nullptr,
                    MS_BIND, nullptr) != 0)
            QSKIP("no permission to mount a folder here");
    } else {
        QDir().mkpath(root() + "/10 - Maya bases");
        // The search will meet this second name below root(). The path differs from the
        // destination, but both names share one inode.
        QCOMPARE(::link(QFile::encodeName(destination).constData(),
                        QFile::encodeName(root() + "/10 - Maya bases/101 - Intro.zel").constData()),
                 0);
    }

    ZMVVideoImporterThread thread;
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    runThread(thread, true);
    // Detached before the remaining checks, so that a failing one cannot leave the folder mounted.
    if (bindMount)
        QCOMPARE(::umount2(QFile::encodeName(root() + "/mounted").constData(), MNT_DETACH), 0);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(libraryVideo(10, 101).ZMVPath, destination);
    QCOMPARE(readFile(destination), QByteArray("only-copy"));
    QCOMPARE(inode(destination), before);
}

void TestVideoFinder::differentFileAtTheDestination_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("replaced by the complete copy") << false;
    QTest::newRow("kept when the disk is full") << true;
}

void TestVideoFinder::differentFileAtTheDestination()
{
    QFETCH(bool, diskFull);
    const QString destination = videos() + "/10 - Maya bases/101 - Intro.zel";
    const QString found = root() + "/a/10 - Maya/101 - x.zel";
    const QByteArray other(4096, 'o');
    // The sizes fit the limit below: 4096 bytes pass under 1048576, while the 2097152 bytes of the
    // found file do not, so its copy breaks off part of the way.
    const QByteArray bytes(2 * 1024 * 1024, 'f');
    writeFile(destination, other);
    writeFile(found, bytes);

    ZMVVideoImporterThread thread;
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    {
        // The limit starts after both files are written and ends with this block, so it covers the
        // search alone.
        FileSizeLimit limit(diskFull ? 1024 * 1024 : RLIM_INFINITY);
        QVERIFY(limit.isActive());
        runThread(thread, true);
    }
    // One signal in both rows: a failed copy still records the video, with the found file as its
    // path.
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(readFile(found), bytes);
    QCOMPARE(readFile(destination), diskFull ? other : bytes);
    // The found file stays the video's file when it could not be copied.
    QCOMPARE(libraryVideo(10, 101).ZMVPath, diskFull ? found : destination);
    // No piece of a copy is left behind.
    QCOMPARE(QDir(videos() + "/10 - Maya bases").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"101 - Intro.zel"});
}

void TestVideoFinder::walkOrderAndUnknownFiles()
{
    // Written before the files in "a" but expected after them, so the order comes from the walk
    // and not from the time of creation.
    writeFile(root() + "/b/20 - Blender/201 - Un.zel");
    writeFile(root() + "/a/10 - Maya/102 - Suite.zel");
    writeFile(root() + "/a/10 - Maya/101 - Intro.ZEL");           // not a course file ending
    writeFile(root() + "/a/10 - Maya/999 - Autre.zel");           // not a video of the course
    writeFile(root() + "/a/30 - Inconnu/301 - x.zel");            // not a course of the library
    writeFile(root() + "/a/10 - Maya/notes.txt");
    // Links to a folder and to a file outside the tree are not followed.
    const QString outside = TestEnvironment::tmpDir() + "/outside";
    writeFile(outside + "/10 - Maya/101 - Intro.zel");
    QVERIFY(QFile::link(outside, root() + "/a/link"));
    QDir().mkpath(root() + "/b/10 - Maya");
    QVERIFY(QFile::link(outside + "/10 - Maya/101 - Intro.zel", root() + "/b/10 - Maya/101 - Intro.zel"));

    QStringList order;
    ZMVVideoImporterThread thread;
    // The slot has to run in the worker at the moment of the signal, as a queued call would wait
    // until the search is over. Each call reads the library again and appends the videos that have
    // gained a path since the last one.
    connect(&thread, &ZMVVideoImporterThread::newVideoImported, this, [&] {
        const QMap<qint32, ZMVPurchase> library = manager()->purchases();
        for (const ZMVPurchase &course : library) {
            for (const ZMVVideoFile &video : course.files) {
                if (!video.ZMVPath.isEmpty() && !order.contains(QString::number(video.fileId)))
                    order << QString::number(video.fileId);
            }
        }
    }, Qt::DirectConnection);
    runThread(thread, false);

    QCOMPARE(order, (QStringList{"102", "201"}));
    // Neither the ".ZEL" file nor the links leading outside the tree may supply a path for 101.
    QCOMPARE(libraryVideo(10, 101).ZMVPath, QString());
    // A hidden video that was found is shown again.
    QCOMPARE(libraryVideo(10, 102).hidden, false);
    QCOMPARE(scalar("SELECT hidden FROM videos WHERE id_user = ? AND fileId = 102", {User}).toInt(), 0);
    QVERIFY(!QFileInfo::exists(videos()));
}

void TestVideoFinder::cancelStopsAfterTheCurrentEntry()
{
    writeFile(root() + "/10 - Maya/101 - Intro.zel");
    writeFile(root() + "/10 - Maya/102 - Suite.zel");
    writeFile(root() + "/20 - Blender/201 - Un.zel");

    {
        ZMVVideoImporterThread thread;
        // Set before start(), so this also shows that starting the thread does not reset the flag.
        thread.cancelRequested = true;
        QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
        runThread(thread, false);
        QCOMPARE(recorded.size(), 0);
    }
    ZMVVideoImporterThread thread;
    QSignalSpy recorded(&thread, &ZMVVideoImporterThread::newVideoImported);
    // The flag is raised while the worker is still emitting the signal, hence before it goes on to
    // 102.
    connect(&thread, &ZMVVideoImporterThread::newVideoImported, this, [&] { thread.cancelRequested = true; },
            Qt::DirectConnection);
    runThread(thread, false);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(libraryVideo(10, 101).ZMVPath, root() + "/10 - Maya/101 - Intro.zel");
    QCOMPARE(libraryVideo(10, 102).ZMVPath, QString());
}

void TestVideoFinder::dialogRunsOneSearch()
{
    writeFile(root() + "/10 - Maya/101 - Intro.zel");
    writeFile(root() + "/20 - Blender/201 - Un.zel");

    ZMVVideoImporter dialog(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto *launch = dialog.findChild<QPushButton *>("buttonLaunch");
    auto *cancel = dialog.findChild<QPushButton *>("buttonCancel");
    dialog.show();
    QVERIFY(!launch->isEnabled());
    dialog.setSearchFolder(root() + "/gone");
    QVERIFY(!launch->isEnabled());
    dialog.setSearchFolder(root());
    QVERIFY(launch->isEnabled());
    // Without copying, the paths checked at the end lie below root().
    dialog.findChild<QCheckBox *>("checkboxCopy")->setChecked(false);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());

    launch->click();
    QVERIFY(!launch->isEnabled());
    // The macro keeps the event loop running, which lets signals from the search thread reach the
    // dialog. The button's new text marks the end of the search.
    QTRY_COMPARE_WITH_TIMEOUT(cancel->text(), QStringLiteral("FERMER"), 20000);
    QCOMPARE(dialog.findChild<QLabel *>("labelSize")->text(), QStringLiteral("2"));
    QVERIFY(dialog.searcher()->isFinished());
    // One dialog serves one search: starting and choosing a folder both stay disabled once it has
    // finished.
    QVERIFY(!launch->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton *>("buttonParcourir")->isEnabled());
    QCOMPARE(libraryVideo(20, 201).ZMVPath, root() + "/20 - Blender/201 - Un.zel");

    cancel->click();
    QVERIFY(!dialog.isVisible());
}

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestVideoFinder)
#include "tst_videofinder.moc"

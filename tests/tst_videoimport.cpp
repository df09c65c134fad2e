/*
 * Tests the dialog that takes over the videos of an older player: it finds the user's database in
 * that player's store, adds up the file sizes, copies the files into the video folder, records
 * them and removes the old copies. OldStore builds such a store on disk, and init() removes those
 * of earlier tests. A test goes through the dialog in a fixed order: hasDataToImport() to read the
 * store, calcNeeded() for the space, then onClickYes() or onClickNo(). Afterwards it compares
 * table rows, files and labels. One test goes on to synchronise with a local store process and
 * checks that the imported paths remain.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <unistd.h>
#include "FileSizeLimit.h"
#include "LocalStoreProcess.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVVideoImportDialog.h"

namespace {

using TestDatabase::scalar;

// On failure the statement's text is reported, and the calling test still runs on, because the
// macro returns from this function alone.
void exec(const QString &sql, const QVariantList &values = {})
{
    QVERIFY2(TestDatabase::exec(sql, values), qPrintable(sql));
}

const QString WebUser = QStringLiteral("4242");

// The number of bytes written is compared with the size, since the tests depend on exact sizes
// down to a single byte.
void writeFile(const QString &path, qint64 size, char fill = 'v')
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, fill)) == size);
}

// The older player's store: <appData>/<folder>/Local Store/<dbName> with its
// "purchase" and "video" tables, files under "Local Store/zel".
class OldStore
{
public:
    // The default database name ends in "-4242", the plain form of WebUser, so a store built
    // without arguments belongs to the user set in init().
    OldStore(const QString &folder = QStringLiteral("ZelvanePlayer.1A2B"),
             const QString &dbName = QStringLiteral("abc-4242.sqlite"))
        : root(appDataFolder() + "/" + folder), zel(root + "/Local Store/zel")
    {
        // Making "zel" also makes "Local Store" above it, where SQLite then creates the database
        // file.
        QDir().mkpath(zel);
        const QString connection = QStringLiteral("fixture");
        {
            // The database handle and the queries must be gone before removeDatabase(), as Qt
            // cannot close a connection that is still in use. The inner block ends their lifetime
            // in time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(root + "/Local Store/" + dbName);
            db.open();
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE purchase (id INTEGER, title TEXT, other TEXT)"));
            QSqlQuery(db).exec(QStringLiteral(
                "CREATE TABLE video (id INTEGER, zelPath TEXT, title TEXT, hidden INTEGER, mivID INTEGER)"));
        }
        QSqlDatabase::removeDatabase(connection);
        m_db = root + "/Local Store/" + dbName;
    }

    void course(int id, const QString &title) { run("INSERT INTO purchase (id, title) VALUES (?, ?)", {id, title}); }

    // A video whose file (of the given size, -1 for none) lies in "zel".
    QString video(int courseId, int id, const QString &title, qint64 size, bool hidden = false)
    {
        // The row is written for size -1 too, which gives a video whose recorded file does not
        // exist.
        const QString path = zel + QStringLiteral("/%1.zel").arg(id);
        // The fill letter depends on the id, so that files can be told apart: 101 % 26 is 23 and
        // gives "x", 102 gives "y".
        if (size >= 0)
            writeFile(path, size, char('a' + id % 26));
        videoAt(courseId, id, title, path, hidden);
        return path;
    }

    // Stores the path exactly as given and creates no file, so it can name a place outside the
    // store, a link or a path with "..". The course id goes into mivID.
    void videoAt(int courseId, int id, const QString &title, const QString &path, bool hidden = false)
    {
        run("INSERT INTO video (id, zelPath, title, hidden, mivID) VALUES (?, ?, ?, ?, ?)",
            {id, path, title, hidden ? 1 : 0, courseId});
    }

    // root is declared before zel because members are initialised in this order and zel is built
    // from root.
    const QString root;
    const QString zel;

private:
    // Opens and closes a connection for each statement, so that the fixture holds no connection to
    // the database when the dialog opens it. Values are bound in the order of the question marks.
    void run(const char *sql, const QVariantList &values)
    {
        const QString connection = QStringLiteral("fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(m_db);
            db.open();
            QSqlQuery query(db);
            query.prepare(QString::fromLatin1(sql));
            for (const QVariant &value : values)
                query.addBindValue(value);
            query.exec();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QString m_db;
};

} // namespace

class TestVideoImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void importCopiesRecordsAndRemovesOldCopies();
    void firstSynchronisationKeepsTheImport();
    void offeredOnlyOnce();
    void findsTheUsersDatabase_data();
    void findsTheUsersDatabase();
    void fadeInShowsTheNeededSpaceAndFadeOutCloses();
    void neededSpace_data();
    void neededSpace();
    void importsVideosWhereverTheyLie();
    void videoFolderInsideTheOldStoreKeepsTheSource();
    void oldFileReachedUnderTwoNamesIsKept();
    void fullDiskKeepsBothFiles();
    void namesFilesAsDownloadsDo_data();
    void namesFilesAsDownloadsDo();

private:
    QString videos() const { return TestEnvironment::tmpDir() + "/videos"; }
};

void TestVideoImport::initTestCase()
{
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    QVERIFY(openDatabase());
}

void TestVideoImport::init()
{
    for (const char *table : {"purchases", "videos", "users", "configurations"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The older player's folders of the previous test.
    for (const QString &name : QDir(appDataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Ignores case because findsTheUsersDatabase() also creates "zelvaneplayer.8F2A". A folder
        // left behind could be found by the dialog of the next test.
        if (name.contains(QLatin1String("ZelvanePlayer"), Qt::CaseInsensitive))
            QDir(appDataFolder() + "/" + name).removeRecursively();
    }
    QDir(videos()).removeRecursively();
    QDir(TestEnvironment::tmpDir() + "/private").removeRecursively();

    exec(QStringLiteral("INSERT INTO configurations (path_videos) VALUES (?)"), {videos()});
    const QVariant configuration = scalar(QStringLiteral("SELECT max(rowid) FROM configurations"));
    // The user row holds the scrambled id and the old database's file name the plain one, so the
    // dialog has to match two forms of the same id.
    exec(QStringLiteral("INSERT INTO users (login, id_zel_user, id_configuration) VALUES ('ann', ?, ?)"),
         {scrambleText(WebUser), configuration});
    ZMVPurchaseVideoManager::setUser(scrambleText(WebUser));
}

void TestVideoImport::cleanupTestCase()
{
    ZMVPurchaseVideoManager::destroyInstance();
}

void TestVideoImport::importCopiesRecordsAndRemovesOldCopies()
{
    OldStore old;
    old.course(10, QStringLiteral("Maya : les bases"));
    const QString good = old.video(10, 101, QStringLiteral("Intro"), 4000, true);
    // 3000 bytes is still too short to be imported, while the 3001 bytes of video 111 are enough,
    // so these two mark the limit.
    const QString small = old.video(10, 102, QStringLiteral("Trop court"), 3000);
    old.video(10, 103, QStringLiteral("Disparue"), -1);
    old.course(11, QStringLiteral("Blender"));
    const QString edge = old.video(11, 111, QStringLiteral("Juste assez"), 3001);
    old.course(12, QStringLiteral("Rien de bon"));
    // Course 12 has a file, though too small, and gets a row with an empty list. Course 13 below
    // has no file at all and gets no row.
    old.video(12, 121, QStringLiteral("Petite"), 100);
    old.course(13, QStringLiteral("Sans fichier"));
    old.video(13, 131, QStringLiteral("Absente"), -1);
    // No row of the old database names this file, so the import must leave it alone.
    const QString unrelated = old.zel + "/unrelated.zel";
    writeFile(unrelated, 5000);

    // Rows the library already holds are updated, not doubled.
    exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, files) VALUES (?, 11, 'Blender', '999')"),
         {scrambleText(WebUser)});
    exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, ZMVPath, alreadySeen, hidden) VALUES (?, 111, 't', '/x', 70, 1)"),
         {scrambleText(WebUser)});
    // The same file id under another user shows that the import limits its updates to the current
    // user.
    exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, ZMVPath) VALUES ('someone', 101, 't', '/other')"));

    // Read now because the import removes this file after copying it.
    const QByteArray goodBytes = [&] { QFile f(good); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    QVERIFY(!ZMVVideoImportDialog::alreadyImported());
    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    // Reading the old database must leave no connection named "user" behind and must not close the
    // program's own one.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("user")));
    QVERIFY(isDatabaseOpen());

    dialog.show();
    // The sum also covers the two files too short to import: 10101 / 1024 is 9 with 885 left over,
    // shown as "9 Ko", so the result is cut off and not rounded.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    // 4000 + 3000 + 3001 + 100 bytes
    QCOMPARE(dialog.findChild<QLabel *>("labelSize")->text(), QStringLiteral("9 Ko"));
    // The checks follow at once, so the slot must have finished copying, recording and removing
    // when it returns.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));

    const QString user = scrambleText(WebUser);
    // Dropping the colon from "Maya : les bases" leaves the spaces on both sides of it, hence two
    // in a row.
    const QString maya = videos() + "/10 - Maya  les bases";
    const QString copied = maya + "/101 - Intro.zel";
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id_user = ? AND id = 10", {user}).toString(), QStringLiteral("101"));
    // The list is replaced and not extended: the former "999" is gone.
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id_user = ? AND id = 11", {user}).toString(), QStringLiteral("111"));
    QCOMPARE(scalar("SELECT count(*) FROM purchases WHERE id_user = ? AND id = 11", {user}).toInt(), 1);
    QCOMPARE(scalar("SELECT count(*) FROM purchases WHERE id_user = ? AND id = 12 AND files = ''", {user}).toInt(), 1);
    QCOMPARE(scalar("SELECT count(*) FROM purchases WHERE id_user = ? AND id = 13", {user}).toInt(), 0);

    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 101", {user}).toString(), copied);
    QCOMPARE(scalar("SELECT hidden FROM videos WHERE id_user = ? AND fileId = 101", {user}).toInt(), 1);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 111", {user}).toString(),
             videos() + "/11 - Blender/111 - Juste assez.zel");
    // The existing row starts afresh: 70 becomes 0, and hidden takes the old store's value instead
    // of the 1 it had.
    QCOMPARE(scalar("SELECT alreadySeen FROM videos WHERE id_user = ? AND fileId = 111", {user}).toInt(), 0);
    QCOMPARE(scalar("SELECT hidden FROM videos WHERE id_user = ? AND fileId = 111", {user}).toInt(), 0);
    QCOMPARE(scalar("SELECT count(*) FROM videos WHERE id_user = ? AND fileId IN (102, 121)", {user}).toInt(), 0);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = 'someone'").toString(), QStringLiteral("/other"));

    // The copy holds the old file's bytes; copied sources are gone, the rest stays.
    QFile copy(copied);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), goodBytes);
    QVERIFY(!QFile::exists(good));
    QVERIFY(!QFile::exists(edge));
    QVERIFY(QFile::exists(small));
    QVERIFY(QFile::exists(unrelated));
    QVERIFY(!QFile::exists(maya + "/102 - Trop court.zel"));
    QVERIFY(!QFileInfo::exists(videos() + "/12 - Rien de bon"));
    // The end is reached even though some videos were skipped.
    QCOMPARE(dialog.findChild<QLabel *>("progressText")->text(), QStringLiteral("100%"));
}

// The import records no expiry for its videos; the first synchronisation
// with the store, which sends some videos without an expiry and one with a
// date, keeps every imported file recorded.
void TestVideoImport::firstSynchronisationKeepsTheImport()
{
    LocalStoreProcess store;
    QVERIFY(store.start());
    QVERIFY(store.writeClientSettings());
    const QString session = store.signIn();
    QVERIFY(!session.isEmpty());

    // The store's demo account (id 1001) signs in on this computer.
    const QString user = scrambleText(QStringLiteral("1001"));
    // The row and the manager both move to the demo account, so that the dialog looks for a
    // database name ending in 1001.
    exec(QStringLiteral("UPDATE users SET id_zel_user = ?"), { user });
    ZMVPurchaseVideoManager::setUser(user);
    OldStore old(QStringLiteral("ZelvanePlayer.1A2B"), QStringLiteral("abc-1001.sqlite"));
    old.course(101, QStringLiteral("Calques")); // no expiry in the store
    old.video(101, 1011, QStringLiteral("Introduction"), 4000);
    old.video(101, 1013, QStringLiteral("Troisième"), 4000, true);
    old.course(104, QStringLiteral("Lumière")); // 1041 expires in 2035, 1042 never
    old.video(104, 1041, QStringLiteral("Introduction"), 4000);
    old.video(104, 1042, QStringLiteral("Suite"), 4000);

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));
    const QList<quint32> imported { 1011, 1013, 1041, 1042 };
    QHash<quint32, QString> paths;
    for (quint32 fileId : imported) {
        paths.insert(
                fileId,
                scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = ?", { user, fileId }).toString());
        // A video without a row gives an empty path, for which exists() is false, so this also
        // proves that the row was written.
        QVERIFY(QFile::exists(paths.value(fileId)));
    }

    ZMVHTTPRequest::setLogin(QLatin1String(LocalStoreProcess::kDemoLogin));
    ZMVHTTPRequest::setPassword(QLatin1String(LocalStoreProcess::kDemoPassword));
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setSession(session);
    // The spy is connected before the update starts, so that it cannot miss the signal. wait()
    // runs the event loop that the update needs.
    QSignalSpy ended(manager, &ZMVPurchaseVideoManager::updateEnded);
    manager->startUpdate();
    QVERIFY(ended.wait(15000));
    // The signal alone is not taken as the end: the library is read once isRunning() is false as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 15000);

    // Every imported video keeps its file, in memory and in its row; only the
    // videos never imported are left to download.
    const QMap<qint32, ZMVPurchase> library = manager->purchases();
    // Two videos of course 101 were imported, and the synchronisation adds the others the store
    // lists, five in all.
    QCOMPARE(library.value(101).files.size(), 5);
    QCOMPARE(library.value(104).files.size(), 2);
    for (qint32 courseId : { 101, 104 }) {
        for (const ZMVVideoFile &video : library.value(courseId).files) {
            // For a video that was not imported, paths.value() is empty, so this line also demands
            // that it has no path.
            QCOMPARE(video.ZMVPath, paths.value(video.fileId));
            QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = ?", { user, video.fileId })
                             .toString(),
                     paths.value(video.fileId));
        }
    }
    // The hidden mark came from the old store and must outlast the synchronisation.
    QVERIFY(library.value(101).files.value(1013).hidden);

    ZMVHTTPRequest::clearCredentials();
    // The manager goes while the store process is still running, and the pool is waited for before
    // the settings are removed, so no task is left working with them.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    QSettings(settingsFilePath(), QSettings::IniFormat).remove(QStringLiteral("service"));
}

void TestVideoImport::offeredOnlyOnce()
{
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    old.video(10, 101, QStringLiteral("Intro"), 4000);

    QVERIFY(!ZMVVideoImportDialog::alreadyImported());
    {
        // The user answers "NON MERCI".
        ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
        QVERIFY(dialog.hasDataToImport());
        // Refusing leaves the library empty, and the offer counts as made from then on.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickNo"));
    }
    QVERIFY(ZMVVideoImportDialog::alreadyImported());
    QCOMPARE(scalar("SELECT count(*) FROM purchases").toInt(), 0);

    // A user without a configuration row is never offered the import.
    exec(QStringLiteral("UPDATE users SET id_configuration = NULL"));
    // With the flag back at 0, the missing configuration is the one reason left for
    // alreadyImported() to be true.
    exec(QStringLiteral("UPDATE configurations SET already_imported = 0"));
    QVERIFY(ZMVVideoImportDialog::alreadyImported());
    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(!dialog.hasDataToImport());
    // The user no longer points to this row, so asking for data must not mark it.
    QCOMPARE(scalar("SELECT already_imported FROM configurations").toInt(), 0);
}

// The user id is the text between the first hyphen and ".sqlite", or the whole base name without a
// hyphen. "a-b-4242" therefore yields "b-4242" and does not match. The folder name needs
// "ZelvanePlayer" somewhere in it, in exactly this case.
void TestVideoImport::findsTheUsersDatabase_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("found");
    QTest::newRow("prefix and hyphen") << "ZelvanePlayer.8F2A" << "abc-4242.sqlite" << true;
    QTest::newRow("no hyphen, whole base name") << "ZelvanePlayer" << "4242.sqlite" << true;
    QTest::newRow("text after first hyphen") << "ZelvanePlayer" << "a-b-4242.sqlite" << false;
    QTest::newRow("another user") << "ZelvanePlayer" << "abc-4243.sqlite" << false;
    QTest::newRow("other suffix") << "ZelvanePlayer" << "abc-4242.sqlite.bak" << false;
    QTest::newRow("folder in lower case") << "zelvaneplayer.8F2A" << "abc-4242.sqlite" << false;
    QTest::newRow("name inside folder name") << "com.ZelvanePlayer.x" << "abc-4242.sqlite" << true;
}

void TestVideoImport::findsTheUsersDatabase()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, found);
    OldStore old(folder, file);
    old.course(10, QStringLiteral("Cours"));
    old.video(10, 101, QStringLiteral("Intro"), 4000);

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QCOMPARE(dialog.hasDataToImport(), found);
    // No button was pressed, yet the offer counts as made whether or not a database was found.
    QVERIFY(ZMVVideoImportDialog::alreadyImported());
}

void TestVideoImport::fadeInShowsTheNeededSpaceAndFadeOutCloses()
{
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    old.video(10, 101, QStringLiteral("Intro"), 2048);

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    // The dialog starts fully transparent, so show() alone reveals nothing until fade(true) runs.
    QCOMPARE(dialog.windowOpacity(), 0.0);
    dialog.show();
    dialog.fade(true);
    auto *size = dialog.findChild<QLabel *>("labelSize");
    // calcNeeded() is not called by the test: the size appears by itself, and the opacity must be
    // 1.0 by then, so it is worked out once the fade has ended. 2048 / 1024 gives "2 Ko".
    QTRY_COMPARE_WITH_TIMEOUT(size->text(), QStringLiteral("2 Ko"), 5000);
    QCOMPARE(dialog.windowOpacity(), 1.0);

    // Escape must not close the dialog, since the user is meant to answer with a button.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickNo"));
    // The answer starts a fade-out and the window is hidden some time later, so this has to wait
    // with the event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
    QCOMPARE(scalar("SELECT count(*) FROM purchases").toInt(), 0);
}

// The unit changes above 1024, not at it: 1024 is still given in bytes, and 1025 / 1024 is cut to
// 1. The progress bar's maximum is the same number as in the text, counted in the unit shown.
void TestVideoImport::neededSpace_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::newRow("bytes up to 1024") << qint64(1024) << "1024 Octets" << 1024;
    QTest::newRow("kilobytes") << qint64(1025) << "1 Ko" << 1;
    QTest::newRow("5 Mo") << qint64(5 * 1024 * 1024) << "5 Mo" << 5;
}

void TestVideoImport::neededSpace()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QFETCH(int, maximum);
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    const QString path = old.video(10, 101, QStringLiteral("Intro"), 0);
    QFile file(path);
    // Growing an empty file sets the size without writing any data.
    QVERIFY(file.resize(size));

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    QCOMPARE(dialog.findChild<QLabel *>("labelSize")->text(), text);
    QCOMPARE(dialog.findChild<QProgressBar *>("progressBar")->maximum(), maximum);
}

void TestVideoImport::importsVideosWhereverTheyLie()
{
    // The older player let its users choose their video folder: a video
    // whose file lies outside its store is imported too, and that file stays
    // where it is, named directly, through "..", or through a link inside
    // the store's video folder. Only old copies inside that folder go.
    OldStore old;
    const QString privateFolder = TestEnvironment::tmpDir() + "/private";
    for (const char *name : { "direct.zel", "climbed.zel", "linked.zel" })
        writeFile(privateFolder + "/" + name, 5000);
    // The link lies inside the store's folder and its file outside, so the place of the link must
    // not decide whether that file is removed.
    QVERIFY(QFile::link(privateFolder + "/linked.zel", old.zel + "/link.zel"));
    old.course(10, QStringLiteral("Cours"));
    const QString inside = old.video(10, 101, QStringLiteral("Dedans"), 4000);
    old.videoAt(10, 102, QStringLiteral("Ailleurs"), privateFolder + "/direct.zel");
    // The text of this path begins with the store's folder although it leads out of it, so
    // comparing the beginnings of paths would wrongly take the file for an old copy.
    old.videoAt(10, 103, QStringLiteral("Remonte"),
                old.zel + "/" + QDir(old.zel).relativeFilePath(privateFolder + "/climbed.zel"));
    old.videoAt(10, 104, QStringLiteral("Lien"), old.zel + "/link.zel");
    // Names that try to climb out of the video folder.
    old.course(20, QStringLiteral("/../../escape"));
    old.video(20, 201, QStringLiteral("../../../../outside"), 4000);

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    // 4000 + 3 * 5000 + 4000 is 23000 bytes, and 23000 / 1024 is cut to 22. The link counts with
    // the size of the file behind it.
    QCOMPARE(dialog.findChild<QLabel *>("labelSize")->text(), QStringLiteral("22 Ko"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));

    const QString user = scrambleText(WebUser);
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id_user = ? AND id = 10", { user }).toString(),
             QStringLiteral("101;102;103;104"));
    const QStringList titles = { "Dedans", "Ailleurs", "Remonte", "Lien" };
    for (int i = 0; i < titles.size(); ++i) {
        const QString copy = videos() + QStringLiteral("/10 - Cours/%1 - %2.zel").arg(101 + i).arg(titles.at(i));
        QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = ?", { user, 101 + i }).toString(),
                 copy);
        // The video reached through the link has the full 5000 bytes at its destination as well.
        QCOMPARE(QFileInfo(copy).size(), qint64(i == 0 ? 4000 : 5000));
    }
    // Of the four files of course 10 this one lies inside the store's folder, so it goes after the
    // copy, while the three private ones must still be there.
    QVERIFY(!QFile::exists(inside));
    QCOMPARE(QDir(privateFolder).entryList(QDir::Files | QDir::NoDotAndDotDot),
             (QStringList { "climbed.zel", "direct.zel", "linked.zel" }));
    for (const QString &name : QDir(privateFolder).entryList(QDir::Files | QDir::NoDotAndDotDot))
        QCOMPARE(QFileInfo(privateFolder + "/" + name).size(), qint64(5000));

    const QString stored = scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 201", {user}).toString();
    // The slashes are dropped and the dots stay: "/../../escape" becomes "....escape", and the
    // four ".." before "outside" become eight dots. Without slashes the names cannot lead to
    // another folder.
    QCOMPARE(stored, videos() + "/20 - ....escape/201 - ........outside.zel");
    QVERIFY(QFile::exists(stored));
    QCOMPARE(QDir(videos()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList { "10 - Cours", "20 - ....escape" }));
}

void TestVideoImport::videoFolderInsideTheOldStoreKeepsTheSource()
{
    // The old file already lies where the copy would go: it is neither
    // truncated nor removed.
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    // The folder and file are named as the import would name them, so once the video folder is set
    // to "zel", source and destination are the same path.
    const QString source = old.zel + "/10 - Cours/101 - Intro.zel";
    writeFile(source, 4000);
    old.videoAt(10, 101, QStringLiteral("Intro"), source);
    exec(QStringLiteral("UPDATE configurations SET path_videos = ?"), {old.zel});

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));
    // Opening the destination for writing would have emptied the source, and removing the source
    // afterwards would have deleted the one file there is.
    QCOMPARE(QFileInfo(source).size(), qint64(4000));
}

void TestVideoImport::oldFileReachedUnderTwoNamesIsKept()
{
    // The old file is also reachable at its destination under another name
    // (a second link to the same file): it is recorded there, neither
    // truncated nor removed.
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    const QString source = old.video(10, 101, QStringLiteral("Intro"), 4000);
    const QString target = videos() + "/10 - Cours/101 - Intro.zel";
    QDir().mkpath(videos() + "/10 - Cours");
    // Both names share the same data, so writing to the target would also empty the source,
    // although the two paths differ.
    QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()), 0);

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));

    QCOMPARE(QFileInfo(target).size(), qint64(4000));
    QCOMPARE(QFileInfo(source).size(), qint64(4000));
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 101", {scrambleText(WebUser)}).toString(),
             target);
}

void TestVideoImport::fullDiskKeepsBothFiles()
{
    // A copy that fails half-way (the disk is full) leaves the file already
    // at the destination and the old file as they were, and nothing behind.
    OldStore old;
    old.course(10, QStringLiteral("Cours"));
    // At 2097152 bytes the file is above the limit of 1048576 set below, so its copy starts and
    // breaks off part of the way.
    const QString source = old.video(10, 101, QStringLiteral("Intro"), 2 * 1024 * 1024);
    const QString target = videos() + "/10 - Cours/101 - Intro.zel";
    writeFile(target, 5000, 'o');

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    {
        // Set around the import alone, after both files have been written in full.
        FileSizeLimit limit(1024 * 1024);
        QVERIFY(limit.isActive());
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));
    }

    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The source is filled with "x" and the target with "o", so any byte of a broken copy would
    // show here.
    QCOMPARE(kept.readAll(), QByteArray(5000, 'o'));
    QCOMPARE(QFileInfo(source).size(), qint64(2 * 1024 * 1024));
    // Hidden files are listed too, so a partial copy under a name starting with a dot would be
    // noticed.
    QCOMPARE(QDir(videos() + "/10 - Cours").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"101 - Intro.zel"});
    const QString user = scrambleText(WebUser);
    QCOMPARE(scalar("SELECT count(*) FROM videos WHERE id_user = ? AND fileId = 101", {user}).toInt(), 0);
    // QCOMPARE treats a null and an empty string as equal, so a course row with an empty list
    // passes here.
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id_user = ? AND id = 10", {user}).toString(), QString());
}

void TestVideoImport::namesFilesAsDownloadsDo_data()
{
    QTest::addColumn<QString>("courseTitle");
    QTest::addColumn<QString>("videoTitle");
    QTest::addColumn<QString>("earlierName");   // where an earlier build put the old file too ("" nowhere)
    QTest::addColumn<QString>("expected");      // under the video folder

    QTest::newRow("only the ten characters go")
        << "Cœur de l’image !" << "a|b<c>d?e:f/g\\h*i'j\"k  —  l`m" << ""
        << "10 - Cœur de l’image !/101 - abcdefghijk  —  l`m.zel";
    QTest::newRow("nothing left falls back to the id") << "???" << ".." << "" << "10 - 10/101 - 101.zel";
    // The earlier naming dropped "œ", the typographic apostrophe and "!" and joined double spaces:
    // "Deux  blancs !" became "Deux blancs " with a space at its end.
    QTest::newRow("file under an earlier build's name")
        << "Cœur de l’image !" << "Deux  blancs !" << "10 - Cur de limage /101 - Deux blancs .zel"
        << "10 - Cur de limage /101 - Deux blancs .zel";
}

void TestVideoImport::namesFilesAsDownloadsDo()
{
    QFETCH(QString, courseTitle);
    QFETCH(QString, videoTitle);
    QFETCH(QString, earlierName);
    QFETCH(QString, expected);

    OldStore old;
    old.course(10, courseTitle);
    const QString source = old.video(10, 101, videoTitle, 4000);
    if (!earlierName.isEmpty()) {
        // The old file is also the one an earlier build recorded in the video
        // folder: it is used there, neither copied again nor removed.
        const QString earlier = videos() + "/" + earlierName;
        QDir().mkpath(QFileInfo(earlier).absolutePath());
        // A second link to the source stands for the file saved earlier, so the dialog can
        // recognise it as the same file and not just as one of equal size.
        QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(earlier).constData()), 0);
    }

    ZMVVideoImportDialog dialog(nullptr, Qt::FramelessWindowHint);
    QVERIFY(dialog.hasDataToImport());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "calcNeeded"));
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onClickYes"));

    const QString path = videos() + "/" + expected;
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE id_user = ? AND fileId = 101", {scrambleText(WebUser)}).toString(),
             path);
    QCOMPARE(QFileInfo(path).size(), qint64(4000));
    // A single folder shows that none was made under the current name beside the earlier one.
    QCOMPARE(QDir(videos()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).absoluteDir().dirName()});
    // Likewise one file, hidden ones included, so neither a second copy nor a partial one remains
    // next to it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

QTEST_MAIN(TestVideoImport)
#include "tst_videoimport.moc"

// The per-language database: schema, migrations, open and close, worker threads.
#include <QtTest/QtTest>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <type_traits>

#include "DamagedDatabase.h"
#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVDatabaseMonitor.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVScopedTransaction.h"

namespace {

// The locker is declared before the query, so the query is destroyed while the lock is still held.
// A result without rows gives -1, which is also what a closed database yields, so a count of 0
// really means an empty table.
int rowCount(const QString &sql)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = execIfOpen(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

// A worker with its own event loop, so that several calls run on one thread.
class Worker : public QObject
{
    Q_OBJECT
public:
    QString lastError;
public slots:
    // Inserts a row and reads back how many rows the table holds, all on this thread.
    int insertTop(const QString &name)
    {
        // Held over both statements, so that no other thread that takes this lock can add a row
        // between the insert and the count.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare("INSERT INTO tops (name, json) VALUES (:name, '{}')");
        query.bindValue(":name", name);
        // With the database closed the insert fails here and the caller gets -1. After a
        // successful insert the count is at least 1, so 0 is not a possible result; the lock test
        // below relies on that.
        if (!query.exec()) {
            lastError = "insert failed";
            return -1;
        }
        QSqlQuery count = databaseQuery();
        if (!count.exec("SELECT count(*) FROM tops") || !count.next())
            return -1;
        return count.value(0).toInt();
    }
    // Asking for the name is enough to give the calling thread a connection if it has none, as the
    // end of the worker test shows.
    QString connectionName() { return threadDatabase().connectionName(); }
    // Acts on the connection of the calling thread, so it has to be invoked on the worker's own
    // thread.
    void release() { releaseThreadDatabase(); }
};

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row. The class has no
// fields: what tests could pass on to one another is global, namely the selected language, the
// open database and the files on disk.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init() asks for databasePath().
    void initTestCase()
    {
        initFoldersAndSettings();
    }

    void init()
    {
        // The language comes first because databasePath() depends on it: the file removed below is
        // the one of language 0. Closing comes before removing, or a connection could keep working
        // on a file that is already deleted.
        setSelectedLanguage(0);
        closeDatabase();
        QFile::remove(databasePath());
    }

    // Also runs when a failed check has left the test early, so an open database or the other
    // language does not leak into the next test.
    void cleanup()
    {
        closeDatabase();
        setSelectedLanguage(0);
    }

    void newFileGetsSchema()
    {
        QVERIFY(!isDatabaseOpen());
        QVERIFY(openDatabase());
        QVERIFY(isDatabaseOpen());
        QVERIFY(QFile::exists(databasePath()));

        QStringList tables;
        {
            QMutexLocker locker(&databaseMutex());
            // Sorted by name, so the comparison does not depend on the order of creation. The list
            // must match exactly: an AUTOINCREMENT column, for example, would make SQLite add its
            // own sqlite_sequence table and fail the test.
            QSqlQuery query = execIfOpen("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            while (query.next())
                tables << query.value(0).toString();
        }
        QCOMPARE(tables, QStringList({ "authors", "configurations", "faq", "player_config", "purchases",
                                       "signets", "softwares", "to_send", "tops", "user_software",
                                       "users", "videos" }));
        // The array has no stored length; its end is marked by a null pointer, which this loop
        // needs in order to stop.
        int statements = 0;
        while (createTableStatements[statements])
            ++statements;
        // One statement for each of the 12 tables listed above. A new table changes both the list
        // and this number.
        QCOMPARE(statements, 12);

        {
            QMutexLocker locker(&databaseMutex());
            QSqlQuery config = execIfOpen(
                "SELECT remember_me, last_login, last_password, last_id_user, last_flush, database_version"
                " FROM player_config");
            QVERIFY(config.next());
            QCOMPARE(config.value(0).toInt(), 0);
            // QString treats null and empty as equal, so a NULL column and an empty string both
            // pass.
            QCOMPARE(config.value(1).toString(), QString());
            QCOMPARE(config.value(2).toString(), QString());
            QCOMPARE(config.value(3).toString(), QString());
            QCOMPARE(config.value(4).toInt(), 0);
            // A fresh file starts at the same version that a migrated one reaches in
            // olderSchemaIsMigrated().
            QCOMPARE(config.value(5).toInt(), 12);
            QVERIFY(!config.next());

            // Column defaults of a fresh user configuration, including the migrated one.
            QVERIFY(execIfOpen("INSERT INTO configurations DEFAULT VALUES").isActive());
            // Reads the row just inserted, whose values all come from the column defaults.
            QSqlQuery defaults = execIfOpen(
                "SELECT volume, notifications_mask, path_videos, already_imported FROM configurations");
            QVERIFY(defaults.next());
            QCOMPARE(defaults.value(0).toInt(), 100);
            QCOMPARE(defaults.value(1).toInt(), 802);
            QCOMPARE(defaults.value(2).toString(), QString());
            QCOMPARE(defaults.value(3).toInt(), 0);
        }

        // A second open adds no second configuration row.
        closeDatabase();
        QVERIFY(openDatabase());
        QCOMPARE(rowCount("SELECT count(*) FROM player_config"), 1);
        // This single row is the one inserted above; the row in player_config was made by
        // openDatabase() itself.
        QCOMPARE(rowCount("SELECT count(*) FROM configurations"), 1);
    }

    // Builds a small file at version 9 by hand, then lets openDatabase() bring it to version 12
    // and checks that old values survive and new columns have their defaults.
    void olderSchemaIsMigrated()
    {
        {
            // A named connection of its own, so the default connection is left to openDatabase().
            // The inner block ends before removeDatabase(), because Qt requires that no
            // QSqlDatabase or QSqlQuery still uses a connection being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(databasePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Lacks volume and notifications_mask, as the videos table below lacks `order`; these
            // are the columns read back after the migration.
            QVERIFY(query.exec("CREATE TABLE configurations (server_proxy varchar(255), path_videos text)"));
            QVERIFY(query.exec("INSERT INTO configurations (path_videos) VALUES ('/v')"));
            QVERIFY(query.exec("CREATE TABLE videos (id_user varchar(11), fileId int(11))"));
            QVERIFY(query.exec("INSERT INTO videos (fileId) VALUES (7)"));
            QVERIFY(query.exec("CREATE TABLE player_config (remember_me tinyint(1), last_login varchar(90),"
                               " last_password varchar(255), last_flush int(11) DEFAULT 0,"
                               " last_id_user varchar(255) DEFAULT '', database_version int(11) DEFAULT 0)"));
            QVERIFY(query.exec("INSERT INTO player_config (remember_me, database_version) VALUES (1, 9)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("old");

        QVERIFY(openDatabase());
        QMutexLocker locker(&databaseMutex());
        QSqlQuery configuration = execIfOpen("SELECT path_videos, volume, notifications_mask FROM configurations");
        QVERIFY(configuration.next());
        // The stored path survives, while the columns added to this existing row read 100 and 802,
        // the same defaults as in a fresh file.
        QCOMPARE(configuration.value(0).toString(), QStringLiteral("/v"));
        QCOMPARE(configuration.value(1).toInt(), 100);
        QCOMPARE(configuration.value(2).toInt(), 802);
        // The quotes around `order` are needed because it is an SQL keyword.
        QSqlQuery video = execIfOpen("SELECT fileId, `order` FROM videos");
        QVERIFY(video.next());
        QCOMPARE(video.value(1).toInt(), 0);
        QSqlQuery config = execIfOpen("SELECT remember_me, database_version FROM player_config");
        QVERIFY(config.next());
        QCOMPARE(config.value(0).toInt(), 1);   // the existing row is kept, not doubled
        QCOMPARE(config.value(1).toInt(), 12);
        QVERIFY(!config.next());
    }

    void closedDatabaseYieldsNothing()
    {
        QVERIFY(openDatabase());
        closeDatabase();
        QVERIFY(!isDatabaseOpen());
        // On a closed database the helper returns an inactive query, so callers can go straight to
        // next() and simply find no rows.
        QSqlQuery query = execIfOpen("SELECT count(*) FROM player_config");
        QVERIFY(!query.isActive());
        QVERIFY(!query.next());
        QVERIFY(!threadDatabase().isValid());
        QSqlQuery direct = databaseQuery();
        QVERIFY(!direct.exec("SELECT count(*) FROM player_config"));
        // The main thread uses Qt's default connection. Closing has to unregister it as well, or a
        // QSqlQuery built without a database would still find it.
        QVERIFY(!QSqlDatabase::contains(QSqlDatabase::defaultConnection));
    }

    void checkedStatementsAndScopedTransactions()
    {
        QVERIFY(openDatabase());
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        // Must be set before the statement runs. QtTest fails the test if the message does not
        // arrive, so this also checks that the description given to execChecked() ends up in the
        // warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Database: reading nothing failed: .*no such table"));
        QVERIFY(!execChecked(query, "SELECT * FROM no_such_table", "reading nothing"));
        query.prepare("INSERT INTO tops (name) VALUES (?)");
        query.addBindValue("kept");
        // Without an SQL text, execChecked() runs the statement prepared before.
        QVERIFY(execChecked(query, "adding a top"));
        {
            ZMVScopedTransaction transaction(threadDatabase(), "dropped");
            QVERIFY(transaction.isActive());
            // The query belongs to the same thread connection as the transaction, so its insert is
            // part of it and is undone with it.
            QVERIFY(execChecked(query, "INSERT INTO tops (name) VALUES ('dropped')", "adding a top"));
        }   // left without commit: rolled back
        {
            ZMVScopedTransaction transaction(threadDatabase(), "kept");
            QVERIFY(execChecked(query, "INSERT INTO tops (name) VALUES ('committed')", "adding a top"));
            QVERIFY(transaction.commit());
        }
        QVERIFY(execChecked(query, "SELECT name FROM tops ORDER BY name", "listing tops"));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        // Of the three inserts only "dropped" is missing, and the rollback did not touch the row
        // added before the transaction.
        QCOMPARE(names, QStringList({"committed", "kept"}));
    }

    void unopenableFileFails()
    {
        // A folder in the way is no damaged database: it is left alone.
        QVERIFY(QDir().mkpath(databasePath()));
        QVERIFY(!openDatabase());
        QVERIFY(!isDatabaseOpen());
        QVERIFY(!execIfOpen("SELECT 1").next());
        QVERIFY(takeSetAsideDatabase().isEmpty());
        QVERIFY(QFileInfo(databasePath()).isDir());
        // init() uses QFile::remove(), which does not delete a folder, so this one has to go
        // before the next test.
        QVERIFY(QDir(databasePath()).removeRecursively());
    }

    // The second column is the kind of damage passed on to DamagedDatabase::damageFile().
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("truncated to half") << "truncated";
        QTest::newRow("scrambled pages") << "scrambled";
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QString, damage);
        QDir folder = QFileInfo(databasePath()).absoluteDir();
        const QStringList asideFilter{ QStringLiteral("database.sqlite.damaged-*") };
        // init() removes only the database itself. Copies left by an earlier row would spoil the
        // count of 2 at the end.
        for (const QString &old : folder.entryList(asideFilter, QDir::Files))
            QVERIFY(folder.remove(old));

        // Twice in a row (within the same second, as a rule): the second copy
        // never replaces the first.
        QMap<QString, QByteArray> kept;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(openDatabase());
            DamagedDatabase::fillWithRows(400);
            closeDatabase();
            // The bytes as they are after the damage, kept to be compared with the copy that was
            // set aside.
            const QByteArray damaged = DamagedDatabase::damageFile(databasePath(), damage);
            QVERIFY(!damaged.isEmpty());

            QVERIFY(openDatabase());
            const QString aside = takeSetAsideDatabase();
            QVERIFY(takeSetAsideDatabase().isEmpty());   // told once
            QVERIFY2(QFileInfo(aside).fileName().contains(
                         QRegularExpression("^database\\.sqlite\\.damaged-\\d{8}-\\d{6}(-\\d+)?$")),
                     qPrintable(aside));
            QCOMPARE(QFileInfo(aside).absolutePath(), folder.absolutePath());
            // Checked before inserting, because QMap::insert() would silently replace the entry of
            // a reused name.
            QVERIFY(!kept.contains(aside));
            kept.insert(aside, damaged);

            // A fresh database in its place, ready for statements.
            QCOMPARE(rowCount("SELECT count(*) FROM tops"), 0);
            QCOMPARE(rowCount("SELECT count(*) FROM player_config"), 1);
            QVERIFY(checkOpenDatabase());
            closeDatabase();
        }
        QCOMPARE(folder.entryList(asideFilter, QDir::Files).size(), 2);
        // Setting a file aside must not change it: both copies still hold the damaged bytes
        // exactly.
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
            QFile file(it.key());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == it.value());
        }
        // A sound file is opened as it is.
        QVERIFY(openDatabase());
        QVERIFY(takeSetAsideDatabase().isEmpty());
    }

    // Files as a killed session leaves them: committed rows still in the
    // write-ahead log beside the file. They come back on the next open.
    void logLeftByAKilledSessionIsReplayed()
    {
        const QString path = databasePath();
        const QString snapshot = TestEnvironment::tmpDir() + "/killed.sqlite";
        // QFile::copy() refuses to overwrite, so old snapshots must go first. Old log files beside
        // the database would otherwise be taken for its own.
        for (const QString &file : { snapshot, snapshot + "-wal", path + "-wal", path + "-shm" })
            QFile::remove(file);
        QVERIFY(openDatabase());
        {
            QMutexLocker locker(&databaseMutex());
            QSqlQuery mode = execIfOpen("PRAGMA journal_mode");
            QVERIFY(mode.next());
            QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
            // Turns off the automatic copying of the log into the file, so the new rows stay in
            // the log.
            QVERIFY(execIfOpen("PRAGMA wal_autocheckpoint=0").isActive());
        }
        DamagedDatabase::fillWithRows(300);
        QVERIFY(QFileInfo(path + "-wal").size() > 0);
        // Copied while the database is still open, since closing would empty the log. The -shm
        // file is not needed: SQLite rebuilds it from the log.
        QVERIFY(QFile::copy(path, snapshot));
        QVERIFY(QFile::copy(path + "-wal", snapshot + "-wal"));
        closeDatabase();
        QVERIFY(!QFile::exists(path + "-wal"));   // copied into the file on close
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(snapshot, path));
        QVERIFY(QFile::copy(snapshot + "-wal", path + "-wal"));

        QVERIFY(openDatabase());
        QVERIFY(takeSetAsideDatabase().isEmpty());
        // All 300 rows are back, though the restored database file was copied before the log was
        // merged into it.
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 300);
    }

    void damageWhileOpenIsAnnouncedOnce()
    {
        QVERIFY(ZMVDatabaseMonitor::install());
        QVERIFY(openDatabase());
        DamagedDatabase::fillWithRows(400);
        // Rows still in the write-ahead log would be read from there, and the damage done to the
        // file would go unnoticed.
        DamagedDatabase::settleInFile();
        QSignalSpy damaged(ZMVDatabaseMonitor::instance(), &ZMVDatabaseMonitor::damaged);

        // Pages change under the open connection.
        QVERIFY(!DamagedDatabase::damageFile(databasePath(), "overwritten").isEmpty());
        // Summing the lengths makes SQLite read the content of the rows; a bare count(*) may be
        // answered from an index. As an aggregate it reads everything before giving its first row,
        // so the error shows up in exec() already.
        QVERIFY(!execIfOpen("SELECT count(*), sum(length(json)) FROM tops").isActive());
        QTRY_COMPARE(damaged.size(), 1);
        QCOMPARE(damaged.at(0).at(0).toString(), databasePath());
        // Further failures say nothing more.
        QVERIFY(!execIfOpen("SELECT json FROM tops ORDER BY name DESC").isActive());
        // Two rounds, so that a signal posted while the first round is handled would be delivered
        // too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(damaged.size(), 1);

        // The next open sets the file aside and starts afresh.
        closeDatabase();
        QVERIFY(openDatabase());
        QVERIFY(!takeSetAsideDatabase().isEmpty());
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 0);
    }

    void languageSwitchesFile()
    {
        setSelectedLanguage(1);
        // init() cleared only the file of language 0.
        QFile::remove(databasePath());
        QVERIFY(openDatabase());
        QVERIFY(databasePath().contains("en_GB"));
        execIfOpen("INSERT INTO tops (name, json) VALUES ('english', '{}')");
        setSelectedLanguage(0);
        // There is no closeDatabase() in between: opening after a language change must move to the
        // other file by itself. The count of 0 shows that the English row stayed behind.
        QVERIFY(openDatabase());
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 0);
        setSelectedLanguage(1);
        QVERIFY(openDatabase());
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 1);
        // Removed while language 1 is still selected, as databasePath() names this file only until
        // cleanup() switches back.
        closeDatabase();
        QFile::remove(databasePath());
    }

    void workerThreadHasItsOwnConnection()
    {
        QVERIFY(openDatabase());
        QThread thread;
        Worker worker;
        worker.moveToThread(&thread);
        thread.start();
        // Runs a Worker method on the worker's thread and hands back its result. The blocking call
        // keeps the captured references valid until the method is done; made from the worker's own
        // thread it would deadlock.
        auto call = [&](auto method, auto... args) {
            typename std::invoke_result<decltype(method), Worker *, decltype(args)...>::type result {};
            QMetaObject::invokeMethod(&worker, [&] { result = (worker.*method)(args...); },
                                      Qt::BlockingQueuedConnection);
            return result;
        };

        // A statement on the worker's thread, seen by the GUI thread.
        QCOMPARE(call(&Worker::insertTop, QString("from worker")), 1);
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 1);
        const QString name = call(&Worker::connectionName);
        QVERIFY(!name.isEmpty());
        QVERIFY(name != QLatin1String(QSqlDatabase::defaultConnection));
        QVERIFY(QSqlDatabase::contains(name));

        // While the GUI thread holds the lock, the worker's statement waits for it.
        {
            QMutexLocker locker(&databaseMutex());
            // Starts at 0, a value insertTop() does not return, so 0 means that the worker is not
            // finished.
            QAtomicInt result = 0;
            // Queued, not blocking: the worker waits for the lock this thread holds, so a blocking
            // call would hang both.
            QMetaObject::invokeMethod(&worker, [&] { result = worker.insertTop("waits"); }, Qt::QueuedConnection);
            QTest::qWait(50);
            QCOMPARE(result.loadAcquire(), 0);
            locker.unlock();
            // Two rows: "from worker" and "waits".
            QTRY_COMPARE(result.loadAcquire(), 2);
        }

        // After a close and an open of the other language, the worker follows.
        closeDatabase();
        // The worker's earlier connection must not go on writing to the closed file.
        QCOMPARE(call(&Worker::insertTop, QString("closed")), -1);
        setSelectedLanguage(1);
        QFile::remove(databasePath());
        QVERIFY(openDatabase());
        // A count of 1 and not 3 shows that the worker has moved to the new file.
        QCOMPARE(call(&Worker::insertTop, QString("english")), 1);
        QCOMPARE(rowCount("SELECT count(*) FROM tops"), 1);

        // Released on request, and when the thread ends.
        const QString second = call(&Worker::connectionName);
        QVERIFY(QSqlDatabase::contains(second));
        QMetaObject::invokeMethod(&worker, [&] { worker.release(); }, Qt::BlockingQueuedConnection);
        QVERIFY(!QSqlDatabase::contains(second));
        const QString third = call(&Worker::connectionName);
        QVERIFY(QSqlDatabase::contains(third));
        thread.quit();
        QVERIFY(thread.wait(5000));
        QVERIFY(!QSqlDatabase::contains(third));
        // Only the default connection is left, so neither the worker nor an earlier test has
        // leaked one.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList({ QString(QSqlDatabase::defaultConnection) }));
    }
};

// Creates a QCoreApplication, so no display is needed, yet queued calls and signals still have an
// event loop.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"

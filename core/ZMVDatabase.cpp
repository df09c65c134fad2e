#include "ZMVDatabase.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>
#include <QVariant>

#include "ZMVDatabaseMonitor.h"
#include "ZMVPaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

const char *const createTableStatements[] = {
    "CREATE TABLE IF NOT EXISTS `authors` ("
    "`id` int(11) NULL, `id_user` varchar(255) NULL, `pseudo` varchar(255) NULL, `avatar` text NULL,"
    " `bio` text NULL, `url_avatar` text NULL, `url_profile` text NULL, `isFan` tinyint(1) NULL)",

    "CREATE TABLE IF NOT EXISTS `configurations` ("
    "`server_proxy` varchar(255) NULL, `port_proxy` int(5) NULL, `username_proxy` varchar(255) NULL,"
    " `password_proxy` varchar(255) NULL, `need_authentification` tinyint(1) NULL,"
    " `need_proxy` tinyint(1) NULL, `id_protocol_proxy` int(11) NULL,"
    " `already_imported` tinyint(1) DEFAULT false, `path_videos` text DEFAULT '',"
    " `volume` int(11) DEFAULT 100)",

    "CREATE TABLE IF NOT EXISTS `player_config` ("
    "`remember_me` tinyint(1) NULL, `last_login` varchar(90) NULL, `last_password` varchar(255) NULL,"
    " `last_flush` int(11) DEFAULT 0, `last_id_user` varchar(255) DEFAULT '',"
    " `database_version` int(11) DEFAULT 0)",

    "CREATE TABLE IF NOT EXISTS `purchases` ("
    "`id_user` varchar(255) NULL, `id` int(11) NULL, `pack` int(11) NULL, `title` varchar(255) NULL,"
    " `fid` int(11) NULL, `descr` text NULL, `date` int(11) NULL, `previousPrice` int(11) NULL,"
    " `nbComments` int(11) NULL, `nbStars` int(11) NULL, `price` int(11) NULL, `categories` text NULL,"
    " `sofwares` text NULL, `thumbnail` varchar(255) NULL, `largeThumbnail` varchar(255) NULL,"
    " `smallThumbnail` varchar(255) NULL, `url` varchar(255) NULL, `duration` int(11) NULL,"
    " `auteurIDs` varchar(255) NULL, `attachmentURL` varchar(255) NULL, `sofwareIDs` varchar(255) NULL,"
    " `files` varchar(255) NULL, `purchaseDate` int(11) NULL, `commented` tinyint(1) DEFAULT false)",

    "CREATE TABLE IF NOT EXISTS `softwares` ("
    "`id` int(11), `name` varchar(255), `thumbnail` varchar(255), `url` varchar(255))",

    "CREATE TABLE IF NOT EXISTS `users` ("
    "`login` varchar(90) NULL, `password` varchar(255) NULL, `email` varchar(255) NULL,"
    " `id_zel_user` varchar(255) NULL, `id_configuration` int(11) NULL, `credits` varchar(45) DEFAULT '0',"
    " `last_update` int(11) DEFAULT 0, `session` TEXT NULL)",

    "CREATE TABLE IF NOT EXISTS `videos` ("
    "`id_user` varchar(11) NULL, `alreadySeen` int(11) NULL, `ZMVPath` text NULL, `fileId` int(11) NULL,"
    " `zel` int(11) NULL, `id` int(11) NULL, `duration` int(11) NULL, `expiryDate` int(11) NULL,"
    " `title` text NULL, `largeThumbnail` text NULL, `smallThumbnail` text NULL, `thumbnail` text NULL,"
    " `zel_url` varchar(255) NULL, `hidden` tinyint(1) NULL, `last_update` int(11) DEFAULT 0,"
    " `t_chapter` varchar(255) NULL, `n_chapter` int(11) NULL, `width` int(11) DEFAULT 0,"
    " `height` int(11) DEFAULT 0, `order` int(11) DEFAULT 0)",

    "CREATE TABLE IF NOT EXISTS `signets` ("
    "`id_video` int(11) NULL, `value` int(11) NULL, `name` varchar(255) NULL)",

    "CREATE TABLE IF NOT EXISTS `to_send` ("
    "`id_user` varchar(255) NULL, `url` TEXT NULL, `data` TEXT NULL)",

    "CREATE TABLE IF NOT EXISTS `user_software` ("
    "`id_user` varchar(255) NULL, `id_software` int(11) NULL, `suscribed` tinyint(1) DEFAULT false)",

    "CREATE TABLE IF NOT EXISTS `faq` ("
    "`id` int(11) DEFAULT 0, `question` text NULL, `answer` text NULL)",

    "CREATE TABLE IF NOT EXISTS `tops` ("
    "`name` varchar(255), `json` TEXT)",

    nullptr
};

namespace {

const int kSchemaVersion = 12;

// State of the open database, guarded by databaseMutex(). The generation
// changes on every open and close, so that the worker threads' own connections
// notice that the file they point at is no longer the open database.
QString g_openPath;
bool g_open = false;
QAtomicInteger<quint64> g_generation = 0;
QAtomicInteger<quint64> g_connectionCounter = 0;

// The own connection of a worker thread; removed when the thread ends.
struct ThreadConnection
{
    QString name;
    quint64 generation = 0;

    ~ThreadConnection() { drop(); }

    void drop()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

QThreadStorage<ThreadConnection *> &threadConnections()
{
    static QThreadStorage<ThreadConnection *> storage;
    return storage;
}

bool isGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void dropDefaultConnection()
{
    if (!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Every connection: with the write-ahead log a commit only appends to the
// log, and the log is flushed to disk at checkpoints; a power cut may lose
// the last commits but never leaves the file damaged.
void tuneConnection(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    execChecked(query, QStringLiteral("PRAGMA synchronous=NORMAL"), "setting the synchronous mode");
}

// True when the table has the column (asked before adding a column that
// older schemas lack).
bool hasColumn(const QSqlDatabase &db, const char *table, const char *column)
{
    QSqlQuery query(db);
    if (!execChecked(query, QStringLiteral("PRAGMA table_info(`%1`)").arg(QLatin1String(table)),
                     "reading a table's columns"))
        return true;   // nothing added on a guess
    while (query.next()) {
        if (query.value(1).toString() == QLatin1String(column))
            return true;
    }
    return false;
}

} // namespace

QRecursiveMutex &databaseMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

namespace {

// Path the last rebuild renamed the damaged file to, until the user was told.
QString g_setAside;
// Video folders read from damaged files, by database path and user id
// (kept for the run: the user may sign in after a change of language).
QHash<QString, QString> g_salvagedFolders;
QString salvageKey(const QString &databasePath, const QString &userId)
{
    return databasePath + QLatin1Char('\n') + userId;
}

enum class OpenResult { Opened, Damaged, Failed };
using Cause = ZMVDatabaseFailure::Cause;

// SQLite's own words for a file that is no (longer a) sound database; any
// other failure (rights, locks, a folder in the way) leaves the file alone.
bool isDamage(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && ZMVDatabaseMonitor::isDamageCode(code);
}

Cause causeOfSystemError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // the file may not grow (a size limit or quota)
        return Cause::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
        return Cause::NoPermission;
    case EISDIR:
        return Cause::NotAFile;
    default:
        return Cause::Unknown;
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// What SQLite says of a failed statement: a full disk, a refused write, or,
// for a failed system call, the system's reason.
Cause causeOfFailure(const QSqlDatabase &db, const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return Cause::Unknown;
    if (code == SQLITE_FULL)
        return Cause::NoSpace;
    if (code == SQLITE_READONLY || code == SQLITE_PERM)
        return Cause::NoPermission;
    // The system's reason is kept for these two only; it is stale otherwise.
    sqlite3 *handle = sqliteHandle(db);
    if (handle && (code == SQLITE_IOERR || code == SQLITE_CANTOPEN))
        return causeOfSystemError(sqlite3_system_errno(handle));
    return Cause::Unknown;
}

// Asks the file system what stops the database at `path` from being used:
// the file itself must open for writing, and its folder must take new files
// (the journal and the write-ahead log) and let them grow. Nothing is
// changed: the trial file is removed again.
ZMVDatabaseFailure diagnoseDataFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (info.exists() && !info.isFile())
        return { Cause::NotAFile, path };
    if (info.exists()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            // A read-only file system is the folder's matter, not the file's.
            const int error = errno;
            const Cause cause = causeOfSystemError(error);
            if (cause != Cause::Unknown && error != EROFS)
                return { cause, path };
        } else {
            ::close(fd);
        }
    }
    QByteArray trial = QFile::encodeName(info.absolutePath() + QStringLiteral("/.write-test-XXXXXX"));
    const int fd = ::mkstemp(trial.data());
    if (fd < 0)
        return { causeOfSystemError(errno), folder };
    // A write cut short is a full disk, as SQLite reads it.
    static const QByteArray block(64 * 1024, '\0');
    const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
    const int error = written < 0 ? errno : (written < block.size() ? ENOSPC : 0);
    ::close(fd);
    ::unlink(trial.constData());
    return { error ? causeOfSystemError(error) : Cause::Unknown, folder };
}

// The cause SQLite gave (when it gave one), at the place the file system
// names; otherwise what the file system finds.
ZMVDatabaseFailure failureOf(const QString &path, Cause reported)
{
    ZMVDatabaseFailure found = diagnoseDataFolder(path);
    if (reported == Cause::Unknown || reported == found.cause)
        return found;
    const QFileInfo info(path);
    return { reported, reported == Cause::NotAFile ? path : QDir::toNativeSeparators(info.absolutePath()) };
}

// The quick integrity check: exactly one row "ok" when nothing is wrong.
OpenResult quickCheck(const QSqlDatabase &db, QSqlError *failure = nullptr)
{
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        if (failure)
            *failure = check.lastError();
        return isDamage(check.lastError()) ? OpenResult::Damaged : OpenResult::Failed;
    }
    if (!check.next()) {
        // A read error of the disk is no proof of damage.
        const QSqlError error = check.lastError();
        if (failure)
            *failure = error;
        return error.isValid() && !isDamage(error) ? OpenResult::Failed : OpenResult::Damaged;
    }
    if (check.value(0).toString() != QLatin1String("ok") || check.next())
        return OpenResult::Damaged;
    return OpenResult::Opened;
}

// Opens the default connection on the file and makes sure SQLite can read it
// whole; on anything but Opened the connection is removed again, and *cause
// tells what SQLite said of a failure.
OpenResult openChecked(const QString &path, Cause *cause)
{
    OpenResult result = OpenResult::Opened;
    *cause = Cause::Unknown;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        if (!db.open()) {
            result = QFileInfo(path).isFile() && isDamage(db.lastError()) ? OpenResult::Damaged
                                                                           : OpenResult::Failed;
        } else {
            // SQLite opens lazily: the first read tells whether this is a database.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                result = isDamage(probe.lastError()) ? OpenResult::Damaged : OpenResult::Failed;
                *cause = causeOfFailure(db, probe.lastError());
            }
            probe = QSqlQuery();
            if (result == OpenResult::Opened) {
                QSqlError error;
                result = quickCheck(db, &error);
                if (result == OpenResult::Failed)
                    *cause = causeOfFailure(db, error);
            }
            if (result != OpenResult::Opened)
                db.close();
        }
    }
    if (result != OpenResult::Opened)
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return result;
}

// What can still be read of a damaged file, read only: the video folder each
// user had chosen, where it still exists. The folders' tables live near the
// start of the file, so they often survive damage to the library's tables.
QHash<QString, QString> readVideoFolders(const QString &path)
{
    QHash<QString, QString> folders;
    const QString connection = QStringLiteral("salvage");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable: SQLite neither locks it nor adds journal files beside it.
        QUrl uri = QUrl::fromLocalFile(path);
        uri.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT u.id_zel_user, c.path_videos FROM `users` u "
                                          "JOIN `configurations` c ON c.rowid = u.id_configuration"))) {
                while (query.next()) {
                    const QString user = query.value(0).toString();
                    const QString folder = query.value(1).toString();
                    if (!user.isEmpty() && !folder.isEmpty() && QFileInfo(folder).isDir())
                        folders.insert(user, folder);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return folders;
}

// The twelve tables, the player row, the schema version and the columns
// older schemas lack. False when the version could not be stored: the file
// takes no writes, and *cause says what SQLite gave as the first failure's reason.
bool prepareSchema(const QSqlDatabase &db, Cause *cause)
{
    *cause = Cause::Unknown;
    bool failed = false;
    auto run = [&](QSqlQuery &query, const QString *sql, const char *what) {
        const bool ok = sql ? execChecked(query, *sql, what) : execChecked(query, what);
        if (!ok && !failed) {
            failed = true;
            *cause = causeOfFailure(db, query.lastError());
        }
        return ok;
    };

    for (const char *const *statement = createTableStatements; *statement; ++statement) {
        QSqlQuery query(db);
        const QString sql = QString::fromLatin1(*statement);
        run(query, &sql, "creating a table");
    }

    {
        QSqlQuery count(db);
        const QString sql = QStringLiteral("SELECT count(*) FROM `player_config`");
        if (run(count, &sql, "counting the player rows") && count.next() && count.value(0).toInt() == 0) {
            count.finish();
            QSqlQuery insert(db);
            const QString add =
                    QStringLiteral("INSERT INTO `player_config` (remember_me, last_login, last_password, last_id_user)"
                                   " VALUES (0, '', '', '');");
            run(insert, &add, "creating the player row");
        }
    }

    bool stored = false;
    {
        QSqlQuery version(db);
        version.prepare(QStringLiteral("UPDATE `player_config` SET `database_version` = :version"));
        version.bindValue(QStringLiteral(":version"), kSchemaVersion);
        stored = run(version, nullptr, "storing the schema version");
    }
    if (!stored)
        return false;

    // Columns that older schemas lack.
    const struct
    {
        const char *table;
        const char *column;
        QString statement;
    } migrations[] = {
        { "configurations", "volume", QStringLiteral("ALTER TABLE`configurations` ADD `volume` int(11) DEFAULT 100") },
        { "videos", "order", QStringLiteral("ALTER TABLE `videos` ADD `order` int(11) DEFAULT 0") },
        { "configurations", "notifications_mask",
          QStringLiteral("ALTER TABLE`configurations` ADD `notifications_mask` int(11) DEFAULT ")
                  + QString::number(802) },
    };
    for (const auto &migration : migrations) {
        if (hasColumn(db, migration.table, migration.column))
            continue;
        QSqlQuery query(db);
        run(query, &migration.statement, "adding a column");
    }
    return true;
}

} // namespace

QString salvagedVideoFolder(const QString &userId)
{
    QMutexLocker locker(&databaseMutex());
    return g_open ? g_salvagedFolders.value(salvageKey(g_openPath, userId)) : QString();
}

QString setDatabaseAside(const QString &path)
{
    static const char *const kCompanions[] = { "-journal", "-wal", "-shm" };
    const QString base = path + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Never over an earlier copy, nor over its journal files.
    QString target = base;
    auto taken = [](const QString &name) {
        if (QFileInfo::exists(name))
            return true;
        for (const char *suffix : kCompanions)
            if (QFileInfo::exists(name + QLatin1String(suffix)))
                return true;
        return false;
    };
    for (int n = 2; taken(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);

    if (!QFile::rename(path, target))
        return QString();
    // A journal left beside the new file would be played back into it.
    for (const char *suffix : kCompanions) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::rename(companion, target + QLatin1String(suffix))) {
            for (const char *moved : kCompanions) {
                if (moved == suffix)
                    break;
                QFile::rename(target + QLatin1String(moved), path + QLatin1String(moved));
            }
            QFile::rename(target, path);
            return QString();
        }
    }
    return target;
}

QString takeSetAsideDatabase()
{
    QMutexLocker locker(&databaseMutex());
    QString path;
    path.swap(g_setAside);
    return path;
}

bool checkOpenDatabase()
{
    QMutexLocker locker(&databaseMutex());
    const QSqlDatabase db = threadDatabase();
    if (!g_open || !db.isValid() || !db.isOpen())
        return false;
    return quickCheck(db) == OpenResult::Opened;
}

bool openDatabase(ZMVDatabaseFailure *failure)
{
    QMutexLocker locker(&databaseMutex());
    if (failure)
        *failure = ZMVDatabaseFailure();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        if (failure)
            failure->cause = Cause::Unknown;
        return false;
    }
    // Before SQLite's first use in the process: later statements that meet a
    // damaged file are noticed from then on.
    ZMVDatabaseMonitor::install();

    // The previous language's (or the previous sign-in's) connection goes first.
    dropDefaultConnection();
    g_open = false;
    g_openPath.clear();
    g_setAside.clear();
    ++g_generation;

    const QString path = databasePath();
    auto fail = [failure](const ZMVDatabaseFailure &why) {
        if (failure)
            *failure = why;
        return false;
    };
    // Whatever stands in the database's place that is not a file stays as it is.
    {
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return fail({ Cause::NotAFile, path });
    }
    Cause cause = Cause::Unknown;
    OpenResult result = openChecked(path, &cause);
    if (result == OpenResult::Damaged) {
        // The library comes back from the store; the damaged file stays for
        // whoever wants to look at it.
        const QString aside = setDatabaseAside(path);
        if (aside.isEmpty()) {
            // What keeps it in place (rights, a full disk) is for the user to mend.
            const ZMVDatabaseFailure found = diagnoseDataFolder(path);
            return fail(found.cause == Cause::Unknown ? ZMVDatabaseFailure { Cause::Damaged, path } : found);
        }
        qWarning("Damaged database set aside as %s", qPrintable(aside));
        const QHash<QString, QString> folders = readVideoFolders(aside);
        for (auto it = folders.constBegin(); it != folders.constEnd(); ++it)
            g_salvagedFolders.insert(salvageKey(path, it.key()), it.value());
        result = openChecked(path, &cause);
        if (result == OpenResult::Opened)
            g_setAside = aside;
    }
    if (result != OpenResult::Opened)
        return fail(failureOf(path, cause));

    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    {
        // Readers and the writer no longer wait for each other's disk
        // flushes. The mode is kept in the file; where the file system cannot
        // share the log's index, SQLite keeps its rollback journal.
        QSqlQuery query(db);
        execChecked(query, QStringLiteral("PRAGMA journal_mode=WAL"), "choosing the write-ahead log");
        query.finish();
        tuneConnection(db);
    }
    g_openPath = path;
    g_open = true;
    // The schema's writes tell whether the file takes writes at all.
    if (!prepareSchema(db, &cause)) {
        db = QSqlDatabase();
        closeDatabase();
        return fail(failureOf(path, cause));
    }
    ZMVDatabaseMonitor::instance()->watch(path);
    return true;
}

void createTables()
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen())
        return;
    Cause cause;
    prepareSchema(db, &cause);
}

QSqlQuery execIfOpen(const QString &sql)
{
    QMutexLocker locker(&databaseMutex());
    const QSqlDatabase db = threadDatabase();
    if (!g_open || !db.isValid())
        return QSqlQuery(QSqlDatabase());   // bound to no open file, never executed
    QSqlQuery query(db);
    execChecked(query, sql, "running a statement");
    return query;
}

namespace {
bool reportFailure(const QSqlQuery &query, const char *what)
{
    const QSqlError error = query.lastError();
    qWarning("Database: %s failed: %s", what, qPrintable(error.text()));
    return false;
}
}

bool execChecked(QSqlQuery &query, const char *what)
{
    return query.exec() || reportFailure(query, what);
}

bool execChecked(QSqlQuery &query, const QString &sql, const char *what)
{
    return query.exec(sql) || reportFailure(query, what);
}

void closeDatabase()
{
    QMutexLocker locker(&databaseMutex());
    g_open = false;
    g_openPath.clear();
    ++g_generation;
    if (isGuiThread()) {
        dropDefaultConnection();
    } else {
        // Connections belong to the thread that opened them: a worker only drops
        // its own; the GUI thread's goes at its next use.
        if (threadConnections().hasLocalData())
            threadConnections().localData()->drop();
    }
}

bool isDatabaseOpen()
{
    QMutexLocker locker(&databaseMutex());
    return g_open;
}

QSqlDatabase threadDatabase()
{
    QMutexLocker locker(&databaseMutex());
    if (isGuiThread()) {
        if (!g_open) {
            dropDefaultConnection();   // closed from a worker: nothing may reach the old file
            return QSqlDatabase();
        }
        return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    }

    if (!threadConnections().hasLocalData())
        threadConnections().setLocalData(new ThreadConnection);
    ThreadConnection *own = threadConnections().localData();
    if (!g_open) {
        own->drop();
        return QSqlDatabase();
    }
    if (!own->name.isEmpty() && own->generation == g_generation)
        return QSqlDatabase::database(own->name, false);

    own->drop();
    const QString name = QStringLiteral("ZMVThread-%1").arg(++g_connectionCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(g_openPath);
    if (!db.open()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return QSqlDatabase();
    }
    tuneConnection(db);
    own->name = name;
    own->generation = g_generation;
    return db;
}

QSqlQuery databaseQuery()
{
    return QSqlQuery(threadDatabase());
}

void releaseThreadDatabase()
{
    if (isGuiThread())
        return;
    QMutexLocker locker(&databaseMutex());
    if (threadConnections().hasLocalData())
        threadConnections().localData()->drop();
}

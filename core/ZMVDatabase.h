#pragma once
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The twelve CREATE TABLE statements, ended by a null entry.
extern const char *const createTableStatements[];

// Why the database could not be opened, and the file or folder at fault.
struct ZMVDatabaseFailure
{
    enum Cause {
        None,
        NoSpace, // the disk of the data folder is full
        NoPermission, // the file or its folder may not be written
        NotAFile, // a folder (or anything but a file) stands where the database belongs
        Damaged, // a damaged file that could not be set aside
        Unknown,
    };
    Cause cause = None;
    QString path;
};

// Opens the selected store language's database and prepares its schema. A
// file that SQLite cannot read as a database, or that fails its integrity
// check, is renamed beside itself as "database.sqlite.damaged-<yyyyMMdd-hhmmss>"
// (never deleted or overwritten) and a fresh database takes its place. A file
// that is sound but cannot be reached or written (a full disk, no rights, a
// folder in its place) is left as it is: false, with the cause in *failure.
bool openDatabase(ZMVDatabaseFailure *failure = nullptr);
// The path the damaged database was renamed to by the last openDatabase()
// that rebuilt it; empty afterwards (the user is told once).
QString takeSetAsideDatabase();
// The video folder the user had chosen, as still read from the last damaged
// database that was set aside (an existing folder only); empty when none.
QString salvagedVideoFolder(const QString &userId);
// Renames a damaged database file (and its journal files) beside itself;
// returns the new path, empty when the file could not be moved.
QString setDatabaseAside(const QString &path);
// Runs SQLite's quick integrity check on the open database; true when it
// reports no damage.
bool checkOpenDatabase();
void createTables();
// Runs one fixed statement (no values) when the connection is open.
QSqlQuery execIfOpen(const QString &sql);
void closeDatabase();
bool isDatabaseOpen();

// The one process-wide lock under which every statement of every thread runs.
QRecursiveMutex &databaseMutex();

// The calling thread's connection to the open database: the default connection
// on the GUI thread, a connection of its own on any other thread (Qt refuses to
// share one across threads). Invalid while no database is open.
QSqlDatabase threadDatabase();
// A query on threadDatabase(); take databaseMutex() before using it.
QSqlQuery databaseQuery();
// Drops the calling thread's own connection; worker threads call it before they end.
void releaseThreadDatabase();

// Runs a prepared statement (first form) or `sql` (second form) on `query`.
// A failure is reported in one warning line naming `what` with the driver's
// error; the result says whether the statement ran. Every statement of the
// program goes through one of these, so no failure passes unseen.
bool execChecked(QSqlQuery &query, const char *what);
bool execChecked(QSqlQuery &query, const QString &sql, const char *what);

#pragma once
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The twelve CREATE TABLE statements, ended by a null entry.
extern const char *const createTableStatements[];

// Opens the selected store language's database and prepares its schema.
bool openDatabase();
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

// Placeholder implementation: replaced by the foundation work.
#include "ZMVDatabase.h"

const char *const createTableStatements[] = { nullptr };
bool openDatabase() { return false; }
void createTables() {}
QSqlQuery execIfOpen(const QString &) { return QSqlQuery(); }
void closeDatabase() {}
bool isDatabaseOpen() { return false; }
QRecursiveMutex &databaseMutex() { static QRecursiveMutex m; return m; }
QSqlDatabase threadDatabase() { return QSqlDatabase::database(); }
QSqlQuery databaseQuery() { return QSqlQuery(threadDatabase()); }
void releaseThreadDatabase() {}

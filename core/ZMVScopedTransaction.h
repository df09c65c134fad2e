#pragma once
#include <QSqlDatabase>

// A transaction that lasts as long as its scope: begun on construction,
// rolled back on destruction unless commit() succeeded. Take databaseMutex()
// before constructing it and keep the lock for the whole scope.
//
//     QMutexLocker locker(&databaseMutex());
//     ZMVScopedTransaction transaction(threadDatabase(), "saving bookmarks");
//     ... statements through execChecked() ...
//     return transaction.commit();
//
// A failure to begin, commit or roll back is reported in one warning line
// naming what the transaction was for.
class ZMVScopedTransaction
{
public:
    ZMVScopedTransaction(QSqlDatabase database, const char *what);
    ~ZMVScopedTransaction();
    ZMVScopedTransaction(const ZMVScopedTransaction &) = delete;
    ZMVScopedTransaction &operator=(const ZMVScopedTransaction &) = delete;

    // False when the transaction could not begin; statements then run one by
    // one in autocommit, and commit() reports false.
    bool isActive() const { return m_active; }
    // Commits; false (and the changes rolled back) when the commit failed.
    bool commit();

private:
    QSqlDatabase m_database;
    const char *m_what;
    bool m_active = false;
};

/*
 * Prepares, binds and runs one statement at a time on the program's database, holding
 * databaseMutex() from before the query is made.
 */
#include "TestDatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlQuery>

#include "ZMVDatabase.h"

namespace TestDatabase {

namespace {
// The caller must already hold databaseMutex(). Values bind by position, starting at 0.
QSqlQuery run(const QString &sql, const QVariantList &values, bool &ok)
{
    QSqlQuery query = databaseQuery();
    query.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    ok = query.exec();
    return query;
}
} // namespace

bool exec(const QString &sql, const QVariantList &values)
{
    QMutexLocker locker(&databaseMutex());
    bool ok = false;
    run(sql, values, ok);
    if (!ok)
        qWarning() << "statement failed:" << sql;
    return ok;
}

QVariant scalar(const QString &sql, const QVariantList &values)
{
    // Declared before the query, so that the query is destroyed while the lock is still held.
    QMutexLocker locker(&databaseMutex());
    bool ok = false;
    QSqlQuery query = run(sql, values, ok);
    if (!ok || !query.next())
        return QVariant();
    return query.value(0);
}

} // namespace TestDatabase

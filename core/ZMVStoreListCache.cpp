/*
 * Keeps the `tops` rows in two steps: cached() reads a list's row or inserts an empty one, and
 * store() only updates, so a list has to go through cached() before its reply can be kept.
 */
#include "ZMVStoreListCache.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>

#include "ZMVDatabase.h"

std::optional<QString> ZMVStoreListCache::cached(const QString &listName)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return std::nullopt;
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT `json` FROM `tops` WHERE `name` = :name"));
    query.bindValue(QStringLiteral(":name"), listName);
    if (!execChecked(query, "reading a cached store list"))
        return std::nullopt;
    // A row that store() has not filled yet gives an empty text, not nullopt: for a new list the
    // first call returns nullopt, the second an empty string.
    if (query.next())
        return query.value(0).toString();
    query.finish();

    QSqlQuery insert = databaseQuery();
    insert.prepare(QStringLiteral("INSERT INTO `tops` (`name`, `json`) VALUES (:name, :json)"));
    insert.bindValue(QStringLiteral(":name"), listName);
    insert.bindValue(QStringLiteral(":json"), QStringLiteral(""));
    execChecked(insert, "adding a store list to the cache");
    return std::nullopt;
}

bool ZMVStoreListCache::store(const QString &listName, const QString &json)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("UPDATE `tops` SET `json` = :json WHERE `name` = :name"));
    query.bindValue(QStringLiteral(":json"), listName == QLatin1String("fave") ? QStringLiteral("") : json);
    query.bindValue(QStringLiteral(":name"), listName);
    // The result tells whether the statement ran; the number of rows it changed is not looked at.
    return execChecked(query, "caching a store list");
}

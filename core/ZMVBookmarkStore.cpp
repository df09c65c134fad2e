/*
 * Stores, removes and lists video bookmarks in the `signets` table through prepared queries. Each
 * call takes the database mutex first and only then tests that the database is open, so that state
 * is checked under the same lock the query runs under. A closed database gives false or an empty
 * list.
 */
#include "ZMVBookmarkStore.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>

#include "ZMVDatabase.h"

bool ZMVBookmarkStore::add(uint videoId, qint64 position, const QString &name)
{
    // Declared before the query, so the query is destroyed while the mutex is still held.
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("INSERT INTO `signets` (`id_video`, `value`, `name`) "
                                 "VALUES (:id_video, :value, :name)"));
    query.bindValue(QStringLiteral(":id_video"), videoId);
    query.bindValue(QStringLiteral(":value"), position);
    query.bindValue(QStringLiteral(":name"), name);
    return execChecked(query, "adding a bookmark");
}

bool ZMVBookmarkStore::remove(uint videoId, qint64 position, const QString &name)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery query = databaseQuery();
    // The inner SELECT picks a single rowid, since a plain DELETE on video and second would take
    // every bookmark there. With "a" (rowid 1) and "b" (rowid 2) at second 90, removing "b" sorts
    // its match first; removing "c" matches neither, so the lowest rowid, "a", goes.
    query.prepare(QStringLiteral(
        "DELETE FROM `signets` WHERE rowid = (SELECT rowid FROM `signets` WHERE id_video = :id_video "
        "AND value = :value ORDER BY (name = :name) DESC, rowid LIMIT 1)"));
    query.bindValue(QStringLiteral(":id_video"), videoId);
    query.bindValue(QStringLiteral(":value"), position);
    query.bindValue(QStringLiteral(":name"), name);
    return execChecked(query, "removing a bookmark");
}

QList<QPair<uint, QString>> ZMVBookmarkStore::ofVideo(uint videoId)
{
    QList<QPair<uint, QString>> rows;
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return rows;
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT `value`, `name` FROM `signets` WHERE id_video = :id_video "
                                 "ORDER BY `value`, rowid"));
    query.bindValue(QStringLiteral(":id_video"), videoId);
    // A failed read also returns an empty list, so callers can't tell it from a video without
    // bookmarks.
    if (execChecked(query, "reading the bookmarks")) {
        while (query.next())
            rows.append(qMakePair(query.value(0).toUInt(), query.value(1).toString()));
    }
    return rows;
}

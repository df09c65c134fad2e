/*
 * Fills a software entry from a store reply's map, which carries the subscription flag, or from a
 * database row, whose four columns lack it, so that a second query on `user_software` reads it for
 * one user.
 */
#include "ZMVSoftware.h"
#include "ZMVDatabase.h"
#include "ZMVPurchaseVideoManager.h"
#include <QSqlQuery>

void ZMVSoftware::fromMap(const QVariantMap &map)
{
    id = map.value(QStringLiteral("id")).toUInt();
    name = map.value(QStringLiteral("name")).toString();
    thumbnail = map.value(QStringLiteral("thumbnail")).toString();
    url = map.value(QStringLiteral("url")).toString();
    const auto sub = map.constFind(QStringLiteral("email_sub"));
    suscribed = sub != map.constEnd() && sub->toBool();
}

const char *ZMVSoftware::softwareColumns()
{
    // fromQuery() reads these by position: reordering them here means renumbering its value()
    // calls.
    return "id, name, thumbnail, url";
}

void ZMVSoftware::fromQuery(const QSqlQuery &query)
{
    fromQuery(query, ZMVPurchaseVideoManager::currentUserId());
}

void ZMVSoftware::fromQuery(const QSqlQuery &query, const QString &userId)
{
    id = query.value(0).toUInt();
    name = query.value(1).toString();
    thumbnail = query.value(2).toString();
    url = query.value(3).toString();

    // The caller already holds this lock, so the mutex has to be recursive.
    QMutexLocker locker(&databaseMutex());
    QSqlQuery sub = databaseQuery();
    sub.setForwardOnly(true);
    sub.prepare(QStringLiteral("SELECT suscribed FROM `user_software` WHERE id_user = :id_user AND id_software = :id_software"));
    sub.bindValue(QStringLiteral(":id_user"), userId);
    sub.bindValue(QStringLiteral(":id_software"), id);
    // No row, a failed query or a stored 0 all give false.
    suscribed = sub.exec() && sub.next() && sub.value(0).toBool();
    sub.finish();
}

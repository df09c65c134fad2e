/*
 * Fills an author either from a decoded reply map, by key, or from a database row, by position.
 * Both paths set the same seven fields, and the row path relies on the column list kept here.
 */
#include "ZMVAuthor.h"
#include <QSqlQuery>

void ZMVAuthor::fromMap(const QVariantMap &map)
{
    id = map.value(QStringLiteral("id")).toUInt();
    pseudo = map.value(QStringLiteral("pseudo")).toString();
    avatar = map.value(QStringLiteral("avatar")).toString();
    bio = map.value(QStringLiteral("bio")).toString();
    url_avatar = map.value(QStringLiteral("url_avatar")).toString();
    url_profile = map.value(QStringLiteral("url_profile")).toString();
    isFan = map.value(QStringLiteral("isFan")).toUInt() != 0;
}

const char *ZMVAuthor::authorColumns()
{
    // fromQuery() reads these as indexes 0 to 6, so a column added or moved here must change there
    // too.
    return "id, pseudo, avatar, bio, url_avatar, url_profile, isFan";
}

void ZMVAuthor::fromQuery(const QSqlQuery &query)
{
    id = query.value(0).toUInt();
    pseudo = query.value(1).toString();
    avatar = query.value(2).toString();
    bio = query.value(3).toString();
    url_avatar = query.value(4).toString();
    url_profile = query.value(5).toString();
    isFan = query.value(6).toLongLong() != 0;
}

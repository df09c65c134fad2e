/*
 * Reads and writes the remember-me columns of `player_config` directly in SQL and keeps no state
 * in the class. Each method locks databaseMutex() first and gives false, or nothing, when the
 * database is not open. A typed sign-in is kept in two steps: keep() stores login and password
 * with an empty user id, and setLastUser() fills the id in once the user is known. remember()
 * writes all of it at once from the `users` row, and forget() clears it.
 */
#include "ZMVRememberedSignIn.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>

#include "ZMVDatabase.h"

bool ZMVRememberedSignIn::isRemembered(const QString &userId)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery query = databaseQuery();
    if (!execChecked(query, QStringLiteral("SELECT `remember_me`, `last_id_user` FROM `player_config`"),
                     "reading the kept sign-in")
        || !query.next())
        return false;
    // Both tests are needed: after keep() the flag is 1 but `last_id_user` is empty, so a
    // non-empty id does not match until setLastUser() has run.
    return query.value(0).toInt() != 0 && query.value(1).toString() == userId;
}

bool ZMVRememberedSignIn::remember(const QString &userId, const QString &login)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QString password;
    QSqlQuery select = databaseQuery();
    select.prepare(QStringLiteral("SELECT `password` FROM `users` WHERE id_zel_user = :id_user"));
    select.bindValue(QStringLiteral(":id_user"), userId);
    if (execChecked(select, "reading the password to keep") && select.next())
        password = select.value(0).toString();
    // Closes the SELECT, still standing on its first row, before the UPDATE runs.
    select.finish();

    QSqlQuery update = databaseQuery();
    update.prepare(QStringLiteral("UPDATE `player_config` SET `remember_me` = 1, `last_login` = :login,"
                                  " `last_password` = :password, last_id_user = :id_user"));
    update.bindValue(QStringLiteral(":login"), login);
    update.bindValue(QStringLiteral(":password"), password);
    update.bindValue(QStringLiteral(":id_user"), userId);
    return execChecked(update, "keeping the sign-in");
}

bool ZMVRememberedSignIn::forget()
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery update = databaseQuery();
    return execChecked(update,
                       QStringLiteral("UPDATE `player_config` SET `remember_me` = 0, `last_login` = '',"
                                      " `last_password` = '', last_id_user = ''"),
                       "forgetting the kept sign-in");
}

std::optional<ZMVRememberedSignIn::Kept> ZMVRememberedSignIn::kept()
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return std::nullopt;
    QSqlQuery query = databaseQuery();
    // A failed read, a missing row and a flag of 0 all give the same empty result, so callers
    // cannot tell them apart.
    if (!execChecked(query,
                     QStringLiteral("SELECT `remember_me`, `last_login`, `last_password` FROM `player_config` "
                                    "WHERE rowid = 1"),
                     "reading the kept sign-in")
        || !query.next() || !query.value(0).toBool())
        return std::nullopt;
    return Kept{query.value(1).toString(), query.value(2).toString()};
}

bool ZMVRememberedSignIn::keep(const QString &login, const QVariant &protectedPassword)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery update = databaseQuery();
    // COALESCE keeps the old password only for a null variant; an empty string that is not null
    // replaces it. The user id is emptied because the login typed may belong to someone other than
    // the last user.
    update.prepare(QStringLiteral("UPDATE `player_config` SET `remember_me` = 1, `last_login` = :login, "
                                  "`last_password` = COALESCE(:password, `last_password`), `last_id_user` = ''"));
    update.bindValue(QStringLiteral(":login"), login);
    update.bindValue(QStringLiteral(":password"), protectedPassword);
    return execChecked(update, "keeping the sign-in");
}

bool ZMVRememberedSignIn::setLastUser(const QString &userId)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery update = databaseQuery();
    update.prepare(QStringLiteral("UPDATE `player_config` SET `last_id_user` = :id"));
    update.bindValue(QStringLiteral(":id"), userId);
    return execChecked(update, "remembering the signed-in user");
}

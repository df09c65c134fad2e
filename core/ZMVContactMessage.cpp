/*
 * Gathers the fields of a support message, looking up the sender's e-mail address in the database
 * by the stored user id. The mutex is held only during that lookup.
 */
#include "ZMVContactMessage.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSqlQuery>

#include "ZMVDatabase.h"
#include "ZMVScrambler.h"

QVariantMap ZMVContactMessage::fields(const QString &userId, const QString &message, const QString &config)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("user_id"), unscrambleText(userId));
    fields.insert(QStringLiteral("message"), message.trimmed());
    // Takes the id still scrambled, because the `users` rows are matched on that form; only the
    // outgoing user_id is unscrambled.
    fields.insert(QStringLiteral("email"), emailOf(userId));
    fields.insert(QStringLiteral("config"), config);
    fields.insert(QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch() / 1000);
    return fields;
}

QString ZMVContactMessage::emailOf(const QString &userId)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return QString();
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT email FROM `users` WHERE id_zel_user = :id"));
    query.bindValue(QStringLiteral(":id"), userId);
    // A failed query, like an unknown id, gives an empty address, and the message fields are still
    // built.
    if (execChecked(query, "reading the user's e-mail address") && query.next())
        return query.value(0).toString();
    return QString();
}

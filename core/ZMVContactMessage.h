#pragma once
#include <QString>
#include <QVariantMap>

// The fields of a message to the store's support: the user's store id in
// clear, the message, the user's e-mail address as the `users` row keeps it,
// the client's configuration text and the time of sending.
class ZMVContactMessage
{
public:
    // userId is the stored (scrambled) id of the signed-in user.
    static QVariantMap fields(const QString &userId, const QString &message, const QString &config);
    // The e-mail address of the user's row; empty when there is none.
    static QString emailOf(const QString &userId);
};

/*
 * Declares the storage behind the service, with small value types as results so that callers never
 * handle SQL. Lookups signal failure through these values: an account with id 0, an expired
 * session or a BuyResult. Call open() first, then resetFromSeed() if the seeded accounts are
 * wanted.
 */
#pragma once
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class LocalStoreCatalogue;

// The service's own state in SQLite (its own named connection): accounts with
// hashed passwords and credits, sessions, purchases, favourites, software
// subscriptions, received comments and support messages.
class LocalStoreData
{
public:
    struct Account {
        quint32 id = 0;
        QString pseudo, email;
        qint64 credits = 0;
        qint64 stamp = 0;      // last change of the account's library
        bool isValid() const { return id != 0; }
    };
    // The defaults describe an unknown token: it belongs to nobody and counts as expired, so a
    // failed lookup cannot pass for a live session.
    struct Session {
        quint32 accountId = 0;
        bool expired = true;
        // -1 until setCreditsSent() records a balance; the column has the same default.
        qint64 creditsSent = -1;
    };
    // Failed stands for an unknown account as well as for a database error.
    enum class BuyResult { Bought, AlreadyOwned, NotEnoughCredits, Failed };

    ~LocalStoreData();
    // On false, *error holds the reason; the pointer is written without a check and must not be
    // null.
    bool open(const QString &path, QString *error);
    bool isEmpty();
    // Replaces every row by the seed's accounts and their purchases.
    bool resetFromSeed(const LocalStoreCatalogue &catalogue, qint64 now);

    Account accountByLogin(const QString &identifier);
    Account account(quint32 id);
    bool checkPassword(quint32 accountId, const QString &password);
    // Returns the errors (empty when the account was created).
    QStringList registerAccount(const QString &pseudo, const QString &email, const QString &password,
                                qint64 credits, bool english, qint64 now);
    bool setCredits(quint32 accountId, qint64 credits);
    void bumpStamp(quint32 accountId, qint64 now);

    // A lifetime of 0 or less gives a session without a time limit.
    QString createSession(quint32 accountId, qint64 now, qint64 ttlSeconds);
    Session session(const QString &token, qint64 now);
    void setCreditsSent(const QString &token, qint64 credits);
    int expireSessions(const QString &token, quint32 accountId);
    QStringList sessions(quint32 accountId);

    QList<QPair<quint32, QString>> purchases(quint32 accountId);
    bool owns(quint32 accountId, quint32 courseId);
    // `balance` must not be null: it is written whatever the result.
    BuyResult buy(quint32 accountId, quint32 courseId, int price, const QString &date, qint64 now,
                  qint64 *balance);

    QList<quint32> favourites(quint32 accountId);
    void setFavourite(quint32 accountId, quint32 courseId, bool on);
    QList<quint32> subscriptions(quint32 accountId);
    void setSubscription(quint32 accountId, quint32 softwareId, bool on, qint64 now);
    QList<quint32> fans(quint32 accountId);

    bool addComment(quint32 accountId, quint32 courseId, int mark, const QString &comment, qint64 now);
    bool addSupport(quint32 accountId, const QString &userId, const QString &email, const QString &message,
                    const QString &config, const QString &timestamp, qint64 now);
    QJsonArray comments();
    QJsonArray supportMessages();

    static QString hashPassword(const QString &password);

private:
    bool exec(const QString &statement);
    QSqlDatabase db() const;
    // Empty until open(), which is how the destructor knows whether there is a connection to
    // remove.
    QString m_connection;
};

/*
 * Keeps the service's accounts, sessions and library rows in one SQLite database, reached through
 * a named Qt connection. open() has to succeed before any method that touches rows, since they
 * fetch the connection by name through db(). The clock is not read here: callers pass `now` in
 * seconds, so stamps and expiry follow their time. A completed purchase or a changed subscription
 * also moves the account's library stamp forward through bumpStamp(). resetFromSeed() and buy()
 * group their statements in a transaction, and roll it back when an account insert or a purchase
 * step fails.
 */
#include "LocalStoreData.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sodium.h>

#include "LocalStoreCatalogue.h"

namespace {
// Lower than the interactive limits on purpose: a test signs in many times.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_MIN + 1;
// 8 * 1024 * 1024 = 8388608 bytes of memory per hash. libsodium writes both limits into the hash
// string, so a change here affects new hashes only and stored ones still verify.
const size_t kMemLimit = 8u * 1024u * 1024u;
}

LocalStoreData::~LocalStoreData()
{
    // The name stays empty until open() is called, and then there is no connection to remove.
    if (!m_connection.isEmpty()) {
        {
            // The inner block destroys this handle before removeDatabase(), which Qt wants called
            // only when no QSqlDatabase or query still uses the connection.
            QSqlDatabase d = QSqlDatabase::database(m_connection, false);
            if (d.isOpen())
                d.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Looks the connection up at each call instead of keeping a handle as a member, which would still
// hold the connection when the destructor removes it. The `false` keeps Qt from opening a closed
// database as a side effect.
QSqlDatabase LocalStoreData::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

// Runs the text as it stands, with no bound values, so it suits fixed statements only. Data from
// callers goes through prepared queries, as in the methods below.
bool LocalStoreData::exec(const QString &statement)
{
    QSqlQuery q(db());
    if (!q.exec(statement)) {
        qWarning("localstore: %s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool LocalStoreData::open(const QString &path, QString *error)
{
    m_connection = QStringLiteral("localstore");
    // Connection names are shared by the whole process, and adding the same name again replaces
    // the earlier connection. Two open instances would therefore get in each other's way.
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    d.setDatabaseName(path);
    if (!d.open()) {
        *error = d.lastError().text();
        return false;
    }
    // Runs at each start: IF NOT EXISTS keeps the existing tables and their rows, but it also
    // means that a column added here does not reach a database that already has the table.
    // Adjacent literals join into one statement and the commas separate them, so a dropped comma
    // would merge two statements. The two-column primary keys keep a course, software or author
    // from being listed twice for one account.
    const QStringList schema = {
        "PRAGMA journal_mode=WAL",
        "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, pseudo TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL, credits INTEGER NOT NULL DEFAULT 0,"
        " library_stamp INTEGER NOT NULL DEFAULT 0, english INTEGER NOT NULL DEFAULT 0, created INTEGER)",
        "CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, account_id INTEGER NOT NULL,"
        " created INTEGER, expires INTEGER NOT NULL DEFAULT 0, expired INTEGER NOT NULL DEFAULT 0,"
        " credits_sent INTEGER NOT NULL DEFAULT -1)",
        "CREATE TABLE IF NOT EXISTS purchases (account_id INTEGER NOT NULL, course_id INTEGER NOT NULL,"
        " purchase_date TEXT, PRIMARY KEY (account_id, course_id))",
        "CREATE TABLE IF NOT EXISTS favourites (account_id INTEGER NOT NULL, course_id INTEGER NOT NULL,"
        " PRIMARY KEY (account_id, course_id))",
        "CREATE TABLE IF NOT EXISTS subscriptions (account_id INTEGER NOT NULL, software_id INTEGER NOT NULL,"
        " PRIMARY KEY (account_id, software_id))",
        "CREATE TABLE IF NOT EXISTS fans (account_id INTEGER NOT NULL, author_id INTEGER NOT NULL,"
        " PRIMARY KEY (account_id, author_id))",
        "CREATE TABLE IF NOT EXISTS comments (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER,"
        " course_id INTEGER, mark INTEGER, comment TEXT, received INTEGER)",
        "CREATE TABLE IF NOT EXISTS support (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER,"
        " user_id TEXT, email TEXT, message TEXT, config TEXT, timestamp TEXT, received INTEGER)",
    };
    for (const QString &s : schema)
        if (!exec(s)) {
            *error = QString("cannot create the schema");
            return false;
        }
    return true;
}

// Looks at accounts alone. A failed query also counts as empty, because the negation covers the
// whole chain of exec, next and count.
bool LocalStoreData::isEmpty()
{
    QSqlQuery q(db());
    return !(q.exec("SELECT COUNT(*) FROM accounts") && q.next() && q.value(0).toInt() > 0);
}

// The result is a self-contained text with algorithm, limits and a random salt, so hashing the
// same password twice gives different strings; compare through checkPassword(), not by equality. A
// null string means that hashing failed, for instance for lack of memory.
QString LocalStoreData::hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), kOpsLimit, kMemLimit) != 0)
        return QString();
    return QString::fromLatin1(hash);
}

// Deletes and inserts share one transaction, so a refused account brings back the rows that were
// there before. Sessions go too, which makes earlier tokens unknown.
bool LocalStoreData::resetFromSeed(const LocalStoreCatalogue &catalogue, qint64 now)
{
    QSqlDatabase d = db();
    d.transaction();
    // A table name cannot be a bound value, hence the text substitution from this fixed list.
    for (const char *table : {"accounts", "sessions", "purchases", "favourites", "subscriptions", "fans",
                              "comments", "support"})
        exec(QString("DELETE FROM %1").arg(QLatin1String(table)));
    for (const LocalStoreCatalogue::Account &a : catalogue.accounts()) {
        QSqlQuery q(d);
        q.prepare("INSERT INTO accounts (id, pseudo, email, password_hash, credits, library_stamp, created)"
                  " VALUES (:id, :pseudo, :email, :hash, :credits, :stamp, :created)");
        q.bindValue(":id", a.id);
        q.bindValue(":pseudo", a.pseudo);
        q.bindValue(":email", a.email);
        // A failed hash arrives as a null string and is bound as NULL, which the NOT NULL column
        // refuses; the insert then fails and the reset is rolled back.
        q.bindValue(":hash", hashPassword(a.password));
        q.bindValue(":credits", a.credits);
        q.bindValue(":stamp", now);
        q.bindValue(":created", now);
        if (!q.exec()) {
            qWarning("localstore: seed account %s: %s", qPrintable(a.pseudo), qPrintable(q.lastError().text()));
            d.rollback();
            return false;
        }
        // The results of these library inserts are not checked: a pair repeated in the seed is
        // refused by the primary key, and the seeding goes on with the next one.
        for (const auto &p : a.purchases) {
            QSqlQuery i(d);
            i.prepare("INSERT INTO purchases (account_id, course_id, purchase_date) VALUES (:a, :c, :d)");
            i.bindValue(":a", a.id);
            i.bindValue(":c", p.first);
            i.bindValue(":d", p.second);
            i.exec();
        }
        for (quint32 f : a.favourites) {
            QSqlQuery i(d);
            i.prepare("INSERT INTO favourites (account_id, course_id) VALUES (:a, :c)");
            i.bindValue(":a", a.id);
            i.bindValue(":c", f);
            i.exec();
        }
        for (quint32 s : a.subscriptions) {
            QSqlQuery i(d);
            i.prepare("INSERT INTO subscriptions (account_id, software_id) VALUES (:a, :s)");
            i.bindValue(":a", a.id);
            i.bindValue(":s", s);
            i.exec();
        }
        for (quint32 f : a.fans) {
            QSqlQuery i(d);
            i.prepare("INSERT INTO fans (account_id, author_id) VALUES (:a, :f)");
            i.bindValue(":a", a.id);
            i.bindValue(":f", f);
            i.exec();
        }
    }
    return d.commit();
}

// Expects an executed query whose columns are id, pseudo, email, credits and library_stamp in that
// order; both callers select them so. With no row, or after a failed query, the default account
// with id 0 comes back and isValid() is false.
static LocalStoreData::Account readAccount(QSqlQuery &q)
{
    LocalStoreData::Account a;
    if (q.next()) {
        a.id = q.value(0).toUInt();
        a.pseudo = q.value(1).toString();
        a.email = q.value(2).toString();
        a.credits = q.value(3).toLongLong();
        a.stamp = q.value(4).toLongLong();
    }
    return a;
}

// One identifier is tried against both columns, without regard to ASCII case. Should it match the
// pseudo of one account and the e-mail of another, the lowest id wins.
LocalStoreData::Account LocalStoreData::accountByLogin(const QString &identifier)
{
    QSqlQuery q(db());
    q.prepare("SELECT id, pseudo, email, credits, library_stamp FROM accounts"
              " WHERE pseudo = :p COLLATE NOCASE OR email = :p COLLATE NOCASE ORDER BY id LIMIT 1");
    q.bindValue(":p", identifier);
    q.exec();
    return readAccount(q);
}

LocalStoreData::Account LocalStoreData::account(quint32 id)
{
    QSqlQuery q(db());
    q.prepare("SELECT id, pseudo, email, credits, library_stamp FROM accounts WHERE id = :id");
    q.bindValue(":id", id);
    q.exec();
    return readAccount(q);
}

// False covers an unknown account and a failed query as well as a wrong password. The stored
// string carries its own salt and limits, so libsodium needs nothing else to verify it.
bool LocalStoreData::checkPassword(quint32 accountId, const QString &password)
{
    QSqlQuery q(db());
    q.prepare("SELECT password_hash FROM accounts WHERE id = :id");
    q.bindValue(":id", accountId);
    if (!q.exec() || !q.next())
        return false;
    const QByteArray hash = q.value(0).toString().toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

// Works in two rounds: the format rules first, all reported together, then the lookups for names
// in use, which run only on well-formed input. The insert comes last, and the UNIQUE columns still
// have the final word there.
QStringList LocalStoreData::registerAccount(const QString &pseudo, const QString &email, const QString &password,
                                            qint64 credits, bool english, qint64 now)
{
    QStringList errors;
    // The pseudo rule has no `@` while the e-mail rule demands one, so a name registered here
    // cannot equal another account's address in accountByLogin().
    const QRegularExpression pseudoRule("^[A-Za-z0-9_.-]{3,32}$");
    const QRegularExpression emailRule("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$");
    if (!pseudoRule.match(pseudo).hasMatch())
        errors << (english ? "The pseudo must hold 3 to 32 letters, digits, dots, dashes or underscores"
                           : QString::fromUtf8("Le pseudo doit compter de 3 à 32 lettres, chiffres, points, tirets ou soulignés"));
    if (!emailRule.match(email).hasMatch())
        errors << (english ? "The e-mail address is not valid" : QString::fromUtf8("L'adresse e-mail n'est pas valide"));
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (password.size() < 6)
        errors << (english ? "The password must hold at least 6 characters"
                           : QString::fromUtf8("Le mot de passe doit compter au moins 6 caractères"));
    if (!errors.isEmpty())
        return errors;
    if (accountByLogin(pseudo).isValid())
        errors << (english ? "This pseudo is already taken" : QString::fromUtf8("Ce pseudo est déjà utilisé"));
    if (accountByLogin(email).isValid())
        errors << (english ? "An account already uses this e-mail address"
                           : QString::fromUtf8("Un compte utilise déjà cette adresse e-mail"));
    if (!errors.isEmpty())
        return errors;
    QSqlQuery next(db());
    // New ids start at 1001 or follow the highest one in use: a highest id of 3 gives 1001, and
    // 1001 gives 1002. On an empty table MAX is NULL, which reads as 0 and leaves 1001.
    quint32 id = 1001;
    if (next.exec("SELECT MAX(id) FROM accounts") && next.next() && next.value(0).toUInt() >= id)
        id = next.value(0).toUInt() + 1;
    QSqlQuery q(db());
    q.prepare("INSERT INTO accounts (id, pseudo, email, password_hash, credits, library_stamp, english, created)"
              " VALUES (:id, :pseudo, :email, :hash, :credits, :stamp, :english, :created)");
    q.bindValue(":id", id);
    q.bindValue(":pseudo", pseudo);
    q.bindValue(":email", email);
    q.bindValue(":hash", hashPassword(password));
    q.bindValue(":credits", credits);
    q.bindValue(":stamp", now);
    q.bindValue(":english", english ? 1 : 0);
    q.bindValue(":created", now);
    if (!q.exec())
        errors << (english ? "The account could not be created" : QString::fromUtf8("Le compte n'a pas pu être créé"));
    return errors;
}

// Sets the balance outright rather than adding to it, and leaves the library stamp alone. False
// means that the query failed or no account has this id.
bool LocalStoreData::setCredits(quint32 accountId, qint64 credits)
{
    QSqlQuery q(db());
    q.prepare("UPDATE accounts SET credits = :c WHERE id = :id");
    q.bindValue(":c", credits);
    q.bindValue(":id", accountId);
    return q.exec() && q.numRowsAffected() == 1;
}

// The stamp grows at each call, even when the clock stands still or runs back: with a stamp of
// 1000, a `now` of 1000 or 990 gives 1001, and a `now` of 1005 gives 1005. Two changes within one
// second thus still get different stamps.
void LocalStoreData::bumpStamp(quint32 accountId, qint64 now)
{
    QSqlQuery q(db());
    q.prepare("UPDATE accounts SET library_stamp = MAX(:now, library_stamp + 1) WHERE id = :id");
    q.bindValue(":now", now);
    q.bindValue(":id", accountId);
    q.exec();
}

QString LocalStoreData::createSession(quint32 accountId, qint64 now, qint64 ttlSeconds)
{
    // 16 random bytes become a token of 32 hexadecimal digits, which is the primary key of the
    // session row.
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    QSqlQuery q(db());
    q.prepare("INSERT INTO sessions (token, account_id, created, expires) VALUES (:t, :a, :c, :e)");
    q.bindValue(":t", token);
    q.bindValue(":a", accountId);
    q.bindValue(":c", now);
    // 0 stands for no time limit. A session made at 1000 with a lifetime of 60 is stored with
    // 1060.
    q.bindValue(":e", ttlSeconds > 0 ? now + ttlSeconds : 0);
    q.exec();
    return token;
}

// An unknown token returns the defaults, account 0 and expired. An expired session still carries
// its account id, so a caller can tell the two apart.
LocalStoreData::Session LocalStoreData::session(const QString &token, qint64 now)
{
    Session s;
    QSqlQuery q(db());
    q.prepare("SELECT account_id, expires, expired, credits_sent FROM sessions WHERE token = :t");
    q.bindValue(":t", token);
    if (q.exec() && q.next()) {
        s.accountId = q.value(0).toUInt();
        const qint64 expires = q.value(1).toLongLong();
        // Either the flag set by expireSessions() or the passing of time ends a session. The end
        // itself is excluded: with an expiry of 1060 the session holds at 1059 and is over at
        // 1060.
        s.expired = q.value(2).toInt() != 0 || (expires > 0 && expires <= now);
        s.creditsSent = q.value(3).toLongLong();
    }
    return s;
}

void LocalStoreData::setCreditsSent(const QString &token, qint64 credits)
{
    QSqlQuery q(db());
    q.prepare("UPDATE sessions SET credits_sent = :c WHERE token = :t");
    q.bindValue(":c", credits);
    q.bindValue(":t", token);
    q.exec();
}

// A token ends that one session and accountId is ignored; an empty token ends all sessions of the
// account. Rows are flagged, not deleted, so session() still finds them, and the count includes
// rows that were flagged before.
int LocalStoreData::expireSessions(const QString &token, quint32 accountId)
{
    QSqlQuery q(db());
    if (!token.isEmpty()) {
        q.prepare("UPDATE sessions SET expired = 1 WHERE token = :t");
        q.bindValue(":t", token);
    } else {
        q.prepare("UPDATE sessions SET expired = 1 WHERE account_id = :a");
        q.bindValue(":a", accountId);
    }
    q.exec();
    return q.numRowsAffected();
}

QStringList LocalStoreData::sessions(quint32 accountId)
{
    QStringList list;
    QSqlQuery q(db());
    // Sessions created in the same second are told apart by rowid, which keeps them in the order
    // of their creation.
    q.prepare("SELECT token FROM sessions WHERE account_id = :a AND expired = 0 ORDER BY created, rowid");
    q.bindValue(":a", accountId);
    q.exec();
    while (q.next())
        list << q.value(0).toString();
    return list;
}

QList<QPair<quint32, QString>> LocalStoreData::purchases(quint32 accountId)
{
    QList<QPair<quint32, QString>> list;
    QSqlQuery q(db());
    q.prepare("SELECT course_id, purchase_date FROM purchases WHERE account_id = :a ORDER BY course_id");
    q.bindValue(":a", accountId);
    q.exec();
    while (q.next())
        list << qMakePair(q.value(0).toUInt(), q.value(1).toString());
    return list;
}

// A failed query reads as not owned.
bool LocalStoreData::owns(quint32 accountId, quint32 courseId)
{
    QSqlQuery q(db());
    q.prepare("SELECT 1 FROM purchases WHERE account_id = :a AND course_id = :c");
    q.bindValue(":a", accountId);
    q.bindValue(":c", courseId);
    return q.exec() && q.next();
}

// Checks, debit and purchase row form one transaction. The calls to account(), owns() and
// bumpStamp() take part in it because db() hands them the same connection. *balance is set on each
// path: to the credits found, 0 for an unknown account, or to the reduced amount after a commit.
// With 50 credits and a price of 20 it ends at 30.
LocalStoreData::BuyResult LocalStoreData::buy(quint32 accountId, quint32 courseId, int price, const QString &date,
                                              qint64 now, qint64 *balance)
{
    QSqlDatabase d = db();
    d.transaction();
    const Account a = account(accountId);
    *balance = a.credits;
    if (!a.isValid()) {
        d.rollback();
        return BuyResult::Failed;
    }
    if (owns(accountId, courseId)) {
        d.rollback();
        return BuyResult::AlreadyOwned;
    }
    if (a.credits < price) {
        d.rollback();
        return BuyResult::NotEnoughCredits;
    }
    QSqlQuery debit(d);
    // Repeats the credit check inside the update, so the balance cannot drop below zero even if it
    // changed since it was read; no row is then affected and the purchase fails.
    debit.prepare("UPDATE accounts SET credits = credits - :p WHERE id = :id AND credits >= :p");
    debit.bindValue(":p", price);
    debit.bindValue(":id", accountId);
    QSqlQuery insert(d);
    insert.prepare("INSERT INTO purchases (account_id, course_id, purchase_date) VALUES (:a, :c, :d)");
    insert.bindValue(":a", accountId);
    insert.bindValue(":c", courseId);
    insert.bindValue(":d", date);
    // The order matters: the purchase row is inserted only after the debit has hit exactly one
    // account.
    if (!debit.exec() || debit.numRowsAffected() != 1 || !insert.exec()) {
        d.rollback();
        return BuyResult::Failed;
    }
    // Done before the commit, so that the new stamp and the purchase become visible together.
    bumpStamp(accountId, now);
    if (!d.commit())
        return BuyResult::Failed;
    *balance = a.credits - price;
    return BuyResult::Bought;
}

// The statement must hold the `:a` placeholder and select the id as its first column. A failed
// query gives an empty list.
static QList<quint32> idList(QSqlDatabase d, const QString &statement, quint32 accountId)
{
    QList<quint32> list;
    QSqlQuery q(d);
    q.prepare(statement);
    q.bindValue(":a", accountId);
    q.exec();
    while (q.next())
        list << q.value(0).toUInt();
    return list;
}

// Rowid order lists favourites as they were added; one that is removed and added again moves to
// the end.
QList<quint32> LocalStoreData::favourites(quint32 accountId)
{
    return idList(db(), "SELECT course_id FROM favourites WHERE account_id = :a ORDER BY rowid", accountId);
}

// Setting the same state twice changes nothing: a duplicate insert is ignored and deleting an
// absent row is no error. Unlike setSubscription(), this leaves the library stamp as it is.
void LocalStoreData::setFavourite(quint32 accountId, quint32 courseId, bool on)
{
    QSqlQuery q(db());
    q.prepare(on ? "INSERT OR IGNORE INTO favourites (account_id, course_id) VALUES (:a, :c)"
                 : "DELETE FROM favourites WHERE account_id = :a AND course_id = :c");
    q.bindValue(":a", accountId);
    q.bindValue(":c", courseId);
    q.exec();
}

QList<quint32> LocalStoreData::subscriptions(quint32 accountId)
{
    return idList(db(), "SELECT software_id FROM subscriptions WHERE account_id = :a", accountId);
}

void LocalStoreData::setSubscription(quint32 accountId, quint32 softwareId, bool on, qint64 now)
{
    QSqlQuery q(db());
    q.prepare(on ? "INSERT OR IGNORE INTO subscriptions (account_id, software_id) VALUES (:a, :s)"
                 : "DELETE FROM subscriptions WHERE account_id = :a AND software_id = :s");
    q.bindValue(":a", accountId);
    q.bindValue(":s", softwareId);
    // An ignored insert or a delete without a match affects no row, so the stamp moves only on a
    // real change.
    if (q.exec() && q.numRowsAffected() > 0)
        bumpStamp(accountId, now);
}

QList<quint32> LocalStoreData::fans(quint32 accountId)
{
    return idList(db(), "SELECT author_id FROM fans WHERE account_id = :a", accountId);
}

// Adds a row each time: an account may comment on the same course repeatedly, and the mark is
// stored without a range check.
bool LocalStoreData::addComment(quint32 accountId, quint32 courseId, int mark, const QString &comment, qint64 now)
{
    QSqlQuery q(db());
    q.prepare("INSERT INTO comments (account_id, course_id, mark, comment, received) VALUES (:a, :c, :m, :t, :r)");
    q.bindValue(":a", accountId);
    q.bindValue(":c", courseId);
    q.bindValue(":m", mark);
    q.bindValue(":t", comment);
    q.bindValue(":r", now);
    return q.exec();
}

// `timestamp` is kept as the text that was passed in, while `received` holds the service's own
// time.
bool LocalStoreData::addSupport(quint32 accountId, const QString &userId, const QString &email,
                                const QString &message, const QString &config, const QString &timestamp,
                                qint64 now)
{
    QSqlQuery q(db());
    q.prepare("INSERT INTO support (account_id, user_id, email, message, config, timestamp, received)"
              " VALUES (:a, :u, :e, :m, :c, :t, :r)");
    q.bindValue(":a", accountId);
    q.bindValue(":u", userId);
    q.bindValue(":e", email);
    q.bindValue(":m", message);
    q.bindValue(":c", config);
    q.bindValue(":t", timestamp);
    q.bindValue(":r", now);
    return q.exec();
}

// The numeric indexes follow the column order of the SELECT, so both have to change together. The
// course id goes out under the key `mivo_id`.
QJsonArray LocalStoreData::comments()
{
    QJsonArray list;
    QSqlQuery q(db());
    q.exec("SELECT account_id, course_id, mark, comment, received FROM comments ORDER BY id");
    while (q.next()) {
        QJsonObject o;
        o["account"] = q.value(0).toLongLong();
        o["mivo_id"] = q.value(1).toLongLong();
        o["mark"] = q.value(2).toInt();
        o["comment"] = q.value(3).toString();
        o["received"] = q.value(4).toLongLong();
        list.append(o);
    }
    return list;
}

QJsonArray LocalStoreData::supportMessages()
{
    QJsonArray list;
    QSqlQuery q(db());
    q.exec("SELECT account_id, user_id, email, message, config, timestamp, received FROM support ORDER BY id");
    while (q.next()) {
        QJsonObject o;
        o["account"] = q.value(0).toLongLong();
        o["user_id"] = q.value(1).toString();
        o["email"] = q.value(2).toString();
        o["message"] = q.value(3).toString();
        o["config"] = q.value(4).toString();
        o["timestamp"] = q.value(5).toString();
        o["received"] = q.value(6).toLongLong();
        list.append(o);
    }
    return list;
}

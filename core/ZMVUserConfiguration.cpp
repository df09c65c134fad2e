/*
 * Reads and writes the proxy, folder, volume, notification and import columns of one
 * `configurations` row. Reads go through selectRow and updates through updateRow; both take the
 * database lock, give up when no database is open and bind their values to a prepared statement,
 * and createRow does the same for its insert. The row is found by a subquery on the user id or by
 * a row id the caller already has. proxyFrom and bindProxy translate between the columns and a
 * Proxy, and the password changes between clear and protected form only there.
 */
#include "ZMVUserConfiguration.h"

#include <QDir>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "ZMVDatabase.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSecrets.h"

namespace {

// The user's row, reached through the user's `users` row.
const char *const kUserRow = "(SELECT id_configuration FROM `users` WHERE id_zel_user = :id_user)";

// proxyFrom reads these by position, need_proxy at 0 up to server_proxy at 6, so a change of order
// here must be made there too.
const char *const kProxyColumns = "need_proxy, need_authentification, id_protocol_proxy, password_proxy,"
                                 " username_proxy, port_proxy, server_proxy";

// A :password bound as NULL makes COALESCE keep the column's present value while the other fields
// are still saved. The placeholder names must match those in bindProxy.
const char *const kProxyAssignments =
    "server_proxy = :server, port_proxy = :port, username_proxy = :user,"
    " password_proxy = COALESCE(:password, password_proxy), need_authentification = :auth,"
    " need_proxy = :need, id_protocol_proxy = :protocol";

// The first row the statement gives; nothing when there is none, the
// statement failed or no database is open.
std::optional<QVariantList> selectRow(const QString &sql, const QString &key, const QVariant &value,
                                      const char *what)
{
    // Declared before the query, so the query is destroyed while the lock is still held.
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return std::nullopt;
    QSqlQuery query = databaseQuery();
    query.prepare(sql);
    query.bindValue(key, value);
    if (!execChecked(query, what) || !query.next())
        return std::nullopt;
    // The values are copied out so that nothing of the query is used after the lock is released. A
    // NULL column still takes its place in the list as a null value, which keeps it distinct from
    // a missing row.
    QVariantList row;
    for (int i = 0; i < query.record().count(); ++i)
        row.append(query.value(i));
    return row;
}

// True when the statement changed a row.
bool updateRow(const QString &sql, const std::function<void(QSqlQuery &)> &bind, const char *what)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery query = databaseQuery();
    query.prepare(sql);
    bind(query);
    // A statement that runs but matches nothing also reports false. For a user without a `users`
    // row the subquery gives NULL, and a comparison with NULL matches no row.
    return execChecked(query, what) && query.numRowsAffected() > 0;
}

std::optional<ZMVUserConfiguration::Proxy> proxyFrom(const std::optional<QVariantList> &row)
{
    if (!row)
        return std::nullopt;
    ZMVUserConfiguration::Proxy proxy;
    proxy.enabled = row->at(0).toInt() != 0;
    proxy.authentication = row->at(1).toInt() != 0;
    proxy.protocol = row->at(2).toInt();
    proxy.password = unprotectSecret(row->at(3).toString());
    proxy.user = row->at(4).toString();
    // A NULL port stays an empty optional, distinct from a stored 0, and bindProxy writes it back
    // as NULL.
    if (!row->at(5).isNull())
        proxy.port = row->at(5).toInt();
    proxy.server = row->at(6).toString();
    return proxy;
}

// Fills the seven placeholders that the UPDATE and the INSERT share. The caller binds the
// remaining one itself: :id_user, :configuration or :path.
void bindProxy(QSqlQuery &query, const ZMVUserConfiguration::Proxy &proxy)
{
    query.bindValue(QStringLiteral(":server"), proxy.server);
    query.bindValue(QStringLiteral(":port"), proxy.port ? QVariant(*proxy.port) : QVariant());
    query.bindValue(QStringLiteral(":user"), proxy.user);
    query.bindValue(QStringLiteral(":password"), protectForStorage(proxy.password));
    query.bindValue(QStringLiteral(":auth"), proxy.authentication ? 1 : 0);
    query.bindValue(QStringLiteral(":need"), proxy.enabled ? 1 : 0);
    query.bindValue(QStringLiteral(":protocol"), proxy.protocol);
}

} // namespace

QNetworkProxy ZMVUserConfiguration::Proxy::networkProxy() const
{
    // NoProxy is named explicitly because a default-constructed QNetworkProxy means "use the
    // application's default proxy", not a direct connection.
    if (!enabled)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(protocol == 0 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy);
    proxy.setHostName(server);
    proxy.setPort(quint16(port.value_or(0)));
    // Without authentication the stored user and password stay out of the result, even when the
    // row holds them.
    if (authentication) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    return proxy;
}

ZMVUserConfiguration::ZMVUserConfiguration(const QString &userId)
    : m_userId(userId)
{
}

// The id is taken once, at this call. An object kept across a change of user goes on addressing
// the earlier user's row.
ZMVUserConfiguration ZMVUserConfiguration::current()
{
    return ZMVUserConfiguration(ZMVPurchaseVideoManager::currentUserId());
}

// The column name is put into the SQL text because a name cannot be bound; callers pass literals
// only. An empty result means no row or a failed statement, while a null value inside it means the
// column is NULL.
std::optional<QVariant> ZMVUserConfiguration::read(const char *column) const
{
    const auto row = selectRow(QStringLiteral("SELECT %1 FROM `configurations` WHERE rowid = %2")
                                   .arg(QLatin1String(column), QLatin1String(kUserRow)),
                               QStringLiteral(":id_user"), m_userId, "reading the user's configuration");
    if (!row)
        return std::nullopt;
    return row->value(0);
}

bool ZMVUserConfiguration::write(const char *column, const QVariant &value) const
{
    return updateRow(QStringLiteral("UPDATE `configurations` SET %1 = :value WHERE rowid = %2")
                         .arg(QLatin1String(column), QLatin1String(kUserRow)),
                     [&](QSqlQuery &query) {
                         query.bindValue(QStringLiteral(":value"), value);
                         query.bindValue(QStringLiteral(":id_user"), m_userId);
                     },
                     "writing the user's configuration");
}

std::optional<ZMVUserConfiguration::Proxy> ZMVUserConfiguration::proxy() const
{
    return proxyFrom(selectRow(QStringLiteral("SELECT %1 FROM `configurations` WHERE rowid = %2")
                                   .arg(QLatin1String(kProxyColumns), QLatin1String(kUserRow)),
                               QStringLiteral(":id_user"), m_userId, "reading the user's proxy"));
}

// One UPDATE sets the whole group, so the row never holds the server of one proxy with the port of
// another.
bool ZMVUserConfiguration::setProxy(const Proxy &proxy) const
{
    return updateRow(QStringLiteral("UPDATE `configurations` SET %1 WHERE rowid = %2")
                         .arg(QLatin1String(kProxyAssignments), QLatin1String(kUserRow)),
                     [&](QSqlQuery &query) {
                         bindProxy(query, proxy);
                         query.bindValue(QStringLiteral(":id_user"), m_userId);
                     },
                     "saving the user's proxy");
}

std::optional<QString> ZMVUserConfiguration::videoFolder() const
{
    // A NULL folder comes back as empty text, not as a missing result.
    const std::optional<QVariant> value = read("path_videos");
    if (!value)
        return std::nullopt;
    return QDir::toNativeSeparators(value->toString());
}

bool ZMVUserConfiguration::setVideoFolder(const QString &path) const
{
    return write("path_videos", QDir::toNativeSeparators(path));
}

std::optional<int> ZMVUserConfiguration::volume() const
{
    const std::optional<QVariant> value = read("volume");
    // Stays false when there is no row, and also when the stored value is no number, so both give
    // nothing instead of a volume of 0.
    bool ok = false;
    const int volume = value ? value->toInt(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return volume;
}

bool ZMVUserConfiguration::setVolume(int volume) const
{
    return write("volume", volume);
}

std::optional<int> ZMVUserConfiguration::notificationMask() const
{
    const std::optional<QVariant> value = read("notifications_mask");
    if (!value)
        return std::nullopt;
    // Read as unsigned to keep all 32 bits: 4294967295 comes back as -1, the same bit pattern. A
    // value that does not convert reads as 0, unlike the volume.
    return int(value->toUInt());
}

bool ZMVUserConfiguration::setNotificationMask(int mask) const
{
    return write("notifications_mask", mask);
}

bool ZMVUserConfiguration::alreadyImported() const
{
    const std::optional<QVariant> value = read("already_imported");
    // For text, toBool is false only when it is empty, "0" or "false"; the "true" that
    // markImported writes therefore counts as imported.
    return !value || value->toBool();
}

bool ZMVUserConfiguration::markImported() const
{
    // Stored as the text the older rows hold; it reads back as true.
    return write("already_imported", QStringLiteral("true"));
}

QVariant ZMVUserConfiguration::createRow(const Proxy &proxy, const QString &videoFolder)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return QVariant();
    QSqlQuery query = databaseQuery();
    // COALESCE falls back to an empty password here, since a new row has no earlier one to keep.
    // Volume, notification mask and import mark are left to the table's defaults.
    query.prepare(QStringLiteral(
        "INSERT INTO `configurations` (`server_proxy`, `port_proxy`, `username_proxy`, `password_proxy`, "
        "`need_authentification`, `need_proxy`, `id_protocol_proxy`, `path_videos`) "
        "VALUES (:server, :port, :user, COALESCE(:password, ''), :auth, :need, :protocol, :path)"));
    bindProxy(query, proxy);
    query.bindValue(QStringLiteral(":path"), QDir::toNativeSeparators(videoFolder));
    if (!execChecked(query, "creating a user's configuration"))
        return QVariant();
    // Read under the same lock as the insert. The row belongs to no user until this id is stored
    // in `users`.`id_configuration`; before that only the row id methods reach it.
    return query.lastInsertId();
}

std::optional<ZMVUserConfiguration::Proxy> ZMVUserConfiguration::proxyOfRow(const QVariant &configurationId)
{
    return proxyFrom(selectRow(QStringLiteral("SELECT %1 FROM `configurations` WHERE rowid = :configuration")
                                   .arg(QLatin1String(kProxyColumns)),
                               QStringLiteral(":configuration"), configurationId, "reading a configuration's proxy"));
}

// An invalid id, as createRow gives on failure, is bound as NULL, matches no row and so gives
// false.
bool ZMVUserConfiguration::setProxyOfRow(const QVariant &configurationId, const Proxy &proxy)
{
    return updateRow(QStringLiteral("UPDATE `configurations` SET %1 WHERE rowid = :configuration")
                         .arg(QLatin1String(kProxyAssignments)),
                     [&](QSqlQuery &query) {
                         bindProxy(query, proxy);
                         query.bindValue(QStringLiteral(":configuration"), configurationId);
                     },
                     "saving a configuration's proxy");
}

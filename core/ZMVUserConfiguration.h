#pragma once
#include <QNetworkProxy>
#include <QString>
#include <QVariant>
#include <optional>

// The configuration row of one user: the `configurations` row that
// `users`.`id_configuration` of the user's `users` row points at. It keeps the
// proxy, the video folder, the player's volume, the notification mask and
// whether the older player's library was offered. Every statement on that
// row goes through this class.
//
// The object holds only the user id; each call takes the process-wide
// database lock and runs on the calling thread's connection, so any thread
// may use it. Nothing runs while no database is open: reads then find no row
// and writes report false.
class ZMVUserConfiguration
{
public:
    // The proxy fields of the row. The password is in clear here; the row
    // keeps its protected form.
    struct Proxy
    {
        bool enabled = false;          // need_proxy
        bool authentication = false;   // need_authentification
        int protocol = 0;              // id_protocol_proxy: 0 HTTP, any other SOCKS 5
        QString server;
        std::optional<int> port;       // none when the row holds no port
        QString user;
        QString password;

        // The application proxy these fields describe (no proxy when disabled).
        QNetworkProxy networkProxy() const;
    };

    explicit ZMVUserConfiguration(const QString &userId);
    // The row of the signed-in user.
    static ZMVUserConfiguration current();

    QString userId() const { return m_userId; }

    // Reads give nothing when the user has no row (or the statement failed).
    std::optional<Proxy> proxy() const;
    // The video folder as stored (native separators), also when empty.
    std::optional<QString> videoFolder() const;
    std::optional<int> volume() const;
    std::optional<int> notificationMask() const;
    // True when the import was offered already, and when the user has no row:
    // a user without a configuration is never offered it.
    bool alreadyImported() const;

    // Writes are true when the user's row was changed. A proxy password that
    // cannot be protected leaves the stored one as it was.
    bool setProxy(const Proxy &proxy) const;
    bool setVideoFolder(const QString &path) const;
    bool setVolume(int volume) const;
    bool setNotificationMask(int mask) const;
    bool markImported() const;

    // For the sign-in, which knows a configuration by its row id before the
    // user's `users` row exists or before it knows which user signs in.
    // A new row with the proxy fields and the video folder; its row id, or an
    // invalid value when it could not be written.
    static QVariant createRow(const Proxy &proxy, const QString &videoFolder);
    static std::optional<Proxy> proxyOfRow(const QVariant &configurationId);
    static bool setProxyOfRow(const QVariant &configurationId, const Proxy &proxy);

private:
    std::optional<QVariant> read(const char *column) const;
    bool write(const char *column, const QVariant &value) const;

    QString m_userId;
};

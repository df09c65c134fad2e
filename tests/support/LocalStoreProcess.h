#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

// Runs the built local store service (bin/localstore) for one test: a fresh
// data folder in the test's private folder, a free port on 127.0.0.1, and the
// control calls that steer it. The process stops when the object is destroyed.
//
// Seeded accounts: "demo" / "demo1234" (demo@localstore.test, id 1001, 500
// credits, owns courses 101, 104, 112, 119, 121, 130, 133) and "fauche" /
// "fauche1234" (id 1002, no credits, owns course 106).
class LocalStoreProcess
{
public:
    static constexpr const char *kDemoLogin = "demo";
    static constexpr const char *kDemoPassword = "demo1234";
    static constexpr const char *kDemoEmail = "demo@localstore.test";
    static constexpr const char *kPoorLogin = "fauche";
    static constexpr const char *kPoorPassword = "fauche1234";

    LocalStoreProcess();
    ~LocalStoreProcess();

    // Starts the service; extra arguments go to its command line.
    bool start(const QStringList &extraArguments = QStringList());
    // Starts it serving HTTPS with the test certificate (for 127.0.0.1, its own CA):
    // a client verifies it after QSslConfiguration::addCaCertificate(caCertificate()).
    bool startTls(const QStringList &extraArguments = QStringList());
    static QString certificatePath();
    static QSslCertificate caCertificate();
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    quint16 filePort() const { return m_filePort; }
    QString baseUrl() const;         // "http://127.0.0.1:<port>" ("https" with TLS)
    QString fileBaseUrl() const;     // the file server
    QString apiKey() const;
    QString publisherKey() const { return m_publisherKey; }
    QString dataDir() const;
    // "<base>/0.1/<endpoint>/?output=json&apikey=<key>&locale=<locale>"
    QString serviceAddress(const QString &endpoint, const QString &locale = QStringLiteral("fr_FR")) const;

    // Writes the group "service" of a settings file (by default the program's own,
    // settingsFilePath()) so that the program talks to this service.
    bool writeClientSettings(const QString &iniPath = QString()) const;

    // Signs in through the web service and returns the new session token ("" when refused).
    QString signIn(const QString &login = QLatin1String(kDemoLogin),
                   const QString &password = QLatin1String(kDemoPassword));

    // Control calls; each waits for the service's answer (at most 10 s).
    QJsonObject control(const QString &action, const QUrlQuery &parameters = QUrlQuery());
    // Answer the next `count` calls of an endpoint (or page path) with `status`
    // and `body` (count 0: until cleared).
    bool forceStatus(const QString &endpoint, int status, int count = 0, const QByteArray &body = QByteArray());
    bool delayReplies(const QString &endpoint, int milliseconds, int count = 0);
    bool clear(const QString &endpoint = QString());
    bool expireSession(const QString &token);
    bool expireSessionsOf(const QString &login);
    QStringList sessionsOf(const QString &login);
    bool setCredits(const QString &login, qint64 credits);
    bool reset();
    // Every request the service received (oldest first), optionally only one endpoint's:
    // objects with "method", "path", "endpoint", "query", "headers" (lower-case names),
    // "form" (decoded fields), "user" (Basic login) and "server" ("api" or "files").
    QJsonArray receivedRequests(const QString &endpoint = QString());
    bool clearReceivedRequests();
    // Comments and support messages the service accepted.
    QJsonObject receivedEntries();
    QJsonObject account(const QString &login);
    // A fault on a file path ("/files/..."): "short", "close", "chunked", "slow",
    // "redirect" or "status" (with `status`).
    bool fileFault(const QString &path, const QString &mode, int count = 0, qint64 rate = 0, int status = 0);
    bool setVersionNumber(int number);

    // One synchronous request to any address of the service (for tests that
    // need no client code): returns the HTTP status, fills body and headers.
    int fetch(const QString &url, QByteArray *body = nullptr, const QByteArray &method = "GET",
              const QByteArray &form = QByteArray(), const QString &login = QString(),
              const QString &password = QString());

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_filePort = 0;
    QString m_publisherKey;
    QString m_apiKey;
    bool m_tls = false;
};

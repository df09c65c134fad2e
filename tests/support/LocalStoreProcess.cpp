/*
 * Launches the service in a child process, learns its ports and publisher key from the lines it
 * prints, and then speaks to it over HTTP. The steering calls build a query and pass it to
 * control(), which goes through fetch() and so blocks the caller in a local event loop until the
 * answer or a timeout. The addresses are put together from the port, TLS flag and key that start()
 * leaves in the members, so calls that reach the service need a successful start() first.
 */
#include "LocalStoreProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include "TestEnvironment.h"
#include "ZMVPaths.h"

LocalStoreProcess::LocalStoreProcess()
    : m_apiKey(QStringLiteral("9bf9f1bafa1a3b17e3c1b6ca68bc15b2"))
{
}

// Stopping here gives the child a chance to end by itself before the members, and with them the
// data folder, are destroyed.
LocalStoreProcess::~LocalStoreProcess()
{
    stop();
}

QString LocalStoreProcess::certificatePath()
{
    return TestEnvironment::binDir() + "/localstore-seed/tls-cert.pem";
}

// Gives a null certificate when the file cannot be opened.
QSslCertificate LocalStoreProcess::caCertificate()
{
    QFile file(certificatePath());
    return file.open(QIODevice::ReadOnly) ? QSslCertificate(file.readAll(), QSsl::Pem) : QSslCertificate();
}

// The "--cert" put in here is also what start() looks for to switch the addresses to https.
bool LocalStoreProcess::startTls(const QStringList &extraArguments)
{
    const QString seed = TestEnvironment::binDir() + "/localstore-seed/";
    return start(QStringList{"--cert", seed + "tls-cert.pem", "--key", seed + "tls-key.pem"} + extraArguments);
}

// Stopping first ends an earlier child and sets both ports to 0, the value by which the loop below
// tells that they are still unknown. Replacing m_dir deletes the folder of the earlier run.
bool LocalStoreProcess::start(const QStringList &extraArguments)
{
    stop();
    m_tls = extraArguments.contains("--cert");
    m_dir = std::make_unique<QTemporaryDir>(TestEnvironment::tmpDir() + "/localstore-XXXXXX");
    if (!m_dir->isValid())
        return false;
    // The bound leaves room for the value, so an "--api-key" at the very end is passed over. When
    // the option is repeated, the last value is kept for the addresses.
    for (int i = 0; i + 1 < extraArguments.size(); ++i)
        if (extraArguments.at(i) == "--api-key")
            m_apiKey = extraArguments.at(i + 1);
    // Port 0 leaves the choice to the system, so parallel tests do not collide; the real number
    // has to be read back from the output.
    QStringList arguments = {"--port", "0", "--data", m_dir->path() + "/data"};
    arguments += extraArguments;
    // Only standard error is passed on to the test's own output; standard output stays readable
    // for the loop below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestEnvironment::binDir() + "/localstore", arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(15000);
    QByteArray out;
    // Ends once both ports and the publisher key are known, after 15 seconds, or when waiting for
    // output fails, as it does when the child exits.
    while (!deadline.hasExpired() && (m_port == 0 || m_filePort == 0 || m_publisherKey.isEmpty())) {
        // New data may be only part of a line. The inner loop then reads nothing and the outer one
        // waits again.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            // The numbers given to mid() are the prefix lengths: "fileport=40123" leaves "40123"
            // after 9 characters. Text that is no number turns into 0 and counts as not received.
            if (line.startsWith("port="))
                m_port = quint16(line.mid(5).toUInt());
            else if (line.startsWith("fileport="))
                m_filePort = quint16(line.mid(9).toUInt());
            else if (line.startsWith("publisherKey="))
                m_publisherKey = QString::fromLatin1(line.mid(13));
        }
    }
    // Only the ports decide about success. A missing publisher key uses up the waiting time but
    // does not fail the start.
    if (m_port == 0 || m_filePort == 0) {
        stop();
        return false;
    }
    return true;
}

// Asks the child to end and kills it after 3 seconds, so a hanging service holds the test up for
// about 6 seconds at most. The data folder is kept, so dataDir() can still be inspected until the
// next start or the destructor.
void LocalStoreProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_port = m_filePort = 0;
}

bool LocalStoreProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString LocalStoreProcess::baseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_port);
}

QString LocalStoreProcess::fileBaseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_filePort);
}

QString LocalStoreProcess::apiKey() const
{
    return m_apiKey;
}

QString LocalStoreProcess::dataDir() const
{
    return m_dir ? m_dir->path() + "/data" : QString();
}

// The result already has a query, so callers can append pairs with "&" as signIn() does. The
// arguments are inserted without escaping.
QString LocalStoreProcess::serviceAddress(const QString &endpoint, const QString &locale) const
{
    return baseUrl() + "/0.1/" + endpoint + "/?output=json&apikey=" + m_apiKey + "&locale=" + locale;
}

// The current port is written into the file, so this must come after start() and be repeated after
// a restart.
bool LocalStoreProcess::writeClientSettings(const QString &iniPath) const
{
    const QString path = iniPath.isEmpty() ? settingsFilePath() : iniPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup("service");
    settings.setValue("url", baseUrl());
    settings.setValue("apiKey", m_apiKey);
    settings.setValue("siteFr", baseUrl() + "/fr");
    settings.setValue("siteEn", baseUrl() + "/en");
    settings.setValue("socialFirst", baseUrl() + "/social/first");
    settings.setValue("socialSecond", baseUrl() + "/social/second");
    settings.setValue("probeHost", "127.0.0.1");
    settings.setValue("probePort", m_port);
    settings.setValue("shareUrl", baseUrl() + "/share");
    settings.setValue("publisherKey", m_publisherKey);
    settings.endGroup();
    // QSettings writes lazily; without the sync a failed write would not yet show in status().
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Returns 0 when no HTTP status arrived, for instance on a refused connection. Redirects are not
// followed, so the caller sees the 3xx status itself.
int LocalStoreProcess::fetch(const QString &url, QByteArray *body, const QByteArray &method, const QByteArray &form,
                             const QString &login, const QString &password)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_tls) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(caCertificate());
        request.setSslConfiguration(ssl);
    }
    // The credentials go out with the first request, without waiting for a 401 challenge.
    if (!login.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (login + ':' + password).toLatin1().toBase64());
    QNetworkReply *reply = nullptr;
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, form);
    } else {
        // The form is sent with POST only; other methods go out without a body.
        reply = manager.sendCustomRequest(request, method);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when this method returns is
    // dropped with it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (body)
        *body = reply->readAll();
    delete reply;
    return status;
}

// The HTTP status is not looked at. A failed call or a body that is no JSON object gives an empty
// object, which ok() reads as failure and the list methods as an empty list.
QJsonObject LocalStoreProcess::control(const QString &action, const QUrlQuery &parameters)
{
    QUrl url(baseUrl() + "/_control/" + action);
    url.setQuery(parameters);
    QByteArray body;
    fetch(url.toString(QUrl::FullyEncoded), &body);
    return QJsonDocument::fromJson(body).object();
}

QString LocalStoreProcess::signIn(const QString &login, const QString &password)
{
    QByteArray body;
    if (fetch(serviceAddress("playerAuthenticate") + "&version=2.0.9.1&system=win", &body, "GET", QByteArray(), login,
              password) != 200)
        return QString();
    return QJsonDocument::fromJson(body).object().value("session").toString();
}

static bool ok(const QJsonObject &o)
{
    return o.value("status").toString() == "OK";
}

bool LocalStoreProcess::forceStatus(const QString &endpoint, int status, int count, const QByteArray &body)
{
    QUrlQuery q;
    q.addQueryItem("endpoint", endpoint);
    q.addQueryItem("status", QString::number(status));
    q.addQueryItem("count", QString::number(count));
    // A null body leaves the item out, while an empty one is sent as empty. Encoding comes first
    // because QUrlQuery would leave a plus sign as it is: "1+1" goes out as "1%2B1".
    if (!body.isNull())
        q.addQueryItem("body", QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(body))));
    return ok(control("force", q));
}

bool LocalStoreProcess::delayReplies(const QString &endpoint, int milliseconds, int count)
{
    QUrlQuery q;
    q.addQueryItem("endpoint", endpoint);
    q.addQueryItem("ms", QString::number(milliseconds));
    q.addQueryItem("count", QString::number(count));
    return ok(control("delay", q));
}

// Without an endpoint the item is left out of the query, not sent empty.
bool LocalStoreProcess::clear(const QString &endpoint)
{
    QUrlQuery q;
    if (!endpoint.isEmpty())
        q.addQueryItem("endpoint", endpoint);
    return ok(control("clear", q));
}

// True only if the answer counts at least one expired session; expireSessionsOf() is content with
// the OK status.
bool LocalStoreProcess::expireSession(const QString &token)
{
    QUrlQuery q;
    q.addQueryItem("session", token);
    return control("expire", q).value("expired").toInt() > 0;
}

bool LocalStoreProcess::expireSessionsOf(const QString &login)
{
    QUrlQuery q;
    q.addQueryItem("user", login);
    return ok(control("expire", q));
}

QStringList LocalStoreProcess::sessionsOf(const QString &login)
{
    QUrlQuery q;
    q.addQueryItem("user", login);
    QStringList list;
    for (const QJsonValue &v : control("sessions", q).value("sessions").toArray())
        list << v.toString();
    return list;
}

bool LocalStoreProcess::setCredits(const QString &login, qint64 credits)
{
    QUrlQuery q;
    q.addQueryItem("user", login);
    q.addQueryItem("credits", QString::number(credits));
    return ok(control("credits", q));
}

bool LocalStoreProcess::reset()
{
    return ok(control("reset"));
}

QJsonArray LocalStoreProcess::receivedRequests(const QString &endpoint)
{
    QUrlQuery q;
    if (!endpoint.isEmpty())
        q.addQueryItem("endpoint", endpoint);
    return control("requests", q).value("requests").toArray();
}

bool LocalStoreProcess::clearReceivedRequests()
{
    return ok(control("requests/clear"));
}

QJsonObject LocalStoreProcess::receivedEntries()
{
    return control("received");
}

QJsonObject LocalStoreProcess::account(const QString &login)
{
    QUrlQuery q;
    q.addQueryItem("user", login);
    return control("account", q);
}

bool LocalStoreProcess::fileFault(const QString &path, const QString &mode, int count, qint64 rate, int status)
{
    QUrlQuery q;
    q.addQueryItem("path", path);
    q.addQueryItem("mode", mode);
    q.addQueryItem("count", QString::number(count));
    // A rate or status of 0 or less is not sent, unlike the count, which goes out even when it is
    // 0.
    if (rate > 0)
        q.addQueryItem("rate", QString::number(rate));
    if (status > 0)
        q.addQueryItem("status", QString::number(status));
    return ok(control("fault", q));
}

bool LocalStoreProcess::setVersionNumber(int number)
{
    QUrlQuery q;
    q.addQueryItem("num", QString::number(number));
    return ok(control("version", q));
}

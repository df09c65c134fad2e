// Placeholder implementation: replaced by the web-service client work.
#include "ZMVHTTPRequest.h"
#include <QNetworkAccessManager>
#include "ZMVLanguage.h"
#include "ZMVPaths.h"

static QString g_login, g_password;
ZMVHTTPRequest::ZMVHTTPRequest(QObject *parent) : QObject(parent) {}
ZMVHTTPRequest::~ZMVHTTPRequest() = default;
void ZMVHTTPRequest::get(const QString &) {}
void ZMVHTTPRequest::post(const QString &, const QVariantMap &) {}
QString ZMVHTTPRequest::response() const { return m_response; }
int ZMVHTTPRequest::statusCode() const { return m_statusCode; }
void ZMVHTTPRequest::setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
void ZMVHTTPRequest::setLogin(const QString &login) { g_login = login; }
void ZMVHTTPRequest::setPassword(const QString &password) { g_password = password; }
void ZMVHTTPRequest::clearCredentials() { g_login.clear(); g_password.clear(); }
QString ZMVHTTPRequest::login() { return g_login; }
QString ZMVHTTPRequest::password() { return g_password; }
QNetworkAccessManager *ZMVHTTPRequest::networkManager() { static QNetworkAccessManager *m = new QNetworkAccessManager; return m; }
QString ZMVHTTPRequest::serviceAddress(const QString &endpoint)
{
    return serviceUrl() + "/0.1/" + endpoint + "/?output=json&apikey=" + apiKey() + "&locale=" + selectedLocale();
}
QString ZMVHTTPRequest::encodeQueryValue(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
void ZMVHTTPRequest::finishedRequest() {}
QString encodeBase64(const QString &text) { return QString::fromLatin1(text.toLatin1().toBase64()); }

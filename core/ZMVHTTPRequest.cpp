#include "ZMVHTTPRequest.h"
#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include "ZMVLanguage.h"
#include "ZMVPaths.h"

namespace {
QString g_login;
QString g_password;

// Bytes of a form body: key=value pairs joined by "&", both sides as UTF-8,
// percent-encoded so that "+", "&", "=" and accents survive the decoding.
QByteArray formBody(const QVariantMap &fields)
{
    QByteArray body;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key());
        body += '=';
        body += QUrl::toPercentEncoding(it.value().toString());
    }
    return body;
}

// Requests go out only where nobody on the way can read them: over https,
// or over plain http to this computer.
bool maySendTo(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QNetworkRequest serviceRequest(const QString &address)
{
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    // The web service answers directly; a redirect is reported like any other
    // status that is not 200 and never replays the credentials elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A service that stops answering fails the request instead of leaving
    // its page busy for ever.
    request.setTransferTimeout(requestTimeoutMs());
    if (!g_login.isEmpty()) {
        request.setRawHeader("Authorization",
                             "Basic " + encodeBase64(g_login + QLatin1Char(':') + g_password).toLatin1());
    }
    return request;
}
} // namespace

namespace {
// Longest announced body reserved in one piece before it arrives.
const qint64 MaxReservedBody = qint64(512) << 20;
const qint64 kSpoolBuffer = qint64(1) << 20;
} // namespace

ZMVHTTPRequest::ZMVHTTPRequest(QObject *parent) : QObject(parent) {}

ZMVHTTPRequest::~ZMVHTTPRequest()
{
    releaseReply();
}

// A reply still running when the object goes away or sends again is left to
// finish on its own and then freed; its outcome is no longer reported.
void ZMVHTTPRequest::releaseReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isFinished())
        reply->deleteLater();
    else
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

bool ZMVHTTPRequest::refuseInsecure(const QString &address)
{
    ++m_sendCount;
    if (!isRefusedAddress(address))
        return false;
    // Reported from the event loop, like any other failure, and only when no
    // later request of this object replaced this one.
    m_statusCode = 0;
    m_body.clear();
    const quint64 sent = m_sendCount;
    QMetaObject::invokeMethod(this, [this, sent]() {
        if (sent != m_sendCount)
            return;
        QPointer<ZMVHTTPRequest> self(this);
        emit errorRequest(QNetworkReply::ProtocolUnknownError,
                          tr("Connexion non sécurisée : le service n'est joint qu'en https."));
        if (self && m_autoDelete)
            deleteLater();
    }, Qt::QueuedConnection);
    return true;
}

void ZMVHTTPRequest::get(const QString &address)
{
    releaseReply();
    if (refuseInsecure(address))
        return;
    m_reply = networkManager()->get(serviceRequest(address));
    watchReply();
}

void ZMVHTTPRequest::post(const QString &address, const QVariantMap &fields)
{
    releaseReply();
    if (refuseInsecure(address))
        return;
    QNetworkRequest request = serviceRequest(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    m_reply = networkManager()->post(request, formBody(fields));
    watchReply();
}

// The body is taken as it arrives, into one buffer of the announced length,
// so that a long reply is not also kept whole in the network layer's buffers
// and in a copy that grows while it is read.
void ZMVHTTPRequest::watchReply()
{
    m_body = QByteArray();
    // A spooled body passes through a small buffer: the network layer stops
    // reading while it is full instead of keeping what it received.
    if (m_spooling)
        m_reply->setReadBufferSize(kSpoolBuffer);
    connect(m_reply, &QIODevice::readyRead, this, &ZMVHTTPRequest::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &ZMVHTTPRequest::finishedRequest);
}

void ZMVHTTPRequest::readBody()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    if (m_spooling) {
        takePiece(reply->readAll());
        return;
    }
    if (m_body.capacity() == 0) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > 0 && announced <= MaxReservedBody)
            m_body.reserve(qsizetype(announced));
    }
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype start = m_body.size();
    m_body.resize(start + qsizetype(available));
    const qint64 read = reply->read(m_body.data() + start, available);
    m_body.resize(start + qsizetype(qMax<qint64>(read, 0)));
}

QString ZMVHTTPRequest::response() const { return QString::fromLatin1(m_body); }
QByteArray ZMVHTTPRequest::body() const { return m_body; }
QByteArray ZMVHTTPRequest::takeBody() { return std::exchange(m_body, QByteArray()); }

void ZMVHTTPRequest::setBodyDevice(QIODevice *device)
{
    m_bodyDevice = device;
    m_spooling = device != nullptr;
    m_spooled = 0;
}

void ZMVHTTPRequest::takePiece(const QByteArray &piece)
{
    if (piece.isEmpty() || m_failedSpool)
        return;
    if (!m_spooling) {
        m_body += piece;
        return;
    }
    if (!m_bodyDevice) {
        // The device went away with the bytes it took.
        m_failedSpool = true;
        return;
    }
    const qint64 written = m_bodyDevice->write(piece);
    if (written == piece.size()) {
        m_spooled += written;
        return;
    }
    // The device refused bytes (a full disk): the body goes on in memory,
    // with what the device took read back first.
    m_spooled += qMax<qint64>(written, 0);
    m_spooling = false;
    if (m_bodyDevice->seek(0))
        m_body = m_bodyDevice->read(m_spooled);
    m_bodyDevice = nullptr;
    if (m_body.size() != m_spooled) {
        // Not even that can be read back: the reply is lost, as over a broken connection.
        m_body.clear();
        m_failedSpool = true;
        return;
    }
    m_body += piece.mid(qMax<qint64>(written, 0));
}

int ZMVHTTPRequest::statusCode() const { return m_statusCode; }
void ZMVHTTPRequest::setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }

void ZMVHTTPRequest::setLogin(const QString &login) { g_login = login; }
void ZMVHTTPRequest::setPassword(const QString &password) { g_password = password; }
void ZMVHTTPRequest::clearCredentials()
{
    g_login.clear();
    g_password.clear();
}
bool ZMVHTTPRequest::isRefusedAddress(const QString &address) { return !maySendTo(QUrl(address, QUrl::TolerantMode)); }
bool ZMVHTTPRequest::isServiceRefused() { return isRefusedAddress(serviceUrl()); }
bool ZMVHTTPRequest::isOnRefusedService(const QString &address)
{
    const QUrl service(serviceUrl(), QUrl::TolerantMode);
    const QUrl url(address, QUrl::TolerantMode);
    if (maySendTo(service) || maySendTo(url))
        return false;
    // Both plain http: port 80 when none is named.
    return url.host().compare(service.host(), Qt::CaseInsensitive) == 0 && url.port(80) == service.port(80);
}
QString ZMVHTTPRequest::login() { return g_login; }
QString ZMVHTTPRequest::password() { return g_password; }

QNetworkAccessManager *ZMVHTTPRequest::networkManager()
{
    // One manager for the whole process, so that the application-wide proxy
    // applies to every request and download. It lives on the GUI thread and
    // goes away with the application object.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (manager->thread() != app->thread())
                manager->moveToThread(app->thread());
            manager->setParent(app);
        }
    }
    return manager;
}

QString ZMVHTTPRequest::serviceAddress(const QString &endpoint)
{
    return serviceUrl() + QLatin1String("/0.1/") + endpoint + QLatin1String("/?output=json&apikey=")
           + apiKey() + QLatin1String("&locale=") + selectedLocale();
}

QString ZMVHTTPRequest::encodeQueryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void ZMVHTTPRequest::finishedRequest()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply) {
        if (reply)
            reply->deleteLater();
        return;
    }
    m_reply = nullptr;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_statusCode = status.isValid() ? status.toInt() : 0;
    // The body as received; its text form has one character per byte. A reply
    // aborted at its time limit is closed and has nothing more to give.
    if (reply->isOpen())
        takePiece(reply->readAll());

    // A body cut short by the network (200 in the headers, then a lost
    // connection) is an error, not a success with half a reply.
    QNetworkReply::NetworkError error = reply->error();
    // Replies are never aborted here: a cancelled one ran out of time.
    if (error == QNetworkReply::OperationCanceledError)
        error = QNetworkReply::TimeoutError;
    reply->deleteLater();
    // A slot may delete this object outright; nothing of it is touched then.
    QPointer<ZMVHTTPRequest> self(this);
    if (m_failedSpool && error == QNetworkReply::NoError) {
        error = QNetworkReply::UnknownContentError;
        m_statusCode = 0;
    }
    if (m_statusCode == 200 && error == QNetworkReply::NoError) {
        // The text form costs twice the body's size: made only for a listener.
        const QByteArray body = m_body;
        if (isSignalConnected(QMetaMethod::fromSignal(&ZMVHTTPRequest::successRequest)))
            emit successRequest(QString::fromLatin1(body));
        if (self)
            emit successBody(body);
    } else {
        QString text = reply->errorString();
        if (error == QNetworkReply::NoError) {
            text = QStringLiteral("HTTP %1 %2").arg(m_statusCode).arg(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
        emit errorRequest(error, text);
    }

    if (self && m_autoDelete)
        deleteLater();
}

QString encodeBase64(const QString &text)
{
    // toLatin1 turns every character outside ISO 8859-1 into "?".
    return QString::fromLatin1(text.toLatin1().toBase64());
}

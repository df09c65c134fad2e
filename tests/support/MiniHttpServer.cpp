/*
 * Collects the bytes of each connection until a request is complete, records it, and sends a reply
 * whose framing, pace and early end are set by the response. Control runs from
 * incomingConnection() through onReadyRead() and respond() to writeBody(), which calls itself
 * again by timer while pieces remain. An entry in m_buffers means that the socket's request is
 * still being received. All this hangs on signals and timers, so the server's thread has to run an
 * event loop.
 */
#include "MiniHttpServer.h"
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Plus signs are replaced before the percent-decoding, so an encoded plus survives: "a+b%2Bc"
// becomes "a b+c".
QString decodeComponent(QByteArray bytes, bool plusIsBlank)
{
    if (plusIsBlank)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Splits at the first "=" only, so "a=b=c" maps "a" to "b=c". A key without "=" gets an empty
// value, and the last of several equal keys wins.
QMap<QString, QString> decodePairs(const QByteArray &text, bool plusIsBlank)
{
    QMap<QString, QString> pairs;
    if (text.isEmpty())
        return pairs;
    for (const QByteArray &pair : text.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        pairs.insert(decodeComponent(key, plusIsBlank), decodeComponent(value, plusIsBlank));
    }
    return pairs;
}
} // namespace

MiniHttpResponse MiniHttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    MiniHttpResponse response;
    response.status = status;
    response.body = body;
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});
    return response;
}

MiniHttpResponse MiniHttpResponse::redirect(int status, const QByteArray &location, const QByteArray &body)
{
    MiniHttpResponse response = text(status, body, "text/html");
    response.headers.append({"Location", location});
    return response;
}

MiniHttpServer::MiniHttpServer(QObject *parent) : QTcpServer(parent) {}

MiniHttpServer::~MiniHttpServer()
{
    close();
}

bool MiniHttpServer::start(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

// The probe stops listening when it goes out of scope, so the port is not reserved for the caller.
// Returns 0 if listening fails.
quint16 MiniHttpServer::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

void MiniHttpServer::setTls(const QList<QSslCertificate> &chain, const QSslKey &key)
{
    m_chain = chain;
    m_key = key;
    m_tls = true;
}

// The port is 0 until the server listens, so call this after start().
QString MiniHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(serverPort());
}

// The key is the decoded path without the query. These responses are used only while no handler is
// set.
void MiniHttpServer::setResponse(const QString &path, const MiniHttpResponse &response)
{
    m_responses.insert(path, response);
}

QMap<QString, QString> MiniHttpServer::decodeForm(const QByteArray &body)
{
    return decodePairs(body, true);
}

// The sockets are kept here and not queued as pending connections, so nextPendingConnection() does
// not return them.
void MiniHttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificateChain(m_chain);
        ssl->setPrivateKey(m_key);
        // An error before encryption is up counts as a failed handshake; later ones, such as the
        // client closing, do not.
        connect(ssl, &QSslSocket::errorOccurred, this, [this, ssl](QAbstractSocket::SocketError) {
            if (!ssl->isEncrypted())
                ++m_tlsFailures;
        });
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    m_buffers.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        // Deletion is deferred because this runs inside a signal of the same socket.
        socket->deleteLater();
    });
}

void MiniHttpServer::onReadyRead(QTcpSocket *socket)
{
    // No entry means the request was already taken; whatever follows is read and dropped.
    if (!m_buffers.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Without the blank line the head is incomplete, and the next readyRead continues with the
    // same buffer.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    MiniHttpRequest request;
    // Splitting at the line feed leaves a carriage return that trimmed() removes. value() yields
    // empty parts for a malformed request line instead of failing.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qint64 length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and a length of 20, the request is
    // complete at 124 bytes. A missing length counts as 0.
    if (buffer.size() - headerEnd - 4 < length)
        return; // the body is not complete yet
    request.body = buffer.mid(headerEnd + 4, length);
    // The reference `buffer` is invalid after this, so the body has to be copied out before.
    m_buffers.remove(socket); // one request per connection; later bytes are ignored

    // The query is cut off before decoding, so "/a%3Fb?c=1" gives the path "/a?b" and the pair
    // c=1.
    const int questionMark = request.target.indexOf('?');
    const QByteArray rawPath = questionMark < 0 ? request.target : request.target.left(questionMark);
    request.path = decodeComponent(rawPath, false);
    if (questionMark >= 0)
        request.query = decodePairs(request.target.mid(questionMark + 1), false);
    if (request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        request.form = decodeForm(request.body);

    // Recording comes first, so slots of the signal and the handler already find this request in
    // requests().
    m_requests.append(request);
    emit requestReceived(request);
    respond(socket, request);
}

void MiniHttpServer::respond(QTcpSocket *socket, const MiniHttpRequest &request)
{
    MiniHttpResponse response;
    if (m_handler)
        response = m_handler(request);
    else
        response = m_responses.value(request.path, MiniHttpResponse::text(404, "not found", "text/plain"));

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (response.framing == MiniHttpResponse::ContentLength) {
        // A declared length may differ from the body: 100 for a body of 40 bytes leaves the client
        // 60 bytes short.
        const qint64 declared = response.declaredLength >= 0 ? response.declaredLength : response.body.size();
        head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
    } else if (response.framing == MiniHttpResponse::Chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    writeBody(socket, response, 0);
}

// Sends one piece from offset and schedules the next. A body of 10 bytes with pieceSize 4 goes out
// as 4, 4 and 2; with cutAfter 6 it is 4 and 2, then the cut.
void MiniHttpServer::writeBody(QTcpSocket *socket, const MiniHttpResponse &response, qint64 offset)
{
    const qint64 limit = response.cutAfter >= 0 ? qMin<qint64>(response.cutAfter, response.body.size())
                                                : response.body.size();
    const qint64 piece = response.pieceSize > 0 ? response.pieceSize : qMax<qint64>(limit - offset, 0);
    const QByteArray data = response.body.mid(offset, qMin(piece, limit - offset));
    if (!data.isEmpty()) {
        if (response.framing == MiniHttpResponse::Chunked)
            socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        else
            socket->write(data);
    }
    offset += data.size();

    if (offset < limit) {
        // The client may leave during the delay and the socket be deleted; the guard then turns
        // null. The response is captured by value because the caller's copy is gone by then.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.pieceDelayMs, this, [this, guard, response, offset] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                writeBody(guard, response, offset);
        });
        return;
    }
    // A real cut skips finishResponse(), so a chunked body lacks its closing chunk.
    if (response.cutAfter >= 0 && response.cutAfter < response.body.size()) {
        if (response.cutMode == MiniHttpResponse::Close)
            socket->disconnectFromHost();
        return; // Stall: the connection stays open with nothing more to come
    }
    finishResponse(socket, response);
}

void MiniHttpServer::finishResponse(QTcpSocket *socket, const MiniHttpResponse &response)
{
    if (response.framing == MiniHttpResponse::Chunked)
        socket->write("0\r\n\r\n");
    // Reached when cutAfter is not below the body size: the whole body is out, yet the connection
    // stays open.
    if (response.cutAfter >= 0 && response.cutMode == MiniHttpResponse::Stall)
        return;
    // Bytes still waiting are written before the socket closes.
    socket->disconnectFromHost();
}

/*
 * Serves files, generated bytes and in-memory data over HTTP or HTTPS on the loopback address, and
 * can spoil an answer on request to exercise a client's error handling. A connection carries one
 * request: onReadyRead() collects the header block, respond() picks a fault and the content, and
 * pump() feeds the body to the socket until finish() closes it. Buffers and transfers are kept per
 * socket and dropped when it disconnects. A fault comes from the table filled by setFault() or
 * from the request's own query.
 */
#include "LocalStoreFileServer.h"

#include <QFile>
#include <QJsonArray>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <sys/socket.h>

namespace {
// pump() reads at most 64 KiB at a time and stops adding while 256 KiB or more wait in the socket,
// so a large file is never held in memory as a whole.
const qint64 kChunk = 64 * 1024;
const qint64 kHighWater = 256 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A forced status may be any number, so an unlisted one still needs some reason text.
    default: return "Status";
    }
}
}

// State of one answer. m_transfers owns it, and it is deleted when its socket disconnects or with
// the server.
struct LocalStoreFileServer::Transfer {
    QPointer<QTcpSocket> socket;
    Content content;
    QFile file;
    qint64 total = 0;     // bytes of the whole content
    qint64 limit = 0;     // bytes this transfer sends
    qint64 sent = 0;
    bool chunked = false;
    bool reset = false;   // cut the connection once the limit is reached
    qint64 rate = 0;      // bytes per second; 0: as fast as the socket takes them
    QTimer *timer = nullptr;
    bool done = false;
};

LocalStoreFileServer::LocalStoreFileServer(Resolver resolver, Recorder recorder, QObject *parent)
    : QObject(parent), m_resolver(std::move(resolver)), m_recorder(std::move(recorder))
{
}

LocalStoreFileServer::~LocalStoreFileServer()
{
    for (Transfer *t : std::as_const(m_transfers))
        delete t;
}

bool LocalStoreFileServer::listen(quint16 port, const QSslConfiguration *ssl)
{
    if (ssl) {
        auto *server = new QSslServer(this);
        server->setSslConfiguration(*ssl);
        m_server = server;
        m_tls = true;
    } else {
        m_server = new QTcpServer(this);
    }
    // This signal comes once a connection is ready to be fetched, which for the TLS server means
    // after the handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LocalStoreFileServer::onNewConnection);
    // With port 0 the system picks a free port, which port() and baseUrl() then report.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 LocalStoreFileServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString LocalStoreFileServer::baseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
}

// Replaces an earlier fault for the same path.
void LocalStoreFileServer::setFault(const QString &path, const Fault &fault)
{
    m_faults.insert(path, fault);
}

void LocalStoreFileServer::clearFaults(const QString &path)
{
    if (path.isEmpty())
        m_faults.clear();
    else
        m_faults.remove(path);
}

QJsonObject LocalStoreFileServer::faults() const
{
    QJsonObject o;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
        o[it.key()] = QJsonObject{{"mode", it->mode}, {"count", it->count}, {"rate", it->rate},
                                  {"status", it->status}};
    return o;
}

// Each byte depends on its absolute offset alone, so the content is the same however it is cut
// into blocks. Offset 1 gives 31 and offset 9 gives 279 & 255 = 23. The first term repeats every
// 256 bytes; the shifted one adds 1 per 4096 bytes, so offset 4096 gives 1 where offset 0 gives 0.
void LocalStoreFileServer::generate(qint64 offset, char *out, qint64 length)
{
    for (qint64 i = 0; i < length; ++i) {
        const qint64 p = offset + i;
        out[i] = char((p * 31 + (p >> 12)) & 0xff);
    }
}

void LocalStoreFileServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // take() removes the entry before the delete, so the destructor cannot meet it again.
            if (Transfer *t = m_transfers.take(socket)) {
                if (t->timer)
                    t->timer->stop();
                delete t;
            }
            socket->deleteLater();
        });
        // Data that came in before readyRead was connected raises no new signal, so it is handled
        // here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void LocalStoreFileServer::onReadyRead(QTcpSocket *socket)
{
    if (m_transfers.contains(socket)) {
        socket->readAll();   // one request per connection
        return;
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // Without the blank line the header block is incomplete: wait for more, but give up on a
    // client that has sent over 64 KiB without one.
    if (end < 0) {
        if (buffer.size() > 64 * 1024)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Ends the life of `buffer`, which refers into this map; `lines` holds its own copies. Bytes
    // after the blank line go with it, so a request body is not read.
    m_buffers.remove(socket);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QList<QPair<QByteArray, QByteArray>> headers;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    respond(socket, requestLine.value(0), requestLine.value(1), headers);
}

void LocalStoreFileServer::respond(QTcpSocket *socket, const QByteArray &method, const QByteArray &target,
                                   const QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QUrl url = QUrl::fromEncoded(target);
    const QString path = url.path();
    QMap<QString, QString> query;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query.insert(item.first, item.second);

    // Recording happens before any check, so refused and faulty requests are reported too. Header
    // names are put in lower case, and the last of several equal ones stays.
    if (m_recorder) {
        QJsonObject record;
        record["server"] = "files";
        record["method"] = QString::fromLatin1(method);
        record["path"] = path;
        QJsonObject q;
        for (auto it = query.begin(); it != query.end(); ++it)
            q[it.key()] = it.value();
        record["query"] = q;
        QJsonObject h;
        for (const auto &header : headers)
            h[QString::fromLatin1(header.first).toLower()] = QString::fromLatin1(header.second);
        record["headers"] = h;
        record["form"] = QJsonObject();
        m_recorder(record);
    }

    auto *t = new Transfer;
    t->socket = socket;
    m_transfers.insert(socket, t);
    // Refills the socket as it drains. A transfer with a rate is driven by its timer instead, or
    // it would run faster than asked.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, t] { if (!t->rate) pump(t); });

    // Sends a complete short answer and marks the transfer done, so that later bytesWritten
    // signals do nothing in pump(). Lines in `extra` must bring their own line ends. HEAD gets the
    // length of the body but not the body.
    auto simple = [&](int status, const QByteArray &body, const QByteArray &extra = QByteArray()) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
        head += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n" + extra + "\r\n";
        socket->write(head);
        if (method != "HEAD")
            socket->write(body);
        t->done = true;
        socket->disconnectFromHost();
    };

    if (method != "GET" && method != "HEAD") {
        simple(405, "method not allowed\n");
        return;
    }

    // A fault asked for by a control call, or by the request itself.
    Fault fault;
    bool faulty = false;
    // A request that has already been redirected is served without faults; otherwise a lasting
    // redirect fault would send the client round in circles.
    if (!query.contains("redirected")) {
        auto it = m_faults.find(path);
        if (it != m_faults.end()) {
            fault = *it;
            faulty = true;
            // A count of 2 spoils two requests and is then removed; 0 or less lasts until cleared.
            // The fault was copied above, so erasing the entry does no harm.
            if (it->count > 0 && --it->count == 0)
                m_faults.erase(it);
        } else if (query.contains("fault")) {
            fault.mode = query.value("fault");
            fault.rate = query.value("rate", "32768").toLongLong();
            fault.status = query.value("status", "500").toInt();
            faulty = true;
        }
    }
    if (faulty && fault.mode == "status") {
        simple(fault.status, "forced status\n");
        return;
    }
    if (faulty && fault.mode == "redirect") {
        QUrl to(baseUrl() + path);
        // `fault` is left out and the marker added: `/a?fault=redirect&x=1` leads to
        // `/a?x=1&redirected=1`.
        QUrlQuery q;
        for (auto it = query.begin(); it != query.end(); ++it)
            if (it.key() != "fault")
                q.addQueryItem(it.key(), it.value());
        q.addQueryItem("redirected", "1");
        to.setQuery(q);
        simple(302, "moved\n", "Location: " + to.toEncoded() + "\r\n");
        return;
    }

    t->content = m_resolver(path, query);
    if (!t->content.found) {
        simple(404, "not found\n");
        return;
    }
    // The order is file, generated bytes, then data, and pump() chooses in the same order. A
    // generated size of 0 is a valid empty content; only a negative one selects the data.
    if (!t->content.filePath.isEmpty()) {
        t->file.setFileName(t->content.filePath);
        if (!t->file.open(QIODevice::ReadOnly)) {
            simple(404, "not found\n");
            return;
        }
        t->total = t->file.size();
    } else if (t->content.generatedSize >= 0) {
        t->total = t->content.generatedSize;
    } else {
        t->total = t->content.data.size();
    }
    t->limit = t->total;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + t->content.contentType + "\r\n";
    if (faulty && fault.mode == "chunked") {
        t->chunked = true;
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + QByteArray::number(t->total) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (faulty && (fault.mode == "short" || fault.mode == "close")) {
        // The header has already announced the full length, so the client sees a truncated body:
        // of 1001 bytes, 500 are sent. `short` then closes in an orderly way, `close` with a
        // reset.
        t->limit = t->total / 2;
        if (t->limit >= t->total && t->total > 0)
            t->limit = t->total - 1;
        t->reset = fault.mode == "close";
    }
    if (faulty && fault.mode == "slow")
        t->rate = qMax<qint64>(1, fault.rate);
    socket->write(head);
    if (method == "HEAD") {
        t->done = true;
        socket->disconnectFromHost();
        return;
    }
    if (t->rate) {
        t->timer = new QTimer(socket);
        // Ten ticks a second, which is why pump() allows a tenth of the rate per call.
        t->timer->setInterval(100);
        connect(t->timer, &QTimer::timeout, this, [this, t] { pump(t); });
        t->timer->start();
    }
    pump(t);
}

// Called again and again, by the timer or by bytesWritten; `sent` tells where to go on.
void LocalStoreFileServer::pump(Transfer *t)
{
    if (t->done || !t->socket)
        return;
    QTcpSocket *socket = t->socket;
    // A rate of 32768 allows 3276 bytes per tick. Rates below 10 round up to one byte, so about 10
    // bytes a second is the slowest pace.
    qint64 budget = t->rate ? qMax<qint64>(1, t->rate / 10) : kHighWater;
    while (t->sent < t->limit && socket->bytesToWrite() < kHighWater && budget > 0) {
        const qint64 n = qMin(qMin(kChunk, budget), t->limit - t->sent);
        QByteArray bytes;
        if (t->file.isOpen()) {
            bytes = t->file.read(n);
            if (bytes.isEmpty())
                break;
        } else if (t->content.generatedSize >= 0) {
            bytes.resize(n);
            generate(t->sent, bytes.data(), n);
        } else {
            bytes = t->content.data.mid(t->sent, n);
        }
        // The chunk size goes out in hexadecimal: a full block of 65536 bytes starts with `10000`.
        if (t->chunked)
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else
            socket->write(bytes);
        t->sent += bytes.size();
        budget -= bytes.size();
    }
    // Empty content gets here on the first call and finishes at once.
    if (t->sent >= t->limit) {
        if (t->chunked)
            socket->write("0\r\n\r\n");
        finish(t, t->reset);
    }
}

void LocalStoreFileServer::finish(Transfer *t, bool reset)
{
    // Set first, so that signals still on their way find nothing to do in pump().
    t->done = true;
    if (t->timer)
        t->timer->stop();
    QTcpSocket *socket = t->socket;
    if (!socket)
        return;
    // Qt sends the bytes still waiting before it closes.
    if (!reset) {
        socket->disconnectFromHost();
        return;
    }
    // Cut the connection once the bytes so far have left: a reset, not an orderly close.
    auto cut = [socket] {
        // With a linger time of zero, closing the socket sends a reset in place of the usual end
        // of stream.
        struct linger lin { 1, 0 };
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lin, sizeof lin);
        socket->abort();
    };
    if (socket->bytesToWrite() == 0) {
        // A reset may discard data that the peer has not read yet, hence the pause of 200 ms. With
        // the socket as context, the call is dropped if the socket is destroyed first.
        QTimer::singleShot(200, socket, cut);
        return;
    }
    // On the heap because the lambda needs the handle to disconnect itself, and connect() returns
    // it only after the lambda is made. Disconnecting before the timer starts keeps the cut from
    // being scheduled twice.
    auto *conn = new QMetaObject::Connection;
    *conn = connect(socket, &QTcpSocket::bytesWritten, socket, [socket, conn, cut] {
        if (socket->bytesToWrite() == 0) {
            QObject::disconnect(*conn);
            delete conn;
            QTimer::singleShot(200, socket, cut);
        }
    });
}

#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// One request as the server received it.
struct MiniHttpRequest
{
    QByteArray method;
    QByteArray target;                 // path and query as sent
    QString path;                      // decoded path
    QMap<QString, QString> query;      // decoded query pairs
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QMap<QString, QString> form;       // body decoded as a form ("+" is a blank, UTF-8)

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// What the server sends back, byte by byte under the test's control.
struct MiniHttpResponse
{
    int status = 200;
    QByteArray reason;                 // empty: a standard phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Body framing: a Content-Length (the body's size unless declaredLength is
    // set), chunked without a length, or no length at all (closing ends it).
    enum Framing { ContentLength, Chunked, CloseDelimited };
    Framing framing = ContentLength;
    qint64 declaredLength = -1;

    // The body goes out in pieces of pieceSize bytes, pieceDelayMs apart (0: at once).
    int pieceSize = 0;
    int pieceDelayMs = 0;
    // Stop after this many body bytes: close the connection (cutMode Close) or
    // keep it open and send nothing more (cutMode Stall). -1: send everything.
    qint64 cutAfter = -1;
    enum CutMode { Close, Stall };
    CutMode cutMode = Close;

    static MiniHttpResponse text(int status, const QByteArray &body,
                                 const QByteArray &contentType = "application/json");
    static MiniHttpResponse redirect(int status, const QByteArray &location,
                                     const QByteArray &body = "<html>moved</html>");
};

Q_DECLARE_METATYPE(MiniHttpResponse)

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers every request from a
// handler (or fixed responses per path), records what it received, and can
// speak TLS with a certificate the test provides. One request per connection.
class MiniHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<MiniHttpResponse(const MiniHttpRequest &)>;

    explicit MiniHttpServer(QObject *parent = nullptr);
    ~MiniHttpServer() override;

    // Listens on 127.0.0.1, on an ephemeral port unless one is given.
    bool start(quint16 port = 0);
    // A loopback port that nothing listens on right now.
    static quint16 freePort();
    // Serve TLS with this certificate chain and key (before start()).
    void setTls(const QList<QSslCertificate> &chain, const QSslKey &key);

    // Base address, e.g. "http://127.0.0.1:43567".
    QString baseUrl() const;
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Fixed response for a path; paths without one get 404.
    void setResponse(const QString &path, const MiniHttpResponse &response);

    QList<MiniHttpRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    MiniHttpRequest lastRequest() const { return m_requests.value(m_requests.size() - 1); }
    void clearRequests() { m_requests.clear(); }
    // TLS handshakes that failed on the server side.
    int tlsFailures() const { return m_tlsFailures; }

    static QMap<QString, QString> decodeForm(const QByteArray &body);

signals:
    void requestReceived(const MiniHttpRequest &request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const MiniHttpRequest &request);
    void writeBody(QTcpSocket *socket, const MiniHttpResponse &response, qint64 offset);
    void finishResponse(QTcpSocket *socket, const MiniHttpResponse &response);

    Handler m_handler;
    QMap<QString, MiniHttpResponse> m_responses;
    QList<MiniHttpRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QSslCertificate> m_chain;
    QSslKey m_key;
    bool m_tls = false;
    int m_tlsFailures = 0;
};

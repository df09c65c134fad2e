#pragma once
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;

// One GET or form POST to the store's web service; the HTTP status decides
// between successRequest (200) and errorRequest (anything else).
class ZMVHTTPRequest : public QObject
{
    Q_OBJECT
public:
    explicit ZMVHTTPRequest(QObject *parent = nullptr);
    ~ZMVHTTPRequest() override;

    void get(const QString &address);
    void post(const QString &address, const QVariantMap &fields);
    QString response() const;
    QByteArray body() const;   // the reply's bytes as received
    QByteArray takeBody();     // the same, keeping nothing of them
    int statusCode() const;
    void setAutoDelete(bool autoDelete);
    // Spools the body of the next reply into `device` (open for reading and
    // writing, empty) instead of memory: response(), body() and successBody
    // then carry nothing. When the device refuses bytes (a full disk), what
    // it took is read back and the whole body is in memory as usual.
    void setBodyDevice(QIODevice *device);

    // Credentials sent as HTTP Basic authorisation while the login is not
    // empty.
    static void setLogin(const QString &login);
    static void setPassword(const QString &password);
    static void clearCredentials();
    static QString login();
    static QString password();
    // Whether nothing may be sent to this address: anything but https or
    // plain http to this computer. Every request carries the API key, and
    // most the session or the login, so a request to such an address fails
    // (errorRequest, status 0) before anything is sent, with or without a
    // login.
    static bool isRefusedAddress(const QString &address);
    // Whether the web service's own address is refused: nothing goes to it
    // for as long as it is, and the client stays offline.
    static bool isServiceRefused();
    // Whether `address` is on the host and port of a refused web service
    // (an image or a file the service would serve itself).
    static bool isOnRefusedService(const QString &address);

    // The process-wide network access manager (every request and download).
    static QNetworkAccessManager *networkManager();

    // "<service url>/0.1/<endpoint>/?output=json&apikey=<key>&locale=<locale>";
    // callers append their own "&name=value" pairs.
    static QString serviceAddress(const QString &endpoint);
    // Percent-encodes free text for a query value ("&", "=", "+", blanks...).
    static QString encodeQueryValue(const QString &text);

signals:
    void successRequest(QString response);
    // The same success, with the body's bytes (after successRequest).
    void successBody(QByteArray body);
    void errorRequest(QNetworkReply::NetworkError error, QString errorText);

private slots:
    void finishedRequest();
    void readBody();

private:
    void watchReply();
    void releaseReply();
    bool refuseInsecure(const QString &address);
    // A piece of the body: into the device while it takes them, else memory.
    void takePiece(const QByteArray &piece);

    QPointer<QNetworkReply> m_reply;
    int m_statusCode = 0;
    bool m_autoDelete = false;
    quint64 m_sendCount = 0;
    QByteArray m_body;
    QPointer<QIODevice> m_bodyDevice;
    bool m_spooling = false;   // the body goes to m_bodyDevice
    qint64 m_spooled = 0;   // bytes the device took
    bool m_failedSpool = false;   // the device lost bytes: the reply is unusable
};

// Base64 of the text's ISO 8859-1 bytes.
QString encodeBase64(const QString &text);

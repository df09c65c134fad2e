/*
 * Declares the object behind the local store: an HTTP server for the API, the pages and the
 * control calls, and a separate file server with its own port. A caller fills an Options, calls
 * start(), and then asks for the ports, base URL and publisher key. The request handlers share the
 * catalogue, data and installer members, take a Call by reference and return a Reply, which keeps
 * building an answer apart from sending it.
 */
#pragma once
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include "LocalStoreCatalogue.h"
#include "LocalStoreData.h"
#include "LocalStoreFileServer.h"
#include "LocalStoreInstaller.h"

// The store's web service, web pages and files on 127.0.0.1, with control
// calls under "/_control/" that let tests steer it.
class LocalStoreService : public QObject
{
    Q_OBJECT
public:
    // main() assigns every field from its command line, and its parser has its own defaults for
    // the API key and the credits. Changing those two here alone therefore does not change what
    // the program uses.
    struct Options {
        quint16 port = 0;
        quint16 filePort = 0;
        QString dataDir;
        QString seedFile;
        QString mediaDir;
        QString publisherSeedFile;
        QString apiKey = QStringLiteral("9bf9f1bafa1a3b17e3c1b6ca68bc15b2");
        QString certFile, keyFile;
        qint64 sessionTtl = 0;          // seconds; 0: sessions last until expired by hand
        qint64 newAccountCredits = 30;
    };

    explicit LocalStoreService(QObject *parent = nullptr);
    // On false, main() prints *error and exits; it reads the ports only after true.
    bool start(const Options &options, QString *error);

    quint16 port() const { return m_port; }
    // Gives 0 while no file server exists, so asking early is harmless.
    quint16 filePort() const { return m_files ? m_files->port() : 0; }
    QString baseUrl() const;
    QString publisherKey() const { return m_installer.publicKeyHex(); }
    QString apiKey() const { return m_options.apiKey; }
    // Writes the "service" group of the program's settings file.
    bool writeClientSettings(const QString &iniPath) const;

    // A handler that sets nothing answers 200 with an empty JSON-typed body; one returning HTML
    // must replace contentType. The headers are a list of pairs, so a name can occur twice.
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
    };

private:
    struct Call;
    // hasBody tells a body deliberately left empty from one that was not given.
    struct Forced { int status = 500; QByteArray body; int count = 0; bool hasBody = false; };
    struct Delay { int ms = 0; int count = 0; };

    // The responder is move-only and arrives as an rvalue, so each request has one owner for its
    // answer.
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    static void send(QHttpServerResponder &responder, const Reply &reply);
    Reply api(const QString &endpoint, Call &call);
    Reply control(const QString &action, Call &call);
    Reply page(const QString &path, Call &call);

    Reply authenticate(Call &call);
    Reply registerAccount(Call &call);
    Reply userPurchases(Call &call);
    Reply fileUrl(Call &call);
    Reply comment(Call &call);
    Reply emailSub(Call &call);
    Reply support(Call &call);
    Reply listMivo(Call &call);
    Reply fave(Call &call);
    Reply search(Call &call);
    Reply buy(Call &call);
    Reply faq(Call &call);
    Reply version(Call &call);

    LocalStoreFileServer::Content fileContent(const QString &path, const QMap<QString, QString> &query);
    void record(const QJsonObject &entry);
    LocalStoreCatalogue::Urls urls() const;
    QJsonObject course(const LocalStoreCatalogue::Course &c, const QString &lang) const;
    qint64 now() const;
    void resetState();
    QString installerName() const;

    Options m_options;
    QHttpServer m_http;
    LocalStoreFileServer *m_files = nullptr;
    LocalStoreCatalogue m_catalogue;
    LocalStoreData m_data;
    LocalStoreInstaller m_installer;
    QByteArray m_installerBytes;
    quint16 m_port = 0;
    bool m_tls = false;
    qint64 m_startTime = 0;
    int m_versionNum = -1;   // -1: the catalogue's number
    QHash<QString, Forced> m_forced;
    QHash<QString, Delay> m_delays;
    QJsonArray m_received;
};

#include "LocalStoreService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QSettings>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

// What handle parsed from one request, passed down to the endpoint methods. account stays invalid
// until api has checked the password, so an endpoint where the account is optional must test
// isValid before relying on it.
struct LocalStoreService::Call {
    QString method;
    QString path;
    QMap<QString, QString> query;
    QMap<QString, QString> form;
    bool hasAuth = false;
    QString login, password;
    QString locale, lang;
    LocalStoreData::Account account;

    // A form field wins over a query parameter of the same name, so control calls can use either;
    // a name found in neither gives an empty string.
    QString param(const QString &name) const { return form.contains(name) ? form.value(name) : query.value(name); }
    bool english() const { return lang == "en"; }
};

namespace {

// Bounds the request log kept in memory; record drops the oldest entries beyond it.
const int kReceivedLimit = 5000;

LocalStoreService::Reply json(const QJsonObject &o, int status = 200)
{
    LocalStoreService::Reply r;
    r.status = status;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

LocalStoreService::Reply error(int status, const QString &text)
{
    return json(QJsonObject{{"status", "ERROR"}, {"error", text}}, status);
}

// Escapes the title, which is used twice, but inserts body as it is: callers escape catalogue or
// request text before passing it. Both values go into a single arg call, so a %1 inside the title
// or body is not replaced in its turn.
LocalStoreService::Reply html(const QString &title, const QString &body)
{
    LocalStoreService::Reply r;
    r.contentType = "text/html; charset=utf-8";
    r.body = QString("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                     "<style>body{background:#111216;color:#e7e7e7;font-family:Arial,sans-serif;margin:24px}"
                     "a{color:#009ee0}h1{font-size:20px}.promo{color:#cd457f}</style></head>\n"
                     "<body><h1>%1</h1>\n%2\n</body></html>\n")
                 .arg(title.toHtmlEscaped(), body)
                 .toUtf8();
    return r;
}

// Plus signs become spaces before the percent decoding, so an encoded plus survives: "a+b%2Bc"
// gives "a b+c". When a field is repeated, the last value wins.
QMap<QString, QString> formFields(const QByteArray &body)
{
    QMap<QString, QString> fields;
    QString text = QString::fromUtf8(body);
    text.replace('+', ' ');
    const QUrlQuery query(text);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    return fields;
}

// A method that no case names gives "OTHER", which matches no endpoint rule, so api answers it
// with 405.
QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

QJsonObject toJson(const QMap<QString, QString> &map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// Each word may occur anywhere, in any order and inside longer words. An empty word list counts as
// a match, so search tests for it before calling.
bool containsWords(const QString &text, const QStringList &words)
{
    for (const QString &w : words)
        if (!text.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

} // namespace

LocalStoreService::LocalStoreService(QObject *parent) : QObject(parent) {}

qint64 LocalStoreService::now() const
{
    return QDateTime::currentSecsSinceEpoch();
}

// Correct only once start has set m_tls and m_port, because the port in use is known after
// listening.
QString LocalStoreService::baseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_port);
}

// File links point at the file server as soon as it exists; until then both addresses are the main
// server's.
LocalStoreCatalogue::Urls LocalStoreService::urls() const
{
    return {baseUrl(), m_files ? m_files->baseUrl() : baseUrl()};
}

// Used both for the link in the version reply and for the name that fileContent accepts, so the
// two cannot drift apart.
QString LocalStoreService::installerName() const
{
    const QString file = m_catalogue.versionInfo().value("file").toString();
    return file.isEmpty() ? QStringLiteral("PlayerMivo-setup.sh") : file;
}

// Each step needs the ones before it: the installer needs the catalogue's version, the database is
// seeded from the catalogue, and both servers need the TLS setup. On false, *error holds the
// reason; the pointer is written without a test, so it must not be null.
bool LocalStoreService::start(const Options &options, QString *error)
{
    m_options = options;
    m_startTime = now();
    QString why;
    if (!m_catalogue.load(options.seedFile, &why)) {
        *error = why;
        return false;
    }
    QFile seed(options.publisherSeedFile);
    if (!seed.open(QIODevice::ReadOnly) || !m_installer.setSeed(seed.readAll())) {
        *error = QString("cannot read the publisher key seed %1").arg(options.publisherSeedFile);
        return false;
    }
    // Built once and kept, so the size in the version reply, the download and its separate
    // signature all come from the same bytes.
    m_installerBytes = m_installer.installer(m_catalogue.versionInfo().value("version").toString());

    // The folder has to be there before the database file inside it is opened; mkpath also
    // succeeds when it already exists.
    if (!QDir().mkpath(options.dataDir)) {
        *error = QString("cannot create the data folder %1").arg(options.dataDir);
        return false;
    }
    if (!m_data.open(QDir(options.dataDir).filePath("localstore.sqlite"), &why)) {
        *error = why;
        return false;
    }
    // Only an empty database is filled, so accounts and purchases survive a restart. The reset
    // control call is the way back to the seed.
    if (m_data.isEmpty() && !m_data.resetFromSeed(m_catalogue, m_startTime)) {
        *error = "cannot seed the database";
        return false;
    }

    QSslConfiguration ssl;
    // Without a certificate file this block is skipped and both servers speak plain HTTP.
    if (!options.certFile.isEmpty()) {
        QFile certFile(options.certFile), keyFile(options.keyFile);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = "cannot read the certificate or its key";
            return false;
        }
        const QSslCertificate cert(certFile.readAll(), QSsl::Pem);
        const QByteArray keyPem = keyFile.readAll();
        // QSslKey must be told the algorithm in advance, so the same PEM text is tried as an RSA
        // key and, if that gives a null key, as an elliptic curve key.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (cert.isNull() || key.isNull()) {
            *error = "the certificate or its key is not valid PEM";
            return false;
        }
        ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(cert);
        ssl.setPrivateKey(key);
        // Clients are not asked for a certificate of their own; accounts are identified by the
        // Authorization header instead.
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Has to come before m_http.listen, which would otherwise open a plain HTTP port while
        // baseUrl says https.
        m_http.sslSetup(ssl);
        m_tls = true;
    }

    // The file server calls back into this object for content and for logging, so its requests
    // land in the same m_received list as those of the main server.
    m_files = new LocalStoreFileServer(
        [this](const QString &path, const QMap<QString, QString> &query) { return fileContent(path, query); },
        [this](const QJsonObject &entry) { record(entry); }, this);
    // A null configuration means plain HTTP, which keeps both servers on the same scheme.
    if (!m_files->listen(options.filePort, m_tls ? &ssl : nullptr)) {
        *error = QString("cannot listen on 127.0.0.1:%1 for files").arg(options.filePort);
        return false;
    }
    // No route is registered, so the handler for unmatched requests receives every request and
    // handle does the routing itself.
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    // listen returns the port it bound, or 0 on failure. With options.port 0 the system picks a
    // free port, so m_port, not the option, is the number to publish.
    m_port = m_http.listen(QHostAddress::LocalHost, options.port);
    if (m_port == 0) {
        *error = QString("cannot listen on 127.0.0.1:%1").arg(options.port);
        return false;
    }
    return true;
}

// Call it after start, since the addresses contain the bound port and publisherKey needs the seed.
// Every address is derived from baseUrl, so a client that reads this file talks to this service
// alone.
bool LocalStoreService::writeClientSettings(const QString &iniPath) const
{
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.beginGroup("service");
    const QString base = baseUrl();
    settings.setValue("url", base);
    settings.setValue("apiKey", m_options.apiKey);
    settings.setValue("siteFr", base + "/fr");
    settings.setValue("siteEn", base + "/en");
    settings.setValue("socialFirst", base + "/social/first");
    settings.setValue("socialSecond", base + "/social/second");
    settings.setValue("probeHost", "127.0.0.1");
    settings.setValue("probePort", m_port);
    settings.setValue("shareUrl", base + "/share");
    settings.setValue("publisherKey", publisherKey());
    settings.endGroup();
    // Writes the file now instead of when the object is destroyed; otherwise the status tested
    // below would not yet tell whether the writing worked.
    settings.sync();
    // Unreadable lines of the file (a format error) do not stop the writing.
    return settings.status() != QSettings::AccessError;
}

// Called for requests to both servers. The time is set here, in milliseconds, and replaces any
// "time" the entry had; other times in this class are in seconds.
void LocalStoreService::record(const QJsonObject &entry)
{
    QJsonObject e = entry;
    e["time"] = QDateTime::currentMSecsSinceEpoch();
    m_received.append(e);
    while (m_received.size() > kReceivedLimit)
        m_received.removeFirst();
}

// Content-Type and Content-Length are written here from the reply, so they must not be put in
// reply.headers as well. The status line comes first and the body last, as HTTP requires.
void LocalStoreService::send(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &h : reply.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

// Logs the request before an answer is chosen, then takes the first that applies: a forced reply,
// a control call, an endpoint, the file redirect, a page. A delay comes last and holds back just
// the sending, so whatever the request changed is changed already.
void LocalStoreService::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    Call call;
    call.method = methodName(request.method());
    call.path = request.url().path();
    // A repeated parameter keeps its last value. Unlike in formFields, a plus sign in the address
    // stays a plus.
    for (const auto &item : request.query().queryItems(QUrl::FullyDecoded))
        call.query.insert(item.first, item.second);
    QJsonObject headers;
    QByteArray contentType;
    for (const auto &h : request.headers()) {
        // Header names ignore case in HTTP, so they are lowered to make the tests below and the
        // logged keys uniform. If a header is repeated, the last value stays in the log.
        const QString name = QString::fromLatin1(h.first).toLower();
        headers[name] = QString::fromLatin1(h.second);
        if (name == "content-type")
            contentType = h.second;
        if (name == "authorization" && h.second.startsWith("Basic ")) {
            const QByteArray decoded = QByteArray::fromBase64(h.second.mid(6).trimmed());
            // The first colon ends the login, so a password may contain colons: "ann:a:b" gives
            // login "ann" and password "a:b". With no colon the whole text is the login and the
            // password is empty.
            const int colon = decoded.indexOf(':');
            call.hasAuth = true;
            call.login = QString::fromLatin1(decoded.left(colon < 0 ? decoded.size() : colon));
            call.password = colon < 0 ? QString() : QString::fromLatin1(decoded.mid(colon + 1));
        }
    }
    // A POST without a content type is read as a form too. The prefix test lets a suffix such as
    // "; charset=utf-8" through; for other types form stays empty.
    if (request.method() == QHttpServerRequest::Method::Post
        && (contentType.isEmpty() || contentType.startsWith("application/x-www-form-urlencoded")))
        call.form = formFields(request.body());

    const bool isControl = call.path.startsWith("/_control/") || call.path == "/_control";
    const bool isApi = call.path.startsWith("/0.1/");
    QString key;   // what force and delay calls name: the endpoint, or the path
    QString endpoint;
    if (isApi) {
        endpoint = call.path.mid(5);
        // One trailing slash is dropped, so "/0.1/playerFaq/" and "/0.1/playerFaq" both give the
        // endpoint "playerFaq".
        if (endpoint.endsWith('/'))
            endpoint.chop(1);
        key = endpoint;
    } else {
        key = call.path;
    }

    // Control calls are left out so that a test's own steering does not show up among the requests
    // it inspects. Forced, delayed and refused requests are logged, as this runs before any of
    // that is decided.
    if (!isControl) {
        QJsonObject entry;
        entry["server"] = "api";
        entry["method"] = call.method;
        entry["path"] = call.path;
        if (isApi)
            entry["endpoint"] = endpoint;
        entry["query"] = toJson(call.query);
        entry["headers"] = headers;
        entry["form"] = toJson(call.form);
        if (call.hasAuth)
            entry["user"] = call.login;
        record(entry);
    }

    Reply reply;
    // Control calls skip the forced replies, so a force can always be lifted again with clear.
    auto forced = m_forced.find(key);
    if (!isControl && forced != m_forced.end()) {
        reply.status = forced->status;
        reply.body = forced->hasBody ? forced->body : QJsonDocument(QJsonObject{{"status", "ERROR"},
                                                                               {"error", "forced"}})
                                                          .toJson(QJsonDocument::Compact);
        if (reply.status == 304 || reply.status == 204 || reply.status < 200)
            reply.body.clear();   // these statuses carry no body
        // The reply is already filled in, because erase invalidates the iterator. A count of 2
        // serves two requests: 2 becomes 1, then 1 becomes 0 and the entry goes. A count of 0
        // never runs out and lasts until it is cleared or replaced.
        if (forced->count > 0 && --forced->count == 0)
            m_forced.erase(forced);
    } else if (isControl) {
        // "/_control/" has 10 characters, so "/_control/force" gives "force". Both "/_control" and
        // "/_control/" give an empty action, which control treats as info.
        reply = control(call.path.mid(10), call);
    } else if (isApi) {
        reply = api(endpoint, call);
    } else if (call.path.startsWith("/files/")) {
        // The file server has its own port, so the path and query are carried over unchanged.
        // Status 307 makes the client repeat the request with the same method.
        QUrl to(m_files->baseUrl() + call.path);
        to.setQuery(request.query());
        reply = error(307, "moved to the file server");
        reply.headers << qMakePair(QByteArray("Location"), to.toEncoded());
    } else {
        reply = page(call.path, call);
    }

    // Uses the same key as the forced replies, so one endpoint can have both: the forced reply is
    // then sent late.
    auto delay = m_delays.find(key);
    if (isControl || delay == m_delays.end()) {
        send(responder, reply);
        return;
    }
    // Copied first because the entry may be erased on the next line; the count works as it does
    // for forced replies.
    const int ms = delay->ms;
    if (delay->count > 0 && --delay->count == 0)
        m_delays.erase(delay);
    // The socket has to be taken before the responder is moved away. The QPointer turns null when
    // the socket is destroyed, which is how the timer notices that the client has left.
    QPointer<QTcpSocket> socket = responder.socket();
    // The responder has to outlive this call, and it can be moved but not copied, so the timer's
    // lambda holds a pointer to it.
    auto *held = new QHttpServerResponder(std::move(responder));
    // Passing this as the context cancels the callback if the service is destroyed first. Other
    // requests are served while the timer runs.
    QTimer::singleShot(ms, this, [held, socket, reply] {
        if (!socket) {
            // The client left: its connection is gone, so the responder is dropped unused.
            return;
        }
        send(*held, reply);
        delete held;
    });
}

// ------------------------------------------------------------------ web service

LocalStoreService::Reply LocalStoreService::api(const QString &endpoint, Call &call)
{
    struct EndpointRule { const char *name; const char *method; int account; };   // account: 0 no, 1 optional, 2 needed
    // A new endpoint needs an entry here and a line in the dispatch at the end of api.
    static const EndpointRule rules[] = {
        {"playerAuthenticate", "GET", 2}, {"playerRegister", "POST", 0}, {"playerUserPurchases", "GET", 2},
        {"playerFileUrl", "GET", 2},      {"playerComment", "POST", 2},  {"playersoftEmailSub", "POST", 2},
        {"playerSupport", "POST", 2},     {"playerListMivo", "GET", 1},  {"playerFave", "POST", 2},
        {"playerSearch", "POST", 1},      {"playerBuy", "GET", 2},       {"playerFaq", "GET", 1},
        {"playerVersion", "GET", 1},
    };
    const EndpointRule *rule = nullptr;
    for (const EndpointRule &s : rules)
        if (endpoint == QLatin1String(s.name))
            rule = &s;
    if (!rule)
        return error(404, "unknown endpoint");
    if (call.method != QLatin1String(rule->method))
        return error(405, QString("%1 expects %2").arg(endpoint, QLatin1String(rule->method)));
    if (call.query.value("apikey") != m_options.apiKey)
        return error(403, "invalid API key");
    call.locale = call.query.value("locale");
    // The locale is required: a missing one is an empty string and is refused like an unserved
    // one.
    if (call.locale != "fr_FR" && call.locale != "en_GB")
        return error(503, "this store language is not served");
    call.lang = call.locale == "en_GB" ? "en" : "fr";

    // With an optional account, credentials may be left out, but if they are sent they have to be
    // right. playerFaq without an Authorization header goes through with an invalid account; with
    // a wrong password it gets 401.
    if (rule->account > 0 && (call.hasAuth || rule->account == 2)) {
        if (call.hasAuth && !call.login.isEmpty()) {
            const LocalStoreData::Account a = m_data.accountByLogin(call.login);
            if (a.isValid() && m_data.checkPassword(a.id, call.password))
                call.account = a;
        }
        // An unknown login, a wrong password and missing credentials give the same reply. HTTP
        // requires the WWW-Authenticate header on a 401.
        if (!call.account.isValid()) {
            Reply r = error(401, "wrong identifiers");
            r.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Mivo store\""));
            return r;
        }
    }

    if (endpoint == "playerAuthenticate") return authenticate(call);
    if (endpoint == "playerRegister") return registerAccount(call);
    if (endpoint == "playerUserPurchases") return userPurchases(call);
    if (endpoint == "playerFileUrl") return fileUrl(call);
    if (endpoint == "playerComment") return comment(call);
    if (endpoint == "playersoftEmailSub") return emailSub(call);
    if (endpoint == "playerSupport") return support(call);
    if (endpoint == "playerListMivo") return listMivo(call);
    if (endpoint == "playerFave") return fave(call);
    if (endpoint == "playerSearch") return search(call);
    if (endpoint == "playerBuy") return buy(call);
    if (endpoint == "playerFaq") return faq(call);
    // Reached by playerVersion, the one rule without a line above. An endpoint added to the rules
    // but not to this chain would end up here too.
    return version(call);
}

// userPurchases, listMivo and search build their courses here, so all three pass the same start
// time and clock to the catalogue.
QJsonObject LocalStoreService::course(const LocalStoreCatalogue::Course &c, const QString &lang) const
{
    return m_catalogue.courseJson(c, lang, urls(), m_startTime, now());
}

// api has already checked the password, so this just opens a session that lasts sessionTtl.
// userPurchases expects the token back in its session parameter.
LocalStoreService::Reply LocalStoreService::authenticate(Call &call)
{
    const QString token = m_data.createSession(call.account.id, now(), m_options.sessionTtl);
    QJsonObject user{{"id", qint64(call.account.id)},
                     {"pseudo", call.account.pseudo},
                     {"email", call.account.email},
                     {"credits", call.account.credits}};
    return json(QJsonObject{{"status", "OK"}, {"session", token}, {"User_model", user}});
}

LocalStoreService::Reply LocalStoreService::registerAccount(Call &call)
{
    // A lang parameter in the query overrides the locale for this call; without one the locale
    // decides.
    const bool english = call.query.value("lang", call.locale) == "en_GB";
    // Pseudo and e-mail are trimmed, but the password is passed on exactly as typed, so its spaces
    // count. An empty list of errors means that the account was created.
    const QStringList errors = m_data.registerAccount(call.form.value("pseudo").trimmed(),
                                                      call.form.value("email").trimmed(), call.form.value("password"),
                                                      m_options.newAccountCredits, english, now());
    if (!errors.isEmpty())
        return json(QJsonObject{{"status", "ERROR"}, {"errors", QJsonArray::fromStringList(errors)}}, 400);
    return json(QJsonObject{{"status", "OK"}}, 201);
}

// Sends as little as the client needs. If last_update equals the account's stamp, the library is
// unchanged: the answer is 304, or the balance alone if this session has not been told the current
// one. Otherwise the whole library is sent.
LocalStoreService::Reply LocalStoreService::userPurchases(Call &call)
{
    const QString token = call.query.value("session");
    const LocalStoreData::Session session = m_data.session(token, now());
    // The token must belong to the account that signed this request; another account's token gets
    // the same 409 as an expired one.
    if (session.expired || session.accountId != call.account.id)
        return error(409, "the session is no longer valid");
    const LocalStoreData::Account &a = call.account;
    bool stampOk = false;
    const qint64 lastUpdate = call.query.value("last_update").toLongLong(&stampOk);
    // A missing or malformed last_update clears stampOk and leads to the full reply. The test is
    // for equality, so a client stamp newer than the account's, possible after a reset, also gets
    // the full list.
    if (stampOk && lastUpdate == a.stamp) {
        // Example with matching stamps: the session was last told 40 credits and the account has
        // 35, so the reply holds just user_credits 35. The next call finds 35 on both sides and
        // gets 304.
        if (session.creditsSent == a.credits) {
            Reply r;
            r.status = 304;
            r.body.clear();
            return r;
        }
        // Stored per session token, so another session of the same account still gets its own
        // notice of the change.
        m_data.setCreditsSent(token, a.credits);
        return json(QJsonObject{{"user_credits", a.credits}});
    }
    QJsonArray purchases, authors, softwares;
    QList<quint32> authorIds, softwareIds;
    for (const auto &p : m_data.purchases(a.id)) {
        // A purchase whose course is not in the catalogue is left out instead of failing the whole
        // reply.
        const LocalStoreCatalogue::Course *c = m_catalogue.course(p.first);
        if (!c)
            continue;
        QJsonObject o = course(*c, call.lang);
        o["purchaseDate"] = p.second;
        purchases.append(o);
        // Authors and software shared by several courses are gathered once each, so the reply has
        // no duplicates.
        for (quint32 id : c->authorIds)
            if (!authorIds.contains(id))
                authorIds << id;
        for (quint32 id : c->softwareIds)
            if (!softwareIds.contains(id))
                softwareIds << id;
    }
    // Sorted by id, so these two lists do not depend on the order of the purchases.
    std::sort(authorIds.begin(), authorIds.end());
    std::sort(softwareIds.begin(), softwareIds.end());
    const QList<quint32> fans = m_data.fans(a.id);
    const QList<quint32> subscriptions = m_data.subscriptions(a.id);
    for (quint32 id : authorIds)
        if (const LocalStoreCatalogue::Author *au = m_catalogue.author(id))
            authors.append(m_catalogue.authorJson(*au, call.lang, urls(), fans.contains(id)));
    for (quint32 id : softwareIds)
        if (const LocalStoreCatalogue::Software *s = m_catalogue.software(id))
            softwares.append(m_catalogue.softwareJson(*s, call.lang, urls(), subscriptions.contains(id)));
    // The full reply carries the balance too, so it is noted as sent; without this the next
    // unchanged call would repeat it instead of giving 304.
    m_data.setCreditsSent(token, a.credits);
    return json(QJsonObject{{"status", "OK"},
                            {"success", "true"},
                            {"last_update", a.stamp},
                            {"user_credits", a.credits},
                            {"purchases", purchases},
                            {"auteurs", authors},
                            {"softwares", softwares}});
}

// Turns a bought file id into an address on the file server. File 12 gives a path ending in
// "/files/video/12.zel", which fileContent resolves back to the clip of that video.
LocalStoreService::Reply LocalStoreService::fileUrl(Call &call)
{
    // Compared as text with the decimal id, so "07" does not match account 7.
    if (call.query.value("user") != QString::number(call.account.id))
        return error(403, "this user id is not the signed-in account");
    bool ok = false;
    const quint32 fileId = call.query.value("file").toUInt(&ok);
    const LocalStoreCatalogue::Course *c = ok ? m_catalogue.courseOfFile(fileId) : nullptr;
    if (!c)
        return error(404, "unknown file");
    if (!m_data.owns(call.account.id, c->id))
        return error(403, "this course was not bought");
    return json(QJsonObject{{"status", "OK"}, {"url", urls().files + "/files/video/" + QString::number(fileId) + ".zel"}});
}

LocalStoreService::Reply LocalStoreService::comment(Call &call)
{
    // Missing or malformed numbers become 0 here. A mark of 0 fails the range test below, and a
    // course id of 0 is looked up like any other.
    const quint32 courseId = call.form.value("mivo_id").toUInt();
    const int mark = call.form.value("mark").toInt();
    const QString text = call.form.value("comment").trimmed();
    // An unknown course and one that was not bought get the same answer.
    if (!m_catalogue.course(courseId) || !m_data.owns(call.account.id, courseId))
        return error(403, "only a bought course can be rated");
    if (mark < 1 || mark > 5 || text.isEmpty())
        return error(400, "a rating needs a mark from 1 to 5 and a comment");
    m_data.addComment(call.account.id, courseId, mark, text, now());
    return json(QJsonObject{{"status", "OK"}});
}

LocalStoreService::Reply LocalStoreService::emailSub(Call &call)
{
    const quint32 softwareId = call.form.value("soft_id").toUInt();
    if (!m_catalogue.software(softwareId))
        return error(400, "unknown software");
    // Any nonzero number subscribes. A missing or non-numeric sub reads as 0 and unsubscribes.
    m_data.setSubscription(call.account.id, softwareId, call.form.value("sub").toInt() != 0, now());
    return json(QJsonObject{{"status", "OK"}});
}

// user_id has to match the signed-in account as text. The email, config and timestamp fields are
// passed to the database as sent, without a check.
LocalStoreService::Reply LocalStoreService::support(Call &call)
{
    const QString message = call.form.value("message").trimmed();
    if (call.form.value("user_id") != QString::number(call.account.id))
        return error(403, "this user id is not the signed-in account");
    if (message.isEmpty())
        return error(400, "empty message");
    m_data.addSupport(call.account.id, call.form.value("user_id"), call.form.value("email"), message,
                      call.form.value("config"), call.form.value("timestamp"), now());
    return json(QJsonObject{{"status", "OK"}});
}

// The sorts are stable, so courses with equal sales or dates keep their catalogue order and
// repeated calls give the same list.
LocalStoreService::Reply LocalStoreService::listMivo(Call &call)
{
    const QString list = call.query.value("list");
    QList<const LocalStoreCatalogue::Course *> chosen;
    // Taken once, so every course is tested for promotion against the same instant.
    const qint64 t = now();
    // These pointers refer to the catalogue's own entries, so they hold only while the catalogue
    // keeps its courses in place.
    for (const LocalStoreCatalogue::Course &c : m_catalogue.courses())
        chosen << &c;
    if (list == "top") {
        // Best sellers first, cut to ten; mid copes with a catalogue of fewer courses.
        std::stable_sort(chosen.begin(), chosen.end(), [](auto a, auto b) { return a->sales > b->sales; });
        chosen = chosen.mid(0, 10);
    } else if (list == "new") {
        std::stable_sort(chosen.begin(), chosen.end(), [](auto a, auto b) { return a->date > b->date; });
        chosen = chosen.mid(0, 10);
    } else if (list == "promo") {
        QList<const LocalStoreCatalogue::Course *> promo;
        for (auto c : chosen)
            if (LocalStoreCatalogue::inPromotion(*c, m_startTime, t))
                promo << c;
        // The promotion that ends soonest comes first. This list is not cut to ten.
        std::stable_sort(promo.begin(), promo.end(), [this](auto a, auto b) {
            return LocalStoreCatalogue::promoEnd(*a, m_startTime) < LocalStoreCatalogue::promoEnd(*b, m_startTime);
        });
        chosen = promo;
    } else if (list == "fave") {
        // playerListMivo has an optional account in the rules, so api lets anonymous calls through
        // and this one list has to ask for the account itself.
        if (!call.account.isValid()) {
            Reply r = error(401, "the favourites need a signed-in account");
            r.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Mivo store\""));
            return r;
        }
        chosen.clear();
        for (quint32 id : m_data.favourites(call.account.id))
            if (const LocalStoreCatalogue::Course *c = m_catalogue.course(id))
                chosen << c;
    } else {
        return error(400, "unknown list");
    }
    QJsonArray mivos;
    for (auto c : chosen)
        mivos.append(course(*c, call.lang));
    return json(QJsonObject{{"status", "OK"}, {"mivos", mivos}});
}

LocalStoreService::Reply LocalStoreService::fave(Call &call)
{
    const quint32 courseId = call.form.value("mivo_id").toUInt();
    if (!m_catalogue.course(courseId))
        return error(400, "unknown course");
    // Without a delete field, or with a value other than "true" or "1", the course is added to the
    // favourites.
    const bool remove = call.form.value("delete") == "true" || call.form.value("delete") == "1";
    m_data.setFavourite(call.account.id, courseId, !remove);
    return json(QJsonObject{{"status", "OK"}});
}

// Finds the courses that contain all the words in the title for the requested language, the
// software names or the authors' pseudos, then returns one page of them together with the total.
LocalStoreService::Reply LocalStoreService::search(Call &call)
{
    const QStringList words = call.form.value("query").split(' ', Qt::SkipEmptyParts);
    // A negative or malformed start begins at the first result.
    const int start = qMax(0, call.form.value("start").toInt());
    // Ten results unless limit is sent, and never more than 100. A limit of 0 or a malformed one
    // gives an empty page, but the total is still filled in.
    int limit = call.form.contains("limit") ? call.form.value("limit").toInt() : 10;
    limit = qBound(0, limit, 100);
    QList<const LocalStoreCatalogue::Course *> found;
    // Without this test an empty query would match the whole catalogue, since containsWords
    // accepts an empty list.
    if (!words.isEmpty())
        for (const LocalStoreCatalogue::Course &c : m_catalogue.courses()) {
            // The fields are joined into one text, so one word may match the title and another an
            // author.
            QString text = c.title.value(call.lang) + ' ' + m_catalogue.softwareNames(c);
            for (quint32 id : c.authorIds)
                if (const LocalStoreCatalogue::Author *a = m_catalogue.author(id))
                    text += ' ' + a->pseudo;
            if (containsWords(text, words))
                found << &c;
        }
    QJsonArray results;
    // With 25 matches, start 20 and limit 10 give the matches at index 20 to 24. A start beyond
    // the last match gives an empty page.
    for (int i = start; i < found.size() && i < start + limit; ++i)
        results.append(course(*found.at(i), call.lang));
    return json(QJsonObject{{"status", "OK"},
                            {"mivo", QJsonObject{{"results", results}, {"total", qint64(found.size())}}}});
}

// Refusals such as an owned course or too few credits are normal outcomes: they come with HTTP
// status 200, an error code and a message in the client's language. Just a purchase that could not
// be recorded gives 500.
LocalStoreService::Reply LocalStoreService::buy(Call &call)
{
    // Without a course id the call buys nothing and simply reports the balance.
    if (!call.query.contains("mivo_id"))
        return json(QJsonObject{{"status", "OK"}, {"user_credits", call.account.credits}});
    const bool en = call.english();
    bool ok = false;
    const quint32 courseId = call.query.value("mivo_id").toUInt(&ok);
    const LocalStoreCatalogue::Course *c = ok ? m_catalogue.course(courseId) : nullptr;
    if (!c)
        return json(QJsonObject{{"status", "ERROR"}, {"error", "unknown"},
                                {"error_mssg", en ? "This video is not for sale." : QString::fromUtf8("Vidéo indisponible à la vente.")},
                                {"user_credits", call.account.credits}});
    // The price is worked out here at the moment of purchase and is not taken from the client, so
    // a promotion that has ended no longer counts.
    const int price = LocalStoreCatalogue::effectivePrice(*c, m_startTime, now());
    qint64 balance = 0;
    const QString date = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // The replies below use the balance that buy hands back, because call.account was read before
    // the purchase and still holds the old credits.
    switch (m_data.buy(call.account.id, courseId, price, date, now(), &balance)) {
    case LocalStoreData::BuyResult::Bought:
        return json(QJsonObject{{"status", "OK"}, {"mivo_id", qint64(courseId)}, {"price", price},
                                {"user_credits", balance}});
    case LocalStoreData::BuyResult::AlreadyOwned:
        return json(QJsonObject{{"status", "ERROR"}, {"error", "owned"},
                                {"error_mssg", en ? "You already own this video." : QString::fromUtf8("Vous possédez déjà cette vidéo.")},
                                {"user_credits", balance}});
    case LocalStoreData::BuyResult::NotEnoughCredits:
        return json(QJsonObject{{"status", "ERROR"}, {"error", "credits"},
                                {"error_mssg", en ? "You do not have enough credits." : QString::fromUtf8("Vous n'avez pas assez de crédits.")},
                                {"user_credits", balance}});
    case LocalStoreData::BuyResult::Failed:
        break;
    }
    return error(500, "the purchase could not be recorded");
}

LocalStoreService::Reply LocalStoreService::faq(Call &call)
{
    return json(QJsonObject{{"status", "OK"}, {"q", m_catalogue.faq(call.lang)}});
}

LocalStoreService::Reply LocalStoreService::version(Call &)
{
    const QJsonObject info = m_catalogue.versionInfo();
    // Set by the version control call; -1 stands for the catalogue's own number. Just num is
    // overridden, while the version text and the installer stay the same.
    const int num = m_versionNum >= 0 ? m_versionNum : info.value("num").toInt();
    // size is the length of the whole signed file, including its 72-byte trailer, so it matches
    // the download.
    return json(QJsonObject{{"status", "OK"},
                            {"num", num},
                            {"version", info.value("version").toString()},
                            {"url", urls().files + "/files/installer/" + installerName()},
                            {"date", info.value("date").toInteger()},
                            {"size", qint64(m_installerBytes.size())}});
}

// ------------------------------------------------------------------ files

LocalStoreFileServer::Content LocalStoreService::fileContent(const QString &path, const QMap<QString, QString> &query)
{
    LocalStoreFileServer::Content content;
    // For "/files/video/12.zel" the sections are "", "files", "video" and "12.zel", so kind is
    // "video" and name is "12.zel". Further slashes stay in name.
    const QString name = path.section('/', 3);
    const QString kind = path.section('/', 2, 2);
    auto media = [&](const QString &file, const QByteArray &type) {
        const QString full = QDir(m_options.mediaDir).filePath(file);
        // Only plain file names directly in the media folder are served: a name with a slash or a
        // leading dot is refused before the disk is looked at.
        if (!file.contains('/') && !file.startsWith('.') && QFileInfo(full).isFile()) {
            content.found = true;
            content.filePath = full;
            content.contentType = type;
        }
    };
    // The name carries the file id, not the clip. 12.zel leads to the course that has file 12,
    // then to the video with that id, and its clip is served as mp4.
    if (kind == "video" && name.endsWith(".zel")) {
        const quint32 fileId = name.chopped(4).toUInt();
        if (const LocalStoreCatalogue::Course *c = m_catalogue.courseOfFile(fileId))
            for (const LocalStoreCatalogue::Video &v : c->videos)
                if (v.fileId == fileId)
                    media(v.clip + ".mp4", "video/mp4");
    } else if (kind == "preview" && name.endsWith(".mp4")) {
        media(name, "video/mp4");
    } else if (kind == "thumb" && name.endsWith(".jpg")) {
        media(name, "image/jpeg");
    } else if (kind == "image" && name.endsWith(".png")) {
        media(name, "image/png");
    } else if (kind == "support" && name.endsWith(".zip")) {
        const LocalStoreCatalogue::Course *c = m_catalogue.course(name.chopped(4).toUInt());
        // Just a course marked as having an attachment has support files; their content is a
        // generated line of text that always uses the French title.
        if (c && c->attachment) {
            content.found = true;
            content.contentType = "text/plain; charset=utf-8";
            content.data = QString("Support files of the course %1 (%2).\n").arg(c->id).arg(c->title.value("fr")).toUtf8();
        }
    } else if (kind == "installer") {
        if (name == installerName()) {
            content.found = true;
            content.data = m_installerBytes;
            content.contentType = "application/x-sh";
        } else if (name == installerName() + ".sig") {
            content.found = true;
            // Signs the payload alone, without the 64 signature bytes and 8 mark bytes at the end.
            // Ed25519 signatures are deterministic, so this equals the signature inside the
            // installer.
            content.data = m_installer.sign(m_installerBytes.left(m_installerBytes.size() - 72));
        }
    } else if (kind == "blob" || path == "/files/blob") {
        bool ok = false;
        const qint64 size = query.value("size").toLongLong(&ok);
        // Size 0 is allowed; a missing, malformed or negative size leaves the content not found.
        if (ok && size >= 0) {
            content.found = true;
            content.generatedSize = size;
        }
    }
    return content;
}

// ------------------------------------------------------------------ control

void LocalStoreService::resetState()
{
    m_data.resetFromSeed(m_catalogue, now());
    m_forced.clear();
    m_delays.clear();
    m_files->clearFaults();
    m_received = QJsonArray();
    m_versionNum = -1;
}

// The interface tests use to steer the service; action is the rest of the path after "/_control/".
// The HTTP method is not checked, so the calls work from a browser as well as from a form.
LocalStoreService::Reply LocalStoreService::control(const QString &action, Call &call)
{
    // The fallback covers both a missing and a malformed number, as toInt fails on either.
    auto intParam = [&](const QString &name, int fallback) {
        bool ok = false;
        const int v = call.param(name).toInt(&ok);
        return ok ? v : fallback;
    };
    // A missing user gives an invalid account, so callers need one isValid test for a missing and
    // an unknown login.
    auto accountOf = [&]() {
        const QString user = call.param("user");
        return user.isEmpty() ? LocalStoreData::Account() : m_data.accountByLogin(user);
    };
    // endpoint must be the key that handle looks up: "playerFaq" for the web service, or the full
    // path, such as "/fr/desktop/home", for a page. "/0.1/playerFaq" would never match. A second
    // force for the same key replaces the first.
    if (action == "force") {
        const QString endpoint = call.param("endpoint");
        if (endpoint.isEmpty())
            return error(400, "endpoint missing");
        Forced f;
        f.status = intParam("status", 500);
        f.count = intParam("count", 0);
        // Kept apart from the text, so an empty body can be forced too; without a body parameter
        // handle sends its standard error.
        f.hasBody = call.query.contains("body") || call.form.contains("body");
        f.body = call.param("body").toUtf8();
        m_forced.insert(endpoint, f);
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "delay") {
        const QString endpoint = call.param("endpoint");
        if (endpoint.isEmpty())
            return error(400, "endpoint missing");
        m_delays.insert(endpoint, Delay{intParam("ms", 1000), intParam("count", 0)});
        return json(QJsonObject{{"status", "OK"}});
    }
    // Without an endpoint everything is lifted. With one, the same text is used as the key for
    // forces and delays and as the path for file faults.
    if (action == "clear") {
        const QString endpoint = call.param("endpoint");
        if (endpoint.isEmpty()) {
            m_forced.clear();
            m_delays.clear();
            m_files->clearFaults();
        } else {
            m_forced.remove(endpoint);
            m_delays.remove(endpoint);
            m_files->clearFaults(endpoint);
        }
        return json(QJsonObject{{"status", "OK"}});
    }
    // Faults belong to the file server and are keyed by file path, while force and delay act on
    // the main server.
    if (action == "fault") {
        const QString path = call.param("path");
        const QString mode = call.param("mode");
        static const QStringList modes = {"short", "close", "chunked", "slow", "redirect", "status"};
        if (!path.startsWith("/files/") || !modes.contains(mode))
            return error(400, "fault needs a path under /files/ and a mode: " + modes.join(", "));
        LocalStoreFileServer::Fault f;
        f.mode = mode;
        f.count = intParam("count", 0);
        f.rate = call.param("rate").isEmpty() ? 32768 : call.param("rate").toLongLong();
        f.status = intParam("status", 500);
        m_files->setFault(path, f);
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "expire") {
        int n = 0;
        // A session token takes precedence over a user. The empty token and the id 0 fill the
        // argument that is not used.
        if (!call.param("session").isEmpty())
            n = m_data.expireSessions(call.param("session"), 0);
        else if (const LocalStoreData::Account a = accountOf(); a.isValid())
            n = m_data.expireSessions(QString(), a.id);
        else
            return error(400, "expire needs session=TOKEN or user=LOGIN");
        return json(QJsonObject{{"status", "OK"}, {"expired", n}});
    }
    if (action == "sessions") {
        const LocalStoreData::Account a = accountOf();
        if (!a.isValid())
            return error(400, "unknown user");
        return json(QJsonObject{{"status", "OK"}, {"sessions", QJsonArray::fromStringList(m_data.sessions(a.id))}});
    }
    if (action == "credits") {
        const LocalStoreData::Account a = accountOf();
        if (!a.isValid() || !m_data.setCredits(a.id, call.param("credits").toLongLong()))
            return error(400, "credits needs user=LOGIN and credits=N");
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "touch") {   // marks the library as changed, as a new catalogue entry would
        const LocalStoreData::Account a = accountOf();
        if (!a.isValid())
            return error(400, "unknown user");
        // With the stamp changed, a client that sends its earlier last_update to
        // playerUserPurchases gets the whole library again.
        m_data.bumpStamp(a.id, now());
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "version") {
        // Calling it without num gives -1, which brings the catalogue's number back.
        m_versionNum = intParam("num", -1);
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "reset") {
        resetState();
        return json(QJsonObject{{"status", "OK"}});
    }
    // The filter matches either an endpoint name or a complete path; without one the whole log is
    // returned, oldest first.
    if (action == "requests") {
        const QString endpoint = call.param("endpoint");
        QJsonArray list;
        for (const QJsonValue &v : std::as_const(m_received))
            if (endpoint.isEmpty() || v.toObject().value("endpoint").toString() == endpoint
                || v.toObject().value("path").toString() == endpoint)
                list.append(v);
        return json(QJsonObject{{"status", "OK"}, {"requests", list}});
    }
    // Empties just the request log, while reset also restores the database and lifts the forces,
    // delays and faults.
    if (action == "requests/clear") {
        m_received = QJsonArray();
        return json(QJsonObject{{"status", "OK"}});
    }
    if (action == "received") {
        return json(QJsonObject{{"status", "OK"}, {"comments", m_data.comments()}, {"support", m_data.supportMessages()}});
    }
    // Shows the stored state of one account, so a test can check what its calls changed.
    if (action == "account") {
        const LocalStoreData::Account a = accountOf();
        if (!a.isValid())
            return error(400, "unknown user");
        QJsonArray purchases, favourites, subscriptions;
        for (const auto &p : m_data.purchases(a.id))
            purchases.append(qint64(p.first));
        for (quint32 id : m_data.favourites(a.id))
            favourites.append(qint64(id));
        for (quint32 id : m_data.subscriptions(a.id))
            subscriptions.append(qint64(id));
        return json(QJsonObject{{"status", "OK"}, {"id", qint64(a.id)}, {"pseudo", a.pseudo}, {"email", a.email},
                                {"credits", a.credits}, {"last_update", a.stamp}, {"purchases", purchases},
                                {"favourites", favourites}, {"subscriptions", subscriptions}});
    }
    // Tells tests the ports actually bound, which matters when the system picked them.
    if (action == "info" || action.isEmpty()) {
        return json(QJsonObject{{"status", "OK"}, {"url", baseUrl()}, {"files", m_files->baseUrl()},
                                {"port", m_port}, {"filePort", m_files->port()}, {"apiKey", m_options.apiKey},
                                {"publisherKey", publisherKey()}, {"startTime", m_startTime},
                                {"faults", m_files->faults()}});
    }
    return error(404, "unknown control call");
}

// ------------------------------------------------------------------ web pages

LocalStoreService::Reply LocalStoreService::page(const QString &fullPath, Call &call)
{
    QString path = fullPath;
    QString lang = "fr";
    // Testing for "/en" alone or "/en/" keeps a path such as "/entry" from being taken as English.
    // "/en/desktop/home" becomes "/desktop/home", and a path without a prefix is French.
    if (path == "/en" || path.startsWith("/en/")) {
        lang = "en";
        path = path.mid(3);
    } else if (path == "/fr" || path.startsWith("/fr/")) {
        path = path.mid(3);
    }
    // "/fr" and "/en" alone leave nothing after the prefix and mean the site's home.
    if (path.isEmpty())
        path = "/";
    const bool en = lang == "en";
    const QString site = LocalStoreCatalogue::siteUrl(urls(), lang);
    // The lang parameter changes the home page's labels but not its links or course titles:
    // /fr/desktop/home?lang=en_GB has English labels around French titles.
    const bool englishText = call.query.value("lang", en ? "en_GB" : "fr_FR") == "en_GB";

    if (path == "/desktop/home") {
        // The template asked for is told to tests by an attribute, not shown.
        const bool inlineTemplate = call.query.value("tpl") == "inline";
        QString body = QString("<div data-template=\"%1\">\n").arg(inlineTemplate ? "inline" : "wide");
        body += QString("<p><a href=\"%1/desktop/list?ALL_PROMO\" class=\"promo\">%2</a> &middot; "
                        "<a href=\"%1/desktop/list?ALL_NEW\">%3</a></p>\n")
                    .arg(site, englishText ? "All the promotions" : "Toutes les promos",
                         englishText ? "All the new courses" : QString::fromUtf8("Toutes les nouveautés"));
        body += "<ul>\n";
        for (const LocalStoreCatalogue::Course &c : m_catalogue.courses().mid(0, 6))
            body += QString("<li><a href=\"%1/mivo/%2.html\">%3</a></li>\n")
                        .arg(site)
                        .arg(c.id)
                        .arg(c.title.value(lang).toHtmlEscaped());
        body += "</ul>\n";
        body += QString("<p><a href=\"%1/credits.html\">%2</a></p>\n</div>")
                        .arg(site, englishText ? "Buy credits" : QString::fromUtf8("Acheter des crédits"));
        return html(englishText ? "Mivo: welcome" : "Mivo : bienvenue", body);
    }
    if (path == "/desktop/list") {
        QString list = en ? "Every course" : "Tous les cours";
        // These parameters are flags without a value, as in the home page's "?ALL_PROMO" link, so
        // their presence is what counts.
        if (call.query.contains("ALL_PROMO"))
            list = en ? "All the promotions" : "Toutes les promos";
        else if (call.query.contains("ALL_NEW"))
            list = en ? "All the new courses" : QString::fromUtf8("Toutes les nouveautés");
        return html(en ? "Courses" : "Cours", QString("<p>%1</p>").arg(list));
    }
    if (path == "/password/recover")
        return html(en ? "Password recovery" : QString::fromUtf8("Mot de passe oublié"),
                    en ? "<p>Type your e-mail address to receive a new password.</p><form><input name=\"email\"></form>"
                       : QString::fromUtf8("<p>Saisissez votre adresse e-mail pour recevoir un nouveau mot de passe.</p><form><input name=\"email\"></form>"));
    if (path == "/inscription")
        return html(en ? "Create an account" : QString::fromUtf8("Créer un compte"),
                    en ? "<p>Choose a pseudo, an e-mail address and a password.</p>"
                       : QString::fromUtf8("<p>Choisissez un pseudo, une adresse e-mail et un mot de passe.</p>"));
    if (path == "/credits.html")
        return html(en ? "Buy credits" : QString::fromUtf8("Acheter des crédits"),
                    en ? "<p>Packs of 10, 50 and 100 credits.</p>" : QString::fromUtf8("<p>Packs de 10, 50 et 100 crédits.</p>"));
    if (path == "/conditions-d-utilisation.html")
        return html(en ? "Terms of use" : "Conditions d'utilisation",
                    en ? "<p>The courses are for personal use.</p>" : QString::fromUtf8("<p>Les cours sont réservés à un usage personnel.</p>"));
    if (path.startsWith("/mivo/") && path.endsWith(".html")) {
        // "/mivo/" has 6 characters and ".html" has 5, so "/mivo/12.html" gives course 12.
        if (const LocalStoreCatalogue::Course *c = m_catalogue.course(path.mid(6).chopped(5).toUInt()))
            return html(c->title.value(lang), QString("<p>%1</p>").arg(c->descr.value(lang).toHtmlEscaped()));
    }
    if (path.startsWith("/logiciel/") && path.endsWith(".html")) {
        // The whole path is compared with each slug, so no part of it has to be cut out.
        for (const LocalStoreCatalogue::Software &s : m_catalogue.softwares())
            if (path == "/logiciel/" + s.slug + ".html")
                return html(s.name, en ? "<p>Every course about this software.</p>" : QString::fromUtf8("<p>Tous les cours de ce logiciel.</p>"));
    }
    if (path.startsWith("/auteur/") && path.endsWith(".html")) {
        if (const LocalStoreCatalogue::Author *a = m_catalogue.author(path.mid(8).chopped(5).toUInt()))
            return html(a->pseudo, QString("<p>%1</p>").arg(a->bio.value(lang).toHtmlEscaped()));
    }
    // Tests the full path, because the addresses written by writeClientSettings have no language
    // prefix; "/fr/share" is not found. The u parameter comes from the request, so it is escaped
    // before it is shown.
    if (fullPath.startsWith("/social/first") || fullPath.startsWith("/social/second") || fullPath == "/share") {
        const QString u = call.query.value("u");
        return html("Mivo social page", QString("<p>%1</p>").arg(u.isEmpty() ? QString("Mivo") : u.toHtmlEscaped()));
    }
    if (path == "/") {
        return html("Mivo local store",
                    QString("<p><a href=\"%1/desktop/home\">home</a> &middot; <a href=\"/_control/info\">control</a></p>").arg(site));
    }
    // html leaves the default status, so 404 has to be set afterwards.
    Reply r = html(en ? "Page not found" : "Page introuvable", "<p>404</p>");
    r.status = 404;
    return r;
}

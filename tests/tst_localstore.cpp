// Drives the local store service over HTTP, as the program and the other tests use it.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <sodium.h>

#include "LocalStoreProcess.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"

namespace {

// What one exchange leaves behind, copied out of the reply so that it outlives it. status stays 0
// when no HTTP response came back, and json is an empty object when the body is not a JSON object,
// so lookups in it give default values.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QJsonObject json;
    QList<QNetworkReply::RawHeaderPair> headers;
};

// One request through a plain access manager, the way the program's client sends it.
Answer send(const QString &url, const QByteArray &method = "GET", const QByteArray &form = QByteArray(),
            const QString &login = QString(), const QString &password = QString(),
            QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::NoLessSafeRedirectPolicy)
{
    // Kept across calls, so connections can be reused from one request to the next. The https test
    // needs the opposite and makes its own manager.
    static QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirects);
    // Credentials go out with the first request instead of waiting for a 401 challenge. An empty
    // login sends no Authorization header at all, which is how the "no credentials" row and the
    // anonymous calls are made.
    if (!login.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (login + ':' + password).toLatin1().toBase64());
    QNetworkReply *reply = nullptr;
    // Only "POST" sends the form; with another method name the request goes out as a GET and the
    // form is ignored.
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, form);
    } else {
        reply = manager.get(request);
    }
    // The wait runs the event loop, without which the reply would not progress. After 15 seconds
    // the code goes on regardless, and the Answer is then filled from whatever has arrived.
    if (!reply->isFinished())
        QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.error = reply->error();
    a.body = reply->readAll();
    a.json = QJsonDocument::fromJson(a.body).object();
    a.headers = reply->rawHeaderPairs();
    // Deletion is left to the event loop; the fields of the Answer hold their own data by then.
    reply->deleteLater();
    return a;
}

// Gives the first header of that name, in any letter case. A missing header gives an empty array,
// which the chunked check in files() relies on.
QByteArray header(const Answer &a, const QByteArray &name)
{
    for (const auto &h : a.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

} // namespace

// The test slots share one service, started once and reset before each of them. They follow one
// pattern: put the service in a known state through LocalStoreProcess, send real requests, then
// compare the status, the Qt error and the JSON, and sometimes read back what the service
// recorded. https() is the exception and runs a second service of its own.
class TestLocalStore : public QObject
{
    Q_OBJECT

private:
    LocalStoreProcess store;
    const QString demo = LocalStoreProcess::kDemoLogin;
    const QString demoPassword = LocalStoreProcess::kDemoPassword;

    // Asks for the purchases changed since lastUpdate; 0 is used to get the full list. The session
    // travels in the query and the login in the Authorization header, so a test can make the two
    // disagree.
    Answer purchases(const QString &session, qint64 lastUpdate, const QString &login, const QString &password)
    {
        return send(store.baseUrl() + "/0.1/playerUserPurchases/?last_update=" + QString::number(lastUpdate)
                        + "&output=json&apikey=" + store.apiKey() + "&locale=fr_FR&session=" + session,
                    "GET", QByteArray(), login, password);
    }

private slots:
    void initTestCase()
    {
        // sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure,
        // hence the >= 0. signedInstaller() uses the library later. A failure here keeps the test
        // slots from running.
        QVERIFY(sodium_init() >= 0);
        QVERIFY2(store.start(), "the local store service does not start");
    }
    // Qt Test calls this before each test slot and before each data row, so credits, purchases and
    // faults set by one test are not meant to reach the next.
    void init() { QVERIFY(store.reset()); }

    void signInAndLibrary()
    {
        // Signs in with the e-mail address, in another letter case, instead of the login; the
        // answer must still name the demo account.
        const Answer auth = send(store.serviceAddress("playerAuthenticate") + "&version=2.0.9.1&system=win7", "GET",
                                 QByteArray(), "DEMO@localstore.test", demoPassword);
        QCOMPARE(auth.status, 200);
        QCOMPARE(auth.json.value("status").toString(), QString("OK"));
        const QJsonObject user = auth.json.value("User_model").toObject();
        QCOMPARE(user.value("pseudo").toString(), demo);
        QCOMPARE(user.value("email").toString(), QString(LocalStoreProcess::kDemoEmail));
        // The same id is written out as user=1001 in the requests of steering() and files().
        QCOMPARE(user.value("id").toInt(), 1001);
        QVERIFY(user.value("credits").toInt() > 100);
        const QString session = auth.json.value("session").toString();
        QVERIFY(!session.isEmpty());

        const Answer full = purchases(session, 0, demo, demoPassword);
        QCOMPARE(full.status, 200);
        // 150 bytes is the line drawn between a full list and the credits-only reply, which must
        // stay below it further down.
        QVERIFY(full.body.size() >= 150);
        QCOMPARE(full.json.value("success").toString(), QString("true"));
        const QJsonArray courses = full.json.value("purchases").toArray();
        QCOMPARE(courses.size(), 7);
        int multiVideo = 0;
        for (const QJsonValue &v : courses) {
            const QJsonObject c = v.toObject();
            QVERIFY(!c.value("purchaseDate").toString().isEmpty());
            QVERIFY(!c.value("softwareIDs").toArray().isEmpty());
            // The comparison adds 1 for a course with more than one file and 0 otherwise.
            multiVideo += c.value("files").toArray().size() > 1;
        }
        QVERIFY(multiVideo >= 3);
        QVERIFY(!full.json.value("auteurs").toArray().isEmpty());
        QVERIFY(!full.json.value("softwares").toArray().isEmpty());

        // Nothing changed since the stamp: 304, with an empty body.
        const qint64 stamp = full.json.value("last_update").toInteger();
        // Sending back the last_update of the full reply tells the service which state the client
        // already holds.
        const Answer same = purchases(session, stamp, demo, demoPassword);
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());

        // Credits changed alone: a short reply that carries only the credits.
        QVERIFY(store.setCredits(demo, 42));
        const Answer credits = purchases(session, stamp, demo, demoPassword);
        QCOMPARE(credits.status, 200);
        QVERIFY(credits.body.size() < 150);
        QCOMPARE(credits.json.value("user_credits").toInt(), 42);
        // The new credits are reported once: the same stamp, sent again, is back to 304.
        QCOMPARE(purchases(session, stamp, demo, demoPassword).status, 304);

        // An expired or unknown session: 409.
        QVERIFY(store.expireSession(session));
        // The login and password are still right, so the 409 comes from the session alone.
        QCOMPARE(purchases(session, stamp, demo, demoPassword).status, 409);
        QCOMPARE(purchases("0123", 0, demo, demoPassword).status, 409);
        // Another account's session is not this account's.
        const QString poorSession = store.signIn(LocalStoreProcess::kPoorLogin, LocalStoreProcess::kPoorPassword);
        // This session is valid, but it belongs to the other account while the Authorization
        // header names the demo one.
        QCOMPARE(purchases(poorSession, 0, demo, demoPassword).status, 409);
    }

    // Builds the table for refusals(), which runs once per row. The expected error is carried as
    // an int, so refusals() casts the actual one before comparing.
    void refusals_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        // Ends at "locale=" so that a row only has to append its locale. The last row writes its
        // whole address because its key has to differ.
        const QString tail = "/?output=json&apikey=9bf9f1bafa1a3b17e3c1b6ca68bc15b2&locale=";
        QTest::newRow("wrong password") << "playerAuthenticate" + tail + "fr_FR" << demo << "nope" << 401
                                        << int(QNetworkReply::AuthenticationRequiredError);
        QTest::newRow("unknown user") << "playerAuthenticate" + tail + "en_GB" << "nobody" << "x" << 401
                                      << int(QNetworkReply::AuthenticationRequiredError);
        QTest::newRow("no credentials") << "playerBuy" + tail + "fr_FR" << "" << "" << 401
                                        << int(QNetworkReply::AuthenticationRequiredError);
        // The credentials are right here, so only the locale can cause the refusal. en_GB in a row
        // above gets as far as the 401.
        QTest::newRow("locale not served") << "playerAuthenticate" + tail + "de_DE" << demo << demoPassword << 503
                                           << int(QNetworkReply::ServiceUnavailableError);
        // Right login and a locale that is served, so the key is the only thing wrong.
        QTest::newRow("wrong api key") << "playerFaq/?output=json&apikey=00&locale=fr_FR" << demo << demoPassword
                                       << 403 << int(QNetworkReply::ContentAccessDenied);
    }
    void refusals()
    {
        QFETCH(QString, url);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(int, error);
        const Answer a = send(store.baseUrl() + "/0.1/" + url, "GET", QByteArray(), login, password);
        QCOMPARE(a.status, status);
        // Checks how Qt reports the status as well, since client code may look at the network
        // error and not at the number: 401, 403 and 503 each map to a different one.
        QCOMPARE(int(a.error), error);
    }

    void buyDebitsOnce()
    {
        const QString session = store.signIn();
        // Taken before the purchase, so that the later synchronisation has something newer to
        // report.
        const qint64 stamp = purchases(session, 0, demo, demoPassword).json.value("last_update").toInteger();
        // Without a mivo_id the call only reports the balance, which is the starting point for the
        // debit check.
        const Answer balance = send(store.serviceAddress("playerBuy"), "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(balance.status, 200);
        const int before = balance.json.value("user_credits").toInt();

        // The debit is the price the store lists (the reduced one when there is one);
        // course 108 is among the demo account's favourites.
        int price = -1;
        // Slips the list parameter in before &locale. This relies on serviceAddress() putting
        // &locale in the address; otherwise replace() would change nothing.
        const Answer faves = send(store.serviceAddress("playerListMivo").replace("&locale", "&list=fave&locale"),
                                  "GET", QByteArray(), demo, demoPassword);
        // The presence of happy_price decides, not its value: an entry with price 60 and
        // happy_price 40 gives 40. If course 108 is not listed, price stays at -1 and the check
        // below stops the test.
        for (const QJsonValue &v : faves.json.value("mivos").toArray())
            if (v.toObject().value("id").toInt() == 108)
                price = v.toObject().value(v.toObject().contains("happy_price") ? "happy_price" : "price").toInt();
        QVERIFY(price > 0);
        const QString buy108 = store.baseUrl() + "/0.1/playerBuy/?apikey=" + store.apiKey()
                               + "&output=json&mivo_id=108&locale=fr_FR";
        const Answer bought = send(buy108, "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(bought.status, 200);
        QVERIFY2(!bought.json.contains("error"), bought.body.constData());
        QCOMPARE(bought.json.value("user_credits").toInt(), before - price);

        // A second purchase is refused inside the JSON, not by the status, which remains 200. A
        // client has to look for the error field.
        const Answer again = send(buy108, "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(again.status, 200);
        QVERIFY(again.json.contains("error"));
        QVERIFY(!again.json.value("error_mssg").toString().isEmpty());
        // Read from the service's own account record, so a debit that the reply failed to mention
        // would show.
        QCOMPARE(store.account(demo).value("credits").toInt(), before - price);

        // The next synchronisation lists the new course.
        const Answer sync = purchases(session, stamp, demo, demoPassword);
        // The same stamp would give 304 if nothing had changed; the purchase makes it a 200 with a
        // later last_update.
        QCOMPARE(sync.status, 200);
        QVERIFY(sync.json.value("last_update").toInteger() > stamp);
        QSet<int> ids;
        for (const QJsonValue &v : sync.json.value("purchases").toArray())
            ids << v.toObject().value("id").toInt();
        QVERIFY(ids.contains(108));

        // Without enough credits the purchase is refused and nothing is debited.
        const Answer poor = send(buy108, "GET", QByteArray(), LocalStoreProcess::kPoorLogin,
                                 LocalStoreProcess::kPoorPassword);
        QVERIFY(poor.json.contains("error"));
        QCOMPARE(poor.json.value("user_credits").toInt(), 0);
        // contains(108) matches a bare number, so the account record is read as a list of ids,
        // unlike the course objects of a synchronisation.
        QVERIFY(!store.account(LocalStoreProcess::kPoorLogin).value("purchases").toArray().contains(108));
    }

    void searchPages()
    {
        // Paging is stable and independent of the order of the fields.
        QSet<int> seen;
        int total = -1;
        // start takes the values 0, 5 and 10. With 7 matches the pages hold 5, 2 and 0 results, so
        // the last request also covers a start past the end.
        for (int start = 0; start < 15; start += 5) {
            // Only start=5 is odd, so the middle page is asked with the fields in another order
            // and the query in lower case. It must still continue the same result list.
            const QByteArray form = start % 2 ? "limit=5&query=pixelatelier&start=" + QByteArray::number(start)
                                              : "start=" + QByteArray::number(start) + "&limit=5&query=PixelAtelier";
            const Answer a = send(store.serviceAddress("playerSearch"), "POST", form, demo, demoPassword);
            QCOMPARE(a.status, 200);
            const QJsonObject mivo = a.json.value("mivo").toObject();
            total = mivo.value("total").toInt();
            for (const QJsonValue &v : mivo.value("results").toArray()) {
                // A match may come from the title or from the softwares field. The comparison is
                // case-sensitive even for the page asked in lower case.
                QVERIFY(v.toObject().value("title").toString().contains("PixelAtelier")
                        || v.toObject().value("softwares").toString().contains("PixelAtelier"));
                seen << v.toObject().value("id").toInt();
            }
        }
        QCOMPARE(total, 7);
        // A set drops repeats, so 7 distinct ids mean that no result was shown twice at the cost
        // of another.
        QCOMPARE(seen.size(), 7);
        // Sent without a login: the search answers anonymous callers too, with a total of 0 when
        // nothing matches.
        const Answer none = send(store.serviceAddress("playerSearch"), "POST", "query=zzzz&start=0&limit=10");
        QCOMPARE(none.json.value("mivo").toObject().value("total").toInt(), 0);
        // GET is not how the search is asked.
        QCOMPARE(send(store.serviceAddress("playerSearch")).status, 405);
    }

    void steering()
    {
        // A forced status for the next call only, with its own body.
        QVERIFY(store.forceStatus("playerFaq", 500, 1, "{\"broken\":true}"));
        const Answer forced = send(store.serviceAddress("playerFaq"), "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(forced.status, 500);
        QCOMPARE(forced.json.value("broken").toBool(), true);
        // The forced status was ordered for one call, so this second, identical request gets the
        // real answer.
        const Answer faq = send(store.serviceAddress("playerFaq"), "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(faq.status, 200);
        QVERIFY(faq.json.value("q").toArray().size() >= 3);

        // A delayed reply.
        QVERIFY(store.delayReplies("playerVersion", 400, 1));
        // Started after the delay is ordered, so it times the request alone. 400 ms are asked for
        // and 350 accepted, which leaves room for timer inaccuracy.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(send(store.serviceAddress("playerVersion")).status, 200);
        QVERIFY(timer.elapsed() >= 350);

        // What the service received: query, headers and decoded form fields.
        QVERIFY(store.clearReceivedRequests());
        // The message holds characters that have a meaning in a form: a plain + would be read as a
        // space and & would end the field. Encoded as %2B and %26, they must come back unchanged,
        // as must the accented letter in UTF-8.
        send(store.serviceAddress("playerSupport"), "POST",
             "user_id=1001&message=" + QUrl::toPercentEncoding("a+b & c=d é") + "&email=demo%40localstore.test",
             demo, demoPassword);
        // Only calls to playerSupport are asked for, and the log was cleared just before, so
        // exactly one is expected.
        const QJsonArray received = store.receivedRequests("playerSupport");
        QCOMPARE(received.size(), 1);
        const QJsonObject request = received.at(0).toObject();
        QCOMPARE(request.value("method").toString(), QString("POST"));
        QCOMPARE(request.value("query").toObject().value("locale").toString(), QString("fr_FR"));
        QCOMPARE(request.value("form").toObject().value("message").toString(), QString::fromUtf8("a+b & c=d é"));
        QCOMPARE(request.value("user").toString(), demo);
        // Header names are looked up in lower case in the service's record, whatever case the
        // client sent.
        QVERIFY(request.value("headers").toObject().value("authorization").toString().startsWith("Basic "));
        // Separate from the request log: this is the support message that the service stored after
        // handling the request.
        const QJsonArray support = store.receivedEntries().value("support").toArray();
        QCOMPARE(support.size(), 1);
        QCOMPARE(support.at(0).toObject().value("email").toString(), QString(LocalStoreProcess::kDemoEmail));
    }

    void files()
    {
        const Answer address = send(store.serviceAddress("playerFileUrl").replace("&locale", "&user=1001&file=1012&locale"),
                                    "GET", QByteArray(), demo, demoPassword);
        QCOMPARE(address.status, 200);
        const QString url = address.json.value("url").toString();
        QVERIFY(url.endsWith("/1012.zel"));
        // The address is fetched without a login, so the file server must not ask for one. This
        // body is the reference for all the fault checks below.
        const Answer clip = send(url);
        QCOMPARE(clip.status, 200);
        QVERIFY(clip.body.size() > 1000);
        // An MP4 file opens with a 4-byte box size followed by the box type "ftyp", hence the
        // offset of 4.
        QCOMPARE(clip.body.mid(4, 4), QByteArray("ftyp"));
        // A course the account did not buy gives no address.
        QCOMPARE(send(store.serviceAddress("playerFileUrl").replace("&locale", "&user=1001&file=1021&locale"), "GET",
                      QByteArray(), demo, demoPassword).status, 403);

        // Faults are registered by path alone, without host or query.
        const QString path = QUrl(url).path();
        // Shorter than its Content-Length: an error, with part of the body.
        QVERIFY(store.fileFault(path, "short", 1));
        // The fault was set for one request, so it is spent here and does not disturb the next
        // step.
        const Answer shortBody = send(url);
        QVERIFY(shortBody.error != QNetworkReply::NoError);
        QVERIFY(shortBody.body.size() < clip.body.size());
        // Cut by a reset mid-body: the access manager does not always report an error
        // for it, so only the size tells (as the download rows check it).
        QVERIFY(store.fileFault(path, "close"));
        QVERIFY(send(url).body.size() < clip.body.size());
        // The "close" fault was set without a count, so it is removed by hand before the next one
        // is tried.
        QVERIFY(store.clear(path));
        // Chunked: no Content-Length, the same bytes.
        QVERIFY(store.fileFault(path, "chunked", 1));
        const Answer chunked = send(url);
        QCOMPARE(chunked.status, 200);
        // Proves that the reply really was chunked; equal bytes alone would not show it.
        QVERIFY(header(chunked, "Content-Length").isEmpty());
        QCOMPARE(chunked.body, clip.body);
        // A redirect, followed or not.
        QVERIFY(store.fileFault(path, "redirect", 2));
        // The count of 2 covers this request and the next. They differ only in redirect policy:
        // the first follows to the file, the second stops at the 302.
        QCOMPARE(send(url).body, clip.body);
        QCOMPARE(send(url, "GET", QByteArray(), QString(), QString(), QNetworkRequest::ManualRedirectPolicy).status, 302);
        // The fault was used up: the file comes whole again.
        QCOMPARE(send(url).body, clip.body);

        // A large generated file, streamed with its Content-Length.
        const Answer blob = send(store.baseUrl() + "/files/blob?size=3000000");
        QCOMPARE(blob.status, 200);
        // Must equal the size asked for in the query, and the Content-Length must announce the
        // same number.
        QCOMPARE(blob.body.size(), 3000000);
        QCOMPARE(header(blob, "Content-Length"), QByteArray("3000000"));
    }

    // The installer is laid out as the payload, a 64-byte signature and the 8-byte mark
    // "ZMVSIGv1". The signature covers the payload only.
    void signedInstaller()
    {
        const Answer version = send(store.serviceAddress("playerVersion") + "&version=2.0.9.1&filetype=exe");
        QCOMPARE(version.json.value("status").toString(), QString("OK"));
        QVERIFY(version.json.value("num").toInt() >= 13);
        const Answer installer = send(version.json.value("url").toString());
        QCOMPARE(installer.status, 200);
        // The announced size counts the whole download, signature and mark included.
        QCOMPARE(qint64(installer.body.size()), version.json.value("size").toInteger());
        QVERIFY(installer.body.endsWith("ZMVSIGv1"));
        const QByteArray key = QByteArray::fromHex(store.publisherKey().toLatin1());
        QCOMPARE(key.size(), int(crypto_sign_PUBLICKEYBYTES));
        // 72 is 64 + 8. With a body of 1072 bytes, the payload is bytes 0 to 999, the signature
        // 1000 to 1063 and the mark 1064 to 1071.
        const QByteArray payload = installer.body.left(installer.body.size() - 72);
        const QByteArray signature = installer.body.mid(payload.size(), 64);
        // libsodium returns 0 for a valid signature. The signature and key stay fixed, so only the
        // bytes passed in vary between the two checks.
        auto verifies = [&](const QByteArray &bytes) {
            return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                               reinterpret_cast<const unsigned char *>(bytes.constData()),
                                               quint64(bytes.size()),
                                               reinterpret_cast<const unsigned char *>(key.constData())) == 0;
        };
        QVERIFY(verifies(payload));
        // Writing to this copy detaches it and leaves payload as it was. One flipped bit in byte
        // 10 must be enough to make the signature fail.
        QByteArray tampered = payload;
        tampered[10] = char(tampered[10] ^ 1);
        QVERIFY(!verifies(tampered));
        QVERIFY(store.setVersionNumber(12));
        QCOMPARE(send(store.serviceAddress("playerVersion")).json.value("num").toInt(), 12);
    }

    void registerAccount()
    {
        const QString address = store.serviceAddress("playerRegister") + "&lang=fr_FR";
        const Answer created = send(address, "POST", "email=neuf%40localstore.test&password=secret99&pseudo=neuf");
        QCOMPARE(created.status, 201);
        // signIn() gives an empty session when refused, so the pair shows that the new account
        // works and that its password is checked.
        QVERIFY(!store.signIn("neuf", "secret99").isEmpty());
        QVERIFY(store.signIn("neuf", "wrong99").isEmpty());
        // The e-mail is new and the password was accepted a moment ago, so the refusal turns on
        // the pseudo.
        const Answer taken = send(address, "POST", "email=autre%40localstore.test&password=secret99&pseudo=Demo");
        QCOMPARE(taken.status, 400);
        QVERIFY(!taken.json.value("errors").toArray().isEmpty());
    }

    void https()
    {
        // A service of its own, so the shared one keeps running over plain HTTP for the other
        // tests.
        LocalStoreProcess secure;
        QVERIFY(secure.startTls());
        QVERIFY(secure.baseUrl().startsWith("https://127.0.0.1:"));
        auto get = [](const QString &url, bool trusted) {
            QNetworkAccessManager manager;   // its own, so no verified connection is reused
            QNetworkRequest request{QUrl(url)};
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            // The test authority is added for this request only, on top of the default ones.
            // Without it the service's certificate has no trusted issuer.
            if (trusted)
                ssl.addCaCertificate(LocalStoreProcess::caCertificate());
            request.setSslConfiguration(ssl);
            QNetworkReply *reply = manager.get(request);
            QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
            // The error and the body are copied into the pair before the reply is deleted.
            const auto result = qMakePair(reply->error(), reply->readAll());
            delete reply;
            return result;
        };
        const auto faq = get(secure.serviceAddress("playerFaq"), true);
        QCOMPARE(faq.first, QNetworkReply::NoError);
        QVERIFY(faq.second.contains("\"q\""));
        // The same address without the authority must fail in the handshake, which shows that the
        // success above came from certificate checking and not from ignored errors.
        QCOMPARE(get(secure.serviceAddress("playerFaq"), false).first, QNetworkReply::SslHandshakeFailedError);
        // The files come over TLS too.
        const auto clip = get(secure.fileBaseUrl() + "/files/video/1011.zel", true);
        QCOMPARE(clip.first, QNetworkReply::NoError);
        QVERIFY(clip.second.size() > 1000);
    }

    // The program's own client, pointed at the service through the settings the fixture writes.
    void programClient()
    {
        // Has to come first: the addresses, port and key compared below are expected to come from
        // these settings.
        QVERIFY(store.writeClientSettings());
        QCOMPARE(serviceUrl(), store.baseUrl());
        QCOMPARE(storeSiteUrl(1), store.baseUrl() + "/en");
        QCOMPARE(probePort(), int(store.port()));
        QCOMPARE(publisherKey(), store.publisherKey());

        // The credentials are static, shared by all requests of the client, and are cleared at the
        // end of the test.
        ZMVHTTPRequest::setLogin(demo);
        ZMVHTTPRequest::setPassword(demoPassword);
        ZMVHTTPRequest request;
        // Connected before the request is sent, so that the signal cannot be missed.
        QSignalSpy success(&request, &ZMVHTTPRequest::successRequest);
        request.get(ZMVHTTPRequest::serviceAddress("playerAuthenticate") + "&version=2.0.9.1&system=win");
        QVERIFY(success.wait(10000));
        QCOMPARE(QJsonDocument::fromJson(request.response().toLatin1()).object().value("status").toString(),
                 QString("OK"));
        request.post(ZMVHTTPRequest::serviceAddress("playerSearch"),
                     QVariantMap{{"query", "CutStudio"}, {"start", 0}, {"limit", 3}});
        // wait() looks for a new emission, so the signal of the first request does not satisfy it.
        // The same request object is reused, and response() now holds the search result.
        QVERIFY(success.wait(10000));
        const QJsonObject mivo = QJsonDocument::fromJson(request.response().toLatin1()).object().value("mivo").toObject();
        // total counts all the matches while results stops at the limit: 6 found, 3 returned.
        QCOMPARE(mivo.value("total").toInt(), 6);
        QCOMPARE(mivo.value("results").toArray().size(), 3);
        ZMVHTTPRequest::clearCredentials();
    }

    void webPages()
    {
        QByteArray body;
        // The body is wanted only for this page, to look for its two markers; the pages in the
        // loop are checked by status alone.
        QCOMPARE(store.fetch(store.baseUrl() + "/fr/desktop/home?lang=fr_FR", &body), 200);
        QVERIFY(body.contains("ALL_PROMO"));
        QVERIFY(body.contains("ALL_NEW"));
        for (const char *path : {"/en/password/recover", "/fr/inscription", "/fr/credits.html",
                                 "/en/conditions-d-utilisation.html", "/social/first/mivozelvane"})
            QCOMPARE(store.fetch(store.baseUrl() + path), 200);
    }
};

// Runs the tests with a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"

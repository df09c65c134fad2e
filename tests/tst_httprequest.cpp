/*
 * Drives ZMVHTTPRequest against a local MiniHttpServer and checks what is sent, which signal
 * reports the outcome and what the object holds afterwards. A test registers a response per path,
 * sends a request and waits on signal spy counts, because outcomes arrive through the event loop
 * and not from inside the call. Login, password and network manager belong to the class and not to
 * one object, so init() and cleanup() clear the credentials around every run. Tests that change
 * wider state, such as the proxy, the settings file or the default TLS configuration, put it back
 * themselves.
 */
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>
#include "MiniHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace {
// Takes `room` bytes, then refuses every write, as a full disk does.
class FillingDevice : public QIODevice
{
public:
    // Unbuffered, so that each write reaches writeData() at once and the limit takes effect at the
    // exact byte, with no QIODevice buffer hiding a refusal.
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    QByteArray data;
    // readData() works from m_readAt, QIODevice from its own position; both have to move together
    // or a read after a seek returns the wrong bytes. Writes ignore the position and append.
    bool seek(qint64 position) override
    {
        m_readAt = position;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // The outer qMax turns a position past the end into 0 bytes instead of a negative count,
        // which would be wrong for memcpy and for m_readAt.
        const qint64 n = qMax<qint64>(qMin(max, qint64(data.size()) - m_readAt), 0);
        if (n > 0)
            memcpy(out, data.constData() + m_readAt, size_t(n));
        m_readAt += n;
        return n;
    }
    qint64 writeData(const char *in, qint64 length) override
    {
        // The last write before the limit is cut short: with room for 1048576 bytes and 1040000
        // held, a write of 16384 takes 8576 and reports 8576. The next one gets -1, so a caller
        // has to handle both a short count and an error.
        const qint64 n = qMin(length, m_room - qint64(data.size()));
        if (n <= 0)
            return -1;
        data.append(in, qsizetype(n));
        return n;
    }
    // Random access, so that a caller can go back and read again what the device took before it
    // was full.
    bool isSequential() const override { return false; }
    qint64 size() const override { return data.size(); }

private:
    // Total capacity, not what is left; the room left is worked out from data.size() at each
    // write.
    qint64 m_room;
    qint64 m_readAt = 0;
};
} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the test of
// the same name, which then runs once per row.
class TestHttpRequest : public QObject
{
    Q_OBJECT
private:
    MiniHttpServer *server = nullptr;

private slots:
    // Runs before each data row too, so request counts start at zero for every row.
    void init()
    {
        ZMVHTTPRequest::clearCredentials();
        server = new MiniHttpServer(this);
        QVERIFY(server->start());
    }
    void cleanup()
    {
        // Deleted here and not left to the parent, which lives until all tests are done; the old
        // servers would otherwise pile up and keep listening.
        delete server;
        server = nullptr;
        ZMVHTTPRequest::clearCredentials();
    }

    // The expected value is "Basic " and the Base64 form of login:password. A password without a
    // login gives no header.
    void authorizationHeader_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("expected"); // empty: no header at all

        QTest::newRow("no login, password set") << QString() << QStringLiteral("secret") << QByteArray();
        QTest::newRow("login and password") << "user" << "pass" << QByteArray("Basic dXNlcjpwYXNz");
        // Latin-1 characters go out as their byte, others as "?".
        QTest::newRow("latin-1 accent") << QString::fromUtf8("é") << "p"
                                        << "Basic " + QByteArray("\xe9:p").toBase64();
        QTest::newRow("outside latin-1") << QString::fromUtf8("a€") << "p"
                                         << "Basic " + QByteArray("a?:p").toBase64();
    }
    // Sends a GET and a POST through one object, since both have to carry the same header. The
    // POST waits for the first success because a new call replaces a reply that is still running.
    void authorizationHeader()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QByteArray, expected);
        ZMVHTTPRequest::setLogin(login);
        ZMVHTTPRequest::setPassword(password);
        server->setResponse("/get", MiniHttpResponse::text(200, "{}"));
        server->setResponse("/post", MiniHttpResponse::text(200, "{}"));

        ZMVHTTPRequest request;
        QSignalSpy success(&request, &ZMVHTTPRequest::successRequest);
        request.get(server->url("/get"));
        QTRY_COMPARE(success.count(), 1);
        request.post(server->url("/post"), {{"a", 1}});
        QTRY_COMPARE(success.count(), 2);

        QCOMPARE(server->requestCount(), 2);
        for (const MiniHttpRequest &received : server->requests()) {
            // Presence is checked apart from the value: a header sent with an empty value would
            // otherwise pass for a missing one.
            QCOMPARE(received.hasHeader("Authorization"), !expected.isEmpty());
            QCOMPARE(received.header("Authorization"), expected);
        }
    }

    // Requests go out only over https or to this computer: the API key and
    // the session travel in every one, the login in most. A request to
    // another host over plain http fails before anything is sent, with or
    // without a login; a proxy on the test server catches what would
    // otherwise leave the machine.
    void requestsOnlyOverSafeRoutes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("refused");
        QTest::newRow("other host, login") << "store.example" << "user" << true;
        QTest::newRow("other host, no login") << "store.example"
                                              << "" << true;
        QTest::newRow("loopback address, login") << "127.0.0.1" << "user" << false;
        QTest::newRow("localhost, login") << "localhost" << "user" << false;
    }
    // The same address goes through the shared manager for each row; only the host name decides. A
    // refused request still reports through errorRequest, later and once, like a network failure.
    void requestsOnlyOverSafeRoutes()
    {
        QFETCH(QString, host);
        QFETCH(QString, login);
        QFETCH(bool, refused);
        ZMVHTTPRequest::setLogin(login);
        ZMVHTTPRequest::setPassword("pass");
        QNetworkAccessManager *manager = ZMVHTTPRequest::networkManager();
        // The manager is shared by all requests, so the request created below uses this proxy too.
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server->serverPort()));
        server->setResponse("/get", MiniHttpResponse::text(200, "{}"));

        ZMVHTTPRequest request;
        QSignalSpy success(&request, &ZMVHTTPRequest::successRequest);
        QSignalSpy failure(&request, &ZMVHTTPRequest::errorRequest);
        const QString address = QStringLiteral("http://%1:%2/get").arg(host).arg(server->serverPort());
        request.get(address);
        QCOMPARE(failure.count() + success.count(), 0);   // never reported from inside get()
        QTRY_COMPARE(failure.count() + success.count(), 1);
        if (refused) {
            QCOMPARE(failure.count(), 1);
            // Status 0 means that no HTTP answer was received.
            QCOMPARE(request.statusCode(), 0);
            QVERIFY(failure.at(0).at(1).toString().contains("https"));
            // POST has to be refused like GET. The server count checked afterwards covers both
            // calls.
            request.post(address, {{"a", 1}});
            QTRY_COMPARE(failure.count(), 2);
            QCOMPARE(server->requestCount(), 0);
        } else {
            QCOMPARE(server->requestCount(), 1);
        }
        // The manager outlives this test while cleanup() deletes the server, so a proxy left in
        // place would send later requests to a dead port.
        manager->setProxy(QNetworkProxy::NoProxy);
    }

    // Of the rows here only a complete reply with status 200 is a success. For 201, 302 and 304
    // errorRequest comes with NoError, because Qt sees no network error; a receiver therefore
    // can't take NoError as a sign of success and has to look at statusCode().
    void statusDecidesOutcome_data()
    {
        QTest::addColumn<MiniHttpResponse>("response");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("body");

        QTest::newRow("200 empty body") << MiniHttpResponse::text(200, "") << true
                                        << int(QNetworkReply::NoError) << 200 << QString();
        QTest::newRow("200 json") << MiniHttpResponse::text(200, "{\"status\":\"OK\"}") << true
                                  << int(QNetworkReply::NoError) << 200 << "{\"status\":\"OK\"}";
        // Bytes arrive one character each; the JSON reader turns them back.
        QTest::newRow("200 utf-8 bytes") << MiniHttpResponse::text(200, "\xc3\xa9") << true
                                         << int(QNetworkReply::NoError) << 200 << QString::fromLatin1("\xc3\xa9");
        // 20000 bytes in pieces of 3000 make six full pieces and one of 2000, so the body has to
        // be put together from several arrivals without a length to go by.
        MiniHttpResponse chunked = MiniHttpResponse::text(200, QByteArray(20000, 'x'));
        chunked.framing = MiniHttpResponse::Chunked;
        chunked.pieceSize = 3000;
        QTest::newRow("200 chunked, no length") << chunked << true << int(QNetworkReply::NoError) << 200
                                                << QString(20000, 'x');
        QTest::newRow("201 is no success") << MiniHttpResponse::text(201, "{}") << false
                                           << int(QNetworkReply::NoError) << 201 << "{}";
        QTest::newRow("304 is no success") << MiniHttpResponse::text(304, "") << false
                                           << int(QNetworkReply::NoError) << 304 << QString();
        QTest::newRow("302 is not followed") << MiniHttpResponse::redirect(302, "/elsewhere") << false
                                             << int(QNetworkReply::NoError) << 302 << "<html>moved</html>";
        QTest::newRow("401") << MiniHttpResponse::text(401, "{}") << false
                             << int(QNetworkReply::AuthenticationRequiredError) << 401 << "{}";
        QTest::newRow("404") << MiniHttpResponse::text(404, "") << false
                             << int(QNetworkReply::ContentNotFoundError) << 404 << QString();
        QTest::newRow("409") << MiniHttpResponse::text(409, "{}") << false
                             << int(QNetworkReply::ContentConflictError) << 409 << "{}";
        QTest::newRow("503") << MiniHttpResponse::text(503, "{}") << false
                             << int(QNetworkReply::ServiceUnavailableError) << 503 << "{}";
        // Ten bytes are sent where 100 are declared. The status is 200, yet the request has to
        // fail, or a truncated reply would pass for a whole one.
        MiniHttpResponse shortBody = MiniHttpResponse::text(200, "{\"status\":");
        shortBody.declaredLength = 100;
        QTest::newRow("200 with body shorter than its length") << shortBody << false
                                                               << int(QNetworkReply::RemoteHostClosedError) << 200
                                                               << "{\"status\":";
        // The connection closes after 2000 of 5000 bytes, before the chunk that ends a chunked
        // body. With no declared length, that missing end is the only sign of the loss.
        MiniHttpResponse cut = MiniHttpResponse::text(200, QByteArray(5000, 'y'));
        cut.framing = MiniHttpResponse::Chunked;
        cut.pieceSize = 1000;
        cut.cutAfter = 2000;
        QTest::newRow("chunked, closed mid-body") << cut << false << int(QNetworkReply::RemoteHostClosedError)
                                                  << 200 << QString(2000, 'y');
    }
    void statusDecidesOutcome()
    {
        QFETCH(MiniHttpResponse, response);
        QFETCH(bool, success);
        QFETCH(int, errorCode);
        QFETCH(int, statusCode);
        QFETCH(QString, body);
        server->setResponse("/0.1/endpoint/", response);
        // A followed redirect would end here, with status 200, the text "followed" and a second
        // request on the server, so it could not go unnoticed.
        server->setResponse("/elsewhere", MiniHttpResponse::text(200, "followed"));

        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        QSignalSpy failed(&request, &ZMVHTTPRequest::errorRequest);
        request.get(server->url("/0.1/endpoint/?output=json"));
        // Waits for the sum of both signals, so that a wrong outcome shows up at once in the
        // checks below instead of as a timeout.
        QTRY_COMPARE(ok.count() + failed.count(), 1);
        QTest::qWait(20); // nothing else may follow
        QCOMPARE(ok.count() + failed.count(), 1);

        QCOMPARE(ok.count(), success ? 1 : 0);
        if (success) {
            QCOMPARE(ok.at(0).at(0).toString(), body);
        } else {
            QCOMPARE(int(failed.at(0).at(0).value<QNetworkReply::NetworkError>()), errorCode);
            // The message has to be filled even where the error code is NoError, as for 201 or
            // 302, where Qt has no error to describe.
            QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        }
        QCOMPARE(request.statusCode(), statusCode);
        // What response() keeps of a reply cut off midway is not fixed by this test; all other
        // rows, failures included, have to keep the body readable.
        if (errorCode != int(QNetworkReply::RemoteHostClosedError))
            QCOMPARE(request.response(), body);
        // One request also rules out a silent retry after a closed connection.
        QCOMPARE(server->requestCount(), 1);
    }

    // Port 0 lets the system choose a free port. Closing the listener again leaves a port where
    // nobody answers, so the refusal does not depend on a fixed number.
    void connectionRefused()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();

        ZMVHTTPRequest request;
        QSignalSpy failed(&request, &ZMVHTTPRequest::errorRequest);
        request.get(QStringLiteral("http://127.0.0.1:%1/0.1/x/").arg(port));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ConnectionRefusedError);
        QCOMPARE(request.statusCode(), 0);
    }

    // A service that stops answering fails the request after the time limit
    // of the settings, as a network error, whether it sent its headers or not.
    void silentServiceFailsAfterTheTimeLimit_data()
    {
        QTest::addColumn<bool>("headersSent");
        QTest::addColumn<int>("statusCode");
        QTest::newRow("nothing answered") << false << 0;
        QTest::newRow("body stalls after the headers") << true << 200;
    }
    void silentServiceFailsAfterTheTimeLimit()
    {
        QFETCH(bool, headersSent);
        QFETCH(int, statusCode);
        // The settings folder may not exist yet, and the file can't be written without it.
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        // The setting is in seconds, so "0.3" has to come back as 300 ms. The temporary QSettings
        // object writes the file when it is destroyed at the end of the statement.
        QSettings(settingsFilePath(), QSettings::IniFormat).setValue("service/requestTimeout", "0.3");
        QCOMPARE(requestTimeoutMs(), 300);

        // The connection to this listener opens, but no byte ever comes back. That separates a
        // silent service from a refused connection, which fails at once.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QString address = QStringLiteral("http://127.0.0.1:%1/0.1/x/").arg(silent.serverPort());
        if (headersSent) {
            MiniHttpResponse stalled = MiniHttpResponse::text(200, QByteArray(1000, 'x'));
            // Ten of 1000 bytes arrive and then nothing, with the connection left open. The
            // headers are through by then, so statusCode() is 200 although the request fails.
            stalled.cutAfter = 10;
            stalled.cutMode = MiniHttpResponse::Stall;
            server->setResponse("/0.1/x/", stalled);
            address = server->url("/0.1/x/");
        }

        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        QSignalSpy failed(&request, &ZMVHTTPRequest::errorRequest);
        QElapsedTimer clock;
        clock.start();
        request.get(address);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        // Shows that the failure came from the limit and not from an earlier error. The 50 ms
        // below the limit allow for timers that fire slightly early.
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
        QCOMPARE(request.statusCode(), statusCode);

        // The file outlasts this test; with the key left in it later requests would keep the 0.3 s
        // limit. Without the key the default of 60000 ms applies again.
        QSettings(settingsFilePath(), QSettings::IniFormat).remove("service/requestTimeout");
        QCOMPARE(requestTimeoutMs(), 60000);
    }

    void formFieldsArriveUnchanged()
    {
        server->setResponse("/0.1/playerComment/", MiniHttpResponse::text(200, "{}"));
        // Holds the characters that form encoding gives a meaning: "+" may stand for a space, "&"
        // and "=" separate fields, and "%20" has to arrive as these three characters, not as a
        // space.
        const QString tricky = QString::fromUtf8("a+b & c=d %20 ; é à ç ✓\nnext line");
        QVariantMap fields{{"comment", tricky}, {"note", 4}, {"empty", QString()}, {"z&key", "v"}};

        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        request.post(server->url("/0.1/playerComment/?output=json&apikey=k"), fields);
        QTRY_COMPARE(ok.count(), 1);

        const MiniHttpRequest received = server->lastRequest();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(received.form.value("comment"), tricky);
        QCOMPARE(received.form.value("note"), QStringLiteral("4"));
        QCOMPARE(received.form.value("z&key"), QStringLiteral("v"));
        // An empty field is sent with its name, not dropped.
        QVERIFY(received.form.contains("empty"));
        // An unescaped "&" in a name or value would split a field and change this count.
        QCOMPARE(received.form.size(), 4);
        // Fields go out in ascending key order.
        QVERIFY(received.body.startsWith("comment="));
        QVERIFY(received.body.indexOf("empty=") < received.body.indexOf("note="));
        // The query of the address stays in the address and does not mix with the form fields in
        // the body.
        QCOMPARE(received.query.value("apikey"), QStringLiteral("k"));
    }

    // Left as it is, "&" would end the value, "+" could be read as a space and "#" would start the
    // fragment, which is never sent, so that page=2 would be lost as well. The count of three
    // stands for output, q and page.
    void encodeQueryValueKeepsFreeTextInOneValue()
    {
        server->setResponse("/0.1/playerSearch/", MiniHttpResponse::text(200, "{}"));
        const QString text = QString::fromUtf8("rock & roll=1+1 #ça?");
        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        request.get(server->url("/0.1/playerSearch/?output=json&q=") + ZMVHTTPRequest::encodeQueryValue(text)
                    + "&page=2");
        QTRY_COMPARE(ok.count(), 1);
        const MiniHttpRequest received = server->lastRequest();
        QCOMPARE(received.query.value("q"), text);
        QCOMPARE(received.query.value("page"), QStringLiteral("2"));
        QCOMPARE(received.query.size(), 3);
    }

    // Covers both outcomes, as /a succeeds and /b fails with 500: the object has to be released
    // after either signal, and only once the slots have run.
    void autoDeleteReleasesAfterSlots()
    {
        server->setResponse("/a", MiniHttpResponse::text(200, "one"));
        server->setResponse("/b", MiniHttpResponse::text(500, "two"));

        // Without auto-delete the object stays and sends again.
        ZMVHTTPRequest kept;
        QSignalSpy keptOk(&kept, &ZMVHTTPRequest::successRequest);
        QSignalSpy keptFailed(&kept, &ZMVHTTPRequest::errorRequest);
        kept.get(server->url("/a"));
        QTRY_COMPARE(keptOk.count(), 1);
        kept.get(server->url("/b"));
        QTRY_COMPARE(keptFailed.count(), 1);
        QCOMPARE(kept.statusCode(), 500);
        QCOMPARE(kept.response(), QStringLiteral("two"));

        // With auto-delete the slot still sees the object, which goes afterwards.
        for (const char *path : {"/a", "/b"}) {
            // QPointer turns null when the object is destroyed, which lets the test watch the
            // release without touching a dangling pointer.
            QPointer<ZMVHTTPRequest> request = new ZMVHTTPRequest;
            request->setAutoDelete(true);
            int slotCalls = 0;
            bool aliveInSlot = false;
            // One lambda serves both signals and ignores their arguments. Reading response() in it
            // shows that the object is still usable, not merely allocated.
            auto check = [&] {
                ++slotCalls;
                aliveInSlot = !request.isNull() && !request->response().isEmpty();
            };
            connect(request, &ZMVHTTPRequest::successRequest, this, check);
            connect(request, &ZMVHTTPRequest::errorRequest, this, check);
            request->get(server->url(path));
            QTRY_VERIFY(request.isNull());
            QCOMPARE(slotCalls, 1);
            QVERIFY(aliveInSlot);
        }
    }

    // The slot deletes the sender in the middle of its own signal, with auto-delete on as well.
    // After emitting, the request must neither touch its members nor delete itself a second time.
    void slotMayDeleteTheRequest()
    {
        server->setResponse("/a", MiniHttpResponse::text(200, "x"));
        auto *request = new ZMVHTTPRequest;
        request->setAutoDelete(true);
        bool called = false;
        connect(request, &ZMVHTTPRequest::successRequest, this, [&](const QString &) {
            called = true;
            delete request;
        });
        request->get(server->url("/a"));
        QTRY_VERIFY(called);
        // Keeps the event loop running, so that a deletion still queued for the dead object would
        // come to light within this test.
        QTest::qWait(20);
    }

    void newCallReplacesRunningReply()
    {
        // Nine bytes at one per 20 ms keep this reply running for about 180 ms, long enough to be
        // replaced while it arrives.
        MiniHttpResponse slow = MiniHttpResponse::text(200, "slow-body");
        slow.pieceSize = 1;
        slow.pieceDelayMs = 20;
        server->setResponse("/slow", slow);
        server->setResponse("/fast", MiniHttpResponse::text(200, "fast"));

        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        request.get(server->url("/slow"));
        // The slow request has to be on the server before the next call, otherwise there would be
        // no running reply to replace.
        QTRY_COMPARE(server->requestCount(), 1);
        request.get(server->url("/fast"));
        QTRY_COMPARE(ok.count(), 1);
        QCOMPARE(ok.at(0).at(0).toString(), QStringLiteral("fast"));
        QTest::qWait(300); // the slow reply ends unreported
        QCOMPARE(ok.count(), 1);
        QCOMPARE(request.response(), QStringLiteral("fast"));
    }

    // 24 MiB in one reply, with a longer wait than the default. The text has as many characters as
    // the body has bytes, one for each.
    void largeReplyIsDelivered()
    {
        const QByteArray big(24 * 1024 * 1024, 'z');
        server->setResponse("/big", MiniHttpResponse::text(200, big, "text/plain"));
        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        request.get(server->url("/big"));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 20000);
        QCOMPARE(request.response().size(), big.size());
    }

    // A long body goes to the given device while it arrives; a device that
    // runs out of room hands everything back to memory, nothing lost.
    void bodySpooledToDevice_data()
    {
        // A negative room selects the real temporary file; the other values are the capacity of a
        // FillingDevice.
        QTest::addColumn<qint64>("room");
        QTest::newRow("file takes all") << qint64(-1);
        QTest::newRow("full after 1 MB") << qint64(1 << 20);
        QTest::newRow("full at once") << qint64(0);
    }
    void bodySpooledToDevice()
    {
        QFETCH(qint64, room);
        QByteArray big(6 * 1024 * 1024, Qt::Uninitialized);
        // The letters shift with each block of 4096 bytes: index 0 gives "a", index 1 "h", index
        // 4096 "v". A lost, doubled or swapped block therefore changes the content, which a
        // constant fill would not show.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char('a' + (i * 7 + i / 4096) % 26);
        server->setResponse("/big", MiniHttpResponse::text(200, big, "text/plain"));
        QTemporaryFile file;
        QVERIFY(file.open());
        FillingDevice filling(room);
        // The cast gives both branches one pointer type, which the conditional operator needs.
        // Both devices are declared before the request and so outlive it.
        QIODevice *device = room < 0 ? static_cast<QIODevice *>(&file) : &filling;
        ZMVHTTPRequest request;
        request.setBodyDevice(device);
        QSignalSpy ok(&request, &ZMVHTTPRequest::successBody);
        request.get(server->url("/big"));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 20000);
        const QByteArray delivered = ok.at(0).at(0).toByteArray();
        if (room < 0) {
            // An empty body in successBody tells the receiver that the content is in the device.
            QVERIFY(delivered.isEmpty());
            QVERIFY(request.body().isEmpty());
            // QFile buffers its writes and stands at the end after them, so it is flushed and
            // rewound before reading.
            QVERIFY(file.flush() && file.seek(0));
            QVERIFY(file.readAll() == big);
        } else {
            // The bytes the device had already taken count too: after 1048576 of 6291456 bytes
            // went to it, the signal still has to carry all 6291456, in order.
            QCOMPARE(delivered.size(), big.size());
            QVERIFY(delivered == big);
        }
    }

    void https_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("certificate of a trusted authority") << true;
        QTest::newRow("certificate of another authority") << false;
    }
    // Makes two authorities and trusts only one. The server presents a certificate from either, so
    // the rows differ in nothing but the trust in its issuer.
    void https()
    {
        QFETCH(bool, trusted);
        const QString folder = TestEnvironment::tmpDir() + "/tls";
        TestCertificates trustedCa, otherCa;
        QString error;
        QVERIFY2(TestCertificates::generate(folder, "trusted", &trustedCa, &error), qPrintable(error));
        QVERIFY2(TestCertificates::generate(folder, "other", &otherCa, &error), qPrintable(error));

        // The program trusts the throw-away authority through the default configuration.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration configuration = original;
        configuration.addCaCertificate(trustedCa.ca);
        QSslConfiguration::setDefaultConfiguration(configuration);

        const TestCertificates &served = trusted ? trustedCa : otherCa;
        MiniHttpServer tls;
        tls.setTls({served.server, served.ca}, served.serverKey);
        QVERIFY(tls.start());
        tls.setResponse("/0.1/playerVersion/", MiniHttpResponse::text(200, "{\"status\":\"OK\"}"));

        ZMVHTTPRequest::setLogin("user");
        ZMVHTTPRequest::setPassword("pass");
        ZMVHTTPRequest request;
        QSignalSpy ok(&request, &ZMVHTTPRequest::successRequest);
        QSignalSpy failed(&request, &ZMVHTTPRequest::errorRequest);
        QVERIFY(tls.baseUrl().startsWith("https://"));
        request.get(tls.url("/0.1/playerVersion/?output=json"));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count() + failed.count(), 1, 10000);
        // Put back before the outcome is checked, because a failing check leaves the function at
        // once and later tests would keep the extra authority.
        QSslConfiguration::setDefaultConfiguration(original);

        if (trusted) {
            QCOMPARE(ok.count(), 1);
            QCOMPARE(ok.at(0).at(0).toString(), QStringLiteral("{\"status\":\"OK\"}"));
            QCOMPARE(tls.lastRequest().header("Authorization"), QByteArray("Basic dXNlcjpwYXNz"));
        } else {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(),
                     QNetworkReply::SslHandshakeFailedError);
            QCOMPARE(tls.requestCount(), 0); // the credentials never left
            QCOMPARE(request.statusCode(), 0);
        }
    }

    // The address ends in an open query, so callers add their own parameters with "&". Only the
    // fixed parts are compared; host, key and locale value are left open.
    void serviceAddressForm()
    {
        const QString address = ZMVHTTPRequest::serviceAddress("playerFaq");
        QVERIFY2(address.contains("/0.1/playerFaq/?output=json&apikey="), qPrintable(address));
        QVERIFY(address.contains("&locale="));
    }
};

// Supplies main() with the application object whose event loop the waits need. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"

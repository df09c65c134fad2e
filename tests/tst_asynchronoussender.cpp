/*
 * Drives the sender's queue against a local HTTP server and the `to_send` table, checking when an
 * entry is stored, posted, kept or removed. init() empties the table and makes a server that does
 * not listen yet, so a test is offline until it calls serviceUp(). signIn() sets the credentials
 * and the user, then creates the queue or has it follow that user. The form field "id" labels the
 * entries, so postedIds() shows what went out and in which order.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include "MiniHttpServer.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {
struct Row
{
    qlonglong id;
    QString user;
    QString url;
    QString data;
};

// Takes a snapshot in ascending rowid, the order in which the entries are expected to go out. The
// lock is held only for the call, so a test can poll this while the sender works on the same
// table.
QList<Row> rows()
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QList<Row> result;
    if (query.exec("SELECT rowid, id_user, url, data FROM `to_send` ORDER BY rowid")) {
        while (query.next())
            result.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString()});
    }
    return result;
}

QStringList rowTexts()
{
    QStringList texts;
    for (const Row &row : rows())
        texts << row.user + ":" + row.data;
    return texts;
}

// Writes to the table without going through the sender, which lets a test plant an entry of
// another user or data that is not a JSON object.
void insertRow(const QString &user, const QString &url, const QString &data)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare("INSERT INTO `to_send`(id_user, url, data) VALUES(:u, :url, :d)");
    query.bindValue(":u", user);
    query.bindValue(":url", url);
    query.bindValue(":d", data);
    QVERIFY(query.exec());
}
} // namespace

class TestAsynchronousSender : public QObject
{
    Q_OBJECT
private:
    MiniHttpServer *server = nullptr;
    // Chosen in init() before the server listens, so that addresses stored while offline are still
    // right once serviceUp() starts it on this port.
    quint16 port = 0;
    QMap<QString, int> statusFor; // form field "id" -> status the service answers

    QString address(const QString &endpoint = "playerComment") const
    {
        return QStringLiteral("http://127.0.0.1:%1/0.1/%2/?output=json&apikey=k&locale=fr_FR")
            .arg(port)
            .arg(endpoint);
    }
    // The service comes back on the same port.
    void serviceUp()
    {
        QVERIFY(server->start(port));
    }
    QStringList postedIds() const
    {
        QStringList ids;
        for (const MiniHttpRequest &request : server->requests())
            ids << request.form.value("id", "<none>");
        return ids;
    }
    // The purchase manager holds the signed-in user; a synchronisation start
    // creates the queue (or has it follow a new sign-in).
    static void switchUser(const QString &user)
    {
        // The manager is replaced only when the user differs. Waiting for the thread pool lets
        // work begun under the old user end before the new one is set; an empty name leaves nobody
        // signed in.
        if (ZMVPurchaseVideoManager::currentUserId() != user) {
            ZMVPurchaseVideoManager::destroyInstance();
            QThreadPool::globalInstance()->waitForDone();
            if (!user.isEmpty())
                ZMVPurchaseVideoManager::setUser(user);
        }
        ZMVAsynchronousSender::create();
    }
    void signIn(const QString &user, const QString &login)
    {
        // The credentials come before switchUser(), because the queue it creates may post a stored
        // entry at once.
        ZMVHTTPRequest::setLogin(login);
        ZMVHTTPRequest::setPassword("secret");
        switchUser(user);
    }

private slots:
    void initTestCase()
    {
        initFoldersAndSettings();
        QVERIFY(openDatabase());
    }

    void init()
    {
        {
            // The inner block gives the lock back as soon as the table is empty.
            QMutexLocker locker(&databaseMutex());
            QVERIFY(databaseQuery().exec("DELETE FROM `to_send`"));
        }
        statusFor.clear();
        port = MiniHttpServer::freePort();
        server = new MiniHttpServer(this);
        // Ids without an entry in statusFor are answered with 200. The map is read at each
        // request, so a test can set a status after this point.
        server->setHandler([this](const MiniHttpRequest &request) {
            return MiniHttpResponse::text(statusFor.value(request.form.value("id"), 200), "{}");
        });
    }
    void cleanup()
    {
        // The sender goes first, while the server and the user it works with still exist. Its
        // destructor must reset instance() to null, so that the next test starts with a queue of
        // its own.
        delete ZMVAsynchronousSender::instance();
        QVERIFY(!ZMVAsynchronousSender::instance());
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
        delete server;
        ZMVHTTPRequest::clearCredentials();
    }

    void offlineEntriesGoOutInOrderWhenTheConnectionReturns()
    {
        signIn("U1", "alice");
        ZMVAsynchronousSender *sender = ZMVAsynchronousSender::instance();
        QVERIFY(sender);

        // Offline: A is stored, posted, fails and stays.
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A"}, {"comment", "first & best"}});
        // The row is there as soon as enqueue() returns, before the post has had a chance to fail.
        QCOMPARE(rowTexts().size(), 1);
        QTRY_VERIFY(!sender->isSending());
        // The failed entry has left the queue in memory; only its row remains, and the next
        // loading finds it there.
        QCOMPARE(sender->queuedCount(), 0);
        QCOMPARE(rows().size(), 1);

        // B: the loading gives A and B, so nothing is posted.
        ZMVAsynchronousSender::enqueue(address(), {{"id", "B"}});
        QCOMPARE(sender->queuedCount(), 2);
        QVERIFY(!sender->isSending());

        serviceUp();
        // Gives an unwanted post the time to arrive: the service's return must not send anything
        // by itself, only flush() does.
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 0);

        ZMVAsynchronousSender::flush();
        QTRY_COMPARE(rows().size(), 0);
        QTRY_VERIFY(!sender->isSending());
        QCOMPARE(postedIds(), QStringList({"A", "B"}));
        QCOMPARE(server->requests().at(0).form.value("comment"), QStringLiteral("first & best"));
        QCOMPARE(server->requests().at(0).header("Authorization"),
                 "Basic " + QByteArray("alice:secret").toBase64());
        QCOMPARE(server->requests().at(0).query.value("apikey"), QStringLiteral("k"));

        ZMVAsynchronousSender::flush(); // nothing left: nothing posted
        QTest::qWait(30);
        // Still the two requests of A and B, so the second flush() posted nothing.
        QCOMPARE(server->requestCount(), 2);
    }

    void aLoneFailedEntryGoesOutWhenTheConnectionReturns()
    {
        signIn("U1", "alice");
        ZMVAsynchronousSender *sender = ZMVAsynchronousSender::instance();
        QVERIFY(sender);

        // Offline: the only entry fails and leaves the queue in memory.
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A"}});
        QTRY_VERIFY(!sender->isSending());
        QCOMPARE(sender->queuedCount(), 0);
        QCOMPARE(rows().size(), 1);

        serviceUp();
        // Unlike in the test before, nothing is queued in memory here, so flush() has to load the
        // row from the table first.
        ZMVAsynchronousSender::flush();
        QTRY_COMPARE(rows().size(), 0);
        QCOMPARE(postedIds(), QStringList({"A"}));
    }

    void rowLeavesOnlyOn200_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("200") << 200 << false;
        // Even 201, a success in HTTP terms, keeps the row: only a plain 200 counts as accepted.
        QTest::newRow("201") << 201 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("409") << 409 << true;
        QTest::newRow("500") << 500 << true;
    }
    void rowLeavesOnlyOn200()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        serviceUp();
        statusFor.insert("A", status);
        signIn("U1", "alice");
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A"}});
        // First the request must arrive, then the sender must fall idle; only after both is the
        // reply handled and the row count final.
        QTRY_COMPARE(server->requestCount(), 1);
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        QCOMPARE(rows().size(), kept ? 1 : 0);
    }

    void onlineEntriesFollowOneAnother()
    {
        serviceUp();
        signIn("U1", "alice");
        ZMVAsynchronousSender *sender = ZMVAsynchronousSender::instance();
        // The test does not go back to the event loop between these calls, so all three are queued
        // before the first reply is handled.
        for (const char *id : {"1", "2", "3"})
            ZMVAsynchronousSender::enqueue(address(), {{"id", id}});
        QVERIFY(sender->isSending()); // the first is in flight, the others wait
        QTRY_COMPARE(rows().size(), 0);
        QTRY_VERIFY(!sender->isSending());
        QCOMPARE(postedIds(), QStringList({"1", "2", "3"})); // each posted once
    }

    void entriesSurviveARestart()
    {
        signIn("U1", "alice");
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A"}});
        ZMVAsynchronousSender::enqueue(address(), {{"id", "B"}});
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        QCOMPARE(rows().size(), 2);

        // A new run: the singleton goes, the service is back, the user signs in.
        delete ZMVAsynchronousSender::instance();
        // The service must listen before create(), as the new queue posts during its construction.
        serviceUp();
        ZMVAsynchronousSender::create();
        // The construction posts the first entry, its success the next one.
        QTRY_COMPARE(rows().size(), 0);
        QCOMPARE(postedIds(), QStringList({"A", "B"}));
    }

    void entriesOfAnotherUserAreNotPosted()
    {
        serviceUp();
        // Planted before the sign-in, so the row is already in the table when the queue is created
        // for U1.
        insertRow("OTHER", address(), R"({"id":"theirs"})");
        signIn("U1", "alice");
        ZMVAsynchronousSender::enqueue(address(), {{"id", "mine"}});
        // Two rows exist after enqueue(); the one that goes is U1's, and the one of OTHER stays.
        QTRY_COMPARE(rows().size(), 1);
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        QCOMPARE(postedIds(), QStringList({"mine"}));
        QCOMPARE(rows().at(0).user, QStringLiteral("OTHER"));

        // The other user signs in: now their entry goes, with their credentials.
        signIn("OTHER", "bob");
        QTRY_COMPARE(rows().size(), 0);
        QCOMPARE(postedIds(), QStringList({"mine", "theirs"}));
        QCOMPARE(server->lastRequest().header("Authorization"), "Basic " + QByteArray("bob:secret").toBase64());
    }

    void queueStopsWhenTheUserChanges()
    {
        serviceUp();
        signIn("U1", "alice");
        ZMVAsynchronousSender *sender = ZMVAsynchronousSender::instance();
        // Alice's first entry is slow to answer; two more wait behind it.
        server->setHandler([](const MiniHttpRequest &request) {
            MiniHttpResponse response = MiniHttpResponse::text(200, "{\"status\":\"OK\"}");
            // In pieces of 4, the 15 bytes of this body alone make four pieces (4 + 4 + 4 + 3)
            // with 60 ms delays, which keeps A1 in flight while the credentials change below.
            if (request.form.value("id") == "A1") {
                response.pieceSize = 4;
                response.pieceDelayMs = 60;
            }
            return response;
        });
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A1"}});
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A2"}});
        ZMVAsynchronousSender::enqueue(address(), {{"id", "A3"}});
        // A1 is in flight and no longer counted, so only A2 and A3 are queued.
        QCOMPARE(sender->queuedCount(), 2);

        // Sign-out, then Bob's credentials are set while A1 is still in flight.
        ZMVHTTPRequest::clearCredentials();
        // Only the credentials change here; the purchase manager still holds U1. The sender must
        // stop on that alone, or A2 and A3 would be posted under Bob's name.
        ZMVHTTPRequest::setLogin("bob");
        ZMVHTTPRequest::setPassword("other");
        QTRY_VERIFY(!sender->isSending());
        QTest::qWait(50);
        QCOMPARE(postedIds(), QStringList({"A1"}));
        QCOMPARE(rows().size(), 2); // A2 and A3 wait for Alice

        // The queue object survives the change of user and now follows U2, which is why the sender
        // pointer is used again below.
        switchUser("U2");
        ZMVAsynchronousSender::enqueue(address(), {{"id", "B1"}});
        // Two requests in all, A1 and B1: Alice's two rows are still in the table but must not go
        // out for U2.
        QTRY_COMPARE(server->requestCount(), 2);
        QTRY_VERIFY(!sender->isSending());
        QCOMPARE(postedIds(), QStringList({"A1", "B1"}));
        QCOMPARE(server->requests().at(0).header("Authorization"),
                 "Basic " + QByteArray("alice:secret").toBase64());
        QCOMPARE(server->requests().at(1).header("Authorization"),
                 "Basic " + QByteArray("bob:other").toBase64());

        // Alice again: her entries go out, one after the other.
        signIn("U1", "alice");
        QTRY_COMPARE(rows().size(), 0);
        QCOMPARE(postedIds(), QStringList({"A1", "B1", "A2", "A3"}));
    }

    void corruptDataIsPostedWithoutFields()
    {
        serviceUp();
        // The handler captures this by reference, so setting it to true later turns the service
        // from refusing to accepting.
        bool accept = false;
        server->setHandler([&](const MiniHttpRequest &) {
            return MiniHttpResponse::text(accept ? 200 : 500, "{}");
        });
        // Neither value is a JSON object: the first does not parse, the second is an array. Both
        // give no form fields, yet the entries are still posted, with an empty body.
        insertRow("U1", address(), "not json at all {");
        insertRow("U1", address(), R"(["an","array"])");
        signIn("U1", "alice");
        // The construction posts the first, its failure the next.
        QTRY_COMPARE(server->requestCount(), 2);
        // The second request has arrived but may not be answered yet; the rows are counted once
        // the sender is idle.
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        for (const MiniHttpRequest &request : server->requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QVERIFY(request.body.isEmpty());
        }
        QCOMPARE(rows().size(), 2);

        // Kept and tried again at the next loading, until accepted.
        accept = true;
        ZMVAsynchronousSender::enqueue(address(), {{"id", "new"}});
        ZMVAsynchronousSender::flush();
        QTRY_COMPARE(rows().size(), 0);
        // Two refused posts, then the same two rows again and the new entry: 2 + 3 = 5.
        QCOMPARE(server->requestCount(), 5);
    }

    // The service stays down, so nothing can accept the entry and remove its row. The accent, the
    // ampersand and the quotes check that the text is stored as JSON and comes back unchanged.
    void storedDataIsAJsonObject()
    {
        signIn("U1", "alice");
        const QString text = QString::fromUtf8("note é & \"quoted\"");
        ZMVAsynchronousSender::enqueue(address("playerSupport"), {{"message", text}, {"stars", 4}});
        QCOMPARE(rows().size(), 1);
        const Row row = rows().at(0);
        QCOMPARE(row.user, QStringLiteral("U1"));
        QCOMPARE(row.url, address("playerSupport"));
        const QVariantMap stored = QJsonDocument::fromJson(row.data.toUtf8()).object().toVariantMap();
        QCOMPARE(stored.value("message").toString(), text);
        QCOMPARE(stored.value("stars").toInt(), 4);
    }
};

QTEST_MAIN(TestAsynchronousSender)
#include "tst_asynchronoussender.moc"

/*
 * Drives the purchase manager's synchronisation through a scripted HTTP server living in the same
 * process. A test queues reply bodies, calls startUpdate(), waits for updateEnded and then for the
 * worker run on the global thread pool, and compares signals, the manager's memory and the SQL
 * tables. Before each test the tables and the server are reset, and after it the manager is made
 * to delete itself. Holding databaseMutex() freezes a run after it has merged the reply in memory
 * and before it writes the tables, which is how the states in between are examined.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include "TestDatabase.h"
#include "ZMVDatabase.h"
#include "ZMVLibraryWriter.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {

using TestDatabase::exec;
using TestDatabase::scalar;

// The account the tests sign in with. init() gives it a users row with 3 credits, next to a second
// account named 'other' whose row shows whether a write has strayed.
const QString User = QStringLiteral("AbCdEf");

// Answers each HTTP request with the next queued reply (304 when none is
// queued) and records the request targets.
class ReplyServer : public QTcpServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        // Holds back the answer and not the reading of the request, so a later request can be
        // answered before an earlier one.
        int delayMs = 0;
    };

    ReplyServer()
    {
        // Port 0 lets the system pick a free port; initTestCase() reads it back with serverPort()
        // and puts it in the settings.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Several connections may be pending by the time the signal is handled, so the loop
            // takes them all.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Replies are handed out first in, first out, so they must be queued before the request they
    // are meant for arrives; otherwise that request gets the default 304. The body is sent byte
    // for byte, which lets a test send text that is not valid JSON.
    void queue(int status, const QByteArray &body = QByteArray(), int delayMs = 0)
    {
        m_replies.append(Reply{status, body, delayMs});
    }

    // Emptying the targets makes their count start from 0 in each test. A reply already waiting on
    // its timer is not recalled by this.
    void reset()
    {
        m_replies.clear();
        targets.clear();
    }

    QStringList targets;

private:
    // Collects bytes per socket until the blank line that ends the headers, because a request may
    // arrive in several pieces. The request is then recorded and its reply chosen at once, so the
    // order in which requests are completed decides who gets which reply, whatever the delays.
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A request line such as "GET /path?x=1 HTTP/1.1" splits into three words, and the second
        // is the target. value(1) gives an empty text when there is no second word.
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        targets.append(QString::fromLatin1(words.value(1)));
        const Reply reply = m_replies.isEmpty() ? Reply{304, QByteArray(), 0} : m_replies.takeFirst();
        // The client may drop the connection during the delay, and the socket is then deleted. The
        // QPointer turns null in that case and the answer is skipped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [guard, reply] {
            if (!guard)
                return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
            head += "Content-Type: application/json\r\nConnection: close\r\n";
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
            guard->write(head + reply.body);
            // Closes the connection after the pending bytes have gone out, as the "Connection:
            // close" header announces. Each connection therefore serves one request.
            guard->disconnectFromHost();
        });
    }

    QList<Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A null expiry leaves the key out (no expiry).
QJsonObject video(int fileId, const QString &title, const QString &expiry = QStringLiteral("2031-01-01 00:00:00"))
{
    QJsonObject object{{"fileId", fileId}, {"zel", 1}, {"id", fileId * 10}, {"duration", 60},
                       {"title", title}, {"thumbnail", "http://127.0.0.1/t.png"}};
    if (!expiry.isNull())
        object.insert("expiryDate", expiry);
    return object;
}

// Equal arguments give equal JSON, which the tests about unchanged courses depend on. The author 1
// and software 3 it refers to are both listed by reply(). Tests that need a reduced price add
// "happy_price" to the returned object themselves.
QJsonObject course(int id, const QString &title, const QJsonArray &files, int price = 50)
{
    return QJsonObject{{"id", id}, {"pack", 1}, {"title", title}, {"price", price},
                       {"date", "2024-01-02 03:04:05"}, {"purchaseDate", "2024-02-03 04:05:06"},
                       {"auteurIDs", QJsonArray{1}}, {"softwareIDs", QJsonArray{3}},
                       {"softwares", "Soft"}, {"preview_uri", "http://127.0.0.1/p.mp4"}, {"files", files}};
}

// Builds an acceptable reply: the stamp becomes last_update, which the next request is expected to
// send back. A null credits text leaves the key out. The second author has a blank avatar on
// purpose, to show that such an author is known in memory but gets no row.
QByteArray reply(int stamp, const QJsonArray &purchases, const QString &credits = QStringLiteral("25"))
{
    QJsonObject object{{"status", "OK"}, {"success", "true"}, {"last_update", stamp},
                       {"purchases", purchases},
                       {"auteurs", QJsonArray{QJsonObject{{"id", 1}, {"pseudo", "Ann"}, {"avatar", "a.png"}},
                                              QJsonObject{{"id", 2}, {"pseudo", "Bob"}, {"avatar", " "}}}},
                       {"softwares", QJsonArray{QJsonObject{{"id", 3}, {"name", "Soft"}, {"email_sub", true}}}}};
    if (!credits.isNull())
        object.insert("user_credits", credits);
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // A reply under 150 bytes is read for its credits alone, as shortReplyBoundary() shows.
    // Trailing spaces are legal after a JSON document, so padding lifts a small reply over that
    // limit without changing its content.
    if (text.size() < 150)
        text += QByteArray(150 - text.size(), ' ');
    return text;
}

// The condition goes into the SQL as it stands and no account filter is added, so rows of every
// account are counted unless the caller restricts them.
int count(const QString &table, const QString &where = QString())
{
    return scalar(QStringLiteral("SELECT count(*) FROM ") + table
                  + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)).toInt();
}

} // namespace

class TestSyncManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstSynchronisation();
    void onlyTheLastRequestCounts();
    void startDuringRunSendsNothing();
    void failedReplies_data();
    void failedReplies();
    void shortReplyBoundary_data();
    void shortReplyBoundary();
    void vanishedCourse();
    void expiryWithdrawn();
    void storedExpiryMeetsNoExpiry_data();
    void storedExpiryMeetsNoExpiry();
    void pricesOfFirstInsertion();
    void fewChangesInALargerLibrary();
    void localStateSurvives();
    void localChangesFromAnotherThread();
    void unchangedCoursesKeepTheirState();
    void replyLayouts_data();
    void replyLayouts();
    void badReplies_data();
    void badReplies();
    void malformedCourses_data();
    void malformedCourses();
    void withdrawnCourseKeepsLocalState_data();
    void withdrawnCourseKeepsLocalState();
    void unreadableEntriesWithdrawNothing_data();
    void unreadableEntriesWithdrawNothing();
    void keptStateGoesWithAnotherAccount();
    void fullDiskRollsBackAndRecovers();
    void periodicTimerIsNotRestarted();
    void spooledRepliesLeaveNoFile();
    void libraryLoadsOffTheGuiThread();
    void stopWhenWriteBegins();
    void stopDuringLargeWrite();

private:
    // Asks for the instance at each use instead of keeping a pointer, because cleanup() and some
    // tests destroy it midway. The next call then gives a fresh manager.
    ZMVPurchaseVideoManager *manager() { return ZMVPurchaseVideoManager::instance(); }
    void serve(const QByteArray &body) { m_server->queue(200, body); }
    // One synchronisation that ends with a worker run writing the tables.
    void synchronise(const QByteArray &body);
    void waitForRunEnd();
    void storeCourse(int id, const QList<int> &fileIds);
    // With no request recorded the index is -1, for which value() returns an empty text; a check
    // on the target then fails without stopping the program.
    QString lastTarget() const { return m_server->targets.value(m_server->targets.size() - 1); }

    ReplyServer *m_server = nullptr;
};

void TestSyncManager::initTestCase()
{
    m_server = new ReplyServer;
    QVERIFY(m_server->isListening());
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        // The block ends the life of the QSettings object, which writes the service address to
        // disk before any manager is created.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("service/url", QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
    }
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    // Skipping here, in initTestCase(), skips all the tests of the class.
    if (!openDatabase())
        QSKIP("no database layer in this build");
    // init() deletes from these tables before each test, so they have to exist by then.
    QVERIFY(ZMVLibraryWriter::ensureSchema());
}

void TestSyncManager::init()
{
    for (const char *table : {"purchases", "videos", "authors", "softwares", "user_software", "users",
                              "withdrawn_purchases", "signets"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Both accounts start with last_update 0 and different credits, 3 and 9, so a test can tell an
    // update of one row from an update of both.
    exec(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) VALUES ('ann', ?, '3', 0)"), {User});
    exec(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) VALUES ('bob', 'other', '9', 0)"));
    m_server->reset();
}

// Besides ending each test, this is called inside tests to stand for a sign-out: whatever the next
// manager knows must then come from the tables. Destroying the instance detaches it, the pool is
// awaited so that no run is in progress, and the tick called by hand makes the detached object
// delete itself instead of waiting for its timer.
void TestSyncManager::cleanup()
{
    QPointer<ZMVPurchaseVideoManager> old = ZMVPurchaseVideoManager::instance();
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    QMetaObject::invokeMethod(old, "onUpdateTimeout");
    QTRY_VERIFY(old.isNull());
}

// Writes rows such as an earlier sign-in would have left, so it has to come before setUser(),
// which loads the library. For example, storeCourse(2, {21, 22}) gives two videos with the paths
// /videos/21.zel and /videos/22.zel, a watched share of 10 and an expiry date, and a course whose
// files column is "21;22".
void TestSyncManager::storeCourse(int id, const QList<int> &fileIds)
{
    QStringList files;
    for (int fileId : fileIds) {
        files << QString::number(fileId);
        exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, expiryDate, ZMVPath, alreadySeen, hidden) "
                            "VALUES (?, ?, 'stored', 1900000000, ?, 10, 0)"),
             {User, fileId, QStringLiteral("/videos/%1.zel").arg(fileId)});
    }
    exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, price, previousPrice, files, commented) "
                        "VALUES (?, ?, 'Stored', 30, 0, ?, 1)"), {User, id, files.join(';')});
}

// updateEnded does not mean that the tables are written: the worker may still be busy. Tests that
// read tables wait here first.
void TestSyncManager::waitForRunEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRunning(), 20000);
}

// The spy exists before startUpdate(), so a signal sent early is counted too. A failed check in
// this helper leaves the helper and not the calling test, which goes on but is already marked as
// failed.
void TestSyncManager::synchronise(const QByteArray &body)
{
    serve(body);
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    manager()->startUpdate();
    QVERIFY(ended.wait(10000));
    waitForRunEnd();
}

void TestSyncManager::firstSynchronisation()
{
    ZMVPurchaseVideoManager::setUser(User);
    // The session holds a space, a slash and an ampersand so that the escaping in the request can
    // be seen.
    manager()->setSession(QStringLiteral("s e/s&s"));
    QStringList order;
    // The three signals have the same signature, so their pointers fit in one list, and the
    // captured pointer tells each handler which signal it stands for.
    for (auto signal : {&ZMVPurchaseVideoManager::databaseUpdated, &ZMVPurchaseVideoManager::updateStarted,
                        &ZMVPurchaseVideoManager::updateEnded})
        connect(manager(), signal, this, [&order, signal] {
            order << (signal == &ZMVPurchaseVideoManager::databaseUpdated ? "db"
                      : signal == &ZMVPurchaseVideoManager::updateStarted ? "start" : "end");
        });
    QSignalSpy online(manager(), &ZMVPurchaseVideoManager::changeConnectionState);

    synchronise(reply(1234, {course(7, "Seven", {video(71, "a"), video(72, "b")})}));
    QVERIFY(lastTarget().startsWith("/0.1/playerUserPurchases/?"));
    QVERIFY2(lastTarget().contains("&last_update=0"), qPrintable(lastTarget()));
    // The space becomes %20, the slash %2F and the ampersand %26. A bare ampersand would end the
    // session and begin another parameter.
    QVERIFY2(lastTarget().contains("&session=s%20e%2Fs%26s"), qPrintable(lastTarget()));
    // The merged library is announced before the end of the synchronisation, so a listener to
    // updateEnded already finds the new content in memory.
    QCOMPARE(order, (QStringList{"start", "db", "end"}));
    QCOMPARE(online.size(), 1);
    QVERIFY(manager()->isOnline());

    // Memory, then tables.
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{7});
    QCOMPARE(manager()->purchases().value(7).files.keys(), (QList<qint32>{71, 72}));
    QCOMPARE(manager()->credits(), QStringLiteral("25"));
    QCOMPARE(manager()->authors().keys(), (QList<qint32>{1, 2}));
    QVERIFY(manager()->softwares().value(3).suscribed);
    QVERIFY(qAbs(manager()->lastSyncTime() - QDateTime::currentSecsSinceEpoch()) < 5);
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id_user = ? AND id = 7", {User}).toString(), QStringLiteral("71;72"));
    QCOMPARE(count("videos", "fileId IN (71, 72)"), 2);
    QCOMPARE(scalar("SELECT credits FROM users WHERE id_zel_user = ?", {User}).toString(), QStringLiteral("25"));
    // Two different times are in play: last_update in the users table is the local clock at the
    // synchronisation, while the service's stamp, 1234 here, is what the next request sends.
    QCOMPARE(scalar("SELECT last_update FROM users WHERE id_zel_user = ?", {User}).toLongLong(), manager()->lastSyncTime());
    // The author without an avatar stays out of the table.
    QCOMPARE(count("authors"), 1);
    QCOMPARE(scalar("SELECT suscribed FROM user_software WHERE id_user = ? AND id_software = 3", {User}).toInt(), 1);

    // The next request carries the accepted stamp.
    serve(reply(1300, {course(7, "Seven", {video(71, "a")})}));
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    manager()->startUpdate();
    QVERIFY(ended.wait(10000));
    QVERIFY2(lastTarget().contains("&last_update=1234"), qPrintable(lastTarget()));
    waitForRunEnd();
    // The second reply lists file 71 alone, so 72 leaves the course.
    QCOMPARE(manager()->purchases().value(7).files.keys(), QList<qint32>{71});
}

void TestSyncManager::onlyTheLastRequestCounts()
{
    ZMVPurchaseVideoManager::setUser(User);
    // The first reply is held for 300 ms and the second is sent at once, so the answers arrive in
    // the opposite order to the requests.
    m_server->queue(200, reply(10, {course(1, "First", {video(11, "a")})}), 300);
    m_server->queue(200, reply(20, {course(2, "Second", {video(21, "b")})}));
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    manager()->startUpdate();
    // The second start must wait until the server has the first request; otherwise the slow reply
    // might go to the wrong one.
    QTRY_COMPARE(m_server->targets.size(), 1);
    manager()->startUpdate();
    QVERIFY(ended.wait(10000));
    waitForRunEnd();
    QCOMPARE(m_server->targets.size(), 2);
    QTest::qWait(600);   // the first reply has come and gone by now
    // The request that was overtaken ends without an updateEnded of its own, and its course 1
    // reaches neither the memory nor the table.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{2});
    QCOMPARE(count("purchases"), 1);

    // An empty body is enough here: the request is examined for its stamp and the reply does not
    // matter. The stamp is 20, from the reply that was accepted.
    serve(QByteArray());
    manager()->startUpdate();
    QTRY_COMPARE(m_server->targets.size(), 3);
    QVERIFY2(lastTarget().contains("&last_update=20"), qPrintable(lastTarget()));
}

void TestSyncManager::startDuringRunSendsNothing()
{
    storeCourse(1, {11});
    ZMVPurchaseVideoManager::setUser(User);
    serve(reply(10, {course(1, "One", {video(11, "a")})}));
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    QSignalSpy started(manager(), &ZMVPurchaseVideoManager::updateStarted);
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    {
        // The worker run announces the merge, then waits for the database.
        QMutexLocker locker(&databaseMutex());
        manager()->startUpdate();
        QVERIFY(updated.wait(10000));
        QVERIFY(manager()->isRunning());
        // Called while the worker holds back at the mutex. The call still announces a start, which
        // makes two, but sends no request. One end has been counted so far, and the other is
        // awaited after the lock is released, so starts and ends stay paired.
        manager()->startUpdate();
        QCOMPARE(started.size(), 2);
        QCOMPARE(ended.size(), 1);
    }
    QTRY_COMPARE(ended.size(), 2);
    waitForRunEnd();
    QCOMPARE(m_server->targets.size(), 1);
}

// A state signal is expected just when the state changes: a 304 proves the service reachable, so
// it brings an offline manager online (1 signal) and tells an online one nothing new (0). A 500
// takes an online manager offline, and a 404 leaves an offline one as it is. A 409 means the
// session has expired, and the manager still counts as online.
void TestSyncManager::failedReplies_data()
{
    QTest::addColumn<bool>("onlineBefore");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onlineAfter");
    QTest::addColumn<int>("stateSignals");
    QTest::addColumn<bool>("expired");
    QTest::newRow("304 offline") << false << 304 << true << 1 << false;
    QTest::newRow("304 online") << true << 304 << true << 0 << false;
    QTest::newRow("500 online") << true << 500 << false << 1 << false;
    QTest::newRow("404 offline") << false << 404 << false << 0 << false;
    QTest::newRow("409") << true << 409 << true << 0 << true;
}

void TestSyncManager::failedReplies()
{
    QFETCH(bool, onlineBefore);
    QFETCH(int, status);
    QFETCH(bool, onlineAfter);
    QFETCH(int, stateSignals);
    QFETCH(bool, expired);

    storeCourse(1, {11});
    ZMVPurchaseVideoManager::setUser(User);
    // Set before the spy is created, so that this change is not counted among the signals of the
    // synchronisation.
    manager()->setConnected(onlineBefore);
    QSignalSpy state(manager(), &ZMVPurchaseVideoManager::changeConnectionState);
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    QSignalSpy sessionExpired(manager(), &ZMVPurchaseVideoManager::sessionExpired);
    m_server->queue(status, QByteArrayLiteral("{\"status\":\"KO\"}"));
    manager()->startUpdate();
    if (expired) {
        QVERIFY(sessionExpired.wait(10000));
        // Leaves time for a late updateEnded to show up, since its absence cannot be waited for.
        QTest::qWait(100);
        QCOMPARE(ended.size(), 0);
        // No synchronisation starts any more.
        QSignalSpy started(manager(), &ZMVPurchaseVideoManager::updateStarted);
        manager()->startUpdate();
        QCOMPARE(started.size(), 0);
        QTest::qWait(100);
        QCOMPARE(m_server->targets.size(), 1);
    } else {
        QVERIFY(ended.wait(10000));
        QCOMPARE(sessionExpired.size(), 0);
    }
    QCOMPARE(manager()->isOnline(), onlineAfter);
    QCOMPARE(state.size(), stateSignals);
    if (stateSignals)
        QCOMPARE(state.first().first().toBool(), onlineAfter);
    // The library stays.
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{1});
}

// The limit lies between 149 and 150 bytes. At 149 the credits are taken, but neither the library
// nor the stamp, so the next request still sends 0. At 150 the whole reply counts and the next
// request sends 5. The third case has no credits, so the 3 set beforehand stays.
void TestSyncManager::shortReplyBoundary_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("credits");
    QTest::addColumn<QString>("nextStamp");
    QTest::newRow("149 credits only") << 149 << "12" << "&last_update=0";
    QTest::newRow("150 whole library") << 150 << "12" << "&last_update=5";
    QTest::newRow("short without credits") << 20 << "3" << "&last_update=0";
}

void TestSyncManager::shortReplyBoundary()
{
    QFETCH(int, length);
    QFETCH(QString, credits);
    QFETCH(QString, nextStamp);

    storeCourse(1, {11});
    ZMVPurchaseVideoManager::setUser(User);
    manager()->setCredits("3");
    // The 149 and 150 byte cases carry the same JSON and differ by one trailing space, so the
    // length alone accounts for the different outcomes.
    QByteArray body = length > 100 ? QByteArray(R"({"last_update":5,"status":"OK","success":"true","purchases":[{"id":1,"title":"New"}],"user_credits":"12"})")
                                   : QByteArray(R"({"status":"OK"})");
    QVERIFY(body.size() <= length);
    body += QByteArray(length - body.size(), ' ');

    QStringList order;
    connect(manager(), &ZMVPurchaseVideoManager::databaseUpdated, this, [&order] { order << "db"; });
    connect(manager(), &ZMVPurchaseVideoManager::updateEnded, this, [&order] { order << "end"; });
    synchronise(body);
    QCOMPARE(manager()->credits(), credits);
    QCOMPARE(scalar("SELECT credits FROM users WHERE id_zel_user = ?", {User}).toString(), credits);
    // The other account keeps its 9 credits: the update has to be limited to the signed-in user's
    // row.
    QCOMPARE(scalar("SELECT credits FROM users WHERE id_zel_user = 'other'").toString(), QStringLiteral("9"));
    // The 20 byte reply changes nothing, so no databaseUpdated is sent and the end comes alone.
    QCOMPARE(order, (length == 20 ? QStringList{"end"} : QStringList{"db", "end"}));
    // Only the worker run takes the library: a credits-only reply keeps the stored title.
    QCOMPARE(manager()->purchases().value(1).title, length == 150 ? QStringLiteral("New") : QStringLiteral("Stored"));

    serve(QByteArray());
    manager()->startUpdate();
    QTRY_COMPARE(m_server->targets.size(), 2);
    QVERIFY2(lastTarget().contains(nextStamp), qPrintable(lastTarget()));
}

void TestSyncManager::vanishedCourse()
{
    storeCourse(1, {11});
    storeCourse(2, {21, 22});
    ZMVPurchaseVideoManager::setUser(User);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2}));
    serve(reply(10, {course(1, "One", {video(11, "a")})}));
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    {
        // Taken before the start, so that the worker merges the reply in memory but cannot delete
        // rows until the block ends.
        QMutexLocker locker(&databaseMutex());
        manager()->startUpdate();
        QVERIFY(updated.wait(10000));
        // Gone from memory while its rows are still there.
        QCOMPARE(manager()->purchases().keys(), QList<qint32>{1});
        QCOMPARE(count("purchases", "id = 2"), 1);
    }
    waitForRunEnd();
    QCOMPARE(count("purchases", "id = 2"), 0);
    // Its videos' rows stay with their local state until it is listed again.
    QCOMPARE(count("videos", "fileId IN (21, 22)"), 2);
    QCOMPARE(count("withdrawn_purchases", "id = 2"), 1);
    QCOMPARE(count("videos", "fileId = 11"), 1);
}

void TestSyncManager::expiryWithdrawn()
{
    // Both stored videos have a path and an expiry date.
    storeCourse(1, {11, 12});
    ZMVPurchaseVideoManager::setUser(User);
    // Hides the video first, so that the check below can tell a cleared flag from one that was not
    // set.
    manager()->setVideoHidden(1, 11, true);
    synchronise(reply(10, {course(1, "One", {video(11, "withdrawn", QString()), video(12, "kept")})}));

    const ZMVPurchase known = manager()->purchases().value(1);
    // Video 11 had a stored expiry and now comes without one, so its path and hidden flag are
    // cleared and its expiry becomes 0. Video 12 still has a date and keeps its path.
    QVERIFY(known.files.value(11).ZMVPath.isEmpty());
    QVERIFY(!known.files.value(11).hidden);
    QCOMPARE(known.files.value(12).ZMVPath, QStringLiteral("/videos/12.zel"));
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 11").toString(), QString());
    QCOMPARE(scalar("SELECT hidden FROM videos WHERE fileId = 11").toInt(), 0);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 12").toString(), QStringLiteral("/videos/12.zel"));
    QCOMPARE(scalar("SELECT expiryDate FROM videos WHERE fileId = 11").toLongLong(), 0);
}

// The store now sends a downloaded video without an expiry: the download
// goes only when an expiry had been stored for it.
void TestSyncManager::storedExpiryMeetsNoExpiry_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("keepsPath");
    QTest::newRow("never stored (first-run import)") << QVariant() << true;
    QTest::newRow("no expiry") << QVariant(0) << true;
    QTest::newRow("a date") << QVariant(1900000000) << false;
    QTest::newRow("null date sent by the store") << QVariant(qlonglong(4294967295LL)) << false;
}

void TestSyncManager::storedExpiryMeetsNoExpiry()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, keepsPath);
    storeCourse(1, { 11 });
    exec(QStringLiteral("UPDATE videos SET expiryDate = ?, hidden = 1 WHERE fileId = 11"), { stored });
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, { course(1, "One", { video(11, "a", QString()) }) }));

    // The hidden flag shares the fate of the path: both are kept or both are cleared. In each case
    // the row ends with the expiry 0.
    const QString path = keepsPath ? QStringLiteral("/videos/11.zel") : QString();
    QCOMPARE(manager()->purchases().value(1).files.value(11).ZMVPath, path);
    QCOMPARE(manager()->purchases().value(1).files.value(11).hidden, keepsPath);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 11").toString(), path);
    QCOMPARE(scalar("SELECT expiryDate FROM videos WHERE fileId = 11").toLongLong(), 0);
}

void TestSyncManager::pricesOfFirstInsertion()
{
    ZMVPurchaseVideoManager::setUser(User);
    QJsonObject reduced = course(5, "Five", {video(51, "a")}, 60);
    // With a happy_price of 40 beside a price of 60, the row gets 40 as its price and 60 as its
    // previousPrice.
    reduced.insert("happy_price", 40);
    synchronise(reply(10, {reduced}));
    QCOMPARE(scalar("SELECT price FROM purchases WHERE id = 5").toInt(), 40);
    QCOMPARE(scalar("SELECT previousPrice FROM purchases WHERE id = 5").toInt(), 60);

    // This reply asks 80 and has no reduced price. The title is updated, but the row keeps 40 and
    // 60, because prices are set when the course is first inserted.
    synchronise(reply(11, {course(5, "Five renamed", {video(51, "a")}, 80)}));
    QCOMPARE(count("purchases"), 1);
    QCOMPARE(scalar("SELECT title FROM purchases WHERE id = 5").toString(), QStringLiteral("Five renamed"));
    QCOMPARE(scalar("SELECT price FROM purchases WHERE id = 5").toInt(), 40);
    QCOMPARE(scalar("SELECT previousPrice FROM purchases WHERE id = 5").toInt(), 60);
}

// A reply that changes a few courses of a larger library writes only
// those: a row that exists is updated (prices and local state stay), a row
// that does not is inserted.
void TestSyncManager::fewChangesInALargerLibrary()
{
    ZMVPurchaseVideoManager::setUser(User);
    const QJsonArray unchanged{course(1, "One", {video(11, "a")}), course(2, "Two", {video(21, "a")}),
                               course(3, "Three", {video(31, "a")}), course(4, "Four", {video(41, "a")})};
    QJsonArray first = unchanged;
    QJsonObject reduced = course(5, "Five", {video(51, "a")}, 60);
    reduced.insert("happy_price", 40);
    first.append(reduced);
    synchronise(reply(10, first));
    ZMVPurchase five = manager()->purchases().value(5);
    ZMVVideoFile downloaded = five.files.value(51);
    downloaded.ZMVPath = QStringLiteral("/videos/51.zel");
    // purchases() hands out copies here, so changing the file object alone has no effect on the
    // library. The setter is what stores the path in memory and in the table.
    manager()->setVideoPath(five, downloaded);
    manager()->setVideoSeen(5, 51, 40);

    QJsonArray second = unchanged;
    second.append(course(5, "Five renamed", {video(51, "a renamed"), video(52, "new")}, 80));
    QJsonObject added = course(6, "Six", {video(61, "a")}, 70);
    added.insert("happy_price", 30);
    second.append(added);
    synchronise(reply(11, second));

    // Six courses, and seven videos: 11, 21, 31, 41, then 51 with the new 52, and 61.
    QCOMPARE(count("purchases"), 6);
    QCOMPARE(count("videos"), 7);
    // Joining the columns compares them in one go. Course 5 existed, so the 80 it was sent with is
    // ignored and it stays at 40 and 60; course 6 is new and takes 30 and 70 from its own reply.
    QCOMPARE(scalar("SELECT title || ' ' || price || ' ' || previousPrice FROM purchases WHERE id = 5").toString(),
             QStringLiteral("Five renamed 40 60"));
    QCOMPARE(scalar("SELECT title || ' ' || price || ' ' || previousPrice FROM purchases WHERE id = 6").toString(),
             QStringLiteral("Six 30 70"));
    QCOMPARE(scalar("SELECT files FROM purchases WHERE id = 5").toString(), QStringLiteral("51;52"));
    // The title comes from the second reply, while the path and the watched share come from the
    // local changes made between the two.
    QCOMPARE(scalar("SELECT title || ' ' || ZMVPath || ' ' || alreadySeen FROM videos WHERE fileId = 51").toString(),
             QStringLiteral("a renamed /videos/51.zel 40"));
    QCOMPARE(scalar("SELECT title FROM videos WHERE fileId = 52").toString(), QStringLiteral("new"));
    QCOMPARE(scalar("SELECT title FROM videos WHERE fileId = 61").toString(), QStringLiteral("a"));
}

void TestSyncManager::localStateSurvives()
{
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, {course(5, "Five", {video(51, "a", "2031-01-01 00:00:00"), video(52, "b")})}));
    ZMVPurchase five = manager()->purchases().value(5);
    ZMVVideoFile first = five.files.value(51);
    // Given with backslashes and read back further down as C:/Videos/51.zel, so paths are kept
    // with forward slashes.
    first.ZMVPath = QStringLiteral("C:\\Videos\\51.zel");
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    manager()->setVideoPath(five, first);
    manager()->setVideoSeen(5, 51, 40);
    manager()->setVideoHidden(5, 51, true);
    manager()->setCommented(5, true);
    manager()->setSubscribed(3, false);
    // One databaseUpdated for each of the five setters, delivered before the setter returns when
    // it is called on this thread.
    QCOMPARE(updated.size(), 5);

    // Three further replies, with stamps 11 to 13, each change the title, so the course is written
    // again every time. "Five 13" is the title that must remain, and the local state has to
    // survive each of those writes.
    for (int stamp = 11; stamp < 14; ++stamp)
        synchronise(reply(stamp, {course(5, QStringLiteral("Five %1").arg(stamp), {video(51, "a", "2031-01-01 00:00:00"), video(52, "b")})}));
    // A new manager reads the same state from the tables.
    cleanup();
    ZMVPurchaseVideoManager::setUser(User);

    const ZMVPurchase known = manager()->purchases().value(5);
    QCOMPARE(known.title, QStringLiteral("Five 13"));
    QVERIFY(known.commented);
    QCOMPARE(known.files.value(51).ZMVPath, QStringLiteral("C:/Videos/51.zel"));
    QCOMPARE(known.files.value(51).alreadySeen, 40u);
    QVERIFY(known.files.value(51).hidden);
    QVERIFY(known.files.value(52).ZMVPath.isEmpty());
    QCOMPARE(scalar("SELECT count(*) FROM videos WHERE fileId = 51").toInt(), 1);
    // The subscription follows the service's value at the next synchronisation.
    QVERIFY(manager()->softwares().value(3).suscribed);

    // A change for a course the library does not have still reaches the row.
    exec(QStringLiteral("INSERT INTO videos (id_user, fileId, hidden) VALUES (?, 999, 0)"), {User});
    QSignalSpy again(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    manager()->setVideoHidden(77, 999, true);
    QCOMPARE(again.size(), 1);
    QCOMPARE(scalar("SELECT hidden FROM videos WHERE fileId = 999").toInt(), 1);
    QVERIFY(!manager()->purchases().contains(77));
}

// A path may be found by a search running on its own thread. The setters are called there while
// this thread is blocked in wait(), so they have to finish without help from the manager's event
// loop; if they needed it, the wait would run into its 10 s limit.
void TestSyncManager::localChangesFromAnotherThread()
{
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, {course(5, "Five", {video(51, "a"), video(52, "b")})}));
    const ZMVPurchase five = manager()->purchases().value(5);
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    QThread *finder = QThread::create([five] {
        ZMVVideoFile video = five.files.value(52);
        video.ZMVPath = QStringLiteral("/found/52.zel");
        ZMVPurchaseVideoManager::instance()->setVideoPath(five, video);
        ZMVPurchaseVideoManager::instance()->setVideoHidden(5, 52, false);
        // Database connections in Qt belong to the thread that opened them, so the thread gives up
        // its own before it ends.
        releaseThreadDatabase();
    });
    finder->start();
    QVERIFY(finder->wait(10000));
    delete finder;
    // Polled with the event loop running, because notices sent from another thread may be handled
    // here after that thread has finished.
    QTRY_COMPARE(updated.size(), 2);
    QCOMPARE(manager()->purchases().value(5).files.value(52).ZMVPath, QStringLiteral("/found/52.zel"));
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 52").toString(), QStringLiteral("/found/52.zel"));
}

void TestSyncManager::unchangedCoursesKeepTheirState()
{
    ZMVPurchaseVideoManager::setUser(User);
    const QJsonObject one = course(1, "One", {video(11, "a"), video(12, "b")});
    const QJsonObject two = course(2, "Two", {video(21, "c")});
    synchronise(reply(10, {one, two}));
    manager()->setVideoSeen(1, 11, 40);
    manager()->setCommented(2, true);

    // The same text for course 1, a new title for course 2.
    QJsonObject renamed = two;
    renamed.insert("title", "Two renamed");
    // Course 1 is sent with the same text and course 2 with a new title. Both must keep their
    // local state, whether or not their rows are written again.
    synchronise(reply(11, {one, renamed}));
    QCOMPARE(manager()->purchases().value(1).files.value(11).alreadySeen, 40u);
    QCOMPARE(manager()->purchases().value(1).files.value(11).ZMVPath, QString());
    QVERIFY(manager()->purchases().value(2).commented);
    QCOMPARE(scalar("SELECT title FROM purchases WHERE id = 2").toString(), QStringLiteral("Two renamed"));
    QCOMPARE(scalar("SELECT commented FROM purchases WHERE id = 2").toInt(), 1);

    // A course rated since its last writing is written again, even when the
    // service sends the same text.
    manager()->setCommented(1, true);
    // Changes the row behind the manager's back. The value can return to 1 just if the course is
    // really written again, which makes the write visible.
    exec(QStringLiteral("UPDATE purchases SET commented = 0 WHERE id = 1"));
    synchronise(reply(11, {one, renamed}));
    QCOMPARE(scalar("SELECT commented FROM purchases WHERE id = 1").toInt(), 1);

    // Course 1 goes, then comes back with the very same text: its rows are
    // written again and its local state comes back.
    synchronise(reply(12, {renamed}));
    QCOMPARE(count("purchases", "id = 1"), 0);
    // While course 1 was away, its text was still the same as before. Treating it as unchanged on
    // its return would leave it without a purchases row, so the comparison must not outlast the
    // course.
    synchronise(reply(13, {one, renamed}));
    QCOMPARE(count("purchases", "id = 1"), 1);
    QCOMPARE(count("videos", "fileId IN (11, 12)"), 2);
    QCOMPARE(manager()->purchases().value(1).files.value(11).alreadySeen, 40u);
    QVERIFY(manager()->purchases().value(1).commented);
    QCOMPARE(scalar("SELECT commented FROM purchases WHERE id = 1").toInt(), 1);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2}));

    // The library read again from the tables lacks what only replies carry;
    // the next reply, even unchanged, brings it back.
    ZMVPurchaseVideoManager::setUser(User);
    QVERIFY(manager()->purchases().value(2).preview_uri.isEmpty());
    synchronise(reply(13, {one, renamed}));
    QCOMPARE(manager()->purchases().value(2).preview_uri, QStringLiteral("http://127.0.0.1/p.mp4"));
    QVERIFY(manager()->purchases().value(2).commented);
}

void TestSyncManager::replyLayouts_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray compact = reply(10, {course(1, "One", {video(11, "a")}), course(2, "Two", {video(21, "b")})});
    QTest::newRow("compact") << compact;
    QTest::newRow("indented") << QJsonDocument::fromJson(compact).toJson(QJsonDocument::Indented);
    QByteArray escapedKey = compact;
    escapedKey.replace("\"purchases\"", "\"purch\\u0061ses\"");
    QTest::newRow("escaped key") << escapedKey;
    // Brackets, braces and an escaped quote inside titles: finding the end of a course by counting
    // brackets goes wrong unless texts are recognised and passed over.
    QTest::newRow("brackets in texts") << reply(10, {course(1, "One ]}\\\" [{", {video(11, "a")}),
                                                 course(2, "Two", {video(21, "b\"}")})});
}

void TestSyncManager::replyLayouts()
{
    QFETCH(QByteArray, body);
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(body);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2}));
    QCOMPARE(manager()->purchases().value(2).files.keys(), QList<qint32>{21});
    QCOMPARE(count("videos"), 2);
    // The same reply again changes nothing.
    synchronise(body);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2}));
    QCOMPARE(count("purchases"), 2);
    QCOMPARE(count("videos"), 2);
}

void TestSyncManager::badReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    // Wraps a value for "purchases" in an otherwise acceptable reply, with the text inserted raw
    // so that it need not be a list. The 150 spaces keep it from being read as a short reply that
    // carries credits alone.
    const auto accepted = [](const char *purchases) {
        return QByteArray(R"({"last_update":99,"status":"OK","success":"true","user_credits":"77","purchases":)")
                + purchases + "}" + QByteArray(150, ' ');
    };
    QTest::newRow("no status") << QByteArray(R"({"last_update":99,"success":"true","purchases":[],"user_credits":"77"})" + QByteArray(150, ' '));
    QTest::newRow("status KO") << QByteArray(R"({"last_update":99,"status":"KO","success":"true","purchases":[]})" + QByteArray(150, ' '));
    QTest::newRow("no last_update") << QByteArray(R"({"status":"OK","success":"true","purchases":[]})" + QByteArray(150, ' '));
    QTest::newRow("purchases not a list") << accepted("12");
    QTest::newRow("top-level list") << QByteArray(R"([{"last_update":99,"status":"OK","success":"true","purchases":[]}])" + QByteArray(150, ' '));
    QByteArray junk(10 * 1024 * 1024, 'x');
    for (int i = 0; i < junk.size(); i += 7)
        junk[i] = char("{[\"]},:\xff\x01"[i % 10]);
    QTest::newRow("10 MB of junk") << junk;
    // Cut at 200 bytes, the reply is no longer complete JSON but is still above the 150 byte
    // limit.
    QTest::newRow("truncated") << reply(99, {course(1, "One", {video(11, "a")})}).left(200);
}

void TestSyncManager::badReplies()
{
    QFETCH(QByteArray, body);
    storeCourse(1, {11});
    storeCourse(2, {21});
    ZMVPurchaseVideoManager::setUser(User);
    manager()->setCredits("3");
    // A small value, so that the move to the present clock time can be seen in the last table
    // check.
    exec(QStringLiteral("UPDATE users SET last_update = 5 WHERE id_zel_user = ?"), {User});
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);

    // A reply that cannot be used still ends with updateEnded; otherwise synchronise() would run
    // into its limit. Credits of 77 in some of these bodies must not be taken either: a refused
    // reply is refused whole.
    synchronise(body);
    QCOMPARE(updated.size(), 0);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2}));
    QCOMPARE(manager()->purchases().value(1).title, QStringLiteral("Stored"));
    QCOMPARE(manager()->credits(), QStringLiteral("3"));
    QCOMPARE(count("purchases"), 2);
    QCOMPARE(count("videos"), 2);
    QCOMPARE(scalar("SELECT credits FROM users WHERE id_zel_user = ?", {User}).toString(), QStringLiteral("3"));
    // Only the synchronisation time moved.
    QVERIFY(scalar("SELECT last_update FROM users WHERE id_zel_user = ?", {User}).toLongLong() > 5);

    serve(QByteArray());
    manager()->startUpdate();
    QTRY_COMPARE(m_server->targets.size(), 2);
    // The 99 in the refused replies is not kept as the stamp, so the next request asks for the
    // whole library again.
    QVERIFY2(lastTarget().contains("&last_update=0"), qPrintable(lastTarget()));
}

// A course element that cannot be used is left out on its own: the other
// courses arrive, and the stamp moves so the next request asks for changes.
void TestSyncManager::malformedCourses_data()
{
    QTest::addColumn<QJsonValue>("element");
    QTest::addColumn<QList<qint32>>("courses");
    QTest::addColumn<QList<qint32>>("filesOfTwo");

    const QJsonObject two = course(2, "Two", {video(21, "a"), video(22, "b")});
    // Returns course 2 with one key changed, or removed when the value is undefined. It works on a
    // copy, so the cases do not affect each other.
    auto with = [&two](const char *key, const QJsonValue &value) {
        QJsonObject changed = two;
        if (value.isUndefined())
            changed.remove(QLatin1String(key));
        else
            changed.insert(QLatin1String(key), value);
        return QJsonValue(changed);
    };
    const QList<qint32> both{1, 2};
    const QList<qint32> onlyOne{1};
    const QList<qint32> twoFiles{21, 22};
    QTest::newRow("not an object") << QJsonValue(7) << onlyOne << QList<qint32>();
    QTest::newRow("no id") << with("id", QJsonValue::Undefined) << onlyOne << QList<qint32>();
    QTest::newRow("id 0") << with("id", 0) << onlyOne << QList<qint32>();
    QTest::newRow("id -1") << with("id", -1) << onlyOne << QList<qint32>();
    // A usable id is a positive whole number that fits in 32 bits, given as a number or as text.
    // 1.5 is not rounded and true does not count as 1; the text "2" is accepted.
    QTest::newRow("id 1.5") << with("id", 1.5) << onlyOne << QList<qint32>();
    QTest::newRow("id true") << with("id", true) << onlyOne << QList<qint32>();
    QTest::newRow("id as text") << with("id", "2") << both << twoFiles;
    QTest::newRow("zero date") << with("date", "0000-00-00 00:00:00") << both << twoFiles;
    QTest::newRow("date not a text") << with("purchaseDate", QJsonObject()) << both << twoFiles;
    // Faults below the course level cost less: the course stays, and just the unreadable list or
    // video is left out. An impossible expiry date does not even cost the video.
    QTest::newRow("files not a list") << with("files", QJsonObject{{"fileId", 21}}) << both << QList<qint32>();
    QTest::newRow("video without file id")
            << with("files", QJsonArray{video(21, "a"), QJsonObject{{"title", "x"}}, 5}) << both << QList<qint32>{21};
    QTest::newRow("impossible expiry")
            << with("files", QJsonArray{video(21, "a", "2030-02-31 00:00:00")}) << both << QList<qint32>{21};
    // The same file in a pack and in a single course.
    QTest::newRow("file shared with course 1") << with("files", QJsonArray{video(11, "a")}) << both << QList<qint32>{11};

    // A video between two others, with its file id in one form or another:
    // usable ids follow the rule of course ids, anything else leaves only
    // that video out.
    auto withFileId = [&with](const QJsonValue &fileId) {
        QJsonObject odd = video(99, "odd");
        if (fileId.isUndefined())
            odd.remove(QLatin1String("fileId"));
        else
            odd.insert(QLatin1String("fileId"), fileId);
        return with("files", QJsonArray { video(21, "a"), odd, video(22, "b") });
    };
    const QList<qint32> around { 21, 22 };
    QTest::newRow("file id 1.5") << withFileId(1.5) << both << around;
    QTest::newRow("file id true") << withFileId(true) << both << around;
    QTest::newRow("file id 0") << withFileId(0) << both << around;
    QTest::newRow("file id -3") << withFileId(-3) << both << around;
    // 2147483648 is one more than the largest signed 32-bit number. The next case, 4294967297,
    // would turn into the valid id 1 if it were merely cut to 32 bits.
    QTest::newRow("file id 2^31") << withFileId(2147483648.0) << both << around;
    QTest::newRow("file id 2^32 + 1") << withFileId(4294967297.0) << both << around;
    QTest::newRow("file id null") << withFileId(QJsonValue::Null) << both << around;
    QTest::newRow("file id missing") << withFileId(QJsonValue::Undefined) << both << around;
    QTest::newRow("file id a list") << withFileId(QJsonArray { 23 }) << both << around;
    QTest::newRow("file id as text") << withFileId("23") << both << QList<qint32> { 21, 22, 23 };
    QTest::newRow("file id not a number") << withFileId("23a") << both << around;
    QTest::newRow("file id 23") << withFileId(23) << both << QList<qint32> { 21, 22, 23 };
}

void TestSyncManager::malformedCourses()
{
    QFETCH(QJsonValue, element);
    QFETCH(QList<qint32>, courses);
    QFETCH(QList<qint32>, filesOfTwo);
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(99, {course(1, "One", {video(11, "a")}), element}));
    QCOMPARE(manager()->purchases().keys(), courses);
    QCOMPARE(manager()->purchases().value(1).files.keys(), QList<qint32>{11});
    // For a course that was left out, value(2) gives an empty course, whose list of files equals
    // the empty list expected in those cases.
    QCOMPARE(manager()->purchases().value(2).files.keys(), filesOfTwo);
    QCOMPARE(count("purchases"), courses.size());
    QCOMPARE(manager()->credits(), QStringLiteral("25"));
    // A video left out gets no row, and the others keep their place.
    QSet<qint32> stored(filesOfTwo.cbegin(), filesOfTwo.cend());
    stored.insert(11);
    QCOMPARE(count("videos"), stored.size());
    const QJsonArray sent = element.toObject().value(QLatin1String("files")).toArray();
    for (const ZMVVideoFile &file : manager()->purchases().value(2).files)
        QCOMPARE(sent.at(file.order).toObject().value(QLatin1String("fileId")).toVariant().toUInt(), file.fileId);

    // A later element with the same id replaces the earlier one.
    QJsonObject again = course(1, "One again", {video(11, "a")});
    // Course 1 is listed twice, before and after the odd element. The request made here also shows
    // that the first reply's stamp, 99, was accepted despite its bad element.
    synchronise(reply(100, {course(1, "One", {video(11, "a")}), element, again}));
    QCOMPARE(manager()->purchases().value(1).title, QStringLiteral("One again"));
    QVERIFY2(lastTarget().contains("&last_update=99"), qPrintable(lastTarget()));
}

// Whatever makes a reply leave a course (or one of its videos) out for a
// while, the local state comes back with it: file path, watched share,
// hidden flag, rated flag; bookmarks are never touched. It also survives a
// new sign-in in between.
void TestSyncManager::withdrawnCourseKeepsLocalState_data()
{
    QTest::addColumn<QJsonArray>("glitch");
    QTest::addColumn<bool>("signInBetween");
    const QJsonObject one = course(1, "One", { video(11, "x") });
    QTest::newRow("empty list") << QJsonArray() << false;
    // The course itself stays and loses video 51 alone, so the state has to be kept for a single
    // video as well as for a whole course.
    QTest::newRow("video left out") << QJsonArray{one, course(5, "Five", {video(52, "b")})} << false;
    QTest::newRow("empty list, sign-in between") << QJsonArray() << true;
}

void TestSyncManager::withdrawnCourseKeepsLocalState()
{
    QFETCH(QJsonArray, glitch);
    QFETCH(bool, signInBetween);
    // The file has to exist on disk: a kept path is given back just when its file is still there,
    // as keptStateGoesWithAnotherAccount() shows.
    QTemporaryDir folder;
    const QString file = folder.filePath("51.zel");
    {
        QFile video(file);
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write("clip");
    }
    const QJsonArray full{course(1, "One", {video(11, "x")}), course(5, "Five", {video(51, "a"), video(52, "b")})};
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, full));
    ZMVVideoFile first = manager()->purchases().value(5).files.value(51);
    first.ZMVPath = file;
    manager()->setVideoPath(manager()->purchases().value(5), first);
    manager()->setVideoSeen(5, 51, 40);
    manager()->setVideoHidden(5, 51, true);
    manager()->setCommented(5, true);
    // Bookmarks refer to the video's id, 510, and not to its file id, 51.
    exec(QStringLiteral("INSERT INTO signets (id_video, value, name) VALUES (510, 12000, 'mark')"));

    synchronise(reply(11, glitch));
    // Holds in each case: where the course or the video is gone, value() returns an empty object.
    QVERIFY(manager()->purchases().value(5).files.value(51).ZMVPath.isEmpty());
    if (signInBetween) {
        // A new manager has no memory of the withdrawal, so the state can come back just if it was
        // kept in the tables.
        cleanup();
        ZMVPurchaseVideoManager::setUser(User);
    }
    synchronise(reply(12, full));

    // Run twice, on the manager that took the reply and on one that has loaded the tables, to show
    // that both hold the same state.
    const auto check = [&] {
        const ZMVPurchase five = manager()->purchases().value(5);
        QVERIFY(five.commented);
        QCOMPARE(five.files.value(51).ZMVPath, file);
        QCOMPARE(five.files.value(51).alreadySeen, 40u);
        QVERIFY(five.files.value(51).hidden);
        QVERIFY(five.files.value(52).ZMVPath.isEmpty());
    };
    check();
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 51").toString(), file);
    QCOMPARE(scalar("SELECT commented FROM purchases WHERE id = 5").toInt(), 1);
    // Once the course is listed again, the row that marked it as withdrawn is removed.
    QCOMPARE(count("withdrawn_purchases"), 0);
    QCOMPARE(count("signets", "id_video = 510"), 1);
    // And from the tables at the next sign-in.
    cleanup();
    ZMVPurchaseVideoManager::setUser(User);
    check();
}

// An entry that cannot be read may stand for any course (or video): the
// reply then withdraws none, and what is known stays as it is, in memory and
// in the tables. A well-formed shorter list still withdraws.
void TestSyncManager::unreadableEntriesWithdrawNothing_data()
{
    QTest::addColumn<QJsonArray>("purchases");
    QTest::addColumn<QList<qint32>>("courses");
    QTest::addColumn<QString>("titleOfOne");
    QTest::addColumn<QList<qint32>>("filesOfFive");

    const QJsonObject one = course(1, "One again", { video(11, "x") });
    // Well formed except for its id of -1. It cannot be matched to the known course 5, so the
    // reply no longer proves that any course is missing.
    QJsonObject badId = course(5, "Five", { video(51, "a"), video(52, "b") });
    badId.insert("id", -1);
    QJsonObject fiveWithoutList = course(5, "Five", {});
    fiveWithoutList.insert("files", QJsonObject { { "fileId", 51 } });
    const QList<qint32> both { 1, 5 };
    const QList<qint32> twoFiles { 51, 52 };
    // Course 1 keeps the title "One" because no readable entry replaces it. In the cases that
    // include the readable entry the title becomes "One again", so good entries are still applied
    // beside bad ones.
    QTest::newRow("[null]") << QJsonArray { QJsonValue::Null } << both << "One" << twoFiles;
    QTest::newRow("[1, 2]") << QJsonArray { 1, 2 } << both << "One" << twoFiles;
    QTest::newRow("one good, one null") << QJsonArray { one, QJsonValue::Null } << both << "One again" << twoFiles;
    QTest::newRow("one good, one without id") << QJsonArray { one, badId } << both << "One again" << twoFiles;
    QTest::newRow("well-formed shorter list")
            << QJsonArray { one } << QList<qint32> { 1 } << "One again" << QList<qint32>();
    // The same rule inside a course: a null among the videos means that 51 may be the unreadable
    // one, so it stays. The last case sends 52 alone and without doubt, and 51 goes.
    QTest::newRow("video entry null") << QJsonArray { one, course(5, "Five", { QJsonValue::Null, video(52, "b") }) }
                                      << both << "One again" << twoFiles;
    QTest::newRow("video list no list") << QJsonArray { one, fiveWithoutList } << both << "One again" << twoFiles;
    QTest::newRow("well-formed shorter video list")
            << QJsonArray { one, course(5, "Five", { video(52, "b") }) } << both << "One again" << QList<qint32> { 52 };
}

void TestSyncManager::unreadableEntriesWithdrawNothing()
{
    QFETCH(QJsonArray, purchases);
    QFETCH(QList<qint32>, courses);
    QFETCH(QString, titleOfOne);
    QFETCH(QList<qint32>, filesOfFive);
    QTemporaryDir folder;
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(
            reply(10, { course(1, "One", { video(11, "x") }), course(5, "Five", { video(51, "a"), video(52, "b") }) }));
    // Course 5 is downloaded, watched and hidden; course 1 waits for its file.
    for (const int fileId : { 51, 52 }) {
        ZMVVideoFile file = manager()->purchases().value(5).files.value(fileId);
        file.ZMVPath = folder.filePath(QStringLiteral("%1.zel").arg(fileId));
        QFile(file.ZMVPath).open(QIODevice::WriteOnly);
        manager()->setVideoPath(manager()->purchases().value(5), file);
    }
    manager()->setVideoSeen(5, 51, 40);
    manager()->setVideoHidden(5, 51, true);
    // Courses the downloads page lists: those with a video not on disk.
    const auto toDownload = [this] {
        const QMap<qint32, ZMVPurchase> library = manager()->purchases();
        return int(std::count_if(library.cbegin(), library.cend(), [](const ZMVPurchase &c) {
            return std::any_of(c.files.cbegin(), c.files.cend(),
                               [](const ZMVVideoFile &v) { return v.ZMVPath.isEmpty(); });
        }));
    };
    QCOMPARE(toDownload(), 1);

    // The credits differ from the 25 of the first reply, so it can be seen that the second one was
    // taken.
    synchronise(reply(11, purchases, QStringLiteral("31")));
    QCOMPARE(manager()->credits(), QStringLiteral("31")); // the rest of the reply is taken
    const auto check = [&] {
        const QMap<qint32, ZMVPurchase> library = manager()->purchases();
        QCOMPARE(library.keys(), courses);
        QCOMPARE(library.value(1).title, titleOfOne);
        QCOMPARE(library.value(5).files.keys(), filesOfFive);
        for (const ZMVVideoFile &video : library.value(5).files)
            QCOMPARE(video.ZMVPath, folder.filePath(QStringLiteral("%1.zel").arg(video.fileId)));
        if (filesOfFive.contains(51)) {
            QCOMPARE(library.value(5).files.value(51).alreadySeen, 40u);
            QVERIFY(library.value(5).files.value(51).hidden);
        }
        QCOMPARE(toDownload(), 1);
        QCOMPARE(count("purchases"), courses.size());
        // Course 5 is the one that can be withdrawn here, which leaves one row. The cases that
        // keep it must leave none.
        QCOMPARE(count("withdrawn_purchases"), courses.contains(5) ? 0 : 1);
        QStringList files;
        for (const qint32 fileId : filesOfFive)
            files << QString::number(fileId);
        // When course 5 is withdrawn there is no row, which reads as an empty text and equals the
        // empty list joined.
        QCOMPARE(scalar("SELECT files FROM purchases WHERE id = 5").toString(), files.join(';'));
    };
    check();
    // A failed comparison inside the lambda returns from the lambda alone, so the test has to look
    // for it and stop before the second round.
    if (QTest::currentTestFailed())
        return;
    // The same after a new sign-in, from the tables.
    cleanup();
    ZMVPurchaseVideoManager::setUser(User);
    check();
}

// Kept-aside state is dropped when another account signs in, and a file the
// user removed meanwhile does not come back.
void TestSyncManager::keptStateGoesWithAnotherAccount()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("51.zel");
    QFile(file).open(QIODevice::WriteOnly);
    const QJsonArray full{course(5, "Five", {video(51, "a"), video(52, "b")})};
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, full));
    ZMVVideoFile first = manager()->purchases().value(5).files.value(51);
    first.ZMVPath = file;
    manager()->setVideoPath(manager()->purchases().value(5), first);
    ZMVVideoFile second = manager()->purchases().value(5).files.value(52);
    // The path is recorded although no such file exists, as if the user had deleted the file after
    // downloading it.
    second.ZMVPath = folder.filePath("52.zel");   // never on disk
    manager()->setVideoPath(manager()->purchases().value(5), second);
    manager()->setVideoSeen(5, 52, 70);
    synchronise(reply(11, QJsonArray()));

    synchronise(reply(12, full));
    QCOMPARE(manager()->purchases().value(5).files.value(51).ZMVPath, file);
    // The path of 52 is dropped on return because its file is missing, while its watched share of
    // 70 is kept. The path of 51 comes back, since that file exists.
    QVERIFY(manager()->purchases().value(5).files.value(52).ZMVPath.isEmpty());
    QCOMPARE(manager()->purchases().value(5).files.value(52).alreadySeen, 70u);
    QCOMPARE(scalar("SELECT ZMVPath FROM videos WHERE fileId = 52").toString(), QString());

    // Withdraws the course once more, so that there is kept state in the tables when the other
    // account signs in. That sign-in removes the withdrawn row and the two videos' rows.
    synchronise(reply(13, QJsonArray()));
    cleanup();
    ZMVPurchaseVideoManager::setUser(QStringLiteral("other"));
    QCOMPARE(count("withdrawn_purchases"), 0);
    QCOMPARE(count("videos", "fileId IN (51, 52)"), 0);
}

// A disk that fills while the library is written: the open transaction is
// rolled back, the user is told, and once there is room again the next
// synchronisation asks for the whole library and stores all of it.
void TestSyncManager::fullDiskRollsBackAndRecovers()
{
    ZMVPurchaseVideoManager::setUser(User);
    synchronise(reply(10, {course(1, "One", {video(11, "a")})}));
    QJsonArray big;
    // 400 courses of five videos make 2000 videos, each with a title of 200 characters, so the
    // database has to grow well past the size it has with one course.
    for (int id = 1; id <= 400; ++id) {
        QJsonArray files;
        for (int v = 0; v < 5; ++v)
            files.append(video(id * 10 + v, QString(200, QLatin1Char('t'))));
        big.append(course(id, QStringLiteral("Course %1").arg(id), files));
    }
    const QByteArray body = reply(20, big);

    // No file of this process may grow past the database's present size.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit original;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    struct rlimit limited = original;
    // Lowers the soft limit alone. A process may raise that again up to its hard limit, which is
    // what makes the restoring call below possible without special rights.
    limited.rlim_cur = rlim_t(QFileInfo(databasePath()).size());
    QSignalSpy failed(manager(), &ZMVPurchaseVideoManager::libraryWriteFailed);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    synchronise(body);
    // Restored before any check is made, since the limit applies to every file this process
    // writes.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &original), 0);
    QCOMPARE(failed.size(), 1);
    // The memory holds all 400 courses although the tables do not, so after a failed write the two
    // differ until the next synchronisation.
    QCOMPARE(manager()->purchases().size(), 400);
    QVERIFY(count("videos") < 2000);

    synchronise(body);
    // The stamp 20 is not kept after the failed write. A request for changes since then could
    // bring nothing, and the missing rows would stay missing.
    QVERIFY2(lastTarget().contains("&last_update=0"), qPrintable(lastTarget()));
    // Still 1 from the first attempt: the second write reported no failure.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(count("purchases"), 400);
    QCOMPARE(count("videos"), 2000);
    QCOMPARE(scalar("SELECT title FROM purchases WHERE id = 400").toString(), QStringLiteral("Course 400"));
}

// Replies pass through a file while they arrive: none is left behind by a
// synchronisation, a failed one, or an earlier run that never ended.
void TestSyncManager::spooledRepliesLeaveNoFile()
{
    QVERIFY(QDir().mkpath(tempFolder()));
    QDir spool(tempFolder());
    const auto spooled = [&spool] { return spool.entryList({QStringLiteral("library-*.json")}, QDir::Files); };
    {
        // The name fits the pattern of the spool files and the content breaks off midway, like the
        // remains of an interrupted run. Signing in has to remove it, while keep.json does not fit
        // the pattern and must stay.
        QFile stale(spool.filePath(QStringLiteral("library-Ab12Cd.json")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("{\"purchases\": [");
    }
    QFile other(spool.filePath(QStringLiteral("keep.json")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    ZMVPurchaseVideoManager::setUser(User);
    QCOMPARE(spooled(), QStringList());
    QVERIFY(other.exists());

    synchronise(reply(5, {course(7, "Seven", {video(71, "a")})}));
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{7});
    QCOMPARE(spooled(), QStringList());

    // A failed reply with a body, so that there is something that could have been spooled before
    // the status is dealt with.
    m_server->queue(500, QByteArray(300, 'x'));
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    manager()->startUpdate();
    QVERIFY(ended.wait(10000));
    QCOMPARE(spooled(), QStringList());
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{7});
}

// The 30 s timer starts with the first synchronisation; a manual start
// leaves a running timer alone, and each tick starts a synchronisation.
void TestSyncManager::periodicTimerIsNotRestarted()
{
    ZMVPurchaseVideoManager::setUser(User);
    // Found by its type, as the manager does not hand out its timer. This relies on the timer
    // being a child object of the manager.
    QTimer *timer = manager()->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    manager()->startUpdate();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30000);
    // A period other than 30000 makes a restart visible: had the next startUpdate() started the
    // timer anew with its own period, the interval would no longer be 400.
    timer->start(400);   // as if most of the period had gone by
    manager()->startUpdate();
    QCOMPARE(timer->interval(), 400);
    QTRY_COMPARE(m_server->targets.size(), 2);
    QMetaObject::invokeMethod(manager(), "onUpdateTimeout");
    QTRY_COMPARE(m_server->targets.size(), 3);
}

// The sign-in's load of the library leaves the GUI thread free: while the
// database is busy elsewhere the call returns and events keep flowing.
void TestSyncManager::libraryLoadsOffTheGuiThread()
{
    storeCourse(1, {11});
    // The first semaphore reports that the other thread owns the mutex, and the second tells that
    // thread when to give it back.
    QSemaphore locked, release;
    QThread *holder = QThread::create([&] {
        QMutexLocker locker(&databaseMutex());
        locked.release();
        release.acquire();
    });
    holder->start();
    // Without this wait the load could take the mutex first and finish early, and the check that
    // it is not yet done would fail by chance.
    locked.acquire();
    bool done = false;
    ZMVPurchaseVideoManager::setUserInBackground(User, this, [&done] { done = true; });
    bool ticked = false;
    // A timer of 0 ms fires at the next turn of the event loop, so it shows whether this thread is
    // still handling events while the load is blocked.
    QTimer::singleShot(0, this, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!done);
    release.release();
    QTRY_VERIFY(done);
    QVERIFY(holder->wait(5000));
    delete holder;
    QCOMPARE(manager()->purchases().keys(), QList<qint32>{1});
    QCOMPARE(manager()->purchases().value(1).files.value(11).ZMVPath, QStringLiteral("/videos/11.zel"));
}

void TestSyncManager::stopWhenWriteBegins()
{
    storeCourse(1, {11});
    storeCourse(2, {21});
    storeCourse(3, {31});
    exec(QStringLiteral("INSERT INTO softwares (id, name) VALUES (3, 'Old')"));
    ZMVPurchaseVideoManager::setUser(User);
    serve(reply(10, {course(1, "One", {video(11, "new")}), course(2, "Two", {video(21, "new")}),
                     course(4, "Four", {video(41, "new")})}, "80"));
    QSignalSpy updated(manager(), &ZMVPurchaseVideoManager::databaseUpdated);
    // Keeps hold of the old manager after destroyInstance(), which takes it out of instance() but
    // does not delete it at once.
    QPointer<ZMVPurchaseVideoManager> stopped = manager();
    {
        // The run has announced the new library and waits for the database.
        QMutexLocker locker(&databaseMutex());
        manager()->startUpdate();
        QVERIFY(updated.wait(10000));
        // The run is stopped while it waits for the mutex, before its first write. On getting the
        // mutex it has to notice the stop and leave the tables alone.
        ZMVPurchaseVideoManager::destroyInstance();
        QCOMPARE(manager()->purchases().size(), 0);   // a fresh manager
    }
    // Must come after the block: the run needs the mutex to finish, so waiting for it with the
    // lock held would not end.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!stopped->isRunning());
    // Stopped for good: a synchronisation asked of it ends at once, unsent.
    QSignalSpy stoppedEnded(stopped.data(), &ZMVPurchaseVideoManager::updateEnded);
    stopped->startUpdate();
    QCOMPARE(stoppedEnded.size(), 1);

    // The tables are as they were.
    QCOMPARE(count("purchases", "title = 'Stored'"), 3);
    QCOMPARE(count("purchases", "id = 4"), 0);
    QCOMPARE(count("videos", "title = 'new'"), 0);
    QCOMPARE(count("authors"), 0);
    QCOMPARE(scalar("SELECT name FROM softwares WHERE id = 3").toString(), QStringLiteral("Old"));
    QCOMPARE(scalar("SELECT credits FROM users WHERE id_zel_user = ?", {User}).toString(), QStringLiteral("3"));

    // The detached manager goes at its next tick; the next sign-in reads the tables.
    QMetaObject::invokeMethod(stopped, "onUpdateTimeout");
    QTRY_VERIFY(stopped.isNull());
    ZMVPurchaseVideoManager::setUser(User);
    QCOMPARE(manager()->purchases().keys(), (QList<qint32>{1, 2, 3}));
    QCOMPARE(manager()->purchases().value(3).files.value(31).ZMVPath, QStringLiteral("/videos/31.zel"));
}

void TestSyncManager::stopDuringLargeWrite()
{
    ZMVPurchaseVideoManager::setUser(User);
    QJsonArray purchases;
    // With ten videos each, this makes 30000 video rows, enough for the stop to fall within the
    // write.
    const int total = 3000;
    for (int id = 1; id <= total; ++id) {
        QJsonArray files;
        for (int v = 0; v < 10; ++v)
            files.append(video(id * 100 + v, QStringLiteral("video %1").arg(v), "2031-01-01 00:00:00"));
        purchases.append(course(id, QStringLiteral("Course %1").arg(id), files));
    }
    QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
    QPointer<ZMVPurchaseVideoManager> stopped = manager();
    serve(reply(10, purchases));
    manager()->startUpdate();
    QVERIFY(ended.wait(20000));
    // Stop as soon as the first rows are there.
    QElapsedTimer clock;
    clock.start();
    // Looks every 200 microseconds, without running the event loop, to stop as early in the write
    // as possible. The 20 s bound ends the loop should no row appear.
    while (count("videos") == 0 && clock.elapsed() < 20000)
        QThread::usleep(200);
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!stopped->isRunning());

    // What was written stays; courses are written in order, so the rows are a prefix.
    const int courses = count("purchases");
    const int videos = count("videos");
    QVERIFY(courses > 0);
    // The last course may have its own row but not yet all of its videos. With 120 courses, for
    // example, there are between 1190 and 1200 videos.
    QVERIFY(videos <= courses * 10);
    QVERIFY(videos >= (courses - 1) * 10);
    // As ids start at 1 and each has one row, the highest id equals the number of rows just when
    // no course before it is missing.
    QCOMPARE(scalar("SELECT max(id) FROM purchases").toInt(), courses);
    QVERIFY2(courses < total, "the stop came after the whole write");
    QMetaObject::invokeMethod(stopped, "onUpdateTimeout");
    QTRY_VERIFY(stopped.isNull());
}

QTEST_GUILESS_MAIN(TestSyncManager)
#include "tst_sync_manager.moc"

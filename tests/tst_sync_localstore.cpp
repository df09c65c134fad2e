/*
 * Runs the purchase manager against a live service process through a full download, a 304 reply,
 * an expired session and a reply that does not come in time. One store process and one database
 * are opened for both tests, which run in declaration order; the second begins by discarding the
 * manager the first one left. Signals tell when a synchronisation has ended, and the outcome is
 * then compared in the manager's memory, in the SQL tables and in the service's own log of
 * requests.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include "LocalStoreProcess.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"

// The synchronisation against the project's local store service.
class TestSyncLocalStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void libraryOfTheSignedInUser();
    void silentServiceEndsOffline();

private:
    // Binds the user to the query's single placeholder and reads the first column of the first
    // row. A failed query or an empty result gives -1, which no count(*) can return. The mutex is
    // held until the return because the manager's worker thread uses the same database.
    static int rows(const QString &sql, const QString &user)
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(sql);
        query.addBindValue(user);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    LocalStoreProcess m_store;
};

void TestSyncLocalStore::initTestCase()
{
    QVERIFY(m_store.start());
    QVERIFY(m_store.writeClientSettings());
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    QVERIFY(openDatabase());
}

void TestSyncLocalStore::cleanupTestCase()
{
    // The order matters: the manager is told to stop, its worker runs are awaited, and the
    // database closes after that, when no run can still be using it.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
}

void TestSyncLocalStore::libraryOfTheSignedInUser()
{
    const QString session = m_store.signIn();
    QVERIFY(!session.isEmpty());
    ZMVHTTPRequest::setLogin(QLatin1String(LocalStoreProcess::kDemoLogin));
    ZMVHTTPRequest::setPassword(QLatin1String(LocalStoreProcess::kDemoPassword));
    // The scrambled id is the account's key: the users row, setUser() and the row counts below
    // must all use this same text.
    const QString user = scrambleText(QStringLiteral("1001"));
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) VALUES ('demo', ?, '0', 0)"));
        query.addBindValue(user);
        QVERIFY(query.exec());
    }
    ZMVPurchaseVideoManager::setUser(user);
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setSession(session);

    // The whole library, written on the manager's thread.
    QSignalSpy ended(manager, &ZMVPurchaseVideoManager::updateEnded);
    QSignalSpy online(manager, &ZMVPurchaseVideoManager::changeConnectionState);
    manager->startUpdate();
    QVERIFY(ended.wait(15000));
    // updateEnded can arrive while the worker is still writing, so the tables are counted after
    // the run is over.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 15000);
    QCOMPARE(online.size(), 1);
    QCOMPARE(manager->purchases().keys(), (QList<qint32>{101, 104, 112, 119, 121, 130, 133}));
    QCOMPARE(manager->credits(), QStringLiteral("500"));
    int videos = 0;
    for (const ZMVPurchase &course : manager->purchases()) {
        QVERIFY(!course.files.isEmpty());
        QVERIFY(!course.softwareIDs.isEmpty());
        for (quint32 software : course.softwareIDs)
            QVERIFY(manager->softwares().contains(qint32(software)));
        // A file shared by two courses would add 2 here but have a single row, so the comparison
        // below relies on the store's courses sharing none.
        videos += course.files.size();
    }
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM purchases WHERE id_user = ?"), user), 7);
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM videos WHERE id_user = ?"), user), videos);
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM user_software WHERE id_user = ?"), user),
             manager->softwares().size());

    // Nothing new: the service answers 304 and the library stays.
    ended.clear();
    manager->startUpdate();
    QVERIFY(ended.wait(15000));
    QCOMPARE(manager->purchases().size(), 7);
    const QJsonArray requests = m_store.receivedRequests(QStringLiteral("playerUserPurchases"));
    QCOMPARE(requests.size(), 2);
    const QJsonObject first = requests.at(0).toObject().value("query").toObject();
    const QJsonObject second = requests.at(1).toObject().value("query").toObject();
    QCOMPARE(first.value("last_update").toString(), QStringLiteral("0"));
    QCOMPARE(first.value("session").toString(), session);
    QVERIFY(second.value("last_update").toString().toLongLong() > 0);

    // A session the service no longer accepts ends the synchronisation.
    QVERIFY(m_store.expireSession(session));
    QSignalSpy expired(manager, &ZMVPurchaseVideoManager::sessionExpired);
    ended.clear();
    manager->startUpdate();
    QVERIFY(expired.wait(15000));
    QCOMPARE(ended.size(), 0);
    QCOMPARE(manager->purchases().size(), 7);
}

// A service that takes the request and never answers: the synchronisation
// fails as a network error at the time limit, although the periodic tick
// comes more often than that limit.
void TestSyncLocalStore::silentServiceEndsOffline()
{
    QPointer<ZMVPurchaseVideoManager> previous = ZMVPurchaseVideoManager::instance();
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    // The detached manager deletes itself at its next tick. Triggering that tick by hand saves
    // waiting for the periodic timer, and the QPointer turns null once the object is gone.
    QMetaObject::invokeMethod(previous, "onUpdateTimeout");
    QTRY_VERIFY(previous.isNull());

    const QString session = m_store.signIn();
    QVERIFY(!session.isEmpty());
    ZMVPurchaseVideoManager::setUser(scrambleText(QStringLiteral("1001")));
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setSession(session);
    // Going offline is signalled as a change, so the manager has to count as online beforehand.
    manager->setConnected(true);
    {
        // The limit shortened to 1 s; the tick (every 30 s against 60 s)
        // then comes every 0.3 s.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("service/requestTimeout"), 1.0);
    }
    QVERIFY(m_store.clearReceivedRequests());
    // Ten minutes, far beyond both the 1 s limit and the 5 s this test waits.
    QVERIFY(m_store.delayReplies(QStringLiteral("playerUserPurchases"), 600000));
    QSignalSpy ended(manager, &ZMVPurchaseVideoManager::updateEnded);
    QSignalSpy online(manager, &ZMVPurchaseVideoManager::changeConnectionState);
    manager->startUpdate();
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, manager, [manager] { QMetaObject::invokeMethod(manager, "onUpdateTimeout"); });
    // Without this, the next tick after the failure would start another request and spoil the
    // counts of one.
    connect(manager, &ZMVPurchaseVideoManager::updateEnded, &ticks, &QTimer::stop);
    ticks.start(300);

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
    QVERIFY(!manager->isOnline());
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.first().first().toBool(), false);
    // The ticks meanwhile sent nothing: the one request ran to its limit.
    QCOMPARE(m_store.receivedRequests(QStringLiteral("playerUserPurchases")).size(), 1);

    QVERIFY(m_store.clear());
    // The file outlives the test, so the shortened limit is taken out again.
    QSettings(settingsFilePath(), QSettings::IniFormat).remove(QStringLiteral("service/requestTimeout"));
}

QTEST_GUILESS_MAIN(TestSyncLocalStore)
#include "tst_sync_localstore.moc"

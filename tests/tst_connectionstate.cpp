#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include "ZMVConnectionStateManager.h"
#include "ZMVPaths.h"

namespace {
// A loopback listener that accepts and drops every probe connection, so its
// backlog never fills up.
class Listener : public QTcpServer
{
public:
    Listener()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                socket->deleteLater();
        });
    }
};
} // namespace

class TestConnectionState : public QObject
{
    Q_OBJECT
private:
    // Probes started and not yet stopped: a check that fails half-way must
    // not leave one running, or the pool would wait for it at exit for ever.
    QList<ZMVConnectionStateManager *> m_running;

    // Starts a probe on the pool with a quick rhythm (sleep 20 ms). A refused
    // connection answers at once, so the generous connection wait only helps
    // a loaded machine reach a listening port.
    ZMVConnectionStateManager *startProbe(bool online, quint16 port, QSignalSpy **spy = nullptr)
    {
        auto *probe = new ZMVConnectionStateManager(online);
        probe->setProbeAddress(QStringLiteral("127.0.0.1"), port);
        probe->setTiming(2000, 20);
        if (spy)
            *spy = new QSignalSpy(probe, &ZMVConnectionStateManager::changeConnectionState);
        m_running << probe;
        QThreadPool::globalInstance()->start(probe);
        return probe;
    }
    void stopProbe(ZMVConnectionStateManager *probe)
    {
        if (m_running.removeOne(probe))
            probe->stop();
    }

private slots:
    void cleanup()
    {
        while (!m_running.isEmpty())
            m_running.takeFirst()->stop();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    }

    // First: the language table reads the probe host once, on first use.
    void addressComesFromTheSettings()
    {
        Listener listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        initFoldersAndSettings();
        {
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("service/probeHost", "127.0.0.1");
            settings.setValue("service/probePort", listener.serverPort());
        }
        auto *probe = new ZMVConnectionStateManager(false);
        probe->setTiming(2000, 20);
        QSignalSpy spy(probe, &ZMVConnectionStateManager::changeConnectionState);
        m_running << probe;
        QThreadPool::globalInstance()->start(probe);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        stopProbe(probe);
    }

    void oneSignalPerChange()
    {
        Listener listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listener.serverPort();

        QSignalSpy *spy = nullptr;
        ZMVConnectionStateManager *probe = startProbe(false, port, &spy);
        QTRY_COMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toBool(), true);

        listener.close();
        QTRY_COMPARE(spy->count(), 2);
        QCOMPARE(spy->at(1).at(0).toBool(), false);
        QTest::qWait(300); // several probes, still offline: nothing more
        QCOMPARE(spy->count(), 2);

        QVERIFY(listener.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE(spy->count(), 3);
        QCOMPARE(spy->at(2).at(0).toBool(), true);
        QTest::qWait(300);
        QCOMPARE(spy->count(), 3);

        stopProbe(probe);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(2000));
        delete spy;
    }

    void startingStateMatches_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("online, host reachable") << true;
        QTest::newRow("offline, host unreachable") << false;
    }
    void startingStateMatches()
    {
        QFETCH(bool, listening);
        Listener listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listener.serverPort();
        if (!listening)
            listener.close();

        QSignalSpy *spy = nullptr;
        ZMVConnectionStateManager *probe = startProbe(listening, port, &spy);
        QTest::qWait(400);
        QCOMPARE(spy->count(), 0);
        stopProbe(probe);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(2000));
        QCOMPARE(spy->count(), 0);
        delete spy;
    }

    void signalArrivesOnTheGuiThread()
    {
        Listener listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        auto *probe = new ZMVConnectionStateManager(false);
        probe->setProbeAddress(QStringLiteral("127.0.0.1"), listener.serverPort());
        probe->setTiming(2000, 20);
        QThread *receivedOn = nullptr;
        connect(probe, &ZMVConnectionStateManager::changeConnectionState, this,
                [&](bool) { receivedOn = QThread::currentThread(); });
        m_running << probe;
        QThreadPool::globalInstance()->start(probe);
        QTRY_VERIFY(receivedOn != nullptr);
        QCOMPARE(receivedOn, thread());
        stopProbe(probe);
    }

    // A stop asked during the sleep ends the loop once the sleep is over.
    void stopEndsTheLoopAfterItsSleep()
    {
        // Starting online against a closed port: the first attempt reports
        // the change just before the probe goes to sleep.
        auto *probe = new ZMVConnectionStateManager(true);
        probe->setProbeAddress(QStringLiteral("127.0.0.1"), 1);
        probe->setTiming(300, 400);
        QSignalSpy spy(probe, &ZMVConnectionStateManager::changeConnectionState);
        m_running << probe;
        QThreadPool::globalInstance()->start(probe);
        QTRY_COMPARE(spy.count(), 1);
        QElapsedTimer timer;
        timer.start();
        stopProbe(probe);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(3000));
        QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()));
        QCOMPARE(spy.count(), 1);   // nothing more reported after the stop
    }
};

QTEST_MAIN(TestConnectionState)
#include "tst_connectionstate.moc"

/*
 * Probes a host in a loop by opening and dropping a TCP connection, and signals only when the
 * result differs from the previous one. The state given at construction counts as the first
 * previous result.
 */
#include "ZMVConnectionStateManager.h"
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>
#include "ZMVLanguage.h"
#include "ZMVPaths.h"

ZMVConnectionStateManager::ZMVConnectionStateManager(bool online)
    : m_online(online), m_host(probeHost())
{
    const int port = probePort();
    // A port setting outside 1 to 65535 leaves the default of 53 in place.
    if (port > 0 && port <= 65535)
        m_port = quint16(port);
    setAutoDelete(true);
}

void ZMVConnectionStateManager::setProbeAddress(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void ZMVConnectionStateManager::setTiming(int connectWaitMs, int sleepMs)
{
    m_connectWaitMs = connectWaitMs;
    m_sleepMs = sleepMs;
}

void ZMVConnectionStateManager::stop()
{
    QMutexLocker locker(&m_lock);
    m_stop = true;
}

void ZMVConnectionStateManager::run()
{
    QTcpSocket socket;
    for (;;) {
        const bool wasOnline = m_online;
        // Only the connection is tried; nothing is ever sent.
        socket.connectToHost(m_host, m_port, QIODevice::ReadWrite);
        m_online = socket.waitForConnected(m_connectWaitMs);
        if (m_online != wasOnline)
            emit changeConnectionState(m_online);
        // Drops the connection or the pending attempt at once, so the next round can reuse the
        // socket.
        socket.abort();

        {
            // The inner block releases the lock before the sleep; otherwise stop() would block for
            // that long.
            QMutexLocker locker(&m_lock);
            if (m_stop)
                break;
        }
        QThread::msleep(ulong(m_sleepMs));
    }
}

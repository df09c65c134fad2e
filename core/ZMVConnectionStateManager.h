#pragma once
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QString>

// Checks every few seconds, in a task of the global thread pool, whether the
// probe host accepts a TCP connection, and reports each change of that state.
// The pool deletes the task when its run ends.
class ZMVConnectionStateManager : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // The probe host and port are read here, from the settings of the
    // selected language (probeHost, probePort).
    explicit ZMVConnectionStateManager(bool online);

    void run() override;
    // Returns at once; the loop ends after its current sleep and probe.
    void stop();

    // Another address or rhythm than the settings' (before the task starts).
    void setProbeAddress(const QString &host, quint16 port);
    void setTiming(int connectWaitMs, int sleepMs);

signals:
    void changeConnectionState(bool online);

private:
    bool m_stop = false;
    bool m_online;
    QMutex m_lock;
    QString m_host;
    quint16 m_port = 53;
    int m_connectWaitMs = 1000;
    int m_sleepMs = 5000;
};

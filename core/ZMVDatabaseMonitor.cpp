/*
 * Turns damage codes from SQLite's log into at most one signal per watch() call. The log callback
 * can run in any thread, so it only queues a check, which the monitor's own thread runs later. The
 * signal goes out only if that integrity check does not pass.
 */
#include "ZMVDatabaseMonitor.h"

#include <QAtomicPointer>
#include <QMetaObject>
#include <atomic>

#include <sqlite3.h>

#include "ZMVDatabase.h"

namespace {

QAtomicPointer<ZMVDatabaseMonitor> s_monitor;
std::atomic<bool> s_checkQueued{false};

// Runs on whatever thread met the error, inside SQLite: it only queues.
void sqliteLog(void *, int resultCode, const char *)
{
    ZMVDatabaseMonitor::report(resultCode);
}

} // namespace

ZMVDatabaseMonitor::ZMVDatabaseMonitor(QObject *parent)
    : QObject(parent)
{
}

ZMVDatabaseMonitor *ZMVDatabaseMonitor::instance()
{
    ZMVDatabaseMonitor *monitor = s_monitor.loadAcquire();
    if (!monitor) {
        monitor = new ZMVDatabaseMonitor;
        s_monitor.storeRelease(monitor);
    }
    return monitor;
}

bool ZMVDatabaseMonitor::install()
{
    // SQLite accepts this setting only before it is initialised; the static keeps the first result
    // for later calls.
    static const bool installed = sqlite3_config(SQLITE_CONFIG_LOG, &sqliteLog, nullptr) == SQLITE_OK;
    return installed;
}

bool ZMVDatabaseMonitor::isDamageCode(int primaryCode)
{
    return primaryCode == SQLITE_CORRUPT || primaryCode == SQLITE_NOTADB;
}

void ZMVDatabaseMonitor::report(int resultCode)
{
    // Extended codes hold the primary one in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    if (!isDamageCode(resultCode & 0xff))
        return;
    ZMVDatabaseMonitor *monitor = s_monitor.loadAcquire();
    if (!monitor || s_checkQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(monitor, &ZMVDatabaseMonitor::verify, Qt::QueuedConnection);
}

void ZMVDatabaseMonitor::watch(const QString &path)
{
    m_path = path;
    m_announced = false;
}

void ZMVDatabaseMonitor::verify()
{
    // Cleared before the check, so an error logged during it can queue another.
    s_checkQueued = false;
    if (m_announced || m_path.isEmpty() || !isDatabaseOpen() || checkOpenDatabase())
        return;
    m_announced = true;
    qWarning("The database %s is damaged; it is rebuilt at the next start", qPrintable(m_path));
    emit damaged(m_path);
}

#include "ZMVDownloadLinkQueue.h"
#include "ZMVPurchaseVideoManager.h"

ZMVDownloadLinkQueue::ZMVDownloadLinkQueue(ZMVPurchaseVideoManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    // The end of a synchronisation, of a worker run (which refuses a new
    // synchronisation while it writes), and a change of connection.
    connect(manager, &ZMVPurchaseVideoManager::updateEnded, this, &ZMVDownloadLinkQueue::schedule);
    connect(manager, &QThread::finished, this, &ZMVDownloadLinkQueue::schedule);
    connect(manager, &ZMVPurchaseVideoManager::changeConnectionState, this, &ZMVDownloadLinkQueue::schedule);
}

void ZMVDownloadLinkQueue::add(const QUrl &url, quint32 courseId)
{
    if (!m_manager)
        return;
    for (const Waiting &waiting : std::as_const(m_waiting))
        if (waiting.url == url)
            return;
    if (m_unknown.contains(url))
        return;
    m_waiting.append(Waiting { url, courseId, m_manager->lastSentUpdate() });
    // Later: the other links of the same burst share the synchronisation.
    schedule();
}

QList<QUrl> ZMVDownloadLinkQueue::takeAll()
{
    QList<QUrl> urls = m_unknown;
    for (const Waiting &waiting : std::as_const(m_waiting))
        urls << waiting.url;
    m_unknown.clear();
    m_waiting.clear();
    return urls;
}

void ZMVDownloadLinkQueue::stop()
{
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = nullptr;
    m_waiting.clear();
    m_unknown.clear();
}

void ZMVDownloadLinkQueue::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ZMVDownloadLinkQueue::process, Qt::QueuedConnection);
}

bool ZMVDownloadLinkQueue::synchronising() const
{
    // A request waits for its answer, or a worker run still reads or writes.
    return m_manager->lastSentUpdate() > m_manager->lastEndedUpdate() || m_manager->isRunning();
}

void ZMVDownloadLinkQueue::process()
{
    m_scheduled = false;
    if (!m_manager || m_waiting.isEmpty())
        return;

    // The library is read after the number: it holds at least that answer.
    const quint64 ended = m_manager->lastEndedUpdate();
    const QMap<qint32, ZMVPurchase> purchases = m_manager->purchases();
    const bool online = m_manager->isOnline();
    QList<QUrl> found;
    QList<Waiting> still;
    for (const Waiting &waiting : std::as_const(m_waiting)) {
        if (purchases.contains(qint32(waiting.courseId)))
            found << waiting.url;
        else if (!online || ended > waiting.sentBefore)
            m_unknown << waiting.url;
        else
            still << waiting;
    }
    m_waiting = still;

    if (!m_waiting.isEmpty() && !synchronising()) {
        const quint64 sent = m_manager->lastSentUpdate();
        m_manager->startUpdate();
        // Refused with no run to wait for: the session was refused or the
        // manager is stopping, and nothing will be sent.
        if (m_manager->lastSentUpdate() == sent && !m_manager->isRunning()) {
            for (const Waiting &waiting : std::as_const(m_waiting))
                m_unknown << waiting.url;
            m_waiting.clear();
        }
    }
    // The courses still unknown wait for the other links, so that links
    // that came together are told in one popup.
    QList<QUrl> ready = found;
    if (m_waiting.isEmpty()) {
        ready << m_unknown;
        m_unknown.clear();
    }
    if (!ready.isEmpty())
        emit linksReady(ready);
}

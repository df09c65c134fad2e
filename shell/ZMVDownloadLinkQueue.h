#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class ZMVPurchaseVideoManager;

// Download links whose course the library does not hold yet: a course bought
// on the store's site a moment ago, whose link came before the program's next
// synchronisation. Each link waits for a synchronisation sent after it came:
// one is started when none is under way (a running one is waited for, never
// replaced), and the link is handed back as soon as the library holds its
// course. Once such a synchronisation has ended without it, or when the
// program is offline or no synchronisation can be sent, the course counts as
// unknown: those links are handed back together once no link waits any more,
// so that links that came together share one popup. Every link is handed
// back once. GUI thread only.
class ZMVDownloadLinkQueue : public QObject
{
    Q_OBJECT
public:
    explicit ZMVDownloadLinkQueue(ZMVPurchaseVideoManager *manager, QObject *parent = nullptr);

    // A link (asking for courseId) to look up again after a synchronisation;
    // a link that already waits is kept once.
    void add(const QUrl &url, quint32 courseId);
    // The waiting links, taken out (the session ends).
    QList<QUrl> takeAll();
    // Lets the manager go and forgets the links (the window closes).
    void stop();

signals:
    // Links to look up for the last time.
    void linksReady(const QList<QUrl> &urls);

private:
    struct Waiting
    {
        QUrl url;
        quint32 courseId = 0;
        quint64 sentBefore = 0; // the last synchronisation sent when the link came
    };

    void schedule();
    void process();
    bool synchronising() const;

    QPointer<ZMVPurchaseVideoManager> m_manager;
    QList<Waiting> m_waiting;
    // Still unknown after their synchronisation, kept until no link waits.
    QList<QUrl> m_unknown;
    bool m_scheduled = false;
};

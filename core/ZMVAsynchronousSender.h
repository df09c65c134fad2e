#pragma once
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariantMap>

class ZMVHTTPRequest;

// Posts the requests that must reach the web service even when the client is
// offline (ratings, support messages, subscriptions): each entry is stored in
// the table `to_send` first and leaves it only when the service accepted it
// (HTTP 200). Entries are posted one at a time, and only while the user who
// queued them is signed in. A singleton of the GUI thread.
class ZMVAsynchronousSender : public QObject
{
    Q_OBJECT
public:
    ~ZMVAsynchronousSender() override;

    // The singleton, or none before the first create or enqueue.
    static ZMVAsynchronousSender *instance();
    // Creates the singleton when there is none (its construction loads the
    // signed-in user's entries and posts the first one). Called at the start
    // of every synchronisation: when the signed-in user or the credentials
    // changed since the queue was loaded, the queue is loaded again for the
    // signed-in user and its first entry posted.
    static void create();
    // Stores one entry for the signed-in user and posts it when nothing else waits.
    static void enqueue(const QString &address, const QVariantMap &fields);
    // Posts the next waiting entry when nothing is in flight (connection back).
    static void flush();
    // The signed-in user whose entries are posted (scrambled web-service id).
    static QString currentUser();

    void loadQueue();
    void sendNext();

    bool isSending() const;
    int queuedCount();

private slots:
    void onUpdateSucceeded(QString response);
    void onUpdateFailed(QNetworkReply::NetworkError error, QString errorText);

private:
    explicit ZMVAsynchronousSender(QObject *parent = nullptr);
    bool mayPost(const QVariantMap &entry) const;
    void sendNextIfIdle();

    ZMVHTTPRequest *m_request = nullptr;
    QList<QVariantMap> m_queue;
    QVariantMap m_current;
    QMutex m_queueLock;
    // The user and login whose entries the queue holds; emptied when the
    // signed-in credentials no longer match, so that nothing more is posted.
    QString m_loadedUser;
    QString m_loadedLogin;
    bool m_loaded = false;
};

#pragma once
#include <QHash>
#include <QMap>
#include <QSet>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include "ZMVAuthor.h"
#include "ZMVLibraryWriter.h"
#include "ZMVPurchase.h"
#include "ZMVPurchaseReplyReader.h"
#include "ZMVSoftware.h"

class QTemporaryFile;
class QTimer;
class ZMVHTTPRequest;

// The signed-in user's model and the owner of the user's library. Keeps the
// purchased courses, their authors and the softwares in memory and in step
// with the web service every 30 s: a long reply is parsed, merged with the
// local state and written to the database on the manager's own thread.
//
// Locks: the data lock guards the maps, the credits, the service stamp and
// the last synchronisation time; the update lock is held by a worker run from
// start to end; the online lock guards the online flag. The data lock may wait
// for databaseMutex(), never the reverse, and neither the data lock nor the
// online lock is held while a signal is emitted.
class ZMVPurchaseVideoManager : public QThread
{
    Q_OBJECT
public:
    // Stops a detached manager from the global thread pool: waits for the
    // running worker run to finish (the update lock, taken and let go on the
    // pool's thread); the stop flag then keeps any later run from starting.
    class Destroyer : public QRunnable
    {
    public:
        explicit Destroyer(ZMVPurchaseVideoManager *manager);
        void run() override;

    private:
        ZMVPurchaseVideoManager *m_manager;
    };

    // Durations of the phases of the last worker run (milliseconds).
    struct RunFigures
    {
        qint64 parseMs = 0;
        qint64 mergeMs = 0;
        qint64 writeMs = 0;
        qint64 loadMs = 0;      // loading of the stored library, when it ran
        int batches = 0;        // write transactions
    };

    // GUI thread.
    static ZMVPurchaseVideoManager *instance();
    static void setUser(const QString &userId);
    // The same, with the library read from the database off the GUI thread;
    // `done` then runs on the GUI thread (unless `context` is gone by then).
    static void setUserInBackground(const QString &userId, QObject *context, std::function<void()> done);
    static void destroyInstance();
    // The current manager's user id (scrambled form), empty without a manager;
    // any thread.
    static QString currentUserId();

    // User model (any thread).
    QString userId() const;
    void setSession(const QString &session);
    QString session() const;
    void setPseudo(const QString &pseudo);
    QString pseudo() const;
    void setCredits(const QString &credits);
    QString credits() const;
    bool isOnline() const;
    void setConnected(bool connected);
    qint64 lastSyncTime() const;

    // Copies of the library (any thread; the caller owns the copy).
    QMap<qint32, ZMVPurchase> purchases() const;
    QMap<qint32, ZMVSoftware> softwares() const;
    QMap<qint32, ZMVAuthor> authors() const;

    // Starts one synchronisation now (GUI thread).
    void startUpdate();
    // Synchronisation requests are numbered from 1 as they are sent: the
    // number of the last one sent (GUI thread), and of the last one whose
    // answer was taken in, its library merged or its failure noted (any
    // thread; set before that answer's updateEnded()). A request replaced
    // before its answer, or refused with HTTP 409, is never taken in.
    quint64 lastSentUpdate() const;
    quint64 lastEndedUpdate() const;

    // Database side of the library.
    void loadFromDatabase();
    void writeToDatabase();

    // Local changes of a video or a course (any thread).
    void setVideoPath(const ZMVPurchase &purchase, const ZMVVideoFile &video);
    void setVideoSeen(quint32 idPurchase, quint32 fileId, quint32 percent);
    void setVideoHidden(quint32 idPurchase, quint32 fileId, bool hidden);
    void setCommented(quint32 idPurchase, bool commented);
    void setSubscribed(quint32 idSoftware, bool subscribed);

    // Credits of a short reply: memory, the users row, then databaseUpdated().
    void updateCredits(const QString &credits);
    void saveLastSyncTime(qint64 secondsSinceEpoch);

    RunFigures lastRunFigures() const;

signals:
    void changeConnectionState(bool isConnected);
    void databaseUpdated();
    void updateStarted();
    void updateEnded();
    void sessionExpired();
    // The database refused to store the synchronised library (disk full,
    // read-only): the open transaction was rolled back, and the next
    // synchronisation asks for the whole library and writes it again.
    void libraryWriteFailed(QString error);

protected:
    // One worker run per long reply (the manager's thread).
    void run() override;

private slots:
    void onUpdateTimeout();
    void onUpdateSucceeded(QString response);
    // The same with the reply's bytes, which spares a text copy of a long reply.
    void onUpdateBody(QByteArray body);
    void onUpdateFailed(QNetworkReply::NetworkError error, QString errorText);

private:
    ZMVPurchaseVideoManager();
    ~ZMVPurchaseVideoManager() override;

    // Local state of a video whose course a reply left out, kept until the
    // video is listed again.
    struct KeptVideo
    {
        QString path;
        quint32 seen = 0;
        bool hidden = false;
    };

    // The reply is in `bytes`, or spooled into `file` when one is given.
    bool processReply(QByteArray &bytes, std::shared_ptr<QTemporaryFile> file, quint64 number);
    // The answer of request `number` is taken in: updateEnded().
    void endUpdate(quint64 number);
    void parseAuthors(ZMVPurchaseReply &reply);
    void parseSoftwares(ZMVPurchaseReply &reply);
    void mergePurchases();
    void setOnlineFromReply();
    void releaseRequest();
    // Frees the library's maps and what the reader and the writer keep, on
    // the calling thread; only when no run can start any more.
    void releaseLibrary();
    // Data lock held.
    void keepAside(const ZMVVideoFile &video);
    void takeBack(ZMVPurchase &course, QList<quint32> &missingFiles);

    std::atomic<bool> m_stop{false};
    bool m_online = false;
    QPointer<ZMVHTTPRequest> m_request;
    QMap<qint32, ZMVPurchase> m_received;
    QMap<qint32, ZMVPurchase> m_library;
    QMap<qint32, ZMVPurchase> m_vanished;
    quint32 m_serviceStamp = 0;
    QMap<qint32, ZMVAuthor> m_authors;
    QMap<qint32, ZMVSoftware> m_softwares;
    QString m_pseudo;
    QString m_credits;
    QString m_session;
    bool m_expired = false;
    mutable QMutex m_dataMutex;
    QMutex m_updateMutex;
    mutable QMutex m_onlineMutex;
    // Guards the user id, the session and the pseudo; never held while
    // another lock is taken.
    mutable QMutex m_modelMutex;
    QString m_userId;
    QTimer *m_timer = nullptr;
    QByteArray m_pendingReply;
    // The reply of the running request is spooled here (GUI thread), then
    // handed to the run as the pending file (data lock).
    std::shared_ptr<QTemporaryFile> m_requestFile;
    std::shared_ptr<QTemporaryFile> m_pendingFile;
    bool m_runActive = false;   // a run was started and has not yet ended (data lock)
    quint64 m_lastSent = 0; // GUI thread
    quint64 m_pendingNumber = 0; // the pending reply's request (data lock)
    std::atomic<quint64> m_lastEnded { 0 };
    qint64 m_lastSyncTime = 0;

    std::atomic<bool> m_destroyerDone{false};
    RunFigures m_figures;

    // Reading and writing, used by the manager's thread one run at a time.
    ZMVPurchaseReplyReader m_reader;
    ZMVLibraryWriter m_writer{m_stop};
    QHash<qint32, QByteArray> m_receivedDigests;
    // What of the received reply could not be read: a course entry (no
    // course is withdrawn then), or video entries of these courses (none of
    // their known videos is withdrawn).
    bool m_receivedUnreadableCourse = false;
    QSet<qint32> m_receivedUnreadableVideos;

    // Data lock: digests of the library's courses as last merged from a
    // reply, and whether the library is that merge's result (not a load).
    QHash<qint32, QByteArray> m_libraryDigests;
    bool m_libraryFromReply = false;
    // Data lock: local state of withdrawn courses and videos, by file id and
    // by course id (the rated flag).
    QHash<quint32, KeptVideo> m_keptVideos;
    QSet<qint32> m_keptCommented;
    // Data lock: softwares whose subscription a local change stored.
    QSet<qint32> m_changedSoftwares;
};

#pragma once
#include <QIcon>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QQueue>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include "ZMVPurchase.h"

namespace Ui { class ZMVDownloadWidget; }
class QPushButton;
class ZMVDownloader;
class ZMVHTTPRequest;
class ZMVPageDownloads;
class ZMVProgressBar;

// One row of the downloads page and the download job of that row. A course
// row fetches the course's missing videos one after the other into the
// course's folder; a child row (shown under an expanded course row) holds a
// copy of the course with a single video and can fetch that video alone.
// All rows share one queue: at most three rows download at once, the others
// wait in first-in first-out order.
class ZMVDownloadWidget : public QWidget
{
    Q_OBJECT
public:
    // Rows that hold a download slot, at most this many.
    static constexpr int kMaxRunning = 3;

    ZMVDownloadWidget(ZMVPageDownloads *page, QWidget *parent, const ZMVPurchase &course,
                      ZMVDownloadWidget *parentRow = nullptr);
    ~ZMVDownloadWidget() override;

    virtual QWidget *widget();

    quint32 mivoId() const;
    ZMVPurchase purchase() const;
    void clickDownload() { onClickDownload(); }
    void setDisconnected();
    void finish();
    void placeChildRows();
    bool lessThan(const ZMVDownloadWidget *other) const;

    static void clearWaitingQueue();
    static QVector<ZMVDownloadWidget *> runningRows();
    static QList<ZMVDownloadWidget *> waitingRows();

    bool isFinished() const { return m_finished; }
    bool isStopped() const { return m_stopped; }
    bool isExpanded() const { return m_expanded; }
    // The message of the last failure ("" when none since the last start).
    QString errorMessage() const { return m_errorMessage; }
    QList<quint32> failedVideos() const { return m_failedVideos; }
    QMap<quint32, ZMVDownloadWidget *> childRows() const { return m_childRows; }
    ZMVDownloadWidget *parentRow() const { return m_parentRow; }
    ZMVProgressBar *progressBar() const { return m_progressBar; }
    // Path of the file being written (the final name; the bytes go to a
    // temporary name beside it until the size check passed).
    QString targetFile() const { return m_targetFile; }
    // What the row shows (plain texts).
    QString titleText() const;
    QString buttonText() const;
    QString commentText() const;
    bool buttonShown() const;

    // "( temps estimé : ... )" for a remaining time in seconds.
    static QString estimateText(qint64 remainingSeconds);

    // Receives every course announcement as well (tests watch it through this).
    using AnnounceObserver = std::function<void(const QString &title, const QString &text,
                                                int softwareId, int videoId)>;
    static void setAnnounceObserver(AnnounceObserver observer);

signals:
    void onChangePage(const QString &key, bool saveToHistory);

private slots:
    void onClickDownload();
    void onClickExpand();
    void startDownload();
    void onSuccessDownload();
    void onErrorDownload(QNetworkReply::NetworkError code, QString text);
    void onProgressDownload(qint64 received, qint64 total);
    void nextDownload();
    void onErrorRequest(QNetworkReply::NetworkError code, QString text);
    void onSuccessRequest(QString text);
    void setToError(QString error);
    void abort();
    void onClickTitle();
    void onTimeout();
    void requestBind();

private:
    bool isRunning() const;
    bool isWaiting() const;
    // Whether the row is busy: holding a slot, queued, or waiting for the
    // child row it handed its video to.
    bool isBusy() const;
    // A child row whose video its course row is fetching: it shows that
    // transfer (as the course row's mirror row) and starts none of its own.
    bool showsCourseTransfer();
    // The row whose address request or transfer is at this video (null when none).
    static ZMVDownloadWidget *fetcherOf(quint32 courseId, quint32 fileId);
    void showWaitingLook();
    // The slot of this row goes to `other` without passing through the queue
    // (a course row handing a video to its child row, and back).
    void handSlotTo(ZMVDownloadWidget *other);
    // A bound child row is done with its video: the course row takes over
    // its slot; returns the course row, which is to go on (null when none).
    ZMVDownloadWidget *unbindCourseRow();
    ZMVDownloadWidget *releaseCourseRow();
    // A bound child row failed for good: the course row stops too.
    void failCourseRow(const QString &error);
    // The reason of a failure, shown in place of the remaining time.
    void showErrorText(const QString &text);
    // The current video failed for good: retry look (with the reason in
    // place of the remaining time when showReason), slot freed, the course
    // row of a bound child row stopped too.
    void stopOnFailure(const QString &message, bool showReason);
    // The mirror row no longer shows a transfer of this row: unless it
    // finished, it offers a new try, with the reason given (without one, this
    // row's own failure, or the cancelled download).
    void releaseMirror(const QString &reason = QString());
    bool isBoundChild() const { return m_parentRow && m_boundToParent; }
    ZMVDownloadWidget *courseRow() { return m_parentRow ? m_parentRow : this; }
    const ZMVVideoFile *currentVideoFile() const;
    quint32 currentFileId() const;
    void ensureProgressBar();
    static ZMVProgressBar *makeProgressBar(ZMVDownloadWidget *row);
    void setTitleText(const QString &text, bool error = false);
    void setCommentText(const QString &text);
    QString countedTitle() const;
    void syncMirror();
    void addFailed(quint32 fileId, const QString &reason);
    void removeFailed(quint32 fileId);
    void recordFailure(const QString &reason);
    void removePartialFile();
    void announce();
    // Gives the first waiting row that is not stopped the free slot.
    static void startFirstWaiting();
    static bool isSkipCode(QNetworkReply::NetworkError code);

    bool m_stopped = false;
    int m_currentIndex = 0;
    qint64 m_startTime = 0;
    qint64 m_lastEstimateTime = 0;
    bool m_finished = false;
    qint64 m_totalBytes = -1;
    Ui::ZMVDownloadWidget *ui;
    ZMVPageDownloads *m_page;
    ZMVPurchase m_purchase;
    ZMVDownloader *m_downloader = nullptr;
    ZMVHTTPRequest *m_request = nullptr;
    qint32 m_currentVideo = -1;       // file id of the current video, -1 when none
    QString m_targetFile;
    ZMVProgressBar *m_progressBar = nullptr;
    bool m_expanded = false;
    ZMVDownloadWidget *m_parentRow;
    bool m_boundToParent = false;
    // A course row whose current video is fetched by its child row: it holds
    // no slot meanwhile and goes on when the child row is done.
    bool m_waitingForChild = false;
    QMap<quint32, ZMVDownloadWidget *> m_childRows;
    QList<quint32> m_failedVideos;
    // Why each video of m_failedVideos failed: what its child row's retry
    // button tells.
    QMap<quint32, QString> m_failureReasons;
    ZMVDownloadWidget *m_mirrorRow = nullptr;
    // Videos this run passed over after a failure that skips them.
    QList<quint32> m_skippedThisRun;
    QString m_errorMessage;
    // Where a click of the button goes.
    enum ClickTarget { ClickNone, ClickDownload, ClickTitle };
    ClickTarget m_clickTarget = ClickNone;
    QString m_titleText;

    static QVector<ZMVDownloadWidget *> s_runningDownloads;
    static QList<ZMVDownloadWidget *> s_rows; // every row that exists
    static QQueue<ZMVDownloadWidget *> s_waitingDownloads;
    static QIcon *s_playIcon;
    static QIcon *s_retryIcon;
    static AnnounceObserver s_observer;
};

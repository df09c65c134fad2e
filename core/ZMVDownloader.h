#pragma once
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include "ZMVFileWriter.h"

// Streams one GET into a file as the bytes arrive. The GUI thread reads the
// reply into batches of up to 1 MB, handed to the writer thread
// (ZMVFileWriter) when full or 50 ms after their first byte; the end of the
// transfer is reported once every byte is in the file.
class ZMVDownloader : public QObject
{
    Q_OBJECT
public:
    explicit ZMVDownloader(QObject *parent = nullptr);
    ~ZMVDownloader() override;

    void setFileName(const QString &fileName);
    QString fileName() const;
    void download(const QString &address);
    void abort();
    // The reason the last transfer stopped because its file could not be
    // written (empty when it did not).
    QString writeError() const { return m_writeError; }
    // What the user reads when a file cannot be written into `folder`: the
    // reason for the system's error number first, then the folder.
    static QString writeErrorText(int code, const QString &folder);

signals:
    void successDownload();
    void errorDownload(QNetworkReply::NetworkError error, QString errorText);
    void progressDownload(qint64 received, qint64 total);

private slots:
    void onIdleTimeout();
    void onReadyRead();
    void onDownloadProgress(qint64 received, qint64 total);
    void finishedRequest();

private:
    // Moves what the reply holds to the file; false once the file refused
    // bytes. While the disk lags behind, the bytes stay in the reply (whose
    // bounded buffer then holds the connection back) unless `all` is set.
    bool drainReply(bool all = false);
    void failWrite();
    // Hands the gathered bytes to the writer / forgets them.
    void flushBatch();
    void dropBatch();
    // writeErrorText() for the folder of the file being written.
    QString fileErrorText(int code) const;
    void report(int serial, QNetworkReply::NetworkError error, const QString &errorText, int failure);

    QPointer<QNetworkReply> m_reply;
    QString m_fileName;
    std::shared_ptr<ZMVFileWriter::File> m_file;
    int m_serial = 0;          // transfer number: a late report of an earlier one is dropped
    bool m_unreported = false; // bytes taken since the last progress signal
    bool m_aborted = false;    // the running transfer was aborted by abort()
    bool m_keepBody = false;   // the body goes to the file (2xx status, file open)
    bool m_statusKnown = false;
    QString m_writeError;
    QByteArray m_batch; // bytes taken from the reply, not yet handed to the writer
    QTimer m_batchTimer; // hands over a batch that stopped growing
    QTimer m_idleTimer; // ends a transfer that receives nothing for too long
    QElapsedTimer m_lastData; // since the last bytes arrived
    int m_idleLimitMs = 0;
};

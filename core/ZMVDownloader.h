#pragma once
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

// Streams one GET into a file as the bytes arrive.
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

signals:
    void successDownload();
    void errorDownload(QNetworkReply::NetworkError error, QString errorText);
    void progressDownload(qint64 received, qint64 total);

private slots:
    void onReadyRead();
    void onDownloadProgress(qint64 received, qint64 total);
    void finishedRequest();

private:
    qint64 drainReply(qint64 budget = -1);

    QPointer<QNetworkReply> m_reply;
    QString m_fileName;
    QFile m_file;
    bool m_unreported = false; // bytes taken since the last progress signal
    bool m_aborted = false;    // the running transfer was aborted by abort()
};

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
    // The reason the last transfer stopped because its file could not be
    // written (empty when it did not).
    QString writeError() const { return m_writeError; }

signals:
    void successDownload();
    void errorDownload(QNetworkReply::NetworkError error, QString errorText);
    void progressDownload(qint64 received, qint64 total);

private slots:
    void onReadyRead();
    void onDownloadProgress(qint64 received, qint64 total);
    void finishedRequest();

private:
    // Moves what the reply holds into the file; false once the file refused
    // bytes (the transfer is then being stopped).
    bool drainReply();
    void failWrite();
    QString writeErrorText() const;

    QPointer<QNetworkReply> m_reply;
    QString m_fileName;
    QFile m_file;
    bool m_unreported = false; // bytes taken since the last progress signal
    bool m_keepBody = false;   // the body goes to the file (2xx status, file open)
    bool m_statusKnown = false;
    QString m_writeError;
    QByteArray m_piece;        // read buffer, kept between pieces
};

#include "ZMVDownloader.h"
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"

namespace {
const qint64 kPieceSize = 4096;
// What the network layer may hold for one reply before it waits for us, and
// what one pass of the event loop moves into the file: a fast transfer then
// neither piles up in memory nor keeps the GUI thread in one long loop.
const qint64 kReadBufferSize = 4 * 1024 * 1024;
const qint64 kDrainBudget = 1024 * 1024;

// Whether the reply's status allows its body into the file: a 2xx, or no
// HTTP status at all (not an HTTP transfer, or no headers seen yet).
bool statusAccepted(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    const int code = status.toInt();
    return code >= 200 && code < 300;
}
} // namespace

ZMVDownloader::ZMVDownloader(QObject *parent) : QObject(parent) {}

ZMVDownloader::~ZMVDownloader()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_reply) {
        // The reply is not aborted: it finishes on its own and frees itself.
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isFinished())
            m_reply->deleteLater();
        else
            connect(m_reply, &QNetworkReply::finished, m_reply.data(), &QObject::deleteLater);
    }
}

void ZMVDownloader::setFileName(const QString &fileName) { m_fileName = fileName; }
QString ZMVDownloader::fileName() const { return m_fileName; }

void ZMVDownloader::download(const QString &address)
{
    // One transfer at a time: a transfer still running is dropped unreported,
    // so two replies never write into the same file.
    if (m_reply) {
        QNetworkReply *previous = m_reply;
        m_reply = nullptr;
        disconnect(previous, nullptr, this, nullptr);
        previous->abort();
        previous->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
    m_unreported = false;

    // The address comes as the service or the page gave it, already encoded.
    QNetworkRequest request(QUrl::fromEncoded(address.toLatin1()));
    // A redirect is not followed: it ends the transfer as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A transfer that receives nothing for that long fails; a long download
    // that keeps receiving runs to its end.
    request.setTransferTimeout(requestTimeoutMs());
    m_aborted = false;
    m_reply = ZMVHTTPRequest::networkManager()->get(request);
    m_reply->setReadBufferSize(kReadBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZMVDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ZMVDownloader::onDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &ZMVDownloader::finishedRequest);

    if (!m_fileName.isEmpty()) {
        m_file.setFileName(m_fileName);
        // A file that cannot be opened leaves the bytes dropped; the caller
        // finds out by checking the file.
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
}

void ZMVDownloader::abort()
{
    if (m_reply) {
        m_aborted = true;
        m_reply->abort();
    }
}

// Moves what the reply holds into the file, in pieces of at most 4096 bytes,
// at most `budget` bytes (no limit when negative). Returns the result of the
// last read (0 when everything was taken).
qint64 ZMVDownloader::drainReply(qint64 budget)
{
    const bool keep = m_file.isOpen() && statusAccepted(m_reply);
    char buffer[kPieceSize];
    qint64 read = 0;
    qint64 taken = 0;
    bool moved = false;
    while ((budget < 0 || taken < budget) && (read = m_reply->read(buffer, kPieceSize)) > 0) {
        moved = true;
        taken += read;
        if (keep)
            m_file.write(buffer, read);
    }
    if (moved) {
        m_unreported = true;
        if (keep)
            m_file.flush();
    }
    return read;
}

// The network layer reports progress at most every 100 ms: the bytes are
// taken as soon as they arrive, so that a fast transfer never piles up in memory.
void ZMVDownloader::onReadyRead()
{
    if (!m_reply || m_reply->bytesAvailable() <= 0)
        return;
    drainReply(kDrainBudget);
    // The rest waits for the next pass of the event loop.
    if (m_reply && m_reply->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ZMVDownloader::onReadyRead, Qt::QueuedConnection);
}

void ZMVDownloader::onDownloadProgress(qint64 received, qint64 total)
{
    if (!m_reply)
        return;
    if (m_reply->bytesAvailable() > 0)
        drainReply(kDrainBudget);
    // Only a notification that brought bytes is reported.
    if (!m_unreported)
        return;
    m_unreported = false;
    emit progressDownload(received, total);
}

void ZMVDownloader::finishedRequest()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply) {
        if (reply)
            reply->deleteLater();
        return;
    }

    QNetworkReply::NetworkError error = reply->error();
    QString errorText = reply->errorString();
    // Cancelled without abort(): the transfer ran out of time.
    if (error == QNetworkReply::OperationCanceledError && !m_aborted)
        error = QNetworkReply::TimeoutError;
    if (reply->bytesAvailable() > 0)
        drainReply();
    m_reply = nullptr;
    if (m_file.isOpen())
        m_file.close();

    // Without redirect following, a 3xx ends without a network error: its body
    // is not the file, so the transfer fails.
    if (error == QNetworkReply::NoError && !statusAccepted(reply)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        error = (status >= 300 && status < 400) ? QNetworkReply::ProtocolUnknownError
                                                 : QNetworkReply::UnknownContentError;
        errorText = tr("Le serveur a répondu par le statut HTTP %1 au lieu du fichier.").arg(status);
    }
    reply->deleteLater();

    if (error != QNetworkReply::NoError)
        emit errorDownload(error, errorText);
    else
        emit successDownload();
}

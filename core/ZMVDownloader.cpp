#include "ZMVDownloader.h"
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include "ZMVHTTPRequest.h"

namespace {
// What the network layer may hold for one reply before it waits for us: a
// fast transfer never piles up in memory, and each pass of the event loop
// takes everything that arrived in one read.
const qint64 kReadBufferSize = 4 * 1024 * 1024;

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
    m_statusKnown = false;
    m_keepBody = false;
    m_writeError.clear();

    if (!m_fileName.isEmpty()) {
        m_file.setFileName(m_fileName);
        // Unbuffered: each piece goes to the file in one write, without a
        // copy into a buffer of our own.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            // Nothing is fetched into a file that cannot be written; the
            // failure arrives like any other, after the caller's call returns.
            m_writeError = writeErrorText();
            QMetaObject::invokeMethod(this, [this] {
                if (!m_reply && !m_writeError.isEmpty())
                    emit errorDownload(QNetworkReply::UnknownContentError, m_writeError);
            }, Qt::QueuedConnection);
            return;
        }
    }

    // The address comes as the service or the page gave it, already encoded.
    QNetworkRequest request(QUrl::fromEncoded(address.toLatin1()));
    // A redirect is not followed: it ends the transfer as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_reply = ZMVHTTPRequest::networkManager()->get(request);
    m_reply->setReadBufferSize(kReadBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZMVDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ZMVDownloader::onDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &ZMVDownloader::finishedRequest);
}

void ZMVDownloader::abort()
{
    if (m_reply)
        m_reply->abort();
}

QString ZMVDownloader::writeErrorText() const
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_fileName).absolutePath());
    return tr("Impossible d'écrire dans le dossier \"%1\" : %2").arg(folder, m_file.errorString());
}

// Moves everything the reply holds into the file with one read and one write
// (the file is unbuffered).
bool ZMVDownloader::drainReply()
{
    if (!m_statusKnown) {
        // The status is known once the first bytes of the body are here.
        m_statusKnown = true;
        m_keepBody = m_file.isOpen() && statusAccepted(m_reply);
    }
    // One read of exactly what is there into a buffer kept from piece to
    // piece: no allocation and no growing copy per piece.
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return true;
    if (m_piece.size() < available)
        m_piece.resize(available);
    const qint64 read = m_reply->read(m_piece.data(), available);
    if (read <= 0)
        return true;
    m_unreported = true;
    if (m_keepBody && m_file.write(m_piece.constData(), read) != read)
        return false;
    return true;
}

// Stops the transfer at once: a file that refuses bytes (a full disk, a
// folder without write permission) would only waste the rest.
void ZMVDownloader::failWrite()
{
    m_writeError = writeErrorText();
    m_keepBody = false;
    if (m_reply)
        m_reply->abort();
}

void ZMVDownloader::onReadyRead()
{
    if (!m_reply || m_reply->bytesAvailable() <= 0)
        return;
    if (!drainReply())
        failWrite();
}

void ZMVDownloader::onDownloadProgress(qint64 received, qint64 total)
{
    if (!m_reply)
        return;
    if (m_reply->bytesAvailable() > 0 && !drainReply()) {
        failWrite();
        return;
    }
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
    if (m_writeError.isEmpty() && reply->bytesAvailable() > 0 && !drainReply())
        m_writeError = writeErrorText();
    m_reply = nullptr;
    if (m_file.isOpen())
        m_file.close();
    m_piece = QByteArray();
    // The file refused bytes: that is the failure, whatever the network said.
    if (!m_writeError.isEmpty()) {
        error = QNetworkReply::UnknownContentError;
        errorText = m_writeError;
    }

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

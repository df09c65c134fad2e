#include "ZMVDownloader.h"
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <utility>
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"

namespace {
// What the network layer may hold for one reply before it waits for us: a
// fast transfer never piles up in memory, and each pass of the event loop
// takes everything that arrived in one read.
const qint64 kReadBufferSize = 4 * 1024 * 1024;
const qint64 kPieceSize = 256 * 1024;
// Bytes gathered before they go to the writer in one piece: each hand-over
// wakes the writer thread, and the network layer delivers a few dozen
// kilobytes at a time.
const qint64 kBatchSize = 1024 * 1024;
// How long a smaller batch may wait for more bytes (a slow transfer).
const int kBatchDelayMs = 50;
// Bytes that may wait for the disk before the reading pauses.
const qint64 kWriteBacklog = 16 * 1024 * 1024;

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

ZMVDownloader::ZMVDownloader(QObject *parent) : QObject(parent)
{
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchDelayMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &ZMVDownloader::flushBatch);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &ZMVDownloader::onIdleTimeout);
}

ZMVDownloader::~ZMVDownloader()
{
    if (m_file)
        ZMVFileWriter::close(m_file, nullptr);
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
    ++m_serial;
    if (m_reply) {
        QNetworkReply *previous = m_reply;
        m_reply = nullptr;
        disconnect(previous, nullptr, this, nullptr);
        previous->abort();
        previous->deleteLater();
    }
    if (m_file)
        ZMVFileWriter::close(std::exchange(m_file, nullptr), nullptr);
    m_idleTimer.stop();
    m_unreported = false;
    m_statusKnown = false;
    m_keepBody = false;
    m_writeError.clear();
    dropBatch();

    // Nothing goes to a web service refused as insecure, files and images included.
    if (ZMVHTTPRequest::isOnRefusedService(address)) {
        const int serial = m_serial;
        QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    if (serial == m_serial)
                        emit errorDownload(QNetworkReply::ProtocolUnknownError,
                                           tr("Adresse non sécurisée : rien n'a été envoyé."));
                },
                Qt::QueuedConnection);
        return;
    }

    if (!m_fileName.isEmpty()) {
        int reason = 0;
        QPointer<ZMVDownloader> guard(this);
        m_file = ZMVFileWriter::open(m_fileName, kWriteBacklog, [guard] {
            if (guard)
                guard->onReadyRead();
        }, &reason);
        if (!m_file) {
            // Nothing is fetched into a file that cannot be written; the
            // failure arrives like any other, after the caller's call returns.
            m_writeError = fileErrorText(reason);
            const int serial = m_serial;
            QMetaObject::invokeMethod(this, [this, serial] {
                if (serial == m_serial)
                    emit errorDownload(QNetworkReply::UnknownContentError, m_writeError);
            }, Qt::QueuedConnection);
            return;
        }
    }

    // The address comes as the service or the page gave it, already encoded.
    QNetworkRequest request(QUrl::fromEncoded(address.toLatin1()));
    // A redirect is not followed: it ends the transfer as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_aborted = false;
    m_reply = ZMVHTTPRequest::networkManager()->get(request);
    // A transfer that receives nothing for that long fails; a long download
    // that keeps receiving runs to its end. (The network layer's own limit
    // would post an event at every piece received.)
    m_idleLimitMs = requestTimeoutMs();
    m_lastData.start();
    m_idleTimer.start(m_idleLimitMs);
    m_reply->setReadBufferSize(kReadBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZMVDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ZMVDownloader::onDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &ZMVDownloader::finishedRequest);
}

void ZMVDownloader::abort()
{
    if (m_reply) {
        m_aborted = true;
        m_reply->abort();
    }
}

QString ZMVDownloader::fileErrorText(int code) const
{
    return writeErrorText(code, QFileInfo(m_fileName).absolutePath());
}

QString ZMVDownloader::writeErrorText(int code, const QString &folder)
{
    QString reason;
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        reason = tr("espace disque insuffisant");
        break;
    case EFBIG:
        reason = tr("fichier trop volumineux pour ce disque");
        break;
    case EACCES:
    case EPERM:
        reason = tr("écriture non autorisée");
        break;
    case EROFS:
        reason = tr("disque en lecture seule");
        break;
    case ENOTDIR:
    case EEXIST:
        reason = tr("un fichier occupe la place du dossier");
        break;
    case EISDIR:
        reason = tr("un dossier occupe la place du fichier");
        break;
    case ENOENT:
        reason = tr("dossier introuvable");
        break;
    case ENAMETOOLONG:
        reason = tr("nom de fichier trop long");
        break;
    case EIO:
        reason = tr("erreur d'accès au disque");
        break;
    case EMFILE:
    case ENFILE:
        reason = tr("trop de fichiers ouverts");
        break;
    default:
        reason = tr("écriture impossible (code %1)").arg(code);
        break;
    }
    // The reason first: a long folder is what may be cut off.
    return tr("Erreur - %1 (dossier : %2)").arg(reason, QDir::toNativeSeparators(folder));
}

// Hands what the reply holds to the writer.
bool ZMVDownloader::drainReply(bool all)
{
    if (!m_statusKnown) {
        // The status is known once the first bytes of the body are here.
        m_statusKnown = true;
        m_keepBody = m_file && statusAccepted(m_reply);
    }
    if (m_keepBody && m_file->failure() != 0)
        return false;
    if (m_keepBody && !all && m_file->backlogged())
        return true; // the writer calls onReadyRead again once it caught up
    while (m_reply->bytesAvailable() > 0) {
        if (!m_keepBody) {
            if (m_reply->read(kPieceSize).isEmpty())
                break;
            m_unreported = true;
            continue;
        }
        // The bytes go into the batch buffer, one the writer already gave
        // back when it can.
        if (m_batch.capacity() < kBatchSize)
            m_batch = ZMVFileWriter::spareBuffer(m_file, kBatchSize);
        const qint64 held = m_batch.size();
        const qint64 wanted = qMin(m_reply->bytesAvailable(), kBatchSize - held);
        m_batch.resize(held + wanted);
        const qint64 got = m_reply->read(m_batch.data() + held, wanted);
        m_batch.resize(held + qMax(got, qint64(0)));
        if (got <= 0)
            break;
        m_unreported = true;
        if (m_batch.size() >= kBatchSize)
            flushBatch();
        else if (!m_batchTimer.isActive())
            m_batchTimer.start();
    }
    return true;
}

void ZMVDownloader::flushBatch()
{
    m_batchTimer.stop();
    if (m_file && !m_batch.isEmpty())
        ZMVFileWriter::write(m_file, std::exchange(m_batch, QByteArray()));
}

void ZMVDownloader::dropBatch()
{
    m_batchTimer.stop();
    m_batch = QByteArray();
}

// Stops the transfer at once: a file that refuses bytes (a full disk, a
// folder without write permission) would only waste the rest.
void ZMVDownloader::failWrite()
{
    m_writeError = fileErrorText(m_file ? m_file->failure() : 0);
    m_keepBody = false;
    dropBatch();
    if (m_reply)
        m_reply->abort();
}

void ZMVDownloader::onIdleTimeout()
{
    if (!m_reply)
        return;
    const qint64 idle = m_lastData.elapsed();
    if (idle < m_idleLimitMs) {
        m_idleTimer.start(int(m_idleLimitMs - idle));
        return;
    }
    // Not through abort(): the end is reported as a time-out.
    m_reply->abort();
}

void ZMVDownloader::onReadyRead()
{
    if (!m_reply)
        return;
    m_lastData.restart();
    if (m_reply->bytesAvailable() <= 0)
        return;
    if (!drainReply())
        failWrite();
}

void ZMVDownloader::onDownloadProgress(qint64 received, qint64 total)
{
    if (!m_reply)
        return;
    m_lastData.restart();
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

    m_idleTimer.stop();
    QNetworkReply::NetworkError error = reply->error();
    QString errorText = reply->errorString();
    // Cancelled without abort(): the transfer ran out of time.
    if (error == QNetworkReply::OperationCanceledError && !m_aborted && m_writeError.isEmpty())
        error = QNetworkReply::TimeoutError;
    if (m_writeError.isEmpty() && reply->bytesAvailable() > 0 && !drainReply(true))
        m_writeError = fileErrorText(m_file->failure());
    // Every byte taken goes to the file before it is closed.
    if (m_writeError.isEmpty())
        flushBatch();
    dropBatch();
    m_reply = nullptr;

    // Without redirect following, a 3xx ends without a network error: its body
    // is not the file, so the transfer fails.
    if (error == QNetworkReply::NoError && !statusAccepted(reply)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        error = (status >= 300 && status < 400) ? QNetworkReply::ProtocolUnknownError
                                                 : QNetworkReply::UnknownContentError;
        errorText = tr("Le serveur a répondu par le statut HTTP %1 au lieu du fichier.").arg(status);
    }
    reply->deleteLater();

    // The end is reported once the file holds every byte and is closed.
    const int serial = m_serial;
    if (m_file) {
        QPointer<ZMVDownloader> guard(this);
        ZMVFileWriter::close(std::exchange(m_file, nullptr), [guard, serial, error, errorText](int failure) {
            if (guard)
                guard->report(serial, error, errorText, failure);
        });
        return;
    }
    report(serial, error, errorText, 0);
}

void ZMVDownloader::report(int serial, QNetworkReply::NetworkError error, const QString &errorText, int failure)
{
    if (serial != m_serial)
        return;
    // The file refused bytes: that is the failure, whatever the network said.
    if (m_writeError.isEmpty() && failure)
        m_writeError = fileErrorText(failure);
    if (!m_writeError.isEmpty())
        emit errorDownload(QNetworkReply::UnknownContentError, m_writeError);
    else if (error != QNetworkReply::NoError)
        emit errorDownload(error, errorText);
    else
        emit successDownload();
}

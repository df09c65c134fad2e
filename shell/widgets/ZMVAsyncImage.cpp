/*
 * Turns a web address into a button icon, from the cache folder when the file is there and
 * otherwise through a download. setUrl() first drops any download under way, then shows a file at
 * once or reserves a partial file and starts a downloader. Success moves that file to its cache
 * name and shows it; failure removes it and leaves the icon alone.
 */
#include "ZMVAsyncImage.h"
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryFile>
#include "ZMVDownloader.h"
#include "ZMVPaths.h"

ZMVAsyncImage::ZMVAsyncImage(QWidget *parent)
    : QPushButton(parent),
      m_defaultPicture(QStringLiteral(":/ZMVMainWindow/Resources/defaut.jpg"))
{
    setStyleSheet(QStringLiteral("border:0;"));
}

ZMVAsyncImage::~ZMVAsyncImage()
{
    dropDownload();
    delete m_plugin;
}

void ZMVAsyncImage::setDrawingPlugin(DrawingPlugin *plugin)
{
    // Setting the same plug-in again must not delete it and keep the dead pointer.
    if (plugin == m_plugin)
        return;
    delete m_plugin;
    m_plugin = plugin;
}

QString ZMVAsyncImage::cacheFileName(const QString &url)
{
    // For "a/b.png" the last slash is at 1, so mid(2) gives "b.png"; without a slash, -1 + 1 takes
    // the whole text.
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString ZMVAsyncImage::reserveCacheDownload(const QString &fileName)
{
    QDir().mkpath(cacheFolder());
    QTemporaryFile file(cacheFolder() + QLatin1Char('/') + fileName + QStringLiteral(".XXXXXX.part"));
    // The X's become a unique part, so two downloads of one picture never write to the same file.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

void ZMVAsyncImage::storeCacheDownload(const QString &downloadPath, const QString &cachePath)
{
    // rename() never replaces an existing file: the first complete copy wins.
    if (!QFile::exists(cachePath))
        QFile::rename(downloadPath, cachePath);
    // After a successful rename nothing has this name any more; otherwise the surplus copy goes.
    QFile::remove(downloadPath);
}

void ZMVAsyncImage::setUrl(const QString &url)
{
    dropDownload();
    m_cacheFileName = cacheFileName(url);
    if (m_cacheFileName.isEmpty()) {
        setImage(m_defaultPicture);
        return;
    }
    const QString path = cacheFolder() + QLatin1Char('/') + m_cacheFileName;
    if (QFile::exists(path)) {
        setImage(path);
        return;
    }

    m_downloadPath = reserveCacheDownload(m_cacheFileName);
    if (m_downloadPath.isEmpty())
        return;
    m_download = new ZMVDownloader();
    connect(m_download, &ZMVDownloader::successDownload, this, &ZMVAsyncImage::onSuccessDownload);
    connect(m_download, &ZMVDownloader::errorDownload, this, &ZMVAsyncImage::onErrorDownload);
    m_download->setFileName(m_downloadPath);
    m_download->download(url);
}

void ZMVAsyncImage::setImage(const QString &path)
{
    setText(QString());
    QPixmap picture;
    if (!picture.load(path)) {
        picture.load(m_defaultPicture);
        // A path starting with ":" is a built-in resource; any other unreadable file goes, so a
        // later setUrl() can fetch it again.
        if (!path.startsWith(QLatin1Char(':')))
            QFile::remove(path);
    }
    picture = picture.scaled(iconSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (m_plugin)
        m_plugin->draw(picture);
    setIcon(QIcon(picture));
}

void ZMVAsyncImage::onSuccessDownload()
{
    if (sender() != m_download)
        return;
    // Its signal is still being delivered, so it cannot be deleted here directly.
    m_download->deleteLater();
    m_download = nullptr;
    const QString path = cacheFolder() + QLatin1Char('/') + m_cacheFileName;
    storeCacheDownload(m_downloadPath, path);
    m_downloadPath.clear();
    setImage(path);
}

void ZMVAsyncImage::onErrorDownload(QNetworkReply::NetworkError, QString)
{
    if (sender() != m_download)
        return;
    // The button keeps what it showed; the partial file is not kept.
    dropDownload();
}

void ZMVAsyncImage::dropDownload()
{
    if (m_download) {
        // Disconnected first, so that nothing abort() emits can come back into this object's
        // slots.
        disconnect(m_download, nullptr, this, nullptr);
        m_download->abort();
        m_download->deleteLater();
        m_download = nullptr;
    }
    if (!m_downloadPath.isEmpty()) {
        QFile::remove(m_downloadPath);
        m_downloadPath.clear();
    }
}

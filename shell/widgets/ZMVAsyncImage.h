#pragma once
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QString>

class ZMVDownloader;

// Flat button showing a picture given by its web address. The picture is
// fetched once into the per-language image cache and read from there later;
// an unreadable cached file is thrown away and the default picture shown.
class ZMVAsyncImage : public QPushButton
{
    Q_OBJECT
public:
    // Paints over the scaled picture before it becomes the icon.
    class DrawingPlugin
    {
    public:
        virtual ~DrawingPlugin() = default;
        virtual void draw(QPixmap &picture) = 0;
    };

    explicit ZMVAsyncImage(QWidget *parent = nullptr);
    ~ZMVAsyncImage() override;

    // The image owns the plug-in from now on.
    void setDrawingPlugin(DrawingPlugin *plugin);
    void setUrl(const QString &url);
    void setImage(const QString &path);

    // Image cache shared with the software tiles.
    // The cache name of an address: its last segment, or an empty text when that
    // segment cannot name a file of the cache ("", "." or "..").
    static QString cacheFileName(const QString &url);
    // A fresh, reserved file in the cache folder that a download writes into.
    static QString reserveCacheDownload(const QString &fileName);
    // Moves a finished download to its cache name. When another download stored
    // the same name first, that file is kept and this one discarded.
    static void storeCacheDownload(const QString &downloadPath, const QString &cachePath);

private slots:
    void onSuccessDownload();
    void onErrorDownload(QNetworkReply::NetworkError error, QString errorText);

private:
    void dropDownload();

    QPointer<ZMVDownloader> m_download;
    QString m_cacheFileName;
    QString m_defaultPicture;
    DrawingPlugin *m_plugin = nullptr;
    QString m_downloadPath;
};

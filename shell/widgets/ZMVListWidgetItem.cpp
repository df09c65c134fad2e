/*
 * Paints each tile as two ready pixmaps, normal and hover, and swaps them as the item's icon.
 * setImageUrl() takes the picture from the cache or starts a download whose end slot builds the
 * tiles. The video count comes from a static set of courses that counting uses up, so a generation
 * number tells each tile whether it has already counted the current set. setPurchases() must
 * therefore come before the tiles are built or refreshed.
 */
#include "ZMVListWidgetItem.h"
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include "ZMVAsyncImage.h"
#include "ZMVDownloader.h"
#include "ZMVPaths.h"

namespace {
const QString kDefaultPicture = QStringLiteral(":/ZMVMainWindow/Resources/defaut.jpg");
}

QMap<qint32, ZMVPurchase> ZMVListWidgetItem::s_purchases;
// Starts above the 0 of a new tile's m_countedGeneration, so a tile that has not counted yet is
// always due.
quint64 ZMVListWidgetItem::s_purchasesGeneration = 1;
ZMVListWidgetItem *ZMVListWidgetItem::s_hovered = nullptr;

// Passing the view puts the item in the list at once. The item text stays empty because the title
// is painted into the picture.
ZMVListWidgetItem::ZMVListWidgetItem(const QString &title, uint id, QListWidget *view)
    : QObject(nullptr), QListWidgetItem(QString(), view, QListWidgetItem::Type),
      m_list(view), m_title(title), m_id(id)
{
}

ZMVListWidgetItem::~ZMVListWidgetItem()
{
    // The static pointer would otherwise dangle, and the next setHovered() or clearHover() would
    // use a deleted tile.
    if (s_hovered == this)
        s_hovered = nullptr;
    dropDownload();
    delete m_normalPicture;
    delete m_hoverPicture;
}

uint ZMVListWidgetItem::id() const
{
    return m_id;
}

void ZMVListWidgetItem::setImageUrl(const QString &url)
{
    // The running download of this very address will draw the tile when it ends.
    const bool sameDownload = m_download && url == m_imageUrl;
    // A download for another address must not finish later and draw its picture on this tile.
    if (!sameDownload)
        dropDownload();
    m_imageUrl = url;
    setIcon(QIcon(kDefaultPicture));
    if (sameDownload)
        return;

    m_fileName = ZMVAsyncImage::cacheFileName(url);
    // Without a cache name there is nowhere to store a download, so the tile is built from the
    // default picture.
    if (m_fileName.isEmpty()) {
        buildTiles(kDefaultPicture);
        return;
    }
    const QString path = cacheFolder() + QLatin1Char('/') + m_fileName;
    if (QFile::exists(path)) {
        buildTiles(path);
        return;
    }

    m_downloadPath = ZMVAsyncImage::reserveCacheDownload(m_fileName);
    // No path was reserved, so no download starts and the tile keeps the plain default icon.
    if (m_downloadPath.isEmpty())
        return;
    m_download = new ZMVDownloader();
    // m_download is set and both signals are connected before download() runs, because the slots
    // compare sender() with it.
    connect(m_download, &ZMVDownloader::successDownload, this, &ZMVListWidgetItem::onSuccessDownload);
    connect(m_download, &ZMVDownloader::errorDownload, this, &ZMVListWidgetItem::onErrorDownload);
    m_download->setFileName(m_downloadPath);
    m_download->download(url);
}

void ZMVListWidgetItem::onSuccessDownload()
{
    if (sender() != m_download)
        return;
    // Deleted later, since this slot is still running inside a signal of that object.
    m_download->deleteLater();
    m_download = nullptr;
    const QString path = cacheFolder() + QLatin1Char('/') + m_fileName;
    ZMVAsyncImage::storeCacheDownload(m_downloadPath, path);
    m_downloadPath.clear();
    buildTiles(path);
}

void ZMVListWidgetItem::onErrorDownload(QNetworkReply::NetworkError, QString)
{
    if (sender() != m_download)
        return;
    // The default icon stays; the partial file is not kept.
    dropDownload();
}

void ZMVListWidgetItem::dropDownload()
{
    if (m_download) {
        // Disconnected before abort(), so that a signal caused by the abort cannot come back into
        // the slots.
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

void ZMVListWidgetItem::buildTiles(const QString &path)
{
    const QColor frameColor(52, 52, 52);
    delete m_normalPicture;
    delete m_hoverPicture;
    // The hover picture is composed now too, which also counts the videos and may hide the tile
    // before the pointer ever reaches it.
    m_normalPicture = new QPixmap(composeTile(path, frameColor, false));
    m_hoverPicture = new QPixmap(composeTile(path, frameColor, true));
    setIcon(QIcon(*m_normalPicture));
}

// Paints the picture stretched to 100 by 100 at (1, 1), the frame around it on pixels 0 to 101,
// and the title below. With hover it adds the veil and count, and sets the item's hidden state as
// a side effect.
QPixmap ZMVListWidgetItem::composeTile(const QString &path, const QColor &frameColor, bool hover)
{
    QPixmap tile(102, 127);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);

    QPixmap image(path);
    // A file that is absent or not readable as an image falls back to the default picture.
    if (image.isNull())
        image.load(kDefaultPicture);
    painter.drawPixmap(1, 1, image.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    painter.setPen(QPen(frameColor, 1));
    painter.drawRect(0, 0, 101, 101);

    // Rounded look: soften the four corners of the frame.
    const QPoint corners[] = { QPoint(0, 0), QPoint(0, 101), QPoint(101, 0), QPoint(101, 101) };
    // Black first replaces the frame colour, then the frame colour at half opacity goes over it:
    // 52 becomes 0, then about 26, a darker corner.
    painter.setPen(QPen(Qt::black, 1));
    for (const QPoint &corner : corners)
        painter.drawPoint(corner);
    painter.setOpacity(0.5);
    painter.setPen(QPen(frameColor, 1));
    for (const QPoint &corner : corners)
        painter.drawPoint(corner);
    painter.setOpacity(1.0);

    // A title of 15 characters still gets 9 points; from 16 on it drops to 7.
    QFont titleFont(QStringLiteral("Arial"), m_title.length() > 15 ? 7 : 9);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 103), QPoint(101, 127)), Qt::AlignCenter, m_title);

    if (hover) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(1, 1, 100, 100, QColor(0, 0, 0, 220));
        painter.setFont(QFont(QStringLiteral("Arial"), 9, QFont::Normal));
        painter.setPen(QColor(254, 254, 254));
        // -1 means not counted yet. Counting consumes the courses, so a known count is reused and
        // not computed again.
        if (m_count == -1)
            m_count = videoCount();
        QString text;
        if (m_count == 1)
            text = QStringLiteral("1 ") + tr("vidéo");
        else if (m_count == 0)
            text = QStringLiteral("0 ") + tr("vidéo");
        else
            text = QString::number(m_count) + QLatin1Char(' ') + tr("vidéos");
        painter.drawText(QRect(1, 1, 100, 100), Qt::AlignCenter, text);
        // Runs at each rebuild, so a tile hidden at 0 comes back once refreshCount() finds videos.
        setHidden(m_count == 0);
    }
    return tile;
}

// Adds up the visible videos with a path in the courses that list this software. For a course with
// three such videos listing ids 5 and 9, tile 5 counts 3 and leaves 9 in the list; tile 9 then
// counts 3 and the course is erased.
int ZMVListWidgetItem::videoCount()
{
    // Each software takes itself out of the courses it counted, so that the
    // tiles of one page walk every course once per software it lists.
    m_countedGeneration = s_purchasesGeneration;
    int count = 0;
    for (auto it = s_purchases.begin(); it != s_purchases.end();) {
        ZMVPurchase &course = it.value();
        if (!course.softwareIDs.contains(quint32(m_id))) {
            ++it;
            continue;
        }
        for (const ZMVVideoFile &video : std::as_const(course.files)) {
            if (!video.hidden && !video.ZMVPath.isEmpty())
                ++count;
        }
        // Removes repeated ids as well, so a course listing this software twice is still counted
        // once.
        course.softwareIDs.removeAll(quint32(m_id));
        if (course.softwareIDs.isEmpty())
            it = s_purchases.erase(it);
        else
            ++it;
    }
    return count;
}

void ZMVListWidgetItem::refreshCount()
{
    // A tile counts once per set of courses: a second walk would find its
    // courses already consumed.
    if (m_countedGeneration == s_purchasesGeneration)
        return;
    const int count = videoCount();
    if (count != m_count) {
        // Stored before the rebuild, so composeTile() takes this number instead of walking the
        // courses again. During a running download the rebuild waits for its end.
        m_count = count;
        setImageUrl(m_imageUrl);
    }
}

void ZMVListWidgetItem::setHovered()
{
    if (s_hovered && s_hovered != this)
        s_hovered->showNormalPicture();
    // No pictures exist until the first buildTiles(), for example while the first download runs.
    if (m_hoverPicture && !m_hoverPicture->isNull())
        setIcon(QIcon(*m_hoverPicture));
    else
        setIcon(QIcon(kDefaultPicture));
    s_hovered = this;
}

void ZMVListWidgetItem::clearHover()
{
    // Only the picture changes back; s_hovered stays set, so hoveredTile() still returns the last
    // tile entered.
    if (s_hovered)
        s_hovered->showNormalPicture();
}

ZMVListWidgetItem *ZMVListWidgetItem::hoveredTile()
{
    return s_hovered;
}

void ZMVListWidgetItem::setPurchases(const QMap<qint32, ZMVPurchase> &purchases)
{
    // The tiles consume this copy, and the caller's map keeps its ids. Nothing is redrawn here:
    // the new generation only makes refreshCount() count again.
    s_purchases = purchases;
    ++s_purchasesGeneration;
}

void ZMVListWidgetItem::showNormalPicture()
{
    if (m_normalPicture && !m_normalPicture->isNull())
        setIcon(QIcon(*m_normalPicture));
    else
        setIcon(QIcon(kDefaultPicture));
}

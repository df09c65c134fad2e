#include "ZMVVideoFrame.h"

#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cstring>

namespace {

// A picture whose buffer is written by libVLC or complete, by slot.
enum SlotState : char { Free = 0, Locked, Written };

// libVLC identifies a picture by the pointer lock() returned: the slot's
// index plus one, so that no picture is a null pointer.
void *pictureId(int slot)
{
    return reinterpret_cast<void *>(quintptr(slot + 1));
}

int slotOf(void *picture)
{
    return int(reinterpret_cast<quintptr>(picture)) - 1;
}

} // namespace

ZMVVideoFrame::ZMVVideoFrame(QWidget *parent)
    : QWidget(parent)
{
    // Every pixel is painted: the picture and black bars.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    rememberLargestUsefulSize();
}

ZMVVideoFrame::~ZMVVideoFrame()
{
    releaseMedia();
}

void ZMVVideoFrame::releaseMedia()
{
    if (m_media)
        libvlc_media_release(m_media);
    m_media = nullptr;
}

void ZMVVideoFrame::attach(libvlc_media_player_t *mediaPlayer, libvlc_media_t *media)
{
    releaseMedia();
    if (media) {
        libvlc_media_retain(media);
        m_media = media;
    }
    if (!mediaPlayer)
        return;
    libvlc_video_set_callbacks(mediaPlayer, &ZMVVideoFrame::lockCallback, &ZMVVideoFrame::unlockCallback,
                               &ZMVVideoFrame::displayCallback, this);
    libvlc_video_set_format_callbacks(mediaPlayer, &ZMVVideoFrame::formatCallback,
                                      &ZMVVideoFrame::cleanupCallback);
}

void ZMVVideoFrame::reset()
{
    {
        QMutexLocker locker(&m_lock);
        m_newest = -1;
        m_fresh = false;
    }
    m_shown = QImage();
    m_received = 0;
    m_painted = 0;
    update();
}

QSize ZMVVideoFrame::frameSize() const
{
    QMutexLocker locker(&m_lock);
    return m_newest >= 0 ? m_slots[m_newest].size() : QSize();
}

QImage ZMVVideoFrame::currentFrame() const
{
    QMutexLocker locker(&m_lock);
    if (m_newest < 0)
        return QImage();
    return m_slots[m_newest].copy(); // a deep copy: the buffer goes back to libVLC
}

QRect ZMVVideoFrame::fitRect(const QSize &frame, const QSize &area)
{
    if (frame.isEmpty() || area.isEmpty())
        return QRect();
    const QSize fitted = frame.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

// ---------------------------------------------------------------- GUI thread

void ZMVVideoFrame::paintEvent(QPaintEvent *event)
{
    m_updatePosted = false;
    {
        QMutexLocker locker(&m_lock);
        if (m_newest >= 0 && (m_fresh || m_shown.isNull())) {
            // A shallow copy: libVLC gets this buffer again only once the copy is gone.
            m_shown = m_slots[m_newest];
            if (m_fresh)
                ++m_painted;
            m_fresh = false;
        } else if (m_newest < 0) {
            m_shown = QImage();
        }
    }

    QPainter painter(this);
    const QRect target = fitRect(m_shown.size(), size());
    if (target.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // Black bars around the picture, then the picture.
    const QRegion bars = QRegion(rect()).subtracted(QRegion(target));
    for (const QRect &bar : bars)
        painter.fillRect(bar, Qt::black);
    if (target.size() != m_shown.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_shown);
}

void ZMVVideoFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rememberLargestUsefulSize();
}

void ZMVVideoFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rememberLargestUsefulSize();
}

void ZMVVideoFrame::rememberLargestUsefulSize()
{
    // The picture is never drawn larger than the screen that shows it.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    m_maxWidth = pixels.width();
    m_maxHeight = pixels.height();
}

// ---------------------------------------------------------------- libVLC's threads

unsigned ZMVVideoFrame::formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                                       unsigned *pitches, unsigned *lines)
{
    auto *frame = static_cast<ZMVVideoFrame *>(*opaque);
    if (*width == 0 || *height == 0)
        return 0;

    // libVLC converts to this size: the visible picture with square pixels,
    // and no larger than the screen (fewer pixels to convert, copy and paint).
    QSize size = frame->displaySize(*width, *height);
    const QSize largest(frame->m_maxWidth.load(), frame->m_maxHeight.load());
    if (!largest.isEmpty() && (size.width() > largest.width() || size.height() > largest.height())) {
        size.scale(largest, Qt::KeepAspectRatio);
        size.setWidth(qMax(2, size.width() & ~1));
        size.setHeight(qMax(2, size.height() & ~1));
    }

    std::memcpy(chroma, "RV32", 4);
    *width = unsigned(size.width());
    *height = unsigned(size.height());
    pitches[0] = *width * 4;
    lines[0] = *height;

    QMutexLocker locker(&frame->m_lock);
    for (int i = 0; i < kSlotCount; ++i) {
        // Reused when the size did not change; otherwise the old buffer lives
        // on as long as the widget still paints from it.
        if (frame->m_slots[i].size() != size || !frame->m_slots[i].isDetached()) {
            frame->m_slots[i] = QImage(size, QImage::Format_RGB32);
            frame->m_slots[i].fill(Qt::black);
        }
        frame->m_writing[i] = false;
    }
    frame->m_newest = -1;
    frame->m_fresh = false;
    return kSlotCount;
}

QSize ZMVVideoFrame::displaySize(unsigned decodedWidth, unsigned decodedHeight) const
{
    // The decoder gives its own size (rounded up to whole blocks: 320x240
    // decodes as 320x258); the media's track knows the picture's.
    QSize size{int(decodedWidth), int(decodedHeight)};
    if (!m_media)
        return size;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(m_media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *track = tracks[i];
        if (track->i_type != libvlc_track_video || !track->video)
            continue;
        const libvlc_video_track_t *video = track->video;
        if (video->i_width == 0 || video->i_height == 0 || video->i_width > decodedWidth
            || video->i_height > decodedHeight)
            continue;
        qint64 width = video->i_width;
        if (video->i_sar_num > 0 && video->i_sar_den > 0 && video->i_sar_num != video->i_sar_den)
            width = qMax<qint64>(2, (width * video->i_sar_num / video->i_sar_den) & ~qint64(1));
        size = QSize(int(qMin<qint64>(width, 16384)), int(video->i_height));
        break;
    }
    if (count > 0)
        libvlc_media_tracks_release(tracks, count);
    return size;
}

void ZMVVideoFrame::cleanupCallback(void *opaque)
{
    Q_UNUSED(opaque);
    // The buffers are kept for the next media of the same size.
}

void *ZMVVideoFrame::lockCallback(void *opaque, void **planes)
{
    auto *frame = static_cast<ZMVVideoFrame *>(opaque);
    QMutexLocker locker(&frame->m_lock);
    // A free buffer that is not the newest picture and that the widget does not
    // hold; else the oldest complete picture that was never shown.
    int chosen = -1;
    for (int i = 0; i < kSlotCount && chosen < 0; ++i) {
        if (frame->m_writing[i] == Free && i != frame->m_newest && frame->m_slots[i].isDetached())
            chosen = i;
    }
    for (int i = 0; i < kSlotCount && chosen < 0; ++i) {
        if (frame->m_writing[i] == Written && i != frame->m_newest && frame->m_slots[i].isDetached())
            chosen = i;
    }
    if (chosen < 0) {
        // libVLC holds more pictures than there are buffers: share one it
        // holds (at worst a picture shows parts of another, never stale memory).
        for (int i = 0; i < kSlotCount && chosen < 0; ++i)
            if (i != frame->m_newest && frame->m_slots[i].isDetached())
                chosen = i;
    }
    if (chosen < 0)
        chosen = (frame->m_newest + 1) % kSlotCount;
    frame->m_writing[chosen] = Locked;
    // constBits(): never detach here, the widget may hold a copy.
    planes[0] = const_cast<uchar *>(frame->m_slots[chosen].constBits());
    return pictureId(chosen);
}

void ZMVVideoFrame::unlockCallback(void *opaque, void *picture, void *const *planes)
{
    Q_UNUSED(planes);
    auto *frame = static_cast<ZMVVideoFrame *>(opaque);
    const int slot = slotOf(picture);
    if (slot < 0 || slot >= kSlotCount)
        return;
    QMutexLocker locker(&frame->m_lock);
    // Complete; shown next unless libVLC already showed it.
    frame->m_writing[slot] = slot == frame->m_newest ? Free : Written;
}

void ZMVVideoFrame::displayCallback(void *opaque, void *picture)
{
    auto *frame = static_cast<ZMVVideoFrame *>(opaque);
    const int slot = slotOf(picture);
    if (slot < 0 || slot >= kSlotCount)
        return;
    {
        QMutexLocker locker(&frame->m_lock);
        frame->m_newest = slot;
        frame->m_fresh = true;
        if (frame->m_writing[slot] == Written)
            frame->m_writing[slot] = Free;
    }
    ++frame->m_received;
    // One repaint request at a time: a busy GUI thread paints the newest
    // picture when it comes to it and skips those in between.
    if (!frame->m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(frame, "update", Qt::QueuedConnection);
}

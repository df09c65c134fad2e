#pragma once
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <vlc/vlc.h>

// The picture of the video player: libVLC decodes into a few 32-bit RGB
// buffers that this widget owns (memory callbacks, on libVLC's threads), and
// the widget paints the newest complete one on the GUI thread, scaled to fit
// with black bars. Being an ordinary child widget, the picture moves, resizes,
// hides and stacks with its window, and widgets laid over it are really
// transparent.
class ZMVVideoFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ZMVVideoFrame(QWidget *parent = nullptr);
    ~ZMVVideoFrame() override;

    // Makes the media player decode into this widget. Call before it plays;
    // the media player must be released before this widget goes (a stopped
    // player may keep its video output, and so its callbacks, alive).
    // The media gives the picture's visible size and pixel shape.
    void attach(libvlc_media_player_t *mediaPlayer, libvlc_media_t *media);
    // Forgets the picture of the previous media (GUI thread, no media playing).
    void reset();

    // Pictures libVLC handed over since the last reset (any thread).
    quint64 framesReceived() const { return m_received.load(); }
    // New pictures painted since the last reset.
    quint64 framesPainted() const { return m_painted; }
    // The size of the decoded pictures (empty before the first one).
    QSize frameSize() const;
    // A copy of the newest complete picture (null before the first one).
    QImage currentFrame() const;

    // Where a picture of that size is drawn in a widget of this size.
    static QRect fitRect(const QSize &frame, const QSize &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // libVLC's side.
    static unsigned formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                                   unsigned *pitches, unsigned *lines);
    static void cleanupCallback(void *opaque);
    static void *lockCallback(void *opaque, void **planes);
    static void unlockCallback(void *opaque, void *picture, void *const *planes);
    static void displayCallback(void *opaque, void *picture);

    void rememberLargestUsefulSize();
    void releaseMedia();
    // The visible size of the media's picture in square pixels, or the
    // decoder's size when the media does not tell.
    QSize displaySize(unsigned decodedWidth, unsigned decodedHeight) const;

    static constexpr int kSlotCount = 4;

    // Guards the slots and the indexes below; held only to pick or swap a
    // buffer, never while libVLC writes or the widget paints.
    mutable QMutex m_lock;
    // The buffers, allocated when libVLC announces the picture format and
    // reused for every picture. The widget paints from a shallow copy, so a
    // buffer is handed to libVLC only while no copy of it exists.
    QImage m_slots[kSlotCount];
    char m_writing[kSlotCount] = {}; // Free, Locked by libVLC, or Written and not shown yet
    int m_newest = -1;     // the newest complete picture
    bool m_fresh = false;  // it has not been painted yet
    QImage m_shown;        // GUI thread only: the picture being painted

    // Set on the GUI thread while no media plays; read by the format callback.
    libvlc_media_t *m_media = nullptr;
    std::atomic<quint64> m_received{0};
    std::atomic<bool> m_updatePosted{false};
    quint64 m_painted = 0;
    // No more pixels than the screen can show are asked of libVLC.
    std::atomic<int> m_maxWidth{0};
    std::atomic<int> m_maxHeight{0};
};

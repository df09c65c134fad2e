#pragma once
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vlc/vlc.h>
#include "ZMVMediaInfo.h"

class QAbstractSlider;
class ZMVVideoFrame;
class ZMVVideoSeeker;
class ZMVVideoTitle;
struct ZMVMediaContext;

// Moves a widget so that its bottom-right corner meets its parent's.
void moveToParentCorner(QWidget *widget);

// Receives libVLC's events on libVLC's threads.
void vlcEventCallback(const libvlc_event_t *event, void *data);

// The video surface: a child widget that covers its parent widget, holds the
// libVLC media player and shows its pictures (ZMVVideoFrame), with the title
// overlay and the page's boxes as child widgets over the picture.
class ZMVVideoPlayer : public QDialog
{
    Q_OBJECT
public:
    explicit ZMVVideoPlayer(QWidget *parent);
    ~ZMVVideoPlayer() override;

    // The process-wide libVLC instance, created by the first player.
    static libvlc_instance_t *vlcInstance();
    // Arguments added to libVLC's own when the instance is created (tests use
    // "--aout=dummy"); without effect once the instance exists.
    static void setExtraVlcArguments(const QStringList &arguments);

    void openUrl(const QString &url, int width, int height);
    bool openFile(const QString &path, int width, int height);
    void releaseMedia();

    int state() const;
    ZMVMediaInfo mediaInfo() const;
    bool isMutedOrNoMedia() const;

    void setSeeker(ZMVVideoSeeker *seeker);
    void setVolumeSlider(QAbstractSlider *slider);
    void setBoxes(QWidget *commentBox, QWidget *signetBox);
    void setPreviewMode(bool preview);

    void placeOverParent();
    void showTitle(const QString &title);

    // The media context of the open media (none before the first open).
    ZMVMediaContext *mediaContext() const { return m_context; }
    // The widget that paints the pictures, under the overlays.
    ZMVVideoFrame *videoFrame() const { return m_frame; }

signals:
    void tick(qint64 current, qint64 total);
    void buffering(bool state);
    void playing();
    void paused();
    void stopped();
    void ended();
    // The media could not be played: libVLC reported an error, or it reached
    // the end without a single picture (a damaged or truncated file, not a
    // video). Sent instead of ended(); the player has stopped.
    void playError();

public slots:
    void play();
    void pause();
    void stop();
    void mute();
    void changeVolume(int value);
    void seek(int seconds);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void vlcEventCallback(const libvlc_event_t *event, void *data);

    bool openMedia(const QString &path, bool isFile, int width, int height);
    void post(quint64 serial, std::function<void()> report);
    void onMediaError();
    void onEndReached();

    libvlc_media_t *m_media = nullptr;
    libvlc_media_player_t *m_mediaPlayer = nullptr;
    ZMVMediaContext *m_context = nullptr;
    QPointer<ZMVVideoSeeker> m_seeker;
    QPointer<QAbstractSlider> m_volumeSlider;
    int m_requestedState = 4;
    int m_lastVolume = 100;
    bool m_preview = false;
    ZMVVideoTitle *m_title = nullptr;
    QPointer<QWidget> m_commentBox;
    QPointer<QWidget> m_signetBox;
    ZMVVideoFrame *m_frame = nullptr;
    bool m_errorReported = false;
};

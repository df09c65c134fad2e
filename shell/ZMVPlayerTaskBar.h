#pragma once
#include <QList>
#include <QString>

namespace Ui { class ZMVMainWindow; }
class QEvent;
class QObject;
class QTime;
class QWidget;
class ZMVInfobulle;
class ZMVPagePlayer;
class ZMVSignetManager;
class ZMVVideoSeeker;
class ZMVVideoVolumeSlider;

// The player's controls in the main window's task bar: the seek bar and the
// volume slider it makes, the hand-over of every control to the player page,
// which controls are shown when, the narrow arrangement, the tooltip bubble
// over the buttons and the bookmark markers, and the markers themselves.
// It works on the main window's form; the window asks, it does. GUI thread.
class ZMVPlayerTaskBar
{
public:
    // Makes the bubble, the seek bar and the volume slider (children of the
    // window) and puts the two sliders in their places in the task bar.
    ZMVPlayerTaskBar(Ui::ZMVMainWindow *ui, QWidget *window);
    ~ZMVPlayerTaskBar();
    ZMVPlayerTaskBar(const ZMVPlayerTaskBar &) = delete;
    ZMVPlayerTaskBar &operator=(const ZMVPlayerTaskBar &) = delete;

    ZMVVideoSeeker *seeker() const;
    ZMVVideoVolumeSlider *volumeSlider() const;
    ZMVSignetManager *signetManager() const;
    // The eleven buttons whose bubble names them.
    QList<QWidget *> watchedButtons() const;

    // Gives the controls to the player page, once, when it is made.
    void handOver(ZMVPagePlayer *player);
    // Hides (true) or shows the controls; when shown, the button of the next
    // view mode and the play or pause button are the visible ones.
    void hideControls(bool hide, int viewMode, bool playing);
    // The arrangement of a narrow window (yes) or a wide one.
    void hidePlayerButtons(bool yes);

    // Enter and leave of a watched button or of a marker (markersActive:
    // the player page is shown): shows or closes the bubble. True when the
    // event was taken.
    bool filterBubbleEvent(QObject *object, QEvent *event, bool markersActive);
    void hideBubble();

    // A new bookmark at a time of the player page's current video.
    void addSignet(const QString &text, const QTime &time, ZMVPagePlayer *player);
    // The markers of the player page's current video (none when it cannot play).
    void reloadSignets(ZMVPagePlayer *player);

private:
    Ui::ZMVMainWindow *ui;
    QWidget *m_window;
    ZMVInfobulle *m_infobulle = nullptr;
    ZMVVideoSeeker *m_seeker = nullptr;
    ZMVVideoVolumeSlider *m_volumeSlider = nullptr;
    ZMVSignetManager *m_signets = nullptr;
};

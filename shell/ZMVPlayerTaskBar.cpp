/*
 * Runs the player controls in the main window's task bar. The constructor adds a seeker and a
 * volume slider to the form's layouts and makes the hover bubble and the marker store; handOver()
 * then passes the controls to the player page. Two methods show or hide overlapping groups of
 * widgets, so the result depends on the order of their calls. Enter and Leave events given to
 * filterBubbleEvent() drive the bubble, and the last methods fill or clear the markers for the
 * player's current video.
 */
#include "ZMVPlayerTaskBar.h"
#include "ui_ZMVMainWindow.h"

#include "ZMVInfobulle.h"
#include "ZMVMainWindow.h"
#include "ZMVPagePlayer.h"
#include "ZMVSignetManager.h"
#include "ZMVSignetWidget.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoVolumeSlider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSpacerItem>
#include <QTime>

namespace {

// The bubble's texts belong to the main window's translations.
const char *const kContext = "ZMVMainWindow";

// Pairs a widget's object name with its untranslated text. QT_TRANSLATE_NOOP only marks the text
// for extraction; filterBubbleEvent() translates it at each showing, so a change of language takes
// effect without rebuilding the table. Renaming a button in the form means renaming it here.
const QList<QPair<const char *, const char *>> &bubbleTexts()
{
    static const QList<QPair<const char *, const char *>> texts = {
        {"buttonSignet", QT_TRANSLATE_NOOP("ZMVMainWindow", "Nouveau signet")},
        {"buttonLink", QT_TRANSLATE_NOOP("ZMVMainWindow", "Fiche sur Mivo")},
        {"buttonComment", QT_TRANSLATE_NOOP("ZMVMainWindow", "Noter ce mivo")},
        {"volumeLess", QT_TRANSLATE_NOOP("ZMVMainWindow", "Mute")},
        {"buttonNormal", QT_TRANSLATE_NOOP("ZMVMainWindow", "Mode normal")},
        {"buttonApprentissage", QT_TRANSLATE_NOOP("ZMVMainWindow", "Mode apprentissage")},
        {"buttonFullscreen", QT_TRANSLATE_NOOP("ZMVMainWindow", "Plein écran")},
        {"buttonPlay", QT_TRANSLATE_NOOP("ZMVMainWindow", "Lecture")},
        {"buttonPause", QT_TRANSLATE_NOOP("ZMVMainWindow", "Pause")},
        {"buttonNext", QT_TRANSLATE_NOOP("ZMVMainWindow", "Vidéo suivante")},
        {"buttonPrevious", QT_TRANSLATE_NOOP("ZMVMainWindow", "Vidéo précédente")},
    };
    return texts;
}

} // namespace

ZMVPlayerTaskBar::ZMVPlayerTaskBar(Ui::ZMVMainWindow *form, QWidget *window)
    : ui(form), m_window(window)
{
    m_infobulle = new ZMVInfobulle(QString(), window);
    m_volumeSlider = new ZMVVideoVolumeSlider(window);
    m_seeker = new ZMVVideoSeeker(window);
    // Index 1 places the widget after the first item already in the layout, so the order of items
    // in the form matters.
    ui->layoutPosition->insertWidget(1, m_seeker);
    ui->layoutVolume->insertWidget(1, m_volumeSlider);
    // Made without a parent, so the destructor has to delete it.
    m_signets = new ZMVSignetManager;
}

ZMVPlayerTaskBar::~ZMVPlayerTaskBar()
{
    // The markers are children of the task bar and go with it; the store
    // only forgets them.
    delete m_signets;
}

ZMVVideoSeeker *ZMVPlayerTaskBar::seeker() const
{
    return m_seeker;
}

ZMVVideoVolumeSlider *ZMVPlayerTaskBar::volumeSlider() const
{
    return m_volumeSlider;
}

ZMVSignetManager *ZMVPlayerTaskBar::signetManager() const
{
    return m_signets;
}

// These are the same widgets that bubbleTexts() lists by name; a button added here without an
// entry there gets no bubble.
QList<QWidget *> ZMVPlayerTaskBar::watchedButtons() const
{
    return {ui->buttonSignet, ui->buttonLink, ui->buttonComment, ui->volumeLess, ui->buttonNormal,
            ui->buttonApprentissage, ui->buttonFullscreen, ui->buttonPlay, ui->buttonPause, ui->buttonNext,
            ui->buttonPrevious};
}

void ZMVPlayerTaskBar::handOver(ZMVPagePlayer *player)
{
    // The task-bar controls belong to the player page from now on.
    player->setPlayButton(ui->buttonPlay);
    player->setPauseButton(ui->buttonPause);
    player->setPreviousButton(ui->buttonPrevious);
    player->setNextButton(ui->buttonNext);
    player->setMuteButton(ui->volumeLess);
    player->setVolumeSlider(m_volumeSlider);
    player->setSeeker(m_seeker);
    player->setTotalTimeLabel(ui->labelPositionEnd);
    player->setCurrentTimeLabel(ui->labelPositionStart);
    player->setLinkButton(ui->buttonLink);
    player->setCommentButton(ui->buttonComment);
    player->setSignetButton(ui->buttonSignet);
    // The video player gets the same seeker and slider as the page, so both work on one pair of
    // widgets. The volume is loaded last, when both have the slider.
    player->videoPlayer()->setSeeker(m_seeker);
    player->videoPlayer()->setVolumeSlider(m_volumeSlider);
    player->loadVolume();
}

void ZMVPlayerTaskBar::hideControls(bool hide, int viewMode, bool playing)
{
    // Hidden controls leave the connection label and the size grip pushed
    // to the right.
    if (hide)
        ui->spacerControls->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    else
        ui->spacerControls->changeSize(0, 0, QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A layout caches its size data, so a changed spacer takes effect only after the layout is
    // invalidated.
    ui->layoutControls->invalidate();

    // The casts give all elements the one type that a braced list in a range-for needs.
    for (QWidget *control : {static_cast<QWidget *>(ui->volumeMore), static_cast<QWidget *>(ui->volumeLess),
                             static_cast<QWidget *>(ui->buttonLink), static_cast<QWidget *>(ui->buttonSignet),
                             static_cast<QWidget *>(ui->buttonComment),
                             static_cast<QWidget *>(ui->labelPositionEnd),
                             static_cast<QWidget *>(ui->labelPositionStart),
                             static_cast<QWidget *>(ui->buttonPrevious), static_cast<QWidget *>(ui->buttonNext),
                             ui->separateurTaskbar2, ui->separateurTaskbar,
                             static_cast<QWidget *>(m_seeker), static_cast<QWidget *>(m_volumeSlider)})
        control->setVisible(!hide);

    // All mode and playback buttons are hidden first, so that at most one of each group is visible
    // afterwards, whatever was shown before.
    ui->buttonFullscreen->hide();
    ui->buttonApprentissage->hide();
    ui->buttonNormal->hide();
    ui->buttonPlay->hide();
    ui->buttonPause->hide();
    if (!hide) {
        // The button shown leads to another mode, not the current one: Normal offers
        // buttonFullscreen, Fullscreen offers buttonApprentissage, and any other mode offers
        // buttonNormal.
        if (viewMode == ZMVMainWindow::Normal)
            ui->buttonFullscreen->show();
        else if (viewMode == ZMVMainWindow::Fullscreen)
            ui->buttonApprentissage->show();
        else
            ui->buttonNormal->show();
        if (playing)
            ui->buttonPause->show();
        else
            ui->buttonPlay->show();
    }
    m_signets->setAllHidden(hide);
}

void ZMVPlayerTaskBar::hidePlayerButtons(bool yes)
{
    // The connection label and its separator belong to every page: widening
    // brings them back even when the player controls were shown meanwhile.
    if (!yes) {
        ui->labelOnline->show();
        ui->separateurTaskbar3->show();
    }
    // The comment button stands for the whole group. isHidden() reports its own hidden flag, so
    // the test also works while the window is not on screen. hideControls() changes this button
    // too: after hidePlayerButtons(true) and hideControls(false), a call with false returns here,
    // and only the lines above have brought the label back.
    if (ui->buttonComment->isHidden() == yes)
        return;
    for (QWidget *widget : {static_cast<QWidget *>(ui->buttonComment), static_cast<QWidget *>(ui->buttonSignet),
                            static_cast<QWidget *>(ui->buttonLink), static_cast<QWidget *>(ui->labelOnline),
                            ui->separateurTaskbar, ui->separateurTaskbar2, ui->separateurTaskbar3})
        widget->setHidden(yes);
    if (yes)
        ui->layoutStars->setContentsMargins(0, 0, 0, 0);
    else
        ui->layoutStars->setContentsMargins(20, 0, 11, 0);
}

// Returns true only when it showed or closed the bubble; other events, unknown objects and
// entering a disabled widget give false.
bool ZMVPlayerTaskBar::filterBubbleEvent(QObject *object, QEvent *event, bool markersActive)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave)
        return false;

    QWidget *widget = qobject_cast<QWidget *>(object);
    const char *text = nullptr;
    ZMVSignetWidget *marker = nullptr;
    // A marker is looked up in the store first, because its text is its own name and not an entry
    // of the table.
    if (markersActive && m_signets->contains(object))
        marker = qobject_cast<ZMVSignetWidget *>(object);
    if (widget && !marker) {
        for (const auto &entry : bubbleTexts()) {
            // The window check keeps a widget with the same object name in another window from
            // matching.
            if (object->objectName() == QLatin1String(entry.first) && widget->window() == m_window) {
                text = entry.second;
                break;
            }
        }
    }
    if (!text && !marker)
        return false;

    // The widget can't be null here: a text is found only for a widget, and a marker is one
    // itself.
    if (type == QEvent::Enter && widget->isEnabled()) {
        // Only the x of the first point and the y of the second are used, which lines the bubble
        // up with the widget and keeps one height for all. A button at x 300 with the bar's top at
        // y 900 puts the bubble at (300, 876).
        const QPoint x = widget->mapToGlobal(QPoint(0, 0));
        const QPoint y = ui->widgetTaskBar->mapToGlobal(QPoint(0, 0));
        m_infobulle->move(x.x(), y.y() - 24);
        m_infobulle->setText(marker ? marker->name() : QCoreApplication::translate(kContext, text));
        m_infobulle->show();
        return true;
    }
    // Leave closes the bubble even if the widget was disabled while the pointer was over it.
    if (type == QEvent::Leave) {
        m_infobulle->close();
        return true;
    }
    return false;
}

void ZMVPlayerTaskBar::hideBubble()
{
    m_infobulle->hide();
}

void ZMVPlayerTaskBar::addSignet(const QString &text, const QTime &time, ZMVPagePlayer *player)
{
    if (text.isEmpty() || !player)
        return;
    // The store is set to the player's video before the marker is made and added.
    m_signets->setVideoId(player->currentVideoId());
    auto *marker = new ZMVSignetWidget(m_signets, player->videoPlayer(), m_seeker, ui->widgetTaskBar);
    // Whole seconds in milliseconds: 00:01:30 gives 60000 + 30000 = 90000, and dividing by 1000
    // below hands 90 to timeText(). Any milliseconds in the time are dropped.
    const qint64 position = qint64(time.hour()) * 3600000 + qint64(time.minute()) * 60000
                            + qint64(time.second()) * 1000;
    marker->setPosition(position);
    // The name doubles as the bubble's text: the time in bold, then the given text.
    marker->setName(QStringLiteral("<b>") + ZMVPagePlayer::timeText(uint(position / 1000)) + QStringLiteral(" </b> ")
                    + text);
    marker->updatePosition();
    // A child widget created after its parent was shown stays hidden until it is shown itself.
    marker->show();
    m_signets->addSignet(marker);
}

void ZMVPlayerTaskBar::reloadSignets(ZMVPagePlayer *player)
{
    if (player && player->isPlayable()) {
        // The id is set before the reload, so that the store already refers to the new video.
        m_signets->setVideoId(player->currentVideoId());
        m_signets->reload(player->videoPlayer(), m_seeker, ui->widgetTaskBar);
    } else {
        // The markers of the previous video must not seek a video that cannot play.
        m_signets->clear();
    }
}

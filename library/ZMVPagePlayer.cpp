#include "ZMVPagePlayer.h"
#include "ui_ZMVPagePlayer.h"
#include "ui_UIErrorPlayVideoDialog.h"
#include "ZMVWebLink.h"

#include "ZMVAddCommentWidget.h"
#include "ZMVAddSignetWidget.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVMainWindow.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVUnfocusAnimation.h"
#include "ZMVUserConfiguration.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoVolumeSlider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char *const kMuteStyle =
    "QPushButton\n{\n\tborder:0;\n\timage: url(:/ZMVMainWindow/Resources/volume_mute_out.png);\n}\n"
    "QPushButton:hover\n{\n\n\timage: url(:/ZMVMainWindow/Resources/volume_mute_in.png);\n}";
const char *const kMutedStyle =
    "QPushButton\n{\n\tborder:0;\n\timage: url(:/ZMVMainWindow/Resources/volume_stop_out.png);\n}\n"
    "QPushButton:hover\n{\n\n\timage:url(:/ZMVMainWindow/Resources/volume_stop_in.png);\n}";

// The boxes are laid over the picture inside the player, as ordinary child
// widgets: really transparent, and clipped to the video whatever the desktop.
void embedOverVideo(QWidget *box)
{
    box->setWindowFlags(Qt::Widget);
    box->setAttribute(Qt::WA_Moved); // placed in the video's corner, never centred
    box->hide();
}

} // namespace

ZMVPagePlayer::ZMVPagePlayer(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPagePlayer), m_parentPage(parent)
{
    ui->setupUi(this);
    m_player = new ZMVVideoPlayer(this);
    ui->verticalLayout->addWidget(m_player);

    m_signetBox = new ZMVAddSignetWidget(m_player, Qt::FramelessWindowHint);
    embedOverVideo(m_signetBox);
    m_signetBox->setFocusPolicy(Qt::NoFocus);
    connect(m_signetBox, &ZMVAddSignetWidget::closeAddSignetClicked, this, &ZMVPagePlayer::toggleSignetBox);

    m_commentBox = new ZMVAddCommentWidget(m_player, Qt::FramelessWindowHint);
    embedOverVideo(m_commentBox);
    m_commentBox->setFocusPolicy(Qt::NoFocus);
    connect(m_commentBox, &ZMVAddCommentWidget::closeAddCommentClicked, this, &ZMVPagePlayer::toggleCommentBox);
    connect(m_commentBox, &ZMVAddCommentWidget::facebookClicked, this, &ZMVPagePlayer::onFacebookClicked);

    m_player->setBoxes(m_commentBox, m_signetBox);
    // Escape in a box closes it (the dialog's own handling): the picture is
    // then cleared as when the box is closed by its button.
    for (QDialog *box : {static_cast<QDialog *>(m_signetBox), static_cast<QDialog *>(m_commentBox)}) {
        connect(box, &QDialog::rejected, this, [this, box]() {
            // The keys go back to the window, not to the hidden box.
            QWidget *focused = QApplication::focusWidget();
            if (focused && box->isAncestorOf(focused))
                focused->clearFocus();
            if (m_signetBox->isHidden() && m_commentBox->isHidden())
                focusVideo();
        });
    }

    m_unfocus = new ZMVUnfocusAnimation(this);
    // The picture is blurred, not the boxes over it.
    m_unfocus->setWidget(m_player->videoFrame());
    m_unfocus->setAlphaStep(0.1);
    m_unfocus->setBlurStep(1.0);
    m_unfocus->setMaxAlpha(0.4);
    m_unfocus->setMaxBlurRadius(10.0);
    m_unfocus->setInterval(1);

    connect(m_player, &ZMVVideoPlayer::tick, this, &ZMVPagePlayer::onTick);
    connect(m_player, &ZMVVideoPlayer::ended, this, &ZMVPagePlayer::onFinished);
    connect(m_player, &ZMVVideoPlayer::playing, this, &ZMVPagePlayer::onPlaying);
    // After an error, a stop or the end the player reports stopped(): the
    // next click plays again.
    connect(m_player, &ZMVVideoPlayer::stopped, this, &ZMVPagePlayer::onStopped);
    connect(m_player, &ZMVVideoPlayer::playError, this, &ZMVPagePlayer::onPlayError);
}

ZMVPagePlayer::~ZMVPagePlayer()
{
    delete ui;
}

// ---------------------------------------------------------------- page

QString ZMVPagePlayer::title()
{
    return m_title.isEmpty() ? m_title : tr(m_title.toUtf8().constData());
}

QString ZMVPagePlayer::key()
{
    return QStringLiteral("player");
}

QWidget *ZMVPagePlayer::parentPage()
{
    return m_parentPage;
}

void ZMVPagePlayer::refresh()
{
}

// ---------------------------------------------------------------- hand-over

void ZMVPagePlayer::setPlayButton(QAbstractButton *button)
{
    m_playButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onPlayClicked);
}

void ZMVPagePlayer::setPauseButton(QAbstractButton *button)
{
    m_pauseButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onPlayClicked);
}

void ZMVPagePlayer::setPreviousButton(QAbstractButton *button)
{
    m_previousButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onPreviousClicked);
}

void ZMVPagePlayer::setNextButton(QAbstractButton *button)
{
    m_nextButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onNextClicked);
}

void ZMVPagePlayer::setMuteButton(QAbstractButton *button)
{
    m_muteButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onMuteClicked);
}

void ZMVPagePlayer::setVolumeSlider(ZMVVideoVolumeSlider *slider)
{
    m_volumeSlider = slider;
}

void ZMVPagePlayer::setSeeker(ZMVVideoSeeker *seeker)
{
    m_seeker = seeker;
}

void ZMVPagePlayer::setTotalTimeLabel(QLabel *label)
{
    m_totalTimeLabel = label;
}

void ZMVPagePlayer::setCurrentTimeLabel(QLabel *label)
{
    m_currentTimeLabel = label;
}

void ZMVPagePlayer::setLinkButton(QAbstractButton *button)
{
    m_linkButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::onZelUrlClicked);
}

void ZMVPagePlayer::setCommentButton(QAbstractButton *button)
{
    m_commentButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::toggleCommentBox);
}

void ZMVPagePlayer::setSignetButton(QAbstractButton *button)
{
    m_signetButton = button;
    connect(button, &QAbstractButton::clicked, this, &ZMVPagePlayer::toggleSignetBox);
}

// ---------------------------------------------------------------- accessors

bool ZMVPagePlayer::isPlayable() const
{
    return m_playable;
}

uint ZMVPagePlayer::currentVideoId() const
{
    return m_index >= 0 && m_index < m_videoIds.size() ? m_videoIds.at(m_index).toUInt() : 0;
}

uint ZMVPagePlayer::currentCourseId() const
{
    return m_index >= 0 && m_index < m_courseIds.size() ? m_courseIds.at(m_index).toUInt() : 0;
}

ZMVVideoPlayer *ZMVPagePlayer::videoPlayer() const
{
    return m_player;
}

int ZMVPagePlayer::videoState() const
{
    return m_player->state();
}

bool ZMVPagePlayer::playlistValid() const
{
    return !m_videoIds.isEmpty() && m_videoIds.size() == m_courseIds.size() && m_index >= 0
           && m_index < m_videoIds.size();
}

// ---------------------------------------------------------------- navigation

void ZMVPagePlayer::setSoftware(uint softwareId)
{
    m_softwareId = softwareId;
    m_courseIds.clear();
    m_videoIds.clear();
    m_index = 0;
    fillVideosTabs();
    if (m_courseIds.isEmpty() || m_videoIds.isEmpty() || m_courseIds.size() != m_videoIds.size()) {
        // Lists of different lengths cannot be walked together.
        m_courseIds.clear();
        m_videoIds.clear();
        disableInterface(true);
        return;
    }
    const QVariant selected = ZMVMainWindow::pageParameters().value(QStringLiteral("selectedIdVideo"));
    bool ok = false;
    const uint selectedId = selected.toUInt(&ok);
    if (!ok)
        return;
    for (int i = 0; i < m_videoIds.size(); ++i) {
        if (m_videoIds.at(i).toUInt() == selectedId) {
            m_index = i;
            break;
        }
    }
}

void ZMVPagePlayer::setParentPage(QWidget *parent)
{
    m_parentPage = parent;
}

void ZMVPagePlayer::loadIfAny()
{
    if (!m_courseIds.isEmpty() && !m_videoIds.isEmpty())
        loadActualVideo();
}

void ZMVPagePlayer::fillVideosTabs()
{
    ZMVMainWindow *window = ZMVMainWindow::instance();
    if (!window)
        return;
    const QString key = QStringLiteral("detail_software_") + QString::number(m_softwareId);
    if (auto *detail = qobject_cast<ZMVPageDetailSoftware *>(window->pages().value(key).first))
        detail->playlist(m_courseIds, m_videoIds);
}

// ---------------------------------------------------------------- loading

void ZMVPagePlayer::loadActualVideo()
{
    if (!playlistValid())
        return;
    m_player->stop();
    m_firstTick = true;
    m_pressesSeen = 0;

    m_commentBox->setMivoId(currentCourseId());
    m_signetBox->setBoxHidden(true);
    m_commentBox->setBoxHidden(true);
    focusVideo();
    updateButtons();

    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    const ZMVPurchase course = purchases.value(qint32(currentCourseId()));
    const ZMVVideoFile video = course.files.value(qint32(currentVideoId()));
    m_title = video.title;
    m_courseUrl = course.url;
    emit needToUpdateArianne();
    m_path = video.ZMVPath;
    m_width = video.width;
    m_height = video.height;

    m_playable = !m_path.isEmpty() && QFileInfo(m_path).isFile();
    if (m_playable) {
        disableInterface(false);
        if (m_totalTimeLabel)
            m_totalTimeLabel->setText(secondsToDate(video.duration));
        m_signetBox->setMaxTime(qint64(video.duration) * 1000);
        m_player->openFile(m_path, m_width, m_height);
        onPlayClicked();
        m_player->showTitle(m_title);
        setFocus(Qt::OtherFocusReason);
        return;
    }

    // Nothing of the previous video may go on: neither its media (a bookmark
    // marker would play it again and count it as this video) nor its markers.
    m_player->releaseMedia();
    disableInterface(true);
    emit needToReloadSignets();
    showPlayErrorPopup();
}

void ZMVPagePlayer::showPlayErrorPopup()
{
    ZMVDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UIErrorPlayVideoDialog form;
    form.setupUi(content);
    dialog.addWidget(content);
    dialog.setBackgroundWidget(ZMVMainWindow::instance());
    dialog.showDialog(false, true);
}

void ZMVPagePlayer::onPlayError()
{
    // The file is there but holds no video libVLC can show: as for a missing
    // file, nothing is watched, the controls go off and the user is told.
    if (!m_playable)
        return;
    m_playable = false;
    hideBoxes();
    disableInterface(true);
    emit needToReloadSignets();
    showPlayErrorPopup();
}

// ---------------------------------------------------------------- play, pause, buttons

void ZMVPagePlayer::showPlayButton(bool play)
{
    if (m_playButton)
        m_playButton->setVisible(play);
    if (m_pauseButton)
        m_pauseButton->setVisible(!play);
}

void ZMVPagePlayer::hideBoxes()
{
    m_signetBox->setBoxHidden(true);
    m_commentBox->setBoxHidden(true);
}

void ZMVPagePlayer::focusVideo()
{
    m_unfocus->focus();
}

void ZMVPagePlayer::unfocusVideo()
{
    m_unfocus->unfocus();
}

void ZMVPagePlayer::onPlayClicked()
{
    hideBoxes();
    focusVideo();
    if (!m_playable)
        return;
    if (m_player->state() != 0) {
        m_player->play();
        m_awaitingPlaying = true;
        showPlayButton(false);
    } else {
        m_player->pause();
        showPlayButton(true);
    }
}

void ZMVPagePlayer::onPlaying()
{
    const bool awaited = m_awaitingPlaying;
    m_awaitingPlaying = false;
    // A box the user opened while the video was still starting is kept: the
    // video pauses under it, as when the box is opened during play.
    if (awaited && (!m_signetBox->isHidden() || !m_commentBox->isHidden())) {
        // Not when a pause asked during the start has been reported since.
        if (m_player->state() == 0)
            m_player->pause();
        showPlayButton(true);
        return;
    }
    showPlayButton(false);
    hideBoxes();
    focusVideo();
}

void ZMVPagePlayer::onStopped()
{
    m_awaitingPlaying = false;
    showPlayButton(true);
}

void ZMVPagePlayer::updateButtons()
{
    if (m_previousButton)
        m_previousButton->setEnabled(false);
    if (m_nextButton)
        m_nextButton->setEnabled(false);
    if (m_videoIds.size() >= 2 && m_videoIds.size() == m_courseIds.size()) {
        if (m_previousButton)
            m_previousButton->setEnabled(m_index > 0);
        if (m_nextButton)
            m_nextButton->setEnabled(m_index < m_videoIds.size() - 1);
    }
}

void ZMVPagePlayer::disableInterface(bool disable)
{
    updateButtons();
    if (m_totalTimeLabel)
        m_totalTimeLabel->setText(QStringLiteral("0:00"));
    if (m_currentTimeLabel)
        m_currentTimeLabel->setText(QStringLiteral("0:00"));
    const bool enable = !disable;
    if (disable)
        unfocusVideo();
    else
        focusVideo();
    for (QAbstractButton *button : {m_playButton.data(), m_pauseButton.data(), m_commentButton.data(),
                                    m_signetButton.data(), m_linkButton.data(), m_muteButton.data()}) {
        if (button)
            button->setEnabled(enable);
    }
    if (m_seeker)
        m_seeker->setEnabled(enable);
    if (m_volumeSlider)
        m_volumeSlider->setEnabled(enable);
    // Disabled: offer play; enabled: the video is about to play.
    showPlayButton(disable);
}

void ZMVPagePlayer::onPreviousClicked()
{
    if (!playlistValid() || m_index <= 0)
        return;
    --m_index;
    loadActualVideo();
}

void ZMVPagePlayer::onNextClicked()
{
    if (!playlistValid() || m_index >= m_videoIds.size() - 1)
        return;
    ++m_index;
    loadActualVideo();
}

// ---------------------------------------------------------------- reports

void ZMVPagePlayer::onTick(qint64 current, qint64 total)
{
    if (current < 0 || total < 0)
        return;
    if (m_firstTick && m_playable) {
        m_firstTick = false;
        emit needToReloadSignets();
    }
    if (m_currentTimeLabel)
        m_currentTimeLabel->setText(secondsToDate(uint(current / 1000)));
    if (m_seeker)
        m_signetBox->setCurrentTime(qint64(m_seeker->value()) * 1000);
    if (total <= 0 || !playlistValid() || !m_playable)
        return;
    // Only the current video's own playback counts, once it shows pictures.
    if (m_player->mediaInfo().path != m_path || m_player->videoFrame()->framesReceived() == 0)
        return;
    const qint64 percent = qMin<qint64>(current * 100 / total, 100);
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();
    const auto course = purchases.constFind(qint32(currentCourseId()));
    if (course == purchases.constEnd())
        return;
    const auto video = course->files.constFind(qint32(currentVideoId()));
    if (video == course->files.constEnd())
        return;
    if (qint64(video->alreadySeen) < percent)
        manager->setVideoSeen(currentCourseId(), currentVideoId(), quint32(percent));
}

void ZMVPagePlayer::onFinished()
{
    showPlayButton(true);
    if (!playlistValid())
        return;
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    manager->setVideoSeen(currentCourseId(), currentVideoId(), 100);

    const ZMVPurchase course = manager->purchases().value(qint32(currentCourseId()));
    if (!m_playable || course.commented) {
        if (m_videoIds.size() > 1 && m_index < m_videoIds.size() - 1 && m_nextButton
            && m_nextButton->isEnabled()) {
            ++m_index;
            loadActualVideo();
        }
        return;
    }
    toggleCommentBox();
}

// ---------------------------------------------------------------- boxes

void ZMVPagePlayer::toggleSignetBox()
{
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        window->hideInfobulle();
    // Seen before the pause below, which hides both boxes: until the player
    // reports the pause its state still reads playing.
    const bool wasOpen = !m_signetBox->isHidden();
    const bool otherWasOpen = !m_commentBox->isHidden();
    // The pause clears the picture's blur.
    const bool paused = m_player->state() == 0;
    if (paused)
        onPlayClicked();
    if (otherWasOpen)
        m_commentBox->setBoxHidden(true);
    m_signetBox->setBoxHidden(wasOpen);
    if (!m_signetBox->isHidden() && m_commentBox->isHidden() && (!otherWasOpen || paused))
        unfocusVideo();
    else if (m_signetBox->isHidden() && m_commentBox->isHidden())
        focusVideo();
}

void ZMVPagePlayer::toggleCommentBox()
{
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        window->hideInfobulle();
    // Seen before the pause below, which hides both boxes: until the player
    // reports the pause its state still reads playing.
    const bool wasOpen = !m_commentBox->isHidden();
    const bool otherWasOpen = !m_signetBox->isHidden();
    // The pause clears the picture's blur.
    const bool paused = m_player->state() == 0;
    if (paused)
        onPlayClicked();
    if (otherWasOpen)
        m_signetBox->setBoxHidden(true);
    m_commentBox->setBoxHidden(wasOpen);
    if (!m_commentBox->isHidden() && m_signetBox->isHidden() && (!otherWasOpen || paused))
        unfocusVideo();
    else if (m_commentBox->isHidden() && m_signetBox->isHidden())
        focusVideo();
}

// ---------------------------------------------------------------- sound

void ZMVPagePlayer::onMuteClicked()
{
    if (m_player->isMutedOrNoMedia()) {
        if (m_muteButton)
            m_muteButton->setStyleSheet(QLatin1String(kMuteStyle));
        if (m_volumeSlider)
            m_volumeSlider->setEnabled(true);
    } else {
        if (m_volumeSlider)
            m_volumeSlider->setEnabled(false);
        if (m_muteButton)
            m_muteButton->setStyleSheet(QLatin1String(kMutedStyle));
    }
    m_player->mute();
}

void ZMVPagePlayer::loadVolume()
{
    if (!m_volumeSlider || !isDatabaseOpen())
        return;
    if (const auto volume = ZMVUserConfiguration::current().volume())
        m_volumeSlider->setValue(qBound(0, *volume, 100));
}

void ZMVPagePlayer::saveVolume()
{
    if (!m_volumeSlider || !isDatabaseOpen())
        return;
    ZMVUserConfiguration::current().setVolume(m_volumeSlider->value());
}

// ---------------------------------------------------------------- links

void ZMVPagePlayer::openWebAddress(const QString &address)
{
    ZMVWebLink::open(address);
}

void ZMVPagePlayer::onZelUrlClicked()
{
    openWebAddress(m_courseUrl);
}

void ZMVPagePlayer::onFacebookClicked()
{
    if (m_courseUrl.isEmpty())
        return;
    // The course address is one query value of the share page.
    QUrl share(serviceSetting(QStringLiteral("shareUrl")).toString());
    QUrlQuery query(share);
    query.removeAllQueryItems(QStringLiteral("u"));
    share.setQuery(query);
    QString address = share.toString(QUrl::FullyEncoded);
    address += (share.hasQuery() ? QLatin1Char('&') : QLatin1Char('?'));
    address += QLatin1String("u=") + QString::fromLatin1(QUrl::toPercentEncoding(m_courseUrl));
    openWebAddress(address);
}

// ---------------------------------------------------------------- time text

QString ZMVPagePlayer::timeText(uint seconds)
{
    const uint hours = seconds / 3600;
    const uint minutes = (seconds - hours * 3600) / 60;
    const uint secs = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

QString ZMVPagePlayer::secondsToDate(uint seconds)
{
    return timeText(seconds);
}

// ---------------------------------------------------------------- events

void ZMVPagePlayer::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void ZMVPagePlayer::mousePressEvent(QMouseEvent *event)
{
    ++m_pressesSeen;
    // Not taken: in learning mode the press goes on to the window, which drags.
    QWidget::mousePressEvent(event);
}

void ZMVPagePlayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of the double click must have reached the page (the
    // second one arrives as this event only): a double click on a video row
    // opens the page under the pointer, and its second click must not change
    // the view mode.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && m_pressesSeen >= 1)
        emit onDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

void ZMVPagePlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_player->placeOverParent();
}

void ZMVPagePlayer::showEvent(QShowEvent *event)
{
    m_pressesSeen = 0;
    QWidget::showEvent(event);
    m_player->placeOverParent();
}

void ZMVPagePlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Another page shown (not a minimised window): an open box closes as by
    // its close button, and the picture, blurred for it, clears. Back on the
    // page the video is paused or stopped as it was left.
    if (!isVisible() && (!m_signetBox->isHidden() || !m_commentBox->isHidden())) {
        hideBoxes();
        focusVideo();
    }
    m_player->placeOverParent();
}

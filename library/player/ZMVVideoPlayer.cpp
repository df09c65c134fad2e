#include "ZMVVideoPlayer.h"

#include <QAbstractSlider>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QResizeEvent>
#include <atomic>

#include "ZMVMainWindow.h"
#include "ZMVMediaContext.h"
#include "ZMVPagePlayer.h"
#include "ZMVPopupStack.h"
#include "ZMVVideoFrame.h"
#include "ZMVVideoSeeker.h"
#include "ZMVVideoTitle.h"

namespace {

libvlc_instance_t *vlc = nullptr; // one for the whole process, never released
QStringList extraVlcArguments;
std::atomic<quint64> lastSerial{0};

const libvlc_event_e watchedEvents[] = {
    libvlc_MediaPlayerBuffering,    libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,       libvlc_MediaPlayerStopped,
    libvlc_MediaPlayerEndReached,   libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerTimeChanged,  libvlc_MediaPlayerLengthChanged,
};

// Without a display (offscreen platform) libVLC must not open a sound device.
bool displayShowsVideo()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void moveToParentCorner(QWidget *widget)
{
    if (!widget || !widget->parentWidget())
        return;
    QWidget *parent = widget->parentWidget();
    // A box that is a window of its own is placed in screen coordinates.
    const QPoint origin = widget->isWindow() ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    widget->move(origin.x() + parent->width() - widget->width(),
                 origin.y() + parent->height() - widget->height());
}

ZMVVideoPlayer::ZMVVideoPlayer(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    vlcInstance();
    // A widget inside the one it covers, not a window of its own: it moves,
    // hides and stacks with its window whatever the desktop.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_Moved); // placed by placeOverParent, never centred by the dialog
    setStyleSheet(QStringLiteral("ZMVVideoPlayer {background-color: black;}"));
    m_frame = new ZMVVideoFrame(this);
    m_frame->setObjectName(QStringLiteral("videoFrame"));
    if (parent)
        parent->installEventFilter(this);
    connect(this, &ZMVVideoPlayer::ended, this, &ZMVVideoPlayer::stop);
}

ZMVVideoPlayer::~ZMVVideoPlayer()
{
    releaseMedia();
}

libvlc_instance_t *ZMVVideoPlayer::vlcInstance()
{
    if (vlc)
        return vlc;
    QList<QByteArray> arguments = {"--no-video-title-show", "--no-snapshot-preview", "--no-osd"};
    if (!displayShowsVideo())
        arguments << "--aout=dummy";
    for (const QString &argument : std::as_const(extraVlcArguments))
        arguments << argument.toUtf8();
    QVector<const char *> argv;
    for (const QByteArray &argument : std::as_const(arguments))
        argv << argument.constData();
    vlc = libvlc_new(argv.size(), argv.constData());
    if (!vlc)
        qWarning("libVLC could not be initialised: videos cannot be played");
    return vlc;
}

void ZMVVideoPlayer::setExtraVlcArguments(const QStringList &arguments)
{
    extraVlcArguments = arguments;
}

void ZMVVideoPlayer::openUrl(const QString &url, int width, int height)
{
    openMedia(url, false, width, height);
}

bool ZMVVideoPlayer::openFile(const QString &path, int width, int height)
{
    return openMedia(path, true, width, height);
}

bool ZMVVideoPlayer::openMedia(const QString &path, bool isFile, int width, int height)
{
    stop();
    // The path never changes once the context exists: no lock needed to read it.
    if (m_context && m_context->info.path == path)
        return false; // the same media stays loaded, stopped
    m_requestedState = 4;
    releaseMedia();
    m_frame->reset();
    m_errorReported = false;

    libvlc_instance_t *instance = vlcInstance();
    if (!instance)
        return false;
    m_mediaPlayer = libvlc_media_player_new(instance);
    if (!m_mediaPlayer)
        return false;

    if (isFile)
        m_media = libvlc_media_new_path(instance, QDir::toNativeSeparators(path).toUtf8().constData());
    else
        m_media = libvlc_media_new_location(instance, path.toUtf8().constData());
    m_frame->attach(m_mediaPlayer, m_media);
    if (m_media) {
        libvlc_media_player_set_media(m_mediaPlayer, m_media);
        libvlc_media_release(m_media);
        m_media = nullptr;
    }

    m_context = new ZMVMediaContext;
    m_context->player = this;
    m_context->width = width;
    m_context->height = height;
    m_context->info.path = path;
    m_context->serial = ++lastSerial;

    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_mediaPlayer);
    for (libvlc_event_e type : watchedEvents)
        libvlc_event_attach(events, type, vlcEventCallback, m_context);
    return true;
}

void ZMVVideoPlayer::releaseMedia()
{
    if (m_mediaPlayer) {
        // Stopping and releasing joins libVLC's threads: once done, no callback
        // can reach the context any more.
        libvlc_media_player_stop(m_mediaPlayer);
        libvlc_media_player_release(m_mediaPlayer);
        m_mediaPlayer = nullptr;
    }
    delete m_context;
    m_context = nullptr;
}

int ZMVVideoPlayer::state() const
{
    if (!m_context)
        return 4;
    QMutexLocker locker(&m_context->lock);
    return m_context->info.state;
}

ZMVMediaInfo ZMVVideoPlayer::mediaInfo() const
{
    if (!m_context)
        return ZMVMediaInfo();
    QMutexLocker locker(&m_context->lock);
    return m_context->info;
}

bool ZMVVideoPlayer::isMutedOrNoMedia() const
{
    if (!m_context || !m_mediaPlayer)
        return true;
    // -1: no sound output to ask; the sound is not playing either way.
    return libvlc_audio_get_mute(m_mediaPlayer) != 0;
}

void ZMVVideoPlayer::setSeeker(ZMVVideoSeeker *seeker)
{
    m_seeker = seeker;
    if (!seeker)
        return;
    seeker->setEnabled(false);
    connect(seeker, &QAbstractSlider::valueChanged, this, &ZMVVideoPlayer::seek, Qt::UniqueConnection);
}

void ZMVVideoPlayer::setVolumeSlider(QAbstractSlider *slider)
{
    m_volumeSlider = slider;
    if (!slider)
        return;
    connect(slider, &QAbstractSlider::valueChanged, this, &ZMVVideoPlayer::changeVolume,
            Qt::UniqueConnection);
    if (m_mediaPlayer)
        changeVolume(slider->value());
}

void ZMVVideoPlayer::setBoxes(QWidget *commentBox, QWidget *signetBox)
{
    m_commentBox = commentBox;
    m_signetBox = signetBox;
}

void ZMVVideoPlayer::setPreviewMode(bool preview)
{
    m_preview = preview;
}

void ZMVVideoPlayer::play()
{
    if (!m_mediaPlayer)
        return;
    m_requestedState = 0;
    if (m_volumeSlider) {
        const int volume = m_volumeSlider->value();
        libvlc_audio_set_mute(m_mediaPlayer, 0);
        libvlc_audio_set_volume(m_mediaPlayer, volume);
        m_lastVolume = volume;
        m_volumeSlider->setValue(volume);
    }
    libvlc_media_player_play(m_mediaPlayer);
}

void ZMVVideoPlayer::pause()
{
    if (!m_mediaPlayer)
        return;
    m_requestedState = 1;
    libvlc_media_player_pause(m_mediaPlayer);
}

void ZMVVideoPlayer::stop()
{
    if (!m_mediaPlayer || m_requestedState == 2)
        return;
    m_requestedState = 2;
    if (m_seeker)
        m_seeker->setEnabled(false);
    libvlc_media_player_stop(m_mediaPlayer);
    const qint64 length = mediaInfo().length;
    if (m_seeker)
        m_seeker->updatePosition(0, length);
    emit tick(0, length);
}

void ZMVVideoPlayer::mute()
{
    if (!m_mediaPlayer)
        return;
    // The sound output may report its new state later: decide from the old one.
    const int wasMuted = libvlc_audio_get_mute(m_mediaPlayer);
    libvlc_audio_toggle_mute(m_mediaPlayer);
    if (!m_volumeSlider)
        return;
    const bool nowMuted = wasMuted == 0;
    int value = 0;
    if (!nowMuted) {
        value = libvlc_audio_get_volume(m_mediaPlayer);
        if (value < 0) // no sound output to ask: the volume last given to it
            value = m_lastVolume;
    }
    const QSignalBlocker blocker(m_volumeSlider.data());
    m_volumeSlider->setValue(value);
}

void ZMVVideoPlayer::changeVolume(int value)
{
    if (!m_mediaPlayer)
        return;
    libvlc_audio_set_mute(m_mediaPlayer, 0);
    libvlc_audio_set_volume(m_mediaPlayer, value);
    m_lastVolume = value;
    if (m_volumeSlider)
        m_volumeSlider->setValue(value);
}

void ZMVVideoPlayer::seek(int seconds)
{
    if (!m_mediaPlayer)
        return;
    const qint64 target = qint64(seconds) * 1000;
    const ZMVMediaInfo info = mediaInfo();
    // Refused while the length is unknown (-1) and into the last second.
    if (target >= info.length - 1000) {
        // The bar goes back to where the video is, not where it was dropped.
        if (m_seeker)
            m_seeker->updatePosition(info.state == 2 ? 0 : info.time, info.length);
        return;
    }
    if (info.state == 2)
        play();
    libvlc_media_player_set_time(m_mediaPlayer, target);
    if (m_seeker)
        m_seeker->updatePosition(target, info.length);
    emit tick(target, info.length);
}

void ZMVVideoPlayer::placeOverParent()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // The parent's whole surface; the title and the boxes are children of the
    // player, placed in its own coordinates.
    setGeometry(QRect(QPoint(0, 0), parent->size()));
    if (m_title)
        m_title->move(2, height() - m_title->height() - 100);
    if (m_commentBox && m_signetBox) {
        moveToParentCorner(m_commentBox);
        moveToParentCorner(m_signetBox);
    }

    // A faded title stays hidden: without a compositor its zero opacity would
    // not hide it.
    const bool titleShowing = m_title && m_title->isDisplaying();
    if (parent->isVisible()) {
        show();
        if (titleShowing) {
            m_title->show();
            m_title->raise();
        }
    } else {
        hide();
        if (m_title)
            m_title->hide();
        if (m_commentBox && m_signetBox) {
            m_commentBox->hide();
            m_signetBox->hide();
        }
    }
}

void ZMVVideoPlayer::showTitle(const QString &title)
{
    if (ZMVMainWindow *window = ZMVMainWindow::instance()) {
        ZMVPopupStack::raiseWindow(window);
        window->setFocus(Qt::OtherFocusReason);
    }
    delete m_title;
    m_title = new ZMVVideoTitle(this);
    m_title->setTitle(title);
    placeOverParent();
    m_title->display();
}

void ZMVVideoPlayer::keyPressEvent(QKeyEvent *event)
{
    ZMVMainWindow *window = ZMVMainWindow::instance();
    if (event->key() == Qt::Key_Escape) {
        // Escape also reaches the parent, and never closes the video surface.
        event->ignore();
        if (window && (window->viewMode() == 1 || window->viewMode() == 2))
            window->toggleViewMode(0);
        return;
    }
    event->accept();
    QDialog::keyPressEvent(event);
    if (m_preview || !window)
        return;
    if (event->key() == Qt::Key_Space) {
        auto *page = qobject_cast<ZMVPagePlayer *>(window->pages().value(QStringLiteral("player")).first);
        if (page && page->isPlayable())
            page->onPlayClicked();
        // Handled here: the window must not act on it a second time.
        event->accept();
    } else if (event->key() == Qt::Key_F) {
        window->onFullScreenClicked();
        event->accept();
    }
}

void ZMVVideoPlayer::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::keyReleaseEvent(event);
}

void ZMVVideoPlayer::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void ZMVVideoPlayer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_frame->setGeometry(rect());
}

bool ZMVVideoPlayer::eventFilter(QObject *watched, QEvent *event)
{
    // Follows the covered widget even when its owner does not call placeOverParent.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeOverParent();
    return QDialog::eventFilter(watched, event);
}

void ZMVVideoPlayer::post(quint64 serial, std::function<void()> report)
{
    // Runs on the GUI thread, and only while the media that sent the report is
    // still the open one.
    QMetaObject::invokeMethod(
        this,
        [this, serial, report = std::move(report)]() {
            if (m_context && m_context->serial == serial)
                report();
        },
        Qt::QueuedConnection);
}

void ZMVVideoPlayer::onMediaError()
{
    // A file libVLC cannot read must not look like a playing video: stop, which
    // reports stopped(), disables the seek bar and sends tick(0, length). The
    // volume and the mute state stay as the user set them.
    stop();
    if (m_errorReported)
        return;
    m_errorReported = true;
    emit playError();
}

void ZMVVideoPlayer::onEndReached()
{
    // A damaged file, a stub or a text file may be "played" to its end
    // without a single picture: that is no watched video.
    if (m_frame->framesReceived() == 0) {
        onMediaError();
        return;
    }
    emit ended();
}

// Never calls libVLC and never touches a widget: it updates the media info under
// the context's lock and queues the reports to the GUI thread. libVLC delivers
// the stop's report on the thread that stops, so nothing is emitted from here
// directly: a receiver is never run inside a libVLC call.
void vlcEventCallback(const libvlc_event_t *event, void *data)
{
    auto *context = static_cast<ZMVMediaContext *>(data);
    ZMVVideoPlayer *player = context->player;
    const quint64 serial = context->serial;

    switch (event->type) {
    case libvlc_MediaPlayerBuffering: {
        {
            QMutexLocker locker(&context->lock);
            // libVLC keeps buffering after a seek in pause: the video stays paused.
            if (context->info.state != 1)
                context->info.state = 0;
        }
        const bool filled = event->u.media_player_buffering.new_cache >= 100.0f;
        player->post(serial, [player, filled]() {
            emit player->buffering(true);
            if (filled)
                emit player->buffering(false);
        });
        break;
    }
    case libvlc_MediaPlayerPlaying:
    case libvlc_MediaPlayerPaused: {
        const int state = event->type == libvlc_MediaPlayerPlaying ? 0 : 1;
        bool changed;
        {
            QMutexLocker locker(&context->lock);
            context->info.state = state;
            changed = context->announced != state;
            context->announced = state;
        }
        if (changed && state == 0)
            player->post(serial, [player]() { emit player->playing(); });
        else if (changed)
            player->post(serial, [player]() { emit player->paused(); });
        break;
    }
    case libvlc_MediaPlayerStopped:
    case libvlc_MediaPlayerEndReached:
    case libvlc_MediaPlayerEncounteredError: {
        {
            QMutexLocker locker(&context->lock);
            context->info.state = 2;
            context->announced = 2;
        }
        if (event->type == libvlc_MediaPlayerStopped)
            player->post(serial, [player]() { emit player->stopped(); });
        else if (event->type == libvlc_MediaPlayerEndReached)
            player->post(serial, [player]() { player->onEndReached(); });
        else
            player->post(serial, [player]() { player->onMediaError(); });
        break;
    }
    case libvlc_MediaPlayerTimeChanged: {
        qint64 time, length;
        {
            QMutexLocker locker(&context->lock);
            context->info.time = event->u.media_player_time_changed.new_time;
            time = context->info.time;
            length = context->info.length;
        }
        player->post(serial, [player, time, length]() {
            if (player->m_seeker)
                player->m_seeker->updatePosition(time, length);
            emit player->tick(time, length);
        });
        break;
    }
    case libvlc_MediaPlayerLengthChanged: {
        const qint64 newLength = event->u.media_player_length_changed.new_length;
        if (newLength <= 0)
            break;
        qint64 time;
        {
            QMutexLocker locker(&context->lock);
            context->info.length = newLength;
            time = context->info.time;
        }
        player->post(serial, [player, time, newLength]() { emit player->tick(time, newLength); });
        break;
    }
    default:
        break;
    }
}

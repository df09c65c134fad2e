/*
 * Joins a video player, a seek bar and a loading frame in a popup. playUrl() checks the address,
 * starts the media and then opens the popup; from there the player's signals drive the labels, the
 * buttons and the loading frame. Closing the popup stops the player but keeps its media loaded, so
 * opening the same address again merely restarts it.
 */
#include "ZMVPreviewPlayer.h"
#include "ui_ZMVPreviewPlayer.h"

#include "ZMVLoadingFrame.h"
#include "ZMVVideoPlayer.h"
#include "ZMVVideoSeeker.h"

#include <QUrl>

ZMVPreviewPlayer::ZMVPreviewPlayer(QWidget *parent)
    : ZMVDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::ZMVPreviewPlayer)
{
    Q_UNUSED(parent);
    m_content = new QWidget;
    // The popup keeps the size of a new top-level widget; the form is laid
    // out inside it.
    m_content->setFixedSize(m_content->size());
    ui->setupUi(m_content);
    setContentMargins(10, 5, 5, 5);
    addWidget(m_content);

    m_loading = new ZMVLoadingFrame(this);
    m_player = new ZMVVideoPlayer(ui->videoFrame);
    m_player->setPreviewMode(true);

    m_seeker = new ZMVVideoSeeker;
    m_seeker->setMaximumHeight(27);
    m_seeker->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal {height:2px;background-color:#292b31;}QSlider::handle:horizontal "
        "{background-color:qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:1.042, fx:0.5, fy:0.5, "
        "stop:0.140704 rgba(247, 247, 247, 255), stop:1 rgba(90, 90, 90, 255));width: 10px;margin: -4px 0px "
        "-4px 0px;border-radius: 5px;}QSlider::sub-page:horizontal {background-color: "
        "#d63d7b;}QSlider{margin-top:1px;}"));
    // This connects the bar to the player's own seek(), and must come before the valueChanged
    // connection below. Slots run in connection order: the player seeks first and emits tick(),
    // which stops the loading frame, and then seek() here starts it again. The other way round,
    // the frame would vanish at once.
    m_player->setSeeker(m_seeker);
    ui->horizontalLayout->insertWidget(3, m_seeker);

    connect(this, &ZMVDialog::closed, this, &ZMVPreviewPlayer::onDialogClosed);
    connect(m_player, &ZMVVideoPlayer::buffering, this, &ZMVPreviewPlayer::buffering);
    connect(m_player, &ZMVVideoPlayer::tick, this, &ZMVPreviewPlayer::tick);
    connect(m_player, &ZMVVideoPlayer::ended, this, &ZMVPreviewPlayer::finished);
    connect(m_player, &ZMVVideoPlayer::playError, this, &ZMVPreviewPlayer::finished);
    connect(m_seeker, &QAbstractSlider::valueChanged, this, &ZMVPreviewPlayer::seek);
    connect(ui->play, &QPushButton::clicked, this, &ZMVPreviewPlayer::play);
    connect(ui->pause, &QPushButton::clicked, this, &ZMVPreviewPlayer::pause);
}

ZMVPreviewPlayer::~ZMVPreviewPlayer()
{
    // Deleted by hand so that libVLC is stopped and released while the popup's other widgets still
    // exist.
    delete m_player;
    m_player = nullptr;
    delete ui;
}

bool ZMVPreviewPlayer::isPreviewAddress(const QString &url)
{
    // libVLC opens many kinds of location (files, devices, other protocols):
    // a preview comes from the web only.
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ZMVPreviewPlayer::playUrl(const QString &url, int width, int height)
{
    if (!isPreviewAddress(url)) {
        qWarning("A preview address that is not a web address was refused");
        return;
    }
    m_loading->start();
    m_player->openUrl(url, width, height);
    m_player->play();
    ui->play->hide();
    ui->pause->show();
    ui->play->setEnabled(true);
    // Comes last because it returns only once the popup has closed; playback has to be under way
    // before.
    showDialog(false, true);
}

void ZMVPreviewPlayer::play()
{
    m_player->play();
    ui->play->hide();
    ui->pause->show();
    ui->play->setEnabled(true);
}

void ZMVPreviewPlayer::pause()
{
    m_player->pause();
    ui->play->show();
    ui->pause->hide();
}

// Serves both a normal end and an error. The player has already stopped itself by then, so the
// play button starts the video from the beginning.
void ZMVPreviewPlayer::finished()
{
    m_loading->stop();
    ui->play->show();
    ui->pause->hide();
}

void ZMVPreviewPlayer::buffering(bool state)
{
    if (state)
        m_loading->start();
    else
        m_loading->stop();
}

void ZMVPreviewPlayer::seek(int value)
{
    Q_UNUSED(value);
    m_loading->start();
}

QString ZMVPreviewPlayer::previewTime(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    // Whole seconds, rounded down: 65999 ms gives 65 and "1:05", 3725000 ms gives "62:05".
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ZMVPreviewPlayer::tick(qint64 time, qint64 length)
{
    m_player->placeOverParent();
    m_loading->stop();
    ui->current->setText(previewTime(time));
    // -1 means the length is not known yet; the label keeps its text instead of showing 0:00.
    if (length != -1)
        ui->total->setText(previewTime(length));
}

void ZMVPreviewPlayer::onDialogClosed()
{
    m_player->hide();
    m_player->stop();
}

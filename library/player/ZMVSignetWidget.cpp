#include "ZMVSignetWidget.h"
#include "ZMVMainWindow.h"
#include "ZMVSignetManager.h"
#include "ZMVVideoPlayer.h"

#include <QEvent>
#include <QMouseEvent>

ZMVSignetWidget::ZMVSignetWidget(ZMVSignetManager *manager, ZMVVideoPlayer *player, QWidget *seeker,
                                 QWidget *parent)
    : QPushButton(parent), m_player(player), m_seeker(seeker), m_manager(manager)
{
    setFixedSize(13, 17);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "border:0;background-color:transparent;image:url(':/ZMVMainWindow/Resources/signet_bar.png');"));
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        installEventFilter(window);
    // The seek bar moves and widens with the window, the view mode and the
    // width of the time labels beside it: the marker goes along.
    if (seeker)
        seeker->installEventFilter(this);
    connect(this, &QPushButton::clicked, this, &ZMVSignetWidget::onClick);
}

bool ZMVSignetWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_seeker && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        updatePosition();
    return QPushButton::eventFilter(watched, event);
}

void ZMVSignetWidget::setPosition(qint64 ms)
{
    m_position = ms;
}

void ZMVSignetWidget::setName(const QString &label)
{
    m_name = label;
}

void ZMVSignetWidget::updatePosition()
{
    if (!m_player || !m_seeker)
        return;
    const qint64 length = m_player->mediaInfo().length;
    if (length <= 0)
        return;
    const double x = m_seeker->x() - width() * 0.5 + double(m_position) * m_seeker->width() / double(length);
    // Over the seek bar only: a marker at the very start or end (or past it)
    // would cover the time label beside the bar.
    const int last = m_seeker->x() + m_seeker->width() - width();
    m_x = qMax(m_seeker->x(), qMin(int(x), last));
    m_y = m_seeker->y() + 9;
    move(m_x, m_y);
}

void ZMVSignetWidget::onClick()
{
    if (m_player)
        m_player->seek(int(m_position / 1000));
}

void ZMVSignetWidget::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    if (m_deleted)
        return;
    const QPoint p = event->position().toPoint();
    if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) {
        if (m_manager)
            m_manager->removeSignet(this);
        m_deleted = true;
        // The press ends here: releasing elsewhere must not seek.
        setDown(false);
    }
}

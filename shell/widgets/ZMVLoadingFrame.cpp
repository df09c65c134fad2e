/*
 * Draws a spinning busy panel whose visibility follows both start()/stop() and the owner page.
 * m_running records the request, while show and hide events start and stop the timer, so a hidden
 * overlay keeps its request but does not turn. An event filter on the owner hides the panel with
 * the page and brings it back if the request still runs.
 */
#include "ZMVLoadingFrame.h"

#include <QPaintEvent>
#include <QPainter>

ZMVLoadingFrame::ZMVLoadingFrame(QWidget *parent)
    : QWidget(parent)
    , m_font(QStringLiteral("Arial"))
    , m_loader(QStringLiteral(":/ZMVMainWindow/Resources/loader.png"))
{
    // At 10 degrees per tick, 36 ticks make a full turn in about 1.44 seconds.
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, &ZMVLoadingFrame::onTimeout);
    m_font.setPixelSize(12);
    m_font.setBold(true);
    m_label = tr("Chargement");
    setFixedSize(151, 87);
    setAttribute(Qt::WA_TranslucentBackground);
    // An explicit hide keeps the overlay from appearing along with its parent before start().
    hide();
    move(centredPosition());
}

QPoint ZMVLoadingFrame::centredPosition() const
{
    if (!parentWidget())
        return pos();
    // In a parent of 800 by 600 the panel of 151 by 87 lands at (400 - 75, 300 - 43) = (325, 257).
    return QPoint(parentWidget()->width() / 2 - width() / 2,
                  parentWidget()->height() / 2 - height() / 2);
}

void ZMVLoadingFrame::setOwnerWidget(QWidget *owner)
{
    // The filter leaves the former owner, whose show and hide events would otherwise still drive
    // the overlay. A null owner lifts the restriction.
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = owner;
    if (m_owner)
        m_owner->installEventFilter(this);
}

bool ZMVLoadingFrame::ownerShown() const
{
    // Asks about the page within its window, so the current page of a window not shown yet counts
    // as shown.
    return !m_owner || m_owner->isVisibleTo(m_owner->window());
}

void ZMVLoadingFrame::appear()
{
    move(centredPosition());
    show();
    raise();
}

void ZMVLoadingFrame::start()
{
    move(centredPosition());
    if (m_running)
        return;
    // Set before appear(), because showEvent() starts the timer only when the request is running.
    m_running = true;
    if (ownerShown())
        appear();
}

void ZMVLoadingFrame::stop()
{
    // Cleared first, so a later Show of the owner does not bring the overlay back.
    m_running = false;
    m_timer.stop();
    hide();
    update();
}

bool ZMVLoadingFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && m_running) {
        if (event->type() == QEvent::Show)
            appear();
        else if (event->type() == QEvent::Hide)
            hide();
    }
    // The event is only observed; the owner still receives it.
    return QWidget::eventFilter(watched, event);
}

void ZMVLoadingFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_running && !m_timer.isActive())
        m_timer.start();
}

void ZMVLoadingFrame::hideEvent(QHideEvent *event)
{
    // Hidden with its page or its window: no turning for nobody.
    m_timer.stop();
    QWidget::hideEvent(event);
}

void ZMVLoadingFrame::setLabel(const QString &label)
{
    m_label = label;
    update();
}

void ZMVLoadingFrame::setAngle(int angle)
{
    m_angle = angle % 360;
    update();
}

void ZMVLoadingFrame::onTimeout()
{
    m_angle += 10;
    if (m_angle >= 360.0)
        m_angle -= 360.0;
    repaint();
}

void ZMVLoadingFrame::paintEvent(QPaintEvent *event)
{
    if (m_owner && !m_owner->isVisible()) {
        event->ignore();
        return;
    }
    const QPoint centre = centredPosition();
    // Follows a parent that was resized while the panel is up.
    if (pos() != centre)
        move(centre);

    // Panel and loader are composed opaque first, then drawn together at 0.8. Painted directly at
    // that opacity, the panel would show through the loader.
    QPixmap picture(size());
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(0, 0, width(), height()), 10, 10);
        const QPointF topLeft(width() / 2 - m_loader.width() / 2, 17);
        const QPointF middle = topLeft + QPointF(m_loader.width() / 2.0, m_loader.height() / 2.0);
        // Moves the origin to the loader's middle and back, so that it turns in place and not
        // around the panel's corner.
        p.translate(middle);
        p.rotate(m_angle);
        p.translate(-middle);
        p.drawPixmap(topLeft, m_loader);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(0.8);
    painter.drawPixmap(0, 0, picture);
    painter.setOpacity(1.0);
    painter.setFont(m_font);
    painter.setPen(QColor(205, 69, 127));
    painter.drawText(QRect(0, 59, width(), 40), Qt::AlignHCenter, m_label);
    event->accept();
}

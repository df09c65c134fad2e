#include "ZMVLoadingFrame.h"

#include <QPaintEvent>
#include <QPainter>

ZMVLoadingFrame::ZMVLoadingFrame(QWidget *parent)
    : QWidget(parent)
    , m_font(QStringLiteral("Arial"))
    , m_loader(QStringLiteral(":/ZMVMainWindow/Resources/loader.png"))
{
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, &ZMVLoadingFrame::onTimeout);
    m_font.setPixelSize(12);
    m_font.setBold(true);
    m_label = tr("Chargement");
    setFixedSize(151, 87);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    move(centredPosition());
}

QPoint ZMVLoadingFrame::centredPosition() const
{
    if (!parentWidget())
        return pos();
    return QPoint(parentWidget()->width() / 2 - width() / 2,
                  parentWidget()->height() / 2 - height() / 2);
}

void ZMVLoadingFrame::setOwnerWidget(QWidget *owner)
{
    m_owner = owner;
}

void ZMVLoadingFrame::start()
{
    move(centredPosition());
    if (!m_timer.isActive()) {
        m_timer.start();
        show();
        raise();
    }
}

void ZMVLoadingFrame::stop()
{
    m_timer.stop();
    hide();
    update();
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
    if (pos() != centre)
        move(centre);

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

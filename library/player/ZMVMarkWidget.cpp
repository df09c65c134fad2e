/*
 * Draws a row of stars into one pixmap used as the button's icon and turns the pointer's x into a
 * mark. Moving the mouse changes only the displayed mark, a release records the chosen one, and
 * leaving goes back to it. Callers can set either from code.
 */
#include "ZMVMarkWidget.h"

#include <QMouseEvent>
#include <QPainter>

ZMVMarkWidget::ZMVMarkWidget(QWidget *parent, int count, int mark)
    : QPushButton(parent), m_count(qMax(1, count))
{
    // No button frame around the stars, whatever the desktop style.
    setStyleSheet(QStringLiteral("background-color: transparent; border: none;"));
    setMouseTracking(true);
    m_on = QPixmap(QStringLiteral(":/ZMVMainWindow/Resources/mark_star_on.png"));
    m_off = QPixmap(QStringLiteral(":/ZMVMainWindow/Resources/mark_star_off.png"));
    // Two pixels separate the stars, with none after the last: five stars 20 wide give 22 * 5 - 2
    // = 108.
    const QSize size((m_on.width() + 2) * m_count - 2, m_on.height());
    setFixedSize(size);
    m_canvas = QPixmap(size);
    setIconSize(size);
    m_mark = mark;
    repaintStars();
    emit markChanged(mark);
    m_clickedMark = mark;
    setCursor(Qt::PointingHandCursor);
}

int ZMVMarkWidget::markAt(int x) const
{
    // Truncated towards zero, as the pointer may be left of the widget.
    return width() > 0 ? x * m_count / width() + 1 : 0;
}

void ZMVMarkWidget::repaintStars()
{
    // Drawing blends, so without this a star's transparent pixels would keep what was painted
    // before.
    m_canvas.fill(Qt::transparent);
    QPainter painter(&m_canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_count; ++i)
        painter.drawPixmap(i * (m_on.width() + 2), 0, i < m_mark ? m_on : m_off);
    painter.end();
    setIcon(QIcon(m_canvas));
}

void ZMVMarkWidget::changeMark(int value)
{
    // m_clickedMark stays as it is, so the next leaveEvent() undoes this value.
    m_mark = value;
    repaintStars();
    emit markChanged(value);
}

void ZMVMarkWidget::changeClickedMark(int value)
{
    m_clickedMark = value;
    m_mark = value;
    repaintStars();
    emit markChanged(value);
}

void ZMVMarkWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_mark = markAt(int(event->position().x()));
    repaintStars();
    emit markChanged(m_mark);
}

void ZMVMarkWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Not passed on: the input never emits clicked().
    m_clickedMark = markAt(int(event->position().x()));
}

void ZMVMarkWidget::leaveEvent(QEvent *event)
{
    Q_UNUSED(event);
    m_mark = m_clickedMark;
    repaintStars();
    emit markChanged(m_mark);
}

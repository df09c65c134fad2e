#include "ZMVStarMarkWidget.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Shared by every display, loaded with the first one.
const QPixmap &filledStar()
{
    static const QPixmap star(QStringLiteral(":/ZMVMainWindow/Resources/search_star_in.png"));
    return star;
}
const QPixmap &emptyStar()
{
    static const QPixmap star(QStringLiteral(":/ZMVMainWindow/Resources/search_star_out.png"));
    return star;
}
} // namespace

ZMVStarMarkWidget::ZMVStarMarkWidget(QWidget *parent)
    : QWidget(parent)
{
    filledStar();
    emptyStar();
    setMinimumSize(100, 15);
}

void ZMVStarMarkWidget::setMark(int mark)
{
    m_mark = mark;
    repaint();
}

void ZMVStarMarkWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // A mark of 1 or less shows nothing.
    if (m_mark <= m_minimum)
        return;
    QPainter painter(this);
    const int step = filledStar().width() + 2;
    for (int i = m_minimum - 1; i < m_maximum; ++i)
        painter.drawPixmap(i * step, 0, i < m_mark ? filledStar() : emptyStar());
}

// PLACEHOLDER: stand-in until the real class lands
#include "ZMVStarMarkWidget.h"

ZMVStarMarkWidget::ZMVStarMarkWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(100, 15);
}

void ZMVStarMarkWidget::setMark(int mark)
{
    m_mark = mark;
    update();
}

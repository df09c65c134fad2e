/*
 * Swaps the icon as the pointer enters and leaves; setIcons() shows the normal one at once, even
 * under the pointer.
 */
#include "ZMVButton.h"
#include <QEnterEvent>

ZMVButton::ZMVButton(QWidget *parent)
    : QPushButton(parent)
{
}

void ZMVButton::setIcons(const QIcon &normal, const QIcon &hover)
{
    m_normalIcon = normal;
    m_hoverIcon = hover;
    setIcon(m_normalIcon);
}

void ZMVButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    setIcon(m_hoverIcon);
}

void ZMVButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setIcon(m_normalIcon);
}

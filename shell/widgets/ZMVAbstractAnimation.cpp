/*
 * Keeps the widget, duration and user value for subclasses, and makes the timer as a child object
 * without connecting or starting it.
 */
#include "ZMVAbstractAnimation.h"
#include <QTimer>

ZMVAbstractAnimation::ZMVAbstractAnimation(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
}

void ZMVAbstractAnimation::setWidget(QWidget *widget)
{
    m_widget = widget;
}

void ZMVAbstractAnimation::setDuration(int duration)
{
    m_duration = duration;
}

int ZMVAbstractAnimation::userValue()
{
    return m_userValue;
}

void ZMVAbstractAnimation::setUserValue(int value)
{
    m_userValue = value;
}

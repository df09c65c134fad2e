#include "ZMVOpacityAnimation.h"
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QWidget>

ZMVOpacityAnimation::ZMVOpacityAnimation(QObject *parent)
    : ZMVAbstractAnimation(parent), m_effect(new QGraphicsOpacityEffect(this))
{
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, &ZMVOpacityAnimation::onTimeout);
}

void ZMVOpacityAnimation::setRange(double from, double to)
{
    m_start = from;
    m_end = to;
}

void ZMVOpacityAnimation::setWidget(QWidget *widget)
{
    ZMVAbstractAnimation::setWidget(widget);
    if (!widget)
        return;
    // The widget takes the effect over and deletes any effect it had; a new
    // effect replaces ours when its former widget deleted it.
    if (!m_effect)
        m_effect = new QGraphicsOpacityEffect(this);
    widget->setGraphicsEffect(m_effect);
}

double ZMVOpacityAnimation::currentValue() const
{
    return m_current;
}

double ZMVOpacityAnimation::opacity() const
{
    return m_effect ? m_effect->opacity() : 1.0;
}

void ZMVOpacityAnimation::start()
{
    m_timer->stop();
    m_step = m_duration != 0 ? (m_end - m_start) / m_duration : (m_end - m_start);
    if (m_effect) {
        m_effect->setOpacity(m_start);
        m_effect->setEnabled(m_start < 1.0);
    }
    m_current = m_start;
    m_timer->start(1);
}

void ZMVOpacityAnimation::stop()
{
    m_timer->stop();
    emit finished();
}

void ZMVOpacityAnimation::onTimeout()
{
    m_current += m_step;
    double opacity = m_current;
    if (m_effect) {
        m_effect->setOpacity(m_effect->opacity() + m_step);
        opacity = m_effect->opacity();
    }
    // A small tolerance absorbs the rounding of the repeated additions.
    const double eps = 1e-9;
    // Fully opaque, the widget is drawn without the effect: an effect nested
    // under another one (a popup dims the whole window) draws its widget at
    // the wrong place.
    if (m_effect)
        m_effect->setEnabled(opacity < 1.0 - eps);
    if ((m_end > m_start && m_current >= m_end - eps)
        || (m_end < m_start && opacity <= m_end + eps)) {
        stop();
    }
}

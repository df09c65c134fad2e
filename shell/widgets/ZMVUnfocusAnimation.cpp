/*
 * Runs a timed blur and darkening over the widget that carries the effect. unfocus and focus set
 * the direction and start the timer; onTimeout moves alpha and blur by one step each and stops the
 * timer once both have reached their end. draw then paints the blurred content and lays black at
 * the current alpha over it.
 */
#include "ZMVUnfocusAnimation.h"
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {
// Absorbs the rounding of repeated additions of the steps.
const double kEpsilon = 1e-9;
}

ZMVUnfocusAnimation::ZMVUnfocusAnimation(QObject *parent)
    : QGraphicsBlurEffect(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ZMVUnfocusAnimation::onTimeout);
    setBlurRadius(0);
}

void ZMVUnfocusAnimation::setWidget(QWidget *widget)
{
    m_widget = widget;
    if (!widget)
        return;
    // The widget takes ownership of the effect and deletes the one it had, so this object dies
    // with the widget.
    widget->setGraphicsEffect(this);
    setCurrentBlur(0);
    widget->repaint();
}

void ZMVUnfocusAnimation::setMaxAlpha(double alpha)
{
    m_maxAlpha = alpha;
}

void ZMVUnfocusAnimation::setMaxBlurRadius(double radius)
{
    m_maxBlur = radius;
}

void ZMVUnfocusAnimation::setBlurStep(double step)
{
    m_blurStep = step;
}

void ZMVUnfocusAnimation::setAlphaStep(double step)
{
    m_alphaStep = step;
}

void ZMVUnfocusAnimation::setInterval(double interval)
{
    m_interval = int(interval);
}

double ZMVUnfocusAnimation::alpha() const
{
    return m_alpha;
}

double ZMVUnfocusAnimation::currentBlurRadius() const
{
    return m_blur;
}

bool ZMVUnfocusAnimation::isRunning() const
{
    return m_timer->isActive();
}

void ZMVUnfocusAnimation::unfocus()
{
    m_darkening = true;
    // Darkening starts again from zero, but the blur goes on from where it stands; focus resets
    // neither.
    m_alpha = 0.0;
    m_color.setAlphaF(0.0);
    m_timer->start(m_interval);
    if (m_widget)
        m_widget->repaint();
}

void ZMVUnfocusAnimation::focus()
{
    m_timer->stop();
    m_darkening = false;
    m_timer->start(m_interval);
}

void ZMVUnfocusAnimation::onTimeout()
{
    if (m_darkening) {
        if (m_alpha < m_maxAlpha - kEpsilon)
            m_alpha += m_alphaStep;
        if (m_blur < m_maxBlur - kEpsilon)
            setCurrentBlur(m_blur + m_blurStep);
        // The two run at their own pace: with the default values alpha is done after 4 ticks (0.4
        // / 0.1) and blur after 10, so the timer runs until the later one.
        if (m_alpha >= m_maxAlpha - kEpsilon && m_blur >= m_maxBlur - kEpsilon)
            m_timer->stop();
    } else {
        if (m_alpha > kEpsilon)
            m_alpha -= m_alphaStep;
        if (m_blur > kEpsilon)
            setCurrentBlur(m_blur - m_blurStep);
        // Steps that do not divide the range overshoot: blur 10 with step 3 goes 7, 4, 1, -2, and
        // is set back to 0 here.
        if (m_alpha <= kEpsilon && m_blur <= kEpsilon) {
            m_alpha = 0.0;
            setCurrentBlur(0.0);
            m_timer->stop();
        }
        if (m_widget)
            m_widget->repaint();
    }
    m_color.setAlphaF(qBound(0.0, m_alpha, 1.0));
    update();
}

void ZMVUnfocusAnimation::setCurrentBlur(double radius)
{
    m_blur = radius;
    setBlurRadius(qMax(0.0, radius));
}

void ZMVUnfocusAnimation::draw(QPainter *painter)
{
    if (m_alpha > m_maxAlpha) {
        m_alpha = m_maxAlpha;
        m_color.setAlphaF(qBound(0.0, m_alpha, 1.0));
    }
    if (m_blur > m_maxBlur) {
        m_blur = m_maxBlur;
        // Keep the radius without scheduling another repaint from inside this one.
        const bool blocked = blockSignals(true);
        setBlurRadius(m_maxBlur);
        blockSignals(blocked);
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset,
                                        QGraphicsEffect::PadToEffectiveBoundingRect);
    QGraphicsBlurEffect::draw(painter);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QSizeF size = QSizeF(source.size()) / source.devicePixelRatio();
    painter->fillRect(QRectF(QPointF(0, 0), size), m_color);
    painter->restore();
}

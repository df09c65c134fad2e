#include "ZMVWindowFader.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Twenty steps of 0.05 do not add up to exactly 1 in floating point: the
// tolerance lets the twentieth tick end the fade.
const double kEpsilon = 1e-9;

} // namespace

void ZMVWindowFader::start(QTimer *timer, bool &fadeIn, bool in)
{
    fadeIn = in;
    timer->start(kInterval);
}

ZMVWindowFader::Step ZMVWindowFader::tick(QWidget *window, QTimer *timer, double &opacity, bool fadeIn)
{
    // The window system keeps opacity in 1/255 steps: the fade counts on
    // its own value and hands over a copy.
    Step step = Fading;
    if (fadeIn) {
        opacity += kStep;
        if (opacity >= 1.0 - kEpsilon) {
            opacity = 1.0;
            step = FadedIn;
        }
    } else {
        opacity -= kStep;
        if (opacity <= kEpsilon) {
            opacity = 0.0;
            step = FadedOut;
        }
    }
    window->setWindowOpacity(opacity);
    if (step != Fading)
        timer->stop();
    return step;
}

void ZMVWindowFader::grab(const QPoint &at, QPoint &offset, bool &dragging)
{
    offset = at;
    dragging = true;
}

void ZMVWindowFader::follow(QWidget *window, const QMouseEvent *event, const QPoint &offset, bool dragging)
{
    if (dragging)
        window->move(event->globalPosition().toPoint() - offset);
}

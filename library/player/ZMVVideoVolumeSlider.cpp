/*
 * Gives a slider from 0 to 100 that jumps to the clicked point, plus a helper that moves any
 * slider without its signals.
 */
#include "ZMVVideoVolumeSlider.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include "ZMVVideoSeeker.h"

ZMVVideoVolumeSlider::ZMVVideoVolumeSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    // The range comes first: a new slider ends at 99, which would clamp the value 100.
    setRange(0, 100);
    setValue(100);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFixedWidth(70);
    setStyleSheet(ZMVVideoSeeker::taskBarStyle());
}

void ZMVVideoVolumeSlider::setValueSilently(QAbstractSlider *slider, int value)
{
    if (!slider)
        return;
    // On return the blocker restores the slider's former signal state, so a caller's own blocking
    // survives.
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

void ZMVVideoVolumeSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The handle jumps under the pointer first, so the press then drags it.
        const QPoint at = event->position().toPoint();
        const qint64 span = qint64(maximum()) - minimum();
        qint64 value;
        if (orientation() == Qt::Horizontal)
            value = width() > 0 ? at.x() * span / width() + minimum() : minimum();
        else
            value = height() > 0 ? span * (height() - at.y()) / height() + minimum() : minimum();
        // With width 70, a click at x 35 gives 35 * 100 / 70 = 50.
        setValue(int(value));
        event->accept();
    }
    QSlider::mousePressEvent(event);
}

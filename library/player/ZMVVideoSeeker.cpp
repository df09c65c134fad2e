/*
 * Turns the player's millisecond times into a slider in whole seconds, and a left click on the bar
 * into a jump to that point. Updates from the player emit no signals, while a click that changes
 * the value does.
 */
#include "ZMVVideoSeeker.h"

#include <QMouseEvent>
#include <QSignalBlocker>

ZMVVideoSeeker::ZMVVideoSeeker(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStyleSheet(taskBarStyle());
}

QString ZMVVideoSeeker::taskBarStyle()
{
    return QStringLiteral(
        "QSlider::groove:horizontal {height:2px;background-color:#292b31;}"
        "QSlider::handle:horizontal {background-color:qradialgradient(spread:pad, cx:0.5, cy:0.5, "
        "radius:1.042, fx:0.5, fy:0.5, stop:0.140704 rgba(247, 247, 247, 255), stop:1 rgba(90, 90, 90, "
        "255));width: 8px;margin: -3px 0px -3px 0px;border-radius: 4px;}"
        "QSlider::sub-page:horizontal {background-color: #d63d7b;}"
        "QSlider{margin-top:1px;}");
}

void ZMVVideoSeeker::updatePosition(qint64 time, qint64 length)
{
    if (isSliderDown())
        return; // the user's drag wins
    setEnabled(length != -1);
    const QSignalBlocker blocker(this);
    // The maximum goes first because setValue() clamps to the range: 65500 of 90000 ms gives 65 of
    // 90, but a leftover maximum of 10 would cut it to 10.
    setMaximum(int(length / 1000));
    setValue(int(time / 1000));
}

void ZMVVideoSeeker::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPoint at = event->position().toPoint();
    // The 64-bit span keeps the product below from overflowing int; x 150 of width 300 over 0 to
    // 120 gives 60.
    const qint64 span = qint64(maximum()) - minimum();
    qint64 value;
    if (orientation() == Qt::Horizontal)
        value = width() > 0 ? at.x() * span / width() + minimum() : minimum();
    else
        value = height() > 0 ? span * (height() - at.y()) / height() + minimum() : minimum();
    setValue(int(value));
    event->accept();
}

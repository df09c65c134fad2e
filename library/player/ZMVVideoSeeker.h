#pragma once
#include <QSlider>

// The seek bar: a horizontal slider in whole seconds.
class ZMVVideoSeeker : public QSlider
{
    Q_OBJECT
public:
    explicit ZMVVideoSeeker(QWidget *parent = nullptr);

    // Position and length in ms, from the video player.
    void updatePosition(qint64 time, qint64 length);

    // The task bar's slider look, shared with the volume slider.
    static QString taskBarStyle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

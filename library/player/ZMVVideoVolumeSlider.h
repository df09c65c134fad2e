#pragma once
#include <QSlider>

class QAbstractSlider;

// The volume slider, 0 to 100.
class ZMVVideoVolumeSlider : public QSlider
{
    Q_OBJECT
public:
    explicit ZMVVideoVolumeSlider(QWidget *parent = nullptr);

    // Sets a slider's value without emitting valueChanged.
    static void setValueSilently(QAbstractSlider *slider, int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

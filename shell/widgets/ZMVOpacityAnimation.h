#pragma once
#include "ZMVAbstractAnimation.h"
#include <QPointer>

class QGraphicsOpacityEffect;

// Fades a widget between two opacities through an opacity effect; the
// duration counts timer ticks of 1 ms.
class ZMVOpacityAnimation : public ZMVAbstractAnimation
{
    Q_OBJECT
public:
    explicit ZMVOpacityAnimation(QObject *parent = nullptr);

    void setRange(double from, double to);
    void setWidget(QWidget *widget) override;
    double currentValue() const;
    // Opacity of the effect as drawn.
    double opacity() const;

public slots:
    void start() override;
    void stop() override;

private slots:
    void onTimeout() override;

private:
    // The widget owns the effect once it is installed.
    QPointer<QGraphicsOpacityEffect> m_effect;
    double m_start = 0.0;
    double m_end = 1.0;
    double m_current = 0.0;
    double m_step = 0.0;
};

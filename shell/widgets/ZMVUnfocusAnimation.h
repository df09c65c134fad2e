#pragma once
#include <QColor>
#include <QGraphicsBlurEffect>
#include <QPointer>

class QTimer;
class QWidget;

// Blurs and darkens the widget it is installed on step by step ("unfocus")
// and clears it again ("focus").
class ZMVUnfocusAnimation : public QGraphicsBlurEffect
{
    Q_OBJECT
public:
    explicit ZMVUnfocusAnimation(QObject *parent = nullptr);

    void setWidget(QWidget *widget);
    void setMaxAlpha(double alpha);
    void setMaxBlurRadius(double radius);
    void setBlurStep(double step);
    void setAlphaStep(double step);
    void setInterval(double interval);

    // Current darkening alpha (0 to 1) and blur radius.
    double alpha() const;
    double currentBlurRadius() const;
    bool isRunning() const;

public slots:
    void unfocus();
    void focus();

private slots:
    void onTimeout();

protected:
    void draw(QPainter *painter) override;

private:
    void setCurrentBlur(double radius);

    bool m_darkening = false;
    QPointer<QWidget> m_widget;
    QTimer *m_timer;
    double m_maxBlur = 10.0;
    double m_blurStep = 1.0;
    double m_maxAlpha = 0.4;
    double m_alphaStep = 0.1;
    int m_interval = 1;
    QColor m_color = QColor(0, 0, 0, 0);
    double m_alpha = 0.0;
    double m_blur = 0.0;
};

#pragma once
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Busy overlay: a translucent black rounded panel centred on its parent, with
// a spinning loader picture and a label under it.
class ZMVLoadingFrame : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int angle READ angle WRITE setAngle)
public:
    explicit ZMVLoadingFrame(QWidget *parent = nullptr);

    int angle() const { return int(m_angle); }
    QString label() const { return m_label; }
    bool isRunning() const { return m_timer.isActive(); }
    // Painting is allowed only while this widget is visible (none: always).
    void setOwnerWidget(QWidget *owner);

public slots:
    void start();
    void stop();
    void setLabel(const QString &label);
    void setAngle(int angle);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onTimeout();

private:
    QPoint centredPosition() const;

    QTimer m_timer;
    QString m_label;
    QFont m_font;
    QPointer<QWidget> m_owner;
    double m_angle = 90.0;
    QPixmap m_loader;
};

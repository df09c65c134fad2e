#pragma once
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Busy overlay: a translucent black rounded panel centred on its parent, with
// a spinning loader picture and a label under it. With an owner page, the
// overlay is shown only while that page is: leaving the page hides it (so it
// never stands over another page and takes its clicks), coming back while the
// request still runs shows it again. It spins only while it can be seen.
class ZMVLoadingFrame : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int angle READ angle WRITE setAngle)
public:
    explicit ZMVLoadingFrame(QWidget *parent = nullptr);

    int angle() const { return int(m_angle); }
    QString label() const { return m_label; }
    // Between start() and stop(), whether shown or not.
    bool isRunning() const { return m_running; }
    bool isSpinning() const { return m_timer.isActive(); }
    // Painting is allowed only while this widget is visible (none: always).
    void setOwnerWidget(QWidget *owner);

public slots:
    void start();
    void stop();
    void setLabel(const QString &label);
    void setAngle(int angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onTimeout();

private:
    QPoint centredPosition() const;
    bool ownerShown() const;
    void appear();

    QTimer m_timer;
    QString m_label;
    QFont m_font;
    QPointer<QWidget> m_owner;
    double m_angle = 90.0;
    bool m_running = false;
    QPixmap m_loader;
};

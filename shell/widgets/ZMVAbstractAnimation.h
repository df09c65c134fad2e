/*
 * Holds the state a timer-driven animation shares and leaves starting, stopping and each tick to
 * subclasses, which connect the timer to onTimeout() and emit finished() themselves, since the
 * base does neither.
 */
#pragma once
#include <QObject>

class QTimer;
class QWidget;

// Small base of the timer-driven animations of a widget.
class ZMVAbstractAnimation : public QObject
{
    Q_OBJECT
public:
    explicit ZMVAbstractAnimation(QObject *parent = nullptr);

    virtual void setWidget(QWidget *widget);
    virtual void setDuration(int duration);
    virtual int userValue();
    virtual void setUserValue(int value);

public slots:
    virtual void start() = 0;
    virtual void stop() = 0;

private slots:
    virtual void onTimeout() = 0;

signals:
    void finished();

protected:
    QWidget *m_widget = nullptr;
    QTimer *m_timer = nullptr;
    int m_duration = 0;
    int m_userValue = 0;
};

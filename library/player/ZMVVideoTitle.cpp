#include "ZMVVideoTitle.h"
#include "ui_ZMVVideoTitle.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QTimer>

namespace {
const int kDisplayInterval = 2000; // fully visible
const int kFadeInterval = 50;      // then one step of 0.1 every 50 ms
}

ZMVVideoTitle::ZMVVideoTitle(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::ZMVVideoTitle), m_timer(new QTimer(this))
{
    // Over the picture, inside the player: its transparent parts show the
    // video whatever the desktop (a window of its own would need a compositor).
    if (parent) {
        setWindowFlags(Qt::Widget);
        setAttribute(Qt::WA_Moved);
    }
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->setupUi(this);
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(1.0);
    setGraphicsEffect(m_fade);
    connect(m_timer, &QTimer::timeout, this, &ZMVVideoTitle::onTimeout);
}

ZMVVideoTitle::~ZMVVideoTitle()
{
    delete ui;
}

void ZMVVideoTitle::setTitle(const QString &title)
{
    ui->label->setText(title);
    adjustSize();
    show();
}

void ZMVVideoTitle::display()
{
    m_opacity = 1.0;
    applyOpacity();
    show();
    m_timer->start(kDisplayInterval);
}

void ZMVVideoTitle::onTimeout()
{
    if (m_timer->interval() == kDisplayInterval)
        m_timer->start(kFadeInterval);
    m_opacity -= 0.1;
    applyOpacity();
    // Ten steps leave a tiny positive remainder: the overlay goes at the eleventh.
    if (m_opacity <= 0) {
        hide();
        m_timer->stop();
    }
    update();
}

void ZMVVideoTitle::applyOpacity()
{
    const double opacity = qBound(0.0, m_opacity, 1.0);
    // A child widget has no window opacity of its own.
    if (isWindow())
        setWindowOpacity(opacity);
    m_fade->setOpacity(opacity);
}

void ZMVVideoTitle::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

void ZMVVideoTitle::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

void ZMVVideoTitle::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

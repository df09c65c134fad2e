#include "ZMVVideoTitle.h"
#include "ui_ZMVVideoTitle.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {
const int displayInterval = 2000; // fully visible
const int fadeInterval = 50;      // then one step of 0.1 every 50 ms
}

ZMVVideoTitle::ZMVVideoTitle(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::ZMVVideoTitle), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    ui->setupUi(this);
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
    setWindowOpacity(m_opacity);
    show();
    m_timer->start(displayInterval);
}

void ZMVVideoTitle::onTimeout()
{
    if (m_timer->interval() == displayInterval)
        m_timer->start(fadeInterval);
    m_opacity -= 0.1;
    setWindowOpacity(qMax(m_opacity, 0.0));
    // Ten steps leave a tiny positive remainder: the overlay goes at the eleventh.
    if (m_opacity <= 0) {
        hide();
        m_timer->stop();
    }
    update();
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

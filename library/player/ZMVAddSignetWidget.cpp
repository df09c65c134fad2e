/*
 * Collects a title and a time for a moment of the video and passes them to the main window. The
 * owner supplies the position through setCurrentTime(), and setBoxHidden() fills the time field
 * from that stored value again at each call. OK and the corner button end in the same signal; the
 * box does not hide itself, so the receiver has to do it.
 */
#include "ZMVAddSignetWidget.h"
#include "ui_ZMVAddSignetWidget.h"
#include "ZMVMainWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QTime>

namespace {
// The remainder is taken in 64 bits before the cast, so it fits an int: 90,000,000 ms, or 25
// hours, leaves 3,600,000 and gives 01:00:00.
QTime timeOfDay(qint64 ms)
{
    // A time of day: 24 hours and more wrap.
    return QTime(0, 0, 0).addMSecs(int(ms % (24LL * 3600 * 1000)));
}
} // namespace

ZMVAddSignetWidget::ZMVAddSignetWidget(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f), ui(new Ui::ZMVAddSignetWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->editTitle->clear();
    ui->timeEdit->setTime(QTime(0, 0, 0));
    hide();
    clearFocus();
    m_currentTime = 0;

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    m_exitButton = new QPushButton(this);
    // 35 less the button's width of 24 leaves 11 pixels to the right edge, reckoned once from the
    // width at construction.
    m_exitButton->setGeometry(width() - 35, 12, 24, 24);
    m_exitButton->setCursor(Qt::PointingHandCursor);
    m_exitButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: transparent;border-image: "
        "url(\":/ZMVMainWindow/Resources/dialog_exit_button_out.png\");}QPushButton::hover{background-color: "
        "transparent;border-image: url(\":/ZMVMainWindow/Resources/dialog_exit_button_hover.png\");}"));
    m_exitButton->setObjectName(QStringLiteral("buttonExit"));
    connect(m_exitButton, &QPushButton::clicked, this, &ZMVAddSignetWidget::onExit);
    connect(ui->buttonOk, &QPushButton::clicked, this, &ZMVAddSignetWidget::onOK);
}

ZMVAddSignetWidget::~ZMVAddSignetWidget()
{
    delete ui;
}

void ZMVAddSignetWidget::setBoxHidden(bool hide)
{
    // Both fields are reset on hiding as well as on showing, so an unfinished title does not
    // survive.
    ui->editTitle->clear();
    ui->timeEdit->setTime(timeOfDay(m_currentTime));
    if (hide) {
        // The keys go back to the window, not to a widget left behind; nor
        // may the page hand the focus back to the hidden title field when it
        // is shown again, as it would to the last widget that had it.
        if (QWidget *kept = focusWidget())
            kept->clearFocus();
        clearFocus();
    }
    setHidden(hide);
    if (!hide)
        ui->editTitle->setFocus(Qt::OtherFocusReason);
}

void ZMVAddSignetWidget::setCurrentTime(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    ui->timeEdit->setTime(timeOfDay(ms));
    // Kept besides the field, which the user may edit, so that setBoxHidden() can restore it.
    m_currentTime = ms;
}

void ZMVAddSignetWidget::setMaxTime(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    ui->timeEdit->setMaximumTime(timeOfDay(ms));
}

void ZMVAddSignetWidget::onOK()
{
    const QString title = ui->editTitle->text().trimmed();
    // The trimmed text goes back into the field: a title of spaces leaves it empty and the box
    // open.
    ui->editTitle->setText(title);
    if (title.isEmpty())
        return;
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        window->onClickSignet(title, ui->timeEdit->time());
    emit closeAddSignetClicked();
}

void ZMVAddSignetWidget::onExit()
{
    emit closeAddSignetClicked();
}

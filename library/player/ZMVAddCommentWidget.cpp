#include "ZMVAddCommentWidget.h"
#include "ui_ZMVAddCommentWidget.h"
#include "ui_ZMVAddCommentDoneWidget.h"

#include "ZMVAsynchronousSender.h"
#include "ZMVHTTPRequest.h"
#include "ZMVMarkWidget.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVVideoPlayer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {
const int kMinimumLength = 50;
}

ZMVAddCommentWidget::ZMVAddCommentWidget(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f), ui(new Ui::ZMVAddCommentWidget), uiDone(new Ui::ZMVAddCommentDoneWidget)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_commentContainer = new QWidget(this);
    m_commentContainer->hide();
    ui->setupUi(m_commentContainer);
    m_mark = new ZMVMarkWidget(nullptr, 5, 0);
    ui->markLayout->insertWidget(0, m_mark);
    layout->addWidget(m_commentContainer);

    m_doneContainer = new QWidget(this);
    m_doneContainer->hide();
    uiDone->setupUi(m_doneContainer);
    layout->addWidget(m_doneContainer);

    clearFocus();
    hide();

    connect(m_mark, &ZMVMarkWidget::markChanged, this, &ZMVAddCommentWidget::onMarkChanged);
    connect(ui->submit, &QPushButton::clicked, this, &ZMVAddCommentWidget::onSubmit);
    connect(uiDone->buttonFacebook, &QPushButton::clicked, this, &ZMVAddCommentWidget::onClickFacebook);
    connect(ui->commentArea, &QTextEdit::textChanged, this, &ZMVAddCommentWidget::onTextChanged);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    m_exitButton = new QPushButton(this);
    m_exitButton->setObjectName(QStringLiteral("buttonExit"));
    m_exitButton->hide();
    m_exitButton->setGeometry(width() - 35, 12, 24, 24);
    m_exitButton->setCursor(Qt::PointingHandCursor);
    m_exitButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: transparent;border-image: "
        "url(\":/ZMVMainWindow/Resources/dialog_exit_button_out.png\");}QPushButton::hover{background-color: "
        "transparent;border-image: url(\":/ZMVMainWindow/Resources/dialog_exit_button_hover.png\");}"));
    connect(m_exitButton, &QPushButton::clicked, this, &ZMVAddCommentWidget::onExit);
    // The box follows the size of the video it lies on.
    if (parent)
        parent->installEventFilter(this);
}

ZMVAddCommentWidget::~ZMVAddCommentWidget()
{
    delete ui;
    delete uiDone;
}

void ZMVAddCommentWidget::setMivoId(uint courseId)
{
    m_mivoId = courseId;
}

void ZMVAddCommentWidget::setBoxHidden(bool hide)
{
    if (!hide) {
        showForm();
        show();
        // Only the form takes the keys: a hidden text area would swallow them.
        if (ui->commentArea->isVisible())
            ui->commentArea->setFocus(Qt::OtherFocusReason);
    } else {
        // The keys go back to the window, not to a widget left behind; nor
        // may the page hand the focus back to the hidden text area when it
        // is shown again, as it would to the last widget that had it.
        if (QWidget *kept = focusWidget())
            kept->clearFocus();
        clearFocus();
        QDialog::hide();
    }
}

void ZMVAddCommentWidget::focusOutEvent(QFocusEvent *event)
{
    QDialog::focusOutEvent(event);
}

void ZMVAddCommentWidget::showForm()
{
    m_mark->changeClickedMark(5);
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    if (purchases.value(qint32(m_mivoId)).commented)
        showFormDone();
    else
        showCommentUI();
}

void ZMVAddCommentWidget::showContainer(QWidget *shown, QWidget *hidden)
{
    // The keys go back to the window, not to a widget of the hidden form.
    if (QWidget *kept = hidden->focusWidget())
        kept->clearFocus();
    hidden->hide();
    shown->show();
    m_exitButton->setParent(shown);
    m_exitButton->hide();
    m_exitButton->show();
    m_exitButton->repaint();
    m_exitButton->raise();
    fitToVideo();
}

void ZMVAddCommentWidget::fitToVideo()
{
    // The size of its form wherever the video leaves room for it; on a
    // smaller video the comment area gives up height, so that the whole box,
    // its corner button and its own button stay on the video.
    if (QWidget *video = parentWidget())
        setMaximumSize(video->size().expandedTo(minimumSizeHint()));
    adjustSize();
    m_exitButton->move(width() - 35, 12);
    moveToParentCorner(this);
}

bool ZMVAddCommentWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        fitToVideo();
    return QDialog::eventFilter(watched, event);
}

void ZMVAddCommentWidget::showCommentUI()
{
    ui->commentArea->clear();
    showContainer(m_commentContainer, m_doneContainer);
}

void ZMVAddCommentWidget::showFormDone()
{
    showContainer(m_doneContainer, m_commentContainer);
}

void ZMVAddCommentWidget::onMarkChanged(int mark)
{
    ui->markLabel->setText(QString::number(mark) + QStringLiteral("/5"));
    onTextChanged();
}

void ZMVAddCommentWidget::onTextChanged()
{
    const int length = ui->commentArea->toPlainText().trimmed().length();
    const int mark = m_mark->clickedMark();
    if (length < kMinimumLength) {
        ui->submit->setEnabled(false);
        ui->labelMinimum->setText(
            tr("Minimum %0 caractère(s)").replace(QLatin1String("%0"), QString::number(kMinimumLength - length)));
    } else if (mark < 1 || mark > 5) {
        ui->labelMinimum->setText(tr("Veuillez notez ce mivo"));
    } else {
        ui->submit->setEnabled(true);
        ui->labelMinimum->clear();
    }
}

void ZMVAddCommentWidget::onSubmit()
{
    const QString comment = ui->commentArea->toPlainText().trimmed();
    const int mark = m_mark->clickedMark();
    if (mark < 1 || mark > 5 || comment.length() < kMinimumLength) {
        ui->commentArea->setFocus(Qt::OtherFocusReason);
        return;
    }
    ZMVPurchaseVideoManager::instance()->setCommented(m_mivoId, true);
    QVariantMap fields;
    fields.insert(QStringLiteral("mivo_id"), m_mivoId);
    fields.insert(QStringLiteral("mark"), mark);
    fields.insert(QStringLiteral("comment"), comment);
    ZMVAsynchronousSender::enqueue(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerComment")), fields);
    showFormDone();
}

void ZMVAddCommentWidget::onClickFacebook()
{
    emit facebookClicked();
}

void ZMVAddCommentWidget::onExit()
{
    emit closeAddCommentClicked();
}

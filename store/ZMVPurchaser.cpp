/*
 * Takes one course through a purchase inside a dialog. buy() asks the service for the credit
 * balance, the reply selects the credits or the confirmation pane, and confirming sends the
 * purchase itself; readPurchaseReply() then decides between the purchased and the error pane. The
 * course member and the single request slot carry the state from one step to the next. Pages learn
 * of the outcome through the purchased and gotoPageDownloads signals.
 */
#include "ZMVPurchaser.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>

#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVJsonParser.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPageTops.h"
#include "ZMVPurchaseVideoManager.h"
#include "ui_UIConnection.h"
#include "ui_ZMVPurchaser.h"

ZMVPurchaser::ZMVPurchaser(QWidget *parent)
    : QObject(parent), owner(parent), ui(new Ui::ZMVPurchaser)
{
    dialog = new ZMVDialog(parent, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setBackgroundWidget(parent);
    content = new QWidget;
    ui->setupUi(content);
    dialog->addWidget(content);
    loadingFrame = new ZMVLoadingFrame(dialog);
    opacityEffect = new QGraphicsOpacityEffect(this);
    busyPane = new QWidget;
    busyPane->setStyleSheet(QStringLiteral("background-color: transparent;"));
    // Equal minimum and maximum heights keep room for the loading animation while the other panes
    // are hidden.
    busyPane->setMinimumHeight(120);
    busyPane->setMaximumHeight(120);
    busyPane->hide();
    ui->verticalLayout->addWidget(busyPane);
    content->setGraphicsEffect(opacityEffect);

    connect(ui->button_cancel, &QPushButton::clicked, this, &ZMVPurchaser::onClickCancel);
    connect(ui->button_close, &QPushButton::clicked, this, &ZMVPurchaser::onClickCancel);
    connect(ui->button_confirm, &QPushButton::clicked, this, &ZMVPurchaser::onClickConfirm);
    connect(ui->buy_credits, &QPushButton::clicked, this, &ZMVPurchaser::onClickBuyCredits);
    connect(ui->button_download, &QPushButton::clicked, this, &ZMVPurchaser::onClickDownload);
}

ZMVPurchaser::~ZMVPurchaser()
{
    delete request.data();
    // The dialogs are created with the owner widget, not this object, so they would outlive the
    // purchaser if they were not deleted here.
    delete dialog.data();
    delete offlineDialog.data();
    delete ui;
}

// Zero and negative amounts both read "0 crédit", so a balance that falls short of the price never
// shows a minus sign.
QString ZMVPurchaser::creditsLeftText(qint64 left)
{
    if (left >= 2)
        return tr("%0 crédits").replace(QLatin1String("%0"), QString::number(left));
    if (left == 1)
        return tr("1 crédit");
    return tr("0 crédit");
}

void ZMVPurchaser::buy(ZMVMivo mivo)
{
    // The row that started the purchase outlives a rebuild of its page
    // while the popup is open (a synchronisation, this purchase itself).
    ZMVPageTops::RowGuard guard;
    if (ZMVPageTops::isOnline()) {
        showPane(Busy);
        dialog->setCloseButtonStyle(2);
        // Set before the request goes out, because the reply handlers read the price and the id
        // from it.
        course = mivo;
        loadingFrame->start();
        requestCredits();
        dialog->showDialog(false, true);
        return;
    }
    // The offline notice is built once and reused on later calls.
    if (!offlineDialog) {
        offlineDialog = new ZMVDialog(owner, Qt::Dialog | Qt::FramelessWindowHint);
        offlineDialog->setBackgroundWidget(owner);
        auto *notice = new QWidget;
        Ui::UIConnection form;
        form.setupUi(notice);
        offlineDialog->addWidget(notice);
    }
    offlineDialog->showDialog(false, true);
}

// Exactly one pane is visible at a time, since each is compared with the same value.
void ZMVPurchaser::showPane(Pane pane)
{
    busyPane->setVisible(pane == Busy);
    ui->credits->setVisible(pane == Credits);
    ui->confirmation->setVisible(pane == Confirmation);
    ui->error->setVisible(pane == Error);
    ui->purchased->setVisible(pane == Purchased);
}

// Only the latest request may answer: the former one is disconnected before it is replaced.
// Deletion is deferred in case it is still emitting a signal. Callers connect their own handlers
// to the result.
ZMVHTTPRequest *ZMVPurchaser::newRequest()
{
    if (request) {
        request->disconnect(this);
        request->deleteLater();
    }
    request = new ZMVHTTPRequest(this);
    return request;
}

void ZMVPurchaser::requestCredits()
{
    ZMVHTTPRequest *r = newRequest();
    connect(r, &ZMVHTTPRequest::successRequest, this, &ZMVPurchaser::onGetCreditsSucceed);
    connect(r, &ZMVHTTPRequest::errorRequest, this, &ZMVPurchaser::onGetCreditsFailed);
    r->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerBuy")));
}

void ZMVPurchaser::requestPurchase()
{
    ZMVHTTPRequest *r = newRequest();
    connect(r, &ZMVHTTPRequest::successRequest, this, &ZMVPurchaser::onPurchaseSucceed);
    connect(r, &ZMVHTTPRequest::errorRequest, this, &ZMVPurchaser::onPurchaseFailed);
    // Same service as the balance request; the added course id is the only difference between the
    // two addresses.
    r->get(ZMVHTTPRequest::serviceAddress(QStringLiteral("playerBuy")) + QStringLiteral("&mivo_id=")
           + QString::number(course.id));
}

// The content is resized first so that the dialog adjusts to the new pane and not to the previous
// one.
void ZMVPurchaser::fitDialog()
{
    content->adjustSize();
    dialog->adjustSize();
    dialog->update();
}

void ZMVPurchaser::onGetCreditsSucceed(QString data)
{
    ZMVJsonParser parser;
    parser.parse(data);
    bool ok = false;
    qint64 balance = parser.value(QStringLiteral("user_credits")).toLongLong(&ok);
    // A missing or unreadable balance counts as 0, which still allows a course priced 0 to reach
    // the confirmation.
    if (!ok)
        balance = 0;
    loadingFrame->stop();
    // With 5 credits and a price of 3 the confirmation appears with "2 crédits"; with 1 credit the
    // credits pane appears, and the difference of -2 reads "0 crédit". Both sides are signed
    // 64-bit, so the difference can go below zero.
    showPane(balance < qint64(course.price) ? Credits : Confirmation);
    dialog->setCloseButtonStyle(0);
    ui->label_credits->setText(creditsLeftText(balance - qint64(course.price)));
    fitDialog();
}

void ZMVPurchaser::onGetCreditsFailed(QNetworkReply::NetworkError error, QString text)
{
    Q_UNUSED(error);
    Q_UNUSED(text);
    showError(tr("Une erreur réseau est survenue, veuillez réessayer ultérieurement."));
}

// Sorts the reply in a fixed order: an "error" key wins over everything else, then a status
// decides alone, and the balance counts only without a status. So a status of "OK" is Bought, any
// other status is Invalid even beside a balance, and an empty object is Invalid. message may be
// null and is written only for Refused.
ZMVPurchaser::PurchaseReply ZMVPurchaser::readPurchaseReply(const QString &text, QString *message)
{
    ZMVJsonParser parser;
    parser.parse(text);
    const QVariantMap &reply = parser.result();
    if (reply.contains(QStringLiteral("error"))) {
        if (message)
            *message = reply.value(QStringLiteral("error_mssg")).toString();
        return Refused;
    }
    // Only the service's own answer says the course is bought: a JSON object
    // that reports success, or (without a status) carries the new balance.
    // A page of a proxy or of a maintenance says nothing of the kind.
    const QVariant status = reply.value(QStringLiteral("status"));
    if (status.isValid())
        return status.toString() == QLatin1String("OK") ? Bought : Invalid;
    bool number = false;
    // Going through the text form accepts the balance both as a JSON number and as a quoted one.
    reply.value(QStringLiteral("user_credits")).toString().toLongLong(&number);
    return number ? Bought : Invalid;
}

void ZMVPurchaser::onPurchaseSucceed(QString text)
{
    loadingFrame->stop();
    QString message;
    switch (readPurchaseReply(text, &message)) {
    case Refused:
        showError(message);
        return;
    case Invalid:
        showError(tr("Une erreur réseau est survenue, veuillez réessayer ultérieurement."));
        return;
    case Bought:
        break;
    }
    // The library update is started before purchased is emitted, while listeners keep their own
    // record of the course until the update lists it.
    ZMVPurchaseVideoManager::instance()->startUpdate();
    showPane(Purchased);
    dialog->setCloseButtonStyle(0);
    fitDialog();
    // Emitted last, when the dialog already shows the result, because the pages rebuild their rows
    // in response.
    emit purchased(course);
}

void ZMVPurchaser::onPurchaseFailed(QNetworkReply::NetworkError error, QString text)
{
    onGetCreditsFailed(error, text);
}

// The text is set before fitDialog() so that the dialog is measured with the message in it.
// Stopping the loading frame here serves the balance and purchase failures alike.
void ZMVPurchaser::showError(const QString &text)
{
    loadingFrame->stop();
    ui->label_error->setText(text);
    showPane(Error);
    dialog->setCloseButtonStyle(0);
    fitDialog();
}

void ZMVPurchaser::onClickCancel()
{
    dialog->close();
}

void ZMVPurchaser::onClickConfirm()
{
    showPane(Busy);
    dialog->setCloseButtonStyle(2);
    loadingFrame->start();
    requestPurchase();
}

void ZMVPurchaser::onClickBuyCredits()
{
    ZMVPageTops::openWebLink(creditsUrl());
}

void ZMVPurchaser::onClickDownload()
{
    // The dialog is closed before the signal, so the page change does not happen underneath it.
    dialog->close();
    emit gotoPageDownloads();
}

#pragma once
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include "ZMVPurchase.h"

class QGraphicsOpacityEffect;
class ZMVDialog;
class ZMVHTTPRequest;
class ZMVLoadingFrame;
namespace Ui { class ZMVPurchaser; }

// Buys one course with the user's store credits through a popup over the
// main window: credit check, confirmation, purchase, then the result.
class ZMVPurchaser : public QObject
{
    Q_OBJECT
public:
    explicit ZMVPurchaser(QWidget *parent = nullptr);
    ~ZMVPurchaser() override;

    // Shows the popup for the course; returns when it closes.
    void buy(ZMVMivo course);

    ZMVDialog *popup() const { return dialog.data(); }
    ZMVDialog *offlinePopup() const { return offlineDialog; }

    // "%0 crédits", "1 crédit" or "0 crédit" for the credits left.
    static QString creditsLeftText(qint64 left);

    // What a 200 reply to a purchase says: bought, refused by the store (with
    // its message), or not an answer of the store at all.
    enum PurchaseReply { Bought, Refused, Invalid };
    static PurchaseReply readPurchaseReply(const QString &text, QString *message = nullptr);

signals:
    void purchased(ZMVMivo course);
    void gotoPageDownloads();

private slots:
    void onGetCreditsSucceed(QString data);
    void onGetCreditsFailed(QNetworkReply::NetworkError error, QString text);
    void onPurchaseSucceed(QString text);
    void onPurchaseFailed(QNetworkReply::NetworkError error, QString text);
    void onClickCancel();
    void onClickConfirm();
    void onClickBuyCredits();
    void onClickDownload();

private:
    enum Pane { Busy, Credits, Confirmation, Error, Purchased };
    void showPane(Pane pane);
    void showError(const QString &text);
    void requestCredits();
    void requestPurchase();
    ZMVHTTPRequest *newRequest();
    void fitDialog();

    QWidget *owner;
    QPointer<ZMVDialog> dialog;
    ZMVLoadingFrame *loadingFrame = nullptr;
    QWidget *busyPane = nullptr;
    Ui::ZMVPurchaser *ui;
    QWidget *content = nullptr;
    ZMVMivo course;
    QGraphicsOpacityEffect *opacityEffect = nullptr;
    QPointer<ZMVHTTPRequest> request;
    QPointer<ZMVDialog> offlineDialog;
};

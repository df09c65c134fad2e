#pragma once
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include "ZMVAsyncImage.h"
#include "ZMVPurchase.h"

class QLabel;
class ZMVPageTops;
class ZMVStarMarkWidget;
namespace Ui { class ZMVSearchItem; }

// One course of a store list page, in one of four layouts (top of the month,
// new course, favourite, promotion).
class ZMVTopItem : public QWidget
{
    Q_OBJECT
public:
    // Paints a tag image onto the bottom-left corner of a thumbnail.
    class DrawingPlugin : public ZMVAsyncImage::DrawingPlugin
    {
    public:
        explicit DrawingPlugin(const QString &imagePath);
        void draw(QPixmap &picture) override;
    private:
        QPixmap tag;
    };

    ZMVTopItem(ZMVMivo course, ZMVPageTops *page, QWidget *parent = nullptr);
    ~ZMVTopItem() override;

    void setupTopLayout(int position);
    void setupNewsLayout();
    void setupFaveLayout();
    void setupPromoLayout();
    void setPurchased();
    void updateCountdown();

    // Text of a promotion countdown for the seconds left (> 0).
    static QString countdownText(qint64 remaining);
    // "Gratuit", "1 crédit" or "<n> crédits".
    static QString priceText(quint32 price);

    const ZMVMivo &mivo() const { return course; }
    QLabel *countdown() const { return countdownLabel; }
    Ui::ZMVSearchItem *form() const { return ui; }

public slots:
    void playPreview();
    void removeItem();

private slots:
    void onClickRemove();
    void onCLickDownload();
    void onClickTitle();
    void onUpdateFailed(QNetworkReply::NetworkError error, QString text);

private:
    ZMVAsyncImage *newThumbnail(const QString &style);
    ZMVStarMarkWidget *newStars();

    Ui::ZMVSearchItem *ui;
    ZMVMivo course;
    QPointer<ZMVPageTops> page;
    QLabel *countdownLabel = nullptr;
};

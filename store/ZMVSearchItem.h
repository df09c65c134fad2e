#pragma once
#include <QPointer>
#include <QWidget>
#include "ZMVPurchase.h"

class ZMVAsyncImage;
class ZMVPageSearch;
class ZMVProgressWidget;
class ZMVStarMarkWidget;
namespace Ui { class ZMVSearchItem; }

// One row of the search page: a store result or a course of the user's library.
class ZMVSearchItem : public QWidget
{
    Q_OBJECT
public:
    ZMVSearchItem(ZMVPageSearch *page, QWidget *parent, ZMVMivo course);
    ~ZMVSearchItem() override;

    void setupServerResult();
    void setupLibraryResult();
    void setPurchased();
    // Average watched share of the course's videos (0 without videos).
    static unsigned watchedShare(const ZMVMivo &course);

    const ZMVMivo &mivo() const { return course; }
    Ui::ZMVSearchItem *form() const { return ui; }

public slots:
    void goToVideo();
    void goToUrl();

private slots:
    void onClickPreview();
    void onClickDownload();

private:
    Ui::ZMVSearchItem *ui;
    ZMVProgressWidget *progressWidget = nullptr;
    ZMVStarMarkWidget *starWidget = nullptr;
    ZMVMivo course;
    ZMVAsyncImage *thumbnail = nullptr;
    QPointer<ZMVPageSearch> page;
};

/*
 * Builds one row of the search page from a course and turns its clicks into page calls or a web
 * link. The constructor fills what both kinds of row share; either setupServerResult() or
 * setupLibraryResult() is then meant to be called once, to add the middle widget and give the
 * title and thumbnail their click target. Preview and purchase are left to the page, which is held
 * weakly, while a library row drives the page change itself through the shared page parameters.
 */
#include "ZMVSearchItem.h"
#include "ZMVTopItem.h"

#include <QPushButton>

#include "ZMVAsyncImage.h"
#include "ZMVMainWindow.h"
#include "ZMVPageSearch.h"
#include "ZMVPageTops.h"
#include "ZMVProgressWidget.h"
#include "ZMVStarMarkWidget.h"
#include "ui_ZMVSearchItem.h"

ZMVSearchItem::ZMVSearchItem(ZMVPageSearch *owner, QWidget *parent, ZMVMivo mivo)
    : QWidget(parent), ui(new Ui::ZMVSearchItem), course(mivo), page(owner)
{
    thumbnail = new ZMVAsyncImage(this);
    thumbnail->setFixedSize(157, 71);
    thumbnail->setStyleSheet(QStringLiteral(
        "background-color: transparent; border-image: url(:/ZMVMainWindow/Resources/defaut.jpg);"));
    ui->setupUi(this);
    ui->horizontalLayout->insertWidget(0, thumbnail);
    thumbnail->setIconSize(thumbnail->size());
    thumbnail->setUrl(course.thumbnail);
    // An old price is shown only when there is one and it differs: 20 before and 15 now shows
    // both, while 15 and 15, or 0 and 15, show the current price alone.
    ui->previous_price->setVisible(course.previousPrice != 0 && course.previousPrice != course.price);
    ui->previous_price->setText(ZMVTopItem::priceText(course.previousPrice));
    ui->credits->setText(ZMVTopItem::priceText(course.price));
    ui->title->setText(course.title);
    ui->softwares->setText(course.softwares);
    ui->purchased->hide();
    connect(ui->play, &QPushButton::clicked, this, &ZMVSearchItem::onClickPreview);
    connect(ui->download, &QPushButton::clicked, this, &ZMVSearchItem::onClickDownload);
}

ZMVSearchItem::~ZMVSearchItem()
{
    delete ui;
}

void ZMVSearchItem::setupServerResult()
{
    ui->extraitWidget->show();
    ui->downloadWidget->show();
    starWidget = new ZMVStarMarkWidget(this);
    starWidget->setMark(int(course.nbStars));
    ui->mivoLayout->insertWidget(2, starWidget);
    starWidget->show();
    ui->title->setCursor(Qt::PointingHandCursor);
    thumbnail->setCursor(Qt::PointingHandCursor);
    // The click targets are connected here rather than in the constructor because a library row
    // sends the same two widgets to goToVideo(); running both setups would fire both.
    connect(ui->title, &QPushButton::clicked, this, &ZMVSearchItem::goToUrl);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVSearchItem::goToUrl);
}

// Integer mean, rounded down: shares of 100, 50 and 25 give 175 / 3 = 58. The empty list is
// answered first because it would divide by zero.
unsigned ZMVSearchItem::watchedShare(const ZMVMivo &mivo)
{
    if (mivo.files.isEmpty())
        return 0;
    quint64 sum = 0;
    for (const ZMVVideoFile &video : mivo.files)
        sum += video.alreadySeen;
    return unsigned(sum / quint64(mivo.files.size()));
}

void ZMVSearchItem::setupLibraryResult()
{
    ui->extraitWidget->hide();
    ui->downloadWidget->hide();
    progressWidget = new ZMVProgressWidget(this);
    progressWidget->setValue(watchedShare(course));
    ui->mivoLayout->insertWidget(2, progressWidget);
    ui->title->setCursor(Qt::PointingHandCursor);
    thumbnail->setCursor(Qt::PointingHandCursor);
    connect(ui->title, &QPushButton::clicked, this, &ZMVSearchItem::goToVideo);
    connect(thumbnail, &QPushButton::clicked, this, &ZMVSearchItem::goToVideo);
}

void ZMVSearchItem::setPurchased()
{
    ui->purchased->show();
    ui->previous_price->hide();
    ui->credits->hide();
    ui->download->hide();
}

void ZMVSearchItem::onClickPreview()
{
    if (page)
        page->preview(course.preview_uri, course.width, course.height);
}

void ZMVSearchItem::onClickDownload()
{
    if (!page)
        return;
    if (!ZMVPageTops::isOnline())
        page->showConnectionDialog();
    else
        page->buy(course);
}

void ZMVSearchItem::goToUrl()
{
    ZMVPageTops::openWebLink(course.url);
}

void ZMVSearchItem::goToVideo()
{
    if (!page)
        return;
    // A course without software falls back to id 0, and so to the key "detail_software_0".
    const quint32 softwareId = course.softwareIDs.isEmpty() ? 0 : course.softwareIDs.first();
    const QString key = QStringLiteral("detail_software_") + QString::number(softwareId);
    // The parameters are written between the two page changes: the software's page is requested
    // first so that it can be looked up as the player's parent, and the player last so that it
    // finds them filled in.
    emit page->onChangePage(key, false);
    QMap<QString, QVariant> &parameters = ZMVMainWindow::pageParameters();
    parameters.insert(QStringLiteral("idSoftware"), softwareId);
    QWidget *detail = nullptr;
    if (ZMVMainWindow *window = ZMVMainWindow::instance())
        detail = window->pages().value(key).first;
    parameters.insert(QStringLiteral("parentArianne"), QVariant::fromValue<QWidget *>(detail));
    if (!course.files.isEmpty())
        parameters.insert(QStringLiteral("selectedIdVideo"), course.files.first().fileId);
    emit page->onChangePage(QStringLiteral("player"), true);
}

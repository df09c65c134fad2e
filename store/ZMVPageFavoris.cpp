/*
 * Fills the shared course list form with the favourites. display() only updates the pagination
 * bar; the rows are built in onChangeFavePage when the bar emits changePage. favouriteCount
 * follows the list and decides whether startLoading reaches the base class.
 */
#include "ZMVPageFavoris.h"

#include "ZMVPaginationWidget.h"
#include "ZMVTopItem.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPageFavoris::ZMVPageFavoris(QWidget *parent, Qt::WindowFlags f)
    : ZMVPageTops(QStringLiteral("fave"), parent, f), ui(new Ui::ZMVPageTopMonth), m_parentPage(parent)
{
    // Called here because the base class is constructed before ui exists.
    setupListForm(ui);
}

ZMVPageFavoris::~ZMVPageFavoris()
{
    delete ui;
}

QString ZMVPageFavoris::title()
{
    return tr("Vos favoris");
}

QString ZMVPageFavoris::key()
{
    return QStringLiteral("favoris");
}

QWidget *ZMVPageFavoris::parentPage()
{
    return m_parentPage;
}

void ZMVPageFavoris::refresh()
{
    loaded = false;
    updateList();
}

void ZMVPageFavoris::gotoDownloads()
{
    emit onChangePage(QStringLiteral("downloads"), true);
}

void ZMVPageFavoris::showEmpty()
{
    // Old rows go first, so neither text below stands next to them.
    clearLayout(ui->results);
    if (isOnline()) {
        ui->no_video->setText(tr("Vous n'avez pas de favoris"));
        ui->no_video->show();
    } else {
        showOfflineNotice();
    }
}

void ZMVPageFavoris::hideEmpty()
{
    // Either notice may be showing, so both are hidden.
    hideNotice();
    ui->no_video->hide();
}

void ZMVPageFavoris::display()
{
    if (!paginationBar) {
        paginationBar = new ZMVPaginationWidget;
        connect(paginationBar, &ZMVPaginationWidget::changePage, this, &ZMVPageFavoris::onChangeFavePage);
        ui->pagesLayout->addWidget(paginationBar);
        paginationBar->setItemsPerPage(10);
    }
    paginationBar->setItemCount(int(courseList.size()));
    paginationBar->refresh(paginationBar->currentPage());
    favouriteCount = int(courseList.size());
}

void ZMVPageFavoris::onChangeFavePage(int first, int last)
{
    buildRows(FaveRows, first, last);
}

void ZMVPageFavoris::startLoading()
{
    // Passes through only while no favourites are counted, so again after the last one is removed.
    if (favouriteCount == 0)
        ZMVPageTops::startLoading();
}

void ZMVPageFavoris::removeMivo(ZMVMivo course)
{
    // The base class goes first, so the sizes read below include its change to courseList.
    ZMVPageTops::removeMivo(course);
    if (paginationBar) {
        paginationBar->setItemCount(int(courseList.size()));
        paginationBar->refresh(paginationBar->currentPage());
    }
    favouriteCount = int(courseList.size());
    if (courseList.isEmpty())
        showEmpty();
}

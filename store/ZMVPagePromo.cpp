/*
 * Fills the shared course list form with promotions and keeps their countdowns running. display()
 * updates the pagination bar, whose changePage signal has onChangePromoPage build the rows.
 * refresh() starts a one-second timer that updates the visible rows and stops itself once the page
 * is hidden.
 */
#include "ZMVPagePromo.h"

#include "ZMVPaginationWidget.h"
#include "ZMVTopItem.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPagePromo::ZMVPagePromo(QWidget *parent, Qt::WindowFlags f)
    : ZMVPageTops(QStringLiteral("promo"), parent, f), ui(new Ui::ZMVPageTopMonth), m_parentPage(parent)
{
    setupListForm(ui);
    countdownTimer.setInterval(1000);
    // The timer is only prepared here; refresh() starts it.
    connect(&countdownTimer, &QTimer::timeout, this, &ZMVPagePromo::onTimeout);
}

ZMVPagePromo::~ZMVPagePromo()
{
    delete ui;
}

QString ZMVPagePromo::title()
{
    return tr("Actuellement en Promo");
}

QString ZMVPagePromo::key()
{
    return QStringLiteral("promo");
}

QWidget *ZMVPagePromo::parentPage()
{
    return m_parentPage;
}

void ZMVPagePromo::refresh()
{
    refreshCountdowns();
    updateList();
    countdownTimer.start();
}

void ZMVPagePromo::gotoDownloads()
{
    emit onChangePage(QStringLiteral("downloads"), true);
}

void ZMVPagePromo::showEmpty()
{
    showOfflineNotice();
}

void ZMVPagePromo::hideEmpty()
{
    hideNotice();
}

void ZMVPagePromo::display()
{
    // Created once and connected before its first refresh, so no changePage from that call is
    // missed.
    if (!paginationBar) {
        paginationBar = new ZMVPaginationWidget;
        connect(paginationBar, &ZMVPaginationWidget::changePage, this, &ZMVPagePromo::onChangePromoPage);
        ui->pagesLayout->addWidget(paginationBar);
        paginationBar->setItemsPerPage(10);
    }
    paginationBar->setItemCount(int(courseList.size()));
    paginationBar->refresh(paginationBar->currentPage());
}

void ZMVPagePromo::onChangePromoPage(int first, int last)
{
    buildRows(PromoRows, first, last);
}

void ZMVPagePromo::refreshCountdowns()
{
    for (int i = 0; i < ui->results->count(); ++i) {
        // A layout item without a widget, or with one of another type, gives null and is skipped.
        auto *row = qobject_cast<ZMVTopItem *>(ui->results->itemAt(i)->widget());
        if (row && row->isVisible())
            row->updateCountdown();
    }
}

void ZMVPagePromo::onTimeout()
{
    // After this stop, only a new refresh() sets the countdowns going again from within the page.
    if (isVisible())
        refreshCountdowns();
    else
        countdownTimer.stop();
}

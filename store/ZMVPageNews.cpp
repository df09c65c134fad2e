/*
 * Fills the shared course list form with new courses, all in one run of rows without a pagination
 * bar; loading and notices are left to ZMVPageTops.
 */
#include "ZMVPageNews.h"

#include "ZMVPaginationWidget.h"
#include "ZMVTopItem.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPageNews::ZMVPageNews(QWidget *parent, Qt::WindowFlags f)
    : ZMVPageTops(QStringLiteral("new"), parent, f), ui(new Ui::ZMVPageTopMonth), m_parentPage(parent)
{
    setupListForm(ui);
}

ZMVPageNews::~ZMVPageNews()
{
    delete ui;
}

QString ZMVPageNews::title()
{
    return tr("Nouveautés");
}

QString ZMVPageNews::key()
{
    return QStringLiteral("news");
}

QWidget *ZMVPageNews::parentPage()
{
    return m_parentPage;
}

void ZMVPageNews::refresh()
{
    updateList();
}

void ZMVPageNews::gotoDownloads()
{
    emit onChangePage(QStringLiteral("downloads"), true);
}

void ZMVPageNews::showEmpty()
{
    showOfflineNotice();
}

void ZMVPageNews::hideEmpty()
{
    hideNotice();
}

void ZMVPageNews::display()
{
    // The last index is inclusive: 20 courses give 0 to 19, an empty list 0 to -1.
    buildRows(NewsRows, 0, int(courseList.size()) - 1);
}

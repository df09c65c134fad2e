/*
 * Supplies the "top" list page on top of ZMVPageTops: the base fetches and parses the courses, and
 * this class provides the form, the notices and the choice of row layout.
 */
#include "ZMVPageTopMonth.h"

#include "ZMVPaginationWidget.h"
#include "ZMVTopItem.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPageTopMonth::ZMVPageTopMonth(QWidget *parent, Qt::WindowFlags f)
    : ZMVPageTops(QStringLiteral("top"), parent, f), ui(new Ui::ZMVPageTopMonth), m_parentPage(parent)
{
    setupListForm(ui);
}

ZMVPageTopMonth::~ZMVPageTopMonth()
{
    delete ui;
}

QString ZMVPageTopMonth::title()
{
    return tr("Top du mois");
}

QString ZMVPageTopMonth::key()
{
    return QStringLiteral("top");
}

QWidget *ZMVPageTopMonth::parentPage()
{
    return m_parentPage;
}

void ZMVPageTopMonth::refresh()
{
    updateList();
}

void ZMVPageTopMonth::gotoDownloads()
{
    emit onChangePage(QStringLiteral("downloads"), true);
}

void ZMVPageTopMonth::showEmpty()
{
    showOfflineNotice();
}

void ZMVPageTopMonth::hideEmpty()
{
    hideNotice();
}

void ZMVPageTopMonth::display()
{
    // Shows the whole list; an empty one gives a last index of -1, which just clears the rows.
    buildRows(TopRows, 0, int(courseList.size()) - 1);
}

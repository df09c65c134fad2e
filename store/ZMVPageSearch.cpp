#include "ZMVPageSearch.h"
#include "ui_ZMVPageSearch.h"

ZMVPageSearch::ZMVPageSearch(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageSearch), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageSearch::~ZMVPageSearch()
{
    delete ui;
}

QString ZMVPageSearch::title()
{
    return tr("Recherche");
}

QString ZMVPageSearch::key()
{
    return QStringLiteral("search");
}

QWidget *ZMVPageSearch::parentPage()
{
    return m_parentPage;
}

void ZMVPageSearch::refresh()
{
}

void ZMVPageSearch::newSearch(QString request)
{
    Q_UNUSED(request);
}

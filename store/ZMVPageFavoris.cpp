#include "ZMVPageFavoris.h"
#include "ui_ZMVPageFavoris.h"

ZMVPageFavoris::ZMVPageFavoris(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageFavoris), m_parentPage(parent)
{
    ui->setupUi(this);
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
}

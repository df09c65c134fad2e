#include "ZMVPageHome.h"
#include "ui_ZMVPageHome.h"

ZMVPageHome::ZMVPageHome(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageHome), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageHome::~ZMVPageHome()
{
    delete ui;
}

QString ZMVPageHome::title()
{
    return tr("Accueil");
}

QString ZMVPageHome::key()
{
    return QStringLiteral("accueil");
}

QWidget *ZMVPageHome::parentPage()
{
    return m_parentPage;
}

void ZMVPageHome::refresh()
{
}

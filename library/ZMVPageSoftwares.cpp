#include "ZMVPageSoftwares.h"
#include "ui_ZMVPageSoftwares.h"

ZMVPageSoftwares::ZMVPageSoftwares(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageSoftwares), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageSoftwares::~ZMVPageSoftwares()
{
    delete ui;
}

QString ZMVPageSoftwares::title()
{
    return tr("Toutes mes vidéos");
}

QString ZMVPageSoftwares::key()
{
    return QStringLiteral("softwares");
}

QWidget *ZMVPageSoftwares::parentPage()
{
    return m_parentPage;
}

void ZMVPageSoftwares::refresh()
{
}

bool ZMVPageSoftwares::hasSoftwareToShow()
{
    return false;
}

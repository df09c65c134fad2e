#include "ZMVPagePromo.h"
#include "ui_ZMVPagePromo.h"

ZMVPagePromo::ZMVPagePromo(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPagePromo), m_parentPage(parent)
{
    ui->setupUi(this);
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
}

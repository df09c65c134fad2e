#include "ZMVPageTopMonth.h"
#include "ui_ZMVPageTopMonth.h"

ZMVPageTopMonth::ZMVPageTopMonth(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageTopMonth), m_parentPage(parent)
{
    ui->setupUi(this);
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
}

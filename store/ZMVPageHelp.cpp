#include "ZMVPageHelp.h"
#include "ui_ZMVPageHelp.h"

ZMVPageHelp::ZMVPageHelp(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageHelp), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageHelp::~ZMVPageHelp()
{
    delete ui;
}

QString ZMVPageHelp::title()
{
    return tr("Aide && Contact");
}

QString ZMVPageHelp::key()
{
    return QStringLiteral("help");
}

QWidget *ZMVPageHelp::parentPage()
{
    return m_parentPage;
}

void ZMVPageHelp::refresh()
{
}

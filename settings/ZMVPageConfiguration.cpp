#include "ZMVPageConfiguration.h"
#include "ui_ZMVPageConfiguration.h"

ZMVPageConfiguration::ZMVPageConfiguration(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageConfiguration), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageConfiguration::~ZMVPageConfiguration()
{
    delete ui;
}

QString ZMVPageConfiguration::title()
{
    return tr("Configuration du player");
}

QString ZMVPageConfiguration::key()
{
    return QStringLiteral("config");
}

QWidget *ZMVPageConfiguration::parentPage()
{
    return m_parentPage;
}

void ZMVPageConfiguration::refresh()
{
}

void ZMVPageConfiguration::onClickUpdate()
{
}

void ZMVPageConfiguration::cancelUpdateDownload()
{
}

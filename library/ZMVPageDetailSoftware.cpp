#include "ZMVPageDetailSoftware.h"
#include "ui_ZMVPageDetailSoftware.h"
#include "ZMVPurchaseVideoManager.h"

ZMVPageDetailSoftware::ZMVPageDetailSoftware(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageDetailSoftware), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageDetailSoftware::~ZMVPageDetailSoftware()
{
    delete ui;
}

QString ZMVPageDetailSoftware::title()
{
    // The software's name, through the translator.
    const QString name = ZMVPurchaseVideoManager::instance()->softwares().value(qint32(m_softwareId)).name;
    return name.isEmpty() ? name : tr(name.toUtf8().constData());
}

QString ZMVPageDetailSoftware::key()
{
    return QStringLiteral("detail_software_") + QString::number(m_softwareId);
}

QWidget *ZMVPageDetailSoftware::parentPage()
{
    return m_parentPage;
}

void ZMVPageDetailSoftware::refresh()
{
}

void ZMVPageDetailSoftware::setParentPage(QWidget *parent)
{
    m_parentPage = parent;
}

void ZMVPageDetailSoftware::setSoftware(uint softwareId)
{
    m_softwareId = softwareId;
}

uint ZMVPageDetailSoftware::softwareId() const
{
    return m_softwareId;
}

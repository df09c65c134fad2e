#include "ZMVPageContact.h"
#include "ui_ZMVPageContact.h"

ZMVPageContact::ZMVPageContact(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageContact), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageContact::~ZMVPageContact()
{
    delete ui;
}

QString ZMVPageContact::title()
{
    return tr("Contacter le support");
}

QString ZMVPageContact::key()
{
    return QStringLiteral("support");
}

QWidget *ZMVPageContact::parentPage()
{
    return m_parentPage;
}

void ZMVPageContact::refresh()
{
}

void ZMVPageContact::setParentPage(QWidget *parent)
{
    m_parentPage = parent;
}

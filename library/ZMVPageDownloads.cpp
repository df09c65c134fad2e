#include "ZMVPageDownloads.h"
#include "ui_ZMVPageDownloads.h"

ZMVPageDownloads::ZMVPageDownloads(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageDownloads), m_parentPage(parent)
{
    ui->setupUi(this);
}

ZMVPageDownloads::~ZMVPageDownloads()
{
    delete ui;
}

QString ZMVPageDownloads::title()
{
    return tr("A télécharger");
}

QString ZMVPageDownloads::key()
{
    return QStringLiteral("downloads");
}

QWidget *ZMVPageDownloads::parentPage()
{
    return m_parentPage;
}

void ZMVPageDownloads::refresh()
{
}

void ZMVPageDownloads::downloadMivo(uint courseId)
{
    Q_UNUSED(courseId);
}

void ZMVPageDownloads::stopAll()
{
}

void ZMVPageDownloads::updateBalloon()
{
}

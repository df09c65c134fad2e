#include "ZMVPageDetailSoftware.h"
#include "ui_ZMVPageDetailSoftware.h"
#include "ZMVPurchaseVideoManager.h"

#include <QFileInfo>
#include <algorithm>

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

void ZMVPageDetailSoftware::playlist(QList<QVariant> &courseIds, QList<QVariant> &videoIds)
{
    // Until the page lists its rows: the software's courses in id order, each
    // course's videos in their order.
    const QMap<qint32, ZMVPurchase> purchases = ZMVPurchaseVideoManager::instance()->purchases();
    for (const ZMVPurchase &course : purchases) {
        if (!course.softwareIDs.contains(m_softwareId))
            continue;
        QList<ZMVVideoFile> videos = course.files.values();
        std::stable_sort(videos.begin(), videos.end(), ZMVVideoFile::orderLessThan);
        for (const ZMVVideoFile &video : std::as_const(videos)) {
            if (video.hidden || video.ZMVPath.isEmpty() || !QFileInfo(video.ZMVPath).isFile())
                continue;
            courseIds.append(QVariant(uint(course.id)));
            videoIds.append(QVariant(uint(video.fileId)));
        }
    }
}

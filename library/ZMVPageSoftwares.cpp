/*
 * Turns the user's purchases into a list of tiles and clicks on those tiles into page changes.
 * refresh() reads softwares and purchases from the shared manager, hands the purchases to the tile
 * class, then merges newcomers into m_shown and gives each a tile. List row and m_shown index stay
 * in step, so both must change together. The constructor runs the same refresh() for the first
 * filling, once m_list exists.
 */
#include "ZMVPageSoftwares.h"
#include "ui_ZMVPageSoftwares.h"
#include "ZMVListWidget.h"
#include "ZMVListWidgetItem.h"
#include "ZMVPurchaseVideoManager.h"

ZMVPageSoftwares::ZMVPageSoftwares(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f), ui(new Ui::ZMVPageSoftwares), m_parentPage(parent)
{
    ui->setupUi(this);
    m_list = new ZMVListWidget(this);
    ui->horizontalLayout->addWidget(m_list);
    // Without tracking, itemEntered would come only while a mouse button is held down.
    m_list->setMouseTracking(true);
    refresh();
    connect(m_list, &QListWidget::itemEntered, this, &ZMVPageSoftwares::onItemEntered);
    connect(m_list, &QListWidget::itemClicked, this, &ZMVPageSoftwares::onItemClicked);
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
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVSoftware> softwares = manager->softwares();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();

    ZMVListWidgetItem::setPurchases(purchases);
    m_list->refreshCounts();

    // New softwares take their place in name order; among equal names the
    // newest comes first. Shown entries are never removed: a tile whose count
    // drops to 0 hides itself.
    QList<quint32> added;
    for (const ZMVSoftware &software : softwares) {
        if (!hasDownloadedCourse(software.id, purchases))
            continue;
        bool shown = false;
        for (const ZMVSoftware &entry : qAsConst(m_shown)) {
            if (entry.id == software.id) {
                shown = true;
                break;
            }
        }
        if (shown)
            continue;
        // Stops at the first name that is not below the new one, ignoring case: with Alpha and
        // Delta shown, beta stops at 1 and lands between them.
        int position = 0;
        while (position < m_shown.size()
               && m_shown.at(position).name.compare(software.name, Qt::CaseInsensitive) < 0)
            ++position;
        m_shown.insert(position, software);
        added.append(software.id);
    }

    // Ascending order matters: the rows before index are already in place. With three tiles and a
    // newcomer at index 1, its tile starts at row 3 and moves to row 1.
    for (int index = 0; index < m_shown.size(); ++index) {
        const ZMVSoftware &software = m_shown.at(index);
        if (!added.contains(software.id))
            continue;
        // The tile joins the list at its end; move it to its place.
        auto *tile = new ZMVListWidgetItem(software.name, software.id, m_list);
        const int row = m_list->row(tile);
        if (row != index) {
            m_list->takeItem(row);
            m_list->insertItem(index, tile);
        }
        tile->setImageUrl(software.thumbnail);
    }
}

// Applies the same test as refresh() to the manager's current data, but stops at the first match
// and needs no page to exist.
bool ZMVPageSoftwares::hasSoftwareToShow()
{
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();
    const QMap<qint32, ZMVSoftware> softwares = manager->softwares();
    for (const ZMVSoftware &software : softwares) {
        if (hasDownloadedCourse(software.id, purchases))
            return true;
    }
    return false;
}

bool ZMVPageSoftwares::hasDownloadedCourse(uint softwareId, const QMap<qint32, ZMVPurchase> &purchases)
{
    for (const ZMVPurchase &course : purchases) {
        if (!course.softwareIDs.contains(softwareId))
            continue;
        // Path and visibility must meet in the same course: a downloaded course with all its
        // videos hidden does not count, even beside a visible course without a path.
        bool withPath = false;
        for (const ZMVVideoFile &video : course.files) {
            if (!video.ZMVPath.isEmpty()) {
                withPath = true;
                break;
            }
        }
        if (withPath && !course.allVideosHidden())
            return true;
    }
    return false;
}

void ZMVPageSoftwares::onItemEntered(QListWidgetItem *item)
{
    if (auto *tile = dynamic_cast<ZMVListWidgetItem *>(item))
        tile->setHovered();
}

void ZMVPageSoftwares::onItemClicked(QListWidgetItem *item)
{
    auto *tile = dynamic_cast<ZMVListWidgetItem *>(item);
    if (!tile)
        return;
    ZMVListWidgetItem::clearHover();
    // Software 12 gives the key "detail_software_12"; true asks for a history entry.
    emit onChangePage(QStringLiteral("detail_software_") + QString::number(tile->id()), true);
}

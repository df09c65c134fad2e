/*
 * Keeps the markers of one video in step with its stored bookmarks. The video id has to be set
 * before adding, removing or reloading, since each of them passes it to the store. Changing the id
 * leaves the old markers in place until reload().
 */
#include "ZMVSignetManager.h"
#include "ZMVBookmarkStore.h"
#include "ZMVSignetWidget.h"

#include <QPointer>

ZMVSignetManager::~ZMVSignetManager()
{
    // The markers belong to the task bar; they go with it.
    m_signets.clear();
}

void ZMVSignetManager::setVideoId(uint videoId)
{
    m_videoId = videoId;
}

void ZMVSignetManager::addSignet(ZMVSignetWidget *marker)
{
    if (!marker)
        return;
    // The size serves as the next free key: with keys 0 to 2 the new one is 3. This holds because
    // removeSignet() takes nothing out; a gap would let insert() replace a marker.
    const int index = m_signets.size();
    marker->setIndex(index);
    m_signets.insert(index, marker);

    ZMVBookmarkStore::add(m_videoId, marker->position(), marker->name());
}

void ZMVSignetManager::removeSignet(ZMVSignetWidget *marker)
{
    if (!marker)
        return;
    // One bookmark, one row: another bookmark at the same second stays.
    ZMVBookmarkStore::remove(m_videoId, marker->position(), marker->name());
    // Not deleted here, as the marker calls this from its own mouseMoveEvent() and goes on using
    // itself afterwards.
    marker->hide();
}

void ZMVSignetManager::updatePositions()
{
    for (ZMVSignetWidget *marker : std::as_const(m_signets))
        marker->updatePosition();
}

void ZMVSignetManager::setAllHidden(bool hide)
{
    for (ZMVSignetWidget *marker : std::as_const(m_signets)) {
        if (hide)
            marker->hide();
        else if (!marker->isDeleted())
            marker->show();
    }
}

bool ZMVSignetManager::contains(const QObject *object) const
{
    for (ZMVSignetWidget *marker : m_signets) {
        if (marker == object)
            return true;
    }
    return false;
}

void ZMVSignetManager::clear()
{
    for (ZMVSignetWidget *marker : std::as_const(m_signets)) {
        marker->hide();
        // Deferred, in case a marker is still handling an event; hiding it first makes it
        // disappear at once.
        marker->deleteLater();
    }
    m_signets.clear();
}

void ZMVSignetManager::reload(ZMVVideoPlayer *player, QWidget *seeker, QWidget *parent)
{
    clear();
    const QList<QPair<uint, QString>> rows = ZMVBookmarkStore::ofVideo(m_videoId);
    for (const auto &row : std::as_const(rows)) {
        auto *marker = new ZMVSignetWidget(this, player, seeker, parent);
        marker->setPosition(row.first);
        marker->setName(row.second);
        // Does nothing while the media's length is unknown, so updatePositions() is needed once it
        // is.
        marker->updatePosition();
        marker->show();
        // Inserted directly, because addSignet() would store each row a second time.
        const int index = m_signets.size();
        marker->setIndex(index);
        m_signets.insert(index, marker);
    }
}

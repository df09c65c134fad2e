#include "ZMVSignetManager.h"
#include "ZMVDatabase.h"
#include "ZMVSignetWidget.h"

#include <QPointer>
#include <QSqlQuery>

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
    const int index = m_signets.size();
    marker->setIndex(index);
    m_signets.insert(index, marker);

    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("INSERT INTO `signets` (`id_video`, `value`, `name`) "
                                 "VALUES (:id_video, :value, :name)"));
    query.bindValue(QStringLiteral(":id_video"), m_videoId);
    query.bindValue(QStringLiteral(":value"), marker->position());
    query.bindValue(QStringLiteral(":name"), marker->name());
    query.exec();
}

void ZMVSignetManager::removeSignet(ZMVSignetWidget *marker)
{
    if (!marker)
        return;
    {
        // One bookmark, one row: another bookmark at the same second stays.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral(
            "DELETE FROM `signets` WHERE rowid = (SELECT rowid FROM `signets` WHERE id_video = :id_video "
            "AND value = :value ORDER BY (name = :name) DESC, rowid LIMIT 1)"));
        query.bindValue(QStringLiteral(":id_video"), m_videoId);
        query.bindValue(QStringLiteral(":value"), marker->position());
        query.bindValue(QStringLiteral(":name"), marker->name());
        query.exec();
    }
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
        marker->deleteLater();
    }
    m_signets.clear();
}

void ZMVSignetManager::reload(ZMVVideoPlayer *player, QWidget *seeker, QWidget *parent)
{
    clear();
    QList<QPair<uint, QString>> rows;
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("SELECT `value`, `name` FROM `signets` WHERE id_video = :id_video "
                                     "ORDER BY `value`, rowid"));
        query.bindValue(QStringLiteral(":id_video"), m_videoId);
        if (query.exec()) {
            while (query.next())
                rows.append(qMakePair(query.value(0).toUInt(), query.value(1).toString()));
        }
    }
    for (const auto &row : std::as_const(rows)) {
        auto *marker = new ZMVSignetWidget(this, player, seeker, parent);
        marker->setPosition(row.first);
        marker->setName(row.second);
        marker->updatePosition();
        marker->show();
        const int index = m_signets.size();
        marker->setIndex(index);
        m_signets.insert(index, marker);
    }
}

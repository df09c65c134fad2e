#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The bookmarks of the videos (`signets` rows: a video id, a second and a
// name). Several bookmarks may share a second. Each call takes the
// process-wide database lock.
class ZMVBookmarkStore
{
public:
    static bool add(uint videoId, qint64 position, const QString &name);
    // Removes one bookmark at that second, the one with that name first; any
    // other bookmark at the same second stays.
    static bool remove(uint videoId, qint64 position, const QString &name);
    // The video's bookmarks (second, name) by second, then in the order added.
    static QList<QPair<uint, QString>> ofVideo(uint videoId);
};

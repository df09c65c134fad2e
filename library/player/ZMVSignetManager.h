#pragma once
#include <QMap>
#include <QtGlobal>

class QObject;
class QWidget;
class ZMVSignetWidget;
class ZMVVideoPlayer;

// The bookmarks of the video being played: their markers over the seek bar
// and their rows in the table `signets`.
class ZMVSignetManager
{
public:
    ZMVSignetManager() = default;
    ~ZMVSignetManager();

    void setVideoId(uint videoId);
    uint videoId() const { return m_videoId; }

    // Stores a new marker and its row.
    void addSignet(ZMVSignetWidget *marker);
    // Removes the marker's row; the marker is hidden and stays in the map.
    void removeSignet(ZMVSignetWidget *marker);
    void updatePositions();
    void setAllHidden(bool hide);
    // Replaces the markers by those stored for the video.
    void reload(ZMVVideoPlayer *player, QWidget *seeker, QWidget *parent);

    bool contains(const QObject *object) const;
    QList<ZMVSignetWidget *> markers() const { return m_signets.values(); }
    // Deletes every marker (the rows stay).
    void clear();

private:

    QMap<int, ZMVSignetWidget *> m_signets;
    uint m_videoId = 0;
};

#pragma once
#include <QMutex>
#include "ZMVMediaInfo.h"

class ZMVVideoPlayer;

// One per opened media: shared between the player (GUI thread) and libVLC's
// event threads. The info is only read or written under the lock.
struct ZMVMediaContext
{
    ZMVVideoPlayer *player = nullptr;
    QMutex lock;
    int width = 0;
    int height = 0;
    ZMVMediaInfo info;
    // Tells the reports of this media from those of a media opened later, so a
    // report still queued for the GUI thread never reaches the next video.
    quint64 serial = 0;
    // The last transition sent to the GUI: 0 playing, 1 paused, 2 stopped or
    // ended, 4 none yet. libVLC reports Buffering before Playing, so the state
    // alone cannot tell whether playing() was already sent.
    int announced = 4;
};

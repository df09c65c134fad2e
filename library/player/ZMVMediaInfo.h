#pragma once
#include <QString>
#include <QtGlobal>

// What the video player knows about the media it opened, as libVLC reported it.
struct ZMVMediaInfo
{
    qint64 length = -1; // duration in ms, -1 while unknown
    qint64 time = -1;   // position in ms, -1 while unknown
    int state = 4;      // 0 playing or buffering, 1 paused, 2 stopped or ended, 4 not started
    QString path;       // the URL or file path that was opened
};

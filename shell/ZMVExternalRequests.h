#pragma once
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include "ZMVPurchase.h"

class ZMVMainWindow;
class QWidget;

// What the main window does with a request from outside (the command line or
// a later start of the program): open a course video file of the library in
// the player, or act on a "mivo:" link. Both arrive from outside the program,
// so a file is only taken for a video of the library when the library names
// that very file, or when its place and name inside the user's video folder
// say so; ids are only ever plain decimal digits.
class ZMVExternalRequests
{
public:
    // The course asked for by a "mivo:" link ("mivo:download:<id>"). False when
    // the text is not such a link or has no "download" key; an id that is not
    // made of decimal digits only reads as 0.
    static bool downloadRequest(const QUrl &url, uint *courseId);

    // The course and video of the library that a file stands for: the video
    // whose stored path is that same file (wherever it lies, for instance in
    // a video folder used before), or else the file lies in
    // "<video folder>/<course id> - <title>/<file id> - <title>.zel" and both
    // ids are a purchased course and one of its videos.
    static bool identifyCourseFile(const QString &path, const QString &videoFolder,
                                   const QMap<qint32, ZMVPurchase> &purchases,
                                   quint32 *courseId, quint32 *videoId);

    // The main window's handling of one file and of one link. A link whose
    // course can be neither downloaded nor shown gives false: the window then
    // tells the user (showDownloadError).
    static void openCourseFile(ZMVMainWindow *window, const QString &path);
    static bool handleLink(ZMVMainWindow *window, const QUrl &url);
    // The play-error popup over the main window.
    static void showPlayError(ZMVMainWindow *window);
    // The downloads page's popup for a course that cannot be downloaded.
    static void showDownloadError(ZMVMainWindow *window);

    // Where a download link goes: by default the downloads page of the window.
    // False when the course can be neither downloaded nor shown.
    typedef std::function<bool(ZMVMainWindow *, uint)> DownloadHandler;
    static void setDownloadHandler(const DownloadHandler &handler);

private:
    static DownloadHandler s_downloadHandler;
};

#pragma once
#include <QString>
#include <QStringList>

// Names of the course folders and video files under the video folder:
// "<video folder>/<course id> - <course title>/<file id> - <video title>.zel".
// These names are shared with other copies of the library, the video finder
// and files opened from outside, so a title keeps every character except the
// ten that the file systems of the store's clients refuse: | < > ? : / \ * ' ".
// Safe from any thread (the lookups and the clean-up read the disk).
class ZMVCourseFileNames
{
public:
    // The title without the ten refused characters (and without NUL, which
    // would cut the name short). Nothing else changes.
    static QString cleanTitle(const QString &title);

    // "<id> - <clean title>". A clean title that is blank, "." or ".." gives
    // way to the id, so that a name never stands for a folder itself.
    static QString courseFolderName(quint32 courseId, const QString &courseTitle);
    // "<id> - <clean title>.zel", with the same fallback.
    static QString videoFileName(quint32 fileId, const QString &videoTitle);
    static QString videoPath(const QString &videoFolder, quint32 courseId, const QString &courseTitle,
                             quint32 fileId, const QString &videoTitle);

    // Where earlier builds put the same video (their names also dropped "!",
    // "`", characters above U+00FF and double blanks). May hold videoPath()
    // itself when both namings agree.
    static QStringList legacyVideoPaths(const QString &videoFolder, quint32 courseId, const QString &courseTitle,
                                        quint32 fileId, const QString &videoTitle);
    // The file of the video on disk: under its name, else under a name of an
    // earlier build; empty when there is none.
    static QString existingVideoPath(const QString &videoFolder, quint32 courseId, const QString &courseTitle,
                                     quint32 fileId, const QString &videoTitle);

    // The decimal id that starts a course folder or video file name, before
    // " - ". False for any other name (and for an id beyond 32 bits).
    static bool leadingId(const QString &name, quint32 *id);

    // The name a video file carries while it is being written, and whether a
    // file name (no folder) is one of those.
    static QString partialName(const QString &target);
    static bool isPartialFileName(const QString &fileName);
    // Removes the partial files left in the course folders of the video
    // folder (an interrupted run); other files are never touched. Returns how
    // many were removed.
    static int removePartialFiles(const QString &videoFolder);
};

#pragma once
#include <QList>
#include <QString>

#include "ZMVVideoFile.h"

// Questions and writes on a user's stored library (`purchases` and `videos`
// rows) that come from outside the store's synchronisation: the course-file
// recovery's question and the first-run import's records. Each call takes the
// process-wide database lock.
class ZMVStoredLibrary
{
public:
    // True when the user has at least one course row, and when the database
    // cannot tell: a caller that acts only on an empty library then does nothing.
    static bool hasCourses(const QString &userId);

    // Records one course of the older player's library: the course row (made
    // when missing) gets `fileIds` as its list of files (empty when none),
    // and each video's row (made when missing) its path and hidden mark, as
    // not yet seen. False when a statement failed.
    static bool recordImportedCourse(const QString &userId, quint32 courseId, const QList<quint32> &fileIds,
                                     const QList<ZMVVideoFile> &videos);
};

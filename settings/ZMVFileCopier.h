#pragma once
#include <QString>
#include <functional>

// Copies course files so that no copy can cost the user a file: the new copy
// is written beside the destination under a temporary name, flushed to disk
// and renamed over the destination only once complete. Until then the
// destination (when one exists) and the source stay as they were.
class ZMVFileCopier
{
public:
    // Whether two paths name the same file (same device and inode), also when
    // the names differ: a link, a bind mount, a disk that ignores letter case.
    // False when either does not exist.
    static bool sameFile(const QString &first, const QString &second);

    // Copies `source` to `destination`, replacing a different file there only
    // by the complete copy. `minimumSize`: a source of that size or less is
    // refused. `progress` (optional) gets the bytes written after each piece.
    // Refused when both name the same file or the destination is a link.
    static bool copy(const QString &source, const QString &destination, qint64 minimumSize = -1,
                     const std::function<void(qint64)> &progress = {});
};

#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "ZMVPurchase.h"
#include "ZMVVideoFile.h"

// One course found in the older player's store: the course (id and title
// only) and its videos whose file still exists. failed[i] is set when the
// copy of videos[i] did not succeed.
struct ImportPurchase
{
    ZMVPurchase purchase;
    QList<ZMVVideoFile> videos;
    QList<bool> failed;
};

// Reads the library of the store's older player from its own database file,
// which is only ever opened read-only. GUI thread (the connection has a
// fixed name).
class ZMVOldLibraryReader
{
public:
    // Opens the file on a connection of its own named "user" and, when it
    // opens, hands it to `read`; the connection is removed afterwards whether
    // it opened or not. The program's own connections are never touched.
    static void withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &read);

    // The courses of the old database that have at least one video whose file
    // exists, wherever it lies (the older player let its users choose their
    // video folder); each video's path becomes the file's canonical path.
    // Rows whose ids are no numbers are left out.
    static QList<ImportPurchase> readCourses(QSqlDatabase &db);

    // True when `path` (canonical) lies inside `folder` (canonical).
    static bool isInside(const QString &path, const QString &folder);
};

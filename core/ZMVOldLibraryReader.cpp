/*
 * Reads courses and videos out of another program's SQLite file through a short-lived connection
 * and turns them into import records. withDatabase() owns the connection and lends it to a
 * callback; readCourses() is written to run inside such a callback, going from course rows to
 * their video rows and then to the disk. isInside() uses neither the database nor the disk and
 * compares path text alone.
 */
#include "ZMVOldLibraryReader.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include "ZMVDatabase.h"

void ZMVOldLibraryReader::withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &read)
{
    static const QString kConnectionName = QStringLiteral("user");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return;
    {
        // The inner block destroys this handle before removeDatabase() runs; Qt warns that the
        // connection is still in use if a handle or query outlives it. The callback must therefore
        // keep no copy of `db` and no open query.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            read(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(kConnectionName);
}

QList<ImportPurchase> ZMVOldLibraryReader::readCourses(QSqlDatabase &db)
{
    QList<ImportPurchase> found;
    QSqlQuery courses(db);
    if (!execChecked(courses, QStringLiteral("SELECT `id`, `title` FROM `purchase`"), "reading the older courses"))
        return found;
    while (courses.next()) {
        bool ok = false;
        ImportPurchase import;
        import.purchase.id = courses.value(0).toString().toUInt(&ok);
        if (!ok)
            continue;
        import.purchase.title = courses.value(1).toString();
        import.purchase.courseTitle = import.purchase.title;

        QSqlQuery videos(db);
        videos.prepare(QStringLiteral("SELECT `id`, `zelPath`, `title`, `hidden` FROM `video` WHERE `mivID` = :id"));
        videos.bindValue(QStringLiteral(":id"), import.purchase.id);
        // A failed video query costs only this course; the loop goes on with the next one.
        if (!execChecked(videos, "reading the older videos"))
            continue;
        while (videos.next()) {
            ZMVVideoFile video;
            // Going through text makes the check strict: a null id becomes an empty string and
            // "-1" or "12a" does not parse, so each of these rows is skipped.
            video.fileId = videos.value(0).toString().toUInt(&ok);
            if (!ok)
                continue;
            video.ZMVPath = videos.value(1).toString();
            video.title = videos.value(2).toString();
            video.hidden = videos.value(3).toBool();
            if (video.ZMVPath.isEmpty())
                continue;
            const QFileInfo source(video.ZMVPath);
            if (!source.exists() || !source.isFile())
                continue;
            // canonicalFilePath() returns an empty string for a missing file, which is why
            // existence is tested first.
            video.ZMVPath = source.canonicalFilePath();
            import.videos.append(video);
            import.failed.append(false);
        }
        if (!import.videos.isEmpty())
            found.append(import);
    }
    return found;
}

bool ZMVOldLibraryReader::isInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // The closing slash keeps sibling folders apart: "/a/vid" becomes "/a/vid/", which
    // "/a/video/x.mp4" does not start with. The size test then refuses the folder itself written
    // with its slash.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

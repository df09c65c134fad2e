/*
 * Answers whether a user has stored courses, and writes imported courses with their videos into
 * `purchases` and `videos`. Each write follows a lookup on the same ids, whose answer picks UPDATE
 * or INSERT; the lock is held throughout, so no other holder of it can add the row in between. No
 * transaction is opened here: rows written before a failure are not taken back.
 */
#include "ZMVStoredLibrary.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QVariant>

#include "ZMVDatabase.h"
#include "ZMVPurchase.h"

bool ZMVStoredLibrary::hasCourses(const QString &userId)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return true;
    QSqlQuery query = databaseQuery();
    query.prepare(QStringLiteral("SELECT count(*) FROM `purchases` WHERE id_user = :id_user"));
    query.bindValue(QStringLiteral(":id_user"), userId);
    // The tests run left to right: next() is tried only after the query succeeded, and a failure
    // of either counts as having courses. A count of 0 gives false, a count of 1 gives true.
    return !execChecked(query, "counting the stored courses") || !query.next() || query.value(0).toLongLong() > 0;
}

bool ZMVStoredLibrary::recordImportedCourse(const QString &userId, quint32 courseId, const QList<quint32> &fileIds,
                                            const QList<ZMVVideoFile> &videos)
{
    QMutexLocker locker(&databaseMutex());
    if (!isDatabaseOpen())
        return false;
    QSqlQuery select = databaseQuery();
    select.prepare(QStringLiteral("SELECT title FROM purchases WHERE id = :id_purchase AND id_user = :id_user"));
    select.bindValue(QStringLiteral(":id_purchase"), courseId);
    select.bindValue(QStringLiteral(":id_user"), userId);
    // Without this answer the choice between UPDATE and INSERT is open, so nothing is written, the
    // videos included.
    if (!execChecked(select, "looking for an imported course"))
        return false;
    const bool exists = select.next();
    select.finish();

    QSqlQuery write = databaseQuery();
    // Changes only `files`: the other columns of a course already stored keep their values.
    if (exists)
        write.prepare(QStringLiteral("UPDATE `purchases` SET `files` = :files WHERE `id_user` = :id_user AND `id` = :id_purchase"));
    else
        write.prepare(QStringLiteral("INSERT INTO `purchases` (`id_user`, `id`, `files`) VALUES (:id_user, :id_purchase, :files)"));
    write.bindValue(QStringLiteral(":id_user"), userId);
    write.bindValue(QStringLiteral(":id_purchase"), courseId);
    // A course whose copies all failed keeps its row, with an empty list.
    QString files = joinIds(fileIds);
    // A null QString would be bound as SQL NULL instead of an empty text.
    if (files.isNull())
        files = QStringLiteral("");
    write.bindValue(QStringLiteral(":files"), files);
    bool written = execChecked(write, "recording an imported course");

    for (const ZMVVideoFile &video : videos) {
        QSqlQuery known = databaseQuery();
        known.prepare(QStringLiteral("SELECT title FROM videos WHERE fileid = :fileid AND id_user = :id_user"));
        known.bindValue(QStringLiteral(":fileid"), video.fileId);
        known.bindValue(QStringLiteral(":id_user"), userId);
        // One failed lookup does not stop the others: if the second of three videos fails here,
        // the first and third are still tried and the result is false.
        if (!execChecked(known, "looking for an imported video")) {
            written = false;
            continue;
        }
        const bool videoExists = known.next();
        known.finish();

        QSqlQuery store = databaseQuery();
        if (videoExists)
            store.prepare(QStringLiteral("UPDATE `videos` SET `ZMVPath` = :path, `hidden` = :hidden, `alreadyseen` = :already"
                                         " WHERE `id_user` = :id_user AND fileid = :fileid"));
        else
            store.prepare(QStringLiteral("INSERT INTO `videos` (`id_user`, `ZMVPath`, `fileid`, `hidden`, `alreadyseen`)"
                                         " VALUES (:id_user, :path, :fileid, :hidden, :already)"));
        store.bindValue(QStringLiteral(":id_user"), userId);
        store.bindValue(QStringLiteral(":path"), video.ZMVPath);
        store.bindValue(QStringLiteral(":fileid"), video.fileId);
        store.bindValue(QStringLiteral(":hidden"), video.hidden ? 1 : 0);
        // Bound for the UPDATE as well, so importing a known video again clears its seen mark.
        store.bindValue(QStringLiteral(":already"), 0);
        // The statement stands left of && so that it runs even after an earlier failure.
        written = execChecked(store, "recording an imported video") && written;
    }
    return written;
}

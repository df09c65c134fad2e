#include "ZMVLibraryWriter.h"
#include "ZMVDatabase.h"
#include "ZMVScopedTransaction.h"
#include <QDebug>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <limits>
#include <optional>

namespace {

// Longest hold of the database lock by one write transaction; other threads
// (the window) get the lock between two transactions.
const qint64 kWriteBatchMs = 8;
// Pause after each write transaction, so that a waiting thread gets the lock.
const unsigned long kHandOverUs = 2000;
// With the write-ahead log, the log is copied into the file (with its disk
// flushes) at most this often, after a commit and outside the lock.
const qint64 CheckpointEveryMs = 250;
// Ids read by one statement.
const int kIdChunkRows = 5000;

// SQLite's primary result codes that mean the database cannot store anything
// now: read-only, I/O error, corrupt, full, cannot open, not a database.
bool storageCode(int code)
{
    switch (code & 0xff) {
    case 8: case 10: case 11: case 13: case 14: case 26:
        return true;
    default:
        return false;
    }
}

// Holds the database lock for one write transaction at a time and hands it
// over to other threads between transactions. Stamps of courses written in
// the open transaction become "written" only once it is committed.
class BatchWriter
{
public:
    BatchWriter(const std::atomic<bool> &stop, QHash<quint64, QByteArray> &written)
        : m_stop(stop), m_written(written), m_db(threadDatabase())
    {
        // SQLite would otherwise copy the log inside a commit, that is while
        // this thread holds the lock that the window waits for.
        QSqlQuery pragma(m_db);
        execChecked(pragma, QStringLiteral("PRAGMA wal_autocheckpoint=0"), "pausing automatic checkpoints");
        m_checkpointClock.start();
    }
    // What the last commits left in the log is copied by the next run (or
    // by SQLite once the log is large).
    ~BatchWriter()
    {
        finish();
        QSqlQuery pragma(m_db);
        execChecked(pragma, QStringLiteral("PRAGMA wal_autocheckpoint=1000"), "resuming automatic checkpoints");
    }

    // Called before each statement: false when the writing must end now.
    bool next()
    {
        if (m_failed || m_stop.load())
            return false;
        if (m_open && m_timer.elapsed() >= kWriteBatchMs && !commit())
            return false;
        if (!m_open) {
            databaseMutex().lock();
            m_open = true;
            ++m_batches;
            m_timer.start();
            m_transaction.emplace(m_db, "writing the library");
            if (!m_transaction->isActive()) {
                fail(m_db.lastError());
                return false;
            }
            // The flag may have been set while this thread waited for the lock.
            if (m_stop.load())
                return false;
        }
        return true;
    }

    // Runs a prepared statement. A failure to store ends the writing; any
    // other failure is left for the next synchronisation.
    bool exec(QSqlQuery &query, const char *what)
    {
        if (execChecked(query, what))
            return true;
        const QSqlError error = query.lastError();
        if (ZMVLibraryWriter::isStorageError(error.nativeErrorCode().toInt()))
            fail(error);
        return false;
    }

    void markWritten(quint64 key, const QByteArray &stamp)
    {
        m_pending.insert(key, stamp);
    }
    void markUnwritten(quint64 key)
    {
        m_pending.remove(key);
        m_written.remove(key);
    }

    bool finish()
    {
        if (m_open)
            return commit();
        return !m_failed;
    }
    QSqlDatabase database() const { return m_db; }
    int batches() const { return m_batches; }
    bool failed() const { return m_failed; }
    QString error() const { return m_error; }

private:
    bool commit()
    {
        bool committed = false;
        if (!m_failed && m_transaction) {
            // A commit that fails is rolled back by the transaction.
            committed = m_transaction->commit();
            if (!committed)
                fail(m_db.lastError());
        }
        m_transaction.reset();
        if (!committed) {
            m_pending.clear();
        } else {
            for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
                m_written.insert(it.key(), it.value());
            m_pending.clear();
        }
        m_open = false;
        databaseMutex().unlock();
        if (committed && m_checkpointClock.elapsed() >= CheckpointEveryMs)
            checkpoint();
        // The lock is not fair: without a pause this thread would take it
        // again before a waiting thread wakes up.
        QThread::usleep(kHandOverUs);
        return committed;
    }
    // Copies what the log holds into the file without waiting for readers or
    // writers of other connections (SQLite's own locks keep it consistent);
    // this connection belongs to this thread, so the lock is not needed.
    void checkpoint()
    {
        QSqlQuery pragma(m_db);
        execChecked(pragma, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), "copying the log into the database");
        m_checkpointClock.start();
    }
    void fail(const QSqlError &error)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_error = error.text();
        qWarning().noquote() << "Database: writing the library stopped:" << m_error;
        if (m_open) {
            m_transaction.reset();   // rolls back
            m_pending.clear();
            m_open = false;
            databaseMutex().unlock();
        }
    }

    const std::atomic<bool> &m_stop;
    QHash<quint64, QByteArray> &m_written;
    QHash<quint64, QByteArray> m_pending;
    QSqlDatabase m_db;
    std::optional<ZMVScopedTransaction> m_transaction;   // the open batch
    QElapsedTimer m_timer;
    QElapsedTimer m_checkpointClock;
    bool m_open = false;
    bool m_failed = false;
    QString m_error;
    int m_batches = 0;
};

// Keys of what was written: the kind of row and its id.
enum Kind : quint64 { CourseRows = 0, AuthorRow = 1, SoftwareRows = 2 };
quint64 rowKey(Kind kind, qint32 id)
{
    return (quint64(kind) << 32) | quint32(id);
}

QByteArray authorStamp(const ZMVAuthor &a)
{
    return QStringList{a.pseudo, a.avatar, a.bio, a.url_avatar, a.url_profile, a.isFan ? QStringLiteral("1") : QString()}
            .join(QChar(0x1f)).toUtf8();
}

QByteArray softwareStamp(const ZMVSoftware &s)
{
    return QStringList{s.name, s.thumbnail, s.url, s.suscribed ? QStringLiteral("1") : QString()}
            .join(QChar(0x1f)).toUtf8();
}

template <typename Set>
bool readIds(QSqlDatabase &db, const std::atomic<bool> &stop, const QString &sql, const QString &user, Set &ids)
{
    qint64 last = std::numeric_limits<qint32>::min() - qint64(1);
    for (;;) {
        if (stop.load())
            return false;
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql + QStringLiteral(" LIMIT %1").arg(kIdChunkRows));
        query.bindValue(0, user);
        query.bindValue(1, last);
        if (!execChecked(query, "reading the stored rows of the library"))
            return false;
        int rows = 0;
        while (query.next()) {
            ++rows;
            last = query.value(0).toLongLong();
            ids.insert(typename Set::value_type(last));
        }
        if (rows < kIdChunkRows)
            return true;
    }
}

} // namespace

ZMVLibraryWriter::ZMVLibraryWriter(const std::atomic<bool> &stop) : m_stop(stop) {}

bool ZMVLibraryWriter::isStorageError(int nativeCode)
{
    return storageCode(nativeCode);
}

void ZMVLibraryWriter::forget()
{
    m_written.clear();
}

bool ZMVLibraryWriter::ensureSchema()
{
    static const char *const statements[] = {
        "CREATE INDEX IF NOT EXISTS purchases_user_id ON purchases (id_user, id)",
        "CREATE INDEX IF NOT EXISTS videos_user_file ON videos (id_user, fileId)",
        "CREATE INDEX IF NOT EXISTS authors_user_id ON authors (id_user, id)",
        "CREATE INDEX IF NOT EXISTS softwares_id ON softwares (id)",
        "CREATE INDEX IF NOT EXISTS user_software_software ON user_software (id_software, id_user)",
        // Courses a reply no longer lists: their rated flag and their file
        // ids, kept until the course comes back or another account signs in.
        "CREATE TABLE IF NOT EXISTS withdrawn_purchases (id_user TEXT NOT NULL, id INTEGER NOT NULL, "
        "commented INTEGER NOT NULL DEFAULT 0, files TEXT, PRIMARY KEY (id_user, id))",
        nullptr
    };
    QMutexLocker locker(&databaseMutex());
    QSqlDatabase db = threadDatabase();
    if (!db.isOpen())
        return false;
    bool done = true;
    for (int i = 0; statements[i]; ++i) {
        QSqlQuery query(db);
        done = execChecked(query, QLatin1String(statements[i]), "preparing the library tables") && done;
    }
    return done;
}

bool ZMVLibraryWriter::clearDownloads(const QString &user, const QList<quint32> &fileIds, bool keepHidden)
{
    BatchWriter writer(m_stop, m_written);
    QSqlQuery query(writer.database());
    query.prepare(keepHidden
                  ? QStringLiteral("UPDATE `videos` SET ZMVPath = :ZMVPath WHERE fileId = :fileId AND id_user = :id_user")
                  : QStringLiteral("UPDATE `videos` SET ZMVPath = :ZMVPath, hidden = :hidden WHERE fileId = :fileId AND id_user = :id_user"));
    for (quint32 fileId : fileIds) {
        if (!writer.next())
            break;
        query.bindValue(QStringLiteral(":ZMVPath"), QString(QLatin1String("")));
        if (!keepHidden)
            query.bindValue(QStringLiteral(":hidden"), false);
        query.bindValue(QStringLiteral(":fileId"), fileId);
        query.bindValue(QStringLiteral(":id_user"), user);
        writer.exec(query, "forgetting a lost download");
    }
    return writer.finish();
}

void ZMVLibraryWriter::dropOtherAccountsKeptState(const QString &user)
{
    if (!ensureSchema())
        return;
    QMutexLocker locker(&databaseMutex());
    QSqlDatabase db = threadDatabase();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id_user, files FROM withdrawn_purchases WHERE id_user <> :id_user"));
    query.bindValue(QStringLiteral(":id_user"), user);
    if (!execChecked(query, "reading what other accounts kept aside"))
        return;
    QHash<QString, QSet<quint32>> kept;
    while (query.next()) {
        const QList<quint32> files = splitIds(query.value(1).toString());
        kept[query.value(0).toString()].unite(QSet<quint32>(files.cbegin(), files.cend()));
    }
    query.finish();
    if (kept.isEmpty())
        return;
    // All or nothing: what could not be dropped stays kept for the next sign-in.
    ZMVScopedTransaction transaction(db, "dropping what other accounts kept aside");
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // A video that another course of that account still lists stays; when
        // that cannot be read, nothing is dropped.
        QSqlQuery listed(db);
        listed.setForwardOnly(true);
        listed.prepare(QStringLiteral("SELECT files FROM purchases WHERE id_user = :id_user"));
        listed.bindValue(QStringLiteral(":id_user"), it.key());
        if (!execChecked(listed, "reading another account's courses"))
            return;
        QSet<quint32> used;
        while (listed.next())
            for (quint32 fileId : splitIds(listed.value(0).toString()))
                used.insert(fileId);
        QSqlQuery drop(db);
        drop.prepare(QStringLiteral("DELETE FROM `videos` WHERE id_user = :id_user AND fileId = :fileId"));
        for (quint32 fileId : it.value()) {
            if (used.contains(fileId))
                continue;
            drop.bindValue(QStringLiteral(":id_user"), it.key());
            drop.bindValue(QStringLiteral(":fileId"), fileId);
            if (!execChecked(drop, "dropping another account's kept video"))
                return;
        }
    }
    QSqlQuery forget(db);
    forget.prepare(QStringLiteral("DELETE FROM withdrawn_purchases WHERE id_user <> :id_user"));
    forget.bindValue(QStringLiteral(":id_user"), user);
    if (execChecked(forget, "forgetting what other accounts kept aside"))
        transaction.commit();
}

ZMVLibraryWriter::Result ZMVLibraryWriter::write(const Library &library)
{
    Result result;
    if (m_stop.load()) {
        result.stopped = true;
        return result;
    }
    const QString &user = library.user;
    ensureSchema();
    for (qint32 id : library.changedSoftwares)
        m_written.remove(rowKey(SoftwareRows, id));

    // A course whose text and rated flag are those of its last writing by
    // this writer has its rows already.
    QList<const ZMVPurchase *> courses;
    QHash<qint32, QByteArray> stamps;
    for (auto it = library.courses.constBegin(); it != library.courses.constEnd(); ++it) {
        const auto digest = library.digests.constFind(it.key());
        if (digest != library.digests.constEnd() && !digest->isEmpty()) {
            // The stamp is the digest followed by the rated flag.
            const char flag = it->commented ? '1' : '0';
            const auto written = m_written.constFind(rowKey(CourseRows, it.key()));
            if (written != m_written.constEnd() && written->size() == digest->size() + 1
                    && written->back() == flag && written->startsWith(*digest))
                continue;
            stamps.insert(it.key(), *digest + flag);
        }
        courses.append(&it.value());
    }

    // The user's rows, read up front in place of one query per course and
    // per video.
    // When most of the library is written, its rows are read up front in
    // place of one query per course and per video. When a few courses
    // changed, each row is updated and inserted only when the update found
    // none.
    QSet<qint32> storedCourses;
    QSet<quint32> storedVideos;
    const bool probeByUpdate = courses.size() * 2 <= library.courses.size();
    if (!courses.isEmpty() && !probeByUpdate) {
        QSqlDatabase db = threadDatabase();
        const bool read = readIds(db, m_stop, QStringLiteral("SELECT id FROM purchases WHERE id_user = ? AND id > ? ORDER BY id"), user, storedCourses)
                && readIds(db, m_stop, QStringLiteral("SELECT fileId FROM videos WHERE id_user = ? AND fileId > ? ORDER BY fileId"), user, storedVideos);
        if (!read) {
            result.stopped = m_stop.load();
            result.failed = !result.stopped;
            return result;
        }
    }

    BatchWriter writer(m_stop, m_written);
    QSqlDatabase db = writer.database();
    const auto idUser = QStringLiteral(":id_user");
    const auto end = [&]() {
        writer.finish();
        result.failed = writer.failed();
        result.error = writer.error();
        result.stopped = !result.failed && m_stop.load();
        result.batches = writer.batches();
        return result;
    };

    QSqlQuery updateCourse(db);
    updateCourse.prepare(QStringLiteral(
        "UPDATE `purchases` SET pack = :pack, title = :title, fid = :fid, descr = :descr, date = :date, "
        "nbComments = :nbComments, nbStars = :nbStars, thumbnail = :thumbnail, largeThumbnail = :largeThumbnail, "
        "smallThumbnail = :smallThumbnail, url = :url, duration = :duration, auteurIDs = :auteurIDs, "
        "attachmentURL = :attachmentURL, sofwareIDs = :sofwareIDs, sofwares = :sofwares, files = :files, "
        "categories = :categories, purchaseDate = :purchaseDate, commented = :commented "
        "WHERE id = :id AND id_user = :id_user"));
    QSqlQuery insertCourse(db);
    insertCourse.prepare(QStringLiteral(
        "INSERT INTO purchases (id_user, id, pack, title, fid, descr, date, previousPrice, nbComments, nbStars, "
        "price, categories, sofwares, thumbnail, largeThumbnail, smallThumbnail, url, duration, auteurIDs, "
        "attachmentURL, sofwareIDs, files, purchaseDate, commented) VALUES (:id_user, :id, :pack, :title, :fid, "
        ":descr, :date, :previousPrice, :nbComments, :nbStars, :price, :categories, :sofwares, :thumbnail, "
        ":largeThumbnail, :smallThumbnail, :url, :duration, :auteurIDs, :attachmentURL, :sofwareIDs, :files, "
        ":purchaseDate, :commented)"));
    QSqlQuery takeBack(db);
    takeBack.prepare(QStringLiteral("DELETE FROM withdrawn_purchases WHERE id_user = :id_user AND id = :id"));
    QSqlQuery updateVideo(db);
    updateVideo.prepare(QStringLiteral(
        "UPDATE `videos` SET duration = :duration, expiryDate = :expiryDate, title = :title, "
        "largeThumbnail = :largeThumbnail, smallThumbnail = :smallThumbnail, thumbnail = :thumbnail, "
        "zel_url = :zel_url, last_update = :last_update, t_chapter = :t_chapter, n_chapter = :n_chapter, "
        "width = :width, height = :height, `order` = :order WHERE fileId = :fileId AND id_user = :id_user"));
    QSqlQuery insertVideo(db);
    insertVideo.prepare(QStringLiteral(
        "INSERT INTO videos (id_user, fileId, zel, id, duration, expiryDate, title, largeThumbnail, "
        "smallThumbnail, thumbnail, zel_url, ZMVPath, alreadySeen, hidden, last_update, t_chapter, n_chapter, "
        "width, height, `order`) VALUES (:id_user, :fileId, :zel, :id, :duration, :expiryDate, :title, "
        ":largeThumbnail, :smallThumbnail, :thumbnail, :zel_url, :ZMVPath, :alreadySeen, :hidden, "
        ":last_update, :t_chapter, :n_chapter, :width, :height, :order)"));

    // 1 and 2: each course, then its videos; a row of the user is updated,
    // a missing one inserted. Prices and the local columns of a video are
    // written by the insertion only.
    for (const ZMVPurchase *coursePointer : std::as_const(courses)) {
        const ZMVPurchase &course = *coursePointer;
        const QString files = joinFileIds(course.files);
        const QString auteurIDs = joinIds(course.auteurIDs);
        const QString sofwareIDs = joinIds(course.softwareIDs);
        const QString commented = course.commented ? QStringLiteral("1") : QStringLiteral("0");
        auto bindCommon = [&](QSqlQuery &query) {
            query.bindValue(QStringLiteral(":id"), course.id);
            query.bindValue(idUser, user);
            query.bindValue(QStringLiteral(":pack"), course.pack);
            query.bindValue(QStringLiteral(":title"), course.title);
            query.bindValue(QStringLiteral(":fid"), course.fid);
            query.bindValue(QStringLiteral(":descr"), course.descr);
            query.bindValue(QStringLiteral(":date"), dateToStored(course.date));
            query.bindValue(QStringLiteral(":nbComments"), course.nbComments);
            query.bindValue(QStringLiteral(":nbStars"), course.nbStars);
            query.bindValue(QStringLiteral(":thumbnail"), course.thumbnail);
            query.bindValue(QStringLiteral(":largeThumbnail"), course.largeThumbnail);
            query.bindValue(QStringLiteral(":smallThumbnail"), course.smallThumbnail);
            query.bindValue(QStringLiteral(":url"), course.url);
            query.bindValue(QStringLiteral(":duration"), course.duration);
            query.bindValue(QStringLiteral(":auteurIDs"), auteurIDs);
            query.bindValue(QStringLiteral(":attachmentURL"), course.attachmentURL);
            query.bindValue(QStringLiteral(":sofwareIDs"), sofwareIDs);
            query.bindValue(QStringLiteral(":sofwares"), course.softwares);
            query.bindValue(QStringLiteral(":files"), files);
            query.bindValue(QStringLiteral(":categories"), course.categories);
            query.bindValue(QStringLiteral(":purchaseDate"), dateToStored(course.purchaseDate));
            query.bindValue(QStringLiteral(":commented"), commented);
        };
        if (!writer.next())
            return end();
        bool complete = true;
        bool stored = storedCourses.contains(qint32(course.id));
        if (stored || probeByUpdate) {
            bindCommon(updateCourse);
            complete = writer.exec(updateCourse, "updating a course");
            stored = stored || (complete && updateCourse.numRowsAffected() > 0);
        }
        if (!stored && complete) {
            bindCommon(insertCourse);
            insertCourse.bindValue(QStringLiteral(":previousPrice"), course.previousPrice);
            insertCourse.bindValue(QStringLiteral(":price"), course.price);
            complete = writer.exec(insertCourse, "storing a course");
            if (complete) {
                storedCourses.insert(qint32(course.id));
                // Listed again: what was kept aside is back in the course.
                takeBack.bindValue(idUser, user);
                takeBack.bindValue(QStringLiteral(":id"), course.id);
                complete = writer.exec(takeBack, "taking back a kept course");
            }
        }
        if (writer.failed())
            return end();

        for (const ZMVVideoFile &video : course.files) {
            auto bindVideo = [&](QSqlQuery &query) {
                query.bindValue(idUser, user);
                query.bindValue(QStringLiteral(":fileId"), video.fileId);
                query.bindValue(QStringLiteral(":duration"), video.duration);
                query.bindValue(QStringLiteral(":expiryDate"), dateToStored(video.expiryDate));
                query.bindValue(QStringLiteral(":title"), video.title);
                query.bindValue(QStringLiteral(":largeThumbnail"), video.largeThumbnail.toString());
                query.bindValue(QStringLiteral(":smallThumbnail"), video.smallThumbnail.toString());
                query.bindValue(QStringLiteral(":thumbnail"), video.thumbnail.toString());
                query.bindValue(QStringLiteral(":zel_url"), video.zel_url.toString());
                query.bindValue(QStringLiteral(":last_update"), video.last_update);
                query.bindValue(QStringLiteral(":t_chapter"), video.t_chapter);
                query.bindValue(QStringLiteral(":n_chapter"), video.n_chapter);
                query.bindValue(QStringLiteral(":width"), video.width);
                query.bindValue(QStringLiteral(":height"), video.height);
                query.bindValue(QStringLiteral(":order"), video.order);
            };
            if (!writer.next())
                return end();
            bool videoStored = storedVideos.contains(video.fileId);
            bool videoWritten = true;
            if (videoStored || probeByUpdate) {
                bindVideo(updateVideo);
                videoWritten = writer.exec(updateVideo, "updating a video");
                videoStored = videoStored || (videoWritten && updateVideo.numRowsAffected() > 0);
                complete = videoWritten && complete;
            }
            if (!videoStored && videoWritten) {
                bindVideo(insertVideo);
                insertVideo.bindValue(QStringLiteral(":zel"), video.zel);
                insertVideo.bindValue(QStringLiteral(":id"), video.id);
                insertVideo.bindValue(QStringLiteral(":ZMVPath"), video.ZMVPath);
                insertVideo.bindValue(QStringLiteral(":alreadySeen"), video.alreadySeen);
                insertVideo.bindValue(QStringLiteral(":hidden"), video.hidden);
                if (writer.exec(insertVideo, "storing a video"))
                    storedVideos.insert(video.fileId);
                else
                    complete = false;
            }
            if (writer.failed())
                return end();
        }
        const QByteArray stamp = stamps.value(qint32(course.id));
        if (complete && !stamp.isEmpty())
            writer.markWritten(rowKey(CourseRows, qint32(course.id)), stamp);
        else
            writer.markUnwritten(rowKey(CourseRows, qint32(course.id)));
    }

    // 3: authors with an avatar.
    QSqlQuery updateAuthor(db);
    updateAuthor.prepare(QStringLiteral(
        "UPDATE authors SET pseudo = :pseudo, avatar = :avatar, bio = :bio, url_avatar = :url_avatar, "
        "url_profile = :url_profile, isFan = :isFan WHERE id = :id AND id_user = :id_user"));
    QSqlQuery insertAuthor(db);
    insertAuthor.prepare(QStringLiteral(
        "INSERT INTO authors (id, pseudo, avatar, bio, url_avatar, url_profile, isFan, id_user) "
        "VALUES (:id, :pseudo, :avatar, :bio, :url_avatar, :url_profile, :isFan, :id_user)"));
    // Authors and softwares as this writer last stored them are not written
    // again (nobody else writes them while this user is signed in).
    for (const ZMVAuthor &author : std::as_const(library.authors)) {
        if (author.avatar.trimmed().isEmpty())
            continue;
        const quint64 authorKey = rowKey(AuthorRow, qint32(author.id));
        const QByteArray stamp = authorStamp(author);
        if (m_written.value(authorKey) == stamp)
            continue;
        auto bindAuthor = [&](QSqlQuery &query) {
            query.bindValue(QStringLiteral(":id"), author.id);
            query.bindValue(QStringLiteral(":pseudo"), author.pseudo);
            query.bindValue(QStringLiteral(":avatar"), author.avatar);
            query.bindValue(QStringLiteral(":bio"), author.bio);
            query.bindValue(QStringLiteral(":url_avatar"), author.url_avatar);
            query.bindValue(QStringLiteral(":url_profile"), author.url_profile);
            query.bindValue(QStringLiteral(":isFan"), author.isFan);
            query.bindValue(idUser, user);
        };
        if (!writer.next())
            return end();
        bindAuthor(updateAuthor);
        if (writer.exec(updateAuthor, "updating an author") && updateAuthor.numRowsAffected() > 0) {
            writer.markWritten(authorKey, stamp);
            continue;
        }
        if (!writer.next())
            return end();
        bindAuthor(insertAuthor);
        if (writer.exec(insertAuthor, "storing an author"))
            writer.markWritten(authorKey, stamp);
    }

    // 4: softwares, shared by the users of the database, and this user's
    // subscriptions.
    QSqlQuery deleteSoftware(db);
    deleteSoftware.prepare(QStringLiteral("DELETE FROM softwares WHERE id = :id"));
    QSqlQuery insertSoftware(db);
    insertSoftware.prepare(QStringLiteral("INSERT INTO softwares (id, name, thumbnail, url) VALUES (:id, :name, :thumbnail, :url)"));
    QSqlQuery deleteSubscription(db);
    deleteSubscription.prepare(QStringLiteral("DELETE FROM `user_software` WHERE id_software = :id_software"));
    QSqlQuery insertSubscription(db);
    insertSubscription.prepare(QStringLiteral("INSERT INTO `user_software`(id_user, id_software, suscribed) VALUES(:id_user, :id_software, :suscribed)"));
    for (const ZMVSoftware &software : std::as_const(library.softwares)) {
        const quint64 softwareKey = rowKey(SoftwareRows, qint32(software.id));
        const QByteArray stamp = softwareStamp(software);
        if (m_written.value(softwareKey) == stamp)
            continue;
        // The four statements of one software stay in one transaction, so
        // that nobody sees the software without its row in between.
        if (!writer.next())
            return end();
        deleteSoftware.bindValue(QStringLiteral(":id"), software.id);
        insertSoftware.bindValue(QStringLiteral(":id"), software.id);
        insertSoftware.bindValue(QStringLiteral(":name"), software.name);
        insertSoftware.bindValue(QStringLiteral(":thumbnail"), software.thumbnail);
        insertSoftware.bindValue(QStringLiteral(":url"), software.url);
        deleteSubscription.bindValue(QStringLiteral(":id_software"), software.id);
        insertSubscription.bindValue(idUser, user);
        insertSubscription.bindValue(QStringLiteral(":id_software"), software.id);
        insertSubscription.bindValue(QStringLiteral(":suscribed"), software.suscribed);
        const bool stored = writer.exec(deleteSoftware, "replacing a software")
                && writer.exec(insertSoftware, "storing a software")
                && writer.exec(deleteSubscription, "replacing the subscriptions to a software")
                && writer.exec(insertSubscription, "storing a subscription");
        if (writer.failed())
            return end();
        if (stored)
            writer.markWritten(softwareKey, stamp);
    }

    // 5: the credits.
    if (!writer.next())
        return end();
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE `users` SET credits = :credits WHERE id_zel_user = :id_user"));
        query.bindValue(QStringLiteral(":credits"), library.credits);
        query.bindValue(idUser, user);
        if (!writer.exec(query, "storing the credits") && writer.failed())
            return end();
    }

    // 6: the vanished courses leave `purchases`; their videos' rows stay
    // with their local state, and the rated flag is kept aside, until the
    // course is listed again.
    QSqlQuery deleteCourse(db);
    deleteCourse.prepare(QStringLiteral("DELETE FROM `purchases` WHERE id_user = :id_user AND id = :id"));
    QSqlQuery keepAside(db);
    keepAside.prepare(QStringLiteral("INSERT OR REPLACE INTO withdrawn_purchases (id_user, id, commented, files) "
                                     "VALUES (:id_user, :id, :commented, :files)"));
    QList<qint32> deleted;
    for (auto it = library.vanished.constBegin(); it != library.vanished.constEnd(); ++it) {
        if (!writer.next())
            break;
        keepAside.bindValue(idUser, user);
        keepAside.bindValue(QStringLiteral(":id"), it->id);
        keepAside.bindValue(QStringLiteral(":commented"), it->commented ? 1 : 0);
        keepAside.bindValue(QStringLiteral(":files"), joinFileIds(it->files));
        if (!writer.exec(keepAside, "keeping a withdrawn course aside"))
            break;
        deleteCourse.bindValue(idUser, user);
        deleteCourse.bindValue(QStringLiteral(":id"), it->id);
        if (!writer.exec(deleteCourse, "removing a withdrawn course"))
            break;
        writer.markUnwritten(rowKey(CourseRows, it.key()));
        deleted.append(it.key());
    }
    end();
    // Deletions count once their transaction is committed.
    if (!result.failed)
        result.deleted = deleted;
    return result;
}

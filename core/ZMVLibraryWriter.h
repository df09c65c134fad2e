#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <atomic>
#include "ZMVAuthor.h"
#include "ZMVPurchase.h"
#include "ZMVSoftware.h"

// Writes the signed-in user's library to the database after a
// synchronisation, in short transactions so that other threads get the
// database lock in between, and keeps aside the local state of withdrawn
// courses (their `videos` rows stay; the course's rated flag goes to
// `withdrawn_purchases`) until the course is listed again.
//
// One writer belongs to one manager and is used by one thread at a time.
class ZMVLibraryWriter
{
public:
    struct Library
    {
        QString user;
        QMap<qint32, ZMVPurchase> courses;
        QMap<qint32, ZMVPurchase> vanished;
        QMap<qint32, ZMVAuthor> authors;
        QMap<qint32, ZMVSoftware> softwares;
        QString credits;
        // Digest of each course's text in the reply it came from; a course
        // whose digest and rated flag are those of its last complete writing
        // by this writer is not written again.
        QHash<qint32, QByteArray> digests;
        // Softwares whose subscription row was changed outside the writer.
        QSet<qint32> changedSoftwares;
    };

    struct Result
    {
        bool stopped = false;        // the stop flag ended the writing
        bool failed = false;         // the database refused to store (disk full, read-only...)
        QString error;               // the database's message when failed
        QList<qint32> deleted;       // vanished courses whose rows are gone
        int batches = 0;             // write transactions
    };

    explicit ZMVLibraryWriter(const std::atomic<bool> &stop);

    // Courses and their videos, authors, softwares with the user's
    // subscriptions, the credits, then the vanished courses. A failure to
    // store rolls back the open transaction and ends the writing: what was
    // committed before stays, and nothing is recorded as written that is not.
    Result write(const Library &library);

    // Videos whose download is lost (path emptied, shown again).
    bool clearDownloads(const QString &user, const QList<quint32> &fileIds, bool keepHidden = false);

    // Forget what was written: the next writing writes every course.
    void forget();

    // The kept-aside state of other accounts of this database is dropped
    // when someone else signs in (the caller holds no lock).
    static void dropOtherAccountsKeptState(const QString &user);

    // Indexes of the library tables and the table of withdrawn courses.
    static bool ensureSchema();

    // True for a database error that means nothing more can be stored.
    static bool isStorageError(int nativeCode);

private:
    const std::atomic<bool> &m_stop;
    // What was last stored, by kind of row and id, with a stamp of its values.
    QHash<quint64, QByteArray> m_written;
};

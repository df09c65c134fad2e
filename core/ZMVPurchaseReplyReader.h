#pragma once
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include "ZMVAuthor.h"
#include "ZMVPurchase.h"
#include "ZMVSoftware.h"

// What one "playerUserPurchases" reply carries, read into records.
struct ZMVPurchaseReply
{
    // The reply has the expected shape: a JSON object with "status" "OK",
    // "success" "true", a scalar "last_update" and a "purchases" list.
    // Nothing else makes the whole reply unusable.
    bool accepted = false;
    quint32 lastUpdate = 0;
    bool hasCredits = false;
    QString credits;
    QMap<qint32, ZMVPurchase> courses;   // by course id; a later element replaces an earlier one
    // Digest of each course's text in the reply (compact layout only); equal
    // digests mean the same course text as in an earlier reply.
    QHash<qint32, QByteArray> digests;
    // An element of "purchases" could not be read as a course (not an
    // object, or without a usable id). Which course it stood for is unknown,
    // so such a reply withdraws no course.
    bool unreadableCourse = false;
    // Courses with a video entry that could not be read (or whose "files" is
    // no list): they withdraw none of the videos known for them.
    QSet<qint32> unreadableVideos;
    QMap<qint32, ZMVAuthor> authors;
    QMap<qint32, ZMVSoftware> softwares;
    // One line per element left out (a course without a usable id, a video
    // without a usable file id, an element that is not an object).
    QStringList skipped;
};

// Reads synchronisation replies. A course that cannot be used is left out
// and noted; the other courses are kept. Only a reply whose top level is not
// the expected shape is refused as a whole.
class ZMVPurchaseReplyReader
{
public:
    // Pure: the reply's records, from its UTF-8 bytes.
    static ZMVPurchaseReply read(const QByteArray &bytes);

    // The same, but a course whose text is byte for byte the one of the last
    // accepted reply read through this object is taken over from that reply
    // instead of being read again.
    ZMVPurchaseReply readNext(const QByteArray &bytes);
    // The same, consuming the bytes: when nothing else shares them, the
    // memory of the courses already read goes back to the system while the
    // rest is read, so that a long reply and its records are not both held
    // whole. `bytes` is empty afterwards.
    ZMVPurchaseReply readNext(QByteArray &&bytes);
    // The same for a reply mapped from a file: the pages already read are
    // dropped from memory while the rest is read (the file still holds them).
    ZMVPurchaseReply readNextMapped(const char *data, qsizetype size);
    // Forgets the last reply.
    void forget();

    // When the pages of bytes already read may go back to the system.
    enum class Release { Never, WhenSoleOwner, Always };

private:
    ZMVPurchaseReply readNext(const QByteArray &bytes, Release release);

    // The courses of the last accepted reply as read from it (shared with the
    // reply's own map), and their ids by digest of their text.
    QMap<qint32, ZMVPurchase> m_previousCourses;
    QHash<QByteArray, qint32> m_previousIds;
    QSet<qint32> m_previousUnreadableVideos;
};

#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include "ZMVCompactText.h"

class QSqlQuery;

// One video of a course: what the store says about it, plus the local state
// (downloaded file, watched share, hidden) that only this computer knows.
class ZMVVideoFile
{
public:
    quint32 fileId = 0;
    quint32 zel = 0;
    quint32 id = 0;
    quint32 duration = 0;       // seconds
    QDateTime expiryDate;       // the moment 0 means "never expires"
    QString title;
    // Addresses, held compactly: a library holds hundreds of thousands.
    ZMVCompactText largeThumbnail;
    ZMVCompactText smallThumbnail;
    ZMVCompactText thumbnail;
    ZMVCompactText zel_url;
    quint32 last_update = 0;    // service change stamp, seconds since 1970
    qint32 order = 0;           // position in the course, 0 first
    QString ZMVPath;            // local file; empty when not downloaded
    quint32 alreadySeen = 0;    // percent watched
    bool hidden = false;
    // The stored row holds no expiry at all (a row the first-run import made):
    // the store never told this computer of an expiry for the video.
    bool expiryUnknown = false;
    qint32 n_chapter = 0;
    QString t_chapter;
    qint32 width = 0;
    qint32 height = 0;

    // One element of a course's "files" list. Leaves ZMVPath and order alone.
    void fromMap(const QVariantMap &map);
    // A row of videoColumns(), in that order.
    void fromQuery(const QSqlQuery &query);

    // Sort predicate: play and download order.
    static bool orderLessThan(const ZMVVideoFile &a, const ZMVVideoFile &b);

    // True when the expiry is the moment 0 (no expiry).
    bool hasNoExpiry() const;
    // True when the store told of an expiry: a date, or a null date it sent.
    bool hasKnownExpiry() const;

    // The column list read by fromQuery.
    static const char *videoColumns();
};

Q_DECLARE_METATYPE(ZMVVideoFile)

#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include "ZMVVideoFile.h"

class QSqlQuery;

// One course of the store: a purchased course of the library as well as a
// course shown by the store pages. Plain data, copied by value.
class ZMVPurchase
{
public:
    quint32 id = 0;
    quint32 pack = 0;
    QString title;              // a single-video copy shows the video's title here
    quint32 fid = 0;
    QString descr;
    QDateTime date;
    quint32 previousPrice = 0;  // 0 when the course is not reduced
    quint32 nbComments = 0;
    quint32 nbStars = 0;
    quint32 price = 0;
    QString categories;
    QString softwares;
    QString thumbnail;
    QString largeThumbnail;
    QString smallThumbnail;
    QString url;
    quint32 duration = 0;
    QList<quint32> auteurIDs;
    QString attachmentURL;
    QList<quint32> softwareIDs;
    QMap<qint32, ZMVVideoFile> files;   // by file id
    QDateTime purchaseDate;
    QString preview_uri;
    quint32 sales = 0;
    bool commented = false;
    quint32 end_ts = 0;
    qint32 width = 0;
    qint32 height = 0;
    QString courseTitle;        // the course's own title

    // One course object of a reply.
    void fromMap(const QVariantMap &map);
    // A row of purchaseColumns(), in that order; also reads the row's videos.
    // The caller holds databaseMutex().
    void fromQuery(const QSqlQuery &query);
    // The same, taking the videos from rows read beforehand (by file id)
    // instead of one statement per video.
    void fromQuery(const QSqlQuery &query, const QHash<quint32, ZMVVideoFile> &storedVideos);

    ZMVPurchase withSingleVideo(const ZMVVideoFile &video) const;
    bool allVideosHidden() const;
    bool hasNoLocalFile() const;

    bool operator==(const ZMVPurchase &other) const { return id == other.id; }
    bool operator!=(const ZMVPurchase &other) const { return id != other.id; }

    // The column list read by fromQuery.
    static const char *purchaseColumns();

private:
    QList<quint32> fillColumns(const QSqlQuery &query);
};

typedef ZMVPurchase ZMVMivo;

Q_DECLARE_METATYPE(ZMVPurchase)

// "yyyy-MM-dd hh:mm:ss" in local time; empty or malformed text gives a null date.
QDateTime parseDateTime(const QString &text);
// Ids in list order joined by ";".
QString joinIds(const QList<quint32> &ids);
// File ids in ascending order joined by ";".
QString joinFileIds(const QMap<qint32, ZMVVideoFile> &files);
// Ids of a stored ";"-joined text; empty parts are skipped, a part that is not
// a number reads as 0.
QList<quint32> splitIds(const QString &text);

// Dates in the tables: seconds since 1970; a null date is 4294967295.
quint32 dateToStored(const QDateTime &date);
QDateTime dateFromStored(const QVariant &value);

/*
 * Fills a course record from either of two sources, a decoded reply (a variant map) or a row of
 * the course table, and holds the text and number conversions the table format relies on. Id lists
 * are stored as ";"-joined text and dates as 32-bit seconds, so each join or store function has a
 * counterpart that reads its result back. A table row names its videos only by file id; the two
 * fromQuery variants share one column reader and differ in where the video records come from. The
 * date caches belong to each thread, so they need no lock.
 */
#include "ZMVPurchase.h"
#include "ZMVDatabase.h"
#include <QSqlQuery>
#include <QStringBuilder>

namespace {
// The largest quint32 serves as the null marker, so dateToStored never writes it for a real date.
const quint32 NullStoredDate = 4294967295u;

// An item that does not convert to a number becomes 0 and keeps its place in the list.
QList<quint32> idList(const QVariant &value)
{
    QList<quint32> ids;
    // Only a list gives ids: a text would otherwise read as its characters.
    if (value.typeId() != QMetaType::QVariantList)
        return ids;
    const QVariantList list = value.toList();
    ids.reserve(list.size());
    for (const QVariant &item : list)
        ids.append(item.toUInt());
    return ids;
}
}

QDateTime parseDateTime(const QString &text)
{
    // "yyyy-MM-dd hh:mm:ss", read by hand: the general date parser costs tens
    // of microseconds a call, and a library holds tens of thousands of dates.
    const QString trimmed = text.trimmed();
    // Exactly 19 characters means that every fixed index used below, the last being 18, lies
    // inside the text.
    if (trimmed.size() != 19)
        return QDateTime();
    const QChar *c = trimmed.constData();
    auto number = [c](int from, int length, bool *ok) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            // The subtraction wraps in 16 bits: '/' lies one below '0' and gives 65535, so the
            // single test against 9 catches characters on both sides of the digits.
            const ushort digit = c[i].unicode() - '0';
            if (digit > 9)
                *ok = false;
            value = value * 10 + digit;
        }
        return value;
    };
    bool ok = c[4] == QLatin1Char('-') && c[7] == QLatin1Char('-') && c[10] == QLatin1Char(' ')
            && c[13] == QLatin1Char(':') && c[16] == QLatin1Char(':');
    // The calls to number may run in any order, because each one only ever clears ok and never
    // sets it.
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok));
    // The right shape is not enough: "2023-02-30 10:00:00" has only digits where they belong, but
    // names no real day and gives a null date.
    if (!ok || !date.isValid() || !time.isValid())
        return QDateTime();
    // A local date-time costs a time-zone lookup under a process-wide lock,
    // and a reply repeats the same dates many times: each thread keeps the
    // ones it has made.
    thread_local QHash<qint64, QDateTime> made;
    // One distinct number per second: 1970-01-01 01:00:00 is Julian day 2440588, so its key is
    // 2440588 * 86400 + 3600 = 210866806800.
    const qint64 key = qint64(date.toJulianDay()) * 86400 + time.msecsSinceStartOfDay() / 1000;
    const auto known = made.constFind(key);
    if (known != made.constEnd())
        return *known;
    // Bounds the memory each thread holds; a dropped date is simply made again. Callers received
    // copies, so clearing does not affect them.
    if (made.size() >= 8192)
        made.clear();
    const QDateTime result(date, time);
    made.insert(key, result);
    return result;
}

QString joinIds(const QList<quint32> &ids)
{
    QString text;
    for (int i = 0; i < ids.size(); ++i) {
        // The separator goes before each id but the first: 3 and 7 give "3;7", and an empty list
        // gives an empty text.
        if (i)
            text += QLatin1Char(';');
        text += QString::number(ids.at(i));
    }
    return text;
}

QString joinFileIds(const QMap<qint32, ZMVVideoFile> &files)
{
    QString text;
    // QMap iterates by ascending key, so the same set of files gives the same text whatever the
    // order of insertion.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += QString::number(it.key());
    }
    return text;
}

QList<quint32> splitIds(const QString &text)
{
    QList<quint32> ids;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ids.reserve(parts.size());
    for (const QString &part : parts)
        ids.append(part.toUInt());
    return ids;
}

quint32 dateToStored(const QDateTime &date)
{
    if (!date.isValid())
        return NullStoredDate;
    const qint64 seconds = date.toSecsSinceEpoch();
    // Without this check the cast would wrap: one second before 1970 would turn into 4294967295,
    // and later dates would come back as early ones.
    if (seconds < 0 || seconds >= qint64(NullStoredDate))
        return NullStoredDate;
    return quint32(seconds);
}

QDateTime dateFromStored(const QVariant &value)
{
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    // The null marker reads back as a null date, so that a stored record
    // compares like the one that was written.
    if (!ok || value.isNull() || quint64(seconds) == NullStoredDate)
        return QDateTime();
    // As in parseDateTime: each thread keeps the local date-times it made.
    thread_local QHash<quint32, QDateTime> made;
    const auto known = made.constFind(quint32(seconds));
    if (known != made.constEnd())
        return *known;
    if (made.size() >= 8192)
        made.clear();
    const QDateTime result = QDateTime::fromSecsSinceEpoch(quint32(seconds));
    made.insert(quint32(seconds), result);
    return result;
}

// Assigns every field, so a reused object keeps nothing of its former course; a missing key gives
// 0, an empty text or a null date.
void ZMVPurchase::fromMap(const QVariantMap &map)
{
    id = map.value(QStringLiteral("id")).toUInt();
    pack = map.value(QStringLiteral("pack")).toUInt();
    title = map.value(QStringLiteral("title")).toString();
    courseTitle = title;
    fid = map.value(QStringLiteral("fid")).toUInt();
    descr = map.value(QStringLiteral("descr")).toString();
    date = parseDateTime(map.value(QStringLiteral("date")).toString());
    nbComments = map.value(QStringLiteral("nbComments")).toUInt();
    nbStars = map.value(QStringLiteral("nbStars")).toUInt();
    // When present, "rating" wins over "nbStars", even if its value reads as 0.
    if (map.contains(QStringLiteral("rating")))
        nbStars = map.value(QStringLiteral("rating")).toUInt();

    sales = map.value(QStringLiteral("sales")).toUInt();
    price = map.value(QStringLiteral("price")).toUInt();
    duration = map.value(QStringLiteral("duration")).toUInt();
    end_ts = map.value(QStringLiteral("end_ts")).toUInt();
    categories = map.value(QStringLiteral("categories")).toString();
    softwares = map.value(QStringLiteral("softwares")).toString();
    thumbnail = map.value(QStringLiteral("thumbnail")).toString();
    largeThumbnail = map.value(QStringLiteral("largeThumbnail")).toString();
    smallThumbnail = map.value(QStringLiteral("smallThumbnail")).toString();
    url = map.value(QStringLiteral("url")).toString();
    preview_uri = map.value(QStringLiteral("preview_uri")).toString();
    attachmentURL = map.value(QStringLiteral("attachmentURL")).toString();
    width = map.value(QStringLiteral("width")).toInt();
    height = map.value(QStringLiteral("height")).toInt();

    commented = false;

    const auto happy = map.constFind(QStringLiteral("happy_price"));
    // The regular price must be saved before it is overwritten: price 50 with happy_price 30 ends
    // as previousPrice 50 and price 30.
    if (happy != map.constEnd()) {
        previousPrice = price;
        price = quint32(happy->toInt());
    } else {
        previousPrice = 0;
    }

    auteurIDs = idList(map.value(QStringLiteral("auteurIDs")));
    softwareIDs = idList(map.value(QStringLiteral("softwareIDs")));

    files.clear();
    const QVariantList list = map.value(QStringLiteral("files")).toList();
    for (int i = 0; i < list.size(); ++i) {
        ZMVVideoFile video;
        // The map below sorts by file id, so the position in the reply's list is recorded in the
        // video itself.
        video.order = i;
        video.fromMap(list.at(i).toMap());
        // A later entry with the same file id replaces the earlier one.
        files.insert(qint32(video.fileId), video);
    }

    purchaseDate = parseDateTime(map.value(QStringLiteral("purchaseDate")).toString());
}

// fillColumns reads these columns by position, from id_user at 0 to commented at 23, so a change
// of order here must be made there too.
const char *ZMVPurchase::purchaseColumns()
{
    return "id_user, id, pack, title, fid, descr, date, previousPrice, nbComments, nbStars, "
           "price, categories, sofwares, thumbnail, largeThumbnail, smallThumbnail, url, "
           "duration, auteurIDs, attachmentURL, sofwareIDs, files, purchaseDate, commented";
}

// The query must already stand on a row. Leaves files empty and returns the row's file ids for the
// caller to load; sales, preview_uri, end_ts, width and height have no column and keep their
// values.
QList<quint32> ZMVPurchase::fillColumns(const QSqlQuery &query)
{
    id = query.value(1).toUInt();
    pack = query.value(2).toUInt();
    title = query.value(3).toString().trimmed();
    courseTitle = title;
    fid = query.value(4).toUInt();
    descr = query.value(5).toString();
    date = dateFromStored(query.value(6));
    previousPrice = query.value(7).toUInt();
    nbComments = query.value(8).toUInt();
    nbStars = query.value(9).toUInt();
    price = query.value(10).toUInt();
    categories = query.value(11).toString();
    softwares = query.value(12).toString();
    thumbnail = query.value(13).toString();
    largeThumbnail = query.value(14).toString();
    smallThumbnail = query.value(15).toString();
    url = query.value(16).toString();
    duration = query.value(17).toUInt();
    auteurIDs = splitIds(query.value(18).toString());
    attachmentURL = query.value(19).toString();
    softwareIDs = splitIds(query.value(20).toString());
    const QList<quint32> fileIds = splitIds(query.value(21).toString());
    purchaseDate = dateFromStored(query.value(22));
    commented = query.value(23).toBool();
    files.clear();
    return fileIds;
}

// The hash is keyed by file id alone, so it must hold videos of the row's own user. An id without
// an entry is left out of files.
void ZMVPurchase::fromQuery(const QSqlQuery &query, const QHash<quint32, ZMVVideoFile> &storedVideos)
{
    const QList<quint32> fileIds = fillColumns(query);
    for (quint32 fileId : fileIds) {
        const auto video = storedVideos.constFind(fileId);
        if (video != storedVideos.constEnd())
            files.insert(qint32(video->fileId), *video);
    }
}

void ZMVPurchase::fromQuery(const QSqlQuery &query)
{
    const QString user = query.value(0).toString();
    const QList<quint32> fileIds = fillColumns(query);
    if (fileIds.isEmpty())
        return;
    QMutexLocker locker(&databaseMutex());
    QSqlQuery videoQuery = databaseQuery();
    videoQuery.setForwardOnly(true);
    // Prepared once, then bound anew for each file id.
    videoQuery.prepare(QStringLiteral("SELECT ") + QLatin1String(ZMVVideoFile::videoColumns())
                       + QStringLiteral(" FROM videos WHERE id_user = :id_user AND fileId = :fileId"));
    for (quint32 fileId : fileIds) {
        videoQuery.bindValue(QStringLiteral(":id_user"), user);
        videoQuery.bindValue(QStringLiteral(":fileId"), fileId);
        // A failed statement or an absent row leaves out just this video; the loop goes on with
        // the next id.
        if (execChecked(videoQuery, "reading a video of a course") && videoQuery.next()) {
            ZMVVideoFile video;
            video.fromQuery(videoQuery);
            files.insert(qint32(video.fileId), video);
        }
        // Ends the current result so that the statement can be bound and run again.
        videoQuery.finish();
    }
}

ZMVPurchase ZMVPurchase::withSingleVideo(const ZMVVideoFile &video) const
{
    ZMVPurchase copy(*this);
    // Must precede the change of title, which would otherwise be lost as the fallback. A copy made
    // from a single-video copy still carries the course's own title.
    copy.courseTitle = courseTitle.isEmpty() ? title : courseTitle;
    copy.title = video.title;
    copy.files.clear();
    copy.files.insert(qint32(video.fileId), video);
    return copy;
}

// Also true for a course without videos, as the loop then finds nothing visible.
bool ZMVPurchase::allVideosHidden() const
{
    for (const ZMVVideoFile &video : files)
        if (!video.hidden)
            return false;
    return true;
}

// One video with a non-empty ZMVPath is enough for false; a course without videos gives true. Only
// the recorded path is tested, not the disk.
bool ZMVPurchase::hasNoLocalFile() const
{
    for (const ZMVVideoFile &video : files)
        if (!video.ZMVPath.isEmpty())
            return false;
    return true;
}

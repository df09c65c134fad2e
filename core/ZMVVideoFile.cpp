/*
 * Fills a video either from the store's map or from a database row, and answers questions about
 * its order and expiry. Both fillers set expiryDate and expiryUnknown together, and the expiry
 * predicates rely on that pair.
 */
#include "ZMVVideoFile.h"
#include "ZMVPurchase.h"
#include <QSqlQuery>

void ZMVVideoFile::fromMap(const QVariantMap &map)
{
    fileId = map.value(QStringLiteral("fileId")).toUInt();
    zel = map.value(QStringLiteral("zel")).toUInt();
    id = map.value(QStringLiteral("id")).toUInt();
    duration = map.value(QStringLiteral("duration")).toUInt();

    // An absent key means "never expires", whereas a key that is present goes through
    // parseDateTime even when its text is empty.
    const auto expiry = map.constFind(QStringLiteral("expiryDate"));
    if (expiry != map.constEnd())
        expiryDate = parseDateTime(expiry->toString());
    else
        expiryDate = QDateTime::fromSecsSinceEpoch(0);
    expiryUnknown = false;

    title = map.value(QStringLiteral("title")).toString();
    largeThumbnail = map.value(QStringLiteral("largeThumbnail")).toString();
    smallThumbnail = map.value(QStringLiteral("smallThumbnail")).toString();
    thumbnail = map.value(QStringLiteral("thumbnail")).toString();
    zel_url = map.value(QStringLiteral("zel_url")).toString();

    // Local state starts afresh, so a caller that refreshes a known video must carry these two
    // over itself.
    alreadySeen = 0;
    hidden = false;

    n_chapter = map.value(QStringLiteral("n_chapter")).toInt();
    t_chapter = map.value(QStringLiteral("t_chapter")).toString();
    width = map.value(QStringLiteral("width")).toInt();
    height = map.value(QStringLiteral("height")).toInt();

    const auto stamp = map.constFind(QStringLiteral("last_update"));
    last_update = stamp != map.constEnd() ? stamp->toUInt() : 0;
}

const char *ZMVVideoFile::videoColumns()
{
    // Positions 0 to 18 are fixed by fromQuery. `order` is quoted because it is an SQL keyword.
    return "fileId, zel, id, duration, expiryDate, title, largeThumbnail, smallThumbnail, "
           "thumbnail, zel_url, ZMVPath, alreadySeen, hidden, last_update, t_chapter, "
           "n_chapter, width, height, `order`";
}

// The query must already stand on a row.
void ZMVVideoFile::fromQuery(const QSqlQuery &query)
{
    fileId = query.value(0).toUInt();
    zel = query.value(1).toUInt();
    id = query.value(2).toUInt();
    duration = query.value(3).toUInt();
    const QVariant expiry = query.value(4);
    expiryDate = dateFromStored(expiry);
    expiryUnknown = expiry.isNull();
    title = query.value(5).toString().trimmed();
    // Character 0x92 is the curly apostrophe in Windows-1252 but an invisible control character in
    // Unicode.
    title.replace(QChar(0x0092), QLatin1Char('\''));
    largeThumbnail = query.value(6).toString();
    smallThumbnail = query.value(7).toString();
    thumbnail = query.value(8).toString();
    zel_url = query.value(9).toString();
    ZMVPath = query.value(10).toString();
    alreadySeen = query.value(11).toUInt();
    hidden = query.value(12).toBool();
    last_update = query.value(13).toUInt();
    t_chapter = query.value(14).toString();
    n_chapter = query.value(15).toInt();
    width = query.value(16).toInt();
    height = query.value(17).toInt();
    order = query.value(18).toInt();
}

bool ZMVVideoFile::orderLessThan(const ZMVVideoFile &a, const ZMVVideoFile &b)
{
    // Strictly less, as sorting requires; equal positions count as equivalent.
    return a.order < b.order;
}

bool ZMVVideoFile::hasNoExpiry() const
{
    // Validity is tested first so that a null date does not pass for the moment 0.
    return expiryDate.isValid() && expiryDate.toSecsSinceEpoch() == 0;
}

// A NULL column and the moment 0 both give false; a real date gives true, and so does an invalid
// date that did not come from a NULL.
bool ZMVVideoFile::hasKnownExpiry() const { return !expiryUnknown && !hasNoExpiry(); }

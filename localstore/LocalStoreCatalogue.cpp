/*
 * Reads a store catalogue from a JSON file into plain records and turns those records back into
 * JSON objects for one language and one set of base URLs. load() fills the lists that the lookups
 * search and that the JSON builders draw on for names. Prices and promotions are worked out from
 * the start time and current time the caller passes in, so the same arguments give the same answer
 * whatever the clock says.
 */
#include "LocalStoreCatalogue.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// A plain string serves as both the French and the English text; an object gives one entry per
// language key. Any other value, a missing one included, gives an empty map.
QMap<QString, QString> texts(const QJsonValue &value)
{
    QMap<QString, QString> map;
    if (value.isString()) {
        map.insert("fr", value.toString());
        map.insert("en", value.toString());
        return map;
    }
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

// French stands in only when the language has no entry: a translation that is present but empty is
// returned as it is. Without a French entry either, the result is an empty string.
QString text(const QMap<QString, QString> &map, const QString &lang)
{
    return map.contains(lang) ? map.value(lang) : map.value("fr");
}

// Keeps order and duplicates. A value that is not an array gives an empty list, and an element
// that is not an integer becomes 0.
QList<quint32> ids(const QJsonValue &value)
{
    QList<quint32> list;
    for (const QJsonValue &v : value.toArray())
        list << quint32(v.toInteger());
    return list;
}

QJsonArray idArray(const QList<quint32> &list)
{
    QJsonArray array;
    // QJsonValue has no unsigned constructor; qint64 holds every quint32 without loss.
    for (quint32 id : list)
        array.append(qint64(id));
    return array;
}

// Fixed change stamp of the catalogue's videos.
const qint64 kVideoStamp = 1330000000;

} // namespace

// Needs a non-null error, which is written without a check on failure. Missing or mistyped fields
// do not fail the load: they become 0, false or empty.
bool LocalStoreCatalogue::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QString("cannot read the catalogue %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A well-formed document with an array at its root is refused here too. Up to this point a
    // failure leaves the records of an earlier load as they were.
    if (!doc.isObject()) {
        *error = QString("the catalogue %1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    // The loops below append, so a second load would double the records without this. m_version
    // needs no clearing, as it is assigned whole.
    m_softwares.clear();
    m_authors.clear();
    m_courses.clear();
    m_accounts.clear();
    m_faq.clear();
    for (const QJsonValue &v : root.value("softwares").toArray()) {
        const QJsonObject o = v.toObject();
        Software s;
        s.id = quint32(o.value("id").toInteger());
        s.name = o.value("name").toString();
        s.slug = o.value("slug").toString();
        s.thumbnail = o.value("thumbnail").toString();
        m_softwares << s;
    }
    for (const QJsonValue &v : root.value("authors").toArray()) {
        const QJsonObject o = v.toObject();
        Author a;
        a.id = quint32(o.value("id").toInteger());
        a.pseudo = o.value("pseudo").toString();
        a.avatar = o.value("avatar").toString();
        a.bio = texts(o.value("bio"));
        m_authors << a;
    }
    for (const QJsonValue &v : root.value("courses").toArray()) {
        const QJsonObject o = v.toObject();
        Course c;
        c.id = quint32(o.value("id").toInteger());
        c.pack = quint32(o.value("pack").toInteger());
        c.fid = quint32(o.value("fid").toInteger());
        c.title = texts(o.value("title"));
        c.descr = texts(o.value("descr"));
        c.date = o.value("date").toString();
        c.price = quint32(o.value("price").toInteger());
        c.nbStars = quint32(o.value("nbStars").toInteger());
        c.nbComments = quint32(o.value("nbComments").toInteger());
        c.sales = quint32(o.value("sales").toInteger());
        // -1 marks an absent key, which keeps it apart from a real 0: a reduced price of 0 is
        // valid, and a promotion of 0 seconds is one that ends as it starts.
        c.happyPrice = o.contains("happy_price") ? int(o.value("happy_price").toInteger()) : -1;
        c.promoSeconds = o.contains("promo_seconds") ? o.value("promo_seconds").toInteger() : -1;
        c.softwareIds = ids(o.value("softwareIDs"));
        c.authorIds = ids(o.value("auteurIDs"));
        c.thumbnail = o.value("thumbnail").toString();
        c.preview = o.value("preview").toString();
        c.attachment = o.value("attachment").toBool();
        for (const QJsonValue &vv : o.value("videos").toArray()) {
            const QJsonObject vo = vv.toObject();
            Video video;
            video.fileId = quint32(vo.value("fileId").toInteger());
            video.id = quint32(vo.value("id").toInteger());
            video.clip = vo.value("clip").toString();
            video.chapter = vo.value("n_chapter").toInt();
            video.title = texts(vo.value("title"));
            video.expiryDate = vo.value("expiryDate").toString();
            c.videos << video;
        }
        m_courses << c;
    }
    const QJsonObject faq = root.value("faq").toObject();
    for (auto it = faq.begin(); it != faq.end(); ++it)
        m_faq.insert(it.key(), it.value().toArray());
    m_version = root.value("version").toObject();
    for (const QJsonValue &v : root.value("accounts").toArray()) {
        const QJsonObject o = v.toObject();
        Account a;
        a.id = quint32(o.value("id").toInteger());
        a.pseudo = o.value("pseudo").toString();
        a.email = o.value("email").toString();
        a.password = o.value("password").toString();
        a.credits = o.value("credits").toInteger();
        for (const QJsonValue &p : o.value("purchases").toArray())
            a.purchases << qMakePair(quint32(p.toObject().value("id").toInteger()),
                                     p.toObject().value("date").toString());
        a.favourites = ids(o.value("favourites"));
        a.subscriptions = ids(o.value("subscriptions"));
        a.fans = ids(o.value("fans"));
        m_accounts << a;
    }
    // Only the course list is required; the others may be empty. The earlier records are already
    // replaced when this fails.
    if (m_courses.isEmpty()) {
        *error = QString("the catalogue %1 holds no course").arg(path);
        return false;
    }
    return true;
}

// The first match wins if an id occurs twice. The pointer leads into m_courses, so it must not be
// kept across another load().
const LocalStoreCatalogue::Course *LocalStoreCatalogue::course(quint32 id) const
{
    for (const Course &c : m_courses)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Finds the course through any of its videos; the caller gets the course, not the matching video.
const LocalStoreCatalogue::Course *LocalStoreCatalogue::courseOfFile(quint32 fileId) const
{
    for (const Course &c : m_courses)
        for (const Video &v : c.videos)
            if (v.fileId == fileId)
                return &c;
    return nullptr;
}

// Returns null for an unknown id, which softwareNames() relies on to skip it.
const LocalStoreCatalogue::Software *LocalStoreCatalogue::software(quint32 id) const
{
    for (const Software &s : m_softwares)
        if (s.id == id)
            return &s;
    return nullptr;
}

const LocalStoreCatalogue::Author *LocalStoreCatalogue::author(quint32 id) const
{
    for (const Author &a : m_authors)
        if (a.id == id)
            return &a;
    return nullptr;
}

// A name not listed, the empty one included, gets the values of the last return, so a caller
// always has a length and a size.
LocalStoreCatalogue::Clip LocalStoreCatalogue::clip(const QString &name)
{
    // Must match media/make-media.sh.
    if (name == "clip2")
        return {2, 320, 240};
    if (name == "clip3")
        return {4, 480, 270};
    if (name == "preview1" || name == "preview2")
        return {2, 480, 270};
    return {3, 320, 240};
}

// In seconds, like startTime: a start of 1000 and a promotion of 3600 give 4600. 0 means the
// course has no timed promotion.
qint64 LocalStoreCatalogue::promoEnd(const Course &c, qint64 startTime)
{
    return c.promoSeconds < 0 ? 0 : startTime + c.promoSeconds;
}

// The end itself is outside the promotion: with an end of 4600 it still runs at 4599 and is over
// at 4600.
bool LocalStoreCatalogue::inPromotion(const Course &c, qint64 startTime, qint64 now)
{
    return c.promoSeconds >= 0 && promoEnd(c, startTime) > now;
}

// Take price 30, reduced price 20, start 1000 and a promotion of 3600 seconds: the result is 20 up
// to 4599 and 30 from 4600 on. Without promoSeconds it stays 20.
int LocalStoreCatalogue::effectivePrice(const Course &c, qint64 startTime, qint64 now)
{
    // A promotion's reduced price ends with the promotion; other reductions stay.
    if (c.happyPrice < 0)
        return int(c.price);
    if (c.promoSeconds >= 0 && !inPromotion(c, startTime, now))
        return int(c.price);
    return c.happyPrice;
}

// Unknown ids leave no gap: if the middle one of three is not found, the two other names are
// joined by a single comma.
QString LocalStoreCatalogue::softwareNames(const Course &c) const
{
    QStringList names;
    for (quint32 id : c.softwareIds)
        if (const Software *s = software(id))
            names << s->name;
    return names.join(", ");
}

// The course is needed beside the video because the thumbnails are the course's own, shared by its
// videos.
QJsonObject LocalStoreCatalogue::videoJson(const Course &c, const Video &v, const QString &lang,
                                           const Urls &urls) const
{
    const Clip info = clip(v.clip);
    QJsonObject o;
    o["fileId"] = qint64(v.fileId);
    o["zel"] = qint64(v.fileId);
    o["id"] = qint64(v.id);
    o["duration"] = info.seconds;
    // The key is left out when there is no date, rather than sent empty.
    if (!v.expiryDate.isEmpty())
        o["expiryDate"] = v.expiryDate;
    o["title"] = text(v.title, lang);
    o["thumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + ".jpg";
    o["largeThumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + "-large.jpg";
    o["smallThumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + "-small.jpg";
    o["zel_url"] = urls.files + "/files/video/" + QString::number(v.fileId) + ".zel";
    o["last_update"] = kVideoStamp;
    o["n_chapter"] = v.chapter;
    o["t_chapter"] = text(v.title, lang);
    o["width"] = info.width;
    o["height"] = info.height;
    return o;
}

QJsonObject LocalStoreCatalogue::courseJson(const Course &c, const QString &lang, const Urls &urls,
                                            qint64 startTime, qint64 now) const
{
    QJsonObject o;
    const QString site = siteUrl(urls, lang);
    o["id"] = qint64(c.id);
    o["pack"] = qint64(c.pack);
    o["title"] = text(c.title, lang);
    o["fid"] = qint64(c.fid);
    o["descr"] = text(c.descr, lang);
    o["date"] = c.date;
    o["nbComments"] = qint64(c.nbComments);
    o["nbStars"] = qint64(c.nbStars);
    o["sales"] = qint64(c.sales);
    o["price"] = qint64(c.price);
    const int price = effectivePrice(c, startTime, now);
    // "price" stays the ordinary price; the reduced one is added only when it differs. With 30
    // reduced to 20, happy_price is 20 and previousPrice 30; once the reduction ends, happy_price
    // is absent and previousPrice is 0.
    if (price != int(c.price))
        o["happy_price"] = price;
    o["previousPrice"] = price != int(c.price) ? qint64(c.price) : 0;
    // 0 covers both a promotion that is over and a reduction without a time limit.
    o["end_ts"] = inPromotion(c, startTime, now) ? promoEnd(c, startTime) : 0;
    o["categories"] = softwareNames(c);
    o["softwares"] = softwareNames(c);
    o["thumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + ".jpg";
    o["largeThumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + "-large.jpg";
    o["smallThumbnail"] = urls.files + "/files/thumb/" + c.thumbnail + "-small.jpg";
    o["url"] = site + "/mivo/" + QString::number(c.id) + ".html";
    o["preview_uri"] = urls.files + "/files/preview/" + c.preview + ".mp4";
    o["attachmentURL"] = c.attachment ? urls.files + "/files/support/" + QString::number(c.id) + ".zip" : QString();
    // The course's width and height are those of its preview, while its duration below is the sum
    // over its videos.
    const Clip previewClip = clip(c.preview);
    o["width"] = previewClip.width;
    o["height"] = previewClip.height;
    o["auteurIDs"] = idArray(c.authorIds);
    o["softwareIDs"] = idArray(c.softwareIds);
    int duration = 0;
    QJsonArray files;
    for (const Video &v : c.videos) {
        files.append(videoJson(c, v, lang, urls));
        // Uses the same clip() lengths as videoJson(), so the total agrees with the entries in
        // "files": clip2 and clip3 together give 2 + 4 = 6.
        duration += clip(v.clip).seconds;
    }
    o["duration"] = duration;
    o["files"] = files;
    return o;
}

// Whether there is a subscription comes from the caller, as the software record does not hold it.
QJsonObject LocalStoreCatalogue::softwareJson(const Software &s, const QString &lang, const Urls &urls,
                                              bool subscribed) const
{
    QJsonObject o;
    o["id"] = qint64(s.id);
    o["name"] = s.name;
    o["thumbnail"] = urls.files + "/files/image/" + s.thumbnail + ".png";
    o["url"] = siteUrl(urls, lang) + "/logiciel/" + s.slug + ".html";
    o["email_sub"] = subscribed;
    return o;
}

QJsonObject LocalStoreCatalogue::authorJson(const Author &a, const QString &lang, const Urls &urls, bool fan) const
{
    QJsonObject o;
    o["id"] = qint64(a.id);
    o["pseudo"] = a.pseudo;
    // This is the bare file name; url_avatar below carries the full address of the same image.
    o["avatar"] = a.avatar + ".png";
    o["bio"] = text(a.bio, lang);
    o["url_avatar"] = urls.files + "/files/image/" + a.avatar + ".png";
    o["url_profile"] = siteUrl(urls, lang) + "/auteur/" + QString::number(a.id) + ".html";
    // Sent as the number 1 or 0, unlike email_sub in softwareJson(), which is a JSON boolean.
    o["isFan"] = fan ? 1 : 0;
    return o;
}

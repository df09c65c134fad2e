#include "ZMVPurchaseReplyReader.h"
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QThread>
#include <QVariant>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Hands the whole pages inside [from, to) back to the system. Anonymous
// memory reads as zeros afterwards (only for bytes that nothing reads
// again); a file mapping reads the file again.
void releasePages(const char *from, const char *to)
{
#if defined(Q_OS_LINUX)
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr start = (quintptr(from) + page - 1) & ~(page - 1);
    const quintptr end = quintptr(to) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

// Pages are handed back a few at a time, once the reading is past them.
const qsizetype kReleaseStep = 256 << 10;

// Finds, without building it, where the elements of the top-level
// "purchases" list lie in a reply. Anything unexpected makes it give up; the
// reply is then read as a whole.
class ReplyScanner
{
public:
    // `releaseBehind`: the pages it is past go back to the system (a mapped file).
    ReplyScanner(const QByteArray &text, bool releaseBehind)
        : m_data(text.constData()), m_size(text.size()), m_releaseBehind(releaseBehind)
    {
    }

    bool scan()
    {
        skipBlanks();
        if (!take('{'))
            return false;
        skipBlanks();
        if (take('}'))
            return finish();
        for (;;) {
            skipBlanks();
            const qsizetype keyStart = m_pos;
            if (!skipString())
                return false;
            const QByteArrayView key(m_data + keyStart + 1, m_pos - keyStart - 2);
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (key == "purchases") {
                if (listStart >= 0 || !scanList())
                    return false;
            } else if (!skipValue()) {
                return false;
            }
            skipBlanks();
            if (take(','))
                continue;
            if (take('}'))
                return finish();
            return false;
        }
    }

    qsizetype listStart = -1;   // the list's "["
    qsizetype listEnd = -1;     // just after its "]"
    QList<QPair<qsizetype, qsizetype>> elements;   // start and end of each element

private:
    bool finish()
    {
        skipBlanks();
        return m_pos == m_size && listStart >= 0;
    }
    bool take(char c)
    {
        if (m_pos < m_size && m_data[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void skipBlanks()
    {
        while (m_pos < m_size && (m_data[m_pos] == ' ' || m_data[m_pos] == '\n'
                                  || m_data[m_pos] == '\r' || m_data[m_pos] == '\t'))
            ++m_pos;
    }
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (m_pos < m_size) {
            const char c = m_data[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return m_pos <= m_size;
        }
        return false;
    }
    bool skipValue()
    {
        if (m_pos >= m_size)
            return false;
        const char first = m_data[m_pos];
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            int depth = 0;
            while (m_pos < m_size) {
                const char c = m_data[m_pos];
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && !strchr(",]} \t\r\n", m_data[m_pos]))
            ++m_pos;
        return m_pos > start;
    }
    bool scanList()
    {
        listStart = m_pos;
        if (!take('['))
            return false;
        skipBlanks();
        if (!take(']')) {
            for (;;) {
                skipBlanks();
                const qsizetype start = m_pos;
                if (!skipValue())
                    return false;
                elements.append(qMakePair(start, m_pos));
                if (m_releaseBehind && m_pos - m_releasedTo >= kReleaseStep) {
                    releasePages(m_data + m_releasedTo, m_data + m_pos);
                    m_releasedTo = m_pos;
                }
                skipBlanks();
                if (take(','))
                    continue;
                if (take(']'))
                    break;
                return false;
            }
        }
        listEnd = m_pos;
        return true;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_releaseBehind = false;
    qsizetype m_releasedTo = 0;
};

QJsonObject jsonObject(const QByteArray &bytes, bool *isObject = nullptr)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (isObject)
        *isObject = document.isObject();
    return document.isObject() ? document.object() : QJsonObject();
}

// Text conversion of a reply value, as the variant conversion gives it.
QString valueText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

bool isScalar(const QJsonValue &value)
{
    return value.isString() || value.isDouble() || value.isBool() || value.isNull();
}

// A course or file id the library can key on: a whole number from 1 to
// 2147483647, sent as a number or as decimal text. Anything else (-1, 1.5,
// true, "abc", an object) is no id.
qint32 usableId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number >= 1 && number <= double(std::numeric_limits<qint32>::max()) && std::floor(number) == number)
            return qint32(number);
        return 0;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok && number >= 1 && number <= std::numeric_limits<qint32>::max())
            return qint32(number);
    }
    return 0;
}

// Reading a course straight from its JSON object, with the conversions of
// ZMVPurchase::fromMap and ZMVVideoFile::fromMap (a missing key or a value of
// another type reads as the variant conversion gives it), without building a
// variant map of the whole object first.
quint32 unsignedAt(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? 0u : value.toVariant().toUInt();
}

qint32 signedAt(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() ? 0 : value.toVariant().toInt();
}

QString textAt(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return value.isUndefined() ? QString() : value.toVariant().toString();
}

QList<quint32> idsAt(const QJsonObject &object, QLatin1String key)
{
    QList<quint32> ids;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return ids;
    const QJsonArray list = value.toArray();
    ids.reserve(list.size());
    for (const QJsonValue &item : list)
        ids.append(item.toVariant().toUInt());
    return ids;
}

void fillVideo(const QJsonObject &object, qint32 fileId, ZMVVideoFile &video)
{
    video.fileId = quint32(fileId);
    video.zel = unsignedAt(object, QLatin1String("zel"));
    video.id = unsignedAt(object, QLatin1String("id"));
    video.duration = unsignedAt(object, QLatin1String("duration"));
    if (object.contains(QLatin1String("expiryDate")))
        video.expiryDate = parseDateTime(textAt(object, QLatin1String("expiryDate")));
    else
        video.expiryDate = QDateTime::fromSecsSinceEpoch(0);
    video.expiryUnknown = false;
    video.title = textAt(object, QLatin1String("title"));
    video.largeThumbnail = textAt(object, QLatin1String("largeThumbnail"));
    video.smallThumbnail = textAt(object, QLatin1String("smallThumbnail"));
    video.thumbnail = textAt(object, QLatin1String("thumbnail"));
    video.zel_url = textAt(object, QLatin1String("zel_url"));
    video.alreadySeen = 0;
    video.hidden = false;
    video.n_chapter = signedAt(object, QLatin1String("n_chapter"));
    video.t_chapter = textAt(object, QLatin1String("t_chapter"));
    video.width = signedAt(object, QLatin1String("width"));
    video.height = signedAt(object, QLatin1String("height"));
    video.last_update = unsignedAt(object, QLatin1String("last_update"));
}

// A video without a usable file id is left out (and noted in `skipped`); the
// others keep their place in the list as their order. False when a video
// entry could not be read, or "files" is there but no list.
bool fillCourse(const QJsonObject &object, qint32 id, ZMVPurchase &course, QStringList &skipped)
{
    course.id = quint32(id);
    course.pack = unsignedAt(object, QLatin1String("pack"));
    course.title = textAt(object, QLatin1String("title"));
    course.courseTitle = course.title;
    course.fid = unsignedAt(object, QLatin1String("fid"));
    course.descr = textAt(object, QLatin1String("descr"));
    course.date = parseDateTime(textAt(object, QLatin1String("date")));
    course.nbComments = unsignedAt(object, QLatin1String("nbComments"));
    course.nbStars = unsignedAt(object, QLatin1String("nbStars"));
    if (object.contains(QLatin1String("rating")))
        course.nbStars = unsignedAt(object, QLatin1String("rating"));
    course.sales = unsignedAt(object, QLatin1String("sales"));
    course.price = unsignedAt(object, QLatin1String("price"));
    course.duration = unsignedAt(object, QLatin1String("duration"));
    course.end_ts = unsignedAt(object, QLatin1String("end_ts"));
    course.categories = textAt(object, QLatin1String("categories"));
    course.softwares = textAt(object, QLatin1String("softwares"));
    course.thumbnail = textAt(object, QLatin1String("thumbnail"));
    course.largeThumbnail = textAt(object, QLatin1String("largeThumbnail"));
    course.smallThumbnail = textAt(object, QLatin1String("smallThumbnail"));
    course.url = textAt(object, QLatin1String("url"));
    course.preview_uri = textAt(object, QLatin1String("preview_uri"));
    course.attachmentURL = textAt(object, QLatin1String("attachmentURL"));
    course.width = signedAt(object, QLatin1String("width"));
    course.height = signedAt(object, QLatin1String("height"));
    course.commented = false;
    if (object.contains(QLatin1String("happy_price"))) {
        course.previousPrice = course.price;
        course.price = quint32(signedAt(object, QLatin1String("happy_price")));
    } else {
        course.previousPrice = 0;
    }
    course.auteurIDs = idsAt(object, QLatin1String("auteurIDs"));
    course.softwareIDs = idsAt(object, QLatin1String("softwareIDs"));
    course.files.clear();
    bool videosReadable = true;
    const QJsonValue files = object.value(QLatin1String("files"));
    if (!files.isUndefined() && !files.isArray()) {
        skipped << QStringLiteral("course %1: a video list that is not a list").arg(id);
        videosReadable = false;
    } else if (files.isArray()) {
        const QJsonArray list = files.toArray();
        QString chapter;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue element = list.at(i);
            const QJsonObject file = element.toObject();
            const qint32 fileId = element.isObject() ? usableId(file.value(QLatin1String("fileId"))) : 0;
            if (fileId == 0) {
                skipped << QStringLiteral("course %1: video without a usable file id").arg(id);
                videosReadable = false;
                continue;
            }
            ZMVVideoFile video;
            video.order = int(i);
            fillVideo(file, fileId, video);
            // The videos of one chapter share its title's text.
            if (video.t_chapter == chapter)
                video.t_chapter = chapter;
            else
                chapter = video.t_chapter;
            course.files.insert(qint32(video.fileId), video);
        }
    }
    course.purchaseDate = parseDateTime(textAt(object, QLatin1String("purchaseDate")));
    return videosReadable;
}

// One element of "purchases" into a course; false when the element cannot be
// used at all. Videos without a usable file id are left out of the course,
// and `videosReadable` is false then.
bool readCourse(const QJsonObject &object, ZMVPurchase &course, qint32 &id, bool &videosReadable, QStringList &skipped)
{
    id = usableId(object.value(QLatin1String("id")));
    if (id == 0) {
        skipped << QStringLiteral("course without a usable id (%1)").arg(valueText(object.value(QLatin1String("id"))));
        return false;
    }
    videosReadable = fillCourse(object, id, course, skipped);
    return true;
}

// A later element of the same course replaces an earlier one, its videos' state included.
void noteVideosReadable(ZMVPurchaseReply &reply, qint32 id, bool readable)
{
    if (readable)
        reply.unreadableVideos.remove(id);
    else
        reply.unreadableVideos.insert(id);
}

void readTopLevel(const QJsonObject &object, ZMVPurchaseReply &reply)
{
    const QJsonValue stamp = object.value(QLatin1String("last_update"));
    reply.accepted = !stamp.isUndefined() && isScalar(stamp)
            && valueText(object.value(QLatin1String("status"))) == QLatin1String("OK")
            && object.contains(QLatin1String("success"))
            && valueText(object.value(QLatin1String("success"))) == QLatin1String("true")
            && object.value(QLatin1String("purchases")).isArray();
    if (!reply.accepted)
        return;
    reply.lastUpdate = stamp.toVariant().toUInt();
    const QJsonValue credits = object.value(QLatin1String("user_credits"));
    reply.hasCredits = !credits.isUndefined() && isScalar(credits);
    if (reply.hasCredits)
        reply.credits = valueText(credits);

    const QJsonArray authors = object.value(QLatin1String("auteurs")).toArray();
    for (const QJsonValue &item : authors) {
        if (!item.isObject())
            continue;
        ZMVAuthor author;
        author.fromMap(item.toObject().toVariantMap());
        reply.authors.insert(qint32(author.id), author);
    }
    const QJsonArray softwares = object.value(QLatin1String("softwares")).toArray();
    for (const QJsonValue &item : softwares) {
        if (!item.isObject())
            continue;
        ZMVSoftware software;
        software.fromMap(item.toObject().toVariantMap());
        reply.softwares.insert(qint32(software.id), software);
    }
}

// The courses of an earlier reply, by digest of their text.
struct PreviousCourses
{
    const QMap<qint32, ZMVPurchase> &courses;
    const QHash<QByteArray, qint32> &ids;
    const QSet<qint32> &unreadableVideos;
};

// The bytes of a course are not read again once it is read: as `release`
// says, their pages may go back to the system.
ZMVPurchaseReply readReply(const QByteArray &bytes, const PreviousCourses *previous,
                           ZMVPurchaseReplyReader::Release release)
{
    using Release = ZMVPurchaseReplyReader::Release;
    ZMVPurchaseReply reply;
    ReplyScanner scanner(bytes, release == Release::Always);
    if (!scanner.scan()) {
        // Not the usual layout: read it whole (a reply that is not JSON ends here).
        const QJsonObject object = jsonObject(bytes);
        readTopLevel(object, reply);
        if (!reply.accepted)
            return reply;
        const QJsonArray list = object.value(QLatin1String("purchases")).toArray();
        for (const QJsonValue &item : list) {
            if (!item.isObject()) {
                reply.skipped << QStringLiteral("course element that is not an object");
                reply.unreadableCourse = true;
                continue;
            }
            ZMVPurchase course;
            qint32 id = 0;
            bool videosReadable = true;
            if (!readCourse(item.toObject(), course, id, videosReadable, reply.skipped)) {
                reply.unreadableCourse = true;
                continue;
            }
            reply.courses.insert(id, course);
            noteVideosReadable(reply, id, videosReadable);
        }
        return reply;
    }

    // The reply without its course list, then the courses one by one.
    readTopLevel(jsonObject(bytes.left(scanner.listStart) + "[]" + bytes.mid(scanner.listEnd)), reply);
    if (!reply.accepted)
        return reply;
    // The courses are read on several threads (each element on its own),
    // then taken in reply order, so that a later element with the same id
    // replaces an earlier one.
    struct Element
    {
        qint32 id = 0;
        QByteArray digest;
        // Held apart, so that each goes as soon as the map has it.
        std::unique_ptr<ZMVPurchase> course;
        bool videosReadable = true;
        QStringList skipped;
    };
    const qsizetype count = scanner.elements.size();
    std::vector<Element> elements(static_cast<size_t>(count));
    Element *const filled = elements.data();   // each thread fills its own range
    const auto readRange = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        const char *const base = bytes.constData();
        const char *releasedTo = base + scanner.elements.at(from).first;
        for (qsizetype i = from; i < to; ++i) {
            const auto &range = scanner.elements.at(i);
            Element &element = filled[i];
            if (release != Release::Never && range.first - (releasedTo - base) >= kReleaseStep
                && (release == Release::Always || bytes.isDetached())) {
                releasePages(releasedTo, base + range.first);
                releasedTo = base + range.first;
            }
            const QByteArray raw = QByteArray::fromRawData(base + range.first, range.second - range.first);
            element.digest = QCryptographicHash::hash(raw, QCryptographicHash::Md5);
            if (previous) {
                const auto id = previous->ids.constFind(element.digest);
                const auto known = id != previous->ids.constEnd() ? previous->courses.constFind(*id)
                                                                   : previous->courses.constEnd();
                if (known != previous->courses.constEnd()) {
                    element.course = std::make_unique<ZMVPurchase>(known.value());
                    element.id = known.key();
                    element.videosReadable = !previous->unreadableVideos.contains(known.key());
                    continue;
                }
            }
            bool isObject = false;
            const QJsonObject object = jsonObject(raw, &isObject);
            if (!isObject) {
                element.skipped << QStringLiteral("course element that is not an object");
                continue;
            }
            element.course = std::make_unique<ZMVPurchase>();
            if (!readCourse(object, *element.course, element.id, element.videosReadable, element.skipped))
                element.id = 0;
        }
    };
    const int threads = count < 256 ? 1 : qBound(1, QThread::idealThreadCount(), 8);
    QList<QThread *> helpers;
    const qsizetype share = (count + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const qsizetype from = qMin(count, t * share);
        const qsizetype to = qMin(count, from + share);
        QThread *helper = QThread::create(readRange, from, to);
        helper->start();
        helpers.append(helper);
    }
    readRange(0, qMin(count, share));
    for (QThread *helper : std::as_const(helpers)) {
        helper->wait();
        delete helper;
    }

    for (Element &element : elements) {
        reply.skipped += element.skipped;
        if (element.id == 0) {
            reply.unreadableCourse = true;
            continue;
        }
        noteVideosReadable(reply, element.id, element.videosReadable);
        reply.digests.insert(element.id, element.digest);
        reply.courses.insert(element.id, std::move(*element.course));
        element.course.reset();
    }
    return reply;
}

} // namespace

ZMVPurchaseReply ZMVPurchaseReplyReader::read(const QByteArray &bytes)
{
    return readReply(bytes, nullptr, Release::Never);
}

ZMVPurchaseReply ZMVPurchaseReplyReader::readNext(const QByteArray &bytes)
{
    return readNext(bytes, Release::Never);
}

ZMVPurchaseReply ZMVPurchaseReplyReader::readNext(QByteArray &&bytes)
{
    const QByteArray owned = std::move(bytes);
    bytes = QByteArray();
    return readNext(owned, Release::WhenSoleOwner);
}

ZMVPurchaseReply ZMVPurchaseReplyReader::readNextMapped(const char *data, qsizetype size)
{
    return readNext(QByteArray::fromRawData(data, size), Release::Always);
}

ZMVPurchaseReply ZMVPurchaseReplyReader::readNext(const QByteArray &bytes, Release release)
{
    const PreviousCourses previous { m_previousCourses, m_previousIds, m_previousUnreadableVideos };
    ZMVPurchaseReply reply = readReply(bytes, &previous, release);
    // What the next reply is compared with stays as it was when this one is refused.
    if (reply.accepted) {
        // A copy of the map shares the reply's records.
        m_previousCourses = reply.courses;
        m_previousUnreadableVideos = reply.unreadableVideos;
        m_previousIds.clear();
        m_previousIds.reserve(reply.digests.size());
        for (auto it = reply.digests.constBegin(); it != reply.digests.constEnd(); ++it)
            m_previousIds.insert(it.value(), it.key());
    }
    return reply;
}

void ZMVPurchaseReplyReader::forget()
{
    m_previousCourses.clear();
    m_previousIds.clear();
    m_previousUnreadableVideos.clear();
}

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

namespace {

// Finds, without building it, where the elements of the top-level
// "purchases" list lie in a reply. Anything unexpected makes it give up; the
// reply is then read as a whole.
class ReplyScanner
{
public:
    explicit ReplyScanner(const QByteArray &text) : m_data(text.constData()), m_size(text.size()) {}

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

void fillVideo(const QJsonObject &object, ZMVVideoFile &video)
{
    video.fileId = unsignedAt(object, QLatin1String("fileId"));
    video.zel = unsignedAt(object, QLatin1String("zel"));
    video.id = unsignedAt(object, QLatin1String("id"));
    video.duration = unsignedAt(object, QLatin1String("duration"));
    if (object.contains(QLatin1String("expiryDate")))
        video.expiryDate = parseDateTime(textAt(object, QLatin1String("expiryDate")));
    else
        video.expiryDate = QDateTime::fromSecsSinceEpoch(0);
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

void fillCourse(const QJsonObject &object, ZMVPurchase &course)
{
    course.id = unsignedAt(object, QLatin1String("id"));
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
    const QJsonValue files = object.value(QLatin1String("files"));
    if (files.isArray()) {
        const QJsonArray list = files.toArray();
        QString chapter;
        for (qsizetype i = 0; i < list.size(); ++i) {
            ZMVVideoFile video;
            video.order = int(i);
            fillVideo(list.at(i).toObject(), video);
            // The videos of one chapter share its title's text.
            if (video.t_chapter == chapter)
                video.t_chapter = chapter;
            else
                chapter = video.t_chapter;
            course.files.insert(qint32(video.fileId), video);
        }
    }
    course.purchaseDate = parseDateTime(textAt(object, QLatin1String("purchaseDate")));
}

// One element of "purchases" into a course; false when the element cannot be
// used at all. Videos without a usable file id are left out of the course.
bool readCourse(const QJsonObject &object, ZMVPurchase &course, qint32 &id, QStringList &skipped)
{
    id = usableId(object.value(QLatin1String("id")));
    if (id == 0) {
        skipped << QStringLiteral("course without a usable id (%1)").arg(valueText(object.value(QLatin1String("id"))));
        return false;
    }
    fillCourse(object, course);
    course.id = quint32(id);
    const QJsonArray files = object.value(QLatin1String("files")).toArray();
    for (const QJsonValue &file : files) {
        if (!file.isObject() || usableId(file.toObject().value(QLatin1String("fileId"))) == 0) {
            skipped << QStringLiteral("course %1: video without a usable file id").arg(id);
            continue;
        }
    }
    // fromMap keys the videos on the unsigned file id: drop what is no id.
    for (auto it = course.files.begin(); it != course.files.end();) {
        if (it.key() <= 0)
            it = course.files.erase(it);
        else
            ++it;
    }
    return true;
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

ZMVPurchaseReply readReply(const QByteArray &bytes, const QHash<QByteArray, ZMVPurchase> *previous,
                           QHash<QByteArray, ZMVPurchase> *seen)
{
    ZMVPurchaseReply reply;
    ReplyScanner scanner(bytes);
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
                continue;
            }
            ZMVPurchase course;
            qint32 id = 0;
            if (readCourse(item.toObject(), course, id, reply.skipped))
                reply.courses.insert(id, course);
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
        ZMVPurchase course;
        QStringList skipped;
    };
    const qsizetype count = scanner.elements.size();
    QList<Element> elements(count);
    Element *const filled = elements.data();   // each thread fills its own range
    const auto readRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const auto &range = scanner.elements.at(i);
            Element &element = filled[i];
            const QByteArray raw = QByteArray::fromRawData(bytes.constData() + range.first, range.second - range.first);
            element.digest = QCryptographicHash::hash(raw, QCryptographicHash::Md5);
            if (previous) {
                const auto known = previous->constFind(element.digest);
                if (known != previous->constEnd()) {
                    element.course = known.value();
                    element.id = qint32(element.course.id);
                    continue;
                }
            }
            bool isObject = false;
            const QJsonObject object = jsonObject(raw, &isObject);
            if (!isObject) {
                element.skipped << QStringLiteral("course element that is not an object");
                continue;
            }
            if (!readCourse(object, element.course, element.id, element.skipped))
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
        if (element.id == 0)
            continue;
        if (seen)
            seen->insert(element.digest, element.course);
        reply.digests.insert(element.id, element.digest);
        reply.courses.insert(element.id, std::move(element.course));
    }
    return reply;
}

} // namespace

ZMVPurchaseReply ZMVPurchaseReplyReader::read(const QByteArray &bytes)
{
    return readReply(bytes, nullptr, nullptr);
}

ZMVPurchaseReply ZMVPurchaseReplyReader::readNext(const QByteArray &bytes)
{
    QHash<QByteArray, ZMVPurchase> seen;
    ZMVPurchaseReply reply = readReply(bytes, &m_previous, &seen);
    // What the next reply is compared with stays as it was when this one is refused.
    if (reply.accepted)
        m_previous.swap(seen);
    return reply;
}

void ZMVPurchaseReplyReader::forget()
{
    m_previous.clear();
}

#include "ZMVPurchaseReplyReader.h"
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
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

// One element of "purchases" into a course; false when the element cannot be
// used at all. Videos without a usable file id are left out of the course.
bool readCourse(const QJsonObject &object, ZMVPurchase &course, qint32 &id, QStringList &skipped)
{
    id = usableId(object.value(QLatin1String("id")));
    if (id == 0) {
        skipped << QStringLiteral("course without a usable id (%1)").arg(valueText(object.value(QLatin1String("id"))));
        return false;
    }
    course.fromMap(object.toVariantMap());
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
    for (const auto &element : std::as_const(scanner.elements)) {
        const QByteArray raw = QByteArray::fromRawData(bytes.constData() + element.first, element.second - element.first);
        const QByteArray digest = QCryptographicHash::hash(raw, QCryptographicHash::Md5);
        ZMVPurchase course;
        qint32 id = 0;
        const auto known = previous ? previous->constFind(digest) : QHash<QByteArray, ZMVPurchase>::const_iterator();
        if (previous && known != previous->constEnd()) {
            course = known.value();
            id = qint32(course.id);
        } else {
            bool isObject = false;
            const QJsonObject object = jsonObject(raw, &isObject);
            if (!isObject) {
                reply.skipped << QStringLiteral("course element that is not an object");
                continue;
            }
            if (!readCourse(object, course, id, reply.skipped))
                continue;
        }
        reply.courses.insert(id, course);
        reply.digests.insert(id, digest);
        if (seen)
            seen->insert(digest, course);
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

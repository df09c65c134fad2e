#include "ZMVJsonParser.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdarg>

namespace {
QStringList collectKeys(int depth, va_list args)
{
    QStringList keys;
    keys.reserve(depth);
    for (int i = 0; i < depth; ++i)
        keys << QString::fromUtf8(va_arg(args, const char *));
    return keys;
}
} // namespace

void ZMVJsonParser::parse(const QString &text)
{
    // The text holds one character per received byte: back to those bytes,
    // then read as UTF-8 JSON. Anything but an object at the top gives nothing.
    const QJsonDocument document = QJsonDocument::fromJson(text.toLatin1());
    m_result = document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

QVariant ZMVJsonParser::value(int depth, ...) const
{
    if (depth < 1)
        return QVariant();
    va_list args;
    va_start(args, depth);
    const QStringList keys = collectKeys(depth, args);
    va_end(args);
    return valueAt(keys);
}

QVariant ZMVJsonParser::value(const QString &key) const
{
    return m_result.value(key);
}

bool ZMVJsonParser::contains(int depth, ...) const
{
    if (depth < 1)
        return true;
    va_list args;
    va_start(args, depth);
    const QStringList keys = collectKeys(depth, args);
    va_end(args);
    return containsPath(keys);
}

QVariant ZMVJsonParser::valueAt(const QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    QVariantMap current = m_result;
    for (int i = 0; i < path.size(); ++i) {
        auto it = current.constFind(path.at(i));
        if (it == current.constEnd())
            return QVariant();
        if (i == path.size() - 1)
            return it.value();
        // A value that is not an object has no keys below it.
        current = it.value().toMap();
    }
    return QVariant();
}

bool ZMVJsonParser::containsPath(const QStringList &path) const
{
    QVariantMap current = m_result;
    for (int i = 0; i < path.size(); ++i) {
        auto it = current.constFind(path.at(i));
        if (it == current.constEnd())
            return false;
        if (i < path.size() - 1)
            current = it.value().toMap();
    }
    return true;
}

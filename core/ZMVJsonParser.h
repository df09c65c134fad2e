#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Reads a web-service reply (one character per received byte) as JSON and
// answers questions about its top-level object by paths of keys.
class ZMVJsonParser
{
public:
    void parse(const QString &text);
    // Path of `depth` keys given as 8-bit texts (const char *).
    QVariant value(int depth, ...) const;
    QVariant value(const QString &key) const;
    bool contains(int depth, ...) const;
    // The same walks with the path as a list.
    QVariant valueAt(const QStringList &path) const;
    bool containsPath(const QStringList &path) const;
    const QVariantMap &result() const { return m_result; }

private:
    QVariantMap m_result;
};

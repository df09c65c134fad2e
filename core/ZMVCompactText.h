#pragma once
#include <QByteArray>
#include <QString>

// A text kept as UTF-8. The image and file addresses of a library's videos
// are held by the hundred thousand and are nearly all ASCII: this way they
// take about half the memory of a QString. Reads and assigns as a QString.
class ZMVCompactText
{
public:
    ZMVCompactText() = default;
    ZMVCompactText(const QString &text);

    QString toString() const;
    operator QString() const { return toString(); }

    bool isEmpty() const { return m_utf8.isEmpty(); }

private:
    QByteArray m_utf8;
};

#include "ZMVCompactText.h"

namespace {
QByteArray compact(const QString &text)
{
    // ASCII, the usual case, converts to an exact-size block; the UTF-8
    // conversion reserves for the worst case and is trimmed to its size.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            QByteArray utf8 = text.toUtf8();
            utf8.squeeze();
            return utf8;
        }
    }
    return text.toLatin1();
}
}

ZMVCompactText::ZMVCompactText(const QString &text) : m_utf8(compact(text)) {}

QString ZMVCompactText::toString() const
{
    return QString::fromUtf8(m_utf8);
}

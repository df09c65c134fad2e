#include "ZMVScrambler.h"

// 62 letters in the program's own order. A pair encodes one UTF-16 code unit u:
// the first letter is at position 21 + u / 16, the second at 16 + u % 16, so the
// code units 0 to 655 (U+0000 to U+028F) can be encoded.
static const char kScrambleAlphabet[] = "cmynuDRxrz8JQAXkZbi9odUTpgEv1eh6MsCfG0Sw7FjHYWtVN4qK2lBOI3PLa5";
static const int kAlphabetSize = 62;
static const int kFirstBase = 21;
static const int kSecondBase = 16;
static const ushort kHighestCodeUnit = (kAlphabetSize - 1 - kFirstBase) * 16 + 15;   // 655

static_assert(sizeof(kScrambleAlphabet) == kAlphabetSize + 1, "the alphabet holds 62 letters");

QString scrambleText(const QString &text)
{
    QString encoded;
    encoded.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u > kHighestCodeUnit)
            continue;   // no letter for it; such characters never occur in a user id
        encoded += QLatin1Char(kScrambleAlphabet[kFirstBase + u / 16]);
        encoded += QLatin1Char(kScrambleAlphabet[kSecondBase + u % 16]);
    }
    return encoded;
}

static int alphabetPosition(QChar letter)
{
    // Only the low 8 bits are compared; an unknown letter counts as position 62.
    const char low = char(letter.unicode() & 0xff);
    for (int i = 0; i < kAlphabetSize; ++i) {
        if (kScrambleAlphabet[i] == low)
            return i;
    }
    return kAlphabetSize;
}

QString unscrambleText(const QString &encoded)
{
    QString text;
    text.reserve(encoded.size() / 2);
    for (qsizetype i = 0; i + 1 < encoded.size(); i += 2) {
        const int j = alphabetPosition(encoded.at(i));
        const int k = alphabetPosition(encoded.at(i + 1));
        text += QChar(ushort(16 * j + k - (16 * kFirstBase + kSecondBase)));
    }
    return text;
}

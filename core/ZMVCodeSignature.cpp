/*
 * Checks that a file or byte block ends with a valid Ed25519 signature trailer. The file path
 * decodes the hex key, maps the file and hands the bytes to the same check that in-memory data
 * goes through. Every failure, from a malformed key to an unreadable file, comes back as false.
 */
#include "ZMVCodeSignature.h"

#include <QFile>
#include <sodium.h>

#include "ZMVPaths.h"

namespace {

const char kMagic[] = "ZMVSIGv1";
const int kMagicSize = 8;

bool verifyBytes(const unsigned char *data, qint64 size, const QByteArray &publicKey)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and repeated calls are fine.
    if (sodium_init() < 0)
        return false;
    // The size test keeps payloadSize from going negative and the pointers below inside the
    // buffer.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || size < ZMVCodeSignature::kTrailerSize)
        return false;
    // For 1000 bytes the payload is bytes 0 to 927, the signature 928 to 991 and the marker 992 to
    // 999.
    const qint64 payloadSize = size - ZMVCodeSignature::kTrailerSize;
    const unsigned char *signature = data + payloadSize;
    if (memcmp(signature + crypto_sign_BYTES, kMagic, kMagicSize) != 0)
        return false;
    return crypto_sign_verify_detached(signature, data, quint64(payloadSize),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

// Strict hex: an even number of hex digits and nothing else.
QByteArray keyFromHex(const QString &hex)
{
    const QByteArray text = hex.trimmed().toLatin1();
    if (text.isEmpty() || text.size() % 2 != 0)
        return QByteArray();
    // QByteArray::fromHex() skips invalid characters, so without this test a mistyped key would
    // decode to different bytes instead of being refused.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(text);
}

} // namespace

bool ZMVCodeSignature::verifyData(const QByteArray &signedData, const QByteArray &publicKey)
{
    return verifyBytes(reinterpret_cast<const unsigned char *>(signedData.constData()), signedData.size(),
                       publicKey);
}

bool ZMVCodeSignature::verifyFile(const QString &path, const QString &publicKeyHex)
{
    const QByteArray key = keyFromHex(publicKeyHex);
    if (key.size() != crypto_sign_PUBLICKEYBYTES || path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < kTrailerSize)
        return false;
    // Plain Ed25519 needs the whole message at once: map the file rather than copy it.
    if (uchar *data = file.map(0, size)) {
        const bool ok = verifyBytes(data, size, key);
        file.unmap(data);
        return ok;
    }
    // Reached when mapping fails: the whole file is then held in memory for the check.
    return verifyData(file.readAll(), key);
}

bool ZMVCodeSignature::isSignedByPublisher(const QString &path)
{
    // An empty or malformed key setting decodes to no key, so every file is refused.
    return verifyFile(path, publisherKey());
}

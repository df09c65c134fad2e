#pragma once
#include <QByteArray>
#include <QString>

// Publisher signature of downloaded installers. A signed file is the
// installer's bytes followed by a trailer: the 64-byte detached Ed25519
// signature of every byte before the trailer, then the 8 bytes "ZMVSIGv1".
// The publisher's public key is the hex setting "publisherKey".
class ZMVCodeSignature
{
public:
    static constexpr int kTrailerSize = 64 + 8;

    // True when the file ends with a signature trailer that the given public
    // key (32 bytes, hex) accepts for the bytes before it.
    static bool verifyFile(const QString &path, const QString &publicKeyHex);
    static bool verifyData(const QByteArray &signedData, const QByteArray &publicKey);
    // The same against the publisher key of the settings.
    static bool isSignedByPublisher(const QString &path);
};

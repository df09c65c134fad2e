#pragma once
#include <QByteArray>
#include <QString>

// The installer that the version check offers, signed with the publisher's
// Ed25519 key. The signed file is the installer's bytes followed by a
// trailer: the 64-byte detached Ed25519 signature of every byte before it,
// then the 8 bytes "ZMVSIGv1". The key pair comes from a 32-byte seed, so the
// same seed gives byte-identical installers.
class LocalStoreInstaller
{
public:
    static constexpr const char *kMagic = "ZMVSIGv1";

    bool setSeed(const QByteArray &seedHex);
    QString publicKeyHex() const;
    QByteArray sign(const QByteArray &data) const;      // detached, 64 bytes
    QByteArray installer(const QString &version) const; // payload + trailer
    static bool verify(const QByteArray &signedFile, const QByteArray &publicKey);

private:
    QByteArray m_public;
    QByteArray m_secret;
};

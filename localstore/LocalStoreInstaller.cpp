/*
 * Builds and checks signed installer files with libsodium's Ed25519 functions. setSeed has to
 * succeed before sign or installer is called, since both read the secret key it fills in.
 * installer signs a generated script and appends the trailer; verify, which is static and needs
 * just the public key, takes the same layout apart from the end.
 */
#include "LocalStoreInstaller.h"

#include <sodium.h>

bool LocalStoreInstaller::setSeed(const QByteArray &seedHex)
{
    // The trim and fromHex, which skips characters that are not hex digits, let a seed file end in
    // a newline; 64 digits give the 32 bytes required below.
    const QByteArray seed = QByteArray::fromHex(seedHex.trimmed());
    if (seed.size() != crypto_sign_SEEDBYTES)
        return false;
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    return crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(m_public.data()),
                                    reinterpret_cast<unsigned char *>(m_secret.data()),
                                    reinterpret_cast<const unsigned char *>(seed.constData())) == 0;
}

QString LocalStoreInstaller::publicKeyHex() const
{
    return QString::fromLatin1(m_public.toHex());
}

QByteArray LocalStoreInstaller::sign(const QByteArray &data) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // No length is asked for because a detached signature has a fixed size, crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
                         reinterpret_cast<const unsigned char *>(m_secret.constData()));
    return signature;
}

QByteArray LocalStoreInstaller::installer(const QString &version) const
{
    QByteArray script = "#!/bin/sh\n"
                        "# PlayerMivo " + version.toUtf8() + " installer of the local store service.\n"
                        "# It installs nothing: it only says that it ran.\n"
                        "echo \"PlayerMivo " + version.toUtf8() + ": test installer, nothing to install.\"\n"
                        "exit 0\n";
    return script + sign(script) + QByteArray(kMagic);
}

bool LocalStoreInstaller::verify(const QByteArray &signedFile, const QByteArray &publicKey)
{
    // 64 + 8 = 72: in a 300-byte file the payload is bytes 0 to 227, the signature 228 to 291 and
    // the mark 292 to 299.
    const int trailer = crypto_sign_BYTES + 8;
    if (signedFile.size() < trailer || !signedFile.endsWith(kMagic) || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const QByteArray payload = signedFile.left(signedFile.size() - trailer);
    const QByteArray signature = signedFile.mid(payload.size(), crypto_sign_BYTES);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(payload.constData()),
                                       quint64(payload.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

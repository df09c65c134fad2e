#include "ZMVSecrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZMVPaths.h"

// Stored form: "s1:" followed by the Base64 of nonce || secretbox(UTF-8 text).
// The key is 32 random bytes in a file of the user's own (mode 0600), never in
// the database; a key file that others may read is not trusted.

namespace {

const char kStoredPrefix[] = "s1:";

QMutex &keyMutex()
{
    static QMutex mutex;
    return mutex;
}

// Set once a key file was found that cannot be used; read by the notice.
bool g_keyRefused = false;
bool g_noticeGiven = false;

// Reads the key; false when the file is missing, not the user's own, or not
// exactly one key long. A file of the user's own that group or others may
// read or write is first tightened to 0600, then used.
bool readKeyFile(const QByteArray &path, unsigned char *key, bool *missing)
{
    *missing = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *missing = (errno == ENOENT);
        if (!*missing)
            g_keyRefused = true;
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (ok && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::fstat(fd, &info) == 0
             && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    ok = ok && info.st_size == crypto_secretbox_KEYBYTES;
    if (ok) {
        size_t done = 0;
        while (done < crypto_secretbox_KEYBYTES) {
            const ssize_t n = ::read(fd, key + done, crypto_secretbox_KEYBYTES - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ok = done == crypto_secretbox_KEYBYTES;
    }
    ::close(fd);
    if (!ok) {
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
        g_keyRefused = true;
    }
    return ok;
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Makes a new key file. It is written under a private name created exclusively
// and then linked to its real name, which fails when another process made one
// first: a reader never sees a half-written key.
bool createKeyFile(const QByteArray &path)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    randombytes_buf(key, sizeof key);
    const QByteArray temporary = path + ".new." + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        sodium_memzero(key, sizeof key);
        return false;
    }
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    bool linked = false;
    if (written)
        linked = ::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST;
    ::unlink(temporary.constData());
    return linked;
}

// The user's key; created on first use when `create` is set.
bool loadKey(unsigned char *key, bool create)
{
    if (sodium_init() < 0)
        return false;
    QMutexLocker locker(&keyMutex());
    const QString folder = userDataFolder();
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("secret.key")));
    bool missing = false;
    if (readKeyFile(path, key, &missing))
        return true;
    if (!missing || !create)
        return false;
    QDir().mkpath(folder);
    if (!createKeyFile(path)) {
        g_keyRefused = true;
        return false;
    }
    return readKeyFile(path, key, &missing);
}

// The key file exists and cannot be used.
bool keyRefused()
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    const bool usable = loadKey(key, false);
    sodium_memzero(key, sizeof key);
    if (usable)
        return false;
    QMutexLocker locker(&keyMutex());
    bool missing = false;
    unsigned char probe[crypto_secretbox_KEYBYTES];
    readKeyFile(QFile::encodeName(QDir(userDataFolder()).filePath(QStringLiteral("secret.key"))), probe, &missing);
    sodium_memzero(probe, sizeof probe);
    return !missing;
}

} // namespace

QString secretKeyFilePath()
{
    return QDir::toNativeSeparators(QDir(userDataFolder()).filePath(QStringLiteral("secret.key")));
}

QString protectSecret(const QString &secret)
{
    if (secret.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, true))
        return QString();

    QByteArray plain = secret.toUtf8();
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    unsigned char *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return QLatin1String(kStoredPrefix) + QString::fromLatin1(sealed.toBase64());
}

QVariant protectForStorage(const QString &secret)
{
    if (secret.isEmpty()) {
        if (sodium_init() < 0 || keyRefused())
            return QVariant();
        return QString(QLatin1String(""));
    }
    const QString stored = protectSecret(secret);
    if (stored.isEmpty())
        return QVariant();
    return stored;
}

bool takeSecretsUnavailableNotice()
{
    const bool refused = sodium_init() < 0 || keyRefused();
    QMutexLocker locker(&keyMutex());
    g_keyRefused = g_keyRefused || refused;
    if (!g_keyRefused || g_noticeGiven)
        return false;
    g_noticeGiven = true;
    return true;
}

QString unprotectSecret(const QString &stored)
{
    if (!stored.startsWith(QLatin1String(kStoredPrefix)))
        return QString();   // empty, damaged, or never protected: nothing readable
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(sizeof kStoredPrefix) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    const QByteArray &sealed = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead)
        return QString();

    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key, false))
        return QString();
    const unsigned char *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        size_t(sealed.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    sodium_memzero(key, sizeof key);
    if (opened != 0)
        return QString();
    const QString secret = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return secret;
}

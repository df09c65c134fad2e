/*
 * Compares files by identity and copies them in pieces through a temporary file that replaces the
 * destination only when complete. Every failure returns false and leaves an existing destination
 * as it was.
 */
#include "ZMVFileCopier.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

bool ZMVFileCopier::sameFile(const QString &first, const QString &second)
{
    struct stat a;
    struct stat b;
    // stat() follows links, so a link and its target count as the same file.
    if (::stat(QFile::encodeName(first).constData(), &a) != 0
        || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ZMVFileCopier::copy(const QString &source, const QString &destination, qint64 minimumSize,
                         const std::function<void(qint64)> &progress)
{
    // The link test also catches a link to some other file or to nothing, which sameFile() lets
    // through.
    if (QFileInfo(destination).isSymLink() || sameFile(source, destination))
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = input.size();
    // With the default of -1 an empty source is copied; with 0 it is refused.
    if (size <= minimumSize)
        return false;

    // A temporary file in the destination's folder, renamed over the
    // destination by commit() after it has been synchronised to disk.
    QSaveFile output(destination);
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    qint64 copied = 0;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        const qint64 written = output.write(chunk);
        if (written > 0)
            copied += written;
        if (progress)
            progress(qMax<qint64>(written, 0));
        if (written != chunk.size()) {
            output.cancelWriting();
            break;
        }
    }
    // A source that shrank or grew meanwhile also fails here.
    if (input.error() != QFileDevice::NoError || copied != size) {
        output.cancelWriting();
        output.commit();   // removes the temporary file
        return false;
    }
    return output.commit();
}

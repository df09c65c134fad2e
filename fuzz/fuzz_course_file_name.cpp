// Names that reach the program from outside: a "mivo:" link and a course file
// opened from the desktop ("<video folder>/<course id> - <title>/<file id> -
// <title>.zel"). The input holds the link, the folder name and the file name,
// separated by newlines; the folder and the file are made for real.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

#include "FuzzEnvironment.h"
#include "ZMVExternalRequests.h"
#include "ZMVPurchase.h"
#include "ZMVVideoFile.h"

namespace {
QString videos;
QMap<qint32, ZMVPurchase> purchases;

// A file or folder name: no separator, no NUL, not "." or "..".
QString entryName(const QByteArray &bytes)
{
    QString name = QString::fromUtf8(bytes);
    name.remove(QLatin1Char('/'));
    name.remove(QChar(0));
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 200)
        return QString();
    return name;
}

bool startsWithId(const QString &name, quint32 id)
{
    const QRegularExpression pattern(QStringLiteral("^0*%1 -").arg(id));
    return pattern.match(name).hasMatch();
}
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    videos = fuzzenv::privateHome() + QStringLiteral("/documents/videos");
    QDir().mkpath(videos);
    // Course 12 with videos 121 and 122; course 7 with video 70.
    ZMVPurchase twelve;
    twelve.id = 12;
    twelve.files.insert(121, ZMVVideoFile());
    twelve.files.insert(122, ZMVVideoFile());
    purchases.insert(12, twelve);
    ZMVPurchase seven;
    seven.id = 7;
    seven.files.insert(70, ZMVVideoFile());
    purchases.insert(7, seven);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');

    uint course = 0;
    const QString link = QString::fromUtf8(parts.value(0));
    if (ZMVExternalRequests::downloadRequest(QUrl(link, QUrl::TolerantMode), &course)
        && !link.trimmed().startsWith(QLatin1String("mivo:"), Qt::CaseInsensitive))
        std::abort(); // only "mivo:" links ask for a download (a scheme's case does not count)

    const QString folderName = entryName(parts.value(1));
    const QString fileName = entryName(parts.value(2));
    if (folderName.isEmpty() || fileName.isEmpty())
        return 0;
    // Joined as text: a name starting with ':' would be a resource path to QDir.
    const QString folder = videos + QLatin1Char('/') + folderName;
    if (!QDir().mkpath(folder))
        return 0;
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.close();
        quint32 courseId = 0;
        quint32 videoId = 0;
        if (ZMVExternalRequests::identifyCourseFile(path, videos, purchases, &courseId, &videoId)) {
            // A recognised file is one of the library's videos, and its ids are in its names.
            if (!purchases.contains(qint32(courseId)) || !purchases.value(qint32(courseId)).files.contains(qint32(videoId))
                || !startsWithId(folderName, courseId) || !startsWithId(fileName, videoId)
                || !fileName.endsWith(QLatin1String(".zel")))
                std::abort();
        }
        // The same name given with "..", through another folder: never recognised.
        const QString detour = videos + QStringLiteral("/../videos/") + folderName + QLatin1Char('/') + fileName;
        quint32 c2 = 0, v2 = 0;
        if (ZMVExternalRequests::identifyCourseFile(detour, videos + QStringLiteral("/x"), purchases, &c2, &v2))
            std::abort();
    }
    QDir(videos + QLatin1Char('/') + folderName).removeRecursively();
    return 0;
}

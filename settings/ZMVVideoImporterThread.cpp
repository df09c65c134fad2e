#include "ZMVVideoImporterThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "ZMVCourseFileNames.h"
#include "ZMVDatabase.h"
#include "ZMVFileCopier.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

ZMVVideoImporterThread::ZMVVideoImporterThread(QObject *parent)
    : QThread(parent)
{
}

bool ZMVVideoImporterThread::identify(const QString &path, quint32 *courseId, quint32 *fileId)
{
    const QFileInfo file(path);
    return ZMVCourseFileNames::leadingId(file.fileName(), fileId)
           && ZMVCourseFileNames::leadingId(file.absoluteDir().dirName(), courseId);
}

void ZMVVideoImporterThread::run()
{
    // Pending entries, first to handle first: a depth-first walk without recursion.
    // The chosen folder is taken where it really lies (it may be reached
    // through a link); links inside it are not followed.
    QList<QFileInfo> pending;
    const QString root = QFileInfo(rootPath).canonicalFilePath();
    if (!root.isEmpty())
        pending.append(QFileInfo(root));
    if (cancelRequested.load())
        pending.clear();

    while (!pending.isEmpty()) {
        const QFileInfo entry = pending.takeFirst();
        if (entry.isDir() && !entry.isSymLink()) {
            const QFileInfoList children = QDir(entry.absoluteFilePath()).entryInfoList(
                QDir::Files | QDir::AllDirs | QDir::NoSymLinks | QDir::Readable | QDir::NoDotAndDotDot,
                QDir::DirsFirst | QDir::Name | QDir::Reversed);
            // Reversed order, each put in front: files in ascending name order
            // come first, then each subfolder completely, in ascending order.
            for (const QFileInfo &child : children)
                pending.prepend(child);
        } else if (entry.isFile() && !entry.isSymLink()
                   && entry.absoluteFilePath().endsWith(QLatin1String(".zel"))) {
            handleCandidate(entry.absoluteFilePath());
        }
        if (cancelRequested.load())
            break;
    }
    releaseThreadDatabase();
}

void ZMVVideoImporterThread::handleCandidate(const QString &path)
{
    quint32 courseId = 0;
    quint32 fileId = 0;
    if (!identify(path, &courseId, &fileId))
        return;

    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> library = manager->purchases();
    const auto course = library.constFind(qint32(courseId));
    if (course == library.constEnd())
        return;
    const auto known = course->files.constFind(qint32(fileId));
    if (known == course->files.constEnd())
        return;
    ZMVVideoFile video = known.value();

    // The name a download gives the file; a file under the name of an
    // earlier build is at its destination too.
    const QString root = QDir::cleanPath(videoFolderOf(manager->userId()));
    const QString courseTitle = course->courseTitle.isEmpty() ? course->title : course->courseTitle;
    const QString destination = QDir::toNativeSeparators(
        ZMVCourseFileNames::videoPath(root, course->id, courseTitle, video.fileId, video.title));
    const QString courseFolder = QFileInfo(destination).absolutePath();
    QStringList destinations{destination};
    for (const QString &legacy : ZMVCourseFileNames::legacyVideoPaths(root, course->id, courseTitle, video.fileId,
                                                                      video.title))
        destinations << QDir::toNativeSeparators(legacy);
    const QString candidate = QDir::toNativeSeparators(path);

    bool record = true;
    if (!video.ZMVPath.isEmpty() && QFileInfo::exists(video.ZMVPath))
        record = copyToVideoFolder && !destinations.contains(QDir::toNativeSeparators(video.ZMVPath));

    if (record) {
        video.ZMVPath = candidate;
        // The found file reached under another name (a link, a bind mount, a
        // disk that ignores letter case) is already at its destination.
        if (copyToVideoFolder && ZMVFileCopier::sameFile(path, destination))
            video.ZMVPath = destination;
        else if (copyToVideoFolder && !destinations.contains(candidate)) {
            QDir().mkpath(courseFolder);
            // A file already at the destination is replaced only by a complete
            // copy; a failed copy keeps the found file, which exists.
            if (ZMVFileCopier::copy(path, destination))
                video.ZMVPath = destination;
        }
        manager->setVideoPath(course.value(), video);
        emit newVideoImported();
    }

    if (video.hidden)
        manager->setVideoHidden(courseId, fileId, false);
}

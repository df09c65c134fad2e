#include "ZMVCourseFileRecovery.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <memory>

#include "ZMVCourseFileNames.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVStoredLibrary.h"

int ZMVCourseFileRecovery::recordExistingFiles(ZMVPurchaseVideoManager *manager)
{
    const QString root = videoFolderOf(manager->userId());
    const QMap<qint32, ZMVPurchase> library = manager->purchases();
    int recorded = 0;
    for (const ZMVPurchase &course : library) {
        const QString courseTitle = course.courseTitle.isEmpty() ? course.title : course.courseTitle;
        for (ZMVVideoFile video : course.files) {
            if (!video.ZMVPath.isEmpty())
                continue;
            // Only a complete file carries the final name (or the name of an
            // earlier build); a partial one keeps its temporary name until its
            // size was checked.
            const QFileInfo file(ZMVCourseFileNames::existingVideoPath(root, course.id, courseTitle,
                                                                       video.fileId, video.title));
            if (file.filePath().isEmpty() || !file.isFile() || file.size() <= 0)
                continue;
            video.ZMVPath = QDir::toNativeSeparators(file.filePath());
            manager->setVideoPath(course, video);
            ++recorded;
        }
    }
    return recorded;
}

bool ZMVCourseFileRecovery::recoverAtFirstSync(ZMVPurchaseVideoManager *manager)
{
    // A database that cannot say counts as one that has them: nothing is armed.
    if (ZMVStoredLibrary::hasCourses(manager->userId()))
        return false;

    // The synchronisation announces the merged library before it writes it;
    // a direct connection runs on its thread in between. Local changes of
    // other threads announce themselves too: one of them runs it, once.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        manager, &ZMVPurchaseVideoManager::databaseUpdated, manager,
        [manager, done, connection] {
            if (done->load() || manager->purchases().isEmpty() || done->exchange(true))
                return;
            QObject::disconnect(*connection);
            recordExistingFiles(manager);
        },
        Qt::DirectConnection);
    return true;
}

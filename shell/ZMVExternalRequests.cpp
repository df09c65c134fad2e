/*
 * Turns a file path or a "mivo:" link received from outside into an action on the main window. A
 * path is matched to a course and a video of the library by identifyCourseFile; openCourseFile
 * then shows the course's page and hands the video to the player through the window's shared page
 * parameters. A link is cut into keys and values by downloadRequest, and its course id goes to the
 * handler held in s_downloadHandler. The handler's answer travels back to the window, which uses
 * it to queue the link or to show the error popup.
 */
#include "ZMVExternalRequests.h"
#include "ui_UIErrorPlayVideoDialog.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include "ZMVCourseFileNames.h"
#include "ZMVDialog.h"
#include "ZMVMainWindow.h"
#include "ZMVPageDownloads.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {

// A decimal id made of digits only; anything else (signs, blanks, letters,
// a value beyond 32 bits) is refused.
bool readId(const QString &text, quint32 *id)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    // A number beyond 4294967295 clears ok, so "4294967296" is refused rather than wrapped to 0.
    // The caller's id is not touched on a refusal.
    const uint value = text.toUInt(&ok, 10);
    if (!ok)
        return false;
    *id = value;
    return true;
}

// Without a slash lastIndexOf gives -1 and the whole text comes back.
QString lastPart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The video whose stored path is the file `canonical` (given as `given`).
// Paths are compared as text first; only a stored path with the same file
// name is resolved on disk, so a large library costs no more than a loop.
bool findStoredFile(const QString &given, const QString &canonical, const QMap<qint32, ZMVPurchase> &purchases,
                    quint32 *courseId, quint32 *videoId)
{
    // Made absolute and tidied as text, links not resolved: a stored path written through the same
    // link still matches, while `canonical` covers the resolved spelling.
    const QString absolute = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const QString givenName = lastPart(absolute);
    const QString canonicalName = lastPart(canonical);
    for (auto course = purchases.constBegin(); course != purchases.constEnd(); ++course) {
        for (auto video = course->files.constBegin(); video != course->files.constEnd(); ++video) {
            if (video->ZMVPath.isEmpty())
                continue;
            const QString stored = QDir::cleanPath(video->ZMVPath);
            const QString storedName = lastPart(stored);
            // The cheap text comparisons stand first, so the disk is only asked when a name fits.
            // A stored file that is gone resolves to an empty path, which cannot equal
            // `canonical`: the caller has checked that it is not empty.
            const bool same = stored == absolute || stored == canonical
                    || ((storedName == givenName || storedName == canonicalName)
                        && QFileInfo(stored).canonicalFilePath() == canonical);
            if (same) {
                *courseId = quint32(course.key());
                *videoId = quint32(video.key());
                return true;
            }
        }
    }
    return false;
}

ZMVPageDownloads *downloadsPage(ZMVMainWindow *window)
{
    return qobject_cast<ZMVPageDownloads *>(window->pages().value(QStringLiteral("downloads")).first);
}

bool openDownloadsPage(ZMVMainWindow *window, uint courseId)
{
    // A window without a downloads page counts as handled, so no error popup follows.
    ZMVPageDownloads *downloads = downloadsPage(window);
    return !downloads || downloads->startMivo(courseId);
}

} // namespace

ZMVExternalRequests::DownloadHandler ZMVExternalRequests::s_downloadHandler = openDownloadsPage;

void ZMVExternalRequests::setDownloadHandler(const DownloadHandler &handler)
{
    // An empty function puts the default back.
    s_downloadHandler = handler ? handler : DownloadHandler(openDownloadsPage);
}

bool ZMVExternalRequests::downloadRequest(const QUrl &url, uint *courseId)
{
    const QString text = url.toString().trimmed();
    const QString prefix = QStringLiteral("mivo:");
    if (!text.startsWith(prefix))
        return false;

    // key:value:key:value...; an empty part read as a key is skipped.
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    QMap<QString, QString> values;
    QString waitingKey;
    bool keyWaiting = false;
    for (const QString &part : parts) {
        // Parts alternate between key and value. Empty parts must survive the split because an
        // empty value holds its place: "a::download:42" reads as a = "" and download = "42".
        if (!keyWaiting) {
            if (part.isEmpty())
                continue;
            waitingKey = part;
            // Stored before its value is known, so a key at the very end still counts:
            // "mivo:download" returns true with id 0. A key given twice keeps its last value.
            values.insert(part, QString());
            keyWaiting = true;
        } else {
            values.insert(waitingKey, part);
            keyWaiting = false;
        }
    }
    if (!values.contains(QStringLiteral("download")))
        return false;
    quint32 id = 0;
    if (!readId(values.value(QStringLiteral("download")), &id))
        id = 0;
    *courseId = id;
    return true;
}

bool ZMVExternalRequests::identifyCourseFile(const QString &path, const QString &videoFolder,
                                             const QMap<qint32, ZMVPurchase> &purchases,
                                             quint32 *courseId, quint32 *videoId)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    const QString canonical = file.isFile() ? file.canonicalFilePath() : QString();
    if (canonical.isEmpty())
        return false;
    if (findStoredFile(path, canonical, purchases, courseId, videoId))
        return true;

    // The naming: the file's own folder must sit right inside the video
    // folder (links and ".." resolved on both sides).
    if (videoFolder.isEmpty() || !file.fileName().endsWith(QLatin1String(".zel")))
        return false;
    const QString folder = QFileInfo(videoFolder).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // For "/videos/12 - Title/3 - Intro.zel" the course folder is "/videos/12 - Title" and its
    // parent "/videos" must be the video folder; the ids are then 12 and 3. A file one level
    // deeper is refused.
    const QFileInfo courseFolder(QFileInfo(canonical).absolutePath());
    if (QFileInfo(courseFolder.absolutePath()).canonicalFilePath() != folder)
        return false;

    quint32 course = 0;
    quint32 video = 0;
    if (!ZMVCourseFileNames::leadingId(courseFolder.fileName(), &course)
        || !ZMVCourseFileNames::leadingId(QFileInfo(canonical).fileName(), &video))
        return false;
    const auto found = purchases.constFind(qint32(course));
    if (found == purchases.constEnd() || !found->files.contains(qint32(video)))
        return false;
    *courseId = course;
    *videoId = video;
    return true;
}

void ZMVExternalRequests::openCourseFile(ZMVMainWindow *window, const QString &path)
{
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    const QMap<qint32, ZMVPurchase> purchases = manager->purchases();
    quint32 courseId = 0;
    quint32 videoId = 0;
    if (!identifyCourseFile(path, videoFolder(), purchases, &courseId, &videoId)) {
        // Called by name, which is resolved at run time: renaming the slot would break this
        // without a compile error.
        QMetaObject::invokeMethod(window, "showErrorImport");
        return;
    }
    const ZMVPurchase course = purchases.value(qint32(courseId));
    const ZMVVideoFile video = course.files.value(qint32(videoId));
    // Without a software the course has no detail page to show it on.
    if (course.softwareIDs.isEmpty()) {
        QMetaObject::invokeMethod(window, "showErrorImport");
        return;
    }

    if (video.ZMVPath.isEmpty() || !QFileInfo(video.ZMVPath).isFile()) {
        ZMVVideoFile moved = video;
        // The stored path is empty or leads to no file, so the file just opened takes its place. A
        // stored path that still leads to a file is kept, even when another copy was opened.
        moved.ZMVPath = QFileInfo(path).absoluteFilePath();
        manager->setVideoPath(course, moved);
    }

    const uint softwareId = course.softwareIDs.last();
    const QString detailKey = QStringLiteral("detail_software_") + QString::number(softwareId);
    if (video.hidden) {
        // Listed again on its software's page; not played.
        manager->setVideoHidden(courseId, videoId, false);
        window->changePage(detailKey, true);
        return;
    }

    // This must come before the parameters are filled: it makes the detail page used below as the
    // parent, and the end of a page change clears the shared parameters.
    window->changePage(detailKey, false);
    QMap<QString, QVariant> &parameters = ZMVMainWindow::pageParameters();
    parameters.insert(QStringLiteral("idSoftware"), QVariant::fromValue<uint>(softwareId));
    parameters.insert(QStringLiteral("parentArianne"),
                      QVariant::fromValue<QWidget *>(window->pages().value(detailKey).first));
    parameters.insert(QStringLiteral("selectedIdVideo"), QVariant::fromValue<uint>(videoId));
    // The window reads the three parameters while it changes to the player; with one of them
    // missing it would not load the video.
    window->changePage(QStringLiteral("player"), true);
}

bool ZMVExternalRequests::handleLink(ZMVMainWindow *window, const QUrl &url)
{
    uint courseId = 0;
    // Text that is not a download link also gives true, so it passes without a popup. An
    // unreadable id still reaches the handler, as 0.
    if (downloadRequest(url, &courseId) && s_downloadHandler)
        return s_downloadHandler(window, courseId);
    return true;
}

void ZMVExternalRequests::showDownloadError(ZMVMainWindow *window)
{
    if (ZMVPageDownloads *downloads = downloadsPage(window))
        downloads->showMivoError();
}

void ZMVExternalRequests::showPlayError(ZMVMainWindow *window)
{
    ZMVDialog dialog(window, Qt::Dialog | Qt::FramelessWindowHint);
    auto *content = new QWidget;
    Ui::UIErrorPlayVideoDialog form;
    form.setupUi(content);
    dialog.setBackgroundWidget(window);
    dialog.addWidget(content);
    dialog.showDialog(false, true);
}

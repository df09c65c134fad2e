/*
 * Prepares a test library in the database for one fixed user and lets a test answer the popups it
 * triggers. prepare() comes first, since it opens the database and empties the tables; a test then
 * adds its softwares and courses and calls reload(), which sets the user on the purchase manager
 * again. A purchase row is linked to its videos by the joined list of file ids, under the same
 * user id.
 */
#include "TestDatabase.h"
#include "LibraryFixture.h"
#include "TestEnvironment.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVPaths.h"
#include "ZMVPurchase.h"
#include "ZMVPurchaseVideoManager.h"

namespace LibraryFixture {

const char *const User = "U1";

bool prepare()
{
    initFoldersAndSettings();
    if (!openDatabase())
        return false;
    clear();
    reload();
    QDir().mkpath(videoFolder());
    return true;
}

bool prepareOffline()
{
    if (!prepare())
        return false;
    // Written after prepare(), which sets up the folders and settings, and synced at once so that
    // other readers of the file find the new values.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue("service/url", "http://127.0.0.1:9");
    settings.setValue("service/probePort", 9);
    settings.sync();
    ZMVPurchaseVideoManager::instance()->setConnected(false);
    return true;
}

void exec(const QString &sql, const QVariantList &values)
{
    TestDatabase::exec(sql, values);
}

void clear()
{
    for (const char *table : {"purchases", "videos", "softwares", "user_software", "to_send"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void addSoftware(quint32 id, const QString &name, bool subscribed, const QString &url)
{
    exec(QStringLiteral("INSERT INTO softwares (id, name, thumbnail, url) VALUES (?, ?, '', ?)"), {id, name, url});
    exec(QStringLiteral("INSERT INTO user_software (id_user, id_software, suscribed) VALUES (?, ?, ?)"),
         {QLatin1String(User), id, subscribed ? 1 : 0});
}

// Course 12 "Base" with file 34 "Intro" gives "12 - Base/34 - Intro.zel" under the video folder.
QString videoPath(quint32 courseId, const QString &courseTitle, quint32 fileId, const QString &videoTitle)
{
    return QStringLiteral("%1/%2 - %3/%4 - %5.zel").arg(videoFolder()).arg(courseId).arg(courseTitle).arg(fileId).arg(videoTitle);
}

void addCourse(quint32 id, const QString &title, const QList<quint32> &softwares, int daysAgo,
               const QList<Video> &videos, const QString &attachment)
{
    QList<quint32> fileIds;
    for (const Video &video : videos) {
        fileIds.append(video.fileId);
        QString path;
        // NoPath stores an empty path. Any other state stores a path and removes a leftover file,
        // which QFile::copy() would not overwrite; only OnDisk then puts a clip there, so the rest
        // have a path without a file.
        if (video.state != NoPath) {
            path = videoPath(id, title, video.fileId, video.title);
            QFile::remove(path);
            if (video.state == OnDisk) {
                // A real clip: the player treats a file without pictures as a play error.
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile::copy(TestEnvironment::buildDir() + QStringLiteral("/tests/media/clip.zel"), path);
            }
        }
        exec(QStringLiteral("INSERT INTO videos (id_user, fileId, title, duration, expiryDate, ZMVPath, alreadySeen, "
                            "hidden, n_chapter, t_chapter, `order`) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
             {QLatin1String(User), video.fileId, video.title, video.duration, path, video.seen, video.hidden ? 1 : 0,
              video.chapter, video.chapterTitle, video.order});
    }
    const QDateTime purchased = QDateTime::currentDateTime().addDays(-daysAgo);
    exec(QStringLiteral("INSERT INTO purchases (id_user, id, title, price, previousPrice, sofwareIDs, files, "
                        "purchaseDate, attachmentURL, commented) VALUES (?, ?, ?, 10, 0, ?, ?, ?, ?, 0)"),
         {QLatin1String(User), id, title, joinIds(softwares), joinIds(fileIds), dateToStored(purchased), attachment});
}

void reload()
{
    ZMVPurchaseVideoManager::setUser(QLatin1String(User));
}

// To be called before the code that opens the popup: a modal dialog blocks its caller, but its
// event loop still runs this timer. Polling goes on every 5 ms until a visible ZMVDialog is the
// active modal widget.
void onNextPopup(const std::function<void(ZMVDialog *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *dialog = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action, which may run an event loop of its own and would otherwise be
        // called again. deleteLater() keeps the timer, and with it the running lambda, alive until
        // control is back in the event loop.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

} // namespace LibraryFixture

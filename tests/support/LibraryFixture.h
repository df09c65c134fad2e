#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class ZMVDialog;

// A small library of the signed-in user written straight into the database
// and loaded by the purchase manager, with real course files in the video
// folder for the videos that are downloaded.
namespace LibraryFixture {

extern const char *const User;

enum FileState { NoPath, OnDisk, Missing };

struct Video
{
    quint32 fileId = 0;
    QString title;
    FileState state = OnDisk;
    quint32 seen = 0;
    bool hidden = false;
    int chapter = 0;
    QString chapterTitle;
    int order = 0;
    quint32 duration = 60;
};

// Opens the database once and empties the library tables.
bool prepare();
// The same, with a service and a probe port where nothing answers: a main
// window made afterwards stays offline.
bool prepareOffline();
void clear();
void exec(const QString &sql, const QVariantList &values = {});
void addSoftware(quint32 id, const QString &name, bool subscribed = false, const QString &url = QString());
// Purchase date: now minus daysAgo days.
void addCourse(quint32 id, const QString &title, const QList<quint32> &softwares, int daysAgo,
               const QList<Video> &videos, const QString &attachment = QString());
// The program's own name of a downloaded video.
QString videoPath(quint32 courseId, const QString &courseTitle, quint32 fileId, const QString &videoTitle);
// The purchase manager takes the tables again.
void reload();

// Runs `action` on the next modal popup as soon as it is up.
void onNextPopup(const std::function<void(ZMVDialog *)> &action);

} // namespace LibraryFixture

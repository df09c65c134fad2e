/*
 * Builds and parses the names of course folders and video files, finds a video under its current
 * or an older name, and clears out partial downloads. Names start with a numeric id and " - ", and
 * that prefix is what parsing and clean-up rely on to recognise the library's own entries. Writing
 * and lookup share the same name builders, so a change to one of them also changes where existing
 * files are looked for.
 */
#include "ZMVCourseFileNames.h"
#include <QDir>
#include <QFileInfo>
#include "ZMVPaths.h"

namespace {

const QString kSeparator = QStringLiteral(" - ");
const QString kExtension = QStringLiteral(".zel");
const QString kPartialSuffix = QStringLiteral(".part");

// A name part that would stand for a folder itself, or for nothing.
bool unusable(const QString &name)
{
    // Trimming serves this test only: a usable title keeps its outer blanks in the name.
    return name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

QString titleOrId(const QString &clean, quint32 id)
{
    return unusable(clean) ? QString::number(id) : clean;
}

// The title part as the download rows of earlier builds wrote it.
QString legacyTitle(const QString &title, quint32 id)
{
    QString name = sanitizeFileName(title);
    name.remove(QChar(0));
    return titleOrId(name, id);
}

// Keeps the order of first insertion, which is the order the older names are later tried in.
void appendOnce(QStringList *list, const QString &value)
{
    if (!value.isEmpty() && !list->contains(value))
        list->append(value);
}

} // namespace

// The title "C/C++: intro" becomes "CC++ intro": refused characters are dropped, not replaced, so
// different titles can give the same text and the id prefix keeps the names apart.
QString ZMVCourseFileNames::cleanTitle(const QString &title)
{
    static const QString refused = QStringLiteral("|<>?:/\\*'\"");
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title)
        if (!refused.contains(c) && c != QChar(0))
            clean.append(c);
    return clean;
}

QString ZMVCourseFileNames::courseFolderName(quint32 courseId, const QString &courseTitle)
{
    return QString::number(courseId) + kSeparator + titleOrId(cleanTitle(courseTitle), courseId);
}

QString ZMVCourseFileNames::videoFileName(quint32 fileId, const QString &videoTitle)
{
    return QString::number(fileId) + kSeparator + titleOrId(cleanTitle(videoTitle), fileId) + kExtension;
}

QString ZMVCourseFileNames::videoPath(const QString &videoFolder, quint32 courseId, const QString &courseTitle,
                                      quint32 fileId, const QString &videoTitle)
{
    return videoFolder + QLatin1Char('/') + courseFolderName(courseId, courseTitle) + QLatin1Char('/')
           + videoFileName(fileId, videoTitle);
}

QStringList ZMVCourseFileNames::legacyVideoPaths(const QString &videoFolder, quint32 courseId,
                                                 const QString &courseTitle, quint32 fileId,
                                                 const QString &videoTitle)
{
    // Two namings were in use: the download rows cleaned the title alone, the
    // video finder and the first-run import cleaned the whole name.
    QStringList folders;
    appendOnce(&folders, QString::number(courseId) + kSeparator + legacyTitle(courseTitle, courseId));
    // Here the id and separator go through the cleaning as well, and a blank title gets no id in
    // its place.
    appendOnce(&folders, sanitizeFileName(QString::number(courseId) + kSeparator + courseTitle));
    QStringList files;
    appendOnce(&files, QString::number(fileId) + kSeparator + legacyTitle(videoTitle, fileId) + kExtension);
    appendOnce(&files, sanitizeFileName(QString::number(fileId) + kSeparator + videoTitle + kExtension));

    QStringList paths;
    // Any folder naming may hold any file naming, so two of each give up to four paths; namings
    // that agree collapse into one.
    for (const QString &folder : std::as_const(folders))
        for (const QString &file : std::as_const(files))
            appendOnce(&paths, videoFolder + QLatin1Char('/') + folder + QLatin1Char('/') + file);
    return paths;
}

QString ZMVCourseFileNames::existingVideoPath(const QString &videoFolder, quint32 courseId,
                                              const QString &courseTitle, quint32 fileId,
                                              const QString &videoTitle)
{
    // The current name is tried first, so it wins when an older copy also exists. A folder bearing
    // the name doesn't count as the video.
    const QString current = videoPath(videoFolder, courseId, courseTitle, fileId, videoTitle);
    if (QFileInfo(current).isFile())
        return current;
    const QStringList legacy = legacyVideoPaths(videoFolder, courseId, courseTitle, fileId, videoTitle);
    for (const QString &path : legacy)
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

bool ZMVCourseFileNames::leadingId(const QString &name, quint32 *id)
{
    // The first separator ends the id, so a title may itself contain " - ". Position 0 means that
    // no id precedes it.
    const int separator = name.indexOf(kSeparator);
    if (separator <= 0)
        return false;
    const QStringView digits = QStringView(name).left(separator);
    // toUInt() alone would also accept a form such as "+12", which these names never use.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // "12 - Intro" gives 12, while "4294967296 - Intro" overflows and is refused. On every refusal
    // *id keeps its old value.
    const uint value = digits.toUInt(&ok, 10);
    if (!ok)
        return false;
    *id = value;
    return true;
}

QString ZMVCourseFileNames::partialName(const QString &target) { return target + kPartialSuffix; }

bool ZMVCourseFileNames::isPartialFileName(const QString &fileName)
{
    quint32 id = 0;
    // "34 - Intro.zel.part" qualifies; "34 - Intro.zel" and "notes.zel.part" don't, the last for
    // want of an id.
    return fileName.endsWith(kExtension + kPartialSuffix) && leadingId(fileName, &id);
}

// Partial files are known by name alone, so a download still being written would match too: run
// this only while none is in progress.
int ZMVCourseFileNames::removePartialFiles(const QString &videoFolder)
{
    // QDir takes an empty path as the current directory, which would then be searched instead.
    if (videoFolder.isEmpty())
        return 0;
    int removed = 0;
    // Linked folders are left out, so the clean-up stays inside the video folder; it goes one
    // level down and no deeper.
    const QFileInfoList courses = QDir(videoFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &course : courses) {
        quint32 id = 0;
        if (!leadingId(course.fileName(), &id))
            continue;
        const QFileInfoList files = QDir(course.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden);
        // Links are skipped here as well, and a file that can't be deleted is left in place and
        // not counted.
        for (const QFileInfo &file : files)
            if (!file.isSymLink() && isPartialFileName(file.fileName())
                && QFile::remove(file.absoluteFilePath()))
                ++removed;
    }
    return removed;
}

/*
 * Moves the videos of an older installation into the current video folder and enters them in the
 * library. hasDataToImport must run first: it finds the old databases and fills the list of
 * courses that the later steps work on. Once the window has faded in, the total size is measured;
 * a click on the launch button then copies the files, deletes the old copies, records the result
 * and fades the window out. It all runs on the interface thread, with events processed between
 * steps to keep the window alive.
 */
#include "ZMVVideoImportDialog.h"
#include "ui_ZMVVideoImportDialog.h"
#include "ZMVCompositor.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "ZMVFileChooser.h"
#include "ZMVFileCopier.h"
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <climits>

#include "ZMVCourseFileNames.h"
#include "ZMVOldLibraryReader.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVStoredLibrary.h"
#include "ZMVUserConfiguration.h"
#include "ZMVWindowFader.h"

ZMVVideoImportDialog::ZMVVideoImportDialog(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , ui(new Ui::ZMVVideoImportDialog)
{
    ui->setupUi(this);
    // Translucent with a compositor; otherwise opaque and cut to the panel.
    QWidget *panel = ui->content;
    ZMVCompositor::prepare(this, [panel] { return ZMVCompositor::panelRegion(panel, 10); },
                           QColor(13, 13, 17), { panel });
    // Invisible at first; the fade timer raises the opacity after fade(true).
    setWindowOpacity(0.0);

    auto *shadow = new QGraphicsDropShadowEffect(ui->content);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 6);
    ui->content->setGraphicsEffect(shadow);

    m_fadeTimer = new QTimer(this);
    // One timer serves both directions, and m_fadeIn says which one is running.
    connect(m_fadeTimer, &QTimer::timeout, this, &ZMVVideoImportDialog::onTimerUpdate);

    ui->editEmplacement->setText(videoFolder());
    connect(ui->buttonParcourir, &QPushButton::clicked, this, &ZMVVideoImportDialog::onClickParcourir);
    connect(ui->buttonLaunch, &QPushButton::clicked, this, &ZMVVideoImportDialog::onClickYes);
    connect(ui->buttonNo, &QPushButton::clicked, this, &ZMVVideoImportDialog::onClickNo);
}

ZMVVideoImportDialog::~ZMVVideoImportDialog()
{
    delete ui;
}

bool ZMVVideoImportDialog::alreadyImported()
{
    return ZMVUserConfiguration::current().alreadyImported();
}

// More than a question: it marks the import as done for the user and appends to oldFolders and
// imports, which nothing here empties. Call it once per dialog.
bool ZMVVideoImportDialog::hasDataToImport()
{
    searchOldLibraries();
    return !imports.isEmpty();
}

void ZMVVideoImportDialog::searchOldLibraries()
{
    const QString userId = ZMVPurchaseVideoManager::currentUserId();
    // From here on the import is never offered again, whatever the answer.
    // A mark that reached no row could not keep that promise: no search then.
    if (!ZMVUserConfiguration(userId).markImported())
        return;

    const QFileInfoList entries = QDir(appDataFolder()).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // The name may contain the text anywhere, in exactly this case, so several old folders can
        // qualify.
        if (entry.exists() && entry.isDir() && entry.fileName().contains(QLatin1String("ZelvanePlayer")))
            oldFolders.append(entry.absoluteFilePath());
    }

    for (const QString &oldFolder : std::as_const(oldFolders)) {
        const QDir localStore(oldFolder + QStringLiteral("/Local Store"));
        QString found;
        const QFileInfoList files = localStore.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &file : files) {
            // completeSuffix() starts at the first dot, so "a.sqlite" passes while "a.b.sqlite" is
            // refused.
            if (!file.exists() || !file.isFile() || file.completeSuffix() != QLatin1String("sqlite"))
                continue;
            // The part after the first dash identifies the owner: "data-abc.sqlite" leaves "abc",
            // whose scrambled form must equal the user id. A name without a dash is used whole.
            // There is no break, so among several matches the last in name order is taken.
            QString base = file.baseName();
            const int dash = base.indexOf(QLatin1Char('-'));
            if (dash >= 0)
                base = base.mid(dash + 1);
            if (!userId.isEmpty() && scrambleText(base) == userId)
                found = file.absoluteFilePath();
        }
        if (found.isEmpty())
            continue;
        handleDatabase(found);
    }
}

void ZMVVideoImportDialog::handleDatabase(QString path)
{
    ZMVOldLibraryReader::withDatabase(path, [this](QSqlDatabase &db) { handleData(db); });
}

// Appends, so courses from several old folders end up in one list.
void ZMVVideoImportDialog::handleData(QSqlDatabase &db) { imports += ZMVOldLibraryReader::readCourses(db); }

void ZMVVideoImportDialog::fade(bool in)
{
    ZMVWindowFader::start(m_fadeTimer, m_fadeIn, in);
}

// Measuring waits for the end of the fade-in, so going through the files does not hold up the
// animation. The end of the fade-out is what really closes the dialog.
void ZMVVideoImportDialog::onTimerUpdate()
{
    switch (ZMVWindowFader::tick(this, m_fadeTimer, m_opacity, m_fadeIn)) {
    case ZMVWindowFader::FadedIn:
        calcNeeded();
        break;
    case ZMVWindowFader::FadedOut:
        close();
        break;
    case ZMVWindowFader::Fading:
        break;
    }
}

// Adds up the file sizes and picks the unit for the label and the bar. The bar counts in that unit
// because its range is an int: 3000000000 bytes give "2 Go", a divisor of 1073741824 and a maximum
// of 2. A file that is missing adds 0.
void ZMVVideoImportDialog::calcNeeded()
{
    neededBytes = 0;
    for (const ImportPurchase &import : std::as_const(imports)) {
        for (const ZMVVideoFile &video : import.videos) {
            neededBytes += quint64(QFileInfo(video.ZMVPath).size());
            QCoreApplication::processEvents();
        }
    }

    const QString units[] = { tr("Octets"), tr("Ko"), tr("Mo"), tr("Go") };
    quint64 value = neededBytes;
    int unit = 0;
    unitDivisor = 1;
    while (value > 1024 && unit < 3) {
        value /= 1024;
        unitDivisor *= 1024;
        ++unit;
    }
    ui->progressBar->setMaximum(int(qMin<quint64>(neededBytes / unitDivisor, INT_MAX)));
    ui->labelSize->setText(QString::number(value) + QLatin1Char(' ') + units[unit]);
}

void ZMVVideoImportDialog::onClickParcourir()
{
    const QString chosen = ZMVFileChooser::existingFolder(this, tr("Emplacement des vidéos"), videoFolder());
    if (chosen.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(chosen);
    QDir().mkpath(folder);
    // copyVideo asks for the video folder again for each file, so the copy goes to the folder set
    // here.
    setVideoFolder(folder);
    ui->editEmplacement->setText(videoFolder());
}

void ZMVVideoImportDialog::onClickYes()
{
    ui->buttonNo->setText(tr("ANNULER"));
    ui->buttonLaunch->setText(tr("VEUILLEZ PATIENTER"));
    // Both buttons are locked before the copy starts. Copying processes events, so a second click
    // could otherwise start another copy inside the first or change the folder halfway.
    ui->buttonLaunch->setEnabled(false);
    ui->buttonParcourir->setEnabled(false);
    setCursor(Qt::WaitCursor);
    copyAllFiles();
}

void ZMVVideoImportDialog::onClickNo()
{
    fade(false);
}

// Copies first, deletes afterwards: m_keptSources must hold the location of each imported video
// before any old file goes, since one video's place may be another's source.
void ZMVVideoImportDialog::copyAllFiles()
{
    for (ImportPurchase &import : imports) {
        for (int i = 0; i < import.videos.size(); ++i) {
            // Saved beforehand because a successful copyVideo replaces the path with the new
            // location.
            const QString source = import.videos[i].ZMVPath;
            if (copyVideo(import.purchase, import.videos[i])) {
                m_copiedSources.insert(QFileInfo(source).canonicalFilePath());
                m_keptSources.insert(import.videos[i].ZMVPath);
            }
            else
                import.failed[i] = true;
            // Keeps the window painted and reacting between two videos.
            QCoreApplication::processEvents();
        }
    }
    removeCopiedSources();
    writeInBdd();
    fade(false);
}

// Deletes a file only if it lies under the old store, was copied successfully and is not where a
// video now lives. Failed videos keep their old file, and folders are left in place.
void ZMVVideoImportDialog::removeCopiedSources()
{
    for (const QString &oldFolder : std::as_const(oldFolders)) {
        QDirIterator it(oldFolder + QStringLiteral("/Local Store/zel"), QDir::Files | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo file = it.fileInfo();
            if (file.isSymLink())
                continue;
            // Canonical paths on both sides, so a file reached through a linked folder is still
            // recognised.
            if (!m_copiedSources.contains(file.canonicalFilePath()))
                continue;
            // Never the file a video now lives in, whatever its name here.
            bool kept = false;
            for (const QString &path : std::as_const(m_keptSources))
                kept = kept || ZMVFileCopier::sameFile(path, file.absoluteFilePath());
            if (!kept)
                QFile::remove(file.absoluteFilePath());
        }
    }
}

// Returns true with video.ZMVPath pointing to the file's new place, or false with the path
// unchanged. The source is not deleted here; removeCopiedSources does that after the last copy.
bool ZMVVideoImportDialog::copyVideo(ZMVPurchase &purchase, ZMVVideoFile &video)
{
    QFile source(video.ZMVPath);
    if (!source.exists())
        return false;

    const QString root = QDir::cleanPath(videoFolder());
    // The naming the downloads use; the title of the course read from the
    // old store names its folder.
    const QString target = ZMVCourseFileNames::videoPath(root, purchase.id, purchase.title, video.fileId, video.title);
    // Folder and name are split so that the check below can join them and compare with the cleaned
    // target. A file name of ".." would give a different path and be refused.
    const QString courseFolder = QFileInfo(target).absolutePath() + QLatin1Char('/');
    const QString fileName = QFileInfo(target).fileName();
    // Names from the old store never lead out of the video folder.
    if (!ZMVOldLibraryReader::isInside(QDir::cleanPath(target), root)
        || QDir::cleanPath(target) != QDir::cleanPath(courseFolder) + QLatin1Char('/') + fileName)
        return false;
    // The old file already in the video folder (reached under another name,
    // here or under the name an earlier build gave it): nothing to copy, and
    // it must not be removed as an old copy.
    QStringList inPlace{target};
    inPlace << ZMVCourseFileNames::legacyVideoPaths(root, purchase.id, purchase.title, video.fileId, video.title);
    for (const QString &path : std::as_const(inPlace)) {
        if (!ZMVFileCopier::sameFile(video.ZMVPath, path))
            continue;
        // Counted as copied although nothing moves, because calcNeeded included it in the total;
        // the bar would otherwise stop short.
        copiedBytes += quint64(qMax<qint64>(source.size(), 0));
        progressStep();
        video.ZMVPath = path;
        m_keptSources.insert(path);
        return true;
    }
    // Noted before mkpath, so that a failed copy removes the folder only if it was created here.
    const bool folderExisted = QFileInfo(courseFolder).isDir();
    QDir().mkpath(courseFolder);

    // Written beside the destination and renamed over it once complete and
    // flushed: neither a file already there nor the source is touched
    // before, and a failed copy (a full disk) leaves nothing behind.
    const qint64 size = source.size();
    qint64 copied = 0;
    const bool done = ZMVFileCopier::copy(video.ZMVPath, target, 3000, [&](qint64 written) {
        copied += written;
        copiedBytes += quint64(written);
        progressStep();
    });
    if (!done) {
        // A failed video still uses up its share of the bar: with a size of 100 and 40 written,
        // the missing 60 are added.
        if (copied < size)
            copiedBytes += quint64(size - copied);
        progressStep();
        // rmdir() removes only an empty folder, so other files in it are not at risk.
        if (!folderExisted)
            QDir().rmdir(courseFolder);
        return false;
    }
    video.ZMVPath = target;
    return true;
}

// Uses the divisor set by calcNeeded, so bar and total share a unit. With a divisor of 1048576 and
// a maximum of 200, 52428800 copied bytes give the value 50 and "25%". A maximum of 0 skips the
// text, which would need a division by it.
void ZMVVideoImportDialog::progressStep()
{
    const int value = int(qMin<quint64>(copiedBytes / unitDivisor, INT_MAX));
    ui->progressBar->setValue(qMin(value, ui->progressBar->maximum()));
    if (ui->progressBar->maximum() > 0)
        ui->progressText->setText(QString::number(qint64(value) * 100 / ui->progressBar->maximum()) + QLatin1Char('%'));
    QCoreApplication::processEvents();
}

// Only failures are entered in the failed map, so value(i) is false for an index without an entry.
// purchaseGoodZMVVideos must keep the same test and order, since both lists are recorded together.
QList<quint32> ZMVVideoImportDialog::purchaseGoodVideos(ImportPurchase import)
{
    QList<quint32> ids;
    for (int i = 0; i < import.videos.size(); ++i) {
        if (!import.failed.value(i))
            ids.append(import.videos[i].fileId);
    }
    return ids;
}

QList<ZMVVideoFile> ZMVVideoImportDialog::purchaseGoodZMVVideos(ImportPurchase import)
{
    QList<ZMVVideoFile> videos;
    for (int i = 0; i < import.videos.size(); ++i) {
        if (!import.failed.value(i))
            videos.append(import.videos[i]);
    }
    return videos;
}

// Runs after the copies, so the recorded paths are the new ones. A course whose videos all failed
// is still recorded, with empty lists.
void ZMVVideoImportDialog::writeInBdd()
{
    const QString userId = ZMVPurchaseVideoManager::currentUserId();
    for (const ImportPurchase &import : std::as_const(imports)) {
        ZMVStoredLibrary::recordImportedCourse(userId, import.purchase.id, purchaseGoodVideos(import),
                                               purchaseGoodZMVVideos(import));
    }
}

void ZMVVideoImportDialog::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Only a press on the panel starts a drag, not one on the margin around it where the shadow is
    // drawn.
    if (ui->content->geometry().contains(position))
        ZMVWindowFader::grab(position, m_pressPosition, m_dragging);
    QDialog::mousePressEvent(event);
}

void ZMVVideoImportDialog::mouseMoveEvent(QMouseEvent *event)
{
    ZMVWindowFader::follow(this, event, m_pressPosition, m_dragging);
    QDialog::mouseMoveEvent(event);
}

void ZMVVideoImportDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the drag wherever the button is released.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void ZMVVideoImportDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape never closes the assistant.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject the dialog on Escape, so the base class does not get to see the
        // key.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Mirrors keyPressEvent, so the base class sees neither half of an Escape stroke.
void ZMVVideoImportDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

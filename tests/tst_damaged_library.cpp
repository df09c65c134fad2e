// A database found damaged at start is set aside and rebuilt: the user is told
// in the sign-in dialog, signs in against the store, gets the library back at
// the first synchronisation, and the course files already on disk count as
// downloaded. A database that breaks while the program runs is announced once.
#include <QtTest/QtTest>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include "DamagedDatabase.h"
#include "LocalStoreProcess.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVCourseFileRecovery.h"
#include "ZMVDatabase.h"
#include "ZMVDatabaseDamageNotice.h"
#include "ZMVDialog.h"
#include "ZMVCourseFileNames.h"
#include "ZMVDownloadWidget.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"

// The offscreen platform cannot set opacity and says so on every call.
static QtMessageHandler testHandler = nullptr;
static void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith("This plugin does not support"))
        return;
    testHandler(type, context, message);
}

class TestDamagedLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void rebuiltLibraryComesBack_data();
    void rebuiltLibraryComesBack();
    void chosenVideoFolderOutlivesTheDamage();
    void damageWhileRunningIsShownOnce();

private:
    // Signs the demo user in through a new dialog; the dialog stays for a look.
    ZMVAuthentificationDialog *signIn();
    void synchronise();
    static QString coursePath(const ZMVPurchase &course, const ZMVVideoFile &video);
    static QString storedPath(quint32 fileId);

    LocalStoreProcess m_store;
    QList<ZMVAuthentificationDialog *> m_dialogs;
};

void TestDamagedLibrary::initTestCase()
{
    testHandler = qInstallMessageHandler(quietHandler);
    initFoldersAndSettings();
    setSelectedLanguage(0);
    ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
    QVERIFY(m_store.start());
    QVERIFY(m_store.writeClientSettings());
}

void TestDamagedLibrary::cleanup()
{
    qDeleteAll(m_dialogs);
    m_dialogs.clear();
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    ZMVHTTPRequest::clearCredentials();
    closeDatabase();
    QFile::remove(databasePath());
    const QDir folder = QFileInfo(databasePath()).absoluteDir();
    for (const QString &aside : folder.entryList({ "database.sqlite.damaged-*" }, QDir::Files))
        QFile::remove(folder.filePath(aside));
    QDir(videosRootFolder()).removeRecursively();
    initFoldersAndSettings();
}

ZMVAuthentificationDialog *TestDamagedLibrary::signIn()
{
    auto *dialog = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
    m_dialogs.append(dialog);
    dialog->show();
    dialog->fade(true);
    dialog->findChild<QLineEdit *>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
    dialog->findChild<QLineEdit *>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
    return dialog;
}

void TestDamagedLibrary::synchronise()
{
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    QSignalSpy ended(manager, &ZMVPurchaseVideoManager::updateEnded);
    manager->startUpdate();
    QVERIFY(ended.wait(15000));
    // The library is written after the end is announced.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 15000);
}

QString TestDamagedLibrary::coursePath(const ZMVPurchase &course, const ZMVVideoFile &video)
{
    const QString title = course.courseTitle.isEmpty() ? course.title : course.courseTitle;
    return videoFolder() + '/' + ZMVCourseFileNames::courseFolderName(course.id, title) + '/'
           + ZMVCourseFileNames::videoFileName(video.fileId, video.title);
}

QString TestDamagedLibrary::storedPath(quint32 fileId)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare("SELECT ZMVPath FROM videos WHERE fileId = ? AND id_user = ?");
    query.addBindValue(fileId);
    query.addBindValue(scrambleText("1001"));
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
}

void TestDamagedLibrary::rebuiltLibraryComesBack_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("truncated to half") << "truncated";
    QTest::newRow("scrambled pages") << "scrambled";
}

void TestDamagedLibrary::rebuiltLibraryComesBack()
{
    QFETCH(QString, damage);

    // A library synchronised once, some of its files downloaded.
    ZMVAuthentificationDialog *first = signIn();
    first->findChild<QPushButton *>("buttonAuthenticate")->click();
    QTRY_VERIFY_WITH_TIMEOUT(first->isAuthenticated(), 10000);
    synchronise();
    const QMap<qint32, ZMVPurchase> library = ZMVPurchaseVideoManager::instance()->purchases();
    QVERIFY(library.size() >= 2);
    const ZMVPurchase whole = library.first();              // every video on disk
    ZMVPurchase partly;                                      // one video on disk, one half-written
    for (const ZMVPurchase &course : library)
        if (course.id != whole.id && course.files.size() >= 2)
            partly = course;
    QVERIFY2(partly.id != 0, "the store's library has a course with two videos");
    QStringList onDisk;
    auto write = [&](const QString &path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'v'));
        onDisk << path;
    };
    for (const ZMVVideoFile &video : whole.files)
        write(coursePath(whole, video));
    write(coursePath(partly, partly.files.first()));
    const QString partial = ZMVCourseFileNames::partialName(coursePath(partly, partly.files.last()));
    write(partial);
    onDisk.removeLast();

    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
    const QByteArray damaged = DamagedDatabase::damageFile(databasePath(), damage);
    QVERIFY(!damaged.isEmpty());

    // The next start: set aside, told once in the error panel, the form usable.
    ZMVAuthentificationDialog *dialog = signIn();
    QCOMPARE(dialog->errorKind(), 7);
    const QStringList asides = QFileInfo(databasePath()).absoluteDir().entryList(
        { "database.sqlite.damaged-*" }, QDir::Files);
    QCOMPARE(asides.size(), 1);
    QVERIFY(dialog->findChild<QLabel *>("labelDesc")->text().contains(asides.first()));
    QVERIFY(dialog->findChild<QWidget *>("widgetError")->isVisible());
    QFile kept(QFileInfo(databasePath()).absoluteDir().filePath(asides.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == damaged);

    QPushButton *button = dialog->findChild<QPushButton *>("buttonAuthenticate");
    QVERIFY(button->isEnabled());
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isAuthenticated(), 10000);
    QVERIFY(dialog->isOnline());

    // The first synchronisation brings the library back with the files on disk.
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    QVERIFY(manager->purchases().isEmpty());
    QVERIFY(ZMVCourseFileRecovery::recoverAtFirstSync(manager));
    synchronise();
    const QMap<qint32, ZMVPurchase> back = manager->purchases();
    QCOMPARE(back.keys(), library.keys());
    for (const ZMVPurchase &course : back) {
        for (const ZMVVideoFile &video : course.files) {
            const QString expected = onDisk.contains(coursePath(course, video)) ? coursePath(course, video) : QString();
            QCOMPARE(video.ZMVPath, expected);
            QCOMPARE(storedPath(video.fileId), expected);
        }
    }
    // The half-written file stays as it is, for its download to go on.
    QVERIFY(QFile::exists(partial));

    // A library already in the database is not searched again.
    QVERIFY(!ZMVCourseFileRecovery::recoverAtFirstSync(manager));
}

// Damage that spares the start of the file leaves the user's settings
// readable: the video folder they had chosen is used again, and the files
// there count as downloaded.
void TestDamagedLibrary::chosenVideoFolderOutlivesTheDamage()
{
    ZMVAuthentificationDialog *first = signIn();
    first->findChild<QPushButton *>("buttonAuthenticate")->click();
    QTRY_VERIFY_WITH_TIMEOUT(first->isAuthenticated(), 10000);
    synchronise();
    const QString chosen = QDir::toNativeSeparators(videosRootFolder() + QStringLiteral("/Mes cours"));
    setVideoFolder(chosen);
    QCOMPARE(videoFolder(), chosen);
    const ZMVPurchase course = ZMVPurchaseVideoManager::instance()->purchases().first();
    const ZMVVideoFile video = course.files.first();
    const QString path = coursePath(course, video);
    QVERIFY(path.startsWith(chosen));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'v'));
    file.close();
    // Rows enough that the damaged end of the file holds none of the settings.
    DamagedDatabase::fillWithRows(4000);
    DamagedDatabase::settleInFile();

    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
    QVERIFY(!DamagedDatabase::damageFile(databasePath(), "tail").isEmpty());

    ZMVAuthentificationDialog *dialog = signIn();
    QCOMPARE(dialog->errorKind(), 7);
    dialog->findChild<QPushButton *>("buttonAuthenticate")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isAuthenticated(), 10000);
    QCOMPARE(videoFolder(), chosen);
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    QVERIFY(ZMVCourseFileRecovery::recoverAtFirstSync(manager));
    synchronise();
    QCOMPARE(manager->purchases().value(qint32(course.id)).files.value(qint32(video.fileId)).ZMVPath, path);
    QCOMPARE(storedPath(video.fileId), path);
}

void TestDamagedLibrary::damageWhileRunningIsShownOnce()
{
    QVERIFY(openDatabase());
    DamagedDatabase::fillWithRows(400);
    DamagedDatabase::settleInFile();
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto *notice = new ZMVDatabaseDamageNotice(&window);
    QVERIFY(!notice->popup());

    QVERIFY(!DamagedDatabase::damageFile(databasePath(), "overwritten").isEmpty());
    QVERIFY(!execIfOpen("SELECT count(*), sum(length(json)) FROM tops").isActive());
    QTRY_VERIFY(notice->popup() && notice->popup()->isVisible());
    QVERIFY(notice->popup()->findChild<QWidget *>("UIDatabaseDamagedDialog"));
    // The window stays usable: the popup is not modal.
    QVERIFY(!QApplication::activeModalWidget());

    // Later failures, and a popup closed by the user, bring no second one.
    notice->popup()->closeWithYes();
    QTRY_VERIFY(!notice->popup());
    QVERIFY(!execIfOpen("SELECT json FROM tops ORDER BY name DESC").isActive());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!notice->popup());
    QCOMPARE(window.findChildren<ZMVDialog *>().size(), 0);
}

QTEST_MAIN(TestDamagedLibrary)
#include "tst_damaged_library.moc"

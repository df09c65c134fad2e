// The self-update: version check against the local store service, installer
// download, the publisher's signature check, the record in the settings, the
// offer of a recorded installer and what the shutdown starts.
#include <QtTest/QtTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <sodium.h>

#include "LocalStoreProcess.h"
#include "MiniHttpServer.h"
#include "PopupAnswerer.h"
#include "TestEnvironment.h"
#include "ZMVCodeSignature.h"
#include "ZMVDialog.h"
#include "ZMVDatabase.h"
#include "ZMVMainWindow.h"
#include "ZMVPageConfiguration.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSecrets.h"
#include "ZMVUpdateInstaller.h"

namespace {

// Stored in the user's row and passed to setUser, so the database and the purchase manager name
// the same user.
const char userId[] = "KdLmPq";
// Holds UTF-8 bytes, as does the next text, so both go through QString::fromUtf8 before a
// comparison.
const char noUpdate[] = "Aucune mise à jour disponible.";
const char failed[] = "Téléchargement de la mise à jour échoué.";

// A key pair of the test's own, for installers the service does not sign.
struct KeyPair
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    KeyPair()
    {
        // sodium_init returns 0 the first time, 1 when the library is already initialised and -1
        // on failure, so a second KeyPair passes too.
        QVERIFY(sodium_init() >= 0);
        crypto_sign_keypair(publicKey, secretKey);
    }
    QString publicHex() const
    {
        // The 32 key bytes become 64 lower-case hex digits, the form the settings and verifyFile
        // take.
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toHex());
    }
    // Lays out a signed file: the payload, 64 signature bytes, then the 8-byte marker, which makes
    // a trailer of 72 bytes. The signature covers the payload alone, not the marker.
    QByteArray sign(const QByteArray &payload) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The length output may be null because the buffer already has the fixed size of a
        // detached signature.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(payload.constData()), payload.size(), secretKey);
        return payload + signature + QByteArray("ZMVSIGv1");
    }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first, which the "temp folder" path of the last test relies
    // on. Open does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QVariant setting(const QString &key)
{
    // Opens the settings file by its path on each call, so a test reads what the page or the
    // installer code recorded rather than a value it kept itself.
    return QSettings(settingsFilePath(), QSettings::IniFormat).value(key);
}

void setSetting(const QString &key, const QVariant &value)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes the value to the file before returning, so code that opens the settings afterwards
    // finds it.
    settings.sync();
}

QString installerPath()
{
    // Where the page is expected to save a download. The settings hold this path with native
    // separators, while takeRecordedInstaller is expected to return it in this form.
    return tempFolder() + QStringLiteral("/update.sh");
}

} // namespace

// Drives the configuration page, the main window and the installer starter against one local store
// service. initTestCase starts the service, creates the user and fetches a genuine signed
// installer; init then resets the settings, the service and the popups and builds a new page for
// each test or data row. A test usually sets the popup answer, calls onClickUpdate and waits for
// the status label, then examines the settings, the file and the buttons. hasToUpdate and
// updatePath carry a finished download from the page to the code that starts it at exit.
class TestSelfUpdate : public QObject
{
    Q_OBJECT

    LocalStoreProcess store;
    // Made by init and deleted by cleanup. A test that gives the page to another owner, or deletes
    // it without a replacement, must set this to null so that it is not deleted twice.
    ZMVPageConfiguration *page = nullptr;
    // Answers the modal offers, which would otherwise wait for a click. It lasts for the whole
    // run, except in the test that clicks the offer itself.
    PopupAnswerer *popups = nullptr;
    QByteArray installer;        // the service's signed installer
    // The service's own reply, kept as a template: tests copy it and change only the url or the
    // version.
    QJsonObject versionReply;

    // Looks in the current page, so it also works after a test has replaced it. A wrong name ends
    // the run at once through qFatal, which lets callers use the result without a null check.
    template<typename T = QWidget> T *child(const char *name)
    {
        T *widget = page->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QString status() { return child<QLabel>("labelNewVersion")->text(); }
    QByteArray versionBody(const QString &url)
    {
        // Works on a copy, so later tests still find the service's own url in versionReply.
        QJsonObject reply = versionReply;
        reply.insert("url", url);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    // Offers the version of the reply, accepts it and waits for the end of the download.
    void acceptOfferAndWait(const QString &expectedStatus)
    {
        // The answer has to be in place before the check starts, because the offer opens while the
        // wait below runs the event loop. The count then shows that one popup appeared, with no
        // second one about the outcome.
        popups->answer("buttonUpdate");
        page->onClickUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(status(), expectedStatus, 10000);
        QCOMPARE(popups->count(), 1);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signatureCheck_data();
    void signatureCheck();
    void versionVerdicts_data();
    void versionVerdicts();
    void noConnection();
    void installerDownloadedCheckedAndRecorded();
    void refusedInstallerIsDeleted_data();
    void refusedInstallerIsDeleted();
    void closingAbortsTheDownload();
    void recordedInstallerOfferedAtOnce();
    void acceptedInstallClosesTheWindow();
    void offerAtEveryOpeningAnsweredWithItsButtons();
    void shutdownStartsOnlyASignedInstaller_data();
    void shutdownStartsOnlyASignedInstaller();
    void shutdownStartsTheInstallerDetached();
};

void TestSelfUpdate::initTestCase()
{
    // Comes first, since the client settings and the database opened below need their folders and
    // settings file.
    initFoldersAndSettings();
    QVERIFY(store.start());
    QVERIFY(store.writeClientSettings());
    QVERIFY(openDatabase());
    {
        // Locals are destroyed in reverse order, so the query is gone before the mutex is released
        // at the end of the block.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("INSERT INTO `configurations` (path_videos) VALUES ('')"));
        // max(rowid) picks the configuration inserted just above, which links the user to it
        // without knowing its id.
        query.prepare("INSERT INTO `users` (login, password, id_zel_user, id_configuration)"
                      " VALUES ('demo', :password, :id, (SELECT max(rowid) FROM `configurations`))");
        query.bindValue(":password", protectSecret("demo1234"));
        query.bindValue(":id", QString(userId));
        QVERIFY(query.exec());
    }
    ZMVPurchaseVideoManager::setUser(QLatin1String(userId));
    popups = new PopupAnswerer(this);

    QByteArray body;
    QCOMPARE(store.fetch(store.serviceAddress("playerVersion"), &body), 200);
    versionReply = QJsonDocument::fromJson(body).object();
    // The installer comes from the url in the reply, the same place the page will download it
    // from.
    QCOMPARE(store.fetch(versionReply.value("url").toString(), &installer), 200);
    // The data rows that cut or alter the installer depend on this trailer being there.
    QVERIFY(installer.endsWith("ZMVSIGv1"));
}

void TestSelfUpdate::init()
{
    // Some tests point service/url or service/publisherKey elsewhere, so the client settings are
    // written again before each test.
    QVERIFY(store.writeClientSettings());
    QVERIFY(store.clear());
    // With 13 the service's reply leads to an offer, while the verdict row with 12 expects none.
    QVERIFY(store.setVersionNumber(13));
    // Tests compare exact request counts, so requests left over from the previous test must not be
    // included.
    QVERIFY(store.clearReceivedRequests());
    setSetting("hasToUpdate", 0);
    setSetting("updatePath", QString());
    QFile::remove(installerPath());
    popups->clear();
    // Built last, so that the page starts from the settings reset above.
    page = new ZMVPageConfiguration;
}

void TestSelfUpdate::cleanup()
{
    // Deleting null does nothing, which covers the tests that leave no page behind.
    delete page;
    page = nullptr;
}

void TestSelfUpdate::signatureCheck_data()
{
    // Two random pairs: the first signs the file, the second supplies a valid key that did not
    // sign it.
    static KeyPair keys, other;
    const QByteArray payload = "#!/bin/sh\necho installing\nexit 0\n";
    const QByteArray good = keys.sign(payload);
    // Takes the bytes by value, so the well-signed file stays intact for the other rows.
    auto flipped = [](QByteArray bytes, int at) { bytes[at] = char(bytes.at(at) ^ 0x01); return bytes; };

    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("signed") << good << keys.publicHex() << true;
    QTest::newRow("upper-case key") << good << keys.publicHex().toUpper() << true;
    // Index 12 is the "h" of "echo" (the first line takes 0 to 9 with its newline), which becomes
    // "i". The trailer is untouched.
    QTest::newRow("payload byte changed") << flipped(good, 12) << keys.publicHex() << false;
    // payload.size() + 5 is the sixth byte of the signature, with the payload and the marker left
    // intact.
    QTest::newRow("signature byte changed") << flipped(good, payload.size() + 5) << keys.publicHex() << false;
    QTest::newRow("bytes added after the trailer") << good + "echo more\n" << keys.publicHex() << false;
    // Cuts the 8 marker bytes and puts another marker of the same length there: the signature
    // still fits the payload, yet the file must be refused.
    QTest::newRow("no trailer marker") << good.left(good.size() - 8) + "ZMVSIGv2" << keys.publicHex() << false;
    QTest::newRow("payload only") << payload << keys.publicHex() << false;
    // A trailer is 64 + 8 = 72 bytes. These last 71 still end with the marker, so checking the
    // marker alone would not be enough.
    QTest::newRow("shorter than a trailer") << good.right(71) << keys.publicHex() << false;
    QTest::newRow("empty file") << QByteArray() << keys.publicHex() << false;
    QTest::newRow("another publisher's key") << good << other.publicHex() << false;
    QTest::newRow("no key") << good << QString() << false;
    // 62 digits make 31 bytes, one fewer than a public key needs.
    QTest::newRow("key one byte short") << good << keys.publicHex().left(62) << false;
    // Keeps the length of 64 digits, so it is the characters and not the size that must be
    // rejected.
    QTest::newRow("key not hex") << good << QString(keys.publicHex()).replace(0, 2, "zz") << false;
    QTest::newRow("key of odd length") << good << keys.publicHex() + "0" << false;
}

void TestSelfUpdate::signatureCheck()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    const QString path = TestEnvironment::tmpDir() + "/signed.bin";
    // Each row overwrites the same file, and writeFile truncates it, so a shorter file keeps no
    // bytes of the one before.
    QVERIFY(writeFile(path, file));
    QCOMPARE(ZMVCodeSignature::verifyFile(path, key), accepted);
}

void TestSelfUpdate::versionVerdicts_data()
{
    QTest::addColumn<int>("httpStatus");   // 0: the service's own reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("number");
    // Status 0 forces no reply: the service answers normally with number 12.
    QTest::newRow("build 12") << 0 << QByteArray() << 12;
    QTest::newRow("server error") << 500 << QByteArray("{}") << 13;
    QTest::newRow("refused API key") << 403 << QByteArray() << 13;
    // The other fields are present and the number is 14, so the missing size alone must prevent
    // the offer.
    QTest::newRow("size missing") << 200
        << QByteArray(R"({"status":"OK","num":14,"version":"2.2","url":"http://127.0.0.1:9/u.sh","date":1})") << 13;
    // Complete, size included, but for the status, which must outweigh the higher number.
    QTest::newRow("status not OK") << 200
        << QByteArray(R"({"status":"ERROR","num":14,"version":"2.2","url":"http://127.0.0.1:9/u.sh","date":1,"size":5})")
        << 13;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << 13;
}

void TestSelfUpdate::versionVerdicts()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, number);
    QVERIFY(store.setVersionNumber(number));
    if (httpStatus)
        QVERIFY(store.forceStatus("playerVersion", httpStatus, 0, body));

    popups->answer();
    // The searching text is there as soon as the call returns, so the reply is handled later by
    // the event loop.
    page->onClickUpdate();
    QCOMPARE(status(), QStringLiteral("Recherche d'une mise à jour..."));
    QVERIFY(!child<QPushButton>("buttonUpdate")->isEnabled());
    // One check at a time.
    page->onClickUpdate();
    QTRY_COMPARE(status(), QString::fromUtf8(noUpdate));
    QVERIFY(child<QPushButton>("buttonUpdate")->isEnabled());
    // isHidden reports whether a widget was hidden itself. The page is not shown in this test, so
    // isVisible would be false for every child and prove nothing.
    QVERIFY(child<QPushButton>("buttonInstall")->isHidden());
    QCOMPARE(popups->count(), 0);

    const QJsonArray requests = store.receivedRequests("playerVersion");
    // One request for two clicks: the second click, made while the check was running, sent
    // nothing.
    QCOMPARE(requests.size(), 1);
    const QString query = requests.at(0).toObject().value("query").toVariant().toString();
    // The recorded query may be an object or plain text. toObject gives an empty object for text,
    // and the else branch then searches the text instead.
    const QJsonObject fields = requests.at(0).toObject().value("query").toObject();
    if (!fields.isEmpty()) {
        QCOMPARE(fields.value("version").toString(), QStringLiteral("2.0.9.1"));
        QCOMPARE(fields.value("filetype").toString(), QStringLiteral("exe"));
        QCOMPARE(fields.value("locale").toString(), QStringLiteral("fr_FR"));
        QCOMPARE(fields.value("output").toString(), QStringLiteral("json"));
    } else {
        QVERIFY2(query.contains("version=2.0.9.1&filetype=exe"), qPrintable(query));
    }

    // The check can run again afterwards.
    page->onClickUpdate();
    // Waits for the second request and then for its verdict, so the page is not deleted in the
    // middle of a check.
    QTRY_COMPARE(store.receivedRequests("playerVersion").size(), 2);
    QTRY_COMPARE(status(), QString::fromUtf8(noUpdate));
}

void TestSelfUpdate::noConnection()
{
    // A port with no listener refuses the connection. That has its own message, unlike an unusable
    // reply, which reads as no update.
    setSetting("service/url", QStringLiteral("http://127.0.0.1:%1").arg(MiniHttpServer::freePort()));
    page->onClickUpdate();
    QTRY_COMPARE(status(), QStringLiteral("Vérification impossible : vous n'êtes pas connecté(e) à Internet."));
    QVERIFY(child<QPushButton>("buttonUpdate")->isEnabled());
}

void TestSelfUpdate::installerDownloadedCheckedAndRecorded()
{
    // Set up before the offer is accepted, so that a signal sent during the download is not
    // missed.
    QSignalSpy pages(page, &ZMVPageConfiguration::onChangePage);
    acceptOfferAndWait(QStringLiteral("Téléchargement terminé."));

    // The offer: version, release day in local time, size.
    QString size;
    // Calls the page's own formatter by name through the meta-object, so the test checks that the
    // size is shown without repeating how it is written.
    QVERIFY(QMetaObject::invokeMethod(page, "sizeToString", Q_RETURN_ARG(QString, size),
                                      Q_ARG(qint64, qint64(installer.size()))));
    // The date is in seconds since the epoch and is formatted in the machine's time zone, so the
    // expected day follows the place where the test runs.
    const QString day = QDateTime::fromSecsSinceEpoch(versionReply.value("date").toInteger()).toString("dd/MM/yyyy");
    QCOMPARE(popups->seen().at(0).value("labelVersion"),
             QStringLiteral("PlayerMivo %1 - %2 - %3").arg(versionReply.value("version").toString(), day, size));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.at(0).at(0).toString(), QStringLiteral("config"));
    QCOMPARE(pages.at(0).at(1).toBool(), false);

    QFile file(installerPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares every byte, trailer included: the signature must stay in the saved file, because it
    // is checked again before the installer starts.
    QCOMPARE(file.readAll(), installer);
    QCOMPARE(setting("hasToUpdate").toInt(), 1);
    QCOMPARE(setting("updatePath").toString(), QDir::toNativeSeparators(installerPath()));

    // After a good download the install button takes the place of the update button, and the
    // progress display that of the version label.
    QVERIFY(!child<QPushButton>("buttonInstall")->isHidden());
    QVERIFY(child<QPushButton>("buttonInstall")->isEnabled());
    QVERIFY(child<QPushButton>("buttonUpdate")->isHidden());
    QVERIFY(child<QLabel>("labelVersion")->isHidden());
    QCOMPARE(child<QLabel>("progressText")->text(), QStringLiteral("100%"));
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 100);
}

void TestSelfUpdate::refusedInstallerIsDeleted_data()
{
    QTest::addColumn<QByteArray>("served");     // empty: the service's own installer
    QTest::addColumn<bool>("foreignKey");
    QByteArray tampered = installer;
    // Adds a command after the first line. The trailer is kept, so only comparing the signature
    // with the payload can reveal the change.
    tampered.insert(installer.indexOf('\n') + 1, "echo changed\n");
    QTest::newRow("tampered script") << tampered << false;
    // Leaves the bare script: its text is unchanged, but nothing vouches for it.
    QTest::newRow("signature cut off") << installer.left(installer.size() - ZMVCodeSignature::kTrailerSize) << false;
    QTest::newRow("another publisher's key in the settings") << QByteArray() << true;
}

void TestSelfUpdate::refusedInstallerIsDeleted()
{
    QFETCH(QByteArray, served);
    QFETCH(bool, foreignKey);
    MiniHttpServer server;
    // An empty column means the service's own reply and download are used, and the second server
    // is not started.
    if (!served.isEmpty()) {
        QVERIFY(server.start());
        server.setResponse("/installer/PlayerMivo-setup.sh", MiniHttpResponse::text(200, served, "application/x-sh"));
        QVERIFY(store.forceStatus("playerVersion", 200, 1,
                                  versionBody(server.url("/installer/PlayerMivo-setup.sh"))));
    }
    // The pair is temporary, so its secret half is gone and the genuine installer cannot match the
    // key now in the settings.
    if (foreignKey)
        setSetting("service/publisherKey", KeyPair().publicHex());

    acceptOfferAndWait(QString::fromUtf8(failed));
    // One request shows that the file was fetched, then refused, and not downloaded again.
    if (!served.isEmpty())
        QCOMPARE(server.requestCount(), 1);
    QVERIFY(!QFile::exists(installerPath()));
    // Nothing may be recorded for a refused file, or the next opening and the shutdown would take
    // it up.
    QCOMPARE(setting("hasToUpdate").toInt(), 0);
    QCOMPARE(setting("updatePath").toString(), QString());
    QVERIFY(child<QPushButton>("buttonInstall")->isHidden());
    QVERIFY(!child<QPushButton>("buttonUpdate")->isHidden());
    QVERIFY(child<QWidget>("progressBar")->isHidden());
    QVERIFY(!child<QLabel>("labelVersion")->isHidden());
}

void TestSelfUpdate::closingAbortsTheDownload()
{
    MiniHttpServer server;
    QVERIFY(server.start());
    MiniHttpResponse stalled = MiniHttpResponse::text(200, installer, "application/x-sh");
    // The reply stops after 100 bytes without finishing, which keeps the download running until
    // the test cancels it.
    stalled.cutAfter = 100;
    stalled.cutMode = MiniHttpResponse::Stall;
    server.setResponse("/installer/PlayerMivo-setup.sh", stalled);
    QVERIFY(store.forceStatus("playerVersion", 200, 1, versionBody(server.url("/installer/PlayerMivo-setup.sh"))));

    popups->answer("buttonUpdate");
    page->onClickUpdate();
    QTRY_COMPARE(status(), QStringLiteral("Téléchargement en cours..."));
    // Waits until the server has the request, so the cancel hits a transfer in progress and not
    // one about to start.
    QTRY_COMPARE(server.requestCount(), 1);
    QVERIFY(!child<QPushButton>("buttonInstall")->isEnabled());

    // Cancelling ends like a failed download: the same text, no record, and the update button back
    // for another try.
    page->cancelUpdateDownload();
    QTRY_COMPARE(status(), QString::fromUtf8(failed));
    QCOMPARE(setting("hasToUpdate").toInt(), 0);
    QCOMPARE(setting("updatePath").toString(), QString());
    QVERIFY(!child<QPushButton>("buttonUpdate")->isHidden());
}

void TestSelfUpdate::recordedInstallerOfferedAtOnce()
{
    QVERIFY(writeFile(installerPath(), installer));
    setSetting("hasToUpdate", 1);
    setSetting("updatePath", QDir::toNativeSeparators(installerPath()));

    // Refused: the record stays, and nothing asked the service.
    popups->answer("buttonCancel");
    page->onClickUpdate();
    // Checked without waiting: the recorded installer is offered within the click itself, since no
    // reply is needed first.
    QCOMPARE(popups->count(), 1);
    QCOMPARE(popups->seen().at(0).value("label_2"), QStringLiteral("Une nouvelle version du PlayerMivo a éte téléchargée."));
    QCOMPARE(status(), QStringLiteral("Une mise à jour est prête à être installée."));
    QVERIFY(!child<QPushButton>("buttonInstall")->isHidden());
    QVERIFY(child<QPushButton>("buttonInstall")->isEnabled());
    QVERIFY(child<QPushButton>("buttonUpdate")->isHidden());
    QCOMPARE(setting("hasToUpdate").toInt(), 1);
    // Runs the event loop for a moment, so a request wrongly sent in the background would arrive
    // before the count is compared with zero.
    QTest::qWait(100);
    QCOMPARE(store.receivedRequests("playerVersion").size(), 0);

    // The next opening offers it again; a record whose file lost its
    // signature is dropped and the service asked instead.
    QByteArray damaged = installer;
    // Changes one byte of the payload; the length and the trailer stay the same.
    damaged[3] = 'X';
    QVERIFY(writeFile(installerPath(), damaged));
    // A new page stands for the next opening of the program. The popup count is cleared as well,
    // so the next offer counts as the first.
    delete page;
    page = new ZMVPageConfiguration;
    popups->clear();
    popups->answer();
    page->onClickUpdate();
    // The damaged record must be cleared by the time the service is asked, which the two checks
    // below rely on.
    QTRY_COMPARE(store.receivedRequests("playerVersion").size(), 1);
    QCOMPARE(setting("hasToUpdate").toInt(), 0);
    QCOMPARE(setting("updatePath").toString(), QString());
    QTRY_COMPARE(popups->count(), 1);   // the service's offer of a new download
    QCOMPARE(popups->seen().at(0).value("label_2"), QStringLiteral("Une nouvelle version du PlayerMivo est disponible !"));
}

void TestSelfUpdate::acceptedInstallClosesTheWindow()
{
    delete page;
    QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
    ZMVMainWindow *window = ZMVMainWindow::instance();
    // Given the window as its parent, the page can reach its closing sequence, and the window now
    // owns it.
    page = new ZMVPageConfiguration(window);
    QVERIFY(writeFile(installerPath(), installer));
    setSetting("hasToUpdate", 1);
    setSetting("updatePath", QDir::toNativeSeparators(installerPath()));

    popups->answer("buttonUpdate");
    page->onClickUpdate();
    QCOMPARE(popups->count(), 1);
    // Accepting only sets this mark and closes the window; the installer is not started here.
    QVERIFY(window->installUpdateOnExit());
    QVERIFY(!window->isSignedOut());
    // The window went into its closing sequence: the user's model was handed over.
    QCOMPARE(ZMVPurchaseVideoManager::currentUserId(), QString());
    // Installing happens at exit: the record stays until then.
    QCOMPARE(setting("hasToUpdate").toInt(), 1);

    // Must come before deleteInstance: the window deletes its children, and cleanup would
    // otherwise delete the page a second time.
    page = nullptr;   // owned by the window
    ZMVMainWindow::deleteInstance();
    // Closing cleared the current user, so it is set again for the tests that follow.
    ZMVPurchaseVideoManager::setUser(QLatin1String(userId));
}

void TestSelfUpdate::offerAtEveryOpeningAnsweredWithItsButtons()
{
    // Every opening of the main window checks, and offers the newer version
    // each time. The offer's corner button shows no image and does nothing:
    // the offer is answered with its own buttons. (The test's own answering
    // of popups is paused meanwhile.)
    delete page;
    page = nullptr;
    delete popups;
    popups = nullptr;
    // Runs on every way out, including the early return of a failed check, so later tests have
    // their popup answerer again.
    const auto answerPopupsAgain = qScopeGuard([this] { popups = new PopupAnswerer(this); });
    // The version's name, as the service wrote it, is shown as written.
    QJsonObject reply = versionReply;
    reply.insert("version", "<b>2.2</b> & co");
    // The forced reply has to serve both openings below, since each one sends its own request.
    QVERIFY(store.forceStatus("playerVersion", 200, 0, QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    // A dialog with corner style 2, used only as the reference for the offer's corner button.
    ZMVDialog inert;
    inert.setCloseButtonStyle(2);

    int offers = 0;
    QStringList faults;
    // The offer is modal and runs its own event loop, in which this timer still fires. It is
    // declared after the variables its slot captures by reference, so it is destroyed before them.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *offer = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
        if (!offer || !offer->isVisible() || !offer->findChild<QWidget *>("UINewUpdateDialog"))
            return;
        ++offers;
        auto *version = offer->findChild<QLabel *>("labelVersion");
        // Faults are collected, not checked with QCOMPARE, because that would return from the slot
        // alone and leave the offer open. The tags must appear as typed, hence the plain text
        // format.
        if (!version->text().startsWith("PlayerMivo <b>2.2</b> & co - ") || version->textFormat() != Qt::PlainText)
            faults << "version text: " + version->text();
        QPushButton *corner = offer->closeButton();
        if (corner->styleSheet() != inert.closeButton()->styleSheet())
            faults << "corner style: " + corner->styleSheet();
        QTest::mouseClick(corner, Qt::LeftButton);
        if (!offer->isVisible())
            faults << "the corner button closed the offer";
        // Closes the offer so that the window's event loop can go on. It is reached even after a
        // fault.
        offer->findChild<QPushButton *>("buttonCancel")->click();
    });
    poll.start();

    for (int opening = 1; opening <= 2; ++opening) {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        // Deletes the window at the end of each pass and after a failed check, so the next create
        // starts with no window.
        const auto closeWindow = qScopeGuard([] { ZMVMainWindow::deleteInstance(); });
        ZMVMainWindow *window = ZMVMainWindow::instance();
        window->fade(true); // the check runs when the fade-in ends
        QTRY_COMPARE_WITH_TIMEOUT(offers, opening, 10000);
        // The count rises while the offer is still open, so this waits until it has closed before
        // the results are read.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        QCOMPARE(store.receivedRequests("playerVersion").size(), opening);
        auto *config = window->findChild<ZMVPageConfiguration *>();
        QVERIFY(config);
        QCOMPARE(config->findChild<QLabel *>("labelNewVersion")->text(),
                 QStringLiteral("Une mise à jour est disponible !"));
        QVERIFY(config->findChild<QPushButton *>("buttonInstall")->isHidden());
    }
    poll.stop();
    // Two declined offers must leave nothing recorded for the shutdown.
    QCOMPARE(setting("hasToUpdate").toInt(), 0);
}

void TestSelfUpdate::shutdownStartsOnlyASignedInstaller_data()
{
    QTest::addColumn<QByteArray>("file");       // empty: no file at the recorded path
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("started");
    QByteArray tampered = installer;
    // Flips one bit and keeps the length, so neither the size nor the trailer gives the change
    // away.
    tampered[20] = char(tampered.at(20) ^ 0x20);
    QTest::newRow("signed installer") << installer << true << true;
    QTest::newRow("changed after the download") << tampered << true << false;
    QTest::newRow("file gone") << QByteArray() << true << false;
    // A valid file lies at the usual place and hasToUpdate is 1, but the empty path must be enough
    // to start nothing.
    QTest::newRow("nothing recorded") << installer << false << false;
}

void TestSelfUpdate::shutdownStartsOnlyASignedInstaller()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, recorded);
    QFETCH(bool, started);
    if (!file.isEmpty())
        QVERIFY(writeFile(installerPath(), file));
    setSetting("hasToUpdate", 1);
    setSetting("updatePath", recorded ? QDir::toNativeSeparators(installerPath()) : QString());

    // Gives the path when the recorded file passes the signature check and an empty string
    // otherwise. It clears the record in both cases, so an installer is tried once at most.
    const QString taken = ZMVUpdateInstaller::takeRecordedInstaller();
    QCOMPARE(taken, started ? installerPath() : QString());
    // Both keys are cleared on disk whatever happens next.
    QSettings onDisk(settingsFilePath(), QSettings::IniFormat);
    QCOMPARE(onDisk.value("hasToUpdate").toString(), QStringLiteral("0"));
    // The key stays in the file with an empty value; it is not removed.
    QVERIFY(onDisk.contains("updatePath"));
    QCOMPARE(onDisk.value("updatePath").toString(), QString());
    if (!started)
        QVERIFY(!ZMVUpdateInstaller::start(taken));
}

void TestSelfUpdate::shutdownStartsTheInstallerDetached()
{
    // A harmless installer of the test's own, in a folder whose name has a blank.
    KeyPair keys;
    // The settings now name the test's own key, so the small script signed below passes the
    // publisher check.
    setSetting("service/publisherKey", keys.publicHex());
    const QString marker = TestEnvironment::tmpDir() + "/installer ran";
    const QString path = TestEnvironment::tmpDir() + "/temp folder/update.sh";
    // The script writes its own path, $0, into the marker file. The "exit 0" keeps the shell from
    // running on into the binary trailer behind it.
    QVERIFY(writeFile(path, keys.sign("#!/bin/sh\nprintf '%s' \"$0\" > \"" + marker.toUtf8() + "\"\nexit 0\n")));
    setSetting("hasToUpdate", 1);
    setSetting("updatePath", QDir::toNativeSeparators(path));

    ZMVUpdateInstaller::launchRecorded();
    // The installer runs by itself, so the test polls for its trace. The shell creates the marker
    // empty before printf fills it, so the size is tested and not mere existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 5000);
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    // Equal only if the path with its blank arrived as one argument. printf adds no newline, so
    // nothing has to be trimmed.
    QCOMPARE(QString::fromUtf8(ran.readAll()), path);
    QCOMPARE(setting("hasToUpdate").toInt(), 0);
    QCOMPARE(setting("updatePath").toString(), QString());
}

// The tests create widgets and windows, so they need the full application object that this macro
// sets up.
QTEST_MAIN(TestSelfUpdate)
#include "tst_selfupdate.moc"

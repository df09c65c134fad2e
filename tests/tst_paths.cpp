// Folders, settings file, service settings, language table, file names, image cache.
#include <QtTest/QtTest>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlQuery>
#include <QUrl>

#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"

// Checks the path, settings, language table, file name and cache functions against real files. The
// tests share one settings file, one database file and the selected language, so a new test should
// set up its own starting state and put back what later tests rely on.
class TestPaths : public QObject
{
    Q_OBJECT

    static void writeServiceSetting(const QString &name, const QVariant &value)
    {
        // The functions under test read the settings file themselves, so the value has to be on
        // disk when this returns. An invalid QVariant removes the key, which is how a test asks
        // for the default.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("service"));
        if (value.isValid())
            settings.setValue(name, value);
        else
            settings.remove(name);
        settings.sync();
    }

    // QVERIFY returns only from this helper. If the file cannot be opened the test is marked as
    // failed, but the calling test goes on with its next line.
    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private slots:
    // Qt Test runs this first and skips all test functions if it fails. That matters because they
    // delete settings, database and cache files, which must not happen in a real user's folders.
    void initTestCase()
    {
        setSelectedLanguage(0);
        // Everything must land inside the test's private home.
        QVERIFY(userDataFolder().startsWith(TestEnvironment::tmpDir()));
        QVERIFY(documentsFolder().startsWith(TestEnvironment::tmpDir()));
    }

    void layout()
    {
        QCOMPARE(userDataFolder(), appDataFolder() + "/Zelvane/PlayerMivo");
        QCOMPARE(databasePath(), userDataFolder() + "/fr_FR/database.sqlite");
        QCOMPARE(settingsFilePath(), userDataFolder() + "/PlayerMivo.ini");
        QCOMPARE(videosRootFolder(), documentsFolder() + "/PlayerMivo");
        // The literal is split after the escape because "a" is a hexadecimal digit: written in one
        // piece, the compiler would read it as part of the escape.
        QCOMPARE(defaultVideoFolder(), videosRootFolder() + QString::fromUtf8("/Fran\xc3\xa7" "ais"));
        setSelectedLanguage(1);
        QCOMPARE(cacheFolder(), userDataFolder() + "/en_GB/cache");
        QCOMPARE(tempFolder(), userDataFolder() + "/en_GB/temp");
        QCOMPARE(defaultVideoFolder(), videosRootFolder() + "/English");
        // A sign-out goes back to the first row; an index that is no row reads as row 0.
        clearSignedInLogin();
        QCOMPARE(selectedLocale(), QStringLiteral("fr_FR"));
        // The table has rows 0 and 1 only, so 7 has no row of its own.
        setSelectedLanguage(7);
        QCOMPARE(selectedLocale(), QStringLiteral("fr_FR"));
        setSelectedLanguage(0);
    }

    void initCreatesFoldersAndDefaults()
    {
        // Starting without a file makes initFoldersAndSettings() write its defaults, which are
        // read back below.
        QFile::remove(settingsFilePath());
        initFoldersAndSettings();
        QCOMPARE(QDir(userDataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({ "en_GB", "fr_FR" }));
        for (const QString locale : { "en_GB", "fr_FR" }) {
            QVERIFY(QDir(userDataFolder() + "/" + locale + "/cache").exists());
            QVERIFY(QDir(userDataFolder() + "/" + locale + "/temp").exists());
        }
        QCOMPARE(QDir(videosRootFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({ "English", QString::fromUtf8("Fran\xc3\xa7" "ais") }));

        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("lastSelectedLang").toInt(), 0);
        QCOMPARE(settings.value("hasToUpdate").toInt(), 0);
        // value() gives an empty string for a missing key too, so contains() is needed to prove
        // that the key was written.
        QVERIFY(settings.contains("updatePath"));
        QCOMPARE(settings.value("updatePath").toString(), QString());
        const int expected = defaultInterfaceLanguage(QLocale::system());
        // The key is written only when the system language matches a table row. For another
        // language the result is -1 and the key must be absent.
        QCOMPARE(settings.contains("lastInterfaceLang"), expected >= 0);

        // Present values are kept.
        settings.setValue("lastSelectedLang", 1);
        settings.setValue("lastInterfaceLang", 1);
        // sync() writes the two changed values to disk before the second initialisation; the later
        // sync() picks up whatever that call wrote, so the comparison does not rest on old values.
        settings.sync();
        initFoldersAndSettings();
        settings.sync();
        QCOMPARE(settings.value("lastSelectedLang").toInt(), 1);
        QCOMPARE(settings.value("lastInterfaceLang").toInt(), 1);
    }

    // Each row gives the raw file content, whether a copy must be set aside, and the values that
    // must be readable afterwards. In the first row the good lines stand between junk lines and
    // have to survive, including the service group at the end. The line with a NUL byte is built
    // with an explicit length of 16, as the text would otherwise end at that byte.
    void damagedSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<int>("selectedLanguage");
        QTest::addColumn<int>("interfaceLanguage");
        QTest::addColumn<QString>("url");
        // The service address expected when nothing usable can be read from the file.
        const QString local = "http://127.0.0.1:8780";
        // Each junk line on its own would make the reader lose or garble the lines after it.
        QTest::newRow("junk lines") << QByteArray(
            "[General]\n"
            "lastSelectedLang=1\n"
            "junk \"opened and never closed\n"
            "hasToUpdate=@Variant(\\0\\0\\0\\x7f\\0zz)\n"
            "no equals sign here\n"
            "joined to the next line=\\\n"
            "lastInterfaceLang=1\n"
            "\x01\x02\xff\xfe binary=\x80\n")
            + QByteArray("nul\0in=the line\n", 16)
            + QByteArray("[service]\n"
                         "url=http://127.0.0.1:9000\n"
                         "apiKey=abc\n")
            << true << 1 << 1 << "http://127.0.0.1:9000";
        QByteArray noise(4096, Qt::Uninitialized);
        // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise << true << 0 << 0 << local;
        QTest::newRow("sound file") << QByteArray(
            "[General]\nhasToUpdate=0\nlastInterfaceLang=1\nlastSelectedLang=1\nupdatePath=\n"
            "\n[service]\nurl=http://127.0.0.1:9000\n")
            << false << 1 << 1 << "http://127.0.0.1:9000";
    }
    // Writes the row's content as the settings file, runs the initialisation on it, then checks
    // three things: the values that can be read, the number of files set aside, and the bytes of
    // either the copy or the untouched original.
    void damagedSettingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, setAside);
        QFETCH(int, selectedLanguage);
        QFETCH(int, interfaceLanguage);
        QFETCH(QString, url);
        QDir folder(userDataFolder());
        const QStringList asideFilter{ "PlayerMivo.ini.damaged-*" };
        // Copies left by an earlier row would spoil the count below, which expects exactly one or
        // none.
        for (const QString &old : folder.entryList(asideFilter, QDir::Files))
            QVERIFY(folder.remove(old));
        {
            // The enclosing block closes the file, so its content is flushed before the
            // initialisation opens it.
            QFile file(settingsFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }

        initFoldersAndSettings();

        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(settings.value("lastSelectedLang").toInt(), selectedLanguage);
        QCOMPARE(settings.value("hasToUpdate").toInt(), 0);
        if (interfaceLanguage == 1 || defaultInterfaceLanguage(QLocale::system()) >= 0)
            QCOMPARE(::storedInterfaceLanguage(), interfaceLanguage);
        QCOMPARE(serviceUrl(), url);
        // Only rows with a service address of their own get here. The junk row carries a key,
        // which must be read back; the sound file has none and must give the built-in default.
        if (url != "http://127.0.0.1:8780")
            QCOMPARE(apiKey(), content.contains("apiKey") ? QString("abc") : QString("9bf9f1bafa1a3b17e3c1b6ca68bc15b2"));

        const QStringList asides = folder.entryList(asideFilter, QDir::Files);
        QCOMPARE(asides.size(), setAside ? 1 : 0);
        if (setAside) {
            // The file as it was, byte for byte.
            QFile aside(folder.filePath(asides.first()));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QVERIFY(aside.readAll() == content);
        } else {
            // A sound file whose keys are all there is not written at all.
            QFile file(settingsFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
        // Leaves a fresh default file for the tests that follow.
        QFile::remove(settingsFilePath());
        initFoldersAndSettings();
    }

    // Only the language part of the locale counts: fr_CA gives the same row as fr_FR, and en_US
    // the same as en_GB. A language without a row gives -1.
    void interfaceLanguageDefault_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("expected");
        QTest::newRow("French") << "fr_FR" << 0;
        QTest::newRow("Canadian French") << "fr_CA" << 0;
        QTest::newRow("British English") << "en_GB" << 1;
        QTest::newRow("American English") << "en_US" << 1;
        QTest::newRow("German: key left out") << "de_DE" << -1;
        QTest::newRow("C locale: key left out") << "C" << -1;
    }
    void interfaceLanguageDefault()
    {
        QFETCH(QString, locale);
        QFETCH(int, expected);
        QCOMPARE(defaultInterfaceLanguage(QLocale(locale)), expected);
    }

    // Whatever does not name an existing row reads as 0, be it missing, not a number, negative or
    // past the last row.
    void storedInterfaceLanguage_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("English") << QVariant("1") << 1;
        QTest::newRow("French") << QVariant("0") << 0;
        QTest::newRow("not a number") << QVariant("english") << 0;
        QTest::newRow("no such row") << QVariant("2") << 0;
        QTest::newRow("negative") << QVariant("-1") << 0;
    }
    void storedInterfaceLanguage()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        {
            // The block destroys the QSettings object, which writes the change out before the
            // value is read.
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            if (value.isValid())
                settings.setValue("lastInterfaceLang", value);
            else
                settings.remove("lastInterfaceLang");
        }
        // The leading :: is required: this test slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::storedInterfaceLanguage(), expected);
    }

    void serviceDefaultsStayOnLoopback()
    {
        QFile::remove(settingsFilePath());
        // The table's addresses are built from the service settings, so it has to be rebuilt after
        // the settings file is removed.
        reloadLanguageTable();
        QCOMPARE(serviceUrl(), QStringLiteral("http://127.0.0.1:8780"));
        QCOMPARE(apiKey(), QStringLiteral("9bf9f1bafa1a3b17e3c1b6ca68bc15b2"));
        QCOMPARE(probePort(), 8780);
        QCOMPARE(publisherKey(), QString());
        QCOMPARE(refusedEmailDomains().size(), 27);
        QCOMPARE(serviceSetting("probeHost").toString(), QStringLiteral("127.0.0.1"));

        QStringList links = { serviceUrl(), storeSiteUrl(0), storeSiteUrl(1),
                              serviceSetting("shareUrl").toString() };
        // The table ends with a row whose qmFile is empty. The loop relies on that end row rather
        // than on a count.
        for (const ZMVLanguage *row = languageTable(); !row->qmFile.isEmpty(); ++row) {
            links << row->passwordRecoveryUrl << row->registrationUrl << row->homeUrl << row->facebookUrl
                  << row->twitterUrl << row->creditsUrl << row->termsUrl;
            QCOMPARE(row->probeHost, QStringLiteral("127.0.0.1"));
        }
        // Four single addresses plus seven from each of two rows make 18, which proves that the
        // loop visited both languages and nothing more.
        QCOMPARE(links.size(), 4 + 2 * 7);
        for (const QString &link : links)
            QVERIFY2(QUrl(link).host() == QLatin1String("127.0.0.1"), qPrintable(link));
    }

    // The values are chosen to show clean-up and reach as well: the final slash of the address and
    // the blanks around the key are dropped, siteEn changes row 1 while row 0 keeps the default
    // site, and socialSecond changes the Twitter address of both rows.
    void serviceSettingsOverride()
    {
        writeServiceSetting("url", "http://127.0.0.1:9999/");
        writeServiceSetting("siteEn", "http://127.0.0.2:81");
        writeServiceSetting("socialSecond", "http://127.0.0.3");
        writeServiceSetting("refusedEmailDomains", QStringList({ "a.example", "b.example" }));
        writeServiceSetting("publisherKey", " 00ff ");
        reloadLanguageTable();
        QCOMPARE(serviceUrl(), QStringLiteral("http://127.0.0.1:9999"));
        QCOMPARE(refusedEmailDomains(), QStringList({ "a.example", "b.example" }));
        QCOMPARE(publisherKey(), QStringLiteral("00ff"));

        const ZMVLanguage *table = languageTable();
        QCOMPARE(table[1].homeUrl, QStringLiteral("http://127.0.0.2:81/desktop/home"));
        QCOMPARE(table[1].termsUrl, QStringLiteral("http://127.0.0.2:81/conditions-d-utilisation.html"));
        QCOMPARE(table[0].creditsUrl, QStringLiteral("http://127.0.0.1:8780/credits.html"));
        QCOMPARE(table[0].twitterUrl, QStringLiteral("http://127.0.0.3/#!/mivofr"));
        QCOMPARE(table[1].twitterUrl, QStringLiteral("http://127.0.0.3/#!/mivoen"));
        // Index 2 is the end row and must stay empty after a rebuild, or loops over the table
        // would run past it.
        QCOMPARE(table[2].qmFile, QString());
        QCOMPARE(int(table[2].siteId), 0);

        QFile::remove(settingsFilePath());
        reloadLanguageTable();
    }

    // A port has to be a number from 1 to 65535. Text, an empty value, 70000 and 0 all fall back
    // to 8780, the port of the default service address.
    void probePortSetting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QVariant("8053") << 8053;
        QTest::newRow("not a number") << QVariant("dns") << 8780;
        QTest::newRow("empty") << QVariant("") << 8780;
        QTest::newRow("out of range") << QVariant("70000") << 8780;
        QTest::newRow("zero") << QVariant("0") << 8780;
    }
    void probePortSetting()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        writeServiceSetting("probePort", value);
        QCOMPARE(probePort(), expected);
        // Removes the key again, so the next row does not start with this one's port.
        writeServiceSetting("probePort", QVariant());
    }

    // Without probe settings the probe tries the web service's own address.
    void probeDefaultsFollowServiceUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("probeHostSetting");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("https without port") << "https://127.0.0.2" << "" << "127.0.0.2" << 443;
        QTest::newRow("http without port") << "http://127.0.0.3/" << "" << "127.0.0.3" << 80;
        QTest::newRow("explicit port") << "https://127.0.0.4:9443" << "" << "127.0.0.4" << 9443;
        // Host and port fall back separately: the host comes from its own setting, while port 81
        // is still taken from the service address.
        QTest::newRow("host setting wins") << "http://127.0.0.5:81" << "127.0.0.9" << "127.0.0.9" << 81;
    }
    void probeDefaultsFollowServiceUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, probeHostSetting);
        QFETCH(QString, host);
        QFETCH(int, port);
        writeServiceSetting("url", url);
        // An empty column means that the key is absent, not that it holds an empty string.
        writeServiceSetting("probeHost", probeHostSetting.isEmpty() ? QVariant() : QVariant(probeHostSetting));
        reloadLanguageTable();
        QCOMPARE(probeHost(), host);
        QCOMPARE(probePort(), port);
        QFile::remove(settingsFilePath());
        reloadLanguageTable();
    }

    // Signs are removed first and blanks reduced afterwards: "Photo : retouche" loses its colon,
    // and the two blanks left become one. Each pair of blanks becomes one in a single pass, so
    // three give 1 + 1 = 2 and four also give 2. The result is not trimmed, as the trailing blank
    // of "Pourquoi " shows.
    void sanitize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon between words") << "Photo : retouche" << "Photo retouche";
        QTest::newRow("every removed sign") << "a|<>?!:/\\*'\"`b" << "ab";
        QTest::newRow("U+0092") << QString("a") + QChar(0x92) + "b" << "ab";
        QTest::newRow("three blanks") << "a   b" << "a  b";
        QTest::newRow("four blanks") << "a    b" << "a  b";
        // The e with an acute accent is within Latin-1 and stays, while the euro sign is outside
        // it and is dropped. The empty literal keeps the digit 5 out of the escape before it.
        QTest::newRow("outside latin-1") << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac""5") << QString::fromUtf8("caf\xc3\xa9 5");
        QTest::newRow("trailing question mark") << "Pourquoi ?" << "Pourquoi ";
        QTest::newRow("kept signs") << "Cours n.1 - (v2) & co_3" << "Cours n.1 - (v2) & co_3";
        QTest::newRow("parent folder") << ".." << "";
        // Without its slashes the name can no longer lead to another folder, so the dots may stay;
        // a name that is just ".." becomes empty.
        QTest::newRow("path climbing") << "../../etc" << "....etc";
    }
    void sanitize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeFileName(text), expected);
    }

    // An offset of -1 stands for a stored time of 0, meaning never flushed. An offset of -60 puts
    // the last flush a minute ahead of now, which must not count as due.
    void flushCache_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<qint64>("lastFlushOffset");   // seconds before now
        QTest::addColumn<bool>("flushed");
        QTest::newRow("never flushed") << true << qint64(-1) << true;
        QTest::newRow("eight days ago") << true << qint64(8 * 86400) << true;
        QTest::newRow("one hour ago") << true << qint64(3600) << false;
        QTest::newRow("in the future") << true << qint64(-60) << false;
        QTest::newRow("offline") << false << qint64(-1) << false;
    }
    void flushCache()
    {
        QFETCH(bool, online);
        QFETCH(qint64, lastFlushOffset);
        QFETCH(bool, flushed);
        initFoldersAndSettings();
        QFile::remove(databasePath());
        QVERIFY(openDatabase());
        // Taken before the flush, so a time stored by the flush can only be equal or later.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 lastFlush = lastFlushOffset == -1 ? 0 : now - lastFlushOffset;
        {
            // The block releases the mutex and ends the query before flushCacheIfDue() works on
            // the same database.
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query = databaseQuery();
            query.prepare("UPDATE player_config SET last_flush = :t");
            query.bindValue(":t", lastFlush);
            QVERIFY(query.exec());
        }
        touch(cacheFolder() + "/image.png");
        // A flush deletes the files directly in the cache folder and leaves subfolders alone, so
        // the file in sub must remain in each case.
        QDir(cacheFolder()).mkpath("sub");
        touch(cacheFolder() + "/sub/kept.png");

        flushCacheIfDue(online);

        QCOMPARE(QFile::exists(cacheFolder() + "/image.png"), !flushed);
        QVERIFY(QFile::exists(cacheFolder() + "/sub/kept.png"));
        QSqlQuery query = execIfOpen("SELECT last_flush FROM player_config");
        QVERIFY(query.next());
        if (flushed)
            QVERIFY(query.value(0).toLongLong() >= now);
        else
            QCOMPARE(query.value(0).toLongLong(), lastFlush);
        // Assigning an empty query releases the statement, which would otherwise still be using
        // the connection when the database is closed.
        query = QSqlQuery();
        closeDatabase();
        // Removes the kept files as well, so each row starts with an empty cache.
        QDir(cacheFolder()).removeRecursively();
    }

    void flushWithoutConfigRowDoesNothing()
    {
        initFoldersAndSettings();
        QVERIFY(openDatabase());
        execIfOpen("DELETE FROM player_config");
        touch(cacheFolder() + "/image.png");
        flushCacheIfDue(true);
        QVERIFY(QFile::exists(cacheFolder() + "/image.png"));
        closeDatabase();
        // The configuration row is gone from this file, so it is deleted rather than left for a
        // later test.
        QFile::remove(databasePath());
    }

    void videoFolderOfUser()
    {
        initFoldersAndSettings();
        QFile::remove(databasePath());
        QVERIFY(openDatabase());
        {
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query = databaseQuery();
            QVERIFY(query.exec("INSERT INTO configurations (path_videos) VALUES ('')"));
            // The user row refers to its configuration by id, so the configuration is inserted
            // first and its new id bound below.
            const qint64 configuration = query.lastInsertId().toLongLong();
            query.prepare("INSERT INTO users (login, id_zel_user, id_configuration) VALUES ('bob', :id, :c)");
            query.bindValue(":id", "USER1");
            query.bindValue(":c", configuration);
            QVERIFY(query.exec());
        }
        // No row for the user: the language's default folder.
        QCOMPARE(videoFolderOf("NOBODY"), defaultVideoFolder());
        // For an unknown user the call must fail before it creates the folder, so both the result
        // and the disk are checked.
        QVERIFY(!setVideoFolderOf("NOBODY", TestEnvironment::tmpDir() + "/never"));
        QVERIFY(!QDir(TestEnvironment::tmpDir() + "/never").exists());
        // A row: its path as stored, even empty.
        QCOMPARE(videoFolderOf("USER1"), QString());
        const QString chosen = TestEnvironment::tmpDir() + "/vid\xc3\xa9os/bob";
        QVERIFY(setVideoFolderOf("USER1", chosen));
        // Neither "vidéos" nor "bob" is created by this test, so the call has to make the whole
        // path, accented name included.
        QVERIFY(QDir(chosen).exists());
        QCOMPARE(videoFolderOf("USER1"), chosen);
        // The user id is a bound value, not statement text.
        QCOMPARE(videoFolderOf("x' OR '1'='1"), defaultVideoFolder());
        closeDatabase();
    }
};

// Nothing here needs a window, so the tests run under QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"

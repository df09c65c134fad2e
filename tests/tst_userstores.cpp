// The stores behind the pages: the configuration row of each user, the kept
// sign-in, bookmarks and the questions-and-answers cache, on a real database
// holding two users.
#include <QtTest/QtTest>
#include <QDir>
#include <QFile>

#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "ZMVBookmarkStore.h"
#include "ZMVDatabase.h"
#include "ZMVFaqCache.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVRememberedSignIn.h"
#include "ZMVUserConfiguration.h"

class TestUserStores : public QObject
{
    Q_OBJECT

    // A `users` row with its own configuration row; returns the configuration's row id.
    static qint64 addUser(const QString &login, const QString &userId, const QString &password)
    {
        if (!TestDatabase::exec("INSERT INTO configurations (path_videos) VALUES ('')"))
            return -1;
        const qint64 configuration = TestDatabase::scalar("SELECT max(rowid) FROM configurations").toLongLong();
        if (!TestDatabase::exec("INSERT INTO users (login, password, id_zel_user, id_configuration) VALUES (?, ?, ?, ?)",
                                { login, password, userId, configuration }))
            return -1;
        return configuration;
    }

private slots:
    void init()
    {
        setSelectedLanguage(0);
        initFoldersAndSettings();
        closeDatabase();
        QFile::remove(databasePath());
        QVERIFY(openDatabase());
        QVERIFY(addUser("alice", "ALICE", "alice-stored") > 0);
        QVERIFY(addUser("bob", "BOB", "bob-stored") > 0);
    }

    void cleanup()
    {
        closeDatabase();
    }

    // Whatever one user changes stays in that user's row; an unknown user
    // reads nothing, writes nothing and is never offered the import.
    void valuesStayWithTheirUser()
    {
        const ZMVUserConfiguration alice(QStringLiteral("ALICE"));
        const ZMVUserConfiguration bob(QStringLiteral("BOB"));
        const QString folder = TestEnvironment::tmpDir() + QStringLiteral("/vid\u00e9os/alice");

        ZMVUserConfiguration::Proxy proxy;
        proxy.enabled = true;
        proxy.authentication = true;
        proxy.protocol = 1;
        proxy.server = QStringLiteral("127.0.0.1");
        proxy.port = 8080;
        proxy.user = QStringLiteral("proxy-user");
        proxy.password = QStringLiteral("s3cret");

        QVERIFY(alice.setVolume(35));
        QVERIFY(alice.setNotificationMask(5));
        QVERIFY(alice.setVideoFolder(folder));
        QVERIFY(alice.setProxy(proxy));
        QVERIFY(!alice.alreadyImported());
        QVERIFY(alice.markImported());

        QCOMPARE(alice.volume(), std::optional<int>(35));
        QCOMPARE(alice.notificationMask(), std::optional<int>(5));
        QCOMPARE(alice.videoFolder(), std::optional<QString>(QDir::toNativeSeparators(folder)));
        QVERIFY(alice.alreadyImported());
        const auto read = alice.proxy();
        QVERIFY(read);
        QVERIFY(read->enabled && read->authentication);
        QCOMPARE(read->protocol, 1);
        QCOMPARE(read->server, proxy.server);
        QCOMPARE(read->port, proxy.port);
        QCOMPARE(read->user, proxy.user);
        QCOMPARE(read->password, proxy.password);
        // The row keeps the proxy password protected, never in clear.
        const QString stored = TestDatabase::scalar(
            "SELECT password_proxy FROM configurations WHERE rowid = (SELECT id_configuration FROM users WHERE id_zel_user = 'ALICE')").toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(proxy.password));

        // The other user's row keeps the schema's defaults.
        QCOMPARE(bob.volume(), std::optional<int>(100));
        QCOMPARE(bob.notificationMask(), std::optional<int>(802));
        QCOMPARE(bob.videoFolder(), std::optional<QString>(QString()));
        QVERIFY(!bob.alreadyImported());
        QVERIFY(!bob.proxy()->enabled);
        QCOMPARE(bob.proxy()->server, QString());

        // A user without a row, also one whose id looks like statement text.
        for (const QString &id : { QStringLiteral("NOBODY"), QStringLiteral("x' OR '1'='1") }) {
            const ZMVUserConfiguration nobody(id);
            QVERIFY(!nobody.volume());
            QVERIFY(!nobody.proxy());
            QVERIFY(!nobody.videoFolder());
            QVERIFY(nobody.alreadyImported());
            QVERIFY(!nobody.setVolume(1));
            QVERIFY(!nobody.setProxy(proxy));
            QVERIFY(!nobody.markImported());
        }
        QCOMPARE(TestDatabase::scalar("SELECT count(*) FROM configurations WHERE volume = 1").toInt(), 0);
        QCOMPARE(TestDatabase::scalar("SELECT count(*) FROM configurations WHERE need_proxy = 1").toInt(), 1);

        // No database: nothing read, nothing written.
        closeDatabase();
        QVERIFY(!alice.volume());
        QVERIFY(!alice.setVolume(50));
        QVERIFY(alice.alreadyImported());
    }

    // The sign-in's side: a new row with the proxy, then an update of it by row id.
    void rowsOfTheSignIn()
    {
        ZMVUserConfiguration::Proxy proxy;
        proxy.server = QStringLiteral("127.0.0.1");
        proxy.port = 3128;
        proxy.password = QStringLiteral("first");
        const QString folder = TestEnvironment::tmpDir() + QStringLiteral("/carol");
        const QVariant row = ZMVUserConfiguration::createRow(proxy, folder);
        QVERIFY(row.isValid());
        QCOMPARE(ZMVUserConfiguration::proxyOfRow(row)->password, QStringLiteral("first"));
        QCOMPARE(TestDatabase::scalar("SELECT path_videos FROM configurations WHERE rowid = ?", { row }).toString(),
                 QDir::toNativeSeparators(folder));

        proxy.enabled = true;
        proxy.port.reset();
        proxy.password = QStringLiteral("second");
        QVERIFY(ZMVUserConfiguration::setProxyOfRow(row, proxy));
        const auto read = ZMVUserConfiguration::proxyOfRow(row);
        QVERIFY(read->enabled);
        QVERIFY(!read->port);
        QCOMPARE(read->password, QStringLiteral("second"));
        // The two users' rows are untouched.
        QCOMPARE(TestDatabase::scalar("SELECT count(*) FROM configurations WHERE need_proxy = 1").toInt(), 1);
        QVERIFY(!ZMVUserConfiguration::proxyOfRow(QVariant(qint64(9999))));
        QVERIFY(!ZMVUserConfiguration::setProxyOfRow(QVariant(qint64(9999)), proxy));
    }

    // The kept sign-in copies the password of the user it keeps, and answers
    // for that user only.
    void keptSignInBelongsToOneUser()
    {
        QVERIFY(ZMVRememberedSignIn::remember(QStringLiteral("BOB"), QStringLiteral("bob")));
        QCOMPARE(TestDatabase::scalar("SELECT last_password FROM player_config").toString(), QStringLiteral("bob-stored"));
        QCOMPARE(TestDatabase::scalar("SELECT last_login FROM player_config").toString(), QStringLiteral("bob"));
        QVERIFY(ZMVRememberedSignIn::isRemembered(QStringLiteral("BOB")));
        QVERIFY(!ZMVRememberedSignIn::isRemembered(QStringLiteral("ALICE")));

        QVERIFY(ZMVRememberedSignIn::forget());
        QVERIFY(!ZMVRememberedSignIn::isRemembered(QStringLiteral("BOB")));
        QCOMPARE(TestDatabase::scalar("SELECT last_password FROM player_config").toString(), QString());
    }

    // Two bookmarks at one second: removing one by its name keeps the other,
    // and another video's bookmark at that second.
    void bookmarksAtTheSameSecond()
    {
        QVERIFY(ZMVBookmarkStore::add(7, 30, QStringLiteral("intro")));
        QVERIFY(ZMVBookmarkStore::add(7, 30, QStringLiteral("again")));
        QVERIFY(ZMVBookmarkStore::add(7, 10, QStringLiteral("start")));
        QVERIFY(ZMVBookmarkStore::add(8, 30, QStringLiteral("intro")));

        QVERIFY(ZMVBookmarkStore::remove(7, 30, QStringLiteral("again")));
        using Rows = QList<QPair<uint, QString>>;
        QCOMPARE(ZMVBookmarkStore::ofVideo(7), Rows({ { 10, QStringLiteral("start") }, { 30, QStringLiteral("intro") } }));
        QCOMPARE(ZMVBookmarkStore::ofVideo(8), Rows({ { 30, QStringLiteral("intro") } }));
    }

    // A new list replaces the kept one whole; one that cannot be written
    // leaves the kept one as it was.
    void faqReplacedWholeOrNotAtAll()
    {
        const auto entry = [](int id, const QString &question, const QString &answer) {
            return QVariant(QVariantMap{ { "id", id }, { "question", question }, { "answer", answer } });
        };
        QVERIFY(ZMVFaqCache::replace({ entry(1, "Q1", "A1"), entry(2, "Q2", ""), entry(3, "Q3", "A3") }));
        using Rows = QList<QPair<QString, QString>>;
        const Rows kept = { { "Q1", "A1" }, { "Q3", "A3" } };
        QCOMPARE(ZMVFaqCache::entries(), kept);

        QVERIFY(TestDatabase::exec("CREATE TRIGGER refuse BEFORE INSERT ON faq WHEN NEW.question = 'bad' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Database: keeping a question and its answer failed"));
        QVERIFY(!ZMVFaqCache::replace({ entry(4, "Q4", "A4"), entry(5, "bad", "A5") }));
        QCOMPARE(ZMVFaqCache::entries(), kept);
    }
};

QTEST_GUILESS_MAIN(TestUserStores)
#include "tst_userstores.moc"

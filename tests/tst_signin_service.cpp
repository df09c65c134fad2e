// The sign-in service against the local store service: online and offline
// sign-in, what is kept in the database, the service's refusals, account
// creation, remembered credentials and the proxy of an attempt.
#include <QtTest/QtTest>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>

#include "LocalStoreProcess.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVSecrets.h"
#include "ZMVSignInService.h"

namespace {
// Gives the number of rows, or -1 when the query fails, so that a missing table is not taken for
// an empty one. The name is pasted into the statement, so it has to be a literal of the tests. The
// query is declared after the lock and therefore goes away before the mutex is released.
int count(const QString &table)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    if (!query.exec("SELECT count(*) FROM `" + table + "`") || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Gives the first row as column name to value. A failed query and an empty result both give an
// empty map, whose values read as 0 or empty text, so a check for 0 or for an empty text does not
// prove by itself that the row exists.
QVariantMap row(const QString &sql)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QVariantMap values;
    if (query.exec(sql) && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            values.insert(query.record().fieldName(i), query.value(i));
    }
    return values;
}

// The proxy part keeps its default values; tests that need a proxy fill it in afterwards.
ZMVSignInForm form(const QString &identifier, const QString &password, bool rememberMe = false)
{
    ZMVSignInForm form;
    form.identifier = identifier;
    form.password = password;
    form.rememberMe = rememberMe;
    return form;
}

ZMVAccountForm account(const QString &email, const QString &password, const QString &pseudo)
{
    ZMVAccountForm account;
    account.email = email;
    account.password = password;
    account.pseudo = pseudo;
    return account;
}
}

// What one attempt of a service ended with.
struct Outcome
{
    // Has to be made before the attempt: a form refused at once emits failed() inside the call,
    // and a spy set up later would miss it. It listens to one service, so after newService() a new
    // one is needed.
    explicit Outcome(ZMVSignInService *service)
        : signedIn(service, &ZMVSignInService::signedIn)
        , failed(service, &ZMVSignInService::failed)
        , created(service, &ZMVSignInService::accountCreated)
    {
    }
    // Any of the three signals ends an attempt, so waiting on this also stops at an unexpected
    // outcome, and the checks that follow then say which it was.
    bool ended() const { return !signedIn.isEmpty() || !failed.isEmpty() || !created.isEmpty(); }
    // The failure signal carries kind, title and description in this order, and the latest one
    // counts. The value -1 means that there was none, since 0 is a kind that a failure can really
    // have.
    int kind() const { return failed.isEmpty() ? -1 : failed.last().at(0).toInt(); }
    QString title() const { return failed.isEmpty() ? QString() : failed.last().at(1).toString(); }
    QString description() const { return failed.isEmpty() ? QString() : failed.last().at(2).toString(); }

    QSignalSpy signedIn;
    QSignalSpy failed;
    QSignalSpy created;
};

class SignInServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstAndSecondOnlineSignIn();
    void userRowRefusedLeavesNoConfiguration();
    void offlineSignIn();
    void refusalsNeverFallBackOffline_data();
    void refusalsNeverFallBackOffline();
    void unusableReplies_data();
    void unusableReplies();
    void formsRefusedBeforeAnyRequest_data();
    void formsRefusedBeforeAnyRequest();
    void accountCreationRefused_data();
    void accountCreationRefused();
    void accountCreated();
    void rememberMeAfterOnlineSignIn();
    void rememberedPerStoreLanguage();
    void proxyAppliedAtAttempt_data();
    void proxyAppliedAtAttempt();
    void serviceNotReachedSafely_data();
    void serviceNotReachedSafely();
    void offlineNoticePerIdentifier_data();
    void offlineNoticePerIdentifier();
    void unusableKeyFileKeepsPasswords();

private:
    void newService();
    void dropService();
    // Runs one sign-in to its end.
    void signIn(const ZMVSignInForm &form, Outcome &outcome);
    void signInOnce();

    // One process serves the tests in turn. offlineSignIn() stops it, and init() starts it again
    // when it is not running.
    LocalStoreProcess m_store;
    // Replaced through dropService() and newService() within a test, because a service that has
    // signed in refuses a further attempt.
    ZMVSignInService *m_service = nullptr;
};

void SignInServiceTest::initTestCase()
{
    initFoldersAndSettings();
    setSelectedLanguage(0);
}

void SignInServiceTest::init()
{
    // A QVERIFY that fails here makes QtTest skip the test function, so the tests may rely on a
    // running store.
    if (!m_store.isRunning())
        QVERIFY(m_store.start());
    // Several tests write another service address into the settings; this puts the store's address
    // back before a service is made.
    QVERIFY(m_store.writeClientSettings());
    QVERIFY(m_store.clear());
    QVERIFY(m_store.clearReceivedRequests());
    newService();
}

// The service is dropped before the database is closed, as its work may still use it. The
// application proxy belongs to the whole process, so without the reset a proxy set by one test
// would carry the requests of the next.
void SignInServiceTest::cleanup()
{
    dropService();
    ZMVHTTPRequest::clearCredentials();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    closeDatabase();
    // Every test starts from an empty database.
    QFile::remove(databasePath());
}

// Kind 0 stands for no message, so the database is open and usable. A file that is already there
// is opened as it is, which is how a test sees what an earlier service kept.
void SignInServiceTest::newService()
{
    m_service = new ZMVSignInService;
    QCOMPARE(m_service->openStoreDatabase().kind, 0);
}

// Ends what the program holds in memory about the sign-in, as a restart would: the service, then
// the purchase manager, then the tasks still running on the pool. The database stays open; a test
// that wants the values read from disk again also calls closeDatabase().
void SignInServiceTest::dropService()
{
    delete m_service;
    m_service = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
}

// For attempts that get started: the call is accepted, the service is busy until one of the
// signals arrives, and is free again afterwards. Forms that are refused at once return false and
// have to call the service directly. The outcome must listen to the current service.
void SignInServiceTest::signIn(const ZMVSignInForm &form, Outcome &outcome)
{
    QVERIFY(m_service->signIn(form));
    QVERIFY(m_service->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), 10000);
    QVERIFY(!m_service->isBusy());
}

// The demo user signs in once online, then the service is gone.
void SignInServiceTest::signInOnce()
{
    // Leaves one user and its configuration in the database, together with a fresh service that is
    // not signed in.
    Outcome outcome(m_service);
    signIn(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), outcome);
    QCOMPARE(outcome.signedIn.count(), 1);
    dropService();
    newService();
}

void SignInServiceTest::firstAndSecondOnlineSignIn()
{
    // The local database and the purchase manager hold the user number in scrambled form, so the
    // expected value goes through the same function.
    const QString userId = scrambleText("1001");
    // The spaces must be gone both in what is sent and in what is kept.
    ZMVSignInForm typed = form("  demo ", LocalStoreProcess::kDemoPassword);
    typed.proxy.server = "  127.0.0.1 ";
    typed.proxy.port = 8080;
    typed.proxy.user = "squid";
    typed.proxy.password = "proxy-secret-1";
    Outcome first(m_service);
    signIn(typed, first);

    QCOMPARE(first.signedIn.count(), 1);
    // The signal's argument tells online (true) from offline (false).
    QCOMPARE(first.signedIn.at(0).at(0).toBool(), true);
    QVERIFY(m_service->isSignedIn());
    QVERIFY(m_service->isOnline());

    // What was sent.
    const QJsonArray sent = m_store.receivedRequests("playerAuthenticate");
    // Checked before at(0) is used, and it also shows that one attempt makes one request.
    QCOMPARE(sent.size(), 1);
    const QJsonObject query = sent.at(0).toObject().value("query").toObject();
    QCOMPARE(query.value("version").toString(), QString("2.0.9.1"));
    QCOMPARE(query.value("locale").toString(), selectedLocale());
    QVERIFY(!query.value("system").toString().isEmpty());
    QCOMPARE(sent.at(0).toObject().value("user").toString(), QString("demo"));

    // What was kept.
    QCOMPARE(count("users"), 1);
    QCOMPARE(count("configurations"), 1);
    QVariantMap user = row("SELECT * FROM users");
    QCOMPARE(user.value("login").toString(), QString("demo"));
    QCOMPARE(user.value("email").toString(), QString(LocalStoreProcess::kDemoEmail));
    QCOMPARE(user.value("id_zel_user").toString(), userId);
    const QString firstSession = user.value("session").toString();
    // The session is chosen by the store, so it is compared with the store's own list instead of a
    // fixed text.
    QVERIFY(m_store.sessionsOf("demo").contains(firstSession));
    // Two checks belong together here: the column does not hold the typed text, and undoing the
    // protection gives exactly that text back.
    QVERIFY(user.value("password").toString() != LocalStoreProcess::kDemoPassword);
    QCOMPARE(unprotectSecret(user.value("password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QVariantMap configuration = row("SELECT * FROM configurations");
    QCOMPARE(configuration.value("server_proxy").toString(), QString("127.0.0.1"));
    QCOMPARE(configuration.value("port_proxy").toInt(), 8080);
    QCOMPARE(configuration.value("username_proxy").toString(), QString("squid"));
    QCOMPARE(unprotectSecret(configuration.value("password_proxy").toString()), QString("proxy-secret-1"));
    // The proxy was filled in but not switched on. Its values are kept all the same, and the
    // switch is kept separately as 0.
    QCOMPARE(configuration.value("need_proxy").toInt(), 0);
    const QString videos = configuration.value("path_videos").toString();
    // The videos go into a subfolder named after the login, and the sign-in creates that folder as
    // well.
    QCOMPARE(videos, QDir::toNativeSeparators(defaultVideoFolder() + "/demo"));
    QVERIFY(QFileInfo(videos).isDir());
    // The user row points to its configuration by row number, so the two rows must belong together
    // and not merely both exist.
    QCOMPARE(user.value("id_configuration").toLongLong(),
             row("SELECT rowid FROM configurations").value("rowid").toLongLong());

    QCOMPARE(signedInLogin(), QString("demo"));
    QCOMPARE(ZMVPurchaseVideoManager::currentUserId(), userId);
    QCOMPARE(ZMVPurchaseVideoManager::instance()->session(), firstSession);
    QCOMPARE(ZMVPurchaseVideoManager::instance()->pseudo(), QString("demo"));
    QCOMPARE(ZMVPurchaseVideoManager::instance()->credits(), QString("500"));

    // No password in clear anywhere in the database file.
    {
        // The whole file is searched, not just the known columns, so a copy left anywhere in it
        // would be found. The block closes the file again before the sign-in below writes to the
        // database.
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(LocalStoreProcess::kDemoPassword));
        QVERIFY(!bytes.contains("proxy-secret-1"));
    }

    // One attempt per service once signed in.
    QVERIFY(!m_service->signIn(form("demo", LocalStoreProcess::kDemoPassword)));

    // Second sign-in of the same user: no new row, updated values.
    dropService();
    newService();
    // Written with a capital on purpose: the row of the first sign-in has to be found whatever the
    // letter case, and its login must stay as it was first stored.
    typed = form("Demo", LocalStoreProcess::kDemoPassword);
    typed.proxy.server = "127.0.0.2";
    typed.proxy.port = 1080;
    typed.proxy.protocol = 1;
    typed.proxy.password = "proxy-secret-2";
    Outcome second(m_service);
    signIn(typed, second);
    QCOMPARE(second.signedIn.count(), 1);
    QCOMPARE(count("users"), 1);
    QCOMPARE(count("configurations"), 1);
    user = row("SELECT * FROM users");
    // Each online sign-in brings a new session, and the kept one has to follow, or the next
    // requests would use the old one.
    QVERIFY(user.value("session").toString() != firstSession);
    QVERIFY(m_store.sessionsOf("demo").contains(user.value("session").toString()));
    QCOMPARE(unprotectSecret(user.value("password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QCOMPARE(user.value("login").toString(), QString("demo"));
    configuration = row("SELECT * FROM configurations");
    QCOMPARE(configuration.value("server_proxy").toString(), QString("127.0.0.2"));
    QCOMPARE(configuration.value("port_proxy").toInt(), 1080);
    QCOMPARE(configuration.value("id_protocol_proxy").toInt(), 1);
    QCOMPARE(unprotectSecret(configuration.value("password_proxy").toString()), QString("proxy-secret-2"));
    // The proxy values are replaced by the new ones, while the video folder chosen at the first
    // sign-in stays.
    QCOMPARE(configuration.value("path_videos").toString(), videos);
}

// A user row the database refuses takes the new configuration row with it;
// the online sign-in itself goes on.
void SignInServiceTest::userRowRefusedLeavesNoConfiguration()
{
    {
        // The block gives the mutex back before the sign-in starts, since the service needs the
        // database too.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        // The trigger aborts each insert into the users table. The configuration row belongs to
        // the same piece of work and has to be undone with it, or rows without a user would pile
        // up. The trigger disappears with the database file in cleanup().
        QVERIFY(query.exec("CREATE TRIGGER refuse_users BEFORE INSERT ON users "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    Outcome outcome(m_service);
    signIn(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), outcome);
    QCOMPARE(outcome.signedIn.count(), 1);
    QVERIFY(m_service->isOnline());
    // count() would give -1 for a failed query, so 0 really means an empty table here.
    QCOMPARE(count("users"), 0);
    QCOMPARE(count("configurations"), 0);
}

void SignInServiceTest::offlineSignIn()
{
    struct Case
    {
        const char *identifier;
        const char *password;
        bool accepted;
    };
    // Login and e-mail are matched without regard to letter case, the password exactly. The last
    // two rows would be accepted if the typed text became part of the SQL statement.
    const Case cases[] = {
        { "demo", "demo1234", true },
        { "DeMo", "demo1234", true },
        { "Demo@LocalStore.TEST", "demo1234", true },
        { "demo", "demo12345", false },
        { "demo", "DEMO1234", false },
        { "nobody", "demo1234", false },
        { "demo' OR '1'='1", "x' OR '1'='1", false },
        { "demo", "' OR 1=1 --", false },
    };

    // The user has to be stored while the store still answers, so this comes before stop().
    signInOnce();
    m_store.stop();

    for (const Case &c : cases) {
        const QByteArray label = QByteArray(c.identifier) + " / " + c.password;
        Outcome outcome(m_service);
        signIn(form(c.identifier, c.password), outcome);
        // The label names the pair that failed, as the loop would otherwise report the same place
        // for each case.
        QVERIFY2(m_service->isSignedIn() == c.accepted, label);
        QVERIFY(!m_service->isOnline());
        if (c.accepted) {
            QCOMPARE(outcome.signedIn.count(), 1);
            QCOMPARE(outcome.signedIn.at(0).at(0).toBool(), false);
            QCOMPARE(ZMVPurchaseVideoManager::currentUserId(), scrambleText("1001"));
            QCOMPARE(ZMVPurchaseVideoManager::instance()->pseudo(), QString("demo"));
            // No service can be asked, so the credits shown are those kept at the last online
            // sign-in.
            QCOMPARE(ZMVPurchaseVideoManager::instance()->credits(),
                     row("SELECT credits FROM users").value("credits").toString());
            QCOMPARE(signedInLogin(), QString("demo"));
        } else {
            // A wrong password and an unknown user get the same message, which speaks of the
            // connection: without the service, a user not found here may still exist there.
            QCOMPARE(outcome.kind(), 4);
            QCOMPARE(outcome.title(), QString("Nous ne parvenons pas à vous identifier."));
            QCOMPARE(outcome.description(), QString("Votre accès internet est-il fonctionnel ?"));
        }
        // An offline attempt, accepted or not, adds no user.
        QCOMPARE(count("users"), 1);
        // An accepted attempt uses up its service, so each case starts with a new one on the same
        // database.
        dropService();
        newService();
    }
}

void SignInServiceTest::refusalsNeverFallBackOffline_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("401") << 401 << 3 << "Vos identifiants sont-ils corrects ?";
    QTest::newRow("503") << 503 << 3 << "Cette langue n'est pas encore disponible.";
    // Kind 0 marks the row in which no failure is expected: the test then checks for an offline
    // sign-in instead of a message.
    QTest::newRow("500") << 500 << 0 << "";
}

void SignInServiceTest::refusalsNeverFallBackOffline()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QString, description);

    // The user is known here with this very password.
    signInOnce();
    // Just the next sign-in request gets the forced status. It is set after signInOnce(), which
    // would otherwise use it up.
    QVERIFY(m_store.forceStatus("playerAuthenticate", status, 1));
    Outcome outcome(m_service);
    signIn(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), outcome);
    if (kind == 0) {
        // Any other failure: the local users are tried.
        QVERIFY(m_service->isSignedIn());
        QVERIFY(!m_service->isOnline());
        return;
    }
    // With 401 and 503 the service did answer and said no. The matching local password must not
    // overrule that answer.
    QVERIFY(!m_service->isSignedIn());
    QCOMPARE(outcome.kind(), kind);
    QCOMPARE(outcome.title(), QString("Nous ne parvenons pas à vous identifier."));
    QCOMPARE(outcome.description(), description);
}

void SignInServiceTest::unusableReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::newRow("no session") << QByteArray(R"({"status":"OK","User_model":{"id":7,"pseudo":"x","email":"y"}})") << 2;
    QTest::newRow("no e-mail") << QByteArray(R"({"status":"OK","session":"s","User_model":{"id":7,"pseudo":"x"}})") << 2;
    QTest::newRow("not JSON") << QByteArray("<html>proxy login</html>") << 2;
    // This reply has all the fields but reports that it is not OK. It ends in a failure of kind 0
    // without a title, unlike the three replies above, which cannot be used at all.
    QTest::newRow("status not OK") << QByteArray(R"({"status":"KO","session":"s","User_model":{"id":7,"pseudo":"x","email":"y"}})") << 0;
}

void SignInServiceTest::unusableReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    // The status is 200, so it is the body alone that decides, and it is sent once.
    QVERIFY(m_store.forceStatus("playerAuthenticate", 200, 1, body));
    Outcome outcome(m_service);
    signIn(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), outcome);
    QVERIFY(!m_service->isSignedIn());
    QCOMPARE(outcome.kind(), kind);
    // True for both groups at once: with kind 2 a title must be there, with kind 0 it must be
    // missing.
    QCOMPARE(outcome.title().isEmpty(), kind == 0);
    QCOMPARE(count("users"), 0);
}

void SignInServiceTest::formsRefusedBeforeAnyRequest_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("identifier");   // sign-in: identifier; creation: e-mail
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pseudo");
    QTest::addColumn<QString>("description");
    const QString missing = "Veuillez renseigner tous les champs.";
    QTest::newRow("no password") << false << "demo" << "" << "" << missing;
    QTest::newRow("blank identifier") << false << "   " << "pw" << "" << missing;
    QTest::newRow("creation, no pseudo") << true << "a@b.test" << "pw" << " " << missing;
    QTest::newRow("e-mail without @") << true << "demo.localstore.test" << "pw" << "neo" << "Adresse email non autorisée.";
    // value(0) gives an empty text for an empty list where at(0) would stop the program. The test
    // function then checks that the list has an entry, so the row cannot pass without a real
    // domain.
    QTest::newRow("refused domain") << true << "neo@" + refusedEmailDomains().value(0) << "pw" << "neo"
                                    << "Adresse email non autorisée.";
}

void SignInServiceTest::formsRefusedBeforeAnyRequest()
{
    QFETCH(bool, creation);
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, pseudo);
    QFETCH(QString, description);
    QVERIFY(refusedEmailDomains().size() >= 1);

    // The failure is emitted before signIn() or createAccount() returns false, so the outcome can
    // be read without waiting.
    Outcome outcome(m_service);
    if (creation)
        QVERIFY(!m_service->createAccount(account(identifier, password, pseudo)));
    else
        QVERIFY(!m_service->signIn(form(identifier, password)));
    QCOMPARE(outcome.failed.count(), 1);
    QCOMPARE(outcome.kind(), 5);
    QCOMPARE(outcome.description(), description);
    QVERIFY(!m_service->isBusy());
    // A request sent by mistake would go out through the event loop. This short wait gives it time
    // to arrive before the store is asked what it received.
    QTest::qWait(50);
    QCOMPARE(m_store.receivedRequests().size(), 0);
}

void SignInServiceTest::accountCreationRefused_data()
{
    QTest::addColumn<QString>("pseudo");
    QTest::addColumn<QByteArray>("forcedBody");
    QTest::addColumn<int>("kind");
    // An empty body means that nothing is forced: the store itself refuses the pseudo, which its
    // demo user already has. The other two rows force a refusal that gives no reason.
    QTest::newRow("pseudo taken") << "demo" << QByteArray() << 6;
    QTest::newRow("400 without errors") << "neo" << QByteArray(R"({"status":"ERROR"})") << 2;
    QTest::newRow("400 with an empty list") << "neo" << QByteArray(R"({"errors":[]})") << 2;
}

void SignInServiceTest::accountCreationRefused()
{
    QFETCH(QString, pseudo);
    QFETCH(QByteArray, forcedBody);
    QFETCH(int, kind);
    if (!forcedBody.isEmpty())
        QVERIFY(m_store.forceStatus("playerRegister", 400, 1, forcedBody));

    Outcome outcome(m_service);
    // The attempt is started although it will be refused, because only the service can tell that a
    // pseudo is taken.
    QVERIFY(m_service->createAccount(account("neo@mail.test", "neo-password", pseudo)));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), 10000);
    QVERIFY(!m_service->isSignedIn());
    QVERIFY(outcome.created.isEmpty());
    QCOMPARE(outcome.kind(), kind);
    QCOMPARE(outcome.title(), QString("Une erreur est survenue lors de la création."));
    const QString desc = outcome.description();
    if (kind == 6) {
        // The description is built from the store's own words, which may or may not end in a full
        // stop; the result has to end in exactly one.
        QVERIFY(desc.endsWith('.'));
        QVERIFY(!desc.endsWith(".."));
        // The wording belongs to the store, so it is enough that the text mentions the name or the
        // word for it.
        QVERIFY2(desc.contains("demo", Qt::CaseInsensitive) || desc.contains("pseudo", Qt::CaseInsensitive),
                 qPrintable(desc));
    } else {
        QCOMPARE(desc, QString("Réessayez de vous connecter plus tard."));
    }
}

void SignInServiceTest::accountCreated()
{
    // Credentials of an earlier attempt are never sent with a creation.
    ZMVHTTPRequest::setLogin("demo");
    // These are process-wide values that a sign-in leaves behind. The request below must still
    // carry no authorization header.
    ZMVHTTPRequest::setPassword("demo1234");
    Outcome outcome(m_service);
    QVERIFY(m_service->createAccount(account(" neo@mail.test ", "neo & co+1", " Neo")));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), 10000);

    const QJsonArray created = m_store.receivedRequests("playerRegister");
    QCOMPARE(created.size(), 1);
    const QJsonObject request = created.at(0).toObject();
    QVERIFY(!request.value("headers").toObject().contains("authorization"));
    QCOMPARE(request.value("form").toObject().value("email").toString(), QString("neo@mail.test"));
    QCOMPARE(request.value("form").toObject().value("pseudo").toString(), QString("Neo"));
    // The password arrives with its space, ampersand and plus sign intact, so the form was encoded
    // properly, and unlike the other two fields it was given without outer spaces.
    QCOMPARE(request.value("form").toObject().value("password").toString(), QString("neo & co+1"));
    // A creation sends the language of the interface, while a sign-in sends the locale of the
    // selected store.
    QCOMPARE(request.value("query").toObject().value("lang").toString(), interfaceLocale());

    // The account exists; signing it in is the next attempt's work.
    QCOMPARE(outcome.created.count(), 1);
    // The signal hands over the trimmed pseudo and the password, which is what the caller needs to
    // start the sign-in itself.
    QCOMPARE(outcome.created.at(0).at(0).toString(), QString("Neo"));
    QCOMPARE(outcome.created.at(0).at(1).toString(), QString("neo & co+1"));
    QVERIFY(!m_service->isSignedIn());
    QVERIFY(!m_service->isBusy());
    QCOMPARE(m_store.receivedRequests("playerAuthenticate").size(), 0);
    QCOMPARE(count("users"), 0);

    // This variable hides the test's helper of the same name, so the service is called directly
    // and the wait is written out.
    Outcome signIn(m_service);
    QVERIFY(m_service->signIn(form("Neo", "neo & co+1")));
    QTRY_VERIFY_WITH_TIMEOUT(signIn.ended(), 10000);
    QCOMPARE(signIn.signedIn.count(), 1);
    QCOMPARE(row("SELECT login FROM users").value("login").toString(), QString("Neo"));
    // The row keeps the pseudo as typed, but the name of the signed-in user and the video folder
    // are in lower case, so one user does not get two folders from two spellings.
    QCOMPARE(signedInLogin(), QString("neo"));
    QVERIFY(QFileInfo(defaultVideoFolder() + "/neo").isDir());
}

void SignInServiceTest::rememberMeAfterOnlineSignIn()
{
    // Signs in with the e-mail instead of the login. The remembered identifier must be the text as
    // typed, not the login found for it.
    ZMVSignInForm typed = form("Demo@localstore.test", LocalStoreProcess::kDemoPassword, true);
    // Proxy values are kept even while the proxy is off (it would be used at once).
    typed.proxy.authentication = true;
    typed.proxy.server = "127.0.0.1";
    typed.proxy.port = 8080;
    typed.proxy.user = "squid";
    typed.proxy.password = "proxy-secret";
    Outcome outcome(m_service);
    signIn(typed, outcome);
    QCOMPARE(outcome.signedIn.count(), 1);
    QVariantMap config = row("SELECT * FROM player_config");
    QCOMPARE(config.value("remember_me").toInt(), 1);
    QCOMPARE(config.value("last_login").toString(), QString("Demo@localstore.test"));
    QCOMPARE(config.value("last_id_user").toString(), scrambleText("1001"));
    QCOMPARE(unprotectSecret(config.value("last_password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QVERIFY(config.value("last_password").toString() != LocalStoreProcess::kDemoPassword);
    dropService();
    // Closing the file makes sure that what is read back below comes from disk and not from the
    // open connection.
    closeDatabase();

    newService();
    const ZMVRememberedForm remembered = m_service->remembered();
    QVERIFY(remembered.rememberMe);
    QCOMPARE(remembered.identifier, QString("Demo@localstore.test"));
    QCOMPARE(remembered.password, QString(LocalStoreProcess::kDemoPassword));
    // The user is found by e-mail too, whatever the letter case.
    QVERIFY(remembered.hasProxy);
    QVERIFY(!remembered.proxy.enabled);
    QVERIFY(remembered.proxy.authentication);
    QCOMPARE(remembered.proxy.protocol, 0);
    QCOMPARE(remembered.proxy.server, QString("127.0.0.1"));
    // The port is optional in the form, so the comparison also checks that a value is there at
    // all.
    QCOMPARE(remembered.proxy.port, std::optional<int>(8080));
    QCOMPARE(remembered.proxy.user, QString("squid"));
    QCOMPARE(remembered.proxy.password, QString("proxy-secret"));
}

void SignInServiceTest::rememberedPerStoreLanguage()
{
    const QString password = "p'; DROP TABLE users; --é";
    // Called without any sign-in, so the identifier and password are kept while the users table
    // stays empty. The later check on the proxy relies on that.
    m_service->remember(form("Demo", password, true));
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("SELECT remember_me, last_login, last_password FROM player_config"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(query.value(1).toString(), QString("Demo"));
        // Holds because the password is stored in protected form; unprotecting it gives back the
        // whole text with its quote and its accented letter.
        QVERIFY(!query.value(2).toString().contains("DROP"));
        QCOMPARE(unprotectSecret(query.value(2).toString()), password);
        // Succeeds as long as the users table still exists, so the statement hidden in the
        // password was not carried out.
        QVERIFY(query.exec("SELECT count(*) FROM users"));
        QVERIFY(query.next());
    }
    // No user of that name signed in here: no proxy values.
    QVERIFY(!m_service->remembered().hasProxy);

    // The English database remembers nothing; the French one gives it back.
    setSelectedLanguage(1);
    QCOMPARE(m_service->openStoreDatabase().kind, 0);
    QVERIFY(!m_service->remembered().rememberMe);
    QVERIFY(m_service->remembered().identifier.isEmpty());
    // This has to happen while language 1 is still selected, because databasePath() names the file
    // of the selected language. cleanup() removes the other one.
    closeDatabase();
    QFile::remove(databasePath());
    setSelectedLanguage(0);
    QCOMPARE(m_service->openStoreDatabase().kind, 0);
    ZMVRememberedForm remembered = m_service->remembered();
    QVERIFY(remembered.rememberMe);
    QCOMPARE(remembered.identifier, QString("Demo"));
    QCOMPARE(remembered.password, password);

    // Forgetting clears identifier and password.
    m_service->remember(form("Demo", password, false));
    const QVariantMap config = row("SELECT * FROM player_config");
    QCOMPARE(config.value("remember_me").toInt(), 0);
    QCOMPARE(config.value("last_login").toString(), QString());
    QCOMPARE(config.value("last_password").toString(), QString());
    remembered = m_service->remembered();
    QVERIFY(!remembered.rememberMe);
    QVERIFY(remembered.password.isEmpty());
}

void SignInServiceTest::proxyAppliedAtAttempt_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("authentication");
    QTest::addColumn<int>("type");
    // Authentication is on and the values are filled in, but with the proxy off none of it may be
    // applied.
    QTest::newRow("off") << false << 0 << true << int(QNetworkProxy::NoProxy);
    QTest::newRow("https") << true << 0 << false << int(QNetworkProxy::HttpProxy);
    QTest::newRow("socks5 with credentials") << true << 1 << true << int(QNetworkProxy::Socks5Proxy);
}

void SignInServiceTest::proxyAppliedAtAttempt()
{
    QFETCH(bool, enabled);
    QFETCH(int, protocol);
    QFETCH(bool, authentication);
    QFETCH(int, type);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Read while the server is still listening, since the number is lost after close(). Nothing
    // answers on this port afterwards.
    const quint16 port = closed.serverPort();
    closed.close();

    ZMVSignInForm typed = form("nobody", "secret");
    typed.proxy.enabled = enabled;
    typed.proxy.protocol = protocol;
    typed.proxy.authentication = authentication;
    typed.proxy.server = " 127.0.0.1 ";
    typed.proxy.port = port;
    typed.proxy.user = "squid";
    typed.proxy.password = "proxy-secret";
    QVERIFY(m_service->signIn(typed));

    // Read straight after signIn() returns, without running the event loop: the proxy has to be in
    // place before the request goes out.
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(int(proxy.type()), type);
    if (enabled) {
        QCOMPARE(proxy.hostName(), QString("127.0.0.1"));
        QCOMPARE(proxy.port(), port);
        // Without the authentication box, the typed user and password must not reach the proxy
        // settings.
        QCOMPARE(proxy.user(), QString(authentication ? "squid" : ""));
        QCOMPARE(proxy.password(), QString(authentication ? "proxy-secret" : ""));
    }
    // (Qt never sends loopback traffic through a proxy: the attempt reaches
    // the local store, which refuses these credentials.)
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->isBusy(), 10000);
    QVERIFY(!m_service->isSignedIn());
}

void SignInServiceTest::serviceNotReachedSafely_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<QString>("reason");
    QTest::newRow("untrusted certificate")
            << true << "Le certificat du service n'a pas pu être vérifié : rien n'a été envoyé.";
    QTest::newRow("plain http to another host")
            << false << "L'adresse du service n'est pas sécurisée : rien n'a été envoyé.";
}

// A service that cannot be reached safely gets nothing: the user hears why
// (not "is your Internet working?"); a user known here goes on offline only
// after that, at the next attempt.
void SignInServiceTest::serviceNotReachedSafely()
{
    QFETCH(bool, certificate);
    QFETCH(QString, reason);
    const QString offline = "Cliquez de nouveau sur VALIDER pour continuer hors-ligne.";
    // Makes the demo user known here through a normal online sign-in. The request list is emptied
    // afterwards, so the counts of 0 at the end cover the refused attempts alone.
    signInOnce();
    QVERIFY(m_store.clearReceivedRequests());

    // Whatever would leave this computer goes to this proxy.
    QTcpServer proxy;
    // Listens but accepts nothing: a connection made to it would stay in the queue, where the last
    // check of the test would find it.
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    // Takes the form by value, so the caller's form is left as it was and a changed copy is
    // returned.
    auto viaProxy = [&proxy](ZMVSignInForm typed) {
        typed.proxy.enabled = true;
        typed.proxy.server = "127.0.0.1";
        typed.proxy.port = proxy.serverPort();
        return typed;
    };
    LocalStoreProcess tls;
    if (certificate) {
        // The store's own certificate, from no authority this computer trusts.
        QVERIFY(tls.startTls());
        // Replaces the address of m_store in the settings by that of this second store, which
        // speaks TLS.
        QVERIFY(tls.writeClientSettings());
    } else {
        QSettings(settingsFilePath(), QSettings::IniFormat)
                .setValue("service/url", QString("http://store.example:%1").arg(m_store.port()));
    }
    // An unsuitable address is refused inside the call, which then returns false, while a
    // certificate problem shows up later. Waiting only after true covers both rows.
    auto attempt = [&](const ZMVSignInForm &typed, Outcome &outcome) {
        if (m_service->signIn(viaProxy(typed)))
            QTRY_VERIFY_WITH_TIMEOUT(outcome.ended(), 10000);
    };

    // Nobody known here: the reason alone.
    Outcome unknown(m_service);
    attempt(form("nobody", "secret"), unknown);
    QCOMPARE(unknown.kind(), 8);
    QCOMPARE(unknown.title(), QString("Nous ne parvenons pas à vous identifier."));
    QCOMPARE(unknown.description(), reason);
    dropService();
    newService();

    // The demo user: told first, offline at the next attempt.
    Outcome told(m_service);
    // The password is right and the user is known, yet the first attempt stops with the reason
    // followed by the offer to continue offline.
    attempt(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), told);
    QCOMPARE(told.kind(), 8);
    QCOMPARE(told.description(), reason + ' ' + offline);
    QVERIFY(!m_service->isSignedIn());
    // The same service is kept for this second attempt with the same form, which counts as the
    // user's confirmation. A new outcome is used so that the first failure is not mixed in.
    Outcome again(m_service);
    attempt(form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword), again);
    QCOMPARE(again.signedIn.count(), 1);
    QVERIFY(m_service->isSignedIn());
    QVERIFY(!m_service->isOnline());
    dropService();
    newService();

    // An account is not created there either.
    ZMVAccountForm newAccount = account("neo@mail.test", "neo-password", "neo");
    // The account form has its own proxy part; an empty sign-in form is sent through the helper
    // just to get the same values.
    newAccount.proxy = viaProxy(ZMVSignInForm()).proxy;
    Outcome creation(m_service);
    if (m_service->createAccount(newAccount))
        QTRY_VERIFY_WITH_TIMEOUT(creation.ended(), 10000);
    QCOMPARE(creation.kind(), 8);
    QCOMPARE(creation.title(), QString("Une erreur est survenue lors de la création."));
    // The reason stands alone here: an account cannot be created offline, so there is no offer to
    // press again.
    QCOMPARE(creation.description(), reason);

    // Nothing reached the service or went past this computer.
    QCOMPARE(m_store.receivedRequests("playerAuthenticate").size(), 0);
    QCOMPARE(m_store.receivedRequests("playerRegister").size(), 0);
    // In the certificate row the connection to the second store is opened, but it must break off
    // before any request is sent.
    if (certificate)
        QCOMPARE(tls.receivedRequests().size(), 0);
    QVERIFY(!proxy.hasPendingConnections());
}

void SignInServiceTest::offlineNoticePerIdentifier_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondPassword");
    QTest::addColumn<bool>("secondTold");
    const QString demo = LocalStoreProcess::kDemoLogin;
    const QString demoPassword = LocalStoreProcess::kDemoPassword;
    QTest::newRow("same user twice") << demo << demo << demoPassword << false;
    // The notice is remembered without regard to letter case, so the second attempt goes straight
    // on offline.
    QTest::newRow("same user, other letter case") << demo << demo.toUpper() << demoPassword << false;
    QTest::newRow("other user") << demo << "fauche"
                                << "fauche1234" << true;
    // The e-mail belongs to the same user, but the notice goes by the identifier typed, so this
    // one is told again.
    QTest::newRow("same user by e-mail") << demo << QString(LocalStoreProcess::kDemoEmail) << demoPassword << true;
}

// Each identifier hears that the service is not reached safely before it
// goes on offline; one told does not let another through.
void SignInServiceTest::offlineNoticePerIdentifier()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, secondPassword);
    QFETCH(bool, secondTold);
    const QString told = "L'adresse du service n'est pas sécurisée : rien n'a été envoyé. "
                         "Cliquez de nouveau sur VALIDER pour continuer hors-ligne.";
    // Both users known here.
    signInOnce();
    Outcome fauche(m_service);
    // The second user also needs an online sign-in first, as only users stored here can go on
    // offline.
    signIn(form("fauche", "fauche1234"), fauche);
    QCOMPARE(fauche.signedIn.count(), 1);
    dropService();
    newService();
    QSettings(settingsFilePath(), QSettings::IniFormat)
            .setValue("service/url", QString("http://store.example:%1").arg(m_store.port()));

    Outcome firstOutcome(m_service);
    // False means that no attempt was started: the notice has been given within the call.
    QVERIFY(!m_service->signIn(form(first, LocalStoreProcess::kDemoPassword)));
    QCOMPARE(firstOutcome.kind(), 8);
    QCOMPARE(firstOutcome.description(), told);

    Outcome secondOutcome(m_service);
    // The row decides: for an identifier already told the attempt starts, for a new one it is
    // refused with its own notice.
    const bool started = m_service->signIn(form(second, secondPassword));
    QCOMPARE(started, !secondTold);
    if (secondTold) {
        QCOMPARE(secondOutcome.kind(), 8);
        QCOMPARE(secondOutcome.description(), told);
        QVERIFY(!m_service->isSignedIn());
        // Told now: the next click goes on offline.
        QVERIFY(m_service->signIn(form(second, secondPassword)));
    }
    // The same outcome covers one or two attempts here, depending on the row, and in both cases
    // must end with a single sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(secondOutcome.signedIn.count(), 1, 10000);
    QVERIFY(!m_service->isOnline());
    QCOMPARE(m_store.receivedRequests("playerAuthenticate").size(), 2); // the two online sign-ins only
}

// A key file that cannot be used: the user is told once, sign-in still works
// online, and no kept password is overwritten with an empty text.
void SignInServiceTest::unusableKeyFileKeepsPasswords()
{
    // Remembering is on and a proxy password is given, so protected texts end up in three tables
    // and all three can be watched.
    ZMVSignInForm typed = form(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword, true);
    typed.proxy.password = "proxy-secret";
    Outcome first(m_service);
    signIn(typed, first);
    QVERIFY(m_service->isSignedIn());
    const QString password = row("SELECT * FROM users").value("password").toString();
    const QString proxy = row("SELECT * FROM configurations").value("password_proxy").toString();
    const QString remembered = row("SELECT * FROM player_config").value("last_password").toString();
    // Empty texts would make the comparisons at the end meaningless, so they are ruled out first.
    QVERIFY(!password.isEmpty() && !proxy.isEmpty() && !remembered.isEmpty());
    dropService();
    closeDatabase();

    {
        QFile key(secretKeyFilePath());
        // Truncating replaces the whole key with a few bytes that cannot serve as one. The block
        // closes the file, and so writes it out, before the new service looks at it.
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("short");
    }
    newService();
    // The kept password can no longer be read, so the form gets an empty one. The notice is
    // fetched after this call, which is what needs the key.
    QCOMPARE(m_service->remembered().password, QString());
    const ZMVSignInMessage notice = m_service->takeStartNotice();
    QCOMPARE(notice.kind, 7);
    QVERIFY(notice.description.contains(secretKeyFilePath()));
    Outcome second(m_service);
    // The typed values are the same as before, but without a key they cannot be protected again.
    // The stored texts must stay as they are instead of being replaced by nothing.
    signIn(typed, second);
    QVERIFY(m_service->isSignedIn());
    QVERIFY(m_service->isOnline());
    QCOMPARE(row("SELECT * FROM users").value("password").toString(), password);
    QCOMPARE(row("SELECT * FROM configurations").value("password_proxy").toString(), proxy);
    QCOMPARE(row("SELECT * FROM player_config").value("last_password").toString(), remembered);
    dropService();
    closeDatabase();

    // Told once only.
    newService();
    // Needs the key once more, in a new service on a database opened again, and still no second
    // notice may come of it.
    m_service->remembered();
    QCOMPARE(m_service->takeStartNotice().kind, 0);
    // Takes the unusable key away so that it does not reach the tests that may be added after this
    // one.
    QFile::remove(secretKeyFilePath());
}

// The service needs an event loop but no widgets, so this main function creates a plain
// QCoreApplication and the tests run without a display.
QTEST_GUILESS_MAIN(SignInServiceTest)
#include "tst_signin_service.moc"

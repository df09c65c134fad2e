// Sign-in and account creation against the local store service: online and
// offline sign-in, what is kept in the database, the service's refusals.
#include <QtTest/QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>

#include "LocalStoreProcess.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"
#include "ZMVSecrets.h"

namespace {
int count(const QString &table)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    if (!query.exec("SELECT count(*) FROM `" + table + "`") || !query.next())
        return -1;
    return query.value(0).toInt();
}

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
}

// The offscreen platform cannot set opacity or size hints and says so on
// every call: keep the test log readable.
static QtMessageHandler testHandler = nullptr;
static void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith("This plugin does not support"))
        return;
    testHandler(type, context, message);
}

class SignInServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstAndSecondOnlineSignIn();
    void offlineSignIn();
    void refusalsNeverFallBackOffline_data();
    void refusalsNeverFallBackOffline();
    void unusableReplies_data();
    void unusableReplies();
    void accountCreationRefused_data();
    void accountCreationRefused();
    void accountCreationSignsIn();
    void rememberMeAfterOnlineSignIn();
    void unusableKeyFileKeepsPasswords();

private:
    template<typename T> T *child(const char *name)
    {
        T *w = m_dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void makeDialog();
    void signIn(const QString &identifier, const QString &password);
    void signInOnce();
    void waitForAnswer();

    LocalStoreProcess m_store;
    ZMVAuthentificationDialog *m_dialog = nullptr;
};

void SignInServiceTest::initTestCase()
{
    testHandler = qInstallMessageHandler(quietHandler);
    initFoldersAndSettings();
    ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
}

void SignInServiceTest::init()
{
    if (!m_store.isRunning())
        QVERIFY(m_store.start());
    QVERIFY(m_store.writeClientSettings());
    QVERIFY(m_store.clear());
    QVERIFY(m_store.clearReceivedRequests());
}

void SignInServiceTest::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    ZMVHTTPRequest::clearCredentials();
    closeDatabase();
    // Every test starts from an empty database.
    QFile::remove(databasePath());
}

void SignInServiceTest::makeDialog()
{
    m_dialog = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
    m_dialog->show();
    m_dialog->fade(true);
}

void SignInServiceTest::waitForAnswer()
{
    // The attempt is over when the form is usable again or the dialog has closed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible() || child<QWidget>("buttonAuthenticate")->isEnabled(), 10000);
}

void SignInServiceTest::signIn(const QString &identifier, const QString &password)
{
    child<QLineEdit>("editUsername")->setText(identifier);
    child<QLineEdit>("editPassword")->setText(password);
    child<QPushButton>("buttonAuthenticate")->click();
    QVERIFY(!child<QWidget>("buttonAuthenticate")->isEnabled() || m_dialog->errorKind() != 0);
    waitForAnswer();
}

// The demo user signs in once online, then the dialog is gone.
void SignInServiceTest::signInOnce()
{
    makeDialog();
    signIn(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
    QVERIFY(m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isOnline());
    delete m_dialog;
    m_dialog = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
}

void SignInServiceTest::firstAndSecondOnlineSignIn()
{
    const QString userId = scrambleText("1001");
    makeDialog();
    child<QLineEdit>("editServerProxy")->setText("  127.0.0.1 ");
    child<QSpinBox>("spinboxPortProxy")->setValue(8080);
    child<QLineEdit>("editUserProxy")->setText("squid");
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret-1");
    signIn("  demo ", LocalStoreProcess::kDemoPassword);

    QVERIFY(m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isOnline());
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("demo"));
    QCOMPARE(child<QLineEdit>("editServerProxy")->text(), QString("127.0.0.1"));
    QTRY_VERIFY(!m_dialog->isVisible());

    // What was sent.
    const QJsonArray sent = m_store.receivedRequests("playerAuthenticate");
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
    QVERIFY(m_store.sessionsOf("demo").contains(firstSession));
    QVERIFY(user.value("password").toString() != LocalStoreProcess::kDemoPassword);
    QCOMPARE(unprotectSecret(user.value("password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QVariantMap configuration = row("SELECT * FROM configurations");
    QCOMPARE(configuration.value("server_proxy").toString(), QString("127.0.0.1"));
    QCOMPARE(configuration.value("port_proxy").toInt(), 8080);
    QCOMPARE(configuration.value("username_proxy").toString(), QString("squid"));
    QCOMPARE(unprotectSecret(configuration.value("password_proxy").toString()), QString("proxy-secret-1"));
    QCOMPARE(configuration.value("need_proxy").toInt(), 0);
    const QString videos = configuration.value("path_videos").toString();
    QCOMPARE(videos, QDir::toNativeSeparators(defaultVideoFolder() + "/demo"));
    QVERIFY(QFileInfo(videos).isDir());
    QCOMPARE(user.value("id_configuration").toLongLong(),
             row("SELECT rowid FROM configurations").value("rowid").toLongLong());

    QCOMPARE(signedInLogin(), QString("demo"));
    QCOMPARE(ZMVPurchaseVideoManager::currentUserId(), userId);
    QCOMPARE(ZMVPurchaseVideoManager::instance()->session(), firstSession);
    QCOMPARE(ZMVPurchaseVideoManager::instance()->pseudo(), QString("demo"));
    QCOMPARE(ZMVPurchaseVideoManager::instance()->credits(), QString("500"));

    // No password in clear anywhere in the database file.
    {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(LocalStoreProcess::kDemoPassword));
        QVERIFY(!bytes.contains("proxy-secret-1"));
    }

    // Second sign-in of the same user: no new row, updated values.
    delete m_dialog;
    m_dialog = nullptr;
    makeDialog();
    child<QLineEdit>("editServerProxy")->setText("127.0.0.2");
    child<QSpinBox>("spinboxPortProxy")->setValue(1080);
    child<QComboBox>("comboboxProcotolProxy")->setCurrentIndex(1);
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret-2");
    signIn("Demo", LocalStoreProcess::kDemoPassword);
    QVERIFY(m_dialog->isAuthenticated());
    QCOMPARE(count("users"), 1);
    QCOMPARE(count("configurations"), 1);
    user = row("SELECT * FROM users");
    QVERIFY(user.value("session").toString() != firstSession);
    QVERIFY(m_store.sessionsOf("demo").contains(user.value("session").toString()));
    QCOMPARE(unprotectSecret(user.value("password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QCOMPARE(user.value("login").toString(), QString("demo"));
    configuration = row("SELECT * FROM configurations");
    QCOMPARE(configuration.value("server_proxy").toString(), QString("127.0.0.2"));
    QCOMPARE(configuration.value("port_proxy").toInt(), 1080);
    QCOMPARE(configuration.value("id_protocol_proxy").toInt(), 1);
    QCOMPARE(unprotectSecret(configuration.value("password_proxy").toString()), QString("proxy-secret-2"));
    QCOMPARE(configuration.value("path_videos").toString(), videos);
}

void SignInServiceTest::offlineSignIn()
{
    struct Case
    {
        const char *identifier;
        const char *password;
        bool accepted;
    };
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

    signInOnce();
    m_store.stop();

    for (const Case &c : cases) {
        const QByteArray label = QByteArray(c.identifier) + " / " + c.password;
        makeDialog();
        signIn(c.identifier, c.password);
        QVERIFY2(m_dialog->isAuthenticated() == c.accepted, label);
        QVERIFY(!m_dialog->isOnline());
        if (c.accepted) {
            QTRY_VERIFY(!m_dialog->isVisible());
            QCOMPARE(ZMVPurchaseVideoManager::currentUserId(), scrambleText("1001"));
            QCOMPARE(ZMVPurchaseVideoManager::instance()->pseudo(), QString("demo"));
            QCOMPARE(ZMVPurchaseVideoManager::instance()->credits(),
                     row("SELECT credits FROM users").value("credits").toString());
            QCOMPARE(signedInLogin(), QString("demo"));
        } else {
            QCOMPARE(m_dialog->errorKind(), 4);
            QCOMPARE(child<QLabel>("labelDesc")->text(), QString("Votre accès internet est-il fonctionnel ?"));
            QVERIFY(child<QWidget>("widgetProxy")->isVisible());
            QVERIFY(m_dialog->isVisible());
        }
        QCOMPARE(count("users"), 1);
        delete m_dialog;
        m_dialog = nullptr;
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
    }
}

void SignInServiceTest::refusalsNeverFallBackOffline_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("401") << 401 << 3 << "Vos identifiants sont-ils corrects ?";
    QTest::newRow("503") << 503 << 3 << "Cette langue n'est pas encore disponible.";
    QTest::newRow("500") << 500 << 0 << "";
}

void SignInServiceTest::refusalsNeverFallBackOffline()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QString, description);

    // The user is known here with this very password.
    signInOnce();
    QVERIFY(m_store.forceStatus("playerAuthenticate", status, 1));
    makeDialog();
    signIn(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
    if (kind == 0) {
        // Any other failure: the local users are tried.
        QVERIFY(m_dialog->isAuthenticated());
        QVERIFY(!m_dialog->isOnline());
        return;
    }
    QVERIFY(!m_dialog->isAuthenticated());
    QCOMPARE(m_dialog->errorKind(), kind);
    QCOMPARE(child<QLabel>("labelError")->text(), QString("Nous ne parvenons pas à vous identifier."));
    QCOMPARE(child<QLabel>("labelDesc")->text(), description);
    QVERIFY(!child<QWidget>("widgetProxy")->isVisible());
}

void SignInServiceTest::unusableReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::newRow("no session") << QByteArray(R"({"status":"OK","User_model":{"id":7,"pseudo":"x","email":"y"}})") << 2;
    QTest::newRow("no e-mail") << QByteArray(R"({"status":"OK","session":"s","User_model":{"id":7,"pseudo":"x"}})") << 2;
    QTest::newRow("not JSON") << QByteArray("<html>proxy login</html>") << 2;
    QTest::newRow("status not OK") << QByteArray(R"({"status":"KO","session":"s","User_model":{"id":7,"pseudo":"x","email":"y"}})") << 0;
}

void SignInServiceTest::unusableReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QVERIFY(m_store.forceStatus("playerAuthenticate", 200, 1, body));
    makeDialog();
    signIn(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
    QVERIFY(!m_dialog->isAuthenticated());
    QCOMPARE(m_dialog->errorKind(), kind);
    QCOMPARE(child<QWidget>("widgetError")->isVisible(), kind != 0);
    QCOMPARE(count("users"), 0);
}

void SignInServiceTest::accountCreationRefused_data()
{
    QTest::addColumn<QString>("pseudo");
    QTest::addColumn<QByteArray>("forcedBody");
    QTest::addColumn<int>("kind");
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

    makeDialog();
    m_dialog->onClickCreate();
    child<QLineEdit>("editEmailCreation")->setText("neo@mail.test");
    child<QLineEdit>("editPasswordCreation")->setText("neo-password");
    child<QLineEdit>("editUsernameCreation")->setText(pseudo);
    child<QPushButton>("buttonAuthenticate")->click();
    waitForAnswer();
    QVERIFY(!m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isCreationMode());
    QCOMPARE(m_dialog->errorKind(), kind);
    QCOMPARE(child<QLabel>("labelError")->text(), QString("Une erreur est survenue lors de la création."));
    const QString desc = child<QLabel>("labelDesc")->text();
    if (kind == 6) {
        QVERIFY(desc.endsWith('.'));
        QVERIFY(!desc.endsWith(".."));
        QVERIFY2(desc.contains("demo", Qt::CaseInsensitive) || desc.contains("pseudo", Qt::CaseInsensitive),
                 qPrintable(desc));
    } else {
        QCOMPARE(desc, QString("Réessayez de vous connecter plus tard."));
    }
}

void SignInServiceTest::accountCreationSignsIn()
{
    makeDialog();
    child<QPushButton>("buttonCreate")->click();
    child<QLineEdit>("editEmailCreation")->setText(" neo@mail.test ");
    child<QLineEdit>("editPasswordCreation")->setText("neo & co+1");
    child<QLineEdit>("editUsernameCreation")->setText("Neo");
    QTest::keyClick(child<QLineEdit>("editUsernameCreation"), Qt::Key_Return);
    waitForAnswer();

    // The creation went out without credentials, then the new account signed in.
    const QJsonArray created = m_store.receivedRequests("playerRegister");
    QCOMPARE(created.size(), 1);
    const QJsonObject request = created.at(0).toObject();
    QVERIFY(!request.value("headers").toObject().contains("authorization"));
    QCOMPARE(request.value("form").toObject().value("email").toString(), QString("neo@mail.test"));
    QCOMPARE(request.value("form").toObject().value("password").toString(), QString("neo & co+1"));
    QCOMPARE(request.value("query").toObject().value("lang").toString(), interfaceLocale());

    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
    QVERIFY(m_dialog->isOnline());
    QVERIFY(!m_dialog->isCreationMode());
    QCOMPARE(m_store.receivedRequests("playerAuthenticate").size(), 1);
    QCOMPARE(row("SELECT login FROM users").value("login").toString(), QString("Neo"));
    QCOMPARE(signedInLogin(), QString("neo"));
    QVERIFY(QFileInfo(defaultVideoFolder() + "/neo").isDir());
}

void SignInServiceTest::rememberMeAfterOnlineSignIn()
{
    makeDialog();
    child<QCheckBox>("checkboxRememberMe")->click();
    // Proxy values are kept even while the proxy is off (it would be used at once).
    child<QCheckBox>("checkboxAuthentification")->setChecked(true);
    child<QLineEdit>("editServerProxy")->setText("127.0.0.1");
    child<QLineEdit>("editUserProxy")->setText("squid");
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret");
    signIn("Demo@localstore.test", LocalStoreProcess::kDemoPassword);
    QVERIFY(m_dialog->isAuthenticated());
    QVariantMap config = row("SELECT * FROM player_config");
    QCOMPARE(config.value("remember_me").toInt(), 1);
    QCOMPARE(config.value("last_login").toString(), QString("Demo@localstore.test"));
    QCOMPARE(config.value("last_id_user").toString(), scrambleText("1001"));
    QCOMPARE(unprotectSecret(config.value("last_password").toString()), QString(LocalStoreProcess::kDemoPassword));
    QVERIFY(config.value("last_password").toString() != LocalStoreProcess::kDemoPassword);
    delete m_dialog;
    m_dialog = nullptr;
    closeDatabase();

    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("Demo@localstore.test"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString(LocalStoreProcess::kDemoPassword));
    QVERIFY(child<QCheckBox>("checkboxRememberMe")->isChecked());
    QCOMPARE(child<QLineEdit>("editServerProxy")->text(), QString("127.0.0.1"));
    QCOMPARE(child<QLineEdit>("editUserProxy")->text(), QString("squid"));
    QCOMPARE(child<QLineEdit>("editPasswordProxy")->text(), QString("proxy-secret"));
    QVERIFY(child<QCheckBox>("checkboxAuthentification")->isChecked());
    QVERIFY(!child<QCheckBox>("checkboxProxy")->isChecked());
    // Authentication checked but the proxy off: the credentials stay disabled.
    QVERIFY(!child<QWidget>("editUserProxy")->isEnabled());
}

// A key file that cannot be used: the user is told once, sign-in still works
// online, and no kept password is overwritten with an empty text.
void SignInServiceTest::unusableKeyFileKeepsPasswords()
{
    makeDialog();
    child<QCheckBox>("checkboxRememberMe")->click();
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret");
    signIn(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
    QVERIFY(m_dialog->isAuthenticated());
    const QString password = row("SELECT * FROM users").value("password").toString();
    const QString proxy = row("SELECT * FROM configurations").value("password_proxy").toString();
    const QString remembered = row("SELECT * FROM player_config").value("last_password").toString();
    QVERIFY(!password.isEmpty() && !proxy.isEmpty() && !remembered.isEmpty());
    delete m_dialog;
    m_dialog = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();

    {
        QFile key(secretKeyFilePath());
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("short");
    }
    makeDialog();
    QCOMPARE(m_dialog->errorKind(), 7);
    QVERIFY(child<QLabel>("labelDesc")->text().contains(secretKeyFilePath()));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString());
    signIn(LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
    QVERIFY(m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isOnline());
    QCOMPARE(row("SELECT * FROM users").value("password").toString(), password);
    QCOMPARE(row("SELECT * FROM configurations").value("password_proxy").toString(), proxy);
    QCOMPARE(row("SELECT * FROM player_config").value("last_password").toString(), remembered);
    delete m_dialog;
    m_dialog = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();

    // Told once only.
    makeDialog();
    QCOMPARE(m_dialog->errorKind(), 0);
    QFile::remove(secretKeyFilePath());
}


int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SignInServiceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signin_service.moc"

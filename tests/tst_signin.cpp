// The sign-in dialog's form: sizes, keys, fade, Caps Lock warning, links,
// proxy group, checks made before any request, remembered credentials.
#include <QtTest/QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QNetworkProxy>
#include <QTcpServer>

#include "MiniHttpServer.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVDatabase.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVSecrets.h"

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The offscreen platform cannot set opacity or size hints and says so on
// every call: keep the test log readable.
static QtMessageHandler testHandler = nullptr;
static void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith("This plugin does not support"))
        return;
    testHandler(type, context, message);
}

class SignInFormTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void heightsOfTheForms();
    void escapeNeverClosesAndCloseButtonFades();
    void capsLockWarning();
    void storeLanguageFromSettings();
    void links();
    void proxyGroup();
    void proxyAppliedAtAttempt_data();
    void proxyAppliedAtAttempt();
    void checksBeforeAnyRequest_data();
    void checksBeforeAnyRequest();
    void clickOnPanelFocusesMainButton();
    void rememberMeStoresProtectedPassword();

private:
    template<typename T> T *child(const char *name)
    {
        T *w = m_dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void makeDialog();
    void pointServiceAt(const QString &url);
    void tick(int count);

    ZMVAuthentificationDialog *m_dialog = nullptr;
    MiniHttpServer m_server;
};

void SignInFormTest::initTestCase()
{
    testHandler = qInstallMessageHandler(quietHandler);
    initFoldersAndSettings();
    QVERIFY(m_server.start());
    m_server.setHandler([](const MiniHttpRequest &) { return MiniHttpResponse::text(500, "{}"); });
}

void SignInFormTest::init()
{
    ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
    pointServiceAt(m_server.baseUrl());
    m_server.clearRequests();
}

void SignInFormTest::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
    closeDatabase();
}

void SignInFormTest::pointServiceAt(const QString &url)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue("service/url", url);
    settings.setValue("service/siteFr", url);
    settings.setValue("service/siteEn", url);
}

void SignInFormTest::makeDialog()
{
    m_dialog = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
}

void SignInFormTest::tick(int count)
{
    for (int i = 0; i < count; ++i)
        m_dialog->onTimerUpdate();
}

void SignInFormTest::heightsOfTheForms()
{
    // A port where nothing listens: the sign-in fails at once, no local user.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString deadUrl = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    pointServiceAt(deadUrl);

    makeDialog();
    QCOMPARE(m_dialog->errorKind(), 0);
    QCOMPARE(m_dialog->size(), QSize(395, 399));

    m_dialog->onClickCreate();
    QVERIFY(m_dialog->isCreationMode());
    QVERIFY(child<QWidget>("labelConditions")->isVisible());
    QVERIFY(child<QWidget>("editEmailCreation")->isVisible());
    QVERIFY(!child<QWidget>("editUsername")->isVisible());
    QCOMPARE(child<QPushButton>("buttonAuthenticate")->text(), QString("CRÉER UN COMPTE GRATUIT"));
    QCOMPARE(m_dialog->height(), 485);
    m_dialog->onClickCreate();
    QCOMPARE(child<QPushButton>("buttonAuthenticate")->text(), QString("VALIDER"));
    QCOMPARE(m_dialog->height(), 399);

    // Kind 4: the proxy toggle shows; unfolding the group adds 170.
    child<QLineEdit>("editUsername")->setText("nobody");
    child<QLineEdit>("editPassword")->setText("secret");
    m_dialog->onAuthenticateClicked();
    QTRY_COMPARE(m_dialog->errorKind(), 4);
    QVERIFY(child<QWidget>("widgetProxy")->isVisible());
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());
    const int withMessage = m_dialog->height();
    QVERIFY(withMessage > 399 + 48 + 20);
    child<QPushButton>("buttonProxy")->click();
    QVERIFY(child<QWidget>("groupParameters")->isVisible());
    QCOMPARE(m_dialog->height(), withMessage + 170);

    // A new message folds the group again and hides the toggle.
    child<QLineEdit>("editPassword")->clear();
    m_dialog->onAuthenticateClicked();
    QCOMPARE(m_dialog->errorKind(), 5);
    QVERIFY(!child<QWidget>("groupParameters")->isVisible());
    QVERIFY(!child<QWidget>("widgetProxy")->isVisible());
    QVERIFY(!m_dialog->isAuthenticated());
}

void SignInFormTest::escapeNeverClosesAndCloseButtonFades()
{
    makeDialog();
    m_dialog->fade(true);
    tick(25);
    QCOMPARE(m_dialog->windowOpacity(), 1.0);

    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QTest::keyClick(child<QLineEdit>("editUsername"), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());

    QSignalSpy finished(m_dialog, &QDialog::finished);
    child<QPushButton>("buttonQuit")->click();
    tick(19);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->windowOpacity() < 0.1);
    tick(1);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_dialog->isAuthenticated());
}

void SignInFormTest::capsLockWarning()
{
    bool capsLock = true;
    ZMVAuthentificationDialog::setCapsLockProvider([&capsLock] { return capsLock; });
    makeDialog();
    auto *label = child<QLabel>("labelCapsLock");
    QCOMPARE(label->text(), QString("Touche majuscule activée"));

    capsLock = false;
    m_dialog->repaint();
    QCOMPARE(label->text(), QString());

    // Pressing Caps Lock while typing updates the warning at once.
    capsLock = true;
    QTest::keyClick(child<QLineEdit>("editPassword"), Qt::Key_CapsLock);
    QCOMPARE(label->text(), QString("Touche majuscule activée"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString());
}

void SignInFormTest::storeLanguageFromSettings()
{
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("lastSelectedLang", 5);
    }
    makeDialog();
    QCOMPARE(selectedLanguage(), 1);
    QCOMPARE(child<QComboBox>("comboboxLanguage")->currentIndex(), 1);
    QVERIFY(child<QComboBox>("comboboxLanguage")->isHidden());
    QVERIFY(QFile::exists(databasePath()));
    QVERIFY(databasePath().contains(languageTable()[1].locale));
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("lastSelectedLang").toInt(), 1);
        settings.setValue("lastSelectedLang", 0);
    }
    delete m_dialog;
    m_dialog = nullptr;
    makeDialog();
    QCOMPARE(selectedLanguage(), 0);
}

void SignInFormTest::links()
{
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    makeDialog();

    child<QPushButton>("buttonForgot")->click();
    m_dialog->onConditionsClicked();
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls.at(0), QUrl(passwordRecoveryUrl()));
    QCOMPARE(recorder.urls.at(1), QUrl(termsUrl()));

    // Only web addresses are handed to the browser.
    for (const char *address : { "file:///etc/passwd", "javascript:alert(1)", "mivo:download=3", "", "http://" })
        QVERIFY2(!ZMVAuthentificationDialog::openInBrowser(address), address);
    QVERIFY(ZMVAuthentificationDialog::openInBrowser("https://127.0.0.1/x"));
    QCOMPARE(recorder.urls.size(), 3);

    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

void SignInFormTest::proxyGroup()
{
    makeDialog();
    auto *proxy = child<QCheckBox>("checkboxProxy");
    auto *auth = child<QCheckBox>("checkboxAuthentification");
    QWidget *hostPortProtocol[] = { child<QWidget>("editServerProxy"), child<QWidget>("spinboxPortProxy"),
                                    child<QWidget>("comboboxProcotolProxy"), auth };
    QWidget *credentials[] = { child<QWidget>("editUserProxy"), child<QWidget>("editPasswordProxy") };
    auto enabled = [](QWidget *const *list, int n, bool on) {
        for (int i = 0; i < n; ++i)
            if (list[i]->isEnabled() != on)
                return false;
        return true;
    };
    QVERIFY(enabled(hostPortProtocol, 4, false));
    QVERIFY(enabled(credentials, 2, false));
    QCOMPARE(child<QSpinBox>("spinboxPortProxy")->value(), 3128);

    proxy->setChecked(true);
    QVERIFY(enabled(hostPortProtocol, 4, true));
    QVERIFY(enabled(credentials, 2, false));
    auth->setChecked(true);
    QVERIFY(enabled(credentials, 2, true));
    proxy->setChecked(false);
    QVERIFY(enabled(hostPortProtocol, 4, false));
    QVERIFY(enabled(credentials, 2, false));
}

void SignInFormTest::proxyAppliedAtAttempt_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("authentication");
    QTest::addColumn<int>("type");
    QTest::newRow("off") << false << 0 << true << int(QNetworkProxy::NoProxy);
    QTest::newRow("https") << true << 0 << false << int(QNetworkProxy::HttpProxy);
    QTest::newRow("socks5 with credentials") << true << 1 << true << int(QNetworkProxy::Socks5Proxy);
}

void SignInFormTest::proxyAppliedAtAttempt()
{
    QFETCH(bool, enabled);
    QFETCH(int, protocol);
    QFETCH(bool, authentication);
    QFETCH(int, type);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    makeDialog();
    child<QCheckBox>("checkboxProxy")->setChecked(enabled);
    child<QComboBox>("comboboxProcotolProxy")->setCurrentIndex(protocol);
    child<QCheckBox>("checkboxAuthentification")->setChecked(authentication);
    child<QLineEdit>("editServerProxy")->setText(" 127.0.0.1 ");
    child<QSpinBox>("spinboxPortProxy")->setValue(port);
    child<QLineEdit>("editUserProxy")->setText("squid");
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret");
    child<QLineEdit>("editUsername")->setText("nobody");
    child<QLineEdit>("editPassword")->setText("secret");
    m_dialog->onAuthenticateClicked();

    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(int(proxy.type()), type);
    if (enabled) {
        QCOMPARE(proxy.hostName(), QString("127.0.0.1"));
        QCOMPARE(proxy.port(), port);
        QCOMPARE(proxy.user(), QString(authentication ? "squid" : ""));
        QCOMPARE(proxy.password(), QString(authentication ? "proxy-secret" : ""));
    }
    // (Qt never sends loopback traffic through a proxy: the attempt reaches
    // the test server, which fails it.)
    QTRY_COMPARE(m_dialog->errorKind(), 4);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void SignInFormTest::checksBeforeAnyRequest_data()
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
    QTest::newRow("refused domain") << true << "neo@" + refusedEmailDomains().value(0) << "pw" << "neo"
                                    << "Adresse email non autorisée.";
}

void SignInFormTest::checksBeforeAnyRequest()
{
    QFETCH(bool, creation);
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, pseudo);
    QFETCH(QString, description);
    QVERIFY(refusedEmailDomains().size() >= 1);

    makeDialog();
    if (creation) {
        m_dialog->onClickCreate();
        child<QLineEdit>("editEmailCreation")->setText(identifier);
        child<QLineEdit>("editPasswordCreation")->setText(password);
        child<QLineEdit>("editUsernameCreation")->setText(pseudo);
        QTest::keyClick(child<QLineEdit>("editUsernameCreation"), Qt::Key_Return);
    } else {
        child<QLineEdit>("editUsername")->setText(identifier);
        child<QLineEdit>("editPassword")->setText(password);
        QTest::keyClick(child<QLineEdit>("editPassword"), Qt::Key_Return);
    }
    QCOMPARE(m_dialog->errorKind(), 5);
    QCOMPARE(child<QLabel>("labelDesc")->text(), description);
    QVERIFY(child<QWidget>("widgetError")->isVisible());
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(), 0);
}

void SignInFormTest::clickOnPanelFocusesMainButton()
{
    makeDialog();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
    auto *edit = child<QLineEdit>("editUsername");
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    // An empty spot of the panel, left of the fields.
    QWidget *panel = child<QWidget>("content");
    const QPoint spot = panel->mapTo(m_dialog, QPoint(20, panel->height() / 2));
    QCOMPARE(m_dialog->childAt(spot), panel);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, panel->height() / 2));
    QVERIFY(child<QWidget>("buttonAuthenticate")->hasFocus());
}

void SignInFormTest::rememberMeStoresProtectedPassword()
{
    const QString password = "p'; DROP TABLE users; --é";
    makeDialog();
    child<QLineEdit>("editUsername")->setText("Demo");
    child<QLineEdit>("editPassword")->setText(password);
    child<QCheckBox>("checkboxRememberMe")->click();
    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        QVERIFY(query.exec("SELECT remember_me, last_login, last_password FROM player_config"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(query.value(1).toString(), QString("Demo"));
        QVERIFY(!query.value(2).toString().contains("DROP"));
        QCOMPARE(unprotectSecret(query.value(2).toString()), password);
        QVERIFY(query.exec("SELECT count(*) FROM users"));
        QVERIFY(query.next());
    }
    delete m_dialog;
    m_dialog = nullptr;
    closeDatabase();

    // The English database remembers nothing; the French one gives it back.
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("lastSelectedLang", 1);
    }
    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString());
    QVERIFY(!child<QCheckBox>("checkboxRememberMe")->isChecked());
    delete m_dialog;
    m_dialog = nullptr;
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("lastSelectedLang", 0);
    }
    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("Demo"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), password);
    QVERIFY(child<QCheckBox>("checkboxRememberMe")->isChecked());

    // Unchecking forgets identifier and password.
    child<QCheckBox>("checkboxRememberMe")->click();
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QVERIFY(query.exec("SELECT remember_me, last_login, last_password FROM player_config"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(query.value(1).toString(), QString());
    QCOMPARE(query.value(2).toString(), QString());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SignInFormTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signin.moc"

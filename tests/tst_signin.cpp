// The sign-in dialog's form: sizes, keys, fade, Caps Lock warning, links,
// proxy group, remembered credentials, and what the form hands to the
// sign-in service and shows of its answers.
#include <QtTest/QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QJsonArray>
#include <QJsonObject>
#include <QSpinBox>
#include <QTcpServer>
#include <memory>

#include "FileSizeLimit.h"
#include "LocalStoreProcess.h"
#include "MiniHttpServer.h"
#include "PermissionBits.h"
#include "TestEnvironment.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVDatabase.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

// Stands in for the browser during links(). QDesktopServices is given the slot by its name as
// text, so open() has to stay a slot under Q_OBJECT with this exact name; a rename would still
// compile and then record nothing.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were handed over, duplicates included, so a test can check both
    // how many there were and which came first.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The offscreen platform cannot set opacity or size hints and says so on
// every call: keep the test log readable.
static QtMessageHandler testHandler = nullptr;
// Runs for each Qt message of the process once initTestCase() has installed it. It drops the
// messages that begin with the one known text and forwards the rest to the handler that was there
// before, so warnings still reach the test log.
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
    void clickOnPanelFocusesMainButton();
    void rememberMeBoxFillsTheNextForm();
    void signInThroughTheForm();
    void accountCreationSignsIn();
    void returnInAFieldIsOnePress_data();
    void returnInAFieldIsOnePress();
    void unusableDataFolder_data();
    void unusableDataFolder();

private:
    // Finds a control of the dialog by its object name and aborts the whole run when there is
    // none, so callers use the result without a null check. T may be any base class of the
    // control: QWidget is enough to ask for visibility, focus or the enabled state. A dialog must
    // exist, so makeDialog() comes first.
    template<typename T> T *child(const char *name)
    {
        T *w = m_dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void makeDialog();
    void pointServiceAt(const QString &url);
    void startStore();
    void tick(int count);

    // Owned by the test, as the dialog has no parent. A test that deletes it halfway must set it
    // back to nullptr, or cleanup() would delete it a second time.
    ZMVAuthentificationDialog *m_dialog = nullptr;
    MiniHttpServer m_server;
    // Started by the first test that calls startStore() and then kept for the tests after it, so
    // they share one process and tests that need no store do not wait for one.
    std::unique_ptr<LocalStoreProcess> m_store;
};

void SignInFormTest::initTestCase()
{
    // QtTest has put its own handler in place before this runs. The value returned here is that
    // handler, and quietHandler() needs it to pass messages on.
    testHandler = qInstallMessageHandler(quietHandler);
    initFoldersAndSettings();
    QVERIFY(m_server.start());
    // Whatever is asked of this server, the answer is status 500 with an empty JSON object. A test
    // that wants a real answer has to call startStore().
    m_server.setHandler([](const MiniHttpRequest &) { return MiniHttpResponse::text(500, "{}"); });
}

void SignInFormTest::init()
{
    // The Caps Lock test installs a provider that reads one of its own local variables. Putting a
    // fixed answer back here keeps the dialogs of later tests from depending on it.
    ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
    // Tests leave other service addresses in the settings file, such as a closed port or the
    // store's address, so the address is written again before each test.
    pointServiceAt(m_server.baseUrl());
    m_server.clearRequests();
}

// The order matters: the dialog goes first, then the purchase manager, then the tasks still on the
// thread pool are waited for. After that the database is closed, and its file is removed last,
// since some platforms refuse to remove an open file. databasePath() follows the selected
// language, so the file removed is that of the language in force when the test ends.
void SignInFormTest::cleanup()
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

// The sign-in through the form, against the local store service.
void SignInFormTest::startStore()
{
    // A QVERIFY that fails in a helper returns from the helper alone. The calling test goes on,
    // already marked as failed.
    if (!m_store) {
        m_store = std::make_unique<LocalStoreProcess>();
        QVERIFY(m_store->start());
    }
    // init() has just pointed the settings at m_server. Writing them again here makes the next
    // dialog talk to the store, which is why startStore() comes before makeDialog() in the tests.
    QVERIFY(m_store->writeClientSettings());
    QVERIFY(m_store->clear());
    QVERIFY(m_store->clearReceivedRequests());
}

// Gives the service and both sites the same address. The settings object is destroyed on return,
// which writes the values to the file, so a dialog made afterwards finds them there.
void SignInFormTest::pointServiceAt(const QString &url)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue("service/url", url);
    settings.setValue("service/siteFr", url);
    settings.setValue("service/siteEn", url);
}

// Builds the dialog from the settings, the database and the Caps Lock provider as they stand now,
// so a test sets those up first. It overwrites m_dialog without deleting the old one: a test that
// wants a second dialog deletes the first itself.
void SignInFormTest::makeDialog()
{
    m_dialog = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
}

// Calls the dialog's timer slot directly instead of waiting for a timer, so a fade advances by an
// exact number of steps and the checks on it do not depend on the speed of the machine.
void SignInFormTest::tick(int count)
{
    for (int i = 0; i < count; ++i)
        m_dialog->onTimerUpdate();
}

void SignInFormTest::heightsOfTheForms()
{
    // A port where nothing listens: the sign-in fails at once, no local user.
    QTcpServer closed;
    // The system picks a free port. Once the server is closed again, a connection to that port is
    // refused at once instead of running into a timeout.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // The port has to be read before close(): a server that is not listening reports port 0.
    const QString deadUrl = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    pointServiceAt(deadUrl);

    makeDialog();
    QCOMPARE(m_dialog->errorKind(), 0);
    QCOMPARE(m_dialog->size(), QSize(395, 399));

    // The same slot switches both ways. The first call shows the creation form, 86 taller (399 +
    // 86 = 485), and the second goes back to the sign-in form and to 399.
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
    // The refused connection is reported through the event loop, so the kind has to be waited for,
    // unlike the kind 5 further down.
    QTRY_COMPARE(m_dialog->errorKind(), 4);
    QVERIFY(child<QWidget>("widgetProxy")->isVisible());
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());
    // The height of the message depends on how its text is laid out, so it is measured here and
    // given just a lower bound: 399 + 48 + 20 = 467. The proxy group is then checked against the
    // measured value; with 500 here, unfolding it would have to give 670.
    const int withMessage = m_dialog->height();
    QVERIFY(withMessage > 399 + 48 + 20);
    child<QPushButton>("buttonProxy")->click();
    QVERIFY(child<QWidget>("groupParameters")->isVisible());
    QCOMPARE(m_dialog->height(), withMessage + 170);

    // A new message folds the group again and hides the toggle.
    child<QLineEdit>("editPassword")->clear();
    // An empty password is refused inside the call, before any request, so the new kind can be
    // compared straight away.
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
    // 25 steps are enough to bring the fade to full opacity, and the steps beyond that leave it at
    // exactly 1.0. The closing fade below therefore starts from a known value.
    tick(25);
    QCOMPARE(m_dialog->windowOpacity(), 1.0);

    // QDialog closes on Escape unless a subclass prevents it. The key is sent to the dialog and
    // also to a field, because a line edit passes a key it does not use on to its parent.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    QTest::keyClick(child<QLineEdit>("editUsername"), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());

    // Set up before the click so that no signal is missed. A count of 1 at the end shows that the
    // fade ends in one regular close of the dialog.
    QSignalSpy finished(m_dialog, &QDialog::finished);
    child<QPushButton>("buttonQuit")->click();
    // The fade out takes 20 steps. After 19 the dialog is still there but nearly transparent: an
    // even fade would stand at 1 - 19/20 = 0.05, below the limit of 0.1. The twentieth step hides
    // it.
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
    // The variable is captured by reference, so changing it below changes what the dialog reads
    // the next time it asks.
    ZMVAuthentificationDialog::setCapsLockProvider([&capsLock] { return capsLock; });
    makeDialog();
    auto *label = child<QLabel>("labelCapsLock");
    QCOMPARE(label->text(), QString("Touche majuscule activée"));

    capsLock = false;
    // Changing the variable tells the dialog nothing. Painting is one of the moments at which it
    // asks the provider again, and repaint() paints before it returns.
    m_dialog->repaint();
    QCOMPARE(label->text(), QString());

    // Pressing Caps Lock while typing updates the warning at once.
    capsLock = true;
    QTest::keyClick(child<QLineEdit>("editPassword"), Qt::Key_CapsLock);
    QCOMPARE(label->text(), QString("Touche majuscule activée"));
    // The key press is there to refresh the warning and must leave no character in the password.
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString());
}

void SignInFormTest::storeLanguageFromSettings()
{
    {
        // The block ends before the dialog is made, so that the value is written out when the
        // dialog reads the settings.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("lastSelectedLang", 5);
    }
    makeDialog();
    // The stored 5 is not taken over: language 1 is selected, the combo box follows even though it
    // is hidden, and 1 is written back to the settings, as checked further down.
    QCOMPARE(selectedLanguage(), 1);
    QCOMPARE(child<QComboBox>("comboboxLanguage")->currentIndex(), 1);
    QVERIFY(child<QComboBox>("comboboxLanguage")->isHidden());
    // Making the dialog has already opened the database of the selected language, and the path
    // carries that language's locale, so each store language has a file of its own.
    QVERIFY(QFile::exists(databasePath()));
    QVERIFY(databasePath().contains(languageTable()[1].locale));
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("lastSelectedLang").toInt(), 1);
        // Besides preparing the second dialog, this puts language 0 back for the tests that
        // follow, whose expected texts are those of that language.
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
    // The file scheme is caught as well: should such an address get through, it would be recorded
    // and counted instead of being opened on the machine running the test.
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    makeDialog();

    child<QPushButton>("buttonForgot")->click();
    m_dialog->onConditionsClicked();
    // Checked before at(0) and at(1), which need two entries; a failure here leaves the test
    // first.
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls.at(0), QUrl(passwordRecoveryUrl()));
    QCOMPARE(recorder.urls.at(1), QUrl(termsUrl()));

    // Only web addresses are handed to the browser.
    for (const char *address : { "file:///etc/passwd", "javascript:alert(1)", "mivo:download=3", "", "http://" })
        QVERIFY2(!ZMVAuthentificationDialog::openInBrowser(address), address);
    QVERIFY(ZMVAuthentificationDialog::openInBrowser("https://127.0.0.1/x"));
    // Two links from above and the one accepted address make 3. The five refused addresses
    // therefore reached no handler, besides being answered with false.
    QCOMPARE(recorder.urls.size(), 3);

    // Handlers count for the whole process, so they are taken out again once the local recorder is
    // no longer needed.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

void SignInFormTest::proxyGroup()
{
    makeDialog();
    auto *proxy = child<QCheckBox>("checkboxProxy");
    auto *auth = child<QCheckBox>("checkboxAuthentification");
    // The authentication box belongs to this group: it can be used as soon as the proxy is on,
    // while the two credential fields need both boxes ticked.
    QWidget *hostPortProtocol[] = { child<QWidget>("editServerProxy"), child<QWidget>("spinboxPortProxy"),
                                    child<QWidget>("comboboxProcotolProxy"), auth };
    QWidget *credentials[] = { child<QWidget>("editUserProxy"), child<QWidget>("editPasswordProxy") };
    // True when the first n widgets are all in the wanted state, so a mixed group fails whether
    // true or false is asked for. The array arrives as a pointer without its length, so n has to
    // match it.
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
    // Nothing here unticks the authentication box, yet the credentials must go back to disabled:
    // switching the proxy off outweighs it.
    proxy->setChecked(false);
    QVERIFY(enabled(hostPortProtocol, 4, false));
    QVERIFY(enabled(credentials, 2, false));
}

void SignInFormTest::clickOnPanelFocusesMainButton()
{
    makeDialog();
    // A widget has the keyboard focus only in the active window, so without this wait the focus
    // checks below could fail for no fault of the dialog.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
    auto *edit = child<QLineEdit>("editUsername");
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    // An empty spot of the panel, left of the fields.
    QWidget *panel = child<QWidget>("content");
    // childAt() expects dialog coordinates and mouseClick() panel coordinates, hence the mapping.
    // The check that follows makes sure no control covers the spot, as a click on a field would
    // give the focus to that field.
    const QPoint spot = panel->mapTo(m_dialog, QPoint(20, panel->height() / 2));
    QCOMPARE(m_dialog->childAt(spot), panel);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, panel->height() / 2));
    QVERIFY(child<QWidget>("buttonAuthenticate")->hasFocus());
}

// Clicking the box remembers at once; the next dialog fills the form.
void SignInFormTest::rememberMeBoxFillsTheNextForm()
{
    // The quote, the semicolon and the accented letter must come back unchanged. That fails if the
    // text is pasted into an SQL statement or changes encoding on the way.
    const QString password = "p'; DROP TABLE users; --é";
    makeDialog();
    child<QLineEdit>("editUsername")->setText("Demo");
    child<QLineEdit>("editPassword")->setText(password);
    // click() behaves like the user and also emits clicked(), which setChecked() does not.
    child<QCheckBox>("checkboxRememberMe")->click();
    delete m_dialog;
    m_dialog = nullptr;
    // With the connection closed, the next dialog has to open the file again, so what it shows was
    // really written to disk.
    closeDatabase();

    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("Demo"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), password);
    QVERIFY(child<QCheckBox>("checkboxRememberMe")->isChecked());

    // Unchecking forgets identifier and password.
    child<QCheckBox>("checkboxRememberMe")->click();
    delete m_dialog;
    m_dialog = nullptr;
    closeDatabase();
    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString());
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString());
    QVERIFY(!child<QCheckBox>("checkboxRememberMe")->isChecked());
}

// The form's values reach the sign-in service as typed (trimmed in the
// fields), and the next dialog shows what it kept.
void SignInFormTest::signInThroughTheForm()
{
    startStore();
    makeDialog();
    // A form refused before any request: the panel says why, the form stays usable.
    QTest::keyClick(child<QLineEdit>("editPassword"), Qt::Key_Return);
    // Return was pressed with both fields still empty. The refusal comes without a request, so
    // nothing has to be waited for.
    QCOMPARE(m_dialog->errorKind(), 5);
    QVERIFY(child<QWidget>("widgetError")->isVisible());
    QCOMPARE(child<QLabel>("labelDesc")->text(), QString("Veuillez renseigner tous les champs."));
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());

    // The spaces here and in the proxy fields are there to be trimmed: pressing the button puts
    // the trimmed text back into the fields, as checked before the answer arrives.
    child<QLineEdit>("editUsername")->setText("  demo ");
    child<QLineEdit>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
    child<QCheckBox>("checkboxRememberMe")->click();
    // The proxy itself stays off while its values are filled in. Setting a text from code works on
    // disabled fields too, and the second dialog must show these values although they were not
    // used.
    child<QCheckBox>("checkboxAuthentification")->setChecked(true);
    child<QComboBox>("comboboxProcotolProxy")->setCurrentIndex(1);
    child<QLineEdit>("editServerProxy")->setText(" 127.0.0.1 ");
    child<QSpinBox>("spinboxPortProxy")->setValue(8080);
    child<QLineEdit>("editUserProxy")->setText("squid ");
    child<QLineEdit>("editPasswordProxy")->setText("proxy-secret");
    child<QPushButton>("buttonAuthenticate")->click();
    // Checked right after the click, before the event loop could deliver an answer: the form is
    // locked against a second press and the old message is gone.
    QVERIFY(!child<QWidget>("buttonAuthenticate")->isEnabled());
    QVERIFY(!child<QWidget>("widgetError")->isVisible());
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("demo"));
    QCOMPARE(child<QLineEdit>("editServerProxy")->text(), QString("127.0.0.1"));
    // The dialog closes by itself after a successful sign-in. The wait runs the event loop, which
    // delivers the answer and drives the dialog's own timer.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), 10000);
    QVERIFY(m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isOnline());
    // startStore() emptied the list of received requests, so entry 0 is the request of this
    // sign-in.
    QCOMPARE(m_store->receivedRequests("playerAuthenticate").at(0).toObject().value("user").toString(),
             QString("demo"));
    delete m_dialog;
    m_dialog = nullptr;
    // The same order as in cleanup(), but the database file stays: the second dialog starts with
    // nothing in memory and can fill the form just from what was kept on disk.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();

    makeDialog();
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("demo"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString(LocalStoreProcess::kDemoPassword));
    QVERIFY(child<QCheckBox>("checkboxRememberMe")->isChecked());
    QVERIFY(!child<QCheckBox>("checkboxProxy")->isChecked());
    QVERIFY(child<QCheckBox>("checkboxAuthentification")->isChecked());
    QCOMPARE(child<QComboBox>("comboboxProcotolProxy")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>("editServerProxy")->text(), QString("127.0.0.1"));
    QCOMPARE(child<QSpinBox>("spinboxPortProxy")->value(), 8080);
    QCOMPARE(child<QLineEdit>("editUserProxy")->text(), QString("squid"));
    QCOMPARE(child<QLineEdit>("editPasswordProxy")->text(), QString("proxy-secret"));
    // Authentication checked but the proxy off: the credentials stay disabled.
    QVERIFY(!child<QWidget>("editUserProxy")->isEnabled());
}

// A created account signs in at once, from the sign-in pane.
void SignInFormTest::accountCreationSignsIn()
{
    startStore();
    makeDialog();
    child<QPushButton>("buttonCreate")->click();
    child<QLineEdit>("editEmailCreation")->setText(" neo@mail.test ");
    // A space, an ampersand and a plus sign all have a meaning in form encoding. Sent unescaped,
    // the plus would arrive as a space and the ampersand would cut the password short.
    child<QLineEdit>("editPasswordCreation")->setText("neo & co+1");
    child<QLineEdit>("editUsernameCreation")->setText("Neo");
    QTest::keyClick(child<QLineEdit>("editUsernameCreation"), Qt::Key_Return);
    QCOMPARE(child<QLineEdit>("editEmailCreation")->text(), QString("neo@mail.test"));
    QVERIFY(!child<QWidget>("buttonAuthenticate")->isEnabled());

    // Two requests run one after the other here, the creation and then the sign-in, so the wait is
    // for the end of the second.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
    QVERIFY(m_dialog->isOnline());
    QVERIFY(!m_dialog->isCreationMode());
    QCOMPARE(child<QPushButton>("buttonAuthenticate")->text(), QString("VALIDER"));
    // The dialog went back to the sign-in form and filled it with the new pseudo and password
    // before signing in.
    QCOMPARE(child<QLineEdit>("editUsername")->text(), QString("Neo"));
    QCOMPARE(child<QLineEdit>("editPassword")->text(), QString("neo & co+1"));
    QCOMPARE(m_store->receivedRequests("playerRegister").size(), 1);
    QCOMPARE(m_store->receivedRequests("playerAuthenticate").size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), 10000);
}

void SignInFormTest::returnInAFieldIsOnePress_data()
{
    // The value is both the object name of the field that gets the key and, in the creation rows,
    // the pseudo and the first part of the e-mail, which makes the accounts differ.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("creation");
    QTest::newRow("identifier") << "editUsername" << false;
    QTest::newRow("password") << "editPassword" << false;
    QTest::newRow("e-mail") << "editEmailCreation" << true;
    QTest::newRow("new password") << "editPasswordCreation" << true;
    QTest::newRow("pseudo") << "editUsernameCreation" << true;
}

// Return in a field is one press of the main button, never two: the notice
// before going on offline stays until the user presses again, and an
// account is asked for once.
void SignInFormTest::returnInAFieldIsOnePress()
{
    QFETCH(QString, field);
    QFETCH(bool, creation);
    startStore();
    makeDialog();
    if (creation) {
        child<QPushButton>("buttonCreate")->click();
        // One new account per row: the store keeps the accounts of the rows before.
        child<QLineEdit>("editEmailCreation")->setText(field + "@mail.test");
        child<QLineEdit>("editPasswordCreation")->setText("trinity1234");
        child<QLineEdit>("editUsernameCreation")->setText(field);
        QTest::keyClick(child<QLineEdit>(qPrintable(field)), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
        // A Return handled by both the field and the default button would have asked for the
        // account twice.
        QCOMPARE(m_store->receivedRequests("playerRegister").size(), 1);
        return;
    }

    // A user known here, then a service address that is not safe to use.
    child<QLineEdit>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
    child<QLineEdit>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
    // This online sign-in leaves the user in the local database. Without it there would be nobody
    // to continue offline with, and no notice to confirm.
    child<QPushButton>("buttonAuthenticate")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
    delete m_dialog;
    m_dialog = nullptr;
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
    // Written while no dialog exists, and after startStore(), which would overwrite it. Plain http
    // to a host other than this computer is what gets refused.
    pointServiceAt(QString("http://store.example:%1").arg(m_store->port()));

    makeDialog();
    child<QLineEdit>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
    child<QLineEdit>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
    QLineEdit *edit = child<QLineEdit>(qPrintable(field));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // The reason comes first in the text, so just its end is compared. No wait is needed, as the
    // refusal happens within the key press.
    QVERIFY(child<QLabel>("labelDesc")->text().endsWith("Cliquez de nouveau sur VALIDER pour continuer hors-ligne."));
    QVERIFY(child<QWidget>("widgetError")->isVisible());
    // The heart of the test: had Return counted as two presses, the second would already have
    // confirmed the notice and gone on offline.
    QVERIFY(!m_dialog->isAuthenticated());
    QVERIFY(m_dialog->isVisible());

    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
    QVERIFY(!m_dialog->isOnline());
}

void SignInFormTest::unusableDataFolder_data()
{
    // Selects the damage done to the data folder; the other columns hold what the form must then
    // show. The last one tells whether the message names the database file or its folder.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description"); // %1: the file or folder at fault
    QTest::addColumn<bool>("namesTheFile");
    const QString rights = "Le PlayerMivo n'a pas le droit d'écrire dans %1 : rendez-le accessible en "
                           "écriture, puis reconnectez-vous.";
    QTest::newRow("disk full") << "full"
                               << "Espace disque insuffisant."
                               << "Le disque du dossier %1 est plein : libérez de la place, puis reconnectez-vous."
                               << false;
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "Accès refusé à vos données." << rights << false;
    QTest::newRow("read-only file") << "read-only file"
                                    << "Accès refusé à vos données." << rights << true;
    QTest::newRow("a folder in its place") << "folder"
                                           << "La base de données ne peut pas être ouverte."
                                           << "%1 n'est pas un fichier : déplacez-le ou renommez-le, puis "
                                              "reconnectez-vous."
                                           << true;
}

// A data folder that cannot take the database: the form says what stops it
// and where, keeps the database as it is, and signs in once the cause is gone.
void SignInFormTest::unusableDataFolder()
{
    QFETCH(QString, cause);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(bool, namesTheFile);
    startStore();
    // The database an earlier start left.
    makeDialog();
    delete m_dialog;
    m_dialog = nullptr;
    const QString path = databasePath();
    const QString folder = QFileInfo(path).absolutePath();
    // SQLite keeps a file with this ending beside a database in write-ahead mode while it is open.
    // Its absence shows that deleting the dialog closed the database, so the bytes read next are
    // the complete content.
    QVERIFY(!QFile::exists(path + "-shm"));
    // Gives an empty array when the file cannot be opened. The size check on the first reading
    // keeps two failed readings from passing as equal.
    auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    // The database must be larger than the 16384 bytes allowed in the full disk case, so that the
    // limit really gets in its way.
    QVERIFY(before.size() > 16 * 1024);

    const QString moved = TestEnvironment::tmpDir() + "/moved-away";
    // Both stay null unless the cause at hand needs them, and being pointers they can be released
    // early by mend().
    std::unique_ptr<FileSizeLimit> limit;
    std::unique_ptr<PermissionBits> bits;
    bool mended = false;
    // Undoes whichever damage was done and can be called twice: the first call finds false and
    // sets true, the second finds true and returns. The folder gets its rights back before
    // anything in it is touched, because renaming an entry needs write access to the folder.
    auto mend = [&] {
        if (std::exchange(mended, true))
            return;
        limit.reset();
        bits.reset();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo(path).isDir())
            QDir().rename(path, moved);
        else
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    };
    // A failed check returns from the test at once, and the damage must not outlast it. The guard
    // holds a copy of the lambda, but its captures are references, so it shares the flag with the
    // call made by hand below. Declared after the two pointers, it runs while they still exist.
    const auto mendAtTheEnd = qScopeGuard(mend);
    if (cause == "full") {
        limit = std::make_unique<FileSizeLimit>(16 * 1024);
        QVERIFY(limit->isActive());
    } else if (cause == "read-only folder" || cause == "read-only file") {
        // The folder keeps its execute right: on Unix nothing in a folder can be reached without
        // it, and the case would no longer be about writing.
        QVERIFY(QFile::setPermissions(cause == "read-only file" ? path : folder,
                                      cause == "read-only file" ? QFile::ReadOwner
                                                                : QFile::ReadOwner | QFile::ExeOwner));
        bits = std::make_unique<PermissionBits>();
        QVERIFY(bits->isActive());
    } else {
        // A folder takes the name of the database. The note inside makes it something worth
        // keeping, so the test can tell later whether the dialog left it alone.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QFile kept(path + "/notes.txt");
        QVERIFY(kept.open(QIODevice::WriteOnly));
    }

    makeDialog();
    const QString at = QDir::toNativeSeparators(namesTheFile ? path : folder);
    // The dialog tries to open the database while it is being made, so the message is there before
    // anything is pressed.
    QCOMPARE(m_dialog->errorKind(), 1);
    QCOMPARE(child<QLabel>("labelError")->text(), title);
    QCOMPARE(child<QLabel>("labelDesc")->text(), description.arg(at));
    QVERIFY(child<QWidget>("widgetError")->isVisible());

    // A sign-in while the cause lasts tries again and says it again.
    child<QLineEdit>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
    child<QLineEdit>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());
    child<QPushButton>("buttonAuthenticate")->click();
    QCOMPARE(m_dialog->errorKind(), 1);
    QCOMPARE(child<QLabel>("labelDesc")->text(), description.arg(at));
    QVERIFY(child<QWidget>("buttonAuthenticate")->isEnabled());
    // The attempt stops at the database, before the service is asked, and the button stays usable
    // for another try.
    QCOMPARE(m_store->receivedRequests("playerAuthenticate").size(), 0);
    QVERIFY(!m_dialog->isAuthenticated());

    // Nothing was set aside or changed: the database is the one the user had.
    mend();
    // A database that merely cannot be written must not be treated as a damaged one and moved away
    // under such a name.
    QCOMPARE(QDir(folder).entryList({ "database.sqlite.damaged-*" }, QDir::AllEntries).size(), 0);
    // In the folder case the test removed the database itself, so there are no earlier bytes to
    // compare and the note is looked for instead.
    if (cause == "folder")
        QVERIFY(QFile::exists(moved + "/notes.txt"));
    else
        QVERIFY(contents() == before);

    // Mended, the next sign-in goes through.
    child<QPushButton>("buttonAuthenticate")->click();
    // The same dialog and the same typed values are used: once the cause is gone, pressing the
    // button is enough and no restart is needed.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isAuthenticated(), 10000);
    QVERIFY(m_dialog->isOnline());
    // Does nothing when the folder was never moved. Otherwise it clears the name, since a later
    // rename to an existing target would fail.
    QDir(moved).removeRecursively();
}

int main(int argc, char **argv)
{
    // The dialog is made of widgets, so a QApplication has to exist before it and for as long as
    // the tests run.
    QApplication app(argc, argv);
    SignInFormTest test;
    // QTEST_MAIN would do this by itself; a main function written by hand needs the line so that
    // QtTest can find files relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signin.moc"

// The configuration page: video folder, remembered password, proxy,
// notification mask and interface language, against a real database.
#include <QtTest/QtTest>
#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTranslator>
#include <QTreeView>
#include <sys/time.h>

#include "PopupAnswerer.h"
#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVFileListModel.h"
#include "ZMVInterfaceTranslation.h"
#include "ZMVLanguage.h"
#include "ZMVNotificationManager.h"
#include "ZMVPageConfiguration.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSecrets.h"

namespace {

const char userId[] = "KdLmPq";      // stored (encoded) form of the signed-in user's id
// A second user, whose configuration shows whether a change stays within the signed-in user's row.
const char otherId[] = "XyZwVu";
const char userPassword[] = "s3cret pass";

// The folder dialog answered by the test.
class TestPage : public ZMVPageConfiguration
{
public:
    using ZMVPageConfiguration::ZMVPageConfiguration;
    // What the overridden dialog returns; an empty string stands for a cancelled dialog.
    QString chosenFolder;
    // Lets a test check that one click asks exactly once.
    int asked = 0;

    // The page's own folder chooser, as "Parcourir..." shows it.
    QString askWithTheChooser() { return ZMVPageConfiguration::askVideoFolder(); }

protected:
    // Replaces the modal dialog, which would block the test until somebody closed it.
    // askWithTheChooser() names the base class in its call and so gets past this override to the
    // real chooser.
    QString askVideoFolder() override
    {
        ++asked;
        return chosenFolder;
    }
};

// Returns the first column of the first row. An SQL error and an empty result both give an invalid
// QVariant, which reads as 0 or "" once converted, so a test that expects such a value needs
// another check to know that the row exists.
QVariant scalar(const QString &sql, const QVariantMap &values = {})
{
    // Held for the whole query. The query is declared after the locker, so it is destroyed first,
    // while the mutex is still locked.
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// Like scalar(), but for statements without a result. A failing statement is reported with its SQL
// text.
void run(const QString &sql, const QVariantMap &values = {})
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    query.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    QVERIFY2(query.exec(), qPrintable(sql));
}

// Reads one column of the configuration row that belongs to a user, following id_configuration
// from `users`. The column name goes into the text through arg() because SQL cannot bind
// identifiers; the callers pass fixed names. The user's id is bound as a value.
QVariant configurationOf(const QString &id, const QString &column)
{
    return scalar(QStringLiteral("SELECT c.%1 FROM `configurations` AS c INNER JOIN `users` AS u"
                                 " ON u.id_configuration = c.rowid WHERE u.id_zel_user = :id").arg(column),
                  { { ":id", id } });
}

} // namespace

// The tests drive the page as a user would, through its child widgets, and then compare three
// places: the widgets, the database row and the program's state in memory. init() rebuilds the
// rows and the page before each test and each data row, so a test may change them freely.
class TestConfiguration : public QObject
{
    Q_OBJECT

    TestPage *page = nullptr;
    // Answers the message boxes the page opens and records their texts. It lives across the tests
    // and is cleared in init().
    PopupAnswerer *popups = nullptr;

    // Finds a widget by its object name at any depth below the page. A wrong name or type ends the
    // whole run through qFatal, so callers can use the result without a null check.
    template<typename T> T *child(const char *name)
    {
        T *widget = page->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Builds the page anew so that it reads the stored values again; tests call it after changing
    // the database. Widgets fetched earlier with child() die with the old page and have to be
    // fetched again.
    void makePage()
    {
        delete page;
        page = new TestPage;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void videoFolder_data();
    void videoFolder();
    void rememberedPasswordFollowsTheBox();
    void rememberBoxShowsOnlyThisUser_data();
    void rememberBoxShowsOnlyThisUser();
    void storedProxyLoads_data();
    void storedProxyLoads();
    void proxyApplied_data();
    void proxyApplied();
    void notificationMaskLoads();
    void notificationChangesStored_data();
    void notificationChangesStored();
    void interfaceLanguage();
    void toolkitTextsFollowTheLanguage();
    void chooserFileList_data();
    void chooserFileList();
    void sizeToString_data();
    void sizeToString();
};

void TestConfiguration::initTestCase()
{
    // Comes before openDatabase(), since it sets up the folders and settings that the rest of the
    // program works with.
    initFoldersAndSettings();
    QVERIFY(openDatabase());

    // The translations are built beside the program; this test runs elsewhere.
    const QString here = QCoreApplication::applicationDirPath() + QStringLiteral("/langues");
    // The link is made only when it is missing, because QFile::link fails if the name already
    // exists, as it does on a second run.
    if (!QFileInfo::exists(here))
        QVERIFY(QFile::link(TestEnvironment::binDir() + QStringLiteral("/langues"), here));

    ZMVPurchaseVideoManager::setUser(QLatin1String(userId));
    // Differs on purpose from the login written into `users`, which is the id in lower case. A
    // test can therefore tell which of the two the page stores.
    setSignedInLogin(QStringLiteral("demo"));
    popups = new PopupAnswerer(this);
}

void TestConfiguration::init()
{
    // Starts from empty tables, so that nothing an earlier test stored can reach the next one.
    // `player_config` is updated instead, because it holds a single row that has to stay.
    run("DELETE FROM `users`");
    run("DELETE FROM `configurations`");
    run("UPDATE `player_config` SET remember_me = 0, last_login = '', last_password = '', last_id_user = ''");
    for (const char *id : { userId, otherId }) {
        // notifications_mask is not listed, so it takes the column's default;
        // notificationMaskLoads() relies on that value. Each user gets a folder of their own,
        // which makes a change to the wrong row visible.
        run("INSERT INTO `configurations` (server_proxy, port_proxy, username_proxy, password_proxy,"
            " need_authentification, need_proxy, id_protocol_proxy, path_videos)"
            " VALUES ('', 3128, '', '', 0, 0, 0, :path)",
            { { ":path", defaultVideoFolder() + "/" + id } });
        // The row just inserted has the highest rowid, and the user inserted next is tied to it.
        const QVariant configuration = scalar("SELECT max(rowid) FROM `configurations`");
        run("INSERT INTO `users` (login, password, email, id_zel_user, id_configuration)"
            " VALUES (:login, :password, 'x@localstore.test', :id, :configuration)",
            { { ":login", QString(id).toLower() }, { ":password", protectSecret(userPassword) },
              { ":id", id }, { ":configuration", configuration } });
    }
    // The manager keeps the mask in memory, so it has to be read again after the rows were
    // replaced and before the page is built.
    ZMVNotificationManager::instance()->loadMask();
    // The application proxy is global to the process; one left over from an earlier test would
    // hide whether the page set it.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    popups->clear();
    makePage();
}

void TestConfiguration::cleanup()
{
    // The page goes after each test, and the pointer is cleared because makePage() deletes
    // whatever it finds there.
    delete page;
    page = nullptr;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestConfiguration::videoFolder_data()
{
    QTest::addColumn<QString>("chosen");   // relative to the test's folder; "" cancels
    QTest::newRow("cancelled") << QString();
    // Two levels that need not exist yet, one with a space in its name: the page has to create the
    // whole path.
    QTest::newRow("new nested folder") << QStringLiteral("videos/a b/c");
    QTest::newRow("accented name") << QStringLiteral("vidéos été");
}

void TestConfiguration::videoFolder()
{
    QFETCH(QString, chosen);
    // The leading :: picks the program's function; inside this class the bare name means the test
    // slot.
    const QString before = ::videoFolder();
    QCOMPARE(child<QLineEdit>("editEmplacement")->text(), before);

    const QString folder = chosen.isEmpty() ? QString() : TestEnvironment::tmpDir() + "/" + chosen;
    page->chosenFolder = folder;
    // Set up before the click, because the message box opens and has to be answered while click()
    // is still running.
    popups->answer();
    child<QPushButton>("buttonParcourir")->click();
    QCOMPARE(page->asked, 1);

    if (chosen.isEmpty()) {
        // A cancelled dialog changes nothing and shows no message.
        QCOMPARE(popups->count(), 0);
        QCOMPARE(::videoFolder(), before);
        QCOMPARE(child<QLineEdit>("editEmplacement")->text(), before);
        return;
    }
    QCOMPARE(popups->count(), 1);
    QCOMPARE(popups->seen().at(0).value("label_3"), QStringLiteral("CONFIGURATION ENREGISTRÉE"));
    QVERIFY(QFileInfo(folder).isDir());
    // The path is stored and shown with the platform's own separators, so the expected value is
    // converted in the same way.
    QCOMPARE(configurationOf(userId, "path_videos").toString(), QDir::toNativeSeparators(folder));
    QCOMPARE(child<QLineEdit>("editEmplacement")->text(), QDir::toNativeSeparators(folder));
    // The other user's folder stays.
    QCOMPARE(configurationOf(otherId, "path_videos").toString(), defaultVideoFolder() + "/" + otherId);
}

void TestConfiguration::rememberedPasswordFollowsTheBox()
{
    auto *box = child<QCheckBox>("checkboxRemember");
    QVERIFY(!box->isChecked());
    // The protected password from `users`, read before the click. The remembered one must equal
    // it, which shows that the stored form is taken over as it is.
    const QString stored = scalar("SELECT password FROM `users` WHERE id_zel_user = :id", { { ":id", userId } }).toString();

    box->click();
    QCOMPARE(scalar("SELECT remember_me FROM `player_config`").toInt(), 1);
    // "demo" is the login set with setSignedInLogin(); the one in `users` would be "kdlmpq".
    QCOMPARE(scalar("SELECT last_login FROM `player_config`").toString(), QStringLiteral("demo"));
    QCOMPARE(scalar("SELECT last_id_user FROM `player_config`").toString(), QString(userId));
    const QString remembered = scalar("SELECT last_password FROM `player_config`").toString();
    QCOMPARE(remembered, stored);
    QVERIFY(!remembered.contains(userPassword));
    // The remembered form still leads back to the password, so it can serve for a later sign-in.
    QCOMPARE(unprotectSecret(remembered), QString(userPassword));

    box->click();
    QCOMPARE(scalar("SELECT remember_me FROM `player_config`").toInt(), 0);
    for (const char *column : { "last_login", "last_password", "last_id_user" })
        QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM `player_config`").arg(column)).toString(), QString());
    // Unticking has to blank the row, not delete it. The checks above could not tell the two
    // apart, since a missing row reads as 0 and "" too.
    QCOMPARE(scalar("SELECT count(*) FROM `player_config`").toInt(), 1);
}

void TestConfiguration::rememberBoxShowsOnlyThisUser_data()
{
    QTest::addColumn<int>("remember");
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<bool>("checked");
    QTest::newRow("this user") << 1 << QString(userId) << true;
    QTest::newRow("another user") << 1 << QString(otherId) << false;
    // "kdlmpq" against "KdLmPq": ids are compared with their case, because letters that differ
    // only in case make another id.
    QTest::newRow("same letters, other case") << 1 << QString(userId).toLower() << false;
    QTest::newRow("remember off") << 0 << QString(userId) << false;
}

void TestConfiguration::rememberBoxShowsOnlyThisUser()
{
    QFETCH(int, remember);
    QFETCH(QString, lastUser);
    QFETCH(bool, checked);
    run("UPDATE `player_config` SET remember_me = :remember, last_id_user = :id",
        { { ":remember", remember }, { ":id", lastUser } });
    // The page looks at `player_config` while it is being built, so the changed row needs a new
    // page.
    makePage();
    QCOMPARE(child<QCheckBox>("checkboxRemember")->isChecked(), checked);
    // Loading the box wrote nothing.
    QCOMPARE(scalar("SELECT last_id_user FROM `player_config`").toString(), lastUser);
}

// The host fields follow the proxy box alone, while the user fields need both boxes. The third row
// therefore expects both groups disabled although authentication is stored as on.
void TestConfiguration::storedProxyLoads_data()
{
    QTest::addColumn<int>("needProxy");
    QTest::addColumn<int>("needAuth");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("hostEnabled");
    QTest::addColumn<bool>("userEnabled");
    QTest::newRow("proxy with authentication") << 1 << 1 << 1 << true << true;
    QTest::newRow("proxy without authentication") << 1 << 0 << 0 << true << false;
    QTest::newRow("proxy off, authentication kept") << 0 << 1 << 0 << false << false;
}

void TestConfiguration::storedProxyLoads()
{
    QFETCH(int, needProxy);
    QFETCH(int, needAuth);
    QFETCH(int, protocol);
    QFETCH(bool, hostEnabled);
    QFETCH(bool, userEnabled);
    // The subquery limits the change to the signed-in user's configuration. The proxy password is
    // stored protected, as the page expects to find it.
    run("UPDATE `configurations` SET need_proxy = :need, need_authentification = :auth, id_protocol_proxy = :protocol,"
        " server_proxy = 'proxy.localstore.test', port_proxy = 8081, username_proxy = 'bob', password_proxy = :password"
        " WHERE rowid = (SELECT id_configuration FROM `users` WHERE id_zel_user = :id)",
        { { ":need", needProxy }, { ":auth", needAuth }, { ":protocol", protocol },
          { ":password", protectSecret("pr0xy pass") }, { ":id", userId } });
    makePage();

    QCOMPARE(child<QCheckBox>("checkboxProxy")->isChecked(), bool(needProxy));
    QCOMPARE(child<QCheckBox>("checkboxAuthentification")->isChecked(), bool(needAuth));
    QCOMPARE(child<QComboBox>("comboboxProcotolProxy")->currentIndex(), protocol);
    QCOMPARE(child<QLineEdit>("editServerProxy")->text(), QStringLiteral("proxy.localstore.test"));
    QCOMPARE(child<QSpinBox>("spinboxPortProxy")->value(), 8081);
    QCOMPARE(child<QLineEdit>("editUserProxy")->text(), QStringLiteral("bob"));
    QCOMPARE(child<QLineEdit>("editPasswordProxy")->text(), QStringLiteral("pr0xy pass"));
    // The field holds the clear password, so it must show it masked.
    QCOMPARE(child<QLineEdit>("editPasswordProxy")->echoMode(), QLineEdit::Password);

    // The names are the object names exactly as the page spells them, "Procotol" included; another
    // spelling would end the run in child().
    for (const char *name : { "editServerProxy", "spinboxPortProxy", "comboboxProcotolProxy", "checkboxAuthentification" })
        QVERIFY2(child<QWidget>(name)->isEnabled() == hostEnabled, name);
    for (const char *name : { "editUserProxy", "editPasswordProxy" })
        QVERIFY2(child<QWidget>(name)->isEnabled() == userEnabled, name);

    // Turning the proxy on brings the authentication fields with it when their box is checked.
    if (!needProxy) {
        // This branch is reached by the third row, where authentication is stored as on: one click
        // enables the host fields and, because the other box is already checked, the user fields
        // too.
        child<QCheckBox>("checkboxProxy")->click();
        QVERIFY(child<QLineEdit>("editServerProxy")->isEnabled());
        QCOMPARE(child<QLineEdit>("editUserProxy")->isEnabled(), bool(needAuth));
    }
}

void TestConfiguration::proxyApplied_data()
{
    QTest::addColumn<bool>("proxyOn");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("authOn");
    // The proxy type travels as an int, and the test converts the actual type in the same way
    // before comparing.
    QTest::addColumn<int>("expectedType");
    QTest::newRow("http proxy with user") << true << 0 << true << int(QNetworkProxy::HttpProxy);
    QTest::newRow("socks5 without user") << true << 1 << false << int(QNetworkProxy::Socks5Proxy);
    QTest::newRow("proxy off") << false << 1 << true << int(QNetworkProxy::NoProxy);
}

void TestConfiguration::proxyApplied()
{
    QFETCH(bool, proxyOn);
    QFETCH(int, protocol);
    QFETCH(bool, authOn);
    QFETCH(int, expectedType);
    // The quote and the dashes would end a string and start a comment if the value were pasted
    // into SQL, and the accented letter shows whether the encoding survives. Both have to come
    // back unchanged.
    const QString password = QStringLiteral("p@ss wörd'; --");

    if (proxyOn)
        child<QCheckBox>("checkboxProxy")->click();
    // setChecked also works on a disabled box, where click() would do nothing. In the "proxy off"
    // row this box is disabled but still has to be checked.
    child<QCheckBox>("checkboxAuthentification")->setChecked(authOn);
    child<QComboBox>("comboboxProcotolProxy")->setCurrentIndex(protocol);
    child<QLineEdit>("editServerProxy")->setText("127.0.0.1");
    child<QSpinBox>("spinboxPortProxy")->setValue(8123);
    child<QLineEdit>("editUserProxy")->setText("alice");
    child<QLineEdit>("editPasswordProxy")->setText(password);

    popups->answer();
    // Saving is tied to this button, and the message box confirms it during the click.
    child<QPushButton>("buttonApply")->click();
    QCOMPARE(popups->count(), 1);
    QCOMPARE(popups->seen().at(0).value("label_3"), QStringLiteral("CONFIGURATION ENREGISTRÉE"));

    QCOMPARE(configurationOf(userId, "need_proxy").toInt(), int(proxyOn));
    QCOMPARE(configurationOf(userId, "need_authentification").toInt(), int(authOn));
    QCOMPARE(configurationOf(userId, "id_protocol_proxy").toInt(), protocol);
    QCOMPARE(configurationOf(userId, "server_proxy").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(configurationOf(userId, "port_proxy").toInt(), 8123);
    QCOMPARE(configurationOf(userId, "username_proxy").toString(), QStringLiteral("alice"));
    const QString storedPassword = configurationOf(userId, "password_proxy").toString();
    QVERIFY(!storedPassword.contains(password));
    // Looks for a fragment as well, so that a stored value with just part of the password in clear
    // is caught too.
    QVERIFY(!storedPassword.contains("wörd"));
    QCOMPARE(unprotectSecret(storedPassword), password);
    // Only this user's row changed.
    QCOMPARE(configurationOf(otherId, "server_proxy").toString(), QString());
    QCOMPARE(configurationOf(otherId, "need_proxy").toInt(), 0);

    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(int(proxy.type()), expectedType);
    if (proxyOn) {
        QCOMPARE(proxy.hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(proxy.port(), quint16(8123));
        // Without authentication the applied proxy carries no user and no password, although the
        // checks above found "alice" in the database. Stored values and values in use are
        // different things here.
        QCOMPARE(proxy.user(), authOn ? QStringLiteral("alice") : QString());
        QCOMPARE(proxy.password(), authOn ? password : QString());
    }

    // A new page shows what was stored.
    makePage();
    QCOMPARE(child<QCheckBox>("checkboxProxy")->isChecked(), proxyOn);
    QCOMPARE(child<QLineEdit>("editPasswordProxy")->text(), password);
}

void TestConfiguration::notificationMaskLoads()
{
    using M = ZMVNotificationManager;
    // 802: on, bottom right, both events.
    auto *enabled = child<QCheckBox>("checkboxNotificationEnabled");
    QVERIFY(enabled->isChecked());
    QCOMPARE(child<QComboBox>("comboboxPositionNotification")->currentIndex(), 3);
    QVERIFY(child<QCheckBox>("checkboxNotificationVideoDownloadFinished")->isChecked());
    QVERIFY(child<QCheckBox>("checkboxNotificationUpdateDownloadFinished")->isChecked());
    // isHidden() tells whether a widget was hidden explicitly. isVisible() would be false for any
    // widget of this page, because the page is never shown.
    QVERIFY(child<QComboBox>("comboboxTypeNotification")->isHidden());
    QVERIFY(child<QLabel>("labelTypeNotification")->isHidden());

    // Enabled clear: everything of the group is disabled, the saved bits still show.
    run("UPDATE `configurations` SET notifications_mask = :mask", { { ":mask", 802 & ~M::Enabled } });
    // Order matters: the row is changed first, the manager reads it, then the new page shows what
    // the manager holds.
    ZMVNotificationManager::instance()->loadMask();
    makePage();
    QVERIFY(!child<QCheckBox>("checkboxNotificationEnabled")->isChecked());
    for (const char *name : { "comboboxPositionNotification", "buttonTestNotification", "labelTypeNotification_3",
                              "checkboxNotificationVideoDownloadFinished", "checkboxNotificationUpdateDownloadFinished" })
        QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
    QVERIFY(child<QCheckBox>("checkboxNotificationVideoDownloadFinished")->isChecked());

    // Turning them on again stores the bit and enables the group.
    child<QCheckBox>("checkboxNotificationEnabled")->click();
    // Back to 802, the value before the bit was cleared, so the click added that one bit and left
    // the others as they were.
    QCOMPARE(configurationOf(userId, "notifications_mask").toInt(), 802);
    QVERIFY(child<QWidget>("comboboxPositionNotification")->isEnabled());
    QVERIFY(child<QWidget>("checkboxNotificationVideoDownloadFinished")->isEnabled());
}

void TestConfiguration::notificationChangesStored_data()
{
    using M = ZMVNotificationManager;
    // Each row gives a mask to start from, one control to operate, its new value, and the mask
    // that must result. The expected masks are written as the start mask with single flags removed
    // or added, so a flag touched by mistake makes the row fail.
    QTest::addColumn<int>("startMask");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");    // check state, or combo index
    QTest::addColumn<int>("expected");
    const int all = 802;
    QTest::newRow("notifications off") << all << "checkboxNotificationEnabled" << 0 << (all & ~M::Enabled);
    // Starts with two position flags set at once, top left and bottom right. Choosing one entry
    // has to clear both and leave top centre alone.
    QTest::newRow("top centre only") << (all | M::PositionTopLeft) << "comboboxPositionNotification" << 1
                                     << ((all & ~M::PositionBottomRight) | M::PositionTopCenter);
    // The combo index is not the order of a plain row by row reading: 1 is top centre, 3 bottom
    // right and 5 bottom left.
    QTest::newRow("bottom left") << all << "comboboxPositionNotification" << 5
                                 << ((all & ~M::PositionBottomRight) | M::PositionBottomLeft);
    QTest::newRow("course event off") << all << "checkboxNotificationVideoDownloadFinished" << 0
                                      << (all & ~M::VideoDownloadFinished);
    QTest::newRow("update event on") << (all & ~M::UpdateDownloadFinished)
                                     << "checkboxNotificationUpdateDownloadFinished" << 1 << all;
    // The page has hidden the control for the notification type, so it must carry that flag along
    // unchanged when it stores another one.
    QTest::newRow("growl bit kept") << (all | M::TypeGrowl) << "checkboxNotificationVideoDownloadFinished" << 0
                                    << ((all | M::TypeGrowl) & ~M::VideoDownloadFinished);
}

void TestConfiguration::notificationChangesStored()
{
    QFETCH(int, startMask);
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(int, expected);
    // Without a WHERE clause the mask goes to both users, which is why the last check expects the
    // other user to keep startMask.
    run("UPDATE `configurations` SET notifications_mask = :mask", { { ":mask", startMask } });
    ZMVNotificationManager::instance()->loadMask();
    makePage();

    // Looked up as a plain QWidget, because the control is a check box in some rows and a combo
    // box in others.
    QWidget *widget = page->findChild<QWidget *>(control);
    QVERIFY(widget);
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        // click() toggles, so it reaches the wanted state only from the opposite one. This guards
        // a row whose start mask already matches its value.
        QVERIFY(box->isChecked() != bool(value));
        box->click();
    } else {
        qobject_cast<QComboBox *>(widget)->setCurrentIndex(value);
    }
    // Memory and database have to agree; otherwise the choice would differ between now and the
    // next load.
    QCOMPARE(ZMVNotificationManager::instance()->mask(), expected);
    QCOMPARE(configurationOf(userId, "notifications_mask").toInt(), expected);
    QCOMPARE(configurationOf(otherId, "notifications_mask").toInt(), startMask);
}

void TestConfiguration::interfaceLanguage()
{
    // The program's source texts are French. Without a loaded translation, translate() returns
    // this text itself, which serves below as the sign that nothing is translated.
    const QString probe = QStringLiteral("Configuration du player");
    auto translated = [&] { return QCoreApplication::translate("ZMVPageConfiguration", "Configuration du player"); };
    auto *combo = child<QComboBox>("comboboxLanguage");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), languageTable()[0].name);
    QCOMPARE(combo->itemText(1), languageTable()[1].name);
    QVERIFY(!combo->itemIcon(1).isNull());

    // Building a page on the English interface selects it without loading anything.
    setInterfaceLanguage(1);
    makePage();
    combo = child<QComboBox>("comboboxLanguage");
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(translated(), probe);
    // Selecting the entry during construction must not count as a choice by the user; a
    // translation loaded by it would show up here.
    QVERIFY(ZMVInterfaceTranslation::programTranslator()->isEmpty());

    // The user picks English, then French again.
    setInterfaceLanguage(0);
    makePage();
    combo = child<QComboBox>("comboboxLanguage");
    QCOMPARE(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    // One choice takes effect in several places: the texts at once, the language value in memory,
    // and the settings file for the next start.
    QCOMPARE(translated(), QStringLiteral("Player settings"));
    QCOMPARE(::interfaceLanguage(), 1);
    QCOMPARE(QSettings(settingsFilePath(), QSettings::IniFormat).value("lastInterfaceLang").toInt(), 1);
    QCOMPARE(storedInterfaceLanguage(), 1);
    auto *info = child<QLabel>("labelLangInfo");
    QCOMPARE(info->styleSheet(), QStringLiteral("color:white"));
    QCOMPARE(info->text(), QStringLiteral("Please sign in again for the new language to take effect!"));

    // Also leaves French as the language for the tests that follow.
    combo->setCurrentIndex(0);
    QCOMPARE(translated(), probe);
    QCOMPARE(::interfaceLanguage(), 0);
    QCOMPARE(storedInterfaceLanguage(), 0);
}

// The folder chooser of "Parcourir..." speaks the interface language: its
// "Look in" label, its cancel button, the type and the date of a folder (the
// date whole in its column), read while it is open.
void TestConfiguration::toolkitTextsFollowTheLanguage()
{
    // A folder in the chooser's starting folder, for the "Type" column, last
    // changed in December.
    const QString folder = ::videoFolder() + QStringLiteral("/Cours");
    QVERIFY(QDir().mkpath(folder));
    // "Dec" and "déc." differ between the languages, so the month shows which one wrote the date.
    const QDateTime changed(QDate(2024, 12, 3), QTime(10, 30));
    const struct timeval times[2] = { { time_t(changed.toSecsSinceEpoch()), 0 },
                                      { time_t(changed.toSecsSinceEpoch()), 0 } };
    // A folder cannot be opened through QFile, whose setFileTime() needs an open file, so the
    // system call sets the access and modification times.
    QCOMPARE(::utimes(QFile::encodeName(folder).constData(), times), 0);
    // Opens the real chooser, reads its texts from inside and closes it. askWithTheChooser() does
    // not return while the dialog is open, so a timer running in the dialog's own event loop does
    // the reading. The result holds, in order: label, cancel button, type, date, and whether the
    // date fits.
    auto chooserTexts = [this, folder] {
        QStringList texts;
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            auto *files = chooser->findChild<QFileSystemModel *>();
            // Column 2 of the file system model is the type, column 3 the date. The type stays
            // empty until the model has read the folder.
            const QString type = files ? files->index(folder, 2).data().toString() : QString();
            // With a tick each 20 ms this gives up after about 4 seconds and goes on with an empty
            // type. The chooser is then still closed, and the comparison fails instead of the test
            // hanging.
            if (type.isEmpty() && ++tries < 200)
                return; // the chooser is still reading the folder
            // Stopped before the dialog closes, so that no further tick reads it.
            poll.stop();
            auto *lookIn = chooser->findChild<QLabel *>(QStringLiteral("lookInLabel"));
            auto *buttons = chooser->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            // The date as the chooser's list shows it.
            auto *details = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
            QModelIndex date = files->index(folder, 3);
            // The list shows the files through a proxy model, which writes the date its own way.
            // The index has to be mapped to it, or data() would return the text of the model
            // underneath.
            if (auto *shown = qobject_cast<QAbstractProxyModel *>(details ? details->model() : nullptr))
                date = shown->mapFromSource(date);
            texts << (lookIn ? lookIn->text() : QString())
                  << (buttons && buttons->button(QDialogButtonBox::Cancel)
                              ? buttons->button(QDialogButtonBox::Cancel)->text()
                              : QString())
                  << type << date.data().toString();
            // The date shows whole in its column.
            const QAbstractItemView *cells = details;
            const bool whole = details && details->header()->sectionSize(3) >= cells->sizeHintForColumn(3);
            texts << (whole ? "whole" : "cut");
            // Ends the dialog's event loop, and with it the call to askWithTheChooser() below.
            chooser->reject();
        });
        // Started before the chooser opens, since the next call blocks until the dialog is closed.
        poll.start(20);
        page->askWithTheChooser();
        return texts;
    };
    // The chooser is read here, not answered as the page's popups are.
    delete popups;
    popups = nullptr;
    // Runs however the test ends, also when a failed check returns early. init() uses popups
    // before the next test and needs a live object there.
    const auto answerPopupsAgain = qScopeGuard([this] { popups = new PopupAnswerer(this); });
    const QString toolkitFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QVERIFY2(QFileInfo::exists(toolkitFolder + QStringLiteral("/qtbase_fr.qm")),
             "the toolkit's French texts are installed (scripts/install-deps.sh)");

    // Starts on English so that picking French below is a change; setting the current index again
    // would emit nothing and load nothing.
    setInterfaceLanguage(1);
    makePage();
    auto *combo = child<QComboBox>("comboboxLanguage");
    combo->setCurrentIndex(0);
    QCOMPARE(chooserTexts(), (QStringList { "Voir dans :", "Annuler", "Dossier", "3 déc. 2024 10:30", "whole" }));
    combo->setCurrentIndex(1);
    QCOMPARE(chooserTexts(), (QStringList { "Look in:", "Cancel", "Folder", "3 Dec 2024 10:30", "whole" }));
    QCOMPARE(QCoreApplication::translate("ZMVPageConfiguration", "Configuration du player"),
             QStringLiteral("Player settings"));

    // Without the toolkit's files the program's own texts still change;
    // the toolkit's show untranslated.
    ZMVInterfaceTranslation::load(0);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
    // A folder that does not exist stands for a toolkit without its translation files.
    ZMVInterfaceTranslation::load(1, TestEnvironment::tmpDir() + QStringLiteral("/no-translations"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QCOMPARE(QCoreApplication::translate("ZMVPageConfiguration", "Configuration du player"),
             QStringLiteral("Player settings"));
    // In French the two fall back differently: the toolkit's source text is English and the
    // program's is French, so "Look in:" appears beside a French page title.
    ZMVInterfaceTranslation::load(0, TestEnvironment::tmpDir() + QStringLiteral("/no-translations"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QCOMPARE(QCoreApplication::translate("ZMVPageConfiguration", "Configuration du player"),
             QStringLiteral("Configuration du player"));
    // The combo was last set to 1, so this is a change and runs the page's own language switch
    // once more, which leaves the interface in French.
    combo->setCurrentIndex(0);
}

// The choosers' file list writes a file's size and date in the interface
// language, in columns wide enough for them.
void TestConfiguration::chooserFileList_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("date");
    // The file has 189389 bytes, and 189389 / 1024 = 184.9502, shown with two decimals. Besides
    // the wording, the decimal sign differs: a comma in French, a point in English.
    QTest::newRow("French") << 0 << "184,95 Kio"
                            << "28 sept. 2024 23:59";
    QTest::newRow("English") << 1 << "184.95 KiB"
                             << "28 Sept 2024 23:59";
}

void TestConfiguration::chooserFileList()
{
    QFETCH(int, language);
    QFETCH(QString, size);
    QFETCH(QString, date);
    const QString folder = TestEnvironment::tmpDir() + QStringLiteral("/file-list");
    QVERIFY(QDir().mkpath(folder));
    QFile video(folder + QStringLiteral("/1011 - Intro.zel"));
    QVERIFY(video.open(QIODevice::WriteOnly));
    // Gives the file its size without writing any content.
    QVERIFY(video.resize(189389));
    // Comes after resize(), which would otherwise set the modification time to the present.
    QVERIFY(video.setFileTime(QDateTime(QDate(2024, 9, 28), QTime(23, 59)), QFileDevice::FileModificationTime));
    video.close();

    // Set before the models are built and asked for texts, since the size and the date are written
    // in the interface language.
    setInterfaceLanguage(language);
    QFileSystemModel files;
    // The model reads the folder in the background. The spy has to exist before setRootPath(), or
    // the signal could be missed.
    QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
    files.setRootPath(folder);
    QVERIFY(loaded.wait(5000));
    ZMVFileListModel list;
    list.setSourceModel(&files);
    QTreeView details;
    details.setModel(&list);
    // The view works on the list model, so the folder's index from the file system model has to be
    // mapped first.
    details.setRootIndex(list.mapFromSource(files.index(folder)));
    // Columns as narrow as the toolkit's dialog may leave them.
    for (const int column : { 1, 3 })
        details.header()->resizeSection(column, 40);
    // Has to widen both columns from the 40 pixels set above; the loop at the end measures the
    // result.
    list.fitColumns(&details);
    const QModelIndex shown = list.mapFromSource(files.index(video.fileName()));
    QCOMPARE(shown.siblingAtColumn(1).data().toString(), size);
    QCOMPARE(shown.siblingAtColumn(3).data().toString(), date);
    // As in the chooser test, the base class gives access to sizeHintForColumn().
    const QAbstractItemView *cells = &details;
    for (const int column : { 1, 3 })
        QVERIFY2(details.header()->sectionSize(column) >= cells->sizeHintForColumn(column),
                 qPrintable(QString("column %1: %2 < %3")
                                    .arg(column)
                                    .arg(details.header()->sectionSize(column))
                                    .arg(cells->sizeHintForColumn(column))));
    // The language is global, so French is put back for the tests that follow.
    setInterfaceLanguage(0);
}

void TestConfiguration::sizeToString_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // As a 64-bit value it keeps the products below in 64 bits; 2048 GiB is 2 to the power of 41
    // and would overflow an int.
    const qint64 k = 1024;
    QTest::newRow("zero") << qint64(0) << "0 Octets";
    // The limits are exclusive: 1024 is still written in bytes, and 1025 is the first value in Ko,
    // shown without its fraction as 1.
    QTest::newRow("1024 stays bytes") << k << "1024 Octets";
    QTest::newRow("1025") << k + 1 << "1 Ko";
    // One byte above 1 MiB still reads 1024 Ko rather than 1 Mo, and the same goes for 1 GiB + 1
    // in Mo. The change to the next unit comes later than the exact power.
    QTest::newRow("1 MiB + 1") << k * k + 1 << "1024 Ko";
    QTest::newRow("10 MiB") << 10 * k * k << "10 Mo";
    QTest::newRow("1 GiB + 1") << k * k * k + 1 << "1024 Mo";
    // Go is the largest unit expected here, so the number keeps growing instead of moving on to
    // another unit.
    QTest::newRow("2048 GiB") << 2048 * k * k * k << "2048 Go";
}

void TestConfiguration::sizeToString()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QString result;
    // Called by name through the meta-object system, which also reaches a slot that is not public.
    // The call returns false if no method matches the name and the argument types, so QVERIFY
    // catches a renamed slot.
    QVERIFY(QMetaObject::invokeMethod(page, "sizeToString", Q_RETURN_ARG(QString, result), Q_ARG(qint64, size)));
    QCOMPARE(result, text);
}

QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"

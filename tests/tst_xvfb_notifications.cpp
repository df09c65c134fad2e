/*
 * Checks the notification popups from the mask that decides whether an event is shown, through
 * stacking and animation, to what a click opens. Events go in through the manager or straight to
 * the box class, and results are read from the list of open boxes, the main window's current page
 * and a recorder standing in for the browser. Animation is driven by calling the timer slot by
 * hand, so tick counts are exact and no test waits out the display time. The boxes, default
 * position, page parameters, mask and main window are process-wide, so init() has to reset what
 * one test would pass to the next.
 */
#include <QDesktopServices>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QtTest/QtTest>
#include "IZMVPage.h"
#include "ZMVDatabase.h"
#include "ZMVMainWindow.h"
#include "ZMVNotificationBox.h"
#include "ZMVNotificationManager.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {
// These texts are the event argument of notify(), and the mask's course and update bits act on
// them, so they have to stay equal to what the manager expects.
const char *const videoEvent = "Video download finished";
const char *const updateEvent = "Update download finished";
const char *const testEvent = "Test notification";

// Data that is not a JSON object gives an empty object, so a later toInt() reads 0 and toString()
// an empty string rather than failing.
QJsonObject dataOf(const ZMVNotificationBox *box)
{
    return QJsonDocument::fromJson(box->data()).object();
}

void closeAllBoxes()
{
    // Deletes directly instead of running the leaving animation. The check after it relies on a
    // box leaving the list during its own deletion, with no event loop running in between.
    qDeleteAll(ZMVNotificationBox::openBoxes());
    QVERIFY(ZMVNotificationBox::openBoxes().isEmpty());
}

// Runs the box's timer ticks at once instead of waiting for them.
int tickUntil(ZMVNotificationBox *box, const std::function<bool()> &done, int limit = 50)
{
    int ticks = 0;
    // A tick may delete the box. The guard is tested before done(), because the conditions passed
    // in usually dereference that same box.
    QPointer<ZMVNotificationBox> guard(box);
    // The limit turns a condition that is not met into a return value of 50 instead of an endless
    // loop. Callers that care compare the count or check the state afterwards.
    while (guard && !done() && ticks < limit) {
        // The slot is invoked by name, so renaming it still compiles and only fails at run time,
        // with the box standing still until the limit is reached.
        QMetaObject::invokeMethod(box, "stepNotificationBox");
        ++ticks;
    }
    return ticks;
}

// Gives -1 for empty data or a missing type, which keeps "no click data" apart from type 0, a page
// link.
int opened(const QByteArray &data)
{
    return QJsonDocument::fromJson(data).object().value("type").toInt(-1);
}
}

// Records what a click asks of the browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to stay a slot called open: the URL handlers are registered with that name as a string.
    void open(const QUrl &url) { urls << url; }
};

// Qt Test runs the private slots as tests, apart from the reserved names. A slot ending in _data
// supplies the rows of its namesake, and init() runs before each row, so every row starts without
// boxes and without a main window.
class TestNotifications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void maskFilter_data();
    void maskFilter();
    void maskStoredWithTheUsersConfiguration();
    void boxesStackAndReuseSlots();
    void slideInStayAndLeave();
    void linkClassification_data();
    void linkClassification();
    void openAddress_data();
    void openAddress();
    void openPageAndVideoThroughTheMainWindow();
    void clicks();
    void longTextsAreElided();
    void ownedByTheMainWindowAndClickableWhileItIsModal();

private:
    ZMVMainWindow *createMainWindow();
    UrlRecorder m_browser;
};

ZMVMainWindow *TestNotifications::createMainWindow()
{
    // A failed creation comes back as null, so the caller's QVERIFY ends the test. The window
    // belongs to its class and is removed with deleteInstance(), not by the caller.
    if (!ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint))
        return nullptr;
    return ZMVMainWindow::instance();
}

void TestNotifications::initTestCase()
{
    initFoldersAndSettings();
    // The schemes that must be refused are registered too. Without a handler, an ftp or file
    // address opened by mistake would go to the desktop and the recorder would stay empty, so the
    // refusal rows would pass wrongly.
    for (const char *scheme : {"http", "https", "ftp", "file", "javascript", "mivo"})
        QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
}

void TestNotifications::cleanupTestCase()
{
    closeAllBoxes();
    ZMVMainWindow::deleteInstance();
}

void TestNotifications::init()
{
    // Boxes created while no main window exists have no parent, so deleting the window would not
    // remove them.
    closeAllBoxes();
    ZMVMainWindow::deleteInstance();
    // The parameters are static and outlive the window. A leftover would be picked up by the next
    // page change and would spoil the checks that they are empty.
    ZMVMainWindow::pageParameters().clear();
    m_browser.urls.clear();
    ZMVNotificationBox::setDefaultPosition(ZMVNotificationBox::TopRight);
}

void TestNotifications::maskFilter_data()
{
    // Positions count along the top from left to right as 0 to 2, then along the bottom as 3 to 5.
    // The start position is the default before the event, so a row can show whether the event
    // changed it.
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("dataType");   // -1: no click data

    using M = ZMVNotificationManager;
    QTest::newRow("default mask: finished course") << 802 << videoEvent << 2 << true << 5 << 2;
    QTest::newRow("default mask: finished update") << 802 << updateEvent << 2 << true << 5 << 0;
    QTest::newRow("default mask: test") << 802 << testEvent << 2 << true << 5 << -1;
    // In hidden rows the position stays at its start value 2: a filtered event must not move the
    // default either. Their data type is not compared, because the test returns first.
    QTest::newRow("disabled: not even the test") << (802 & ~M::Enabled) << testEvent << 2 << false << 2 << 0;
    QTest::newRow("disabled: no course") << (802 & ~M::Enabled) << videoEvent << 2 << false << 2 << 0;
    // This mask has no position bit, so the start position 2 is kept, here and in the three rows
    // after it.
    QTest::newRow("course bit clear: course hidden") << (M::Enabled | M::UpdateDownloadFinished) << videoEvent << 2 << false << 2 << 0;
    QTest::newRow("course bit clear: update shown") << (M::Enabled | M::UpdateDownloadFinished) << updateEvent << 2 << true << 2 << 0;
    QTest::newRow("update bit clear: update hidden") << (M::Enabled | M::VideoDownloadFinished) << updateEvent << 2 << false << 2 << 0;
    QTest::newRow("update bit clear: course shown") << (M::Enabled | M::VideoDownloadFinished) << videoEvent << 2 << true << 2 << 2;
    // Starts at 4 rather than the 2 set by init(), so a kept position can be told from a reset
    // one.
    QTest::newRow("test needs only enabled") << int(M::Enabled) << testEvent << 4 << true << 4 << -1;
    // Starts at 5 because a start of 2 would already equal the expected result and prove nothing.
    QTest::newRow("top right") << (M::Enabled | M::PositionTopRight) << testEvent << 5 << true << 2 << -1;
    QTest::newRow("top center") << (M::Enabled | M::PositionTopCenter) << testEvent << 2 << true << 1 << -1;
    QTest::newRow("top left") << (M::Enabled | M::PositionTopLeft) << testEvent << 2 << true << 0 << -1;
    QTest::newRow("bottom right") << (M::Enabled | M::PositionBottomRight) << testEvent << 2 << true << 5 << -1;
    QTest::newRow("bottom center") << (M::Enabled | M::PositionBottomCenter) << testEvent << 2 << true << 4 << -1;
    QTest::newRow("bottom left") << (M::Enabled | M::PositionBottomLeft) << testEvent << 2 << true << 3 << -1;
    // With top center and bottom left both set the result is 1, not 3.
    QTest::newRow("first position bit wins") << (M::Enabled | M::PositionTopCenter | M::PositionBottomLeft) << testEvent << 2 << true << 1 << -1;
    // The box is still shown, but the bottom left bit is ignored: the position stays 4 instead of
    // becoming 3.
    QTest::newRow("growl keeps the last position") << (M::TypeGrowl | M::Enabled | M::PositionBottomLeft) << testEvent << 4 << true << 4 << -1;
}

void TestNotifications::maskFilter()
{
    QFETCH(int, mask);
    QFETCH(QString, event);
    QFETCH(int, startPosition);
    QFETCH(bool, shown);
    QFETCH(int, position);
    QFETCH(int, dataType);

    ZMVNotificationManager *manager = ZMVNotificationManager::instance();
    manager->setMask(mask);
    QCOMPARE(manager->mask(), mask);
    // Set after setMask() and before notify(), so a changed position at the end can only come from
    // handling the event.
    ZMVNotificationBox::setDefaultPosition(startPosition);

    // Each event with the arguments its caller passes.
    if (event == videoEvent)
        manager->notify("Téléchargement terminé", "Course", event, 12, 34);
    else if (event == updateEvent)
        manager->notify("Mise à jour téléchargée", "Vous pouvez procéder à l'installation", event, "config");
    else
        manager->notify("PlayerMivo", "Test de notification", event);

    const auto boxes = ZMVNotificationBox::openBoxes();
    QCOMPARE(boxes.size(), shown ? 1 : 0);
    QCOMPARE(ZMVNotificationBox::defaultPosition(), position);
    if (!shown)
        return;
    QCOMPARE(boxes.first()->position(), position);
    // Test events expect -1 here, meaning the box carries no type at all.
    QCOMPARE(opened(boxes.first()->data()), dataType);
    if (dataType == 2) {
        // The 12 and 34 given to notify() have to arrive in this order; swapped, the click would
        // open another video.
        QCOMPARE(dataOf(boxes.first()).value("softwareId").toInt(), 12);
        QCOMPARE(dataOf(boxes.first()).value("videoId").toInt(), 34);
    } else if (dataType == 0) {
        QCOMPARE(dataOf(boxes.first()).value("page").toString(), QString("config"));
    }
}

void TestNotifications::maskStoredWithTheUsersConfiguration()
{
    QVERIFY(openDatabase());
    {
        // The inner block releases the mutex before storedMask() locks it again; with a
        // non-recursive mutex, holding on would block forever. The query is declared after the
        // locker, so it is destroyed while the lock is still held.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery q = databaseQuery();
        QVERIFY(q.exec("INSERT INTO `configurations` (volume) VALUES (100)"));   // rowid 1: another user
        QVERIFY(q.exec("INSERT INTO `configurations` (volume) VALUES (80)"));    // rowid 2: ours
        QVERIFY(q.exec("INSERT INTO `users` (login, id_zel_user, id_configuration) VALUES ('other', 'zzOther', 1)"));
        QVERIFY(q.exec("INSERT INTO `users` (login, id_zel_user, id_configuration) VALUES ('me', 'abMe', 2)"));
    }
    // Returns -1 when the query fails or the row does not exist, a value no check here expects, so
    // a missing row cannot pass as a mask.
    auto storedMask = [](int rowid) {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery q = databaseQuery();
        q.prepare("SELECT notifications_mask FROM `configurations` WHERE rowid = :r");
        q.bindValue(":r", rowid);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(storedMask(2), 802); // the column's default

    ZMVNotificationManager *manager = ZMVNotificationManager::instance();
    // The user leads to the mask through id_configuration: abMe points to rowid 2. The numbering
    // assumes the configurations table was empty before the two inserts.
    ZMVPurchaseVideoManager::setUser("abMe");
    // Loading straight after setting must give the same mask back, which shows that setMask()
    // already stored it.
    manager->setMask(0x3);
    manager->loadMask();
    QCOMPARE(manager->mask(), 0x3);

    manager->setMask(ZMVNotificationManager::Enabled | ZMVNotificationManager::PositionBottomLeft);
    QCOMPARE(storedMask(2), 0x82);
    // The other user's row must keep its default; an update without a condition on the user would
    // change both.
    QCOMPARE(storedMask(1), 802);

    {
        QMutexLocker locker(&databaseMutex());
        QSqlQuery q = databaseQuery();
        // Changes the row behind the manager's back. Only a loadMask() that really reads the table
        // can then return 770.
        QVERIFY(q.exec("UPDATE `configurations` SET notifications_mask = 770 WHERE rowid = 2"));
    }
    manager->loadMask();
    QCOMPARE(manager->mask(), 770);

    // A user without a row: the mask lives in memory, and loading keeps it.
    ZMVPurchaseVideoManager::setUser("cdNobody");
    manager->setMask(0x102);
    manager->loadMask();
    QCOMPARE(manager->mask(), 0x102);
    QCOMPARE(storedMask(2), 770);
    QCOMPARE(storedMask(1), 802);
    // The chosen user and the mask are process-wide, so both are put back for the tests that
    // follow.
    ZMVPurchaseVideoManager::destroyInstance();
    ZMVNotificationManager::instance()->setMask(802);
}

void TestNotifications::boxesStackAndReuseSlots()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ZMVNotificationBox::setDefaultPosition(ZMVNotificationBox::BottomRight);
    // Auto-hide is off, so no box leaves by itself and frees a slot while the stack is being
    // checked.
    for (int i = 0; i < 3; ++i)
        ZMVNotificationBox::notify(QString("Box %1").arg(i), "text", false);
    auto boxes = ZMVNotificationBox::openBoxes();
    QCOMPARE(boxes.size(), 3);
    // A box is 252 wide and keeps 10 from the edge. QRect::right() is left plus width minus 1, so
    // on a screen 1280 wide starting at 0 this gives 1279 - 252 - 10 = 1017.
    const int x = screen.right() - 252 - 10;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(boxes[i]->stackIndex(), i);
        // One slot takes 64: the box height 54 plus a gap of 10. With a bottom of 1023 the three
        // boxes lie at 959, 895 and 831.
        QCOMPARE(boxes[i]->targetPosition(), QPoint(x, screen.bottom() - 54 - 10 - 64 * i));
    }

    // Another position stacks on its own.
    ZMVNotificationBox::setDefaultPosition(ZMVNotificationBox::TopCenter);
    ZMVNotificationBox::notify("Top", "text", false);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->stackIndex(), 0);
    // 126 is half the box width. On a screen 1280 wide starting at 0, x is 640 - 126 = 514.
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->targetPosition(),
             QPoint(screen.left() + screen.width() / 2 - 126, screen.top() + 10));

    // The lowest leaves: the next new box takes its slot again, then the fourth slot.
    ZMVNotificationBox *lowest = boxes[0];
    QPointer<ZMVNotificationBox> guard(lowest);
    tickUntil(lowest, [&] { return lowest->state() == 2; });
    QMetaObject::invokeMethod(lowest, "cancel");
    // The condition only compares the pointer with the list and does not dereference it, so it
    // stays valid even if the last tick destroys the box.
    tickUntil(lowest, [&] { return !ZMVNotificationBox::openBoxes().contains(lowest); });
    QVERIFY(!ZMVNotificationBox::openBoxes().contains(lowest));
    // The object may outlive its place in the list. QTRY_VERIFY runs the event loop, which a
    // deferred deletion needs.
    QTRY_VERIFY(guard.isNull());

    ZMVNotificationBox::setDefaultPosition(ZMVNotificationBox::BottomRight);
    ZMVNotificationBox::notify("Again", "text", false);
    // Boxes 1 and 2 kept their slots when box 0 left, so the gap at 0 is filled first and the next
    // box goes to 3 rather than 2.
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->stackIndex(), 0);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->targetPosition(), QPoint(x, screen.bottom() - 64));
    ZMVNotificationBox::notify("Fourth", "text", false);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->stackIndex(), 3);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->targetPosition(), QPoint(x, screen.bottom() - 64 - 3 * 64));
}

void TestNotifications::slideInStayAndLeave()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ZMVNotificationBox::setDefaultPosition(ZMVNotificationBox::BottomRight);
    ZMVNotificationBox::notify("Slide", "text", true);
    ZMVNotificationBox *box = ZMVNotificationBox::openBoxes().last();
    QVERIFY(box->isVisible());
    const QPoint target = box->targetPosition();
    QCOMPARE(target.x(), screen.right() - 262);

    // The popup ran the first tick: a fifth of the way in from the right, opacity 0.2.
    QCOMPARE(box->state(), 1);
    // The slide starts 252 to the right of the target and covers 40 of 200 per tick, which is
    // 50.4. With a target x of 1017 that is 1269 - 50.4 = 1218.6, cut to 1218 by the int
    // conversion.
    QCOMPARE(box->pos(), QPoint(int(target.x() + 252 - 252 / 200.0 * 40), target.y()));
    QVERIFY(qAbs(box->windowOpacity() - 0.2) < 0.01);

    // Four more ticks: arrived exactly at the target, fully opaque, waiting four seconds.
    QCOMPARE(tickUntil(box, [&] { return box->state() == 2; }), 4);
    QCOMPARE(box->pos(), target);
    QCOMPARE(box->windowOpacity(), 1.0);
    // Looks the timer up by type, so a second QTimer inside the box would make this lookup
    // ambiguous.
    auto *timer = box->findChild<QTimer *>();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 4000);

    // Leaving takes five ticks, back out to the right, then the box is gone.
    QPointer<ZMVNotificationBox> guard(box);
    // The first manual tick takes the place of the four-second timeout and already counts as the
    // first leaving step.
    QCOMPARE(tickUntil(box, [&] { return !ZMVNotificationBox::openBoxes().contains(box); }), 5);
    QTRY_VERIFY(guard.isNull());

    // Without auto-hide the box stays until closed.
    ZMVNotificationBox::notify("Sticky", "text", false);
    box = ZMVNotificationBox::openBoxes().last();
    tickUntil(box, [&] { return box->state() == 2; });
    QVERIFY(!box->findChild<QTimer *>()->isActive());
}

void TestNotifications::linkClassification_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");

    QTest::newRow("page key") << "config" << 0 << "page";
    QTest::newRow("web address with scheme") << "https://127.0.0.1/promo" << 1 << "addr";
    QTest::newRow("address without scheme") << "www.store.test/promo" << 1 << "addr";
    // Classification only tells addresses from page keys. Whether an address may be opened is
    // decided on the click, where ftp is refused.
    QTest::newRow("other scheme is still an address") << "ftp://127.0.0.1/file" << 1 << "addr";
    QTest::newRow("upper-case WWW is a page key") << "WWW.store.test" << 0 << "page";
}

void TestNotifications::linkClassification()
{
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(QString, key);
    const QJsonObject object = QJsonDocument::fromJson(ZMVNotificationBox::linkData(target)).object();
    // A missing type also reads as 0, so for page keys it is the next check, on the key's value,
    // that proves the data is right.
    QCOMPARE(object.value("type").toInt(), type);
    QCOMPARE(object.value(key).toString(), target);

    // The UTF-8 buffer is a temporary that dies at the end of this statement, so the box must not
    // keep the pointer. The comparison below reads its data after that point.
    ZMVNotificationBox::notifyLink("Title", "text", target.toUtf8().constData(), true);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->data(), ZMVNotificationBox::linkData(target));
}

void TestNotifications::openAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");   // empty: nothing is opened

    QTest::newRow("https") << "https://127.0.0.1/offre" << "https://127.0.0.1/offre";
    QTest::newRow("http") << "http://127.0.0.1:8080/a?b=c" << "http://127.0.0.1:8080/a?b=c";
    QTest::newRow("www without scheme becomes http") << "www.store.test/promo" << "http://www.store.test/promo";
    QTest::newRow("ftp refused") << "ftp://127.0.0.1/file" << "";
    QTest::newRow("local file refused") << "file:///etc/passwd" << "";
    QTest::newRow("own scheme refused") << "mivo://download?id=3" << "";
    QTest::newRow("script refused") << "javascript://www.x/%0Aalert(1)" << "";
    QTest::newRow("empty") << "" << "";
}

void TestNotifications::openAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    // The data is built by hand instead of with linkData(), so the refusal has to come from
    // openData() alone.
    QJsonObject object{{"type", 1}, {"addr", address}};
    ZMVNotificationBox::openData(QJsonDocument(object).toJson());
    if (opened.isEmpty()) {
        QVERIFY(m_browser.urls.isEmpty());
    } else {
        QCOMPARE(m_browser.urls.size(), 1);
        QCOMPARE(m_browser.urls.first(), QUrl(opened));
    }
}

void TestNotifications::openPageAndVideoThroughTheMainWindow()
{
    ZMVMainWindow *window = createMainWindow();
    QVERIFY(window);
    QCOMPARE(window->currentKey(), QString("accueil"));

    ZMVNotificationBox::openData(ZMVNotificationBox::linkData("config"));
    QCOMPARE(window->currentKey(), QString("config"));
    QCOMPARE(window->history().last(), QString("config"));

    // A video: its software's detail page (not in the history), then the player with
    // that detail page as its breadcrumb parent.
    ZMVNotificationBox::openData(R"({"type":2,"softwareId":12,"videoId":34})");
    QCOMPARE(window->currentKey(), QString("player"));
    QCOMPARE(window->history(), (QVector<QString>{"accueil", "config", "player"}));
    // The page key is formed from the software id 12. A key that is absent gives a null widget,
    // which the next line catches.
    QWidget *detail = window->pages().value("detail_software_12").first;
    QVERIFY(detail);
    // The page is stored as a widget, and the parent page is asked through the IZMVPage interface.
    // The cast gives null if the page does not implement it.
    auto *player = dynamic_cast<IZMVPage *>(window->pages().value("player").first);
    QVERIFY(player);
    QCOMPARE(player->parentPage(), detail);
    QVERIFY(ZMVMainWindow::pageParameters().isEmpty()); // consumed by the page change

    // Unknown types and broken data do nothing.
    ZMVNotificationBox::openData(R"({"type":3,"page":"help"})");
    ZMVNotificationBox::openData("not json");
    ZMVNotificationBox::openData(QByteArray());
    QCOMPARE(window->currentKey(), QString("player"));
    QVERIFY(m_browser.urls.isEmpty());

    // After a sign-out there is no main window: page and video clicks do nothing.
    ZMVMainWindow::deleteInstance();
    ZMVNotificationBox::openData(ZMVNotificationBox::linkData("config"));
    ZMVNotificationBox::openData(R"({"type":2,"softwareId":12,"videoId":34})");
    // Parameters left behind here would be consumed by the first page change of the next main
    // window.
    QVERIFY(ZMVMainWindow::pageParameters().isEmpty());
}

void TestNotifications::clicks()
{
    ZMVMainWindow *window = createMainWindow();
    QVERIFY(window);

    // A box without data ignores clicks.
    ZMVNotificationBox::notify("Plain", "text", true);
    ZMVNotificationBox *plain = ZMVNotificationBox::openBoxes().last();
    tickUntil(plain, [&] { return plain->state() == 2; });
    // Sent straight to the widget, so no modal check takes part; the last test covers that path.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(100, 20));
    QCOMPARE(window->currentKey(), QString("accueil"));
    QCOMPARE(plain->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(plain->findChild<QTimer *>()->isActive());
    QCOMPARE(plain->pos(), plain->targetPosition()); // still there, waiting

    // A box with data acts and starts leaving.
    ZMVNotificationBox::notifyLink("Update", "text", "help", true);
    ZMVNotificationBox *linked = ZMVNotificationBox::openBoxes().last();
    QCOMPARE(linked->cursor().shape(), Qt::PointingHandCursor);
    tickUntil(linked, [&] { return linked->state() == 2; });
    QTest::mouseClick(linked, Qt::LeftButton, {}, QPoint(100, 20));
    QCOMPARE(window->currentKey(), QString("help"));
    // No tick was run after the click, so the click itself must make the first leaving step.
    QVERIFY(linked->pos() != linked->targetPosition());
    QVERIFY(linked->windowOpacity() < 1.0);

    // The close button starts leaving without acting.
    ZMVNotificationBox::notifyLink("Update", "text", "config", false);
    ZMVNotificationBox *closing = ZMVNotificationBox::openBoxes().last();
    tickUntil(closing, [&] { return closing->state() == 2; });
    closing->findChild<QPushButton *>("closeButton")->click();
    QVERIFY(closing->windowOpacity() < 1.0);
    QPointer<ZMVNotificationBox> guard(closing);
    tickUntil(closing, [&] { return !ZMVNotificationBox::openBoxes().contains(closing); });
    QTRY_VERIFY(guard.isNull());
    // The closed box pointed to config; still being on help shows that the button did not trigger
    // the link.
    QCOMPARE(window->currentKey(), QString("help"));
}

void TestNotifications::longTextsAreElided()
{
    const QString longTitle = QString("Téléchargement terminé : ").repeated(6);
    ZMVNotificationBox::notify(longTitle, QString("Formation complète ").repeated(8), false);
    ZMVNotificationBox *box = ZMVNotificationBox::openBoxes().last();
    for (const char *name : {"title", "text"}) {
        auto *label = box->findChild<QLabel *>(name);
        QVERIFY(label->text().endsWith("..."));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        // An answer of just "..." would meet the two checks above, so a real part of the text has
        // to remain.
        QVERIFY(label->text().length() > 10);
    }
    // Without its three dots the shown title must be an unchanged beginning of the full one.
    QVERIFY(longTitle.startsWith(box->findChild<QLabel *>("title")->text().chopped(3)));

    // Short texts stay whole; a label narrower than "..." does not hang.
    box->setTitle("Court");
    QCOMPARE(box->findChild<QLabel *>("title")->text(), QString("Court"));
    box->findChild<QLabel *>("title")->setFixedWidth(2);
    box->setTitle(longTitle);
    QCOMPARE(box->findChild<QLabel *>("title")->text(), QString("..."));
    // Even two letters do not fit into 2 pixels, so a text shorter than the dots is replaced by
    // them as well.
    box->setTitle("ab");
    QCOMPARE(box->findChild<QLabel *>("title")->text(), QString("..."));
}

void TestNotifications::ownedByTheMainWindowAndClickableWhileItIsModal()
{
    const QByteArray link = ZMVNotificationBox::linkData("https://127.0.0.1/offre");
    // Returns null when a step fails, because QVERIFY contains a plain return and cannot be used
    // in a lambda that returns a pointer. The caller checks the result instead.
    auto clickThroughWindowSystem = [&](QWidget *modal) -> ZMVNotificationBox * {
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        if (!QTest::qWaitForWindowExposed(modal) || QApplication::activeModalWidget() != modal)
            return nullptr;
        ZMVNotificationBox::notify("Offer", "text", link, false);
        ZMVNotificationBox *box = ZMVNotificationBox::openBoxes().last();
        tickUntil(box, [&] { return box->state() == 2; });
        if (!QTest::qWaitForWindowExposed(box))
            return nullptr;
        // Delivered like a real click: through the window system and its modal check.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, QPoint(100, 20));
        // Gives the click time to arrive, without which an empty recorder would prove nothing. It
        // must stay shorter than the leaving animation: the caller goes on using the box and later
        // counts it as open.
        QTest::qWait(100);
        return box;
    };

    // Without a main window the box has no owner: another modal window swallows its clicks.
    {
        QDialog other;
        ZMVNotificationBox *lost = clickThroughWindowSystem(&other);
        QVERIFY(lost);
        QCOMPARE(lost->parentWidget(), nullptr);
        QVERIFY(m_browser.urls.isEmpty());
        // No owner will delete this box, and it would otherwise still be counted in the list
        // further down.
        delete lost;
    }

    // Owned by the main window running modally: the click arrives.
    ZMVMainWindow *window = createMainWindow();
    QVERIFY(window);
    ZMVNotificationBox *box = clickThroughWindowSystem(window);
    QVERIFY(box);
    QCOMPARE(m_browser.urls, QList<QUrl>{QUrl("https://127.0.0.1/offre")});
    QCOMPARE(box->parentWidget(), window);
    // Having a parent would normally embed the widget in the main window. The window flags keep it
    // a top-level window that is merely owned.
    QVERIFY(box->isWindow());
    QVERIFY(box->windowFlags().testFlag(Qt::Tool));
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));

    // The main window goes (sign-out): its boxes go with it and free their slots.
    ZMVNotificationBox::notify("Second", "text", false);
    // The clicked box is still on its way out, and it keeps its place in the list until its last
    // tick.
    QCOMPARE(ZMVNotificationBox::openBoxes().size(), 2);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->parentWidget(), window);
    ZMVMainWindow::deleteInstance();
    // No ticks run here, so the boxes have to leave the list as they are destroyed together with
    // their parent.
    QVERIFY(ZMVNotificationBox::openBoxes().isEmpty());
    ZMVNotificationBox::notify("After", "text", false);
    QCOMPARE(ZMVNotificationBox::openBoxes().last()->parentWidget(), nullptr);
}

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestNotifications)
#include "tst_xvfb_notifications.moc"

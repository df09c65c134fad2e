/*
 * Drives the application's main window through its public calls, its named child widgets and slots
 * invoked by name, and checks navigation, breadcrumb, view modes, fades, popups and sign-out.
 * QtTest runs the private slots one by one, and a slot ending in _data feeds rows to the test of
 * the same name. init() gives every test and every row a new singleton window, and cleanup()
 * destroys it along with the static page parameters, so each starts from the home page with a
 * one-entry history. Widgets are found by object name, so the strings used here must match the
 * names set in the window. Fades are stepped by hand through tick() instead of being waited for.
 */
#include <QtTest/QtTest>
#include <QDesktopServices>
#include <QGraphicsColorizeEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSizeGrip>
#include <QThreadPool>
#include <QToolTip>
#include <QTranslator>
#include <QApplication>
#include <QWindow>

#include "IZMVPage.h"
#include "ZMVHTTPRequest.h"
#include "ZMVInfobulle.h"
#include "ZMVLanguage.h"
#include "ZMVMainWindow.h"
#include "ZMVNotificationBox.h"
#include "ZMVPageDetailSoftware.h"
#include "ZMVPagePlayer.h"
#include "ZMVVideoPlayer.h"
#include "TestEnvironment.h"
#include "ZMVPaths.h"
#include "ZMVDialog.h"
#include "ZMVElidingButton.h"
#include "ZMVPurchaseVideoManager.h"

namespace {

// A page that counts how often it is refreshed.
class CountingPage : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    // The parent is kept twice: QWidget's own parent changes when the page is added to a stacked
    // widget, while m_parent stays and keeps answering parentPage() for the breadcrumb.
    CountingPage(const QString &key, QWidget *parent) : QWidget(parent), m_key(key), m_parent(parent) {}
    QString title() override { return m_title; }
    QString key() override { return m_key; }
    QWidget *parentPage() override { return m_parent; }
    void refresh() override { ++refreshes; }
    int refreshes = 0;
    // Tests overwrite the title before the page is opened, to control the text that reaches the
    // breadcrumb.
    QString m_title = QStringLiteral("Compteur");
    QString m_key;
    QWidget *m_parent;
};

// Compared character for character with a button's style sheet, spaces included. A change to the
// highlighted style in the window must be repeated here, or highlightedMenuButtons() finds
// nothing.
const char *const kHighlight =
    "QPushButton{color:#0871a0;border: 0;height:21px;text-align:left;padding-left:12px;"
    "margin-bottom:3px;background-color:#191a22;}QPushButton:hover{color:#0871a0;} "
    "QPushButton:!enabled{color:#40424a;}";

// The order here is the order in which highlightedMenuButtons() returns its names.
const QStringList kMenuButtons = {"buttonAccueil", "buttonVideos", "buttonTelecharger", "buttonNouveautes",
                                  "buttonPromo", "buttonTop", "buttonFavoris", "buttonConfiguration",
                                  "buttonCredits", "buttonAide", "buttonFacebook", "buttonTwitter"};

// Stands in for the browser. QDesktopServices::setUrlHandler() calls its receiver by method name,
// so open() has to stay a slot taking a single QUrl.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

// The pointer w is only borrowed: the window belongs to the singleton, which init() creates and
// cleanup() deletes. Tests that need a shown window call show() themselves, as init() leaves that
// to them.
class TestMainWindow : public QObject
{
    Q_OBJECT

    ZMVMainWindow *w = nullptr;

    // Searches the whole widget tree below the window and gives null when no descendant has both
    // that name and type T. Callers use the result without a check, so the name has to exist.
    template <typename T = QWidget>
    T *child(const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    // pages() maps a key to a pair of widget and stack index. The player page is there from the
    // start, as singleton() checks, so this works before the page was ever opened.
    ZMVPagePlayer *player() { return qobject_cast<ZMVPagePlayer *>(w->pages().value("player").first); }
    // Recognises the highlighted entries by their style sheet alone and returns all of them, so a
    // comparison with a one-name list also proves that no second button is lit.
    QStringList highlightedMenuButtons()
    {
        QStringList names;
        for (const QString &name : kMenuButtons)
            if (w->findChild<QPushButton *>(name)->styleSheet() == QLatin1String(kHighlight))
                names << name;
        return names;
    }
    // Calls the fade slot directly n times. The window lives in the test's thread, so each call
    // has finished before the next begins, and the opacity can be checked without waiting for a
    // timer.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            QMetaObject::invokeMethod(w, "onTimerUpdateOpacity");
    }

private slots:
    // Runs once, ahead of the first init(), so the settings are on disk before any window is
    // built.
    void initTestCase()
    {
        // Every window runs its connectivity probe in the global pool until a
        // few seconds after it is closed; room for all of them keeps the
        // pool's other users (image conversions) from waiting.
        QThreadPool::globalInstance()->setMaxThreadCount(128);

        // Web links of the menu: the store site stays on loopback, the two
        // social networks get addresses that must never reach the browser.
        QDir().mkpath(QFileInfo(settingsFilePath()).path());
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        // Neither value has a web scheme. menuLinksOpenOnlyWebAddresses() and
        // menuLinkWithoutABrowser() rely on both to show that such links open nothing.
        settings.setValue("service/socialFirst", "file:///etc");
        settings.setValue("service/socialSecond", "javascript:alert(1)");
        // Writes the values out now instead of leaving it to the event loop or the destructor.
        settings.sync();
    }

    // Runs before each test and each data row. A failed QVERIFY here returns before w is set, and
    // QtTest then skips the test body.
    void init()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        w = ZMVMainWindow::instance();
    }
    // The page parameters are static and would outlive the window, so they are cleared separately.
    // After deletingClearsCredentials() this runs with the window already deleted, so
    // deleteInstance() has to accept that.
    void cleanup()
    {
        ZMVMainWindow::deleteInstance();
        w = nullptr;
        ZMVMainWindow::pageParameters().clear();
    }

    // A second create() returns false and leaves the existing window in place, even with a
    // different first argument.
    void singleton()
    {
        QVERIFY(!ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        QCOMPARE(ZMVMainWindow::instance(), w);
        // The window opens on the home page, with the player and downloads pages ready.
        QCOMPARE(w->currentKey(), QString("accueil"));
        // With a single history entry there is nothing before or after the cursor, hence both
        // arrow buttons are disabled below.
        QCOMPARE(w->history(), QVector<QString>{"accueil"});
        QVERIFY(w->pages().contains("player"));
        QVERIFY(w->pages().contains("downloads"));
        QVERIFY(!button("buttonLeft")->isEnabled());
        QVERIFY(!button("buttonRight")->isEnabled());
        QCOMPARE(child<QLabel>("labelOnline")->text(), QString("Hors-ligne"));
        // Offline reads in a colour of its own.
        const QString offlineStyle = child<QLabel>("labelOnline")->styleSheet();
        // The slot is looked up by name at run time. The Q_ARG type must match its signature,
        // since a mismatch gives only a warning and no call.
        QMetaObject::invokeMethod(w, "onChangeConnectionState", Q_ARG(bool, true));
        QCOMPARE(child<QLabel>("labelOnline")->text(), QString("En ligne"));
        QVERIFY(child<QLabel>("labelOnline")->styleSheet() != offlineStyle);
        QMetaObject::invokeMethod(w, "onChangeConnectionState", Q_ARG(bool, false));
        QCOMPARE(child<QLabel>("labelOnline")->styleSheet(), offlineStyle);
    }

    // Opening a page after going back does not cut off the entries ahead of the cursor. From
    // accueil, news with the cursor back at 0, opening top appends it and moves the cursor to 2,
    // so the left button then leads to news and not to accueil.
    void historyBranches()
    {
        button("buttonNouveautes")->click();
        QCOMPARE(w->history(), (QVector<QString>{"accueil", "news"}));
        QVERIFY(button("buttonLeft")->isEnabled());

        button("buttonLeft")->click();
        QCOMPARE(w->currentKey(), QString("accueil"));
        QVERIFY(!button("buttonLeft")->isEnabled());
        QVERIFY(button("buttonRight")->isEnabled());

        button("buttonTop")->click();
        QCOMPARE(w->history(), (QVector<QString>{"accueil", "news", "top"}));
        QCOMPARE(w->historyIndex(), 2);
        QVERIFY(!button("buttonRight")->isEnabled());

        button("buttonLeft")->click();
        QCOMPARE(w->currentKey(), QString("news"));
        button("buttonRight")->click();
        QCOMPARE(w->currentKey(), QString("top"));
        QVERIFY(!button("buttonRight")->isEnabled());
        QVERIFY(button("buttonLeft")->isEnabled());
    }

    // Opening the page that is already the last history entry adds no duplicate. With accueil,
    // news, promo and the cursor back at 0, opening promo jumps the cursor to 2 and the list keeps
    // three entries.
    void historyLastEntryMovesCursorOnly()
    {
        w->changePage("news", true);
        w->changePage("promo", true);
        button("buttonLeft")->click();
        button("buttonLeft")->click();
        QCOMPARE(w->currentKey(), QString("accueil"));
        w->changePage("promo", true);
        QCOMPARE(w->history(), (QVector<QString>{"accueil", "news", "promo"}));
        QCOMPARE(w->historyIndex(), 2);
        QVERIFY(button("buttonLeft")->isEnabled());
        QVERIFY(!button("buttonRight")->isEnabled());
    }

    // The second argument of changePage() decides whether the visit is recorded. With false the
    // page is shown but list and cursor stay, so the arrow buttons still describe the cursor at 0
    // and not the page on screen.
    void pageWithoutHistoryLeavesHistory()
    {
        w->changePage("news", true);
        button("buttonLeft")->click();
        // Held by value, so a later change to the window's own list would show in the comparison.
        const QVector<QString> before = w->history();
        w->changePage("favoris", false);
        QCOMPARE(w->currentKey(), QString("favoris"));
        QCOMPARE(w->history(), before);
        QCOMPARE(w->historyIndex(), 0);
        QVERIFY(!button("buttonLeft")->isEnabled());
        QVERIFY(button("buttonRight")->isEnabled());
    }

    // The counting page is registered under "help" before that key is first opened, so
    // changePage() uses it and its counter shows whether a second call for the current key
    // refreshes anything.
    void sameKeyDoesNothing()
    {
        auto *page = new CountingPage("help", w);
        // The stack takes ownership of the page, which is therefore destroyed with the window. The
        // returned index must go into pages() together with the widget, as the map holds both.
        const int index = child<QStackedWidget>("stackedWidget")->addWidget(page);
        w->pages().insert("help", qMakePair(static_cast<QWidget *>(page), index));

        w->changePage("help", true);
        QCOMPARE(page->refreshes, 1);
        QCOMPARE(w->currentPage(), page);

        // A page change that goes through empties the parameters, as playerBreadcrumb() checks.
        // Finding this one still there proves that the call for the current key stopped before
        // that point.
        ZMVMainWindow::pageParameters().insert("idSoftware", 3u);
        w->changePage("help", true);
        QCOMPARE(page->refreshes, 1);
        QCOMPARE(w->history(), (QVector<QString>{"accueil", "help"}));
        QVERIFY(ZMVMainWindow::pageParameters().contains("idSoftware"));

        // An unknown key changes nothing either.
        w->changePage("nowhere", true);
        QCOMPARE(w->currentKey(), QString("help"));
        QVERIFY(!w->pages().contains("nowhere"));
        QVERIFY(ZMVMainWindow::pageParameters().contains("idSoftware"));
    }

    // The player takes its parent page from the page parameters, and the breadcrumb follows the
    // parents upwards: player, detail page, softwares. The buttons show that chain from the root
    // down.
    void playerBreadcrumb()
    {
        // The number at the end of the key becomes the software id, here 7. The page is created on
        // demand and stored under the full key.
        w->changePage("detail_software_7", false);
        QWidget *detail = w->pages().value("detail_software_7").first;
        QVERIFY(detail);
        QCOMPARE(static_cast<ZMVPageDetailSoftware *>(detail)->softwareId(), 7u);
        ZMVMainWindow::pageParameters().insert("idSoftware", 7u);
        ZMVMainWindow::pageParameters().insert("parentArianne", QVariant::fromValue<QWidget *>(detail));
        ZMVMainWindow::pageParameters().insert("selectedIdVideo", 3u);
        w->changePage("player", true);

        QCOMPARE(w->currentKey(), QString("player"));
        QCOMPARE(player()->parentPage(), detail);
        // Opening the page used up the three parameters, so none can leak into the next page
        // change.
        QVERIFY(ZMVMainWindow::pageParameters().isEmpty());

        QPushButton *l1 = button("buttonLevel1"), *l2 = button("buttonLevel2"), *l3 = button("buttonLevel3");
        QCOMPARE(l1->text(), QString("Toutes mes vidéos"));
        QVERIFY(l1->isEnabled());
        // A cross-cast, since QWidget and IZMVPage are separate bases of a page and static_cast
        // does not convert between them. The plain comparison holds only for a title without "&",
        // which the buttons show doubled.
        QCOMPARE(l2->text(), dynamic_cast<IZMVPage *>(detail)->title());
        QVERIFY(l2->isEnabled());
        // The last level is the current page, so it is disabled and has nowhere to lead.
        QCOMPARE(l3->text(), player()->title());
        QVERIFY(!l3->isEnabled());
        QCOMPARE(l3->styleSheet(), QString("border:0; color:white;"));
        QVERIFY(!child("labelSepa1")->isHidden());
        QVERIFY(!child("labelSepa2")->isHidden());
        QCOMPARE(w->breadcrumb().size(), 3);
        QCOMPARE(w->breadcrumb().at(0).first, QString("softwares"));

        // The first level leads back to the software list, recorded in the history.
        l1->click();
        QCOMPARE(w->currentKey(), QString("softwares"));
        QCOMPARE(w->history().last(), QString("softwares"));
    }

    // The two-level case: the first level is a link, the second is the current page, the third
    // stays empty and the second separator is hidden.
    void contactBreadcrumb()
    {
        w->changePage("support", true);
        // The doubled "&" is what a button needs to display one; a single "&" would be taken as a
        // mnemonic marker.
        QCOMPARE(button("buttonLevel1")->text(), QString("Aide && Contact"));
        QVERIFY(button("buttonLevel1")->isEnabled());
        QCOMPARE(button("buttonLevel2")->text(), QString("Contacter le support"));
        QVERIFY(!button("buttonLevel2")->isEnabled());
        QCOMPARE(button("buttonLevel3")->text(), QString());
        QVERIFY(!child("labelSepa1")->isHidden());
        QVERIFY(child("labelSepa2")->isHidden());
    }

    // A long three-level breadcrumb gives way to the user line: the longest
    // level first, and at the least size of the window the user line stays
    // whole inside it. At a large size every level shows whole again.
    void breadcrumbGivesWay()
    {
        const QFont font = QApplication::font();
        // The application font is shared by all tests. The guard puts it back on every way out,
        // including the early return of a failed check.
        const auto restoreFont = qScopeGuard([font] { QApplication::setFont(font); });
        QApplication::setFont(QFont(QStringLiteral("Arial"), 8)); // the program's own
        // Opened first so that pages() holds the list page, which becomes the root of the chain
        // lesson, software, softwares.
        w->changePage("softwares", true);
        auto *software = new CountingPage("detail_software_99", w->pages().value("softwares").first);
        software->m_title = QStringLiteral("PixelAtelier Studio");
        auto *lesson = new CountingPage("lesson", software);
        lesson->m_title = QStringLiteral("Les calques de réglage et les masques de fusion");
        auto *stack = child<QStackedWidget>("stackedWidget");
        // Adding a page to the stack changes its widget parent, but parentPage() still returns the
        // pointer given to the constructor, so the three-level chain survives.
        for (CountingPage *page : { software, lesson })
            w->pages().insert(page->key(), qMakePair(static_cast<QWidget *>(page), stack->addWidget(page)));
        w->show();
        w->changePage("lesson", true);

        auto *l1 = child<ZMVElidingButton>("buttonLevel1");
        auto *l2 = child<ZMVElidingButton>("buttonLevel2");
        auto *l3 = child<ZMVElidingButton>("buttonLevel3");
        QCOMPARE(l3->text(), lesson->m_title);
        QWidget *bar = child("widgetArianne");
        QWidget *content = child("content");
        // Moves the widget's top-left corner into the area's coordinates and asks for the full
        // rectangle to fit. mapTo() requires the area to be an ancestor of the widget.
        const auto inside = [](QWidget *widget, QWidget *area) {
            return area->rect().contains(QRect(widget->mapTo(area, QPoint(0, 0)), widget->size()));
        };
        const auto wholeLevels = [&] { return !l1->isElided() && !l2->isElided() && !l3->isElided(); };

        w->resize(1253, 800);
        // Layouts settle through posted events after a resize, so the states are polled and not
        // read at once.
        QTRY_VERIFY(wholeLevels());
        QCOMPARE(l3->shownText(), l3->text());

        // A little narrower than the three need: only the longest gives way.
        const int spare = bar->width() - (l3->geometry().right() + 1);
        // The spare width is what the bar has free to the right of the third level; right() is the
        // last pixel inside, hence the + 1. With a bar of 900 and a level spanning 400 to 699,
        // spare is 200 and the window shrinks by 240, which leaves the levels 40 pixels short.
        w->resize(w->width() - spare - 40, 800);
        QTRY_VERIFY(l3->isElided() && !l1->isElided() && !l2->isElided());
        QVERIFY(l3->shownText().endsWith(QStringLiteral("…")));

        w->resize(w->minimumSize());
        QPushButton *disconnect = button("buttonDisconnect");
        QTRY_VERIFY(inside(disconnect, content));
        QVERIFY(inside(child("widgetInfos"), content));
        // Being inside the content is not enough, since a squeezed button would be too; its width
        // must also reach the size hint.
        QVERIFY(disconnect->width() >= disconnect->sizeHint().width());
        for (ZMVElidingButton *level : { l1, l2, l3 }) {
            QVERIFY2(inside(level, bar), qPrintable(level->objectName()));
            QVERIFY(level->width() > 0);
        }
        QVERIFY(l3->isElided());
        // The pointer on a cut level gives its whole title.
        const auto hover = [](QWidget *widget) {
            // Sends the tooltip event straight to the widget, so neither the real pointer nor the
            // hover delay plays a part.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(widget, &help);
        };
        hover(l3);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), lesson->m_title);
        QToolTip::hideText();
        // hideText() hides the tip after a short delay. Waiting for it matters, because the last
        // check of this test expects no tip to be visible.
        QTRY_VERIFY(!QToolTip::isVisible());

        w->resize(1253, 800);
        QTRY_VERIFY(wholeLevels());
        QVERIFY(l3->width() >= l3->sizeHint().width());
        // A level shown whole has no tip, so the same event must now leave the screen empty.
        hover(l3);
        QVERIFY(!QToolTip::isVisible());
    }

    void breadcrumbStopsAtNonPage_data()
    {
        QTest::addColumn<bool>("nullParent");
        QTest::newRow("null parent") << true;
        QTest::newRow("parent that is no page") << false;
    }
    // The breadcrumb climbs only while the parent is itself a page. With null or a plain widget as
    // parent the chain ends at the player, leaving one level and no separator.
    void breadcrumbStopsAtNonPage()
    {
        QFETCH(bool, nullParent);
        w->changePage("player", true);
        // The menu panel is an ordinary widget of the window, which makes it a non-null parent
        // that is no page.
        player()->setParentPage(nullParent ? nullptr : child("widgetMenu"));
        QMetaObject::invokeMethod(w, "needToUpdateAriannePlayer");
        QCOMPARE(w->breadcrumb().size(), 1);
        QCOMPARE(w->breadcrumb().at(0).first, QString("player"));
        QVERIFY(child("labelSepa1")->isHidden());
    }

    // A suffix that is not a number gives id 0. The page is still created under its full key and
    // still hangs below the software list.
    void detailKeyWithoutNumber()
    {
        w->changePage("detail_software_abc", false);
        auto *detail = qobject_cast<ZMVPageDetailSoftware *>(w->pages().value("detail_software_abc").first);
        QVERIFY(detail);
        QCOMPARE(detail->softwareId(), 0u);
        QCOMPARE(detail->parentPage(), w->pages().value("softwares").first);
    }

    // Pages without a menu entry of their own light the one of their section: the player and the
    // detail pages light buttonVideos, support lights buttonAide, search lights buttonAccueil.
    void menuHighlight_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("softwares") << "softwares" << "buttonVideos";
        QTest::newRow("detail") << "detail_software_12" << "buttonVideos";
        QTest::newRow("player") << "player" << "buttonVideos";
        QTest::newRow("accueil") << "accueil" << "buttonAccueil";
        QTest::newRow("search") << "search" << "buttonAccueil";
        QTest::newRow("downloads") << "downloads" << "buttonTelecharger";
        QTest::newRow("help") << "help" << "buttonAide";
        QTest::newRow("support") << "support" << "buttonAide";
        QTest::newRow("config") << "config" << "buttonConfiguration";
        QTest::newRow("top") << "top" << "buttonTop";
        QTest::newRow("news") << "news" << "buttonNouveautes";
        QTest::newRow("promo") << "promo" << "buttonPromo";
        QTest::newRow("favoris") << "favoris" << "buttonFavoris";
        // An empty name stands for no highlighted button at all.
        QTest::newRow("other key") << "elsewhere" << "";
    }
    void menuHighlight()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        // Calls the menu slot alone, without changing the page, so a key such as "elsewhere" needs
        // no page behind it. The local variable named button hides the helper of that name in this
        // function.
        QMetaObject::invokeMethod(w, "updateMenu", Q_ARG(QString, key));
        QCOMPARE(highlightedMenuButtons(), button.isEmpty() ? QStringList() : QStringList{button});
    }

    // The two languages differ at zero: French uses the singular for 0 and 1, English only for 1.
    // Text that is no number and negative amounts both count as 0.
    void creditsLine_data()
    {
        QTest::addColumn<QString>("credits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::newRow("0") << "0" << "0 crédit" << "0 credits";
        QTest::newRow("1") << "1" << "1 crédit" << "1 credit";
        QTest::newRow("2") << "2" << "2 crédits" << "2 credits";
        QTest::newRow("15") << "15" << "15 crédits" << "15 credits";
        QTest::newRow("not a number") << "abc" << "0 crédit" << "0 credits";
        QTest::newRow("negative") << "-3" << "0 crédit" << "0 credits";
    }
    void creditsLine()
    {
        QFETCH(QString, credits);
        QFETCH(QString, text);
        ZMVPurchaseVideoManager::instance()->setPseudo("Lou");
        ZMVPurchaseVideoManager::instance()->setCredits(credits);
        QMetaObject::invokeMethod(w, "updateUserInfos");
        QCOMPARE(child<QLabel>("labelCredits")->text(), text);
        QCOMPARE(child<QLabel>("labelInfos")->text(), QString("Bonjour Lou, il vous reste"));

        QFETCH(QString, english);
        QTranslator translator;
        // Loads the compiled English texts before installing anything, so a missing file fails the
        // test with the French texts still in force.
        QVERIFY(translator.load(TestEnvironment::binDir() + "/langues/english.qm"));
        QCoreApplication::installTranslator(&translator);
        QMetaObject::invokeMethod(w, "updateUserInfos");
        // Removed before the comparison: a failed QCOMPARE returns at once, and the English texts
        // must not stay installed for the tests that follow. The label keeps the text set by the
        // slot call above.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(child<QLabel>("labelCredits")->text(), english);
    }

    // Texts of the store (pseudo, course and software names, notification
    // texts) are shown as written: no markup rendered, no "&" lost to a
    // mnemonic.
    void storeTextsShownAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << "<b>Zoé</b> <i>bis</i>";
        QTest::newRow("ampersand") << "R&D & co";
        QTest::newRow("link") << "<a href=\"x\">clic</a>";
        QTest::newRow("entity") << "Tom &amp; Jerry";
    }
    void storeTextsShownAsWritten()
    {
        QFETCH(QString, text);
        // A label passes if it is set to plain text, or if it is on automatic detection and Qt
        // would not take this text for markup. A label set to rich text fails even when its text
        // matches.
        auto shownAsWritten = [&](QLabel *label, const QString &expected) {
            const bool plain = label->textFormat() == Qt::PlainText
                               || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
            return plain && label->text() == expected;
        };

        ZMVPurchaseVideoManager::instance()->setPseudo(text);
        QMetaObject::invokeMethod(w, "updateUserInfos");
        QVERIFY(shownAsWritten(child<QLabel>("labelInfos"), QString("Bonjour %1, il vous reste").arg(text)));

        ZMVNotificationBox::notify(text, text, false);
        ZMVNotificationBox *box = ZMVNotificationBox::openBoxes().last();
        QVERIFY(shownAsWritten(box->findChild<QLabel *>("title"), text));
        QVERIFY(shownAsWritten(box->findChild<QLabel *>("text"), text));
        // Deleted by hand so that no box stays open into the next row.
        delete box;

        // A software's page carries the software's name into the breadcrumb.
        auto *page = new CountingPage("detail_software_99", w);
        page->m_title = text;
        const int index = child<QStackedWidget>("stackedWidget")->addWidget(page);
        // Registered beforehand under a detail key, so changePage() shows this page with the row's
        // text as its title instead of building one of its own.
        w->pages().insert("detail_software_99", qMakePair(static_cast<QWidget *>(page), index));
        w->changePage("detail_software_99", true);
        QPushButton *level = button("buttonLevel1");
        // An undoubled "R&D & co" would give the shortcut Alt+D and lose its first "&" on screen.
        QVERIFY(QKeySequence::mnemonic(level->text()).isEmpty());
        // Undoes the doubling for the comparison: "R&&D && co" on the button must come back as
        // "R&D & co".
        QCOMPARE(QString(level->text()).replace("&&", "&"), text);
    }

    // The badge shows for positive numbers only; zero and negative values both hide it.
    void downloadBadge()
    {
        // The badge is found by type, as the label inside the download button, so a second label
        // there would make this lookup ambiguous.
        QLabel *badge = child<QPushButton>("buttonTelecharger")->findChild<QLabel *>();
        QVERIFY(badge);
        w->setBallonNumber(12);
        QCOMPARE(badge->text(), QString("12"));
        QVERIFY(!badge->isHidden());
        w->setBallonNumber(0);
        QVERIFY(badge->isHidden());
        w->setBallonNumber(-2);
        QVERIFY(badge->isHidden());
    }

    void leavingPlayerPausesOnlyPlayingVideo()
    {
        // Paused: leaving keeps it paused.
        w->changePage("player", true);
        // State 0 is playing, as the second half of this test shows, so any other value will do as
        // the resting state.
        const int paused = player()->videoState();
        QVERIFY(paused != 0);
        w->changePage("accueil", true);
        QCOMPARE(player()->videoState(), paused);

        // Playing: leaving pauses it.
        w->changePage("player", true);
        player()->videoPlayer()->openFile(TestEnvironment::buildDir() + "/tests/media/clip.zel", 320, 240);
        player()->onPlayClicked();
        // Pausable once it really plays.
        QTRY_VERIFY(player()->videoPlayer()->mediaInfo().time > 0);
        QCOMPARE(player()->videoState(), 0);
        w->changePage("news", true);
        // Polled because the pause may take effect only after changePage() has returned.
        QTRY_COMPARE(player()->videoState(), 1);
    }

    // Checks isHidden() and not isVisible(), because the window itself is not shown here and
    // isVisible() would be false for every child.
    void taskBarFollowsPlayerPage()
    {
        QVERIFY(child("buttonComment")->isHidden());
        QVERIFY(child("buttonFullscreen")->isHidden());
        QVERIFY(!child("labelOnline")->isHidden());
        w->changePage("player", true);
        QVERIFY(!child("buttonComment")->isHidden());
        QVERIFY(!child("buttonFullscreen")->isHidden());
        QVERIFY(child("buttonApprentissage")->isHidden());
        QVERIFY(!child("buttonPlay")->isHidden());
        QVERIFY(child("buttonPause")->isHidden());
        w->changePage("accueil", true);
        QVERIFY(child("buttonComment")->isHidden());
        QVERIFY(child("buttonPlay")->isHidden());
    }

    // On the player page each call of onFullScreenClicked() moves one step along the cycle normal,
    // full screen, learning, normal. The geometry noted at the start is what the later modes are
    // measured against.
    void viewModes()
    {
        w->show();
        QVERIFY(w->isVisible());
        const QRect normal = w->geometry();
        QVERIFY(w->windowHandle());
        // Reads the flag from the native window, which exists only once the window was shown, and
        // fetches the handle anew at each call because the modes change the flags.
        auto onTop = [this] { return w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };

        w->changePage("player", true);
        w->onFullScreenClicked();
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        QVERIFY(onTop());
        QVERIFY(w->maximizedFlag());
        QVERIFY(child("widgetMenu")->isHidden());
        QVERIFY(child("widgetBar")->isHidden());
        QVERIFY(child("widgetShadowLeft")->isHidden());
        QVERIFY(!child("buttonApprentissage")->isHidden());
        QVERIFY(child("buttonFullscreen")->isHidden());
        // Full screen covers the entire screen, whereas maximising, tested in
        // maximiseAndRestore(), covers only the available area.
        QCOMPARE(w->geometry(), w->screen()->geometry());

        w->onFullScreenClicked();
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Apprentissage));
        QVERIFY(onTop());
        QVERIFY(!w->maximizedFlag());
        QCOMPARE(w->size(), QSize(550, 400));
        QCOMPARE(w->minimumSize(), QSize(550, 400));
        // The learning window opens at the top-left corner the normal window had, not at that of
        // the screen.
        QCOMPARE(w->pos(), normal.topLeft());
        QVERIFY(!child("buttonNormal")->isHidden());

        w->onFullScreenClicked();
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        QVERIFY(!onTop());
        QCOMPARE(w->size(), normal.size());
        QCOMPARE(w->minimumSize(), QSize(800, 500));
        QVERIFY(!child("widgetMenu")->isHidden());
        QVERIFY(!child("widgetShadowLeft")->isHidden());

        // Escape goes back to normal from both modes, and does nothing in normal mode.
        for (uint mode : {1u, 2u}) {
            // Mode 1 is full screen and mode 2 is learning, the same numbers as in
            // dragging_data().
            w->toggleViewMode(mode);
            QVERIFY(onTop());
            QTest::keyClick(w, Qt::Key_Escape);
            QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
            QVERIFY(!onTop());
        }
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
        QVERIFY(w->isVisible());

        // F cycles on the player page only.
        QTest::keyClick(w, Qt::Key_F);
        // The player page is still the current one here, which is why the key works; after the
        // change to accueil below it must do nothing.
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Fullscreen));
        QTest::keyClick(w, Qt::Key_Escape);
        w->changePage("accueil", true);
        QTest::keyClick(w, Qt::Key_F);
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
    }

    void dragging_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("grabbed");
        QTest::addColumn<bool>("moves");
        QTest::newRow("normal, title bar") << 0u << "widgetBar" << true;
        QTest::newRow("normal, task bar") << 0u << "widgetTaskBar" << true;
        QTest::newRow("normal, menu") << 0u << "widgetMenu" << false;
        QTest::newRow("full screen, task bar") << 1u << "widgetTaskBar" << false;
        QTest::newRow("learning, task bar") << 2u << "widgetTaskBar" << true;
        QTest::newRow("learning, player page") << 2u << "player" << true;
    }
    // Presses, moves by (30, 15) and releases, with the left button held. The window must follow
    // by exactly that offset where dragging is allowed and stay put elsewhere.
    void dragging()
    {
        QFETCH(uint, mode);
        QFETCH(QString, grabbed);
        QFETCH(bool, moves);
        w->show();
        QVERIFY(w->isVisible());
        w->changePage("player", true);
        if (mode != 0)
            w->toggleViewMode(mode);
        QWidget *target = grabbed == "player" ? player() : w->findChild<QWidget *>(grabbed);
        const QPoint grab = target->mapTo(w, QPoint(20, 10));
        const QPoint before = w->pos();
        // The events go to the window itself, not to the grabbed widget, so the position alone
        // tells what was grabbed.
        QMouseEvent press(QEvent::MouseButtonPress, grab, w->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &press);
        const QPoint to = w->mapToGlobal(grab) + QPoint(30, 15);
        // A move event names no button of its own and reports the held one in the buttons
        // argument, which is how Qt delivers a drag.
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &move);
        // The local position is worked out again from the global one, since the window may have
        // moved under the pointer by now.
        QMouseEvent release(QEvent::MouseButtonRelease, w->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(w, &release);
        QCOMPARE(w->pos(), moves ? before + QPoint(30, 15) : before);
    }

    void learningWindowDraggedToAnEdgeComesBackWhole()
    {
        w->show();
        QVERIFY(w->isVisible());
        const QRect area = w->screen()->availableGeometry();
        w->changePage("player", true);
        w->toggleViewMode(ZMVMainWindow::Apprentissage);
        // Leaves only about 100 by 80 pixels of the window on the screen, far less than the normal
        // size needs from that corner.
        w->move(area.right() - 100, area.bottom() - 80);   // dragged to the bottom-right corner
        w->toggleViewMode(ZMVMainWindow::Normal);
        QVERIFY(w->width() > 550);
        // Keeping the position while growing back would push the window over the edge, so leaving
        // the mode has to shift it into the available area.
        QVERIFY2(area.contains(w->geometry()), qPrintable(QString("%1,%2 %3x%4")
                     .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    }

    // Two separate limits are at work. The task bar widgets in the first list go away when the
    // player page gets narrow, while the menu titles depend on the height: 400 in learning mode
    // hides them, and the exact limit is between 579 and 580.
    void narrowAndShortWindow()
    {
        // The normal minimum is 800x500: only the learning window gets narrow.
        w->show();
        QVERIFY(w->isVisible());
        const QStringList narrowHidden = {"buttonComment", "buttonSignet", "buttonLink", "labelOnline",
                                          "separateurTaskbar3"};
        const QStringList titles = {"labelBibliotheque", "labelBoutique", "labelCompte", "labelReseaux"};
        w->changePage("player", true);
        w->onFullScreenClicked();
        w->onFullScreenClicked();
        QCOMPARE(w->width(), 550);
        for (const QString &name : narrowHidden)
            QVERIFY2(child(qPrintable(name))->isHidden(), qPrintable(name));
        for (const QString &name : titles)
            QVERIFY2(child(qPrintable(name))->isHidden(), qPrintable(name));

        // Wider again on another page: the narrow arrangement stays.
        w->changePage("accueil", true);
        w->toggleViewMode(ZMVMainWindow::Normal);
        QVERIFY(w->width() >= 750);
        QVERIFY(child("labelOnline")->isHidden());
        for (const QString &name : titles)
            QVERIFY2(!child(qPrintable(name))->isHidden(), qPrintable(name));

        // The next resize on the player page restores everything, the
        // connection label included.
        w->changePage("player", true);
        // A resize to the current size would send no event, hence the one pixel less.
        w->resize(w->width() - 1, w->height() - 1);
        for (const QString &name : narrowHidden)
            QVERIFY2(!child(qPrintable(name))->isHidden(), qPrintable(name));

        // Only the height changes here. At 579 the titles are hidden, and one pixel more brings
        // them back.
        w->resize(w->width(), 579);
        for (const QString &name : titles)
            QVERIFY2(child(qPrintable(name))->isHidden(), qPrintable(name));
        w->resize(w->width(), 580);
        for (const QString &name : titles)
            QVERIFY2(!child(qPrintable(name))->isHidden(), qPrintable(name));
    }

    // The typed text is trimmed first: blanks alone start no search, while real words open the
    // results page, enter the history and empty the box.
    void searchBox()
    {
        auto *edit = child<QLineEdit>("editSearch");
        edit->setText("   ");
        QMetaObject::invokeMethod(w, "onSearchPressed");
        QCOMPARE(w->currentKey(), QString("accueil"));
        edit->setText("  photo retouche ");
        QMetaObject::invokeMethod(w, "onSearchPressed");
        QCOMPARE(w->currentKey(), QString("search"));
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(w->history().last(), QString("search"));
        // The search has no menu entry of its own: it keeps the home page's,
        // going back and forth through the history.
        QCOMPARE(highlightedMenuButtons(), QStringList{"buttonAccueil"});
        button("buttonLeft")->click();
        QCOMPARE(w->currentKey(), QString("accueil"));
        QCOMPARE(highlightedMenuButtons(), QStringList{"buttonAccueil"});
        button("buttonRight")->click();
        QCOMPARE(w->currentKey(), QString("search"));
        QCOMPARE(highlightedMenuButtons(), QStringList{"buttonAccueil"});
    }

    void tooltipBubble_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("play") << "buttonPlay" << "Lecture";
        QTest::newRow("bookmark") << "buttonSignet" << "Nouveau signet";
        QTest::newRow("mute") << "volumeLess" << "Mute";
        QTest::newRow("learning mode") << "buttonApprentissage" << "Mode apprentissage";
    }
    // Hands the events to the window's filter directly, so no pointer is needed. This also covers
    // buttonApprentissage, which is hidden in normal mode and could not be hovered.
    void tooltipBubble()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        w->show();
        w->changePage("player", true);
        auto *bubble = w->findChild<ZMVInfobulle *>();
        QVERIFY(bubble);
        QWidget *target = w->findChild<QWidget *>(name);
        QEvent enter(QEvent::Enter);
        // QObject::eventFilter() is public and virtual, so a call through the base class reaches
        // the window's override whatever access that has. A result of true means the event was
        // consumed.
        QVERIFY(static_cast<QObject *>(w)->eventFilter(target, &enter));
        QVERIFY(bubble->isVisible());
        QCOMPARE(bubble->plainText(), text);
        // The bubble lines up with the button's left edge but takes its height from the task bar:
        // with the bar's top at 700 on the screen, the bubble starts at 676 for every button.
        QCOMPARE(bubble->pos(), QPoint(target->mapToGlobal(QPoint()).x(),
                                       child("widgetTaskBar")->mapToGlobal(QPoint()).y() - 24));
        QEvent leave(QEvent::Leave);
        QVERIFY(static_cast<QObject *>(w)->eventFilter(target, &leave));
        QVERIFY(!bubble->isVisible());

        // A disabled button shows nothing and lets the event through.
        target->setEnabled(false);
        QVERIFY(!static_cast<QObject *>(w)->eventFilter(target, &enter));
        QVERIFY(!bubble->isVisible());
        // Other events and other widgets are not looked at.
        QEvent press(QEvent::MouseButtonPress);
        QVERIFY(!static_cast<QObject *>(w)->eventFilter(target, &press));
        QVERIFY(!static_cast<QObject *>(w)->eventFilter(child("labelOnline"), &enter));
    }

    // Losing the focus throws away a search that was typed but not started. The same event on
    // another widget is passed on untouched.
    void searchBoxEmptiedOnFocusOut()
    {
        auto *edit = child<QLineEdit>("editSearch");
        edit->setText("en cours");
        QFocusEvent focusOut(QEvent::FocusOut);
        QVERIFY(static_cast<QObject *>(w)->eventFilter(edit, &focusOut));
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!static_cast<QObject *>(w)->eventFilter(child("buttonPlay"), &focusOut));
    }

    // A left double click on the title bar maximises and the button restores. Shadows, border and
    // size grip disappear while maximised and come back with the former geometry.
    void maximiseAndRestore()
    {
        w->show();
        const QRect normal = w->geometry();
        QWidget *bar = child("widgetBar");
        const QPoint onBar = bar->mapTo(w, QPoint(300, 10));
        // The right button does nothing.
        QTest::mouseDClick(w, Qt::RightButton, {}, onBar);
        QVERIFY(!w->maximizedFlag());
        QTest::mouseDClick(w, Qt::LeftButton, {}, onBar);
        QVERIFY(w->maximizedFlag());
        QCOMPARE(w->geometry(), w->screen()->availableGeometry());
        QVERIFY(child("widgetShadowBottom")->isHidden());
        QVERIFY(child("borderContent")->isHidden());
        QVERIFY(w->findChild<QSizeGrip *>()->isHidden());
        button("buttonMaximize")->click();
        QVERIFY(!w->maximizedFlag());
        QCOMPARE(w->geometry(), normal);
        QVERIFY(!child("widgetShadowBottom")->isHidden());
        QVERIFY(!w->findChild<QSizeGrip *>()->isHidden());
    }

    // On the home page the key must leave the player's state alone; on the player page it starts
    // the opened clip and a second press pauses it.
    void spaceKeyPlaysOnPlayerPageOnly()
    {
        w->show();
        const int before = player()->videoState();
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(player()->videoState(), before);
        w->changePage("player", true);
        player()->videoPlayer()->openFile(TestEnvironment::buildDir() + "/tests/media/clip.zel", 320, 240);
        QTest::keyClick(w, Qt::Key_Space);
        // Pausable once it really plays.
        QTRY_VERIFY(player()->videoPlayer()->mediaInfo().time > 0);
        QCOMPARE(player()->videoState(), 0);
        QTest::keyClick(w, Qt::Key_Space);
        QTRY_COMPARE(player()->videoState(), 1);
    }

    // One step changes the opacity by a twentieth, so 19 steps reach about 0.95 and the twentieth
    // completes the fade. The same count holds on the way down.
    void fadeTakesTwentySteps()
    {
        w->fade(true);
        tick(19);
        QVERIFY(w->fadeOpacity() < 1.0);
        QVERIFY(!w->pages().contains("config"));
        tick();
        QCOMPARE(w->fadeOpacity(), 1.0);
        // The end of the fade-in creates the configuration page.
        QVERIFY(w->pages().contains("config"));

        w->fade(false);
        tick(19);
        QVERIFY(w->fadeOpacity() > 0.0);
        tick();
        // QCOMPARE allows doubles a tolerance relative to their size, which is nil next to 0.0, so
        // the last step has to land on exactly zero.
        QCOMPARE(w->fadeOpacity(), 0.0);
    }

    // A fade-out starts from the opacity reached so far. Six steps in give about 0.3, so six steps
    // out close the window: after five it is near 0.05 and still visible, the sixth hides it.
    void signOutDuringFadeIn()
    {
        w->show();
        w->fade(true);
        tick(6);
        const double reached = w->fadeOpacity();
        // A range instead of 0.3 itself leaves room for the rounding of repeated additions.
        QVERIFY(reached > 0.25 && reached < 0.35);
        button("buttonDisconnect")->click();
        QVERIFY(w->isSignedOut());
        // A second closing request, and late reports of the probe or the
        // manager, change nothing.
        w->onClose();
        QMetaObject::invokeMethod(w, "onChangeConnectionState", Q_ARG(bool, true));
        QCOMPARE(child<QLabel>("labelOnline")->text(), QString("Hors-ligne"));
        tick(5);
        QVERIFY(w->isVisible());
        tick();
        QCOMPARE(w->fadeOpacity(), 0.0);
        QVERIFY(!w->isVisible());
        // That page is created at the end of a completed fade-in, which never came here.
        QVERIFY(!w->pages().contains("config"));
    }

    // exec() blocks until the window closes, so everything that ends it has to be queued
    // beforehand. Closing this way ends the run without counting as a sign-out or asking for an
    // update.
    void closeEndsModalRun()
    {
        QTimer::singleShot(0, w, [this] {
            w->fade(true);
            // Queued from inside the first callback, so the click comes in a later turn of the
            // event loop, when the fade has already begun.
            QTimer::singleShot(0, w, [this] { button("buttonClose")->click(); });
        });
        QElapsedTimer timer;
        timer.start();
        w->exec();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!w->isSignedOut());
        QVERIFY(!w->installUpdateOnExit());
    }

    void menuLinksOpenOnlyWebAddresses()
    {
        // Handlers for web and non-web schemes alike send every attempt to the recorder, so a
        // wrongly opened address would show up in the list.
        LinkRecorder recorder;
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        button("buttonCredits")->click();
        button("buttonFacebook")->click();
        button("buttonTwitter")->click();
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
        // Checked only after the handlers are removed: a failing comparison returns at once, and
        // the recorder, a local object, must not stay registered.
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl(creditsUrl())});
        QVERIFY(creditsUrl().startsWith("http://127.0.0.1"));
        QCOMPARE(w->currentKey(), QString("accueil"));
        QCOMPARE(w->history().size(), 1);
    }

    // No browser can be started: the credits link of the menu tells the user
    // so in a popup over the darkened window, with the address selected for
    // copying; links that are no web addresses still open nothing, not even
    // that popup.
    void menuLinkWithoutABrowser()
    {
        w->show();
        int popups = 0;
        QString address;
        bool selectable = false;
        QWidget *parent = nullptr;
        bool darkened = false;
        QTimer poll;
        poll.setInterval(5);
        // The popup is modal and may hold up the click that opened it, so a timer inspects it. The
        // findings are copied into locals because the popup is closed at the end of the same
        // callback.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *popup = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
            // A popup that is not on screen yet is left for the next tick, 5 ms later.
            if (!popup || !popup->isVisible())
                return;
            ++popups;
            auto *field = popup->findChild<QLineEdit *>("editAddress");
            address = field ? field->text() : QString();
            selectable = field && field->isReadOnly() && field->selectedText() == address;
            parent = popup->parentWidget();
            auto *effect = qobject_cast<QGraphicsColorizeEffect *>(w->graphicsEffect());
            darkened = effect && effect->isEnabled() && effect->strength() > 0;
            popup->closeButton()->click();
        });
        poll.start();
        button("buttonFacebook")->click();
        button("buttonTwitter")->click();
        button("buttonCredits")->click();
        QTRY_COMPARE(popups, 1);
        // Gives a surplus popup about ten more polls to appear before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(popups, 1);
        QCOMPARE(address, creditsUrl());
        QVERIFY(selectable);
        QCOMPARE(parent, w);
        QVERIFY(darkened);
        // The darkening must end with the popup, whether the effect is removed or merely switched
        // off.
        QVERIFY(!w->graphicsEffect() || !w->graphicsEffect()->isEnabled());
    }

    // An expired session hides the window, asks the user in a popup and then signs out. The window
    // returns to the home page without recording it, so the history still holds just accueil and
    // news.
    void sessionExpiry()
    {
        w->show();
        w->fade(true);
        tick(20);
        w->changePage("news", true);
        bool popupSeen = false;
        bool windowHidden = false;
        // Queued before the signal is sent, since the emit below returns only once the popup is
        // closed. The callback runs inside the popup's own event loop.
        QTimer::singleShot(0, w, [&] {
            auto *popup = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
            // A failure here leaves only the lambda; popupSeen then stays false and fails the test
            // itself further down.
            QVERIFY(popup);
            popupSeen = popup->findChild<QWidget *>("UISessionDialog") != nullptr;
            windowHidden = !w->isVisible();
            popup->closeWithYes();
        });
        emit ZMVPurchaseVideoManager::instance()->sessionExpired();
        QVERIFY(popupSeen);
        QVERIFY(windowHidden);
        QVERIFY(w->isSignedOut());
        QCOMPARE(w->currentKey(), QString("accueil"));
        QCOMPARE(w->history().size(), 2);
        // The fade-out starts from full opacity, reached by the 20 steps above, so it needs all 20
        // steps again.
        tick(19);
        QVERIFY(w->fadeOpacity() > 0.0);
        tick();
        QCOMPARE(w->fadeOpacity(), 0.0);
    }

    // Login and password are kept outside the window and would outlive it, so deleting the window
    // has to empty them.
    void deletingClearsCredentials()
    {
        setSignedInLogin("lou@example.test");
        ZMVHTTPRequest::setLogin("lou@example.test");
        ZMVHTTPRequest::setPassword("secret");
        ZMVMainWindow::deleteInstance();
        QVERIFY(!ZMVMainWindow::instance());
        QVERIFY(signedInLogin().isEmpty());
        QVERIFY(ZMVHTTPRequest::login().isEmpty());
        QVERIFY(ZMVHTTPRequest::password().isEmpty());
    }
};

// Creates the application object the widgets need and runs the test class. The generated file is
// included after it because the classes with Q_OBJECT are defined in this source and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

#include <QtTest/QtTest>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "IZMVPage.h"
#include "ZMVPageRegistry.h"

// The page registry with light pages: factories, page reuse, history and
// breadcrumb, without the window or any real page.

namespace {

class LightPage : public QWidget, public IZMVPage
{
    Q_OBJECT
public:
    // The parent is kept in m_parent as well as given to QWidget, because a stacked widget becomes
    // the Qt parent of a page added to it. parentPage() therefore still answers with the widget
    // the factory chose.
    LightPage(const QString &key, const QString &title, QWidget *parent)
        : QWidget(parent), m_key(key), m_title(title), m_parent(parent) {}
    QString title() override { return m_title; }
    QString key() override { return m_key; }
    QWidget *parentPage() override { return m_parent; }
    void refresh() override { ++refreshes; }

    int refreshes = 0;
    QString m_key;
    QString m_title;
    QWidget *m_parent;

signals:
    // The test never connects this signal: pageAsksForAnother() emits it and expects the registry
    // to have hooked it up when it took the page in.
    void onChangePage(const QString &key, bool saveToHistory);
};

} // namespace

// Qt Test runs every test and data row on this one object, with init() and cleanup() around each,
// so a member that init() does not set again would carry over into the next run.
class TestPageRegistry : public QObject
{
    Q_OBJECT

    QWidget *root = nullptr;
    QStackedWidget *stack = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;
    QPushButton *levels[3] = {};
    QLabel *separators[2] = {};
    ZMVPageRegistry *registry = nullptr;
    QMap<QString, int> made; // factory calls by key

    // The cast is unchecked and holds because every factory below makes a LightPage. A factory
    // returning another widget type would break it.
    LightPage *page(const QString &key) { return static_cast<LightPage *>(registry->page(key)); }

    // Pages a, b, c, d at the top; "child" under "a"; "grandchild" under
    // "child"; "deep" under "grandchild"; "item_<n>" under "a", titled by
    // the key's number; "orphan" whose parent is no page.
    void addFactories()
    {
        // The parent is root, which is no page, so these pages have a breadcrumb of one level.
        auto plain = [this](const QString &key) -> QWidget * {
            ++made[key];
            return new LightPage(key, key.toUpper(), root);
        };
        for (const char *key : {"a", "b", "c", "d"})
            registry->addPage(QLatin1String(key), plain);
        // Returns a factory for a page below parentKey. The parent is inserted first, because
        // page(parentKey) must have a widget to return. This recurses: with only "a" made, asking
        // for "deep" inserts "grandchild", whose factory inserts "child", whose factory finds "a"
        // there already. parentKey is captured by value since the factory outlives this call.
        auto under = [this](const QString &parentKey) {
            return [this, parentKey](const QString &key) -> QWidget * {
                ++made[key];
                registry->insertPage(parentKey);
                return new LightPage(key, key.toUpper(), registry->page(parentKey));
            };
        };
        registry->addPage(QStringLiteral("child"), under(QStringLiteral("a")));
        registry->addPage(QStringLiteral("grandchild"), under(QStringLiteral("child")));
        registry->addPage(QStringLiteral("deep"), under(QStringLiteral("grandchild")));
        // mid(5) drops the five characters of "item_", so "item_9" is titled "R&D 9". The
        // ampersand is there for the breadcrumb test, as buttons treat it specially.
        registry->addPagesContaining(QStringLiteral("item_"), [this](const QString &key) -> QWidget * {
            ++made[key];
            registry->insertPage(QStringLiteral("a"));
            return new LightPage(key, QStringLiteral("R&D ") + key.mid(5), registry->page(QStringLiteral("a")));
        });
        // Never reached: the fragment above is tried first.
        registry->addPage(QStringLiteral("item_9"), plain);
        // The parent is a plain label, so the walk up the ancestors has to stop there. The title
        // is the key unchanged, not in capitals.
        registry->addPage(QStringLiteral("orphan"), [this](const QString &key) -> QWidget * {
            ++made[key];
            return new LightPage(key, key, separators[0]);
        });
    }

private slots:
    void init()
    {
        root = new QWidget;
        stack = new QStackedWidget(root);
        previous = new QPushButton(root);
        next = new QPushButton(root);
        // The loop variable is a reference to the pointer, so the new button lands in the array
        // and not in a copy.
        for (QPushButton *&level : levels)
            level = new QPushButton(root);
        for (QLabel *&separator : separators)
            separator = new QLabel(root);
        // Both start enabled, so that finding them disabled in startsOnFirstPage() proves the
        // registry did it.
        previous->setEnabled(true);
        next->setEnabled(true);
        registry = new ZMVPageRegistry(root, stack, root);
        registry->setHistoryButtons(previous, next);
        registry->setBreadcrumbWidgets(levels[0], levels[1], levels[2], separators[0], separators[1]);
        registry->setLiteralTitlePrefix(QStringLiteral("item_"));
        made.clear();
        addFactories();
        // Shown unrecorded, then made the first entry by startHistory(). The factories must be
        // registered by now, or "a" would be unknown. Each test thus starts with "a" made once and
        // refreshed once.
        registry->changePage(QStringLiteral("a"), false);
        registry->startHistory(QStringLiteral("a"));
    }
    // Deleting root takes its child widgets along. The other pointers keep their old values until
    // the next init(), so nothing may use them in between.
    void cleanup()
    {
        delete root;
        root = nullptr;
    }

    void startsOnFirstPage()
    {
        QCOMPARE(registry->currentKey(), QString("a"));
        QCOMPARE(registry->currentPage(), page("a"));
        QCOMPARE(stack->currentWidget(), page("a"));
        QCOMPARE(registry->history(), QVector<QString>{"a"});
        QVERIFY(!previous->isEnabled());
        QVERIFY(!next->isEnabled());
        QCOMPARE(page("a")->refreshes, 1);
    }

    void pagesMadeOnceAndReused()
    {
        registry->changePage(QStringLiteral("b"), true);
        registry->changePage(QStringLiteral("a"), true);
        registry->changePage(QStringLiteral("b"), true);
        QCOMPARE(made.value("b"), 1);
        // "b" was shown twice but made once: coming back to a page refreshes it. The stack holds
        // just "a" and "b".
        QCOMPARE(page("b")->refreshes, 2);
        QCOMPARE(stack->count(), 2);
        // The second half of a pages() entry is the page's index in the stack.
        QCOMPARE(registry->pages().value("b").second, stack->indexOf(page("b")));

        // A page made for another one's sake is made once too.
        registry->changePage(QStringLiteral("grandchild"), true);
        // "child" already exists, made by the factory of "grandchild", so showing it now must not
        // call its own factory again.
        registry->changePage(QStringLiteral("child"), true);
        QCOMPARE(made.value("child"), 1);
        QCOMPARE(made.value("a"), 1);

        // A fragment's factory gets the whole key and wins over later entries.
        registry->changePage(QStringLiteral("item_9"), true);
        // The title tells which factory ran: the plain one would have given "ITEM_9". title()
        // keeps the single ampersand; only the breadcrumb button doubles it.
        QCOMPARE(page("item_9")->title(), QString("R&D 9"));
        QCOMPARE(registry->currentKey(), QString("item_9"));
    }

    void pageAsksForAnother()
    {
        registry->changePage(QStringLiteral("b"), true);
        emit page("b")->onChangePage(QStringLiteral("c"), true);
        QCOMPARE(registry->currentKey(), QString("c"));
        QCOMPARE(registry->history(), (QVector<QString>{"a", "b", "c"}));
    }

    // Neither a key that is shown already nor one that no factory knows
    // changes anything: no page made, no refresh, no signal, no history.
    void ignoredRequests_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("shown") << "b";
        QTest::newRow("unknown") << "nowhere";
        QTest::newRow("empty") << "";
    }
    void ignoredRequests()
    {
        QFETCH(QString, key);
        registry->changePage(QStringLiteral("b"), true);
        // The spies are created after "b" is shown, so that first change is not counted and both
        // must stay at zero.
        QSignalSpy before(registry, &ZMVPageRegistry::aboutToShow);
        QSignalSpy after(registry, &ZMVPageRegistry::pageShown);
        const auto breadcrumb = registry->breadcrumb();
        const int refreshes = page("b")->refreshes;

        registry->changePage(key, true);
        QCOMPARE(registry->currentKey(), QString("b"));
        QCOMPARE(page("b")->refreshes, refreshes);
        QCOMPARE(registry->history(), (QVector<QString>{"a", "b"}));
        QCOMPARE(registry->breadcrumb(), breadcrumb);
        QCOMPARE(registry->pages().size(), 2);
        QCOMPARE(before.count(), 0);
        QCOMPARE(after.count(), 0);
        QVERIFY(!registry->insertPage(QStringLiteral("nowhere")));
    }

    // Each step: "k+" shows k and records it, "k-" shows k only, "<" and
    // ">" walk the history. Then the history, its cursor, the page shown
    // and the two buttons' states.
    void history_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<bool>("canGoForward");
        QTest::newRow("forward")
            << QStringList{"b+", "c+"} << QStringList{"a", "b", "c"} << 2 << "c" << true << false;
        QTest::newRow("back twice")
            << QStringList{"b+", "c+", "<", "<"} << QStringList{"a", "b", "c"} << 0 << "a" << false << true;
        QTest::newRow("back and forth")
            << QStringList{"b+", "c+", "<", "<", ">"} << QStringList{"a", "b", "c"} << 1 << "b" << true << true;
        // After "b+" and "<" the cursor is at 0 of {a, b}. Recording "c" adds it at the end and
        // moves the cursor to 2; "b" is kept, unlike in a browser's history.
        QTest::newRow("branch after going back appends")
            << QStringList{"b+", "<", "c+"} << QStringList{"a", "b", "c"} << 2 << "c" << true << false;
        QTest::newRow("back after a branch")
            << QStringList{"b+", "<", "c+", "<"} << QStringList{"a", "b", "c"} << 1 << "b" << true << true;
        // "c" is already the last entry, so it is not added twice; the cursor jumps from 0 to 2.
        QTest::newRow("last entry again moves the cursor only")
            << QStringList{"b+", "c+", "<", "<", "c+"} << QStringList{"a", "b", "c"} << 2 << "c" << true << false;
        // The buttons follow the cursor and not the page shown: it stays at 0 of {a, b}, so only
        // forward is possible while "d" is on screen.
        QTest::newRow("unrecorded page leaves the history")
            << QStringList{"b+", "<", "d-"} << QStringList{"a", "b"} << 0 << "d" << false << true;
        QTest::newRow("forward from an unrecorded page")
            << QStringList{"b+", "<", "d-", ">"} << QStringList{"a", "b"} << 1 << "b" << true << false;
        QTest::newRow("no way past either end")
            << QStringList{"<", ">"} << QStringList{"a"} << 0 << "a" << false << false;
    }
    void history()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, history);
        QFETCH(int, cursor);
        QFETCH(QString, current);
        QFETCH(bool, canGoBack);
        QFETCH(bool, canGoForward);
        // The arrows are tested first because the last branch takes off the final sign to get the
        // key: "d-" becomes changePage("d", false).
        for (const QString &step : steps) {
            if (step == "<")
                registry->previous();
            else if (step == ">")
                registry->next();
            else
                registry->changePage(step.chopped(1), step.endsWith('+'));
        }
        // The expected list is copied into a QVector because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(registry->history(), QVector<QString>(history.begin(), history.end()));
        QCOMPARE(registry->historyIndex(), cursor);
        QCOMPARE(registry->currentKey(), current);
        QCOMPARE(previous->isEnabled(), canGoBack);
        QCOMPARE(next->isEnabled(), canGoForward);
    }

    // The page and at most two ancestors, root first; the last one white
    // and disabled, the others clickable.
    void breadcrumb_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("top page") << "b" << QStringList{"B"};
        QTest::newRow("two levels") << "child" << QStringList{"A", "CHILD"};
        QTest::newRow("three levels") << "grandchild" << QStringList{"A", "CHILD", "GRANDCHILD"};
        // The full chain is a, child, grandchild, deep. With three buttons to fill, the root end
        // is cut off.
        QTest::newRow("deeper keeps the last three") << "deep" << QStringList{"CHILD", "GRANDCHILD", "DEEP"};
        QTest::newRow("parent that is no page") << "orphan" << QStringList{"orphan"};
        // A single "&" in a button's text marks a shortcut letter and is not drawn, so it has to
        // be doubled to appear. init() asks for this for keys starting with "item_".
        QTest::newRow("store name shown as written") << "item_4" << QStringList{"A", "R&&D 4"};
    }
    void breadcrumb()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        registry->changePage(key, true);
        QCOMPARE(registry->breadcrumb().size(), texts.size());
        QCOMPARE(registry->breadcrumb().last().first, key);
        // All three buttons are checked, also those not needed. For "child" the first reads "A"
        // and is enabled, the second is white and disabled, and the third must be empty, disabled
        // and without the white style, so nothing remains of a longer breadcrumb.
        for (int i = 0; i < 3; ++i) {
            const bool used = i < texts.size();
            const bool last = i == texts.size() - 1;
            QCOMPARE(levels[i]->text(), used ? texts.at(i) : QString());
            QCOMPARE(levels[i]->isEnabled(), used && !last);
            QCOMPARE(levels[i]->styleSheet() == QLatin1String("border:0; color:white;"), last);
        }
        // root is never shown, so isVisible() would be false throughout. isVisibleTo(root) tells
        // whether the separator would show if root did.
        QCOMPARE(separators[0]->isVisibleTo(root), texts.size() > 1);
        QCOMPARE(separators[1]->isVisibleTo(root), texts.size() > 2);
    }

    void breadcrumbLevelOpensItsPage()
    {
        registry->changePage(QStringLiteral("grandchild"), false);
        // The key read from the breadcrumb outlives the breadcrumb it came from.
        QStringList shown;
        connect(registry, &ZMVPageRegistry::pageShown, this, [&](const QString &key) { shown << key; });
        // Level 1 of {a, child, grandchild} is "child". "grandchild" was shown unrecorded, so the
        // history goes from {a} to {a, child}: opening a level is recorded. The breadcrumb now has
        // two entries, which puts level 2 past its end.
        registry->changeLocation(1);
        QCOMPARE(shown, QStringList{"child"});
        QCOMPARE(registry->currentKey(), QString("child"));
        QCOMPARE(registry->history(), (QVector<QString>{"a", "child"}));
        // A level past the breadcrumb does nothing.
        registry->changeLocation(2);
        registry->changeLocation(-1);
        QCOMPARE(registry->currentKey(), QString("child"));
    }

    // The window hears of a change before it happens (the old page still
    // current) and after the page, history and breadcrumb follow it.
    void changeAnnouncedAroundIt()
    {
        QStringList seen;
        connect(registry, &ZMVPageRegistry::aboutToShow, this, [&](const QString &key, QWidget *shown) {
            seen << QStringLiteral("before %1 from %2 refreshed %3")
                        .arg(key, registry->currentKey())
                        .arg(static_cast<LightPage *>(shown)->refreshes);
        });
        connect(registry, &ZMVPageRegistry::pageShown, this, [&](const QString &key) {
            seen << QStringLiteral("after %1 history %2 crumb %3")
                        .arg(key, registry->history().last(), registry->breadcrumb().last().first);
        });
        registry->changePage(QStringLiteral("b"), true);
        // "refreshed 0" shows that the new page already exists when aboutToShow is emitted but is
        // refreshed only afterwards. Moving the refresh ahead of the signal would turn it into 1.
        QCOMPARE(seen, (QStringList{"before b from a refreshed 0", "after b history b crumb b"}));
    }
};

// Creates the QApplication that the widgets need before any test runs.
QTEST_MAIN(TestPageRegistry)
#include "tst_pageregistry.moc"

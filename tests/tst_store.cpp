// Store list pages, course rows, search and purchase popup against the local
// store service.
#include <QtTest/QtTest>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGraphicsColorizeEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTranslator>
#include <functional>

#include "LocalStoreProcess.h"
#include "TestEnvironment.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVMainWindow.h"
#include "ZMVPageFavoris.h"
#include "ZMVPageNews.h"
#include "ZMVPagePromo.h"
#include "ZMVPageSearch.h"
#include "ZMVPageTopMonth.h"
#include "ZMVPaginationWidget.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVPurchaser.h"
#include "ZMVSearchItem.h"
#include "ZMVTopItem.h"
#include "ZMVTopPosNumber.h"
#include "ui_ZMVPageSearch.h"
#include "ui_ZMVPageTopMonth.h"
#include "ui_ZMVPurchaser.h"
#include "ui_ZMVSearchItem.h"

// Stands in for the browser. QDesktopServices calls a URL handler by slot name on a QObject, so
// the class needs Q_OBJECT and `open` has to stay a slot taking one QUrl.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened. The recorder is shared by the whole run and does
    // not empty itself, so a test that counts links clears the list first.
    QList<QUrl> links;
public slots:
    void open(const QUrl &url) { links.append(url); }
};

// QtTest runs the private slots in declaration order on one object, so the store, the window and
// the recorder are shared by the tests. Credits, owned courses and favourites live in the store
// and outlast a test; a test that depends on them sets them with setCredits() or reset() before it
// builds its page or purchaser.
class TestStore : public QObject
{
    Q_OBJECT

    LocalStoreProcess store;
    // Parent window of the pages, rows and purchase popups. It stays shown for the whole run
    // because isVisible() is false for a child whose ancestor is hidden.
    QWidget host;
    LinkRecorder recorder;

    static ZMVPurchaseVideoManager *manager() { return ZMVPurchaseVideoManager::instance(); }

    // Runs `action` on the event loop as soon as `ready` holds (checked every 20 ms).
    static void when(std::function<bool()> ready, std::function<void()> action, int tries = 400)
    {
        // The first check is made at once, inside the call; the later ones come from the event
        // loop, so they also run inside a popup's nested loop. 400 tries at 20 ms give about 8
        // seconds, after which the action is dropped without a message and a popup it should have
        // closed stays open.
        if (ready())
            action();
        else if (tries > 0)
            QTimer::singleShot(20, qApp, [=] { when(ready, action, tries - 1); });
    }

    // `found` separates a missing row from a row holding "": a null QString compares equal to "",
    // so the text alone cannot tell them apart.
    static QString cachedJson(const QString &name, bool *found = nullptr)
    {
        // Declared before the query so that it is destroyed after it: the mutex is still held
        // while the query releases its statement.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare("SELECT json FROM tops WHERE name = :name");
        query.bindValue(":name", name);
        const bool ok = query.exec() && query.next();
        if (found)
            *found = ok;
        return ok ? query.value(0).toString() : QString();
    }

    // Counts what the store's request log holds now. Tests therefore either clear the log first or
    // compare with a count taken earlier.
    int requestCount(const QString &endpoint) { return int(store.receivedRequests(endpoint).size()); }

    // Returns the rows in layout order and skips spacers and other widgets: widget() is null for a
    // spacer and qobject_cast gives null for a null or foreign widget. The pointers are good only
    // until the page rebuilds its rows, so callers ask again after each rebuild.
    QList<ZMVTopItem *> rows(QLayout *layout)
    {
        QList<ZMVTopItem *> found;
        for (int i = 0; i < layout->count(); ++i)
            if (auto *row = qobject_cast<ZMVTopItem *>(layout->itemAt(i)->widget()))
                found.append(row);
        return found;
    }

    // Reads the balance on the store's side, not the one shown by the client, which proves what
    // was really charged.
    qint64 demoCredits() { return store.account(LocalStoreProcess::kDemoLogin).value("credits").toInteger(); }

    // Deletes what was given to deferred deletion from the current event loop,
    // as a popup's loop would before returning to its caller.
    static void runDeferredDeletes()
    {
        // processEvents() alone does not deliver deferred deletions posted at the current loop
        // level; asking for that event type explicitly does. Without this line a row given to
        // deleteLater() would still look alive to a QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Gives null both when no modal popup is open and when the popup has no such child, so it can
    // serve as a `when` condition before the popup exists. It finds popups the test holds no
    // pointer to, such as those opened by a row's button.
    static QWidget *popupChild(const char *name)
    {
        QWidget *popup = QApplication::activeModalWidget();
        return popup ? popup->findChild<QWidget *>(name) : nullptr;
    }

    // The texts of a pane that do not show whole in the popup: a label whose
    // text, wrapped as the label wraps it, needs more room than the label has,
    // a label or a button cut by the pane or the popup, a button narrower than
    // its text. Empty when every text shows whole.
    static QStringList cutTexts(ZMVDialog *popup, QWidget *pane)
    {
        QStringList cut;
        // The part of the pane that lies inside the popup, in popup coordinates. Labels and
        // buttons are mapped to the same coordinates below, so one containment test catches a cut
        // by either the pane or the popup.
        const QRect shown = QRect(pane->mapTo(popup, QPoint(0, 0)), pane->size()).intersected(popup->rect());
        for (QLabel *label : pane->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // The text is measured against the label's content area with the label's own alignment
            // and wrapping. For example, a text that wraps to two 16-pixel lines needs 32 pixels,
            // and a label 20 pixels high fails the test even though its own rectangle lies inside
            // the pane.
            const QRect space = label->contentsRect();
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect needed = label->fontMetrics().boundingRect(space, flags, label->text());
            if (!space.contains(needed) || !shown.contains(QRect(label->mapTo(popup, QPoint(0, 0)), label->size())))
                cut << label->text();
        }
        for (QPushButton *button : pane->findChildren<QPushButton *>()) {
            // A button does not wrap its text, so a width below its size hint already means a
            // shortened text: 80 pixels for a hint of 95 is reported.
            if (button->isVisible()
                && (button->width() < button->sizeHint().width()
                    || !shown.contains(QRect(button->mapTo(popup, QPoint(0, 0)), button->size()))))
                cut << button->text();
        }
        return cut;
    }

    // A store reply to one search: `count` results (ids from 101) and the given total.
    static QByteArray searchReply(int count, const QJsonValue &total)
    {
        QJsonArray results;
        // Three results give ids 101, 102 and 103 with titles "cours 0" to "cours 2". `total` is
        // written as given and independently of the count, so a caller can send a number that
        // disagrees or even a text.
        for (int i = 0; i < count; ++i)
            results.append(QJsonObject{{"id", 101 + i}, {"title", QString("cours %1").arg(i)}, {"price", 3}});
        return QJsonDocument(QJsonObject{{"mivo", QJsonObject{{"results", results}, {"total", total}}}})
            .toJson(QJsonDocument::Compact);
    }

    // Only the id, price and title are set; the other fields keep their defaults. The purchase
    // tests choose the price to steer the popup, so it need not match the store's catalogue.
    static ZMVMivo course(quint32 id, quint32 price)
    {
        ZMVMivo mivo;
        mivo.id = id;
        mivo.price = price;
        mivo.title = QStringLiteral("course %1").arg(id);
        return mivo;
    }

private slots:
    // A failing QVERIFY here makes QtTest skip the test functions, so they can rely on a running
    // store, an open database and a signed-in demo user.
    void initTestCase()
    {
        // The global pool is otherwise limited to about the number of processor cores; the higher
        // limit keeps tasks that wait on something from holding back the others on a small
        // machine.
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        QVERIFY(store.start());
        QVERIFY(store.writeClientSettings());
        initFoldersAndSettings();
        reloadLanguageTable();
        setSelectedLanguage(0);
        QVERIFY(openDatabase());
        ZMVHTTPRequest::setLogin(LocalStoreProcess::kDemoLogin);
        ZMVHTTPRequest::setPassword(LocalStoreProcess::kDemoPassword);
        ZMVPurchaseVideoManager::setUser(QStringLiteral("1001"));
        // The session comes from the store itself and is handed to the manager before the manager
        // is marked connected.
        const QString session = store.signIn();
        QVERIFY(!session.isEmpty());
        manager()->setSession(session);
        manager()->setConnected(true);
        host.resize(1000, 700);
        // Needed by the many isVisible() checks on pages and rows created inside this window.
        host.show();
        // Handlers are registered per scheme, hence two calls. The slot is named by a string and
        // looked up when a link is opened, so renaming it would not be noticed at build time.
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QDesktopServices::setUrlHandler("https", &recorder, "open");
    }

    // QtTest calls this after each test function, and after each data row of a data-driven one,
    // even when a check failed and returned early. That is what brings the client back online if
    // listPageFilledAndCached() stops while offline.
    void cleanup()
    {
        manager()->setConnected(true);
        store.clear();
    }

    // A list comes from the service, is kept in `tops`, and is shown from there when offline.
    void listPageFilledAndCached()
    {
        ZMVPageTopMonth page(&host);
        page.show();
        page.refresh();
        // The list arrives asynchronously, so the check is repeated for up to 5 seconds while
        // events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(rows(page.form()->results).size(), 10, 5000);
        QVERIFY(page.isLoaded());
        const QList<ZMVTopItem *> list = rows(page.form()->results);
        const quint32 firstId = list.first()->mivo().id;
        // The position number is the first item of the row's horizontal layout; the cast gives
        // null if another widget stands there, which the check below turns into a failure instead
        // of a crash.
        const auto position = [&](int row) {
            return dynamic_cast<ZMVTopPosNumber *>(list.at(row)->form()->horizontalLayout->itemAt(0)->widget());
        };
        QVERIFY(position(0) && position(1) && position(2));
        QCOMPARE(position(0)->text(), QString("1"));
        QCOMPARE(position(2)->text(), QString("3"));
        // The ".png" matters: "top_month_pos.png" is not a part of "top_month_pos_others.png", so
        // the two checks tell the first row's picture from that of the following rows.
        QVERIFY(position(0)->styleSheet().contains("top_month_pos.png"));
        QVERIFY(position(1)->styleSheet().contains("top_month_pos_others.png"));
        QVERIFY(!cachedJson("top").isEmpty());

        // A course bought from the page shows as bought at once.
        const ZMVMivo bought = list.at(3)->mivo();
        // `bought` was copied out of the row, because the call below can replace the rows and
        // leave the pointers in `list` dangling.
        QVERIFY(!list.at(3)->form()->purchased->isVisible());
        // Called directly, as if a purchase had just ended, so no popup or store request for a
        // purchase is involved. The rows are then fetched anew instead of being read from `list`.
        page.onPurchasedMivo(bought);
        QTRY_COMPARE(rows(page.form()->results).size(), 10);
        ZMVTopItem *row = rows(page.form()->results).at(3);
        QCOMPARE(row->mivo().id, bought.id);
        // isHidden() looks at the widget's own hide state, while isVisible() also depends on its
        // ancestors. It therefore gives the right answer for a freshly built row that has not been
        // painted yet.
        QVERIFY(!row->form()->purchased->isHidden());
        QVERIFY(row->form()->download->isHidden());
        // The row just before the bought one must be left as it was.
        QVERIFY(rows(page.form()->results).at(2)->form()->purchased->isHidden());
        // Loaded once: showing the page again asks nothing.
        const int asked = requestCount("playerListMivo");
        page.refresh();
        // Leaves a request sent by mistake the time to reach the store; comparing counts at once
        // could miss it.
        QTest::qWait(50);
        QCOMPARE(requestCount("playerListMivo"), asked);

        // Offline, a new page shows the cached rows without asking.
        manager()->setConnected(false);
        // A second page object is used because the first one already holds its list in memory and
        // would not need the cache.
        ZMVPageTopMonth offline(&host);
        offline.show();
        offline.refresh();
        // Compared without waiting: the cached rows must be there when refresh() returns, since no
        // network reply is involved.
        QCOMPARE(rows(offline.form()->results).size(), 10);
        QCOMPARE(rows(offline.form()->results).first()->mivo().id, firstId);
        QCOMPARE(requestCount("playerListMivo"), asked);

        // Offline with nothing cached: a row "" is created and the offline notice shows.
        bool found = false;
        cachedJson("new", &found);
        QVERIFY(!found);
        ZMVPageNews news(&host);
        news.show();
        // Checked between show() and refresh(), so it is showing the page that creates the row.
        // `found` then proves that the row exists, which the text comparison alone could not.
        QCOMPARE(cachedJson("new", &found), QString(""));
        QVERIFY(found);
        news.refresh();
        QVERIFY(rows(news.form()->results).isEmpty());
        QVERIFY(news.form()->noConnection->itemAt(1)->widget()->isVisible());
        QCOMPARE(requestCount("playerListMivo"), asked);
    }

    void failedRequestShowsEmptyState()
    {
        QVERIFY(store.forceStatus("playerListMivo", 500, 1));
        ZMVPageNews page(&host);
        page.show();
        page.refresh();
        QWidget *notice = page.form()->noConnection->itemAt(1)->widget();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 5000);
        // A loaded page asks nothing on refresh(). If a failed request marked the page as loaded,
        // the list would stay empty for the rest of the page's life.
        QVERIFY(!page.isLoaded());
        QVERIFY(rows(page.form()->results).isEmpty());
    }

    // The texts and their ranges, in French as written and in English with
    // its singular and plural forms.
    void countdownText_data()
    {
        // Most rows sit on either side of a boundary, so that moving a threshold by one second
        // makes a case fail.
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        // 172800 s is exactly 2 x 86400 s, hence 2 days; one second less already divides down to 1
        // day.
        QTest::newRow("2 days") << qint64(172800) << "2 jours restants"
                                << "2 days left";
        QTest::newRow("just under 2 days") << qint64(172799) << "1 jour restant"
                                           << "1 day left";
        // From 12 hours upwards the text says 1 day, although 43200 / 86400 is less than one.
        // Hours begin only below that: 43199 / 3600 gives 11.
        QTest::newRow("half a day") << qint64(43200) << "1 jour restant"
                                    << "1 day left";
        // The French column holds the exact texts used when no translator is installed, so its
        // wording must match the program's letter for letter.
        QTest::newRow("under half a day") << qint64(43199) << "11 heure restantes"
                                          << "11 hours left";
        QTest::newRow("one hour") << qint64(3600) << "1 heure restantes"
                                  << "1 hour left";
        // 3599 / 60 gives 59: minutes are rounded down, as hours are.
        QTest::newRow("under an hour") << qint64(3599) << "expire dans 59 minutes"
                                       << "ends in 59 minutes";
        QTest::newRow("61 s") << qint64(61) << "expire dans 1 minutes"
                              << "ends in 1 minute";
        // Exactly 60 s is still given in seconds; minutes start at 61 s, where 61 / 60 gives 1.
        QTest::newRow("60 s") << qint64(60) << "expire dans 60 seconde(s)"
                              << "ends in 60 seconds";
        QTest::newRow("1 s") << qint64(1) << "expire dans 1 seconde(s)"
                             << "ends in 1 second";
    }

    void countdownText()
    {
        QFETCH(qint64, remaining);
        QFETCH(QString, french);
        QFETCH(QString, english);
        // Compared before the translator is installed: the French texts are the untranslated ones.
        QCOMPARE(ZMVTopItem::countdownText(remaining), french);
        QTranslator translator;
        // The compiled English translation has to be present in the "langues" folder next to the
        // test program, otherwise each data row fails here.
        QVERIFY(translator.load(TestEnvironment::binDir() + QStringLiteral("/langues/english.qm")));
        QCoreApplication::installTranslator(&translator);
        const QString translated = ZMVTopItem::countdownText(remaining);
        // Removed before the comparison, because a failing QCOMPARE returns at once and the code
        // after it would not run.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(translated, english);
    }

    // The promotion rows count down from "end_ts"; an ended promotion hides its row.
    void promotionPage()
    {
        ZMVPagePromo page(&host);
        page.show();
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page.form()->results).size(), 10, 5000);
        QCOMPARE(page.pagination()->pageCount(), 2);
        QVERIFY(page.timer()->isActive());
        for (ZMVTopItem *row : rows(page.form()->results)) {
            // Read before the label's text, and computed in signed 64 bits so that an expired
            // promotion would give a negative number.
            const qint64 left = qint64(row->mivo().end_ts) - QDateTime::currentSecsSinceEpoch();
            QVERIFY(left > 0);
            const QString text = row->countdown()->text();
            // The label was written at an earlier moment than `left` was computed, so a second may
            // have passed. If it was written at 61 s it says "expire dans 1 minutes" while `left`
            // is now 60 and would give "expire dans 60 seconde(s)"; trying `left + 1` accepts it.
            QVERIFY2(text == ZMVTopItem::countdownText(left) || text == ZMVTopItem::countdownText(left + 1),
                     qPrintable(text));
        }
        // Hidden page: the next tick stops the timer.
        page.hide();
        // Runs the slot by name right away instead of waiting for the timer's next tick.
        QMetaObject::invokeMethod(&page, "onTimeout");
        QVERIFY(!page.timer()->isActive());

        ZMVMivo ended = course(1, 3);
        // One second in the past, so the remaining time is negative whatever the moment at which
        // the row computes it.
        ended.end_ts = quint32(QDateTime::currentSecsSinceEpoch() - 1);
        ZMVTopItem row(ended, &page, &host);
        row.show();
        row.setupPromoLayout();
        // The row was explicitly shown just before, so only setupPromoLayout() can have hidden it.
        QVERIFY(row.isHidden());
    }

    // The cases fix two rules. The old price appears when it is above the current one (5 against
    // 3, 1 against 0) and not when both are equal or when there was none. A price of 0 reads
    // "Gratuit", and 1 takes the singular.
    void priceLabels_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("price");
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<QString>("previousText");
        QTest::addColumn<QString>("priceText");
        QTest::newRow("free") << 0 << 0 << false << "" << "Gratuit";
        QTest::newRow("reduced") << 5 << 3 << true << "5 crédits" << "3 crédits";
        QTest::newRow("same") << 4 << 4 << false << "" << "4 crédits";
        QTest::newRow("one") << 1 << 0 << true << "1 crédit" << "Gratuit";
        QTest::newRow("price one") << 0 << 1 << false << "" << "1 crédit";
    }

    void priceLabels()
    {
        QFETCH(int, previous);
        QFETCH(int, price);
        QFETCH(bool, previousShown);
        QFETCH(QString, previousText);
        QFETCH(QString, priceText);
        ZMVMivo mivo = course(7, quint32(price));
        mivo.previousPrice = quint32(previous);
        // No page is given: the price labels must not need one.
        ZMVTopItem row(mivo, nullptr, &host);
        row.show();
        QCOMPARE(row.form()->previous_price->isVisible(), previousShown);
        // When the old price is hidden its text does not matter, and the empty expected text in
        // the data is not compared.
        if (previousShown)
            QCOMPARE(row.form()->previous_price->text(), previousText);
        QCOMPARE(row.form()->credits->text(), priceText);
    }

    // Favourites: never cached, paged by ten, removal asks the service and rebuilds the page.
    void favourites()
    {
        ZMVPageFavoris page(&host);
        page.show();
        page.refresh();
        // The list holds 11 courses and a page shows ten of them, which makes two pages with a
        // single row on the second. That is the layout the removal below depends on.
        QTRY_COMPARE_WITH_TIMEOUT(rows(page.form()->results).size(), 10, 5000);
        QCOMPARE(page.courses().size(), 11);
        QCOMPARE(page.pagination()->pageCount(), 2);
        QCOMPARE(cachedJson("fave"), QString(""));

        // Page numbers start at 0, so this is the second page. The rows change at once, without
        // waiting, since the whole list is already in memory.
        page.pagination()->setCurrentPage(1);
        QCOMPARE(rows(page.form()->results).size(), 1);
        ZMVTopItem *last = rows(page.form()->results).first();
        // Copied before the removal, which destroys the row.
        const quint32 id = last->mivo().id;
        QPushButton *remove = last->findChild<QPushButton *>("remove");
        QVERIFY(remove);

        // "Annuler" keeps the row and sends nothing.
        store.clearReceivedRequests();
        // Scheduled before the click, because click() returns only once the question's popup has
        // been closed. The action runs inside the popup's own event loop.
        when([] { return QApplication::activeModalWidget() != nullptr; },
             [] { QApplication::activeModalWidget()->findChild<QPushButton *>("buttonCancel")->click(); });
        remove->click();
        QCOMPARE(page.courses().size(), 11);
        // Gives a removal sent by mistake the time to arrive before the count is compared with 0.
        QTest::qWait(50);
        QCOMPARE(requestCount("playerFave"), 0);

        when([] { return QApplication::activeModalWidget() != nullptr; },
             [] { QApplication::activeModalWidget()->findChild<QPushButton *>("buttonTrash")->click(); });
        remove->click();
        // The list shrinks as soon as the popup closes, before the store's answer is waited for.
        // From 11 courses to 10 the second page disappears, and the view falls back to the first
        // page with its ten rows.
        QCOMPARE(page.courses().size(), 10);
        QCOMPARE(page.pagination()->pageCount(), 1);
        QCOMPARE(rows(page.form()->results).size(), 10);
        // The request travels in the background, so unlike the list it has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(requestCount("playerFave"), 1, 5000);
        const QJsonObject form = store.receivedRequests("playerFave").first().toObject().value("form").toObject();
        // Form fields arrive as text, hence the comparison with strings for both the id and the
        // flag.
        QCOMPARE(form.value("mivo_id").toString(), QString::number(id));
        QCOMPARE(form.value("delete").toString(), QString("true"));

        // The next display asks again and shows the service's list.
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(page.courses().size(), 10, 5000);
        QVERIFY(!page.form()->no_video->isVisible());
    }

    void searchLibrary_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("ids");
        // Extra spaces, letter case and word order do not count, but each word has to be found.
        // "portrait montage" gives nothing because "portrait" is only in course 1 and "montage"
        // only in course 2.
        QTest::newRow("both words, other case and order") << "  retouche   PORTRAIT " << QList<int>{1};
        QTest::newRow("one word only is not enough") << "portrait montage" << QList<int>{};
        QTest::newRow("shared word, ascending ids") << "pixel" << QList<int>{1, 2};
        // "sans" is in the title of course 3, which is left out because none of its files has a
        // local path.
        QTest::newRow("no local file") << "sans" << QList<int>{};
    }

    void searchLibrary()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, ids);
        QMap<qint32, ZMVPurchase> purchases;
        // Builds an owned course with one file, whose id is ten times the course's: course 2 gets
        // file 20. Only a `local` course gets a path, which is what makes it count as present on
        // the disk.
        const auto add = [&](quint32 id, const QString &title, bool local) {
            ZMVPurchase p = course(id, 1);
            p.title = title;
            ZMVVideoFile video;
            video.fileId = id * 10;
            if (local)
                video.ZMVPath = QStringLiteral("/videos/%1.zel").arg(id);
            p.files.insert(qint32(video.fileId), video);
            purchases.insert(qint32(id), p);
        };
        // Inserted out of order on purpose of the expected result {1, 2}: the map sorts by id, so
        // insertion order must not show.
        add(2, "Pixel : montage", true);
        add(1, "Pixel : Portrait et retouche", true);
        add(3, "Pixel : sans fichier", false);
        QList<int> found;
        for (const ZMVMivo &m : ZMVPageSearch::searchLibrary(query, purchases))
            found.append(int(m.id));
        QCOMPARE(found, ids);
    }

    // A library row shows the average watched share and opens the course in the player.
    void libraryRowOpensPlayer()
    {
        ZMVPageSearch page(&host);
        ZMVMivo mivo = course(40, 0);
        // Files 403, 402 and 401 get shares of 100, 50 and 0, so the average is (100 + 50 + 0) / 3
        // = 50. The ids go down while the map sorts them upwards, which makes the last file added
        // the first one in the map.
        const quint32 seen[] = {100, 50, 0};
        for (int i = 0; i < 3; ++i) {
            ZMVVideoFile video;
            video.fileId = 403 - quint32(i);
            video.alreadySeen = seen[i];
            mivo.files.insert(qint32(video.fileId), video);
        }
        QCOMPARE(ZMVSearchItem::watchedShare(mivo), 50u);
        ZMVSearchItem row(&page, &host, mivo);
        row.setupLibraryResult();
        row.show();
        // A course of the library is already owned, so the row offers neither the download nor the
        // extract.
        QVERIFY(!row.form()->downloadWidget->isVisible());
        QVERIFY(!row.form()->extraitWidget->isVisible());

        QSignalSpy changes(&page, &ZMVPageSearch::onChangePage);
        row.goToVideo();
        // Two page changes are expected, in this order: the course's detail page first, then the
        // player.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0), (QList<QVariant>{"detail_software_0", false}));
        QCOMPARE(changes.at(1), (QList<QVariant>{"player", true}));
        // File 401 is the first of the map and the one not watched at all.
        QCOMPARE(ZMVMainWindow::pageParameters().value("selectedIdVideo").toUInt(), 401u);
        QCOMPARE(ZMVMainWindow::pageParameters().value("idSoftware").toUInt(), 0u);
    }

    // Store paging: start/limit per page, totals, and the text sent as typed.
    void searchPaging()
    {
        const QString query = QStringLiteral("e");
        QByteArray body;
        // The expected total is asked from the service directly, so the test does not depend on
        // the exact size of the catalogue.
        QCOMPARE(store.fetch(store.serviceAddress("playerSearch"), &body, "POST", "query=e&start=0&limit=100"), 200);
        const int total = QJsonDocument::fromJson(body).object().value("mivo").toObject().value("total").toInt();
        // More than 20 matches guarantee that the second page is full, which the count of 10 rows
        // below relies on.
        QVERIFY(total > 20);

        // Drops the direct request made above; from here on first() is the page's own request and
        // the counts start at zero.
        store.clearReceivedRequests();
        ZMVPageSearch page(&host);
        page.show();
        page.newSearch(query);
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->serverResults->count() == 10, 5000);
        // Rounds up to whole pages: 21 matches give (21 + 9) / 10 = 3 pages, and 30 give 3 as
        // well.
        QCOMPARE(page.pagination()->pageCount(), (total + 9) / 10);
        QVERIFY(page.form()->serverLabel->isVisible());
        QVERIFY(!page.form()->localLabel->isVisible());
        QJsonObject form = store.receivedRequests("playerSearch").first().toObject().value("form").toObject();
        QCOMPARE(form.value("query").toString(), query);
        QCOMPARE(form.value("start").toString(), QString("0"));
        QCOMPARE(form.value("limit").toString(), QString("10"));

        // Kept as a number, since the row itself is replaced when the second page arrives.
        const quint32 firstId = qobject_cast<ZMVSearchItem *>(page.form()->serverResults->itemAt(0)->widget())->mivo().id;
        page.pagination()->setCurrentPage(1);
        QCOMPARE(page.offset(), 10);
        QTRY_COMPARE_WITH_TIMEOUT(requestCount("playerSearch"), 2, 5000);
        // The result area is disabled while a search is running. Waiting only for the request
        // would be too early, because the old rows can still be in place when the store receives
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->animatedWidget->isEnabled(), 5000);
        QCOMPARE(page.form()->serverResults->count(), 10);
        QVERIFY(qobject_cast<ZMVSearchItem *>(page.form()->serverResults->itemAt(0)->widget())->mivo().id != firstId);
        form = store.receivedRequests("playerSearch").last().toObject().value("form").toObject();
        QCOMPARE(form.value("start").toString(), QString("10"));

        // The same text again does nothing.
        const int asked = requestCount("playerSearch");
        // The text is the current one, so nothing is sent, even though the second page is shown.
        page.newSearch(query);
        QTest::qWait(50);
        QCOMPARE(requestCount("playerSearch"), asked);

        // Characters of the form syntax reach the service unchanged; nothing matches.
        const QString odd = QStringLiteral("a&b=c +d%");
        // Left unescaped in a form body, "&" would end the field, "+" would become a space and "%"
        // would start an escape. Receiving the same text back shows that the page encodes each of
        // them.
        page.newSearch(odd);
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->no_result->isVisible(), 5000);
        form = store.receivedRequests("playerSearch").last().toObject().value("form").toObject();
        QCOMPARE(form.value("query").toString(), odd);
        QCOMPARE(page.form()->no_result->text(),
                 QString("Woups ! aucun résultat ne correspond à la recherche « %1 »").arg(odd));
        QVERIFY(!page.form()->animatedWidget->isVisible());

        QVERIFY(store.forceStatus("playerSearch", 500, 1));
        page.newSearch(QStringLiteral("lumière"));
        // Waits for the text and not for the label's visibility, because the label is already
        // visible from the search before.
        QTRY_COMPARE_WITH_TIMEOUT(page.form()->no_result->text(),
                                  QString("Une erreur est survenue. Veuillez réessayer ultérieurement."), 5000);
    }

    void creditsLeftText_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("text");
        // French uses the singular for 0 as well as for 1.
        QTest::newRow("none") << qint64(0) << "0 crédit";
        QTest::newRow("one") << qint64(1) << "1 crédit";
        QTest::newRow("seven") << qint64(7) << "7 crédits";
    }

    void creditsLeftText()
    {
        QFETCH(qint64, left);
        QFETCH(QString, text);
        QCOMPARE(ZMVPurchaser::creditsLeftText(left), text);
    }

    // Enough credits: confirm, bought once, synchronisation started, page told.
    void purchaseBuys()
    {
        // With 10 credits and a price of 8, 2 remain. The popup announces that figure before the
        // purchase and the store's account must show it afterwards.
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 10));
        ZMVPurchaser purchaser(&host);
        QSignalSpy bought(&purchaser, &ZMVPurchaser::purchased);
        QSignalSpy syncStarted(manager(), &ZMVPurchaseVideoManager::updateStarted);
        Ui::ZMVPurchaser *ui = nullptr;
        QString left;
        // The steps are chained: the second wait is set up only after the confirm button was
        // clicked. buy() returns once the popup has been closed, so the checks after it see the
        // final state.
        when([&] { return purchaser.popup()->findChild<QWidget *>("confirmation")->isVisible(); },
             [&] {
                 left = purchaser.popup()->findChild<QLabel *>("label_credits")->text();
                 purchaser.popup()->findChild<QPushButton *>("button_confirm")->click();
                 when([&] { return purchaser.popup()->findChild<QWidget *>("purchased")->isVisible(); },
                      [&] { purchaser.popup()->findChild<QPushButton *>("button_close")->click(); });
             });
        Q_UNUSED(ui);
        purchaser.buy(course(103, 8));
        // Read while the confirmation was shown, so it is the balance the popup promises before
        // anything has been bought.
        QCOMPARE(left, QString("2 crédits"));
        QCOMPARE(bought.size(), 1);
        QCOMPARE(bought.first().first().value<ZMVMivo>().id, 103u);
        // The synchronisation must have been started by the time buy() returns; its end is not
        // waited for.
        QVERIFY(!syncStarted.isEmpty());
        QCOMPARE(demoCredits(), 2);
    }

    void purchaseRefusedShowsError()
    {
        // 100 credits cover the price of 12, so the refusal can only come from the course being
        // owned already.
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 100));
        ZMVPurchaser purchaser(&host);
        QSignalSpy bought(&purchaser, &ZMVPurchaser::purchased);
        QString error;
        when([&] { return purchaser.popup()->findChild<QWidget *>("confirmation")->isVisible(); },
             [&] {
                 purchaser.popup()->findChild<QPushButton *>("button_confirm")->click();
                 when([&] { return purchaser.popup()->findChild<QWidget *>("error")->isVisible(); },
                      [&] {
                          error = purchaser.popup()->findChild<QLabel *>("label_error")->text();
                          purchaser.popup()->close();
                      });
             });
        purchaser.buy(course(101, 12));   // already owned
        QCOMPARE(error, QString("Vous possédez déjà cette vidéo."));
        QVERIFY(bought.isEmpty());
        // A refused purchase must not have been charged.
        QCOMPARE(demoCredits(), 100);

        // A network failure says so.
        QVERIFY(store.forceStatus("playerBuy", 500, 1));
        // Emptied so that the message of the first half cannot pass for that of the second.
        error.clear();
        // No confirmation is waited for here: the purchaser already sends a "playerBuy" request
        // before it shows one, and the forced failure meets that request.
        when([&] { return purchaser.popup()->findChild<QWidget *>("error")->isVisible(); },
             [&] {
                 error = purchaser.popup()->findChild<QLabel *>("label_error")->text();
                 purchaser.popup()->close();
             });
        purchaser.buy(course(103, 8));
        QCOMPARE(error, QString("Une erreur réseau est survenue, veuillez réessayer ultérieurement."));
    }

    void purchaseWithoutEnoughCredits()
    {
        // 3 credits against a price of 30 lead to the "credits" pane instead of the confirmation.
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 3));
        ZMVPurchaser purchaser(&host);
        // The recorder is shared, so links left by another test would spoil the count.
        recorder.links.clear();
        bool stillOpen = false;
        when([&] { return purchaser.popup()->findChild<QWidget *>("credits")->isVisible(); },
             [&] {
                 purchaser.popup()->findChild<QPushButton *>("buy_credits")->click();
                 // Read right after the click and before the test closes the popup itself: going
                 // to the credits page must not end the purchase dialog.
                 stillOpen = purchaser.popup()->isVisible();
                 purchaser.popup()->close();
             });
        store.clearReceivedRequests();
        purchaser.buy(course(105, 30));
        QVERIFY(stillOpen);
        QCOMPARE(recorder.links.size(), 1);
        QCOMPARE(recorder.links.first().toString(), creditsUrl());
        // A "playerBuy" request is allowed, since the purchaser uses it before the confirmation
        // too. What makes it an order is the course id in its query, and that must not appear.
        for (const QJsonValue &r : store.receivedRequests("playerBuy"))
            QVERIFY(!r.toObject().value("query").toObject().contains("mivo_id"));
        QCOMPARE(demoCredits(), 3);
    }

    // No browser can be started: the user is told so over the purchase popup,
    // with the credits page's address ready to be copied; the purchase popup
    // stays open (and its window darkened) once that popup is closed.
    void buyCreditsWithoutABrowser()
    {
        // Without the handlers the link goes to the platform instead of the recorder.
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        // Puts the recorder back even when a check below fails and returns early, so that later
        // tests do not open real links.
        const auto restore = qScopeGuard([this] {
            QDesktopServices::setUrlHandler("http", &recorder, "open");
            QDesktopServices::setUrlHandler("https", &recorder, "open");
        });
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 3));
        ZMVPurchaser purchaser(&host);
        // Otherwise an address already on the clipboard could make the copy check succeed.
        QGuiApplication::clipboard()->clear();
        QWidget *linkParent = nullptr;
        QString address;
        bool selectable = false;
        bool purchaseStillOpen = false;
        bool windowStillDarkened = false;
        // Recognises the link popup by a child's name, so that the purchase popup, which is modal
        // too, is not mistaken for it.
        auto linkPopup = [] {
            QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->isVisible() && modal->findChild<QWidget *>("UIOpenLinkErrorDialog") ? modal
                                                                                                       : nullptr;
        };
        when([&] { return purchaser.popup()->findChild<QWidget *>("credits")->isVisible(); },
             [&] {
                 // Set up before the click, so it works whether or not the click waits for the
                 // link popup to close.
                 when([&] { return linkPopup() != nullptr; },
                      [&] {
                          QWidget *popup = linkPopup();
                          linkParent = popup->parentWidget();
                          auto *field = popup->findChild<QLineEdit *>("editAddress");
                          address = field->text();
                          // The selected text equals the whole address only if the field is fully
                          // selected, ready for a copy by keyboard.
                          selectable = field->isReadOnly() && field->selectedText() == address;
                          popup->findChild<QPushButton *>("buttonCopy")->click();
                      });
                 purchaser.popup()->findChild<QPushButton *>("buy_credits")->click();
                 // Waits until the address has been read and the link popup is gone. Both parts
                 // are needed: before the popup opens, its absence alone would end the wait too
                 // early.
                 QTest::qWaitFor([&] { return !address.isEmpty() && !linkPopup(); }, 5000);
                 purchaseStillOpen = purchaser.popup()->isVisible();
                 // The purchase popup darkens its window with this effect. Closing the second
                 // popup on top must not switch it off while the first is still open.
                 auto *darkening = qobject_cast<QGraphicsColorizeEffect *>(host.window()->graphicsEffect());
                 windowStillDarkened = darkening && darkening->isEnabled() && darkening->strength() > 0;
                 purchaser.popup()->close();
             });
        purchaser.buy(course(105, 30));
        QCOMPARE(address, creditsUrl());
        // Being the purchase popup's child keeps the link popup above it.
        QCOMPARE(linkParent, purchaser.popup());
        QVERIFY(selectable);
        QCOMPARE(QGuiApplication::clipboard()->text(), creditsUrl());
        QVERIFY(purchaseStillOpen);
        QVERIFY(windowStillDarkened);
    }

    // A favourite's row stays valid while its question is open, even when the
    // page is rebuilt meanwhile (a synchronisation refreshes the page), and
    // the removal still goes through.
    void favouriteRemovalSurvivesARebuild()
    {
        // favourites() removes a course from the account. The reset brings back the full list,
        // which the counts below need: 11 courses, then 10.
        QVERIFY(store.reset());
        ZMVPageFavoris page(&host);
        page.show();
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(rows(page.form()->results).size(), 10, 5000);
        // A QPointer turns null when the row is destroyed, so the test can ask whether the row is
        // alive without touching freed memory.
        QPointer<ZMVTopItem> row = rows(page.form()->results).at(2);
        const quint32 id = row->mivo().id;
        store.clearReceivedRequests();

        bool aliveAfterRebuild = false;
        int held = 0;
        when([] { return popupChild("buttonTrash") != nullptr; },
             [&] {
                 page.refresh();
                 // The rebuild has happened once the old row is no longer in the layout. Checking
                 // the row's survival earlier would prove nothing.
                 QTRY_VERIFY_WITH_TIMEOUT(!rows(page.form()->results).contains(row.data()), 5000);
                 // Carries out pending deletions here, inside the popup's loop, which is when an
                 // unprotected row would die.
                 runDeferredDeletes();
                 aliveAfterRebuild = !row.isNull();
                 held = ZMVPageTops::heldRowCount();
                 qobject_cast<QPushButton *>(popupChild("buttonTrash"))->click();
             });
        // Returns after the popup has closed and the removal has been handled, so the values set
        // in the action can be checked directly.
        row->findChild<QPushButton *>("remove")->click();
        QVERIFY(aliveAfterRebuild);
        QVERIFY(held > 0);
        QCOMPARE(page.courses().size(), 10);
        // Comparing ids makes sure the chosen course was removed and not another one that moved
        // into its place during the rebuild.
        for (const ZMVMivo &mivo : page.courses())
            QVERIFY(mivo.id != id);
        QTRY_COMPARE_WITH_TIMEOUT(requestCount("playerFave"), 1, 5000);
        // The rows kept for the popup go once the click has been handled.
        QCOMPARE(ZMVPageTops::heldRowCount(), 0);
        // The held rows are released when the click ends but destroyed by deferred deletion, so
        // they go only when that is run.
        runDeferredDeletes();
        QVERIFY(row.isNull());
        QCOMPARE(rows(page.form()->results).size(), 10);
    }

    // The row that started a purchase outlives the rebuilds that happen under
    // its popup (a synchronisation, the purchase itself), and the bought
    // course shows as bought at once.
    void purchaseFromARowSurvivesRebuilds()
    {
        QVERIFY(store.reset());
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 100));
        ZMVPageNews page(&host);
        page.show();
        page.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(rows(page.form()->results).size() >= 3, 5000);
        // A copy of the owned courses before the purchase, used to choose a course that can really
        // be bought.
        const QMap<qint32, ZMVPurchase> owned = manager()->purchases();
        QPointer<ZMVTopItem> row;
        // Takes the first row that is not owned, is within the 100 credits and offers its download
        // button. Later candidates are skipped because `row` is then set.
        for (ZMVTopItem *candidate : rows(page.form()->results))
            if (!row && !owned.contains(qint32(candidate->mivo().id)) && candidate->mivo().price <= 100
                && !candidate->form()->download->isHidden())
                row = candidate;
        QVERIFY(row);
        const quint32 id = row->mivo().id;

        bool aliveUnderConfirmation = false;
        bool aliveAfterPurchase = false;
        when([] { return popupChild("confirmation") && popupChild("confirmation")->isVisible(); },
             [&] {
                 // Rebuilds the rows while the confirmation is open, as a synchronisation would,
                 // and the next line destroys what was given to deferred deletion.
                 page.display();
                 runDeferredDeletes();
                 aliveUnderConfirmation = !row.isNull();
                 qobject_cast<QPushButton *>(popupChild("button_confirm"))->click();
                 when([] { return popupChild("purchased") && popupChild("purchased")->isVisible(); },
                      [&] {
                          runDeferredDeletes();
                          // By now the purchase itself may have rebuilt the page, so the row's
                          // survival is checked a second time.
                          aliveAfterPurchase = !row.isNull();
                          qobject_cast<QPushButton *>(popupChild("button_close"))->click();
                      });
             });
        row->form()->download->click();
        QVERIFY(aliveUnderConfirmation);
        QVERIFY(aliveAfterPurchase);
        runDeferredDeletes();
        QVERIFY(row.isNull());
        // Stays false if the course is no longer on the page, so a vanished row also fails the
        // test.
        bool shownBought = false;
        for (ZMVTopItem *fresh : rows(page.form()->results))
            if (fresh->mivo().id == id)
                shownBought = !fresh->form()->purchased->isHidden() && fresh->form()->download->isHidden();
        QVERIFY(shownBought);
    }

    // Only the store's own answer buys: anything else is an error and nothing is bought.
    void purchaseReply_data()
    {
        // The verdict is passed as an int, so the enum need not be registered with Qt's type
        // system.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("message");
        QTest::newRow("bought") << R"({"status":"OK","mivo_id":103,"price":8,"user_credits":2})"
                                << int(ZMVPurchaser::Bought) << "";
        // A balance is enough without a status, and it may be a number written as text.
        QTest::newRow("balance only") << R"({"user_credits":"2"})" << int(ZMVPurchaser::Bought) << "";
        QTest::newRow("refused") << R"({"status":"ERROR","error":"owned","error_mssg":"Déjà"})"
                                 << int(ZMVPurchaser::Refused) << "Déjà";
        // An error takes precedence: the reply is refused even though its status says "OK".
        QTest::newRow("error wins over OK") << R"({"status":"OK","error":"x","error_mssg":"Non"})"
                                            << int(ZMVPurchaser::Refused) << "Non";
        QTest::newRow("maintenance page") << "<html><body>Maintenance</body></html>" << int(ZMVPurchaser::Invalid)
                                          << "";
        QTest::newRow("empty") << "" << int(ZMVPurchaser::Invalid) << "";
        QTest::newRow("empty object") << "{}" << int(ZMVPurchaser::Invalid) << "";
        QTest::newRow("a list") << R"([{"status":"OK"}])" << int(ZMVPurchaser::Invalid) << "";
        // A valid balance does not make up for a status other than "OK".
        QTest::newRow("other status") << R"({"status":"PENDING","user_credits":2})" << int(ZMVPurchaser::Invalid)
                                      << "";
        QTest::newRow("balance not a number") << R"({"user_credits":"beaucoup"})" << int(ZMVPurchaser::Invalid)
                                              << "";
    }

    void purchaseReply()
    {
        QFETCH(QString, reply);
        QFETCH(int, verdict);
        QFETCH(QString, message);
        QString text;
        // Replies reach the purchaser one character per received byte.
        QCOMPARE(int(ZMVPurchaser::readPurchaseReply(QString::fromLatin1(reply.toUtf8()), &text)), verdict);
        // "Déjà" is 4 characters but 6 bytes in UTF-8, so it enters as 6 characters, one per byte.
        // The message must come back as the 4 original ones.
        QCOMPARE(text, message);
    }

    // Every text of the purchase popup's panes shows whole, wrapped when it is
    // wider than the popup, the popup growing to hold it: in French and in
    // English, and for a refusal text of the store of any length.
    void purchasePanesShowTheirTextsWhole_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QByteArray>("purchaseReply"); // forced answer to the purchase, after the confirmation
        const auto reply = [](const QJsonObject &object) {
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        // 92 is what remains of the 100 credits after the price of 8.
        const QByteArray bought = reply({ { "status", "OK" }, { "user_credits", "92" } });
        const QByteArray refused = reply({ { "error", "1" },
                                           { "error_mssg",
                                             "Cette vidéo ne peut plus être achetée depuis votre compte "
                                             "pour le moment : la boutique met à jour son catalogue et "
                                             "votre achat sera de nouveau possible dans quelques minutes." } });
        for (const bool english : { false, true }) {
            // Makes the row names differ between the two languages.
            const char *language = english ? ", English" : "";
            QTest::addRow("not enough credits%s", language) << "credits" << english << QByteArray();
            QTest::addRow("confirmation%s", language) << "confirmation" << english << QByteArray();
            QTest::addRow("network error%s", language) << "error" << english << QByteArray();
            QTest::addRow("bought%s", language) << "purchased" << english << bought;
        }
        QTest::newRow("long refusal of the store") << "error" << false << refused;
    }

    void purchasePanesShowTheirTextsWhole()
    {
        QFETCH(QString, pane);
        QFETCH(bool, english);
        QFETCH(QByteArray, purchaseReply);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(TestEnvironment::binDir() + QStringLiteral("/langues/english.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Runs on each way out, including a failed check, so English does not leak into the next
        // test. Removing a translator that was not installed has no effect, which covers the
        // French rows.
        const auto french = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        // The balance chooses the pane: 3 credits against a price of 30 lead to "credits", 100
        // against 8 to the confirmation and what follows it.
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, pane == "credits" ? 3 : 100));
        // Set before buy(), so the failure meets the first request and the error shows without a
        // confirmation.
        if (pane == "error" && purchaseReply.isEmpty())
            QVERIFY(store.forceStatus("playerBuy", 500, 1));
        ZMVPurchaser purchaser(&host);
        // Starts non-empty so that a pane that is never shown fails the test; only check() can
        // replace it with an empty list.
        QStringList cut { QStringLiteral("(the pane was never shown)") };
        QString shownError;
        auto check = [&] {
            QWidget *shown = purchaser.popup()->findChild<QWidget *>(pane);
            // The popup is laid out once its new size has been handled.
            (void)QTest::qWaitFor([&] { return cutTexts(purchaser.popup(), shown).isEmpty(); }, 10000);
            // Measured again after the wait, so that when the wait runs out the failure message
            // lists the texts that are still cut.
            cut = cutTexts(purchaser.popup(), shown);
            shownError = purchaser.popup()->findChild<QLabel *>("label_error")->text();
            purchaser.popup()->close();
        };
        auto paneShown = [&] { return purchaser.popup()->findChild<QWidget *>(pane)->isVisible(); };
        if (purchaseReply.isEmpty()) {
            when(paneShown, check);
        } else {
            when([&] { return purchaser.popup()->findChild<QWidget *>("confirmation")->isVisible(); },
                 [&] {
                     // Forced only once the confirmation is visible. Set earlier, the single
                     // forced reply would be used up by the request that precedes the
                     // confirmation.
                     QVERIFY(store.forceStatus("playerBuy", 200, 1, purchaseReply));
                     purchaser.popup()->findChild<QPushButton *>("button_confirm")->click();
                     when(paneShown, check);
                 });
        }
        purchaser.buy(course(103, pane == "credits" ? 30 : 8));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
        // The text shown must be found in the reply's bytes, so a refusal is displayed as the
        // store worded it and not replaced by a general message.
        if (pane == "error" && !purchaseReply.isEmpty())
            QVERIFY(purchaseReply.contains(shownError.toUtf8()));
    }

    // A proxy's or a maintenance page answering 200 is not a purchase.
    void purchaseAnsweredByAnotherPage()
    {
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 10));
        ZMVPurchaser purchaser(&host);
        QSignalSpy bought(&purchaser, &ZMVPurchaser::purchased);
        QString error;
        when([&] { return purchaser.popup()->findChild<QWidget *>("confirmation")->isVisible(); },
             [&] {
                 // The status is 200, so only the content can tell that this is not the store's
                 // answer. As above, it is forced after the confirmation to meet the purchase
                 // request.
                 QVERIFY(store.forceStatus("playerBuy", 200, 1, "<html><body>Maintenance</body></html>"));
                 purchaser.popup()->findChild<QPushButton *>("button_confirm")->click();
                 when([&] { return purchaser.popup()->findChild<QWidget *>("error")->isVisible(); },
                      [&] {
                          error = purchaser.popup()->findChild<QLabel *>("label_error")->text();
                          purchaser.popup()->close();
                      });
             });
        purchaser.buy(course(103, 8));
        QCOMPARE(error, QString("Une erreur réseau est survenue, veuillez réessayer ultérieurement."));
        // The popup's error is not enough: the rest of the program learns of a purchase through
        // this signal, so it must not be sent.
        QVERIFY(bought.isEmpty());
        QVERIFY(!purchaser.popup()->findChild<QWidget *>("purchased")->isVisible());
    }

    // The pages come from the results received when the reply's total
    // disagrees with them, and the search always ends; one request per search.
    // A short result list stays packed at the top of the page: the free space
    // below it is not spread between the labels and the rows.
    void shorterResultsStayPacked()
    {
        ZMVPageSearch page(&host);
        // Tall enough to leave a lot of free height below a single row, which is what could be
        // spread by mistake.
        page.resize(900, 700);
        page.show();
        // A full page first, so that the one-row result has to take over a layout that held ten
        // rows.
        page.newSearch(QStringLiteral("e"));
        QTRY_COMPARE_WITH_TIMEOUT(page.form()->serverResults->count(), 10, 5000);
        page.newSearch(QStringLiteral("podcast"));
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->animatedWidget->isEnabled() && page.form()->serverResults->count() == 1,
                                 5000);
        QLabel *label = page.form()->serverLabel;
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 5000);
        QApplication::processEvents();
        // A label that received part of the free space would be much higher than its hint; 4
        // pixels are tolerated.
        QVERIFY2(label->height() <= label->sizeHint().height() + 4, qPrintable(QString::number(label->height())));
        QWidget *row = page.form()->serverResults->itemAt(0)->widget();
        // Compares the top of the first row with the top of the label in page coordinates: under
        // 60 pixels means the row directly follows its heading.
        QVERIFY(row->mapTo(&page, QPoint()).y() - label->mapTo(&page, QPoint()).y() < 60);
    }

    void searchWithAnInconsistentTotal_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QJsonValue>("total");
        QTest::addColumn<int>("pages");
        QTest::newRow("total 0") << 3 << QJsonValue(0) << 1;
        QTest::newRow("total not a number") << 4 << QJsonValue("beaucoup") << 1;
        // A total of 25 would normally give (25 + 9) / 10 = 3 pages. With only 3 results on a page
        // that should hold ten, the total is not believed and one page remains.
        QTest::newRow("total missing its results") << 3 << QJsonValue(25) << 1;
        // The opposite case: ten rows were received, so a total of 2 must not cut the list.
        QTest::newRow("total below a full page") << 10 << QJsonValue(2) << 1;
        QTest::newRow("consistent short list") << 5 << QJsonValue(5) << 1;
    }

    void searchWithAnInconsistentTotal()
    {
        QFETCH(int, count);
        QFETCH(QJsonValue, total);
        QFETCH(int, pages);
        QVERIFY(store.forceStatus("playerSearch", 200, 1, searchReply(count, total)));
        store.clearReceivedRequests();
        ZMVPageSearch page(&host);
        page.show();
        page.newSearch(QStringLiteral("zzz introuvable"));
        // The area is enabled again when the search ends, so a search that never finished would
        // run into this time limit.
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->animatedWidget->isEnabled(), 5000);
        QCOMPARE(page.form()->serverResults->count(), count);
        QCOMPARE(page.pagination()->pageCount(), pages);
        QVERIFY(page.form()->animatedWidget->isVisible());
        // Leaves time for an unwanted second request, for instance one set off by correcting the
        // page count.
        QTest::qWait(100);
        QCOMPARE(requestCount("playerSearch"), 1);
    }

    // After a purchase from the search page, the user stays on the same page
    // and the course shows as bought at once.
    void purchaseFromSearchKeepsThePage()
    {
        // Earlier tests bought courses and changed the balance, so ownership and credits start
        // from a known state.
        QVERIFY(store.reset());
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 500));
        ZMVPageSearch page(&host);
        page.show();
        page.newSearch(QStringLiteral("e"));
        QTRY_COMPARE_WITH_TIMEOUT(page.form()->serverResults->count(), 10, 5000);
        page.pagination()->setCurrentPage(1);
        // Both conditions are needed: the offset tells that the second page was asked for, the
        // enabled area that its rows have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->animatedWidget->isEnabled() && page.offset() == 10, 5000);
        const QMap<qint32, ZMVPurchase> owned = manager()->purchases();
        ZMVSearchItem *row = nullptr;
        // Stops at the first row that offers a download and is not owned.
        for (int i = 0; i < page.form()->serverResults->count() && !row; ++i) {
            auto *candidate = qobject_cast<ZMVSearchItem *>(page.form()->serverResults->itemAt(i)->widget());
            if (candidate && !candidate->form()->download->isHidden() && !owned.contains(qint32(candidate->mivo().id)))
                row = candidate;
        }
        QVERIFY(row);
        const quint32 id = row->mivo().id;
        when([] { return popupChild("confirmation") && popupChild("confirmation")->isVisible(); },
             [&] {
                 qobject_cast<QPushButton *>(popupChild("button_confirm"))->click();
                 when([] { return popupChild("purchased") && popupChild("purchased")->isVisible(); },
                      [&] { qobject_cast<QPushButton *>(popupChild("button_close"))->click(); });
             });
        row->form()->download->click();
        // The click returned when the popup closed, but the page may still be reloading its
        // results.
        QTRY_VERIFY_WITH_TIMEOUT(page.form()->animatedWidget->isEnabled(), 5000);
        // Page 1 counted from 0 goes with offset 10; a return to the first page would give 0 for
        // both.
        QCOMPARE(page.pagination()->currentPage(), 1);
        QCOMPARE(page.offset(), 10);
        bool shownBought = false;
        for (int i = 0; i < page.form()->serverResults->count(); ++i) {
            // The rows are read again from the layout, because `row` may have been replaced since
            // the purchase.
            auto *fresh = qobject_cast<ZMVSearchItem *>(page.form()->serverResults->itemAt(i)->widget());
            if (fresh && fresh->mivo().id == id)
                shownBought = !fresh->form()->purchased->isHidden() && fresh->form()->download->isHidden();
        }
        QVERIFY(shownBought);
    }

    void cleanupTestCase()
    {
        // The recorder is a member of this object, so the handlers are withdrawn before it is
        // destroyed.
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        // The manager is destroyed while the database is still open, and the database is closed
        // last.
        ZMVPurchaseVideoManager::destroyInstance();
        closeDatabase();
    }
};

// Creates the QApplication that the widgets need and runs the tests. The classes with Q_OBJECT are
// defined in this source file, so the generated moc code has to be included after them.
QTEST_MAIN(TestStore)
#include "tst_store.moc"

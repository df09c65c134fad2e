// The home page against the local store service: the store's desktop home
// page loads in the web view, its links never open inside the view (the two
// markers open the program's pages, web links go to the browser), the narrow
// template follows the width, and offline or failed loads show the notice.
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include "LocalStoreProcess.h"
#include "MiniHttpServer.h"
#include "ZMVHomeWebPage.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPageHome.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"

namespace {
const int kLoadTimeout = 20000;
}

class TestHomePage : public QObject
{
    Q_OBJECT

    LocalStoreProcess store;
    QList<QUrl> browser;

    static void setOnline(bool online)
    {
        ZMVPurchaseVideoManager::instance()->setConnected(online);
    }
    static QWebEngineView *view(ZMVPageHome *page)
    {
        return page->findChild<QWebEngineView *>("webView");
    }
    static ZMVHomeWebPage *web(ZMVPageHome *page)
    {
        return qobject_cast<ZMVHomeWebPage *>(view(page)->page());
    }
    static QWidget *notice(ZMVPageHome *page)
    {
        return page->findChild<QWidget *>("connectionPanel");
    }
    // The home page requests the service received, as "template lang" texts.
    QStringList homeRequests()
    {
        QStringList list;
        for (const QJsonValue &v : store.receivedRequests("/fr/desktop/home")) {
            const QJsonObject query = v.toObject().value("query").toObject();
            list << query.value("tpl").toString("wide") + " " + query.value("lang").toString();
        }
        return list;
    }
    // A shown page whose content finished loading.
    ZMVPageHome *loadedPage(int width = 1018, int height = 703)
    {
        auto *page = new ZMVPageHome(nullptr);
        page->resize(width, height);
        QSignalSpy finished(web(page), &ZMVHomeWebPage::contentLoadFinished);
        page->show();
        if (!finished.wait(kLoadTimeout) || !finished.first().first().toBool()) {
            delete page;
            return nullptr;
        }
        return page;
    }
    QVariant runScript(ZMVPageHome *page, const QString &script)
    {
        QVariant result;
        bool done = false;
        view(page)->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            return QVariant();
        return result;
    }

    // A click of the mouse in the middle of the element, as a user's.
    bool clickLink(ZMVPageHome *page, const QString &selector)
    {
        const QVariantList middle =
            runScript(page, QString("(function() { var r = document.querySelector(\"%1\").getBoundingClientRect();"
                                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                .arg(selector))
                .toList();
        if (middle.size() != 2)
            return false;
        const QPoint at(qRound(middle.at(0).toDouble()), qRound(middle.at(1).toDouble()));
        QTest::mouseClick(view(page)->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    // The engine drops clicks until the page's first frames are up: click on
    // an empty place of the page until the page sees a click.
    bool inputReady(ZMVPageHome *page)
    {
        runScript(page, "window.seenClicks = 0;"
                        " document.addEventListener('mousedown', function() { window.seenClicks++; })");
        const QPoint empty(view(page)->width() - 5, 5);
        for (int i = 0; i < 100; ++i) {
            QTest::mouseClick(view(page)->focusProxy(), Qt::LeftButton, Qt::NoModifier, empty);
            if (runScript(page, "window.seenClicks").toInt() > 0)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

public slots:
    void openUrl(const QUrl &url) { browser << url; }

private slots:
    void initTestCase()
    {
        initFoldersAndSettings();
        QVERIFY(store.start());
        QVERIFY(store.writeClientSettings());
        reloadLanguageTable();
        setSelectedLanguage(0);
        setInterfaceLanguage(0);
        QDesktopServices::setUrlHandler("http", this, "openUrl");
        QDesktopServices::setUrlHandler("https", this, "openUrl");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        ZMVPurchaseVideoManager::destroyInstance();
    }
    void init()
    {
        setOnline(true);
        browser.clear();
        store.clear();
        QVERIFY(store.clearReceivedRequests());
    }

    void loadsTheStoreHomePage()
    {
        std::unique_ptr<ZMVPageHome> page(loadedPage());
        QVERIFY(page);
        QCOMPARE(homeRequests(), QStringList{"wide fr_FR"});
        QCOMPARE(view(page.get())->page()->url().path(), QString("/fr/desktop/home"));
        QVERIFY(!view(page.get())->isHidden());
        QVERIFY(notice(page.get())->isHidden());
        QVERIFY(page->findChild<ZMVLoadingFrame *>()->isHidden());
        QCOMPARE(runScript(page.get(), "document.querySelector('[data-template]').dataset.template").toString(),
                 QString("wide"));
        // The store's texts show, no marker of the template.
        QVERIFY(!runScript(page.get(), "document.body.innerText").toString().contains("wide"));
        // The view is as tall as the content, so the page's own scroll area scrolls it.
        const int contentHeight = runScript(page.get(), "document.documentElement.scrollHeight").toInt();
        QVERIFY(contentHeight > 0);
        QTRY_VERIFY(view(page.get())->height() >= contentHeight);

        // Loaded once: refresh does not load again, even offline.
        page->refresh();
        setOnline(false);
        page->refresh();
        QTest::qWait(200);
        QCOMPARE(homeRequests().size(), 1);
        QVERIFY(!view(page.get())->isHidden());
    }

    void linksLeaveTheView_data()
    {
        QTest::addColumn<QString>("anchor");     // "" = a link of the store's page, else injected HTML
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("pageKey");    // page asked for, "" for none
        QTest::addColumn<QString>("browserUrl"); // part of the address the browser got, "" for none

        QTest::newRow("promotions marker") << "" << "a.promo" << "promo" << "";
        QTest::newRow("new courses marker") << "" << "a[href*=ALL_NEW]" << "news" << "";
        QTest::newRow("course of the store") << "" << "a[href*='/mivo/103']" << "" << "/fr/mivo/103.html";
        QTest::newRow("both markers: promotions")
            << "<a id=t href='/fr/desktop/list?ALL_NEW&ALL_PROMO'>t</a>" << "#t" << "promo" << "";
        QTest::newRow("marker in lower case is a web link")
            << "<a id=t href='/fr/desktop/list?all_promo'>t</a>" << "#t" << "" << "all_promo";
        QTest::newRow("another site")
            << "<a id=t href='http://127.0.0.1:9/elsewhere'>t</a>" << "#t" << "" << "127.0.0.1:9/elsewhere";
        QTest::newRow("link asking for a new window")
            << "<a id=t target=_blank href='http://127.0.0.1:9/popup'>t</a>" << "#t" << "" << "/popup";
        QTest::newRow("file link goes nowhere") << "<a id=t href='file:///etc/hostname'>t</a>" << "#t" << "" << "";
        QTest::newRow("mail link goes nowhere")
            << "<a id=t href='mailto:support@localstore.test'>t</a>" << "#t" << "" << "";
        QTest::newRow("program's own scheme goes nowhere")
            << "<a id=t href='mivo:download:101'>t</a>" << "#t" << "" << "";
    }
    void linksLeaveTheView()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, selector);
        QFETCH(QString, pageKey);
        QFETCH(QString, browserUrl);

        std::unique_ptr<ZMVPageHome> page(loadedPage());
        QVERIFY(page);
        QSignalSpy asked(page.get(), &ZMVPageHome::onChangePage);
        QSignalSpy loads(web(page.get()), &ZMVHomeWebPage::contentLoadStarted);
        QVERIFY(store.clearReceivedRequests());
        if (!anchor.isEmpty())
            runScript(page.get(), QString("document.body.insertAdjacentHTML('afterbegin', \"%1\")").arg(anchor));
        QVERIFY(inputReady(page.get()));
        QVERIFY(clickLink(page.get(), selector));

        // A course link clicked afterwards marks the end of whatever the first click did.
        QVERIFY(clickLink(page.get(), "a[href*='/mivo/101']"));
        QTRY_VERIFY(!browser.isEmpty() && browser.last().path() == "/fr/mivo/101.html");
        browser.removeLast();

        if (pageKey.isEmpty()) {
            QCOMPARE(asked.count(), 0);
        } else {
            QCOMPARE(asked.count(), 1);
            QCOMPARE(asked.first(), (QVariantList{pageKey, true}));
        }
        if (browserUrl.isEmpty()) {
            QVERIFY2(browser.isEmpty(), qPrintable(browser.isEmpty() ? QString() : browser.first().toString()));
        } else {
            QCOMPARE(browser.size(), 1);
            QVERIFY2(browser.first().toString().contains(browserUrl), qPrintable(browser.first().toString()));
            QCOMPARE(browser.first().scheme(), QString("http"));
        }
        // Nothing opened inside the view, nothing was fetched, the content stays.
        QCOMPARE(loads.count(), 0);
        QCOMPARE(store.receivedRequests().size(), 0);
        QCOMPARE(web(page.get())->url().path(), QString("/fr/desktop/home"));
        QVERIFY(!view(page.get())->isHidden());
        QVERIFY(notice(page.get())->isHidden());
        QVERIFY(page->findChild<ZMVLoadingFrame *>()->isHidden());
    }

    void sameSiteAddresses_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same page") << "http://store.test/fr" << "http://store.test/fr/desktop/home" << true;
        QTest::newRow("other port") << "http://store.test:8780" << "http://store.test:9000/x" << true;
        QTest::newRow("up to https") << "http://store.test" << "https://store.test/x" << true;
        QTest::newRow("to www") << "http://store.test" << "https://www.store.test/x" << true;
        QTest::newRow("from www") << "http://www.store.test" << "http://store.test/x" << true;
        QTest::newRow("letter case") << "http://store.test" << "http://STORE.test/x" << true;
        QTest::newRow("down to http") << "https://store.test" << "http://store.test/x" << false;
        QTest::newRow("other host") << "http://store.test" << "http://other.test/x" << false;
        QTest::newRow("host as a prefix") << "http://store.test" << "http://store.test.other.test/x" << false;
        QTest::newRow("subdomain") << "http://store.test" << "http://cdn.store.test/x" << false;
        QTest::newRow("other scheme") << "http://store.test" << "ftp://store.test/x" << false;
    }
    void sameSiteAddresses()
    {
        QFETCH(QString, origin);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        ZMVHomeWebPage page;
        page.setAllowedOrigin(QUrl(origin));
        QCOMPARE(page.isAllowed(QUrl(address)), allowed);
    }

    // The store's site moving its home page: to another address of the same
    // site it is followed; anywhere else (another site, a mail address, the
    // program's own scheme, a scheme nobody knows) the load ends as a
    // failure: the notice shows, the indicator stops, nothing goes to the
    // browser, and the next display tries again and shows the page.
    void redirectsOfTheSite_data()
    {
        QTest::addColumn<QString>("target"); // "%1": the local store's port
        QTest::addColumn<bool>("followed");
        QTest::newRow("same site, other port") << "http://127.0.0.1:%1/fr/desktop/home?lang=fr_FR" << true;
        QTest::newRow("another site") << "http://localhost:%1/fr/desktop/home?lang=fr_FR" << false;
        QTest::newRow("program's own scheme") << "mivo:download=1" << false;
        QTest::newRow("mail address") << "mailto:support@localstore.test" << false;
        QTest::newRow("unknown scheme") << "zqxw-unknown:home" << false;
    }
    void redirectsOfTheSite()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        MiniHttpServer site;
        QVERIFY(site.start());
        if (target.contains("%1"))
            target = target.arg(store.port());
        site.setResponse("/fr/desktop/home", MiniHttpResponse::redirect(302, target.toUtf8()));
        {
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("service/siteFr", site.url("/fr"));
        }
        reloadLanguageTable();
        const auto restore = qScopeGuard([&] {
            store.writeClientSettings();
            reloadLanguageTable();
        });

        ZMVPageHome page(nullptr);
        page.resize(1018, 703);
        QSignalSpy finished(web(&page), &ZMVHomeWebPage::contentLoadFinished);
        page.show();
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), followed);
        QVERIFY(page.findChild<ZMVLoadingFrame *>()->isHidden());
        QCOMPARE(site.requestCount(), 1);
        QCOMPARE(homeRequests().size(), followed ? 1 : 0);
        QCOMPARE(notice(&page)->isHidden(), followed);
        QCOMPARE(view(&page)->isHidden(), !followed);
        if (followed) {
            QCOMPARE(web(&page)->url().port(), int(store.port()));
            return;
        }
        // Nothing more comes of the failed load.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QVERIFY(page.findChild<ZMVLoadingFrame *>()->isHidden());

        // The site serves its page again: the next display shows it.
        site.setResponse("/fr/desktop/home",
                         MiniHttpResponse::text(200, "<html><body><p>home</p></body></html>", "text/html"));
        page.refresh();
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(site.requestCount(), 2);
        QVERIFY(notice(&page)->isHidden());
        QVERIFY(!view(&page)->isHidden());
        QVERIFY(page.findChild<ZMVLoadingFrame *>()->isHidden());
        QVERIFY(browser.isEmpty());
    }

    // Without a click of the user nothing leaves the view, and nothing but the
    // program's own loads opens inside it: neither a script changing the
    // address nor a form sent from the page.
    void onlyTheUserLeavesTheView_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("click");
        QTest::newRow("script to another site") << "" << "location.href = 'http://127.0.0.1:9/script'" << "";
        QTest::newRow("script within the site") << "" << "location.href = '/fr/mivo/103.html'" << "";
        QTest::newRow("script replacing the page") << "" << "location.replace('/fr/credits.html')" << "";
        QTest::newRow("script opening a window") << "" << "window.open('http://127.0.0.1:9/window')" << "";
        QTest::newRow("form sent by a script")
            << "<form id=f method=post action='/fr/desktop/home'><input name=q value=1></form>"
            << "document.getElementById('f').submit()" << "";
        QTest::newRow("form sent by the user")
            << "<form method=post action='/fr/desktop/home'><input name=q value=1>"
               "<button id=b type=submit>send</button></form>"
            << "" << "#b";
    }
    void onlyTheUserLeavesTheView()
    {
        QFETCH(QString, html);
        QFETCH(QString, script);
        QFETCH(QString, click);
        std::unique_ptr<ZMVPageHome> page(loadedPage());
        QVERIFY(page);
        QSignalSpy loads(web(page.get()), &ZMVHomeWebPage::contentLoadStarted);
        if (!html.isEmpty())
            runScript(page.get(), QString("document.body.insertAdjacentHTML('afterbegin', \"%1\")").arg(html));
        QVERIFY(store.clearReceivedRequests());
        if (!click.isEmpty()) {
            QVERIFY(inputReady(page.get()));
            QVERIFY(clickLink(page.get(), click));
        } else {
            runScript(page.get(), script);
        }
        QTest::qWait(500);
        QVERIFY2(browser.isEmpty(), qPrintable(browser.isEmpty() ? QString() : browser.first().toString()));
        QCOMPARE(loads.count(), 0);
        QCOMPARE(store.receivedRequests().size(), 0);
        QCOMPARE(web(page.get())->url().path(), QString("/fr/desktop/home"));
        QVERIFY(!view(page.get())->isHidden());
        QVERIFY(notice(page.get())->isHidden());
        QVERIFY(page->findChild<ZMVLoadingFrame *>()->isHidden());
    }

    void templateFollowsTheWidth()
    {
        std::unique_ptr<ZMVPageHome> page(loadedPage());
        QVERIFY(page);
        QSignalSpy finished(web(page.get()), &ZMVHomeWebPage::contentLoadFinished);

        page->resize(900, 703);
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(runScript(page.get(), "document.querySelector('[data-template]').dataset.template").toString(),
                 QString("inline"));
        QVERIFY(!runScript(page.get(), "document.body.innerText").toString().contains("inline"));
        page->resize(950, 703);
        page->resize(990, 703);
        page->resize(1000, 703);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kLoadTimeout);
        QCOMPARE(homeRequests(), (QStringList{"wide fr_FR", "inline fr_FR", "wide fr_FR"}));

        // Offline the template state still follows the width, without loading.
        setOnline(false);
        page->resize(900, 703);
        setOnline(true);
        page->resize(1018, 703);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, kLoadTimeout);
        QCOMPARE(homeRequests().size(), 4);
        QCOMPARE(homeRequests().last(), QString("wide fr_FR"));
    }

    void interfaceLanguageOfTheContent()
    {
        setInterfaceLanguage(1);
        std::unique_ptr<ZMVPageHome> page(loadedPage());
        setInterfaceLanguage(0);
        QVERIFY(page);
        QCOMPARE(homeRequests(), QStringList{"wide en_GB"});
        QCOMPARE(runScript(page.get(), "document.querySelector('a.promo').textContent").toString(),
                 QString("All the promotions"));
    }

    void offlineAndFailedLoadsShowTheNotice()
    {
        // Offline at construction: the notice, nothing requested.
        setOnline(false);
        ZMVPageHome page(nullptr);
        page.resize(1018, 703);
        page.show();
        QVERIFY(!notice(&page)->isHidden());
        QVERIFY(page.findChild<ZMVLoadingFrame *>()->isHidden());
        // The view stays hidden, so the web engine does not even start.
        QVERIFY(view(&page)->isHidden());
        page.refresh();
        QVERIFY(homeRequests().isEmpty());
        const QRect panel = notice(&page)->geometry();
        QVERIFY(qAbs(panel.center().x() - page.width() / 2) <= 1);
        QVERIFY(qAbs(panel.center().y() - page.height() / 2) <= 1);

        // Online again but the site is unreachable: the load fails, the notice stays.
        setOnline(true);
        const quint16 port = store.port();
        store.stop();
        QWebEngineView *content = view(&page);
        page.refresh();
        QSignalSpy finished(web(&page), &ZMVHomeWebPage::contentLoadFinished);
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(!notice(&page)->isHidden());
        QVERIFY(content->isHidden());
        QVERIFY(page.findChild<ZMVLoadingFrame *>()->isHidden());

        // The site answers with an error status: failed as well.
        QVERIFY(store.start({"--port", QString::number(port)}));
        QVERIFY(store.forceStatus("/fr/desktop/home", 503, 1));
        page.refresh();
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(!notice(&page)->isHidden());
        QVERIFY(content->isHidden());

        // The next display retries, and the content replaces the notice.
        page.refresh();
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.last().first().toBool(), true);
        QVERIFY(notice(&page)->isHidden());
        QVERIFY(!content->isHidden());
        QCOMPARE(homeRequests().size(), 2);
    }

    // A site that takes the connection and never answers, or stops in the
    // middle of its page: past the program's request time limit the load
    // ends as a failure (indicator stopped, notice shown), the engine lets
    // the connection go, and the next display asks again.
    void silentSiteEndsAtTheTimeLimit_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("nothing answered") << QByteArray();
        QTest::newRow("page stops after its start")
                << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
                              "<html><body><p>start of the page");
    }
    void silentSiteEndsAtTheTimeLimit()
    {
        QFETCH(QByteArray, answer);
        QTcpServer site;
        QVERIFY(site.listen(QHostAddress::LocalHost, 0));
        QList<QPointer<QTcpSocket>> asked; // connections that sent a request
        connect(&site, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = site.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    socket->readAll();
                    if (!asked.contains(socket)) {
                        asked << socket;
                        socket->write(answer);
                    }
                });
            }
        });
        {
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("service/siteFr", QString("http://127.0.0.1:%1/fr").arg(site.serverPort()));
            settings.setValue("service/requestTimeout", "0.5");
        }
        reloadLanguageTable();
        const auto restore = qScopeGuard([&] {
            QSettings(settingsFilePath(), QSettings::IniFormat).remove("service/requestTimeout");
            store.writeClientSettings();
            reloadLanguageTable();
        });

        ZMVPageHome page(nullptr);
        page.resize(1018, 703);
        QSignalSpy started(web(&page), &ZMVHomeWebPage::contentLoadStarted);
        QSignalSpy finished(web(&page), &ZMVHomeWebPage::contentLoadFinished);
        ZMVLoadingFrame *indicator = page.findChild<ZMVLoadingFrame *>();
        QElapsedTimer clock;
        clock.start();
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kLoadTimeout);
        QVERIFY(!indicator->isHidden());
        QVERIFY(finished.wait(kLoadTimeout));
        QVERIFY(clock.elapsed() >= 450);
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(indicator->isHidden());
        QVERIFY(!notice(&page)->isHidden());
        QVERIFY(view(&page)->isHidden());
        // The engine let the connection go.
        auto letGo = [&] {
            for (const QPointer<QTcpSocket> &socket : std::as_const(asked))
                if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(letGo(), 5000);

        // The next display asks again, and fails the same way.
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 2, kLoadTimeout);
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(indicator->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(letGo(), 5000);

        // The site is back: the next display shows its page, under the usual
        // time limit (a loaded machine's engine may let a few hundred
        // milliseconds pass between two steps of a sound load).
        QSettings(settingsFilePath(), QSettings::IniFormat).remove("service/requestTimeout");
        store.writeClientSettings();
        reloadLanguageTable();
        page.refresh();
        QVERIFY(finished.wait(kLoadTimeout));
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(started.count(), 3);
        QVERIFY(notice(&page)->isHidden());
        QVERIFY(!view(&page)->isHidden());
        QVERIFY(indicator->isHidden());
    }

    void wheelOverTheContentScrollsThePage()
    {
        std::unique_ptr<ZMVPageHome> page(loadedPage(1018, 150));
        QVERIFY(page);
        QScrollBar *bar = page->findChild<QScrollArea *>("scrollArea")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);

        QWidget *target = view(page.get())->focusProxy();
        QVERIFY(target);
        const QPointF local(50, 50);
        QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        QVERIFY(bar->value() > 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHomePage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homepage.moc"

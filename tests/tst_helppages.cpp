// The help page (FAQ from the web service, kept in the table `faq` for
// offline use) and the contact page (support messages through the offline
// send queue) against the local store service.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QThreadPool>

#include "LocalStoreProcess.h"
#include "ZMVAsynchronousSender.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVFaqWidget.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPageContact.h"
#include "ZMVPageHelp.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"

namespace {
using Faq = QList<QPair<QString, QString>>; // question, answer

// Reads the table in row order, so a result can be compared entry by entry with the expected list;
// a failed query gives an empty list.
Faq storedFaq()
{
    // Declared before the query and so destroyed after it: the mutex is held for as long as the
    // query lives.
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    Faq rows;
    if (query.exec("SELECT question, answer FROM `faq` ORDER BY rowid"))
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toString()});
    return rows;
}

// Replaces the whole table and numbers the rows from 1; an empty list just empties it. A failed
// QVERIFY returns from this helper only, so the calling test is marked as failed but carries on.
void storeFaq(const Faq &rows)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QVERIFY(query.exec("DELETE FROM `faq`"));
    for (int i = 0; i < rows.size(); ++i) {
        query.prepare("INSERT INTO `faq` (id, question, answer) VALUES (:id, :q, :a)");
        query.bindValue(":id", i + 1);
        query.bindValue(":q", rows.at(i).first);
        query.bindValue(":a", rows.at(i).second);
        QVERIFY(query.exec());
    }
}

Faq shownFaq(QWidget *page)
{
    Faq rows;
    for (ZMVFaqWidget *faq : page->findChildren<ZMVFaqWidget *>())
        rows.append({faq->question(), faq->answer()});
    return rows;
}

// A failed query gives -1, so it cannot pass for an empty queue.
int queuedRows()
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    if (!query.exec("SELECT COUNT(*) FROM `to_send`") || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Both image helpers convert to ARGB32, because images of different formats do not compare equal.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(11, 9)).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage fileImage(const QString &name)
{
    return QImage(":/ZMVMainWindow/Resources/" + name).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// One service process and one database serve the whole run. init() puts the manager online, clears
// what the service has received and empties the stored questions, so request counts start from 0
// in each test.
class TestHelpPages : public QObject
{
    Q_OBJECT

    LocalStoreProcess store;
    // Has to match the service's reply in text and order, leaving out its entry without an answer;
    // it is compared with the table as well as with the page.
    const Faq seededFaq = {
        {QString::fromUtf8("Comment télécharger mes vidéos ?"),
         QString::fromUtf8("Ouvrez la page Téléchargements et cliquez sur « Télécharger » à côté du cours.")},
        {QString::fromUtf8("Où sont rangées mes vidéos ?"),
         QString::fromUtf8("Dans le dossier choisi sur la page de configuration, un dossier par cours.")},
        {QString::fromUtf8("Comment acheter des crédits ?"),
         QString::fromUtf8("Depuis le site de la boutique, rubrique Crédits.")},
        {QString::fromUtf8("Puis-je regarder mes vidéos hors ligne ?"),
         QString::fromUtf8("Oui : une fois téléchargées, elles se lisent sans connexion.")},
        {QString::fromUtf8("Comment changer la langue ?"),
         QString::fromUtf8("Sur la page de configuration, choisissez la langue de l'interface.")},
    };

    static void setOnline(bool online)
    {
        ZMVPurchaseVideoManager::instance()->setConnected(online);
    }
    static ZMVLoadingFrame *frame(QWidget *page)
    {
        return page->findChild<ZMVLoadingFrame *>();
    }
    int faqRequests()
    {
        return store.receivedRequests("playerFaq").size();
    }
    // Clicks "ENVOYER"; a popup that shows is closed with its corner button.
    // Returns whether the message-sent popup showed.
    static bool send(ZMVPageContact *page)
    {
        // The click blocks while a popup is open, so the timer, ticking in the popup's event loop,
        // inspects and closes it. If none appears, the result stays false.
        bool popup = false;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget())) {
                popup = dialog->findChild<QWidget *>("UISentMessageDialog") != nullptr;
                dialog->closeWithCancel();
            }
        });
        closer.start();
        QTest::mouseClick(page->findChild<QPushButton *>("button"), Qt::LeftButton);
        return popup;
    }

private slots:
    void initTestCase()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(16);
        initFoldersAndSettings();
        QVERIFY(store.start());
        // Comes after start(), so that the settings describe the running service.
        QVERIFY(store.writeClientSettings());
        reloadLanguageTable();
        setSelectedLanguage(0);
        QVERIFY(openDatabase());

        // The signed-in demo user, as the sign-in leaves it.
        const QString userId = scrambleText("1001");
        {
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query = databaseQuery();
            // The id is stored in scrambled form, and setUser() gets the same form;
            // contactSendsTheMessage() shows that the service receives the plain 1001.
            query.prepare("INSERT INTO `users` (login, email, id_zel_user) VALUES (:l, :e, :id)");
            query.bindValue(":l", LocalStoreProcess::kDemoLogin);
            query.bindValue(":e", LocalStoreProcess::kDemoEmail);
            query.bindValue(":id", userId);
            QVERIFY(query.exec());
        }
        ZMVHTTPRequest::setLogin(LocalStoreProcess::kDemoLogin);
        ZMVHTTPRequest::setPassword(LocalStoreProcess::kDemoPassword);
        ZMVPurchaseVideoManager::setUser(userId);
        ZMVAsynchronousSender::create();
    }
    void cleanupTestCase()
    {
        // Shut down in this order so that no task still running in the pool finds the database
        // closed.
        ZMVPurchaseVideoManager::destroyInstance();
        QThreadPool::globalInstance()->waitForDone();
        closeDatabase();
    }
    void init()
    {
        setOnline(true);
        store.clear();
        QVERIFY(store.clearReceivedRequests());
        // Leaves no questions from the previous test, which an offline page would show.
        storeFaq({});
    }

    // ------------------------------------------------------------ help page

    void helpFillsFromTheServiceAndWorksOffline()
    {
        {
            // The block ends this page's life, so the one made after it can get its list only from
            // the table.
            ZMVPageHelp page(nullptr);
            QWidget *plaque = page.findChild<QWidget *>("widgetPlaque");
            QVERIFY(plaque->isHidden());
            // Keeps the event loop running until the reply has been handled; the loading frame
            // runs as long as a request is awaited.
            QTRY_VERIFY(!frame(&page)->isRunning());
            // Every entry but the one without an answer, in the reply's order.
            QCOMPARE(storedFaq(), seededFaq);
            QCOMPARE(shownFaq(&page), seededFaq);
            QVERIFY(!plaque->isHidden());
            const QJsonArray requests = store.receivedRequests("playerFaq");
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().toObject().value("method").toString(), QString("GET"));
            QCOMPARE(requests.first().toObject().value("query").toObject().value("locale").toString(),
                     QString("fr_FR"));

            // After one good reply the page does not ask again.
            page.refresh();
            QCOMPARE(faqRequests(), 1);

            // "Contactez-nous" opens the contact page with history.
            QSignalSpy asked(&page, &ZMVPageHelp::onChangePage);
            QTest::mouseClick(page.findChild<QPushButton *>("buttonSupport"), Qt::LeftButton);
            QCOMPARE(asked.count(), 1);
            QCOMPARE(asked.first(), (QVariantList{"support", true}));
        }

        // Offline: the stored list, no request, also on refresh.
        setOnline(false);
        ZMVPageHelp page(nullptr);
        QCOMPARE(shownFaq(&page), seededFaq);
        page.refresh();
        QVERIFY(!frame(&page)->isRunning());
        QCOMPARE(faqRequests(), 1);
    }

    // The main window refreshes a page before showing it: the request the
    // page sent when it was made still runs, and no second one goes out.
    void helpAsksOnceWhileTheFirstReplyIsAwaited()
    {
        // The delay keeps the first request outstanding through both refresh() calls below.
        QVERIFY(store.delayReplies("playerFaq", 300, 1));
        QWidget window;
        window.show();
        auto *page = new ZMVPageHelp(&window);
        page->hide();
        page->refresh();
        page->show();
        page->refresh();
        QTRY_VERIFY(!frame(page)->isRunning());
        QCOMPARE(faqRequests(), 1);
        QCOMPARE(shownFaq(page), seededFaq);
    }

    // With neither a connection nor stored questions the page stays empty and keeps widgetPlaque
    // hidden, without trying a request.
    void helpEmptyOffline()
    {
        setOnline(false);
        ZMVPageHelp page(nullptr);
        QVERIFY(shownFaq(&page).isEmpty());
        QVERIFY(page.findChild<QWidget *>("widgetPlaque")->isHidden());
        QCOMPARE(faqRequests(), 0);
    }

    // Each row starts with one stored question. The column replaced tells whether the reply takes
    // the place of the list, and questions names what the page and the table must both hold
    // afterwards.
    void helpReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("questions");

        const QStringList kept = {"kept question"};
        QTest::newRow("status other than OK")
            << 200 << QByteArray(R"({"status":"ERROR","q":[{"id":1,"question":"new","answer":"a"}]})") << false << kept;
        QTest::newRow("no list") << 200 << QByteArray(R"({"status":"OK"})") << false << kept;
        QTest::newRow("list that is no list") << 200 << QByteArray(R"({"status":"OK","q":"none"})") << false << kept;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << false << kept;
        // The body is a good reply; the HTTP status alone makes it fail.
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"status":"OK","q":[{"id":1,"question":"new","answer":"a"}]})") << false << kept;
        // An empty list is a valid answer, unlike a missing one: the stored question goes and
        // widgetPlaque is hidden.
        QTest::newRow("empty list empties the table") << 200 << QByteArray(R"({"status":"OK","q":[]})") << true
                                                      << QStringList();
        // Of the four entries B has an empty answer and C has none, so A and D remain.
        QTest::newRow("entries without answer left out")
            << 200
            << QByteArray(R"({"status":"OK","q":[{"id":3,"question":"A","answer":"x"},)"
                          R"({"id":4,"question":"B","answer":""},{"id":5,"question":"C"},)"
                          R"({"id":6,"question":"D","answer":"y"}]})")
            << true << QStringList{"A", "D"};
        QTest::newRow("markup and ampersands shown as text")
            << 200
            << QByteArray(R"({"status":"OK","q":[{"id":9,"question":"<b>Q</b> & A",)"
                          R"("answer":"<img src='http://127.0.0.1:9/x.png'>see <a href='x'>here</a>"}]})")
            << true << QStringList{"<b>Q</b> & A"};
    }
    void helpReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, replaced);
        QFETCH(QStringList, questions);

        storeFaq({{"kept question", "kept answer"}});
        QVERIFY(store.forceStatus("playerFaq", status, 1, body));
        ZMVPageHelp page(nullptr);
        QTRY_COMPARE(faqRequests(), 1);
        QTRY_VERIFY(!frame(&page)->isRunning());

        QStringList shown, stored;
        for (const auto &row : shownFaq(&page))
            shown << row.first;
        for (const auto &row : storedFaq())
            stored << row.first;
        QCOMPARE(shown, questions);
        QCOMPARE(stored, questions);
        QCOMPARE(page.findChild<QWidget *>("widgetPlaque")->isHidden(), questions.isEmpty());

        // Texts of the service never become markup or shortcuts.
        for (ZMVFaqWidget *faq : page.findChildren<ZMVFaqWidget *>()) {
            auto *answer = faq->findChild<QLabel *>("answer");
            QCOMPARE(answer->textFormat(), Qt::PlainText);
            // A single & in a button text marks a shortcut, so it is doubled: the question "Q & A"
            // becomes the button text " Q && A", with a space in front. question() still gives the
            // text as received.
            QCOMPARE(faq->findChild<QPushButton *>("question")->text(),
                     " " + QString(faq->question()).replace("&", "&&"));
        }

        // Only a reply that replaced the list stops the page from asking again.
        page.refresh();
        // After an accepted reply the count stays at 1; after a rejected one refresh() asks again
        // and it becomes 2.
        QTRY_COMPARE(faqRequests(), replaced ? 1 : 2);
        QTRY_VERIFY(!frame(&page)->isRunning());
    }

    void faqQuestionFoldsItsAnswer()
    {
        ZMVFaqWidget faq(nullptr);
        faq.setQuestion("Q");
        faq.setAnswer("A");
        // isVisible() is true only if the parents are shown as well, so the widget must be on
        // screen before the answer is checked.
        faq.show();
        auto *button = faq.findChild<QPushButton *>("question");
        auto *answer = faq.findChild<QLabel *>("answer");
        QCOMPARE(button->text(), QString(" Q"));
        // Each pass checks the state and then clicks, which brings about the state of the next
        // pass: open at first, folded after one click, open again after two.
        for (bool open : {true, false, true}) {
            QCOMPARE(faq.isOpen(), open);
            QCOMPARE(answer->isVisible(), open);
            QCOMPARE(iconImage(button->icon()), fileImage(open ? "arrow_grey_down.png" : "arrow_grey_right.png"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // ------------------------------------------------------------ contact page

    void contactShowsTheSupportLine()
    {
        ZMVPageContact page(nullptr);
        QCOMPARE(page.findChild<QLabel *>("title_2")->text(),
                 "Tel. : " + serviceSetting("supportPhone").toString());
    }

    void contactSendsTheMessage()
    {
        ZMVPageContact page(nullptr);
        page.show();
        auto *box = page.findChild<QPlainTextEdit *>("message");
        // Blank lines and spaces at both ends are to be cut, while the inner line break stays. The
        // &, = and é show whether the text comes through the form encoding unchanged.
        box->setPlainText(QString::fromUtf8("\n  \nBonjour & merci = ok ? é\nLigne 2  \n\n\t"));
        // The time in the message must lie between two readings around the click, so it is set
        // when the message is handed over, however late it is delivered.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(send(&page));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(box->toPlainText().isEmpty());

        // Delivery runs in the background, so the entry may arrive after send() has returned.
        QTRY_COMPARE(store.receivedEntries().value("support").toArray().size(), 1);
        const QJsonObject entry = store.receivedEntries().value("support").toArray().first().toObject();
        QCOMPARE(entry.value("message").toString(), QString::fromUtf8("Bonjour & merci = ok ? é\nLigne 2"));
        QCOMPARE(entry.value("user_id").toString(), QString("1001"));
        QCOMPARE(entry.value("email").toString(), QString(LocalStoreProcess::kDemoEmail));
        QCOMPARE(entry.value("config").toString(),
                 "DesktopPlayer: v2.0.9.1 / OS: " + QSysInfo::prettyProductName());
        const qint64 stamp = entry.value("timestamp").toString().toLongLong();
        QVERIFY(stamp >= before && stamp <= after);

        const QJsonArray requests = store.receivedRequests("playerSupport");
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.first().toObject();
        QCOMPARE(request.value("method").toString(), QString("POST"));
        QCOMPARE(request.value("user").toString(), QString(LocalStoreProcess::kDemoLogin));
        QCOMPARE(request.value("query").toObject().value("locale").toString(), QString("fr_FR"));
        QStringList fields = request.value("form").toObject().keys();
        fields.sort();
        // The whole set is compared, so an additional field fails the test as well as a missing
        // one.
        QCOMPARE(fields, (QStringList{"config", "email", "message", "timestamp", "user_id"}));
        // The row may leave the queue a little after the service has the message, hence the
        // waiting.
        QTRY_COMPARE(queuedRows(), 0);
    }

    void contactBlankMessageSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "     ";
        QTest::newRow("blank lines and tabs") << "\n \t\n\n";
    }
    // A message of white space only is refused: no popup, nothing queued, no request, and the
    // typed text stays in the box.
    void contactBlankMessageSendsNothing()
    {
        QFETCH(QString, text);
        ZMVPageContact page(nullptr);
        page.show();
        auto *box = page.findChild<QPlainTextEdit *>("message");
        box->setPlainText(text);
        QWidget *notice = page.findChild<QWidget *>("emptyNotice");
        // The notice has to exist and be hidden at first, so that its showing up later is due to
        // the click.
        QVERIFY(notice && notice->isHidden());
        QVERIFY(!send(&page));
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(queuedRows(), 0);
        QVERIFY(store.receivedRequests("playerSupport").isEmpty());
        // The page says why nothing was sent, until the user types.
        QVERIFY(notice->isVisible());
        box->insertPlainText("B");
        QVERIFY(notice->isHidden());
    }

    void contactOfflineKeepsTheMessageQueued()
    {
        // The client settings keep pointing to this port, so the restarted service has to listen
        // on the same one.
        const quint16 port = store.port();
        store.stop();
        setOnline(false);

        ZMVPageContact page(nullptr);
        page.show();
        page.findChild<QPlainTextEdit *>("message")->setPlainText("Hors ligne");
        // The popup confirms that the message was accepted, even though it is only stored for now.
        QVERIFY(send(&page));
        QCOMPARE(queuedRows(), 1);
        // Waits until no sending is in progress; the row must still be there afterwards, because
        // an undelivered message has to stay in the queue.
        QTRY_VERIFY(!ZMVAsynchronousSender::instance()->isSending());
        QCOMPARE(queuedRows(), 1);

        // The service is back; the stored message goes out with the queue's
        // next loading of the stored entries.
        QVERIFY(store.start({"--port", QString::number(port)}));
        QCOMPARE(store.port(), port);
        setOnline(true);
        ZMVAsynchronousSender::instance()->loadQueue();
        // Called after loadQueue(), so that the stored message is already back with the sender.
        ZMVAsynchronousSender::flush();
        QTRY_COMPARE(store.receivedEntries().value("support").toArray().size(), 1);
        QCOMPARE(store.receivedEntries().value("support").toArray().first().toObject().value("message").toString(),
                 QString("Hors ligne"));
        QTRY_COMPARE(queuedRows(), 0);
    }
};

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"

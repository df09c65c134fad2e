// "mivo:download:<course>" links handed to the main window while it runs
// online against the local store service, for courses the library does not
// hold yet: bought on the store's site a moment ago, never bought, with a
// synchronisation under way, failing or refused.
#include <QtTest/QtTest>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QThreadPool>

#include "LocalStoreProcess.h"
#include "PopupAnswerer.h"
#include "TestDatabase.h"
#include "ZMVDatabase.h"
#include "ZMVDownloadWidget.h"
#include "ZMVHTTPRequest.h"
#include "ZMVMainWindow.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVScrambler.h"

namespace {
const QString kDownloadError = QString::fromUtf8("Erreur de t\xc3\xa9l\xc3\xa9"
                                                 "chargement");

QUrl link(quint32 course) { return QUrl(QStringLiteral("mivo:download:%1").arg(course)); }
} // namespace

class TestDownloadLinks : public QObject
{
    Q_OBJECT

    LocalStoreProcess m_store;
    QString m_userId;
    ZMVMainWindow *m_window = nullptr;
    PopupAnswerer *m_popups = nullptr;

    ZMVPurchaseVideoManager *manager() { return ZMVPurchaseVideoManager::instance(); }

    // A purchase straight at the store, as its web site makes it.
    bool buy(quint32 course)
    {
        QByteArray body;
        const int status =
                m_store.fetch(m_store.serviceAddress("playerBuy") + QStringLiteral("&mivo_id=%1").arg(course), &body,
                              "GET", QByteArray(), LocalStoreProcess::kDemoLogin, LocalStoreProcess::kDemoPassword);
        return status == 200 && QJsonDocument::fromJson(body).object().value("status").toString() == "OK";
    }
    int synchronisations() { return int(m_store.receivedRequests("playerUserPurchases").size()); }
    // The program asked the store for the address of one of the course's files.
    bool fileAsked(quint32 course)
    {
        for (const QJsonValue &request : m_store.receivedRequests("playerFileUrl"))
            if (request.toObject().value("query").toObject().value("file").toString().toUInt() / 10 == course)
                return true;
        return false;
    }
    QStringList popupTitles() const
    {
        QStringList titles;
        for (const auto &texts : m_popups->seen())
            titles << texts.value("label_3");
        return titles;
    }

private slots:
    void initTestCase()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        QVERIFY(m_store.start());
        // No newer version offered in a popup.
        QVERIFY(m_store.setVersionNumber(12));
        QVERIFY(m_store.writeClientSettings());
        initFoldersAndSettings();
        QVERIFY(openDatabase());
        m_userId = scrambleText(QStringLiteral("1001"));
        TestDatabase::exec(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) "
                                          "VALUES ('demo', ?, '500', 0)"),
                           { m_userId });
    }

    // Signed in online; the window's first synchronisation is over.
    void init()
    {
        // A closed window lets the credentials go.
        ZMVHTTPRequest::setLogin(QLatin1String(LocalStoreProcess::kDemoLogin));
        ZMVHTTPRequest::setPassword(QLatin1String(LocalStoreProcess::kDemoPassword));
        const QString session = m_store.signIn();
        QVERIFY(!session.isEmpty());
        ZMVPurchaseVideoManager::setUser(m_userId);
        manager()->setSession(session);
        QSignalSpy ended(manager(), &ZMVPurchaseVideoManager::updateEnded);
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        m_window = ZMVMainWindow::instance();
        QVERIFY(ended.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRunning(), 10000);
        QVERIFY(manager()->isOnline());
        m_popups = new PopupAnswerer;
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(
                ZMVDownloadWidget::runningRows().isEmpty() && ZMVDownloadWidget::waitingRows().isEmpty(), 20000);
        delete m_popups;
        m_popups = nullptr;
        ZMVMainWindow::deleteInstance();
        m_window = nullptr;
        // Its stopper and the window's connection probe end in the pool.
        ZMVPurchaseVideoManager::destroyInstance();
        QVERIFY(m_store.clear());
    }

    void cleanupTestCase()
    {
        QThreadPool::globalInstance()->waitForDone();
        closeDatabase();
    }

    // A course the library does not hold is looked up again after one
    // synchronisation; offline, the popup comes at once.
    void unknownCourseWaitsForASynchronisation_data()
    {
        QTest::addColumn<quint32>("course");
        QTest::addColumn<bool>("bought"); // at the store, just before the link
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("sent"); // synchronisations sent after the link
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("bought a moment ago") << 108u << true << "" << 1 << true;
        QTest::newRow("never bought") << 109u << false << "" << 1 << false;
        QTest::newRow("synchronisation fails") << 110u << true << "failure" << 1 << false;
        QTest::newRow("offline") << 111u << true << "offline" << 0 << false;
    }
    void unknownCourseWaitsForASynchronisation()
    {
        QFETCH(quint32, course);
        QFETCH(bool, bought);
        QFETCH(QString, fault);
        QFETCH(int, sent);
        QFETCH(bool, downloaded);
        if (bought)
            QVERIFY(buy(course));
        if (fault == "failure")
            QVERIFY(m_store.forceStatus("playerUserPurchases", 500, 1));
        if (fault == "offline")
            manager()->setConnected(false);
        const int before = synchronisations();

        m_window->onNewUrlFromInstance(link(course));
        if (downloaded) {
            QTRY_VERIFY_WITH_TIMEOUT(fileAsked(course), 10000);
            QCOMPARE(m_window->currentKey(), QString("downloads"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_popups->count(), 1, 10000);
            QCOMPARE(popupTitles(), QStringList { kDownloadError });
            QVERIFY(!fileAsked(course));
        }
        QCOMPARE(synchronisations() - before, sent);
        QCOMPARE(m_popups->count(), downloaded ? 0 : 1);
    }

    // A link that comes while a synchronisation waits for its answer: that
    // one is waited for, never replaced; only when it did not bring the
    // course (bought after the store answered it) is one more sent.
    void linkDuringASynchronisation_data()
    {
        QTest::addColumn<quint32>("course");
        QTest::addColumn<bool>("boughtBeforeIt");
        QTest::newRow("the running one brings the course") << 113u << true;
        QTest::newRow("bought after it was answered") << 114u << false;
    }
    void linkDuringASynchronisation()
    {
        QFETCH(quint32, course);
        QFETCH(bool, boughtBeforeIt);
        if (boughtBeforeIt)
            QVERIFY(buy(course));
        const int before = synchronisations();
        // The answer is held long enough for the link to come while the
        // synchronisation runs, even on a loaded machine (a sanitizer build
        // under load sent it some 800 ms after the start).
        QVERIFY(m_store.delayReplies("playerUserPurchases", 3000, 1));
        manager()->startUpdate();
        // The store has it, and its answer is made (and held).
        QTRY_COMPARE_WITH_TIMEOUT(synchronisations(), before + 1, 5000);
        if (!boughtBeforeIt)
            QVERIFY(buy(course));

        m_window->onNewUrlFromInstance(link(course));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(synchronisations(), before + 1);
        QVERIFY(manager()->lastSentUpdate() > manager()->lastEndedUpdate());

        QTRY_VERIFY_WITH_TIMEOUT(fileAsked(course), 10000);
        QCOMPARE(synchronisations(), before + (boughtBeforeIt ? 1 : 2));
        QCOMPARE(m_popups->count(), 0);
    }

    // Links of one burst whose course is still unknown after their
    // synchronisations share one popup: links that came together (one
    // synchronisation), while the first one's synchronisation was under way,
    // or while the first one's popup was up (one more synchronisation for the
    // later ones). A course bought just before its link is downloaded.
    void burstSharesOnePopup_data()
    {
        QTest::addColumn<QList<quint32>>("unknown");
        QTest::addColumn<quint32>("bought");
        QTest::addColumn<QString>("later"); // when the links after the first come
        QTest::addColumn<int>("sent");
        QTest::newRow("together") << QList<quint32> { 115, 116 } << 117u << "" << 1;
        QTest::newRow("while the first is synchronised") << QList<quint32> { 122, 123 } << 124u << "synchronising" << 2;
        QTest::newRow("while the first one's popup is up") << QList<quint32> { 125, 126 } << 127u << "popup" << 2;
    }
    void burstSharesOnePopup()
    {
        QFETCH(QList<quint32>, unknown);
        QFETCH(quint32, bought);
        QFETCH(QString, later);
        QFETCH(int, sent);
        const auto rest = [&] {
            for (quint32 course : { unknown.first(), bought, unknown.last() })
                m_window->onNewUrlFromInstance(link(course));
        };
        // Popups are closed at once, the first one once `whileUp` has run.
        std::function<void()> whileUp;
        QStringList titles;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            auto *title = dialog->findChild<QLabel *>("label_3");
            titles << (title ? title->text() : QString());
            if (titles.size() == 1 && whileUp)
                whileUp();
            QMetaObject::invokeMethod(dialog, "closeWithCancel");
        });
        delete m_popups; // this test answers
        m_popups = nullptr;
        answer.start(5);

        const int before = synchronisations();
        if (later != "popup")
            QVERIFY(buy(bought));
        if (later == "synchronising")
            QVERIFY(m_store.delayReplies("playerUserPurchases", 2000, 1));
        m_window->onNewUrlFromInstance(link(unknown.first()));
        if (later.isEmpty()) {
            rest();
        } else if (later == "synchronising") {
            QTRY_COMPARE_WITH_TIMEOUT(synchronisations(), before + 1, 5000);
            rest();
            // They came while it was under way, or the case proves nothing.
            QVERIFY(manager()->lastSentUpdate() > manager()->lastEndedUpdate());
        } else {
            whileUp = [&] {
                QVERIFY(buy(bought));
                rest();
            };
        }
        QTRY_VERIFY_WITH_TIMEOUT(fileAsked(bought), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(titles.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(synchronisations() - before, sent, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(manager()->lastEndedUpdate() == manager()->lastSentUpdate() && !manager()->isRunning(),
                                 10000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(titles, QStringList { kDownloadError });
        QCOMPARE(synchronisations() - before, sent);
    }

    // The store refuses the session while a link waits: the link is answered
    // (its popup), then the session ends as always.
    void sessionRefusedWhileALinkWaits()
    {
        QVERIFY(buy(118));
        QVERIFY(m_store.expireSessionsOf(LocalStoreProcess::kDemoLogin));
        m_window->onNewUrlFromInstance(link(118));
        QTRY_COMPARE_WITH_TIMEOUT(m_popups->count(), 2, 10000);
        QCOMPARE(popupTitles().first(), kDownloadError);
        QVERIFY(m_window->isSignedOut());
        QVERIFY(!fileAsked(118));
    }
};

QTEST_MAIN(TestDownloadLinks)
#include "tst_downloadlinks.moc"

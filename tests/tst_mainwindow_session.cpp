// The main window's end of a session against the local store service: the
// sign-in dialog, the main window, then back to the sign-in dialog, as the
// program's start-up loop runs them.
#include <QtTest/QtTest>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QThreadPool>
#include <functional>

#include "LocalStoreProcess.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVHTTPRequest.h"
#include "ZMVLanguage.h"
#include "ZMVDownloadWidget.h"
#include "ZMVMainWindow.h"
#include "ZMVPageDownloads.h"
#include "ZMVPagePlayer.h"
#include "ZMVVideoVolumeSlider.h"
#include <QCloseEvent>
#include <QSqlQuery>
#include <QWindow>
#include "ZMVPaths.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVAsynchronousSender.h"
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <unistd.h>

namespace {
// An address of this computer that is not a loopback address. When it has
// none and the test runs as root, one of its own goes on the loopback
// interface (it stays an ordinary address there) until the object goes.
class OwnAddress
{
public:
    OwnAddress()
    {
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
                && !address.isLinkLocal()) {
                m_address = address;
                return;
            }
        }
        if (geteuid() != 0)
            return;
        const QString ip = QStringLiteral("198.18.%1.%2").arg(getpid() / 250 % 250).arg(getpid() % 250 + 1);
        if (QProcess::execute("ip", { "addr", "add", ip + "/32", "dev", "lo" }) == 0) {
            m_added = ip + "/32";
            m_address = QHostAddress(ip);
        }
    }
    ~OwnAddress()
    {
        if (!m_added.isEmpty())
            QProcess::execute("ip", { "addr", "del", m_added, "dev", "lo" });
    }
    QHostAddress address() const { return m_address; }

private:
    QHostAddress m_address;
    QString m_added;
};
} // namespace

class TestMainWindowSession : public QObject
{
    Q_OBJECT

    LocalStoreProcess store;

    // Runs `action` on the event loop as soon as `ready` holds (checked every 20 ms).
    static void when(std::function<bool()> ready, std::function<void()> action, int tries = 500)
    {
        if (ready())
            action();
        else if (tries > 0)
            QTimer::singleShot(20, qApp, [=] { when(ready, action, tries - 1); });
    }

    // One pass of the start-up loop's sign-in; true when a user signed in.
    bool signIn(bool closeInstead = false)
    {
        ZMVAuthentificationDialog dialog(nullptr, Qt::FramelessWindowHint);
        dialog.fade(true);
        bool shown = false;
        QTimer::singleShot(0, &dialog, [&] {
            shown = dialog.isVisible();
            if (closeInstead) {
                dialog.onClose();
                return;
            }
            dialog.findChild<QLineEdit *>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
            dialog.findChild<QLineEdit *>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
            dialog.onAuthenticateClicked();
        });
        dialog.exec();
        if (!shown)
            qWarning("the sign-in dialog did not show");
        return shown && dialog.isAuthenticated();
    }

    void expectSignedOutAndCleared()
    {
        ZMVMainWindow *window = ZMVMainWindow::instance();
        QVERIFY(window->isSignedOut());
        QVERIFY(!window->installUpdateOnExit());
        ZMVMainWindow::deleteInstance();
        QVERIFY(ZMVHTTPRequest::login().isEmpty());
        QVERIFY(ZMVHTTPRequest::password().isEmpty());
        QVERIFY(signedInLogin().isEmpty());
        // Back to the sign-in dialog, which shows again (and is closed here).
        QVERIFY(!signIn(true));
        closeDatabase();
    }

private slots:
    void initTestCase()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
        QVERIFY(store.start());
        // The window's update check at the end of its fade-in would otherwise
        // offer the service's newer version in a modal popup.
        QVERIFY(store.setVersionNumber(12));
        QVERIFY(store.writeClientSettings());
        initFoldersAndSettings();
    }

    void signOutReturnsToSignIn()
    {
        QVERIFY(signIn());
        QVERIFY(!ZMVHTTPRequest::login().isEmpty());
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *window = ZMVMainWindow::instance();
        window->show();
        window->fade(true);
        when([window] { return window->fadeOpacity() >= 1.0; },
             [window] { window->findChild<QPushButton *>("buttonDisconnect")->click(); });
        QElapsedTimer timer;
        timer.start();
        window->exec();
        QVERIFY(timer.elapsed() < 8000);
        expectSignedOutAndCleared();
    }

    void synchronisationFillsUserLine()
    {
        QVERIFY(store.setCredits(LocalStoreProcess::kDemoLogin, 37));
        QVERIFY(signIn());
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *window = ZMVMainWindow::instance();
        ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
        QSignalSpy updated(manager, &ZMVPurchaseVideoManager::databaseUpdated);
        window->show();
        window->fade(true);
        QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty(), 8000);
        QVERIFY(!manager->pseudo().isEmpty());
        QCOMPARE(window->findChild<QLabel *>("labelInfos")->text(),
                 QString("Bonjour %1, il vous reste").arg(manager->pseudo()));
        QCOMPARE(window->findChild<QLabel *>("labelCredits")->text(), QString("37 crédits"));

        // The detail page of a purchased software carries its name into the breadcrumb.
        const auto softwares = manager->softwares();
        QVERIFY(!softwares.isEmpty());
        const ZMVSoftware software = softwares.first();
        window->changePage(QString("detail_software_%1").arg(software.id), true);
        QCOMPARE(window->findChild<QPushButton *>("buttonLevel2")->text(), software.name);

        when([] { return true; }, [window] { window->findChild<QPushButton *>("buttonDisconnect")->click(); });
        window->exec();
        expectSignedOutAndCleared();
    }

    // A close from the window system (title bar, Alt+F4, task bar), as the
    // window receives it, runs the close button's sequence: the volume is
    // saved, downloads stop, the manager is handed over, the window fades out
    // and its modal run ends. A second request during the fade does nothing.
    void windowSystemCloseRunsTheClosingSequence()
    {
        QVERIFY(signIn());
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *window = ZMVMainWindow::instance();
        ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
        QSignalSpy updated(manager, &ZMVPurchaseVideoManager::databaseUpdated);
        window->show();
        window->fade(true);
        QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty(), 8000);
        QTRY_COMPARE(window->fadeOpacity(), 1.0);

        // A download that runs (slowly) until the window closes.
        const QList<ZMVPurchase> courses = manager->purchases().values();
        QVERIFY(!courses.isEmpty());
        for (const ZMVVideoFile &video : courses.first().files)
            QVERIFY(store.fileFault(QStringLiteral("/files/video/%1.zel").arg(video.fileId), "slow", 0, 2000));
        auto *downloads = qobject_cast<ZMVPageDownloads *>(window->pages().value("downloads").first);
        downloads->downloadMivo(courses.first().id);
        QTRY_VERIFY(!ZMVDownloadWidget::runningRows().isEmpty());
        window->volumeSlider()->setValue(23);

        int closeRequests = 0;
        when([] { return true; }, [&] {
            QCloseEvent first;
            QCoreApplication::sendEvent(window->windowHandle(), &first);
            ++closeRequests;
            QVERIFY(window->isVisible());   // fading out, not gone at once
            QCloseEvent second;
            QCoreApplication::sendEvent(window->windowHandle(), &second);
            ++closeRequests;
        });
        QElapsedTimer timer;
        timer.start();
        window->exec();
        QCOMPARE(closeRequests, 2);
        QVERIFY(timer.elapsed() < 8000);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->fadeOpacity(), 0.0);
        QVERIFY(!window->isSignedOut());
        QVERIFY(ZMVDownloadWidget::runningRows().isEmpty());
        QVERIFY(ZMVPurchaseVideoManager::currentUserId().isEmpty());
        {
            QMutexLocker locker(&databaseMutex());
            QSqlQuery query = databaseQuery();
            QVERIFY(query.exec("SELECT c.volume FROM configurations AS c INNER JOIN users AS u"
                               " ON u.id_configuration = c.rowid"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 23);
        }
        QVERIFY(store.clear());
        ZMVMainWindow::deleteInstance();
        closeDatabase();
    }

    // A web service at a plain http address of another computer (here this
    // computer's own network address) gets nothing for the whole session that
    // goes on offline after the notice: no synchronisation, although the
    // synchronisation timer is driven every 250 ms instead of 30 s; no update
    // check; no queued message; no connectivity probe that would bring the
    // session online.
    void refusedServiceReceivesNothing()
    {
        // The user signs in online once, so that this computer knows them.
        QVERIFY(signIn());
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        when([] { return true; },
             [] { ZMVMainWindow::instance()->findChild<QPushButton *>("buttonDisconnect")->click(); });
        ZMVMainWindow::instance()->exec();
        ZMVMainWindow::deleteInstance();

        const OwnAddress own;
        if (own.address().isNull())
            QFAIL("this computer has no address but loopback, and none can be added (not root, or no ip command)");
        QTcpServer listener;
        QVERIFY2(listener.listen(own.address()), qPrintable(listener.errorString()));
        int connections = 0;
        QByteArray received;
        connect(&listener, &QTcpServer::newConnection, &listener, [&] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] { received += socket->readAll(); });
            }
        });
        const QString service = QString("http://%1:%2").arg(own.address().toString()).arg(listener.serverPort());
        {
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue("service/url", service);
            // The probe goes where the service is, as it does by default.
            settings.remove("service/probeHost");
            settings.remove("service/probePort");
        }
        reloadLanguageTable();

        // The notice first, then offline at the second click.
        ZMVAuthentificationDialog dialog(nullptr, Qt::FramelessWindowHint);
        dialog.fade(true);
        QString notice;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QLineEdit *>("editUsername")->setText(LocalStoreProcess::kDemoLogin);
            dialog.findChild<QLineEdit *>("editPassword")->setText(LocalStoreProcess::kDemoPassword);
            dialog.onAuthenticateClicked();
            notice = dialog.findChild<QLabel *>("labelDesc")->text();
            dialog.onAuthenticateClicked();
        });
        dialog.exec();
        QVERIFY2(notice.contains("Cliquez de nouveau sur VALIDER pour continuer hors-ligne."), qPrintable(notice));
        QVERIFY(dialog.isAuthenticated());
        QVERIFY(!dialog.isOnline());

        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *window = ZMVMainWindow::instance();
        ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
        QSignalSpy ticks(manager, &ZMVPurchaseVideoManager::updateEnded);
        window->show();
        window->fade(true);
        auto *timer = manager->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 30000);
        timer->setInterval(250);
        QTRY_COMPARE(window->fadeOpacity(), 1.0); // the update check runs at the end of the fade-in
        ZMVAsynchronousSender::enqueue(ZMVHTTPRequest::serviceAddress("playerSupport"), { { "message", "hello" } });
        QTRY_VERIFY_WITH_TIMEOUT(connections > 0 || ticks.count() >= 8, 10000);
        QTest::qWait(1500); // the probe would have connected by now
        const int synchronisations = ticks.count();
        const bool online = manager->isOnline();
        const QString label = window->findChild<QLabel *>("labelOnline")->text();

        when([] { return true; }, [window] { window->findChild<QPushButton *>("buttonDisconnect")->click(); });
        window->exec();
        ZMVMainWindow::deleteInstance();
        QVERIFY(!signIn(true));
        closeDatabase();
        QVERIFY(store.writeClientSettings());
        reloadLanguageTable();

        QCOMPARE(connections, 0);
        QCOMPARE(received, QByteArray());
        QVERIFY(synchronisations >= 8);
        QVERIFY(!online);
        QCOMPARE(label, QString("Hors-ligne"));
    }

    void expiredSessionShowsPopupThenSignIn()
    {
        QVERIFY(signIn());
        // The account is used elsewhere: the first synchronisation gets 409.
        QVERIFY(store.expireSessionsOf(LocalStoreProcess::kDemoLogin));
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *window = ZMVMainWindow::instance();
        window->show();
        window->fade(true);
        bool popupShown = false;
        bool windowHidden = false;
        when([] { return qobject_cast<ZMVDialog *>(QApplication::activeModalWidget()) != nullptr; },
             [&] {
                 auto *popup = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
                 popupShown = popup->findChild<QWidget *>("UISessionDialog") != nullptr;
                 windowHidden = !window->isVisible();
                 popup->closeWithYes();
             });
        window->exec();
        QVERIFY(popupShown);
        QVERIFY(windowHidden);
        QVERIFY(!store.receivedRequests("playerUserPurchases").isEmpty());
        expectSignedOutAndCleared();
    }
};

QTEST_MAIN(TestMainWindowSession)
#include "tst_mainwindow_session.moc"

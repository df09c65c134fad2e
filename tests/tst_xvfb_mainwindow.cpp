#include <QtTest/QtTest>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QWindow>

#include "TestEnvironment.h"
#include "ZMVInfobulle.h"
#include "ZMVMainWindow.h"

// The main window on a real X server: its look, and view modes while it runs
// modally.
class TestMainWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each window's connectivity probe holds a pool thread until a few
        // seconds after the window is gone.
        QThreadPool::globalInstance()->setMaxThreadCount(64);
    }

    void cleanup() { ZMVMainWindow::deleteInstance(); }

    // Saves pictures of the window in the build folder for a look by eye.
    void screenshots()
    {
        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *w = ZMVMainWindow::instance();
        w->resize(1253, 800);
        w->show();
        w->fade(true);
        QTRY_COMPARE_WITH_TIMEOUT(w->fadeOpacity(), 1.0, 3000);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setBallonNumber(3);
        w->changePage("support", true);
        QTest::qWait(50);
        const QString dir = TestEnvironment::buildDir();
        QVERIFY(w->grab().save(dir + "/mainwindow.png"));

        w->changePage("player", true);
        QTest::qWait(50);
        QVERIFY(w->grab().save(dir + "/mainwindow_player.png"));

        ZMVInfobulle bubble("<b>1:02:03 </b> Les calques", nullptr);
        QImage picture(bubble.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor("#101010"));
        bubble.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(picture.scaled(picture.size() * 4).save(dir + "/infobulle.png"));
    }

    // Switching the view mode keeps the window's modal run going.
    void viewModesDuringModalRun()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *w = ZMVMainWindow::instance();
        w->show();
        w->fade(true);
        QList<bool> onTop;
        QTimer::singleShot(100, w, [&] {
            w->changePage("player", true);
            for (int i = 0; i < 3; ++i) {
                w->onFullScreenClicked();
                QCoreApplication::processEvents();
                onTop.append(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
            }
            QTimer::singleShot(100, w, [w] { w->done(7); });
        });
        const int result = w->exec();
        QCOMPARE(result, 7);
        QCOMPARE(onTop, (QList<bool>{true, true, false}));
        QCOMPARE(w->viewMode(), int(ZMVMainWindow::Normal));
    }
};

QTEST_MAIN(TestMainWindowX11)
#include "tst_xvfb_mainwindow.moc"

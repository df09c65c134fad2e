#include <QtTest/QtTest>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "ZMVWindowFader.h"

// The fade and drag shared by the frameless windows, on a window's own
// fields. Ticks are called directly: no waiting for the timer.
class TestWindowFader : public QObject
{
    Q_OBJECT

private slots:
    // Twenty ticks from one end to the other, however the steps add up;
    // the last tick stops the timer and names the end reached.
    void fadeEnds_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("to");
        QTest::newRow("in") << true << 0.0 << 20 << 1.0;
        QTest::newRow("out") << false << 1.0 << 20 << 0.0;
        QTest::newRow("out from a fade-in stopped halfway") << false << 0.3 << 6 << 0.0;
        QTest::newRow("in from an opacity off the steps") << true << 0.33 << 14 << 1.0;
    }
    void fadeEnds()
    {
        QFETCH(bool, in);
        QFETCH(double, from);
        QFETCH(int, ticks);
        QFETCH(double, to);
        QWidget window;
        QTimer timer;
        bool fadeIn = !in;
        double opacity = from;
        ZMVWindowFader::start(&timer, fadeIn, in);
        QCOMPARE(fadeIn, in);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 10);

        for (int i = 1; i < ticks; ++i)
            QCOMPARE(ZMVWindowFader::tick(&window, &timer, opacity, fadeIn), ZMVWindowFader::Fading);
        QVERIFY(timer.isActive());
        QVERIFY(opacity > 0.0 && opacity < 1.0);
        QCOMPARE(ZMVWindowFader::tick(&window, &timer, opacity, fadeIn),
                 in ? ZMVWindowFader::FadedIn : ZMVWindowFader::FadedOut);
        QCOMPARE(opacity, to);
        QVERIFY(!timer.isActive());
        QCOMPARE(window.windowOpacity(), to);
    }

    void dragFollowsPointerFromGrab()
    {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        QPoint offset;
        bool dragging = false;
        const QPoint grab(20, 10);
        auto moveTo = [&](const QPoint &global) {
            QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(QPointF(global)), QPointF(global),
                             Qt::NoButton, Qt::LeftButton, {});
            ZMVWindowFader::follow(&window, &move, offset, dragging);
        };

        // Not grabbed: the window stays.
        moveTo(QPoint(400, 400));
        QCOMPARE(window.pos(), QPoint(100, 100));

        ZMVWindowFader::grab(grab, offset, dragging);
        QVERIFY(dragging);
        moveTo(QPoint(100, 100) + grab + QPoint(30, 15));
        QCOMPARE(window.pos(), QPoint(130, 115));
    }
};

QTEST_MAIN(TestWindowFader)
#include "tst_windowfader.moc"

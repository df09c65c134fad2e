/*
 * Checks that a bare widget really gets exposed, and through Qt's xcb platform plugin.
 */
#include <QtTest/QtTest>
#include <QWidget>
class Smoke : public QObject { Q_OBJECT
private slots:
    void window() { QWidget w; w.show(); QVERIFY(QTest::qWaitForWindowExposed(&w)); QCOMPARE(QGuiApplication::platformName(), QString("xcb")); }
};
QTEST_MAIN(Smoke)
#include "tst_xvfb_smoke.moc"

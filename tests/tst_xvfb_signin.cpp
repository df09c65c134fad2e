// The sign-in dialog and a popup on a real X server: Caps Lock read from the
// keyboard, and screenshots saved into the build folder for a look by eye.
#include <QtTest/QtTest>
#include <QGraphicsColorizeEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>

#include "TestEnvironment.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVCompositor.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVLoadingFrame.h"
#include "ZMVPaths.h"
#include "ui_UIDeleteVideoDialog.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
void setCapsLock(bool on)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11->display();
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
}

// The window over a mid-grey desktop, as a compositing desktop shows it.
QImage onDesktop(QWidget *window)
{
    const QPixmap shot = window->grab();
    QImage out(shot.size(), QImage::Format_ARGB32);
    out.fill(QColor(120, 124, 130));
    QPainter painter(&out);
    painter.drawPixmap(0, 0, shot);
    return out;
}

QString shotPath(const QString &name)
{
    return TestEnvironment::buildDir() + "/screenshots/" + name;
}
}

class XvfbSignInTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initFoldersAndSettings();
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("service/url", "http://127.0.0.1:9");
        QDir().mkpath(TestEnvironment::buildDir() + "/screenshots");
    }

    void capsLockFromTheKeyboard()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        ZMVAuthentificationDialog::setCapsLockProvider({});
        setCapsLock(true);
        QVERIFY(ZMVAuthentificationDialog::isCapsLockOn());
        ZMVAuthentificationDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *label = dialog.findChild<QLabel *>("labelCapsLock");
        QTRY_COMPARE(label->text(), QString("Touche majuscule activée"));
        setCapsLock(false);
        QVERIFY(!ZMVAuthentificationDialog::isCapsLockOn());
        dialog.repaint();
        QTRY_COMPARE(label->text(), QString());
        closeDatabase();
    }

    void screenshots()
    {
        // The look on a compositing desktop: the window is made translucent.
        ZMVCompositor::setForced(1);
        ZMVAuthentificationDialog::setCapsLockProvider([] { return true; });
        auto *dialog = new ZMVAuthentificationDialog(nullptr, Qt::FramelessWindowHint);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->fade(true);
        QTRY_COMPARE(dialog->windowOpacity(), 1.0);
        dialog->findChild<QLineEdit *>("editUsername")->setText("demo");
        QTest::qWait(50);
        const QImage signIn = onDesktop(dialog);
        QVERIFY(signIn.save(shotPath("signin.png")));
        QCOMPARE(signIn.size(), QSize(395, 399));
        // The panel is dark in its middle, the corners outside it show the desktop.
        QVERIFY(qGray(signIn.pixel(200, 200)) < 40);
        QCOMPARE(signIn.pixel(1, 1), QColor(120, 124, 130).rgb());

        // The busy indicator over the form, as during an attempt.
        auto *busy = dialog->findChild<ZMVLoadingFrame *>();
        QVERIFY(busy);
        dialog->disableInterface(true);
        busy->start();
        QTest::qWait(100);
        QVERIFY(onDesktop(dialog).save(shotPath("signin_busy.png")));
        busy->stop();
        dialog->disableInterface(false);

        dialog->onClickCreate();
        QTest::qWait(50);
        QVERIFY(onDesktop(dialog).save(shotPath("signin_creation.png")));
        dialog->onClickCreate();

        // A kind 4 message with the proxy group unfolded.
        dialog->findChild<QLineEdit *>("editPassword")->setText("x");
        dialog->onAuthenticateClicked();
        QTRY_COMPARE(dialog->errorKind(), 4);
        dialog->switchGroupParameters();
        QTest::qWait(50);
        QVERIFY(onDesktop(dialog).save(shotPath("signin_proxy.png")));
        delete dialog;
        closeDatabase();
        ZMVCompositor::setForced(-1);
    }

    void popupOverWindow()
    {
        QWidget main;
        main.setStyleSheet("background-color: #8090a0;");
        main.setGeometry(50, 50, 700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRgb before = main.grab().toImage().pixel(10, 10);

        ZMVDialog dialog(&main);
        dialog.setBackgroundWidget(&main);
        auto *content = new QWidget;
        Ui_UIDeleteVideoDialog form;
        form.setupUi(content);
        dialog.addWidget(content);
        dialog.showDialog(false, false);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);
        QVERIFY(onDesktop(&dialog).save(shotPath("popup.png")));
        // The colorize effect in black turns the window's colours to greys.
        const QRgb darkened = main.grab().toImage().pixel(10, 10);
        QVERIFY(darkened != before);
        QCOMPARE(qRed(darkened), qGreen(darkened));
        QCOMPARE(qGreen(darkened), qBlue(darkened));
        dialog.closeWithYes();
        QCOMPARE(main.grab().toImage().pixel(10, 10), before);
    }
};

QTEST_MAIN(XvfbSignInTest)
#include "tst_xvfb_signin.moc"

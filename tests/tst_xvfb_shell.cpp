// The window shell on a plain X server without window manager or compositor:
// what the screen really shows around the translucent windows, the compositor
// coming and going, and closes sent by the window system.
#include <QtTest/QtTest>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QToolTip>
#include <cmath>

#include "TestEnvironment.h"
#include "WindowStacking.h"
#include "ZMVAuthentificationDialog.h"
#include "ZMVCompositor.h"
#include "ZMVDatabase.h"
#include "ZMVDialog.h"
#include "ZMVDownloadWidget.h"
#include "ZMVMainWindow.h"
#include "ZMVNotificationBox.h"
#include "ZMVPageConfiguration.h"
#include "ZMVPaths.h"
#include "ZMVVideoImportDialog.h"
#include "ZMVVideoImporter.h"
#include "ui_UIErrorPlayVideoDialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display *display()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// The root window turned white, as "Xvfb -wr" starts it: whatever a window
// leaves undrawn or draws black shows against it.
void whiteRoot()
{
    Display *d = display();
    XSetWindowBackground(d, DefaultRootWindow(d), WhitePixel(d, DefaultScreen(d)));
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
}

// What the X server shows in a rectangle of the screen.
QImage screenShot(const QRect &rect)
{
    Display *d = display();
    XSync(d, False);
    XImage *image = XGetImage(d, DefaultRootWindow(d), rect.x(), rect.y(), uint(rect.width()),
                              uint(rect.height()), AllPlanes, ZPixmap);
    QImage out(rect.size(), QImage::Format_RGB32);
    if (!image) {
        out.fill(Qt::red);
        return out;
    }
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            out.setPixel(x, y, 0xff000000u | uint(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return out;
}

// Pixels of the window's rectangle outside its panel (grown by a pixel for
// the antialiased edge) that are not the white root.
int strayPixels(QWidget *window, QWidget *panel, int radius, const QString &shotName)
{
    const QRect rect = window->frameGeometry();
    const QImage shot = screenShot(rect);
    shot.save(TestEnvironment::buildDir() + "/screenshots/" + shotName);
    const QPoint origin = panel->mapTo(window, QPoint(0, 0));
    const QRegion inside = ZMVCompositor::roundedRegion(
        QRect(origin, panel->size()).adjusted(-1, -1, 1, 1), radius + 1);
    int stray = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!inside.contains(QPoint(x, y)) && shot.pixel(x, y) != qRgb(255, 255, 255))
                ++stray;
    return stray;
}

// Sends the window manager's close request, as a title bar's close does.
void sendDeleteWindow(QWidget *window)
{
    Display *d = display();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, Window(window->winId()), False, NoEventMask, &event);
    XFlush(d);
}
// Relative luminance of a colour, as contrast ratios are computed from.
double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// Pixels of the picture that stand out from its most common colour (its
// background) with a contrast ratio of at least 4.5:1, what a text of
// ordinary size needs to be read: the strokes of such a text.
int legiblePixels(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const double base = luminance(background);
    int legible = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double other = luminance(it.key());
        if ((qMax(base, other) + 0.05) / (qMin(base, other) + 0.05) >= 4.5)
            legible += it.value();
    }
    return legible;
}

// The toolkit's tooltip window, when one is shown.
QLabel *shownToolTip()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}
} // namespace

class TestShellX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        initFoldersAndSettings();
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue("service/url", "http://127.0.0.1:9");
        settings.setValue("service/probePort", 9);
        settings.sync();
        QDir().mkpath(TestEnvironment::buildDir() + "/screenshots");
        ZMVAuthentificationDialog::setCapsLockProvider([] { return false; });
        whiteRoot();
    }

    // No compositor runs: the translucent windows are opaque, cut to their
    // rounded panels, and nothing black stands around them.
    void noBlackAroundTranslucentWindows()
    {
        QVERIFY(!ZMVCompositor::isActive());

        ZMVAuthentificationDialog signIn(nullptr, Qt::FramelessWindowHint);
        QVERIFY(!signIn.testAttribute(Qt::WA_TranslucentBackground));
        signIn.move(40, 40);
        signIn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&signIn));
        signIn.fade(true);
        QTRY_COMPARE(signIn.windowOpacity(), 1.0);
        QVERIFY(!signIn.mask().isEmpty());
        QTest::qWait(100);
        QCOMPARE(strayPixels(&signIn, signIn.findChild<QWidget *>("content"), 10, "shell_signin.png"), 0);

        ZMVNotificationBox::notify("Téléchargement terminé", "Cours & <b>exercices</b>", false);
        ZMVNotificationBox *box = ZMVNotificationBox::openBoxes().last();
        for (int i = 0; i < 20 && box->pos() != box->targetPosition(); ++i)
            QMetaObject::invokeMethod(box, "stepNotificationBox");
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::qWait(100);
        QCOMPARE(strayPixels(box, box->findChild<QWidget *>("Content"), 6, "shell_notification.png"), 0);
        delete box;

        QWidget background;
        background.setGeometry(500, 300, 600, 500);
        background.show();
        ZMVDialog popup(&background);
        popup.setBackgroundWidget(&background);
        auto *content = new QWidget;
        Ui_UIErrorPlayVideoDialog form;
        form.setupUi(content);
        popup.addWidget(content);
        popup.showDialog(false, false);
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTest::qWait(100);
        // The round close button stands out of the panel: it is part of the shape.
        QVERIFY(popup.mask().contains(popup.closeButton()->geometry().center()));
        QVERIFY(!popup.mask().contains(QPoint(2, popup.height() - 3)));
        const QImage popupShot = screenShot(popup.frameGeometry());
        QVERIFY(popupShot.save(TestEnvironment::buildDir() + "/screenshots/shell_popup.png"));
        // The whole panel is painted: no undrawn (black) strip along its edges.
        const QRect panel(content->parentWidget()->mapTo(&popup, QPoint(0, 0)), content->parentWidget()->size());
        int undrawn = 0;
        for (int y = panel.top() + 10; y <= panel.bottom() - 10; ++y)
            for (int x = panel.left() + 10; x <= panel.right() - 10; ++x)
                undrawn += popupShot.pixel(x, y) == qRgb(0, 0, 0);
        QCOMPARE(undrawn, 0);
        popup.closeWithCancel();
        signIn.hide();
        closeDatabase();
    }

    // A compositor that starts later (it takes the selection) is seen: new
    // windows become translucent and shown ones lose their mask; when it
    // goes, they are cut again.
    void compositorComesAndGoes()
    {
        QWidget panelHost;
        QVERIFY(!ZMVCompositor::isActive());
        QSignalSpy changes(ZMVCompositor::instance(), &ZMVCompositor::activeChanged);

        ZMVNotificationBox::notify("Titre", "Texte", false);
        ZMVNotificationBox *shown = ZMVNotificationBox::openBoxes().last();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY(!shown->mask().isEmpty());

        Display *other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(other));
        const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(other, XInternAtom(other, name.constData(), False), owner, CurrentTime);
        XSync(other, False);
        QTRY_COMPARE(changes.count(), 1);
        QVERIFY(ZMVCompositor::isActive());

        ZMVDialog later;
        QVERIFY(later.testAttribute(Qt::WA_TranslucentBackground));
        // Created opaque, the shown box keeps its shape.
        QVERIFY(!shown->mask().isEmpty());

        XDestroyWindow(other, owner);
        XCloseDisplay(other);
        QTRY_COMPARE(changes.count(), 2);
        QVERIFY(!ZMVCompositor::isActive());
        later.showDialog(false, false);
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QVERIFY(!later.mask().isEmpty());
        delete shown;
    }

    // A click in a field of the sign-in dialog leaves the focus there: what
    // the user types next goes into it. A click on the panel's background
    // gives the focus to the sign-in button.
    void signInFieldKeepsTheFocusOfAClick()
    {
        ZMVAuthentificationDialog signIn(nullptr, Qt::FramelessWindowHint);
        signIn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&signIn));
        signIn.activateWindow();
        QTRY_VERIFY(signIn.isActiveWindow());
        for (const char *name : {"editUsername", "editPassword"}) {
            auto *field = signIn.findChild<QLineEdit *>(name);
            const QPoint at = field->mapTo(&signIn, field->rect().center());
            QTest::mouseClick(signIn.windowHandle(), Qt::LeftButton, {}, at);
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClicks(field->window()->focusWidget(), "demo");
            QCOMPARE(field->text(), QString("demo"));
        }
        QTest::mouseClick(signIn.windowHandle(), Qt::LeftButton, {}, QPoint(signIn.width() / 2, 30));
        QTRY_VERIFY(signIn.findChild<QPushButton *>("buttonAuthenticate")->hasFocus());
        closeDatabase();
    }

    // WM_DELETE_WINDOW to the main window runs its closing sequence and ends
    // its modal run after the fade-out; to the sign-in dialog it leaves as
    // the quit button does.
    void windowManagerCloseRequests()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *w = ZMVMainWindow::instance();
        w->show();
        w->fade(true);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->fadeOpacity(), 1.0);
        bool stillShownAfterRequest = false;
        QTimer::singleShot(0, w, [&] {
            sendDeleteWindow(w);
            QTimer::singleShot(30, w, [&] {
                stillShownAfterRequest = w->isVisible();
                sendDeleteWindow(w);    // during the fade-out: nothing more
            });
        });
        QElapsedTimer timer;
        timer.start();
        w->exec();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(stillShownAfterRequest);
        QCOMPARE(w->fadeOpacity(), 0.0);
        QVERIFY(!w->isSignedOut());
        ZMVMainWindow::deleteInstance();

        // A notification box leaves and frees its place.
        ZMVNotificationBox::notify("Titre", "Texte", false);
        QPointer<ZMVNotificationBox> box = ZMVNotificationBox::openBoxes().last();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        sendDeleteWindow(box);
        QTRY_VERIFY(!box);
        QVERIFY(ZMVNotificationBox::openBoxes().isEmpty());

        ZMVAuthentificationDialog signIn(nullptr, Qt::FramelessWindowHint);
        signIn.fade(true);
        QTimer::singleShot(0, &signIn, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&signIn));
            sendDeleteWindow(&signIn);
        });
        timer.restart();
        signIn.exec();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!signIn.isAuthenticated());
        QCOMPARE(signIn.windowOpacity(), 0.0);
        closeDatabase();
    }
    // A failed download row tells its reason in the tooltip of its "Relancer"
    // button (for a connection failure, nowhere else). Where the pointer
    // rests on the button, the screen shows the reason as text that stands
    // out from the tooltip's background, although the row's style makes its
    // widgets transparent.
    void downloadFailureReasonLegible()
    {
        QWidget page;
        page.setStyleSheet("background-color: #0f0f14;");
        page.setGeometry(100, 100, 900, 60);
        ZMVPurchase course;
        course.id = 104;
        course.title = "Cours";
        ZMVVideoFile video;
        video.fileId = 1041;
        video.title = "Video";
        course.files.insert(1041, video);
        auto *row = new ZMVDownloadWidget(nullptr, &page, course);
        row->setGeometry(0, 10, 900, 35);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        const QString reason = "Erreur - connexion impossible";
        QVERIFY(QMetaObject::invokeMethod(row, "setToError", Q_ARG(QString, reason)));
        auto *button = row->findChild<QPushButton *>("button");
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QString("Relancer"));

        const QPoint inside(4, button->height() / 2);
        QHelpEvent rest(QEvent::ToolTip, inside, button->mapToGlobal(inside));
        QApplication::sendEvent(button, &rest);
        QLabel *tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tip = shownToolTip()) != nullptr, 10000);
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        QCOMPARE(tip->text(), reason);
        const QImage shot = screenShot(tip->frameGeometry());
        shot.save(TestEnvironment::buildDir() + "/screenshots/download-reason-tooltip.png");
        // A legible line of about thirty letters has hundreds of pixels of
        // full contrast; an unpainted tooltip under black text has none.
        const int legible = legiblePixels(shot);
        QVERIFY2(legible >= 100,
                 qPrintable(QString("%1 legible pixels in the %2x%3 tooltip")
                                    .arg(legible)
                                    .arg(shot.width())
                                    .arg(shot.height())));
        QToolTip::hideText();
    }

    // The toolkit's folder chooser, opened from a window whose style sheets
    // colour its own labels, shows its labels as text that stands out from
    // the chooser's background, read back from the X server.
    void folderChooserLegible_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("configuration page") << "configuration page";
        QTest::newRow("first-run import") << "first-run import";
        QTest::newRow("video finder") << "video finder";
    }

    void folderChooserLegible()
    {
        QFETCH(QString, owner);
        QVERIFY(openDatabase());
        const auto closing = qScopeGuard([] { closeDatabase(); });
        QScopedPointer<QWidget> window;
        if (owner == "configuration page")
            window.reset(new ZMVPageConfiguration(nullptr));
        else if (owner == "first-run import")
            window.reset(new ZMVVideoImportDialog);
        else
            window.reset(new ZMVVideoImporter);

        QStringList illegible { "(the chooser never showed)" };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!chooser || !QTest::qWaitForWindowExposed(chooser))
                return;
            poll.stop();
            illegible.clear();
            for (const char *name : { "lookInLabel", "fileNameLabel", "fileTypeLabel" }) {
                auto *label = chooser->findChild<QLabel *>(name);
                if (!label) {
                    illegible << QString("%1 missing").arg(name);
                    continue;
                }
                const QRect area(label->mapToGlobal(QPoint(0, 0)), label->size());
                // A few letters give dozens of pixels of full contrast once painted.
                int legible = 0;
                (void)QTest::qWaitFor([&] { return (legible = legiblePixels(screenShot(area))) >= 30; }, 10000);
                if (legible < 30)
                    illegible << QString("%1 \"%2\": %3 legible pixels").arg(name, label->text()).arg(legible);
            }
            screenShot(chooser->frameGeometry())
                    .save(TestEnvironment::buildDir() + "/screenshots/folder-chooser-" + QTest::currentDataTag()
                          + ".png");
            chooser->reject();
        });
        poll.start(20);
        QVERIFY(QMetaObject::invokeMethod(window.data(), "onClickParcourir"));
        QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join("; ")));
    }

    // A second start forwards a link: the window comes to the front, and the
    // popup open over it must stay above it, or the window, blocked by a popup
    // nobody sees, looks frozen.
    void forwardedRequestKeepsTheOpenPopupOnTop()
    {
        QVERIFY(ZMVMainWindow::create(false, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *w = ZMVMainWindow::instance();
        w->show();
        w->fade(true);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->fadeOpacity(), 1.0);

        int popupBefore = -1;
        int windowBefore = -1;
        int popupAfter = -1;
        int windowAfter = -1;
        QTimer::singleShot(0, w, [&] {
            auto *popup = qobject_cast<ZMVDialog *>(QApplication::activeModalWidget());
            if (!popup)
                return;
            if (QTest::qWaitForWindowExposed(popup)) {
                popupBefore = stackingIndex(popup);
                windowBefore = stackingIndex(w);
                w->onNewUrlFromInstance(QUrl("mivo:open:5"));
                QTest::qWait(50);
                popupAfter = stackingIndex(popup);
                windowAfter = stackingIndex(w);
            }
            popup->closeButton()->click();
        });
        QMetaObject::invokeMethod(w, "showErrorImport");
        ZMVMainWindow::deleteInstance();
        closeDatabase();
        QVERIFY(windowBefore >= 0 && popupBefore > windowBefore);
        QVERIFY2(windowAfter >= 0 && popupAfter > windowAfter,
                 qPrintable(QString("popup at %1, window at %2").arg(popupAfter).arg(windowAfter)));
    }
};

QTEST_MAIN(TestShellX11)
#include "tst_xvfb_shell.moc"

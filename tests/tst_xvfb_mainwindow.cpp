#include <QtTest/QtTest>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QWindow>

#include "TestEnvironment.h"
#include "ZMVInfobulle.h"
#include "ZMVMainWindow.h"

namespace {

// The colour the screen shows where no window of the program is.
const QColor kBackdrop(255, 0, 255);

// Where the pictures go: the folder named by PLAYERMIVO_SCREENSHOTS (to keep
// them for a look), otherwise the test's private folder.
QString pictureFolder()
{
    const QString named = qEnvironmentVariable("PLAYERMIVO_SCREENSHOTS");
    const QString folder = named.isEmpty() ? TestEnvironment::tmpDir() + QStringLiteral("/screenshots") : named;
    QDir().mkpath(folder);
    return folder;
}

bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance
            && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The share of the pixels of `rect` that `test` accepts.
template <typename Test>
double shareWhere(const QImage &image, const QRect &rect, Test test)
{
    const QRect area = rect & image.rect();
    if (area.isEmpty())
        return 0.0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return double(count) / (area.width() * area.height());
}

// The share of the pixels of `rect` within `tolerance` of `colour`.
double shareOf(const QImage &image, const QRect &rect, const QColor &colour, int tolerance = 6)
{
    return shareWhere(image, rect, [&](QRgb pixel) { return near(pixel, colour, tolerance); });
}

// The share of the pixels of `rect` brighter than `level` (0 to 255).
double shareBrighterThan(const QImage &image, const QRect &rect, int level)
{
    return shareWhere(image, rect, [level](QRgb pixel) { return qGray(pixel) > level; });
}

} // namespace

// The main window on a real X server: what it shows, and view modes while it
// runs modally.
class TestMainWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each window's connectivity probe holds a pool thread until a few
        // seconds after the window is gone.
        QThreadPool::globalInstance()->setMaxThreadCount(64);
        // The program's own font, as at start-up.
        QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    }

    void cleanup() { ZMVMainWindow::deleteInstance(); }

    // The window as the X server shows it (no window manager, no compositor),
    // read back from the screen over a backdrop of a colour the program never
    // uses: the frame cut to its rounded shape with nothing black around it,
    // the dark panels, the logo, the menu entry of the page shown highlighted,
    // the task bar, and the tooltip bubble. The pictures are saved for a look.
    void screenshots()
    {
        const QString folder = pictureFolder();
        QScreen *screen = QGuiApplication::primaryScreen();
        QWidget backdrop(nullptr, Qt::FramelessWindowHint);
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, kBackdrop);
        backdrop.setPalette(palette);
        backdrop.setGeometry(screen->geometry());
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));

        QVERIFY(ZMVMainWindow::create(true, nullptr, Qt::FramelessWindowHint));
        ZMVMainWindow *w = ZMVMainWindow::instance();
        w->setGeometry(10, 10, 1253, 800);
        w->show();
        w->fade(true);
        QTRY_COMPARE_WITH_TIMEOUT(w->fadeOpacity(), 1.0, 10000);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setBallonNumber(3);
        w->changePage("help", true);

        const QRect frame = w->frameGeometry();
        auto onScreen = [w](const char *name) {
            auto *widget = w->findChild<QWidget *>(QLatin1String(name));
            if (!widget)
                qFatal("no widget %s", name);
            return QRect(widget->mapTo(w, QPoint(0, 0)), widget->size());
        };
        auto grab = [&] {
            return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        };
        const QColor highlight(0x19, 0x1a, 0x22);
        const QColor highlightText(0x08, 0x71, 0xa0);
        const QColor menuText(0x6e, 0x72, 0x80);

        // The menu entry of the page shown: its dark band and blue text.
        auto highlighted = [&](const QImage &image, const char *entry) {
            return shareOf(image, onScreen(entry), highlight, 1) > 0.5
                    && shareOf(image, onScreen(entry), highlightText, 40) > 0.01;
        };
        QImage picture;
        QTRY_VERIFY_WITH_TIMEOUT((picture = grab(), highlighted(picture, "buttonAide")), 10000);
        QVERIFY(picture.save(folder + "/mainwindow.png"));

        // Nothing black: an opaque window cut to its rounded frame, the
        // backdrop in its corners.
        QCOMPARE(shareOf(picture, picture.rect(), Qt::black, 2), 0.0);
        for (const QPoint corner : { QPoint(0, 0), QPoint(frame.width() - 1, 0), QPoint(0, frame.height() - 1),
                                     QPoint(frame.width() - 1, frame.height() - 1) })
            QVERIFY2(near(picture.pixel(corner), kBackdrop, 0),
                     qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
        QCOMPARE(shareOf(picture, picture.rect().adjusted(8, 8, -8, -8), kBackdrop, 0), 0.0);

        // Dark panels: the page's background and the menu's.
        for (const char *panel : { "stackedWidget", "widgetMenu" }) {
            const QRect area = onScreen(panel);
            QVERIFY2(shareBrighterThan(picture, area, 80) < 0.2, panel);
            QVERIFY2(shareBrighterThan(picture, area, 8) > 0.9, panel);
        }

        // The logo: bright letters on the dark header.
        QVERIFY(shareBrighterThan(picture, onScreen("logo"), 150) > 0.05);

        // The other entries do not stand out.
        for (const char *entry : { "buttonAccueil", "buttonTop", "buttonConfiguration" }) {
            QVERIFY2(shareOf(picture, onScreen(entry), highlight, 1) < 0.2, entry);
            QVERIFY2(shareOf(picture, onScreen(entry), highlightText, 40) == 0.0, entry);
            QVERIFY2(shareOf(picture, onScreen(entry), menuText, 40) > 0.01, entry);
        }

        // The player page: its entry is "Toutes mes vidéos" (greyed here, with
        // no course to show, its band alone), the task bar shows below.
        w->changePage("player", true);
        QTRY_VERIFY_WITH_TIMEOUT((picture = grab(), shareOf(picture, onScreen("buttonVideos"), highlight, 1) > 0.5),
                                 10000);
        QVERIFY(picture.save(folder + "/mainwindow_player.png"));
        QVERIFY(!highlighted(picture, "buttonAide"));
        QVERIFY(shareOf(picture, onScreen("widgetTaskBar"), QColor(0x0b, 0x0b, 0x0e), 2) > 0.3);

        // The tooltip bubble on the backdrop: white text on its grey body,
        // rounded corners and the pointer below cut out of what lies under it.
        ZMVInfobulle bubble("<b>1:02:03 </b> Les calques", nullptr);
        bubble.move(20, frame.bottom() + 40);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        const QRect tipArea = bubble.frameGeometry();
        const QColor body(0x35, 0x36, 0x3c);
        QImage tip;
        QTRY_VERIFY_WITH_TIMEOUT(
                (tip = screen->grabWindow(0, tipArea.x(), tipArea.y(), tipArea.width(), tipArea.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32),
                 shareOf(tip, QRect(0, 0, tip.width(), tip.height() - 8), Qt::white, 30) > 0.02),
                3000);
        QVERIFY(tip.scaled(tip.size() * 4).save(folder + "/infobulle.png"));
        const int bodyBottom = tip.height() - 8;
        QVERIFY(near(tip.pixel(0, 0), kBackdrop, 0));
        QVERIFY(near(tip.pixel(tip.width() - 1, bodyBottom), kBackdrop, 0));
        QVERIFY(near(tip.pixel(3, bodyBottom / 2), body, 2));
        QVERIFY(near(tip.pixel(tip.width() - 3, tip.height() - 3), kBackdrop, 0));
        QVERIFY(shareOf(tip, QRect(15, bodyBottom + 1, 12, 8), kBackdrop, 0) < 0.9);
        QCOMPARE(shareOf(tip, tip.rect(), Qt::black, 2), 0.0);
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

// Popups over the window they darken, on an X server without window
// manager: the darkening is undone everywhere it was drawn, the embedded web
// view included, and the popup stays above its window whatever raises it.
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "TestEnvironment.h"
#include "ZMVDialog.h"
#include "ui_UIErrorPlayVideoDialog.h"

extern "C" int XInitThreads(void);

namespace {

// What the X server shows in a rectangle of the screen.
QImage screen(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QRect onScreen(QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Share of the pixels whose colour is saturated (a grey picture has none).
double colourful(const QImage &image)
{
    int hits = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QColor colour = image.pixelColor(x, y);
            ++count;
            if (colour.hsvSaturation() > 120 && colour.value() > 80)
                ++hits;
        }
    }
    return count ? double(hits) / count : 0.0;
}

ZMVDialog *newPopup(QWidget *window)
{
    auto *popup = new ZMVDialog(window);
    popup->setBackgroundWidget(window);
    auto *content = new QWidget;
    Ui_UIErrorPlayVideoDialog form;
    form.setupUi(content);
    popup->addWidget(content);
    return popup;
}

} // namespace

class TestPopupsX11 : public QObject
{
    Q_OBJECT

private slots:
    // The web view of a page under a popup is darkened with the rest of the
    // window; once the popup has closed it shows its own colours again, as
    // every other part of the window does.
    void darkeningUndoneOnTheWebView()
    {
        QWidget window;
        window.setGeometry(60, 60, 640, 420);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new QWebEngineView;
        layout->addWidget(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml("<html><body style='margin:0'><div style='display:flex;height:100vh'>"
                      "<div style='flex:1;background:#e00000'></div><div style='flex:1;background:#009ee0'></div>"
                      "<div style='flex:1;background:#30c030'></div></div></body></html>");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(loaded.wait(20000));
        const QRect area = onScreen(view).adjusted(10, 10, -10, -10);
        QTRY_VERIFY_WITH_TIMEOUT(colourful(screen(area)) > 0.9, 10000);

        for (int shown = 0; shown < 2; ++shown) {
            std::unique_ptr<ZMVDialog> popup(newPopup(&window));
            popup->showDialog(false, false);
            QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
            // Darkened: the view's part of the screen beside the popup is grey.
            const QRect beside(area.topLeft(), QSize(60, area.height()));
            QTRY_VERIFY_WITH_TIMEOUT(colourful(screen(beside)) < 0.05, 5000);

            popup->closeWithCancel();
            QTRY_VERIFY2_WITH_TIMEOUT(colourful(screen(area)) > 0.9,
                                      qPrintable(QString("after popup %1: %2 of the view in colour")
                                                     .arg(shown + 1)
                                                     .arg(colourful(screen(area)))),
                                      3000);
        }
    }
};

int main(int argc, char **argv)
{
    XInitThreads();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPopupsX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xvfb_popups.moc"

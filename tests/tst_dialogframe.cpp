// The popup frame, the busy indicator and the shared popup forms.
#include <QtTest/QtTest>
#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsColorizeEffect>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "ZMVDialog.h"
#include "ZMVLoadingFrame.h"
#include "ui_UIConnection.h"
#include "ui_UIDeleteVideoDialog.h"
#include "ui_UIErrorPlayVideoDialog.h"

namespace {
// Gives null both for a widget without an effect and for one with an effect of another kind, such
// as a blur.
QGraphicsColorizeEffect *darkening(QWidget *w)
{
    return qobject_cast<QGraphicsColorizeEffect *>(w->graphicsEffect());
}

// The effect may stay installed after a popup has closed, merely switched off or at strength 0, so
// its presence alone does not mean that the window is dark.
bool isDarkened(QWidget *w)
{
    QGraphicsColorizeEffect *e = darkening(w);
    return e && e->isEnabled() && e->strength() > 0.0;
}

// Runs `action` once the modal loop of `dialog` is running.
void whenShown(ZMVDialog *dialog, std::function<void()> action)
{
    // Has to be called before the dialog is shown: the timer fires only once an event loop runs,
    // which for a modal popup is the one inside showDialog(). With the dialog as context, the call
    // is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, action] {
        QTRY_VERIFY(dialog->isVisible());
        action();
    });
}
}

// Most tests follow one pattern: whenShown() queues the user's action, a modal showDialog() blocks
// until that action closes the popup, and the result is checked afterwards. Modeless popups, shown
// with false as second argument, are checked directly.
class DialogFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void escapeNeverCloses();
    void darkeningUndoneOnEveryClose_data();
    void darkeningUndoneOnEveryClose();
    void windowSystemCloseIsCancel();
    void animatedDarkening();
    void sharedEffectSurvivesItsOwner();
    void foreignEffectLeftAlone();
    void placement();
    void cornerWithoutImageShowsNothing_data();
    void cornerWithoutImageShowsNothing();

    void loadingFrameRuns();
    void loadingFrameFollowsOwner();

    void sharedForms_data();
    void sharedForms();

private:
    // The window behind the popups, made anew for each test and data row. It is the parent of
    // nearly all popups, so those living on the stack must be gone before cleanup() deletes it.
    QWidget *m_main = nullptr;
};

void DialogFrameTest::init()
{
    m_main = new QWidget;
    // The sizes expected in the placement and loading frame tests are worked out from these
    // 600x500 pixels.
    m_main->setGeometry(100, 80, 600, 500);
    m_main->show();
    // Mouse clicks and positions are dependable only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void DialogFrameTest::cleanup()
{
    // Takes along whatever children a test that stopped early has left behind.
    delete m_main;
    m_main = nullptr;
}

// The expected answers are 0 for yes, 1 for no and 2 for cancel. With style 1 the corner button
// has no image but still cancels.
void DialogFrameTest::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << "yes" << 0 << 0;
    QTest::newRow("no") << "no" << 0 << 1;
    QTest::newRow("cancel") << "cancel" << 0 << 2;
    QTest::newRow("corner button") << "corner" << 0 << 2;
    QTest::newRow("invisible corner button") << "corner" << 1 << 2;
    // Style 2: the corner button is inert; the form's own button answers.
    QTest::newRow("inert corner button") << "corner-then-no" << 2 << 1;
}

void DialogFrameTest::answers()
{
    QFETCH(QString, how);
    QFETCH(int, style);
    QFETCH(int, expected);

    ZMVDialog dialog(m_main, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setBackgroundWidget(m_main);
    dialog.setCloseButtonStyle(style);
    auto *content = new QWidget;
    content->setFixedSize(200, 80);
    dialog.addWidget(content);
    QSignalSpy closed(&dialog, &ZMVDialog::closed);

    whenShown(&dialog, [&] {
        if (how == "yes")
            dialog.closeWithYes();
        else if (how == "no")
            dialog.closeWithNo();
        else if (how == "cancel")
            dialog.closeWithCancel();
        else {
            // With style 2 this click must change nothing, so the popup is checked to be still
            // open and is then closed by other means, giving 1 and not 2.
            QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
            if (how == "corner-then-no") {
                QVERIFY(dialog.isVisible());
                dialog.closeWithNo();
            }
        }
    });
    // show() is the modal, unanimated show.
    if (how == "no")
        dialog.show();
    else
        QCOMPARE(dialog.showDialog(false, true), expected);
    // The answer can also be asked for after closing, which is the way to get it from show(), as
    // that returns nothing.
    QCOMPARE(dialog.answer(), expected);
    QVERIFY(!dialog.isVisible());
    // One closing gives one signal, whichever way it was started.
    QCOMPARE(closed.count(), 1);
}

void DialogFrameTest::escapeNeverCloses()
{
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    auto *button = new QPushButton("ok");
    // QDialog passes Return on to its default button, which here answers yes.
    button->setDefault(true);
    connect(button, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    dialog.addWidget(button);

    bool stillOpen = false;
    whenShown(&dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QApplication::processEvents();
        // Recorded inside the modal loop, because by the time showDialog() returns the popup is
        // closed in any case.
        stillOpen = dialog.isVisible() && isDarkened(m_main);
        // Return still reaches the default button.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    // The 0 comes from the Return key. Had Escape closed the popup, stillOpen would be false.
    QCOMPARE(dialog.showDialog(false, true), 0);
    QVERIFY(stillOpen);
}

void DialogFrameTest::darkeningUndoneOnEveryClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closeWithYes") << "yes";
    QTest::newRow("close slot") << "close";
    QTest::newRow("as plain widget") << "widget-close";
    QTest::newRow("window system") << "window";
    QTest::newRow("reject") << "reject";
    QTest::newRow("hide") << "hide";
}

void DialogFrameTest::darkeningUndoneOnEveryClose()
{
    QFETCH(QString, how);
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    dialog.addWidget(new QLabel("text"));

    bool darkWhileOpen = false;
    whenShown(&dialog, [&] {
        darkWhileOpen = isDarkened(m_main);
        // These ways out do not meet in one function. QWidget::close() is not virtual, so the cast
        // goes past the popup's own close(); windowHandle()->close() comes in through the QWindow,
        // and hide() sends no close event at all. The darkening has to be undone on all of them.
        if (how == "yes")
            dialog.closeWithYes();
        else if (how == "close")
            dialog.close();
        else if (how == "widget-close")
            static_cast<QWidget &>(dialog).close();
        else if (how == "window")
            dialog.windowHandle()->close();
        else if (how == "reject")
            dialog.reject();
        else
            dialog.hide();
    });
    dialog.showDialog(false, true);
    QVERIFY(darkWhileOpen);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!isDarkened(m_main));

    // Showing it again darkens again.
    whenShown(&dialog, [&] {
        // Overwrites the value of the first round, so the check below is about the second showing.
        darkWhileOpen = isDarkened(m_main);
        dialog.closeWithNo();
    });
    QCOMPARE(dialog.showDialog(false, true), 1);
    QVERIFY(darkWhileOpen);
    QVERIFY(!isDarkened(m_main));
}

void DialogFrameTest::windowSystemCloseIsCancel()
{
    // A kept popup answered "yes" once; closed by the window system the next
    // time, it must not report that old answer.
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    dialog.addWidget(new QLabel("text"));
    whenShown(&dialog, [&] { dialog.closeWithYes(); });
    QCOMPARE(dialog.showDialog(false, true), 0);

    // Created after the first closing, so it counts only the second one.
    QSignalSpy closed(&dialog, &ZMVDialog::closed);
    whenShown(&dialog, [&] { dialog.windowHandle()->close(); });
    // Cancel is 2; the 0 of the first round must not come back.
    QCOMPARE(dialog.showDialog(false, true), 2);
    QCOMPARE(closed.count(), 1);
}

void DialogFrameTest::animatedDarkening()
{
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    dialog.addWidget(new QLabel("text"));
    // Modeless, so the call returns at once and the strength can be read while the fade has barely
    // begun.
    dialog.showDialog(true, false);
    QGraphicsColorizeEffect *effect = darkening(m_main);
    QVERIFY(effect);
    QVERIFY(effect->strength() < 0.1);
    QTRY_COMPARE_WITH_TIMEOUT(effect->strength(), 1.0, 5000);
    // Closed halfway through a fade: nothing keeps darkening afterwards.
    dialog.close();
    // The effect pointer from the first showing is used again below: the window keeps the same
    // effect object from one showing to the next.
    dialog.showDialog(true, false);
    QTRY_VERIFY(effect->strength() > 0.2);
    dialog.closeWithNo();
    // Time for a fade that was not stopped to take further steps, which would darken the window
    // again.
    QTest::qWait(100);
    QVERIFY(!isDarkened(m_main));
}

// Two popups over one window share the effect that the first installed. The test closes, reopens
// and finally deletes that first popup while the second stays open.
void DialogFrameTest::sharedEffectSurvivesItsOwner()
{
    // On the heap, so that it can be deleted in the middle of the test.
    auto *first = new ZMVDialog(m_main);
    first->setBackgroundWidget(m_main);
    first->addWidget(new QLabel("first"));
    first->showDialog(false, false);
    // A QPointer becomes null when the effect is deleted, which makes its end visible below.
    QPointer<QGraphicsColorizeEffect> installed = darkening(m_main);
    QVERIFY(installed);

    ZMVDialog second(m_main);
    second.setBackgroundWidget(m_main);
    second.addWidget(new QLabel("second"));
    second.showDialog(false, false);
    // One effect per window, shared.
    QCOMPARE(darkening(m_main), installed.data());
    QVERIFY(isDarkened(m_main));

    // Closing either one removes the darkening.
    first->close();
    // The darkening is not counted per popup: one closing lifts it although the second popup is
    // still up.
    QVERIFY(!isDarkened(m_main));
    QVERIFY(second.isVisible());
    first->showDialog(false, false);
    QVERIFY(isDarkened(m_main));

    // The owner goes away while the other popup is still up: its effect goes
    // with it, and the other popup must neither crash nor leave the window dark.
    delete first;
    QVERIFY(!installed);
    QVERIFY(!isDarkened(m_main));
    // The shared effect no longer exists here, so closing must not reach for it.
    second.close();
    QVERIFY(!isDarkened(m_main));

    // Shown again, it darkens with an effect of its own.
    second.showDialog(false, false);
    QVERIFY(isDarkened(m_main));
    second.closeWithYes();
    QVERIFY(!isDarkened(m_main));
    QCOMPARE(second.answer(), 0);
}

void DialogFrameTest::foreignEffectLeftAlone()
{
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(3);
    // A widget has room for one effect and owns it; installing another deletes the old one. The
    // popup therefore has to do without darkening here instead of replacing the blur.
    m_main->setGraphicsEffect(blur);
    {
        ZMVDialog dialog(m_main);
        dialog.setBackgroundWidget(m_main);
        dialog.addWidget(new QLabel("text"));
        dialog.showDialog(false, false);
        QCOMPARE(m_main->graphicsEffect(), blur);
        QVERIFY(blur->isEnabled());
        dialog.closeWithYes();
    }
    QCOMPARE(m_main->graphicsEffect(), blur);
    QCOMPARE(blur->blurRadius(), 3.0);

    // A background window destroyed while the popup is kept.
    auto *other = new QWidget;
    other->resize(300, 300);
    // Has no parent, so deleting the background window below does not delete the popup with it.
    ZMVDialog dialog;
    dialog.setBackgroundWidget(other);
    dialog.addWidget(new QLabel("text"));
    dialog.showDialog(false, false);
    QVERIFY(isDarkened(other));
    delete other;
    dialog.closeWithNo();
    // A modeless showDialog() returns at once, here with the answer 1 left by closeWithNo(). The
    // popup must also cope with having no window left to darken.
    QCOMPARE(dialog.showDialog(false, false), 1);
    dialog.close();
}

void DialogFrameTest::placement()
{
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    auto *content = new QWidget;
    content->setFixedSize(200, 80);
    dialog.addWidget(content);
    dialog.showDialog(false, false);

    auto checkCentred = [&] {
        const QRect bg = m_main->geometry();
        // With the first size this puts the popup 600 / 2 - 280 / 2 = 160 pixels right of the
        // window's position and 500 / 2 - 160 / 2 = 170 below it.
        QCOMPARE(dialog.pos().x(), m_main->pos().x() + bg.width() / 2 - dialog.width() / 2);
        QCOMPARE(dialog.pos().y(), m_main->pos().y() + bg.height() / 2 - dialog.height() / 2);
        // Found by its object name, so renaming the panel breaks this test.
        const QWidget *panel = dialog.findChild<QWidget *>("content");
        const QRect button = dialog.closeButton()->geometry();
        // The middle of the button lies on the panel's top right corner. QRect::right() is the
        // last pixel inside, and center() rounds down for even sizes: a button 30 wide at 0 has
        // its centre at 14. Hence the added ones.
        QCOMPARE(button.center().x() + 1, panel->geometry().right() + 1);
        QCOMPARE(button.center().y() + 1, panel->geometry().top());
    };
    // Content 200x80 + content margins 2x20 + frame margins 2x20.
    QCOMPARE(dialog.size(), QSize(280, 160));
    checkCentred();

    // Growing content: the frame grows to fit and is centred again.
    content->setFixedSize(400, 300);
    // Waits, because the layout reacts to the new size only when events are processed. 400 + 80
    // and 300 + 80 give 480x380.
    QTRY_COMPARE(dialog.size(), QSize(480, 380));
    checkCentred();
    dialog.close();
}

void DialogFrameTest::cornerWithoutImageShowsNothing_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("invisible") << 1;
    QTest::newRow("inert") << 2;
}

// The corner button of a style without image leaves the panel's corner, on
// which it lies, as the panel draws it.
void DialogFrameTest::cornerWithoutImageShowsNothing()
{
    QFETCH(int, style);
    ZMVDialog dialog(m_main, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setCloseButtonStyle(style);
    auto *content = new QWidget;
    content->setFixedSize(200, 80);
    dialog.addWidget(content);
    dialog.showDialog(false, false);
    const QImage picture = dialog.grab().toImage();
    const QRect panel = dialog.findChild<QWidget *>("content")->geometry();
    const QRect button = dialog.closeButton()->geometry();
    // A point of the panel under the button, and one beside the button on
    // the same line of the panel's edge.
    const int y = panel.top() + 3;
    // Makes sure that the first point really is covered by the button, or the comparison below
    // would prove nothing.
    QVERIFY(button.contains(button.left() + 3, y));
    QCOMPARE(picture.pixelColor(button.left() + 3, y), picture.pixelColor(button.left() - 12, y));
    dialog.close();
}

void DialogFrameTest::loadingFrameRuns()
{
    m_main->resize(600, 500);
    ZMVLoadingFrame frame(m_main);
    QVERIFY(frame.isHidden());
    QCOMPARE(frame.size(), QSize(151, 87));
    QCOMPARE(frame.label(), QString("Chargement"));

    frame.start();
    // Starting twice is harmless and not counted: the single stop() below ends it.
    frame.start();
    QVERIFY(frame.isVisible());
    // Half of 151x87 is 75x43 in whole numbers, so the frame stands at 225, 207.
    QCOMPARE(frame.pos(), QPoint(300 - 75, 250 - 43));
    const int before = frame.angle();
    QTRY_VERIFY_WITH_TIMEOUT(frame.angle() != before, 5000);
    // Calls the slot by name, in this thread and at once, without waiting for the timer.
    QMetaObject::invokeMethod(&frame, "onTimeout");
    // The angle moves in steps that are multiples of 10, so its last digit stays the same however
    // many timer ticks came in between.
    QCOMPARE(frame.angle() % 10, before % 10);

    frame.setAngle(-370);
    // Whole turns are dropped and the sign is kept, as with the % operator: -370 becomes -10 and
    // 725 becomes 5.
    QCOMPARE(frame.angle(), -10);
    frame.setAngle(725);
    QCOMPARE(frame.angle(), 5);

    frame.stop();
    QVERIFY(frame.isHidden());
    QVERIFY(!frame.isRunning());

    // After the parent was resized, the next start puts it back in the middle.
    m_main->resize(800, 300);
    frame.start();
    // 400 - 75 = 325 and 150 - 43 = 107: the position is worked out again at each start.
    QCOMPARE(frame.pos(), QPoint(400 - 75, 150 - 43));
    frame.stop();
}

void DialogFrameTest::loadingFrameFollowsOwner()
{
    auto *page = new QWidget(m_main);
    page->setGeometry(0, 0, 600, 500);
    page->show();
    ZMVLoadingFrame frame(m_main);
    // The frame is a child of the window, not of the page, so Qt does not hide it along with the
    // page. Naming the page as owner makes it follow.
    frame.setOwnerWidget(page);
    frame.start();

    // Draws the frame onto a transparent image and counts the pixels that are no longer
    // transparent. Without the DrawWindowBackground flag, a plain background does not count.
    auto paintedPixels = [&] {
        QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    // More than half of the area, that is over 6568 of 13137 pixels.
    QVERIFY(paintedPixels() > 151 * 87 / 2);

    QVERIFY(frame.isVisible());
    QVERIFY(frame.isSpinning());

    // The user left the page for another one: the running indicator is
    // hidden, stops turning, and the other page's button under it gets the
    // click.
    auto *other = new QPushButton(m_main);
    other->setGeometry(0, 0, 600, 500);
    QSignalSpy clicked(other, &QPushButton::clicked);
    page->hide();
    other->show();
    // Running means started and not yet stopped. It stays true while the owner is hidden, and that
    // is how the frame knows to come back.
    QVERIFY(frame.isRunning());
    QVERIFY(!frame.isVisible());
    QVERIFY(!frame.isSpinning());
    QCOMPARE(paintedPixels(), 0);
    QCOMPARE(m_main->childAt(300, 250), other);
    // Sent to the window and not to the button, so Qt itself has to find the widget under the
    // point.
    QTest::mouseClick(m_main->windowHandle(), Qt::LeftButton, {}, QPoint(300, 250));
    QCOMPARE(clicked.count(), 1);

    // Back on the page while the request still runs: shown and turning again.
    other->hide();
    page->show();
    QVERIFY(frame.isVisible());
    QVERIFY(frame.isSpinning());
    QVERIFY(paintedPixels() > 151 * 87 / 2);

    // Hidden with its whole window, it does not turn either.
    m_main->hide();
    QVERIFY(!frame.isSpinning());
    m_main->show();
    QVERIFY(frame.isSpinning());
    // After stop() the frame is no longer running, so showing the page again must not bring it
    // back.
    frame.stop();
    QVERIFY(frame.isHidden());
    page->hide();
    page->show();
    QVERIFY(frame.isHidden());
    delete other;
}

void DialogFrameTest::sharedForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("offline") << "UIConnection";
    QTest::newRow("play error") << "UIErrorPlayVideoDialog";
    QTest::newRow("delete") << "UIDeleteVideoDialog";
}

void DialogFrameTest::sharedForms()
{
    QFETCH(QString, form);
    ZMVDialog dialog(m_main);
    dialog.setBackgroundWidget(m_main);
    auto *content = new QWidget;
    // All three live outside the branches because the lambda below still uses them. Their widget
    // pointers are set only by setupUi(), so only the struct of the chosen form may be touched.
    Ui_UIConnection connection;
    Ui_UIErrorPlayVideoDialog playError;
    Ui_UIDeleteVideoDialog removal;
    if (form == "UIConnection") {
        connection.setupUi(content);
        // An empty pixmap would mean that the image resource is missing from the program.
        QVERIFY(!connection.label->pixmap().isNull());
    } else if (form == "UIErrorPlayVideoDialog") {
        playError.setupUi(content);
    } else {
        removal.setupUi(content);
        QVERIFY(!removal.label->pixmap().isNull());
        connect(removal.buttonCancel, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithCancel);
        connect(removal.buttonKeep, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithNo);
        connect(removal.buttonTrash, &QPushButton::clicked, &dialog, &ZMVDialog::closeWithYes);
    }
    QCOMPARE(content->objectName(), form);
    dialog.addWidget(content);

    int expected = 2;
    whenShown(&dialog, [&] {
        // The frame takes the form's own size.
        QVERIFY(content->width() >= content->minimumSizeHint().width());
        // 80 is the sum of the margins on both sides, 2x20 for the content and 2x20 for the frame,
        // as in placement().
        QVERIFY(dialog.width() >= content->width() + 80);
        QVERIFY(dialog.height() >= content->height() + 80);
        if (form == "UIDeleteVideoDialog") {
            expected = 0;
            QTest::mouseClick(removal.buttonTrash, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        }
    });
    // Stored before comparing, because the lambda may change the expected value while showDialog()
    // is running.
    const int answer = dialog.showDialog(false, true);
    QCOMPARE(answer, expected);
}

// Widgets need a QApplication, which this macro creates; the database test gets by without one.
QTEST_MAIN(DialogFrameTest)
#include "tst_dialogframe.moc"

/*
 * Steps the animations by invoking their onTimeout slot by name, so that the checks count ticks
 * instead of measuring time. The fade and the bubble text run over data tables; the other tests
 * put an animation on a local widget and compare opacity, alpha and blur after a known number of
 * ticks.
 */
#include <QtTest/QtTest>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "ZMVInfobulle.h"
#include "ZMVOpacityAnimation.h"
#include "ZMVUnfocusAnimation.h"

// Opacity fade, blur-and-darken effect and the tooltip bubble. Timer ticks
// are driven by hand.
class TestAnimations : public QObject
{
    Q_OBJECT

    static void tick(QObject *animation) { QMetaObject::invokeMethod(animation, "onTimeout"); }

    // Ticks until the animation's timer stops; returns the number of ticks.
    template <typename Running>
    static int ticksUntilStopped(QObject *animation, Running running, int limit = 100)
    {
        // The limit keeps an animation that never stops from hanging the test: 100 is returned
        // then, which matches none of the expected counts.
        int ticks = 0;
        while (running() && ticks < limit) {
            tick(animation);
            ++ticks;
        }
        return ticks;
    }

private slots:
    void opacityFade_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("duration");
        QTest::newRow("fade out") << 1.0 << 0.0 << 10;
        QTest::newRow("fade in") << 0.0 << 1.0 << 10;
        QTest::newRow("partial fade in") << 0.3 << 1.0 << 7;
    }
    void opacityFade()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, duration);
        QWidget widget;
        ZMVOpacityAnimation animation;
        animation.setWidget(&widget);
        animation.setDuration(duration);
        animation.setRange(from, to);
        QSignalSpy finished(&animation, &ZMVAbstractAnimation::finished);
        animation.start();
        QCOMPARE(animation.opacity(), from);
        int ticks = 0;
        // The cap of 50 lies well above the longest duration in the table, so a fade that never
        // finishes fails on the tick count below.
        while (finished.isEmpty() && ticks < 50) {
            tick(&animation);
            ++ticks;
        }
        // The duration is a number of ticks: the row with duration 7 must finish on exactly the
        // seventh tick, having covered 0.7 from 0.3 to 1.0.
        QCOMPARE(ticks, duration);
        QCOMPARE(finished.size(), 1);
        QVERIFY(qAbs(animation.opacity() - to) < 1e-6);
        QVERIFY(qAbs(animation.currentValue() - to) < 1e-6);
        QCOMPARE(qobject_cast<QGraphicsOpacityEffect *>(widget.graphicsEffect()) != nullptr, true);
        // Fully opaque at the end, the widget is drawn without the effect.
        QCOMPARE(widget.graphicsEffect()->isEnabled(), to < 1.0);
    }

    void opacityRestartFromStart()
    {
        QWidget widget;
        ZMVOpacityAnimation animation;
        animation.setWidget(&widget);
        animation.setDuration(10);
        animation.setRange(1.0, 0.0);
        animation.start();
        // From 1.0 to 0.0 in ten ticks is 0.1 a tick, so four ticks leave about 0.6. The second
        // start() must go back to 1.0 and not carry on from there.
        for (int i = 0; i < 4; ++i)
            tick(&animation);
        QVERIFY(animation.opacity() < 0.7);
        animation.start();
        QCOMPARE(animation.opacity(), 1.0);
        QCOMPARE(animation.currentValue(), 1.0);

        // The search page's way back: from where the fade stopped, up to 1.
        tick(&animation);
        // One tick after the restart the value is about 0.9. With that as the new start of the
        // range, start() must show 0.9 before any further tick.
        animation.stop();
        animation.setRange(animation.currentValue(), 1.0);
        animation.start();
        QVERIFY(qAbs(animation.opacity() - 0.9) < 1e-6);
    }

    void opacityEffectOfDeletedWidget()
    {
        ZMVOpacityAnimation animation;
        {
            // The inner scope destroys the widget while the animation lives on, so the animation
            // is left with an effect that no longer exists when the second widget is set.
            QWidget first;
            animation.setWidget(&first);
        }
        // The first widget took its effect with it; a new widget gets a fresh one.
        QWidget second;
        animation.setWidget(&second);
        // With a duration of 2 from 0 to 1, a single tick lands halfway, at 0.5.
        animation.setDuration(2);
        animation.setRange(0.0, 1.0);
        animation.start();
        tick(&animation);
        QVERIFY(qAbs(animation.opacity() - 0.5) < 1e-6);
    }

    void unfocusAndFocus()
    {
        QWidget widget;
        // Declared after the widget so that it is destroyed first: a widget owns its graphics
        // effect and would otherwise delete this stack object.
        ZMVUnfocusAnimation effect;
        effect.setAlphaStep(0.1);
        effect.setBlurStep(1.0);
        effect.setMaxAlpha(0.4);
        effect.setMaxBlurRadius(10.0);
        effect.setInterval(1.7);
        effect.setWidget(&widget);
        QCOMPARE(widget.graphicsEffect(), &effect);

        effect.unfocus();
        // Four ticks bring the alpha to its maximum (4 x 0.1 = 0.4) but the blur only to 4.0 of
        // 10.0. The effect therefore keeps running for six more ticks, during which the alpha must
        // not pass 0.4.
        for (int i = 0; i < 4; ++i)
            tick(&effect);
        QVERIFY(qAbs(effect.alpha() - 0.4) < 1e-9);
        QCOMPARE(effect.currentBlurRadius(), 4.0);
        QVERIFY(effect.isRunning());
        QCOMPARE(ticksUntilStopped(&effect, [&] { return effect.isRunning(); }), 6);
        QCOMPARE(effect.currentBlurRadius(), 10.0);
        QVERIFY(qAbs(effect.alpha() - 0.4) < 1e-9);

        effect.focus();
        // The way back lasts as long as the slower value needs: the blur falls from 10.0 by 1.0 a
        // tick, hence ten ticks.
        QCOMPARE(ticksUntilStopped(&effect, [&] { return effect.isRunning(); }), 10);
        QCOMPARE(effect.alpha(), 0.0);
        QCOMPARE(effect.currentBlurRadius(), 0.0);
        QCOMPARE(effect.blurRadius(), 0.0);

        // Already clear: focusing stops after its first tick.
        effect.focus();
        QCOMPARE(ticksUntilStopped(&effect, [&] { return effect.isRunning(); }), 1);
    }

    void unfocusDuringFocus()
    {
        QWidget widget;
        ZMVUnfocusAnimation effect;
        // No steps or maxima are set here, so the numbers below rest on the class's defaults:
        // three focusing ticks leave a blur of 7.0, and one tick of unfocusing adds 1.0 to it and
        // 0.1 to the alpha.
        effect.setWidget(&widget);
        effect.unfocus();
        ticksUntilStopped(&effect, [&] { return effect.isRunning(); });
        effect.focus();
        for (int i = 0; i < 3; ++i)
            tick(&effect);
        QCOMPARE(effect.currentBlurRadius(), 7.0);
        effect.unfocus();
        // The darkening starts again from 0, the blur from where it was.
        QCOMPARE(effect.alpha(), 0.0);
        tick(&effect);
        QVERIFY(qAbs(effect.alpha() - 0.1) < 1e-9);
        QCOMPARE(effect.currentBlurRadius(), 8.0);
    }

    void unfocusDraws()
    {
        // The darkened picture is darker than the source.
        QWidget widget;
        widget.resize(40, 30);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        // White has a red value of 255, so a centre below 200 can only come from a clear
        // darkening.
        palette.setColor(QPalette::Window, Qt::white);
        widget.setPalette(palette);
        ZMVUnfocusAnimation effect;
        effect.setWidget(&widget);
        effect.unfocus();
        ticksUntilStopped(&effect, [&] { return effect.isRunning(); });
        const QImage image = widget.grab().toImage();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(centre.red() < 200, qPrintable(centre.name()));
    }

    void bubbleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<QString>("plain");
        QTest::newRow("bold and plain") << "<b>1:02:03 </b> Les calques" << "1:02:03 " << " Les calques";
        QTest::newRow("bold only") << "<b>Gras</b>" << "Gras" << "";
        QTest::newRow("plain only") << "Nouveau signet" << "" << "Nouveau signet";
        // With a second closing marker nothing counts as bold: the opening marker is dropped and
        // the rest, both closing markers included, is plain text.
        QTest::newRow("two closing markers") << "<b>a</b>b</b>c" << "" << "a</b>b</b>c";
        QTest::newRow("empty") << "" << "" << "";
    }
    void bubbleText()
    {
        QFETCH(QString, text);
        QFETCH(QString, bold);
        QFETCH(QString, plain);
        ZMVInfobulle bubble(QString(), nullptr);
        QVERIFY(bubble.isHidden());
        bubble.setText(text);
        QCOMPARE(bubble.boldText(), bold);
        QCOMPARE(bubble.plainText(), plain);
        // Each part is measured in its own font, and 20 is added for the whole bubble; an empty
        // part adds nothing.
        const int width = QFontMetrics(ZMVInfobulle::boldFont()).horizontalAdvance(bold)
                          + QFontMetrics(ZMVInfobulle::plainFont()).horizontalAdvance(plain) + 20;
        QCOMPARE(bubble.width(), width);
        // The height follows the plain text alone, plus 16 in total, even for a bubble that has
        // only bold text.
        QCOMPARE(bubble.height(), QFontMetrics(ZMVInfobulle::plainFont()).boundingRect(plain).height() - 1 + 17);
        // Equal minimum and maximum sizes mean that the bubble has a fixed size, set anew from its
        // text.
        QCOMPARE(bubble.minimumSize(), bubble.maximumSize());
    }
};

QTEST_MAIN(TestAnimations)
#include "tst_animations.moc"

/*
 * Checks two progress widgets by driving their setters and then reading back values, links and
 * rendered pixels. The segmented bar is grabbed into an image and compared with colours computed
 * by the helpers below, while its mirroring is tested through chains, replacement, loops and
 * destruction. The percentage widget is checked through its child label and bar. Tests build their
 * own widgets, so they share no state, and the table-driven ones run once per row of their data
 * slot.
 */
#include <QLabel>
#include <QProgressBar>
#include <QtTest/QtTest>
#include <memory>
#include "ZMVProgressBar.h"
#include "ZMVProgressWidget.h"

namespace {
const QColor dark(36, 39, 50);

// Gives the full colour of segment i, a linear ramp from (105, 32, 61) at i = 0 to (201, 56, 109)
// at i = 24.
QColor segmentColor(int i) { return QColor(105 + 4 * i, 32 + i, 61 + 2 * i); }

// Source-over mix per channel: opacity 0 yields `under`, 1 yields `over`. For red at 0.75 on
// segment 0, 36 * 0.25 + 105 * 0.75 = 87.75, rounded to 88.
QColor blend(const QColor &under, const QColor &over, double opacity)
{
    return QColor(qRound(under.red() * (1 - opacity) + over.red() * opacity),
                  qRound(under.green() * (1 - opacity) + over.green() * opacity),
                  qRound(under.blue() * (1 - opacity) + over.blue() * opacity));
}

// Allows a difference of 2 per channel, so rounding in the painted blend does not fail the
// comparison.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}
}

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// `_data`, so both must be renamed together.
class TestProgressBar : public QObject
{
    Q_OBJECT
private slots:
    void segments_data();
    void segments();
    void mirroring();
    void mirrorsUnlinkWhenDestroyed();
    void watchedPercentage_data();
    void watchedPercentage();
};

void TestProgressBar::segments_data()
{
    QTest::addColumn<unsigned>("value");
    QTest::addColumn<int>("filled");
    QTest::addColumn<double>("partialOpacity"); // of segment `filled`

    // A segment stands for 4 units: `filled` is value / 4 and the opacity is the remainder over 4,
    // so 99 gives 24 and 3 / 4. The `u` suffix matters, as the streamed type must match the column
    // type.
    QTest::newRow("0: all dark") << 0u << 0 << 0.0;
    QTest::newRow("3: none full, first at 0.75") << 3u << 0 << 0.75;
    QTest::newRow("50: twelve full, 13th at 0.5") << 50u << 12 << 0.5;
    QTest::newRow("99: 24 full, last at 0.75") << 99u << 24 << 0.75;
    QTest::newRow("100: all coloured") << 100u << 25 << 0.0;
}

void TestProgressBar::segments()
{
    QFETCH(unsigned, value);
    QFETCH(int, filled);
    QFETCH(double, partialOpacity);

    ZMVProgressBar bar;
    QCOMPARE(bar.size(), QSize(116, 19));
    bar.setDisplayedValue(value);
    QCOMPARE(bar.value(), int(value));
    const QImage image = bar.grab().toImage();

    // With value 100, `filled` is 25, which i never reaches, so no segment is blended.
    for (int i = 0; i < 25; ++i) {
        QColor expected = dark;
        if (i < filled)
            expected = segmentColor(i);
        else if (i == filled)
            expected = blend(dark, segmentColor(i), partialOpacity);
        // Each segment is 2x7 pixels at (8 + 4i, 6); the 2-pixel gap after it stays unpainted.
        for (const QPoint &p : { QPoint(8 + 4 * i, 6), QPoint(9 + 4 * i, 12) }) {
            const QColor got = image.pixelColor(p);
            QVERIFY2(near(got, expected), qPrintable(QStringLiteral("segment %1 at (%2,%3): got %4, expected %5")
                     .arg(i).arg(p.x()).arg(p.y()).arg(got.name(), expected.name())));
        }
        // Sampled left of the first segment, so the gap and the rows just above and below are
        // compared with whatever background the style paints.
        const QColor background = image.pixelColor(2, 9);
        QCOMPARE(image.pixelColor(10 + 4 * i, 9), background);
        QCOMPARE(image.pixelColor(8 + 4 * i, 5), background);
        QCOMPARE(image.pixelColor(8 + 4 * i, 13), background);
    }
}

void TestProgressBar::mirroring()
{
    ZMVProgressBar a, b, c;
    b.mirrorFrom(&a);
    a.setDisplayedValue(40);
    QCOMPARE(b.displayedValue(), 40u);
    QCOMPARE(b.value(), 40);
    b.setDisplayedValue(10); // following works one way only
    QCOMPARE(a.displayedValue(), 40u);

    b.stopMirroring();
    a.setDisplayedValue(60);
    QCOMPARE(b.displayedValue(), 10u);
    // Stopping from the follower's side must also clear the source's pointer to it.
    QCOMPARE(a.mirror(), nullptr);

    // A new follower takes the place of the old one, which is released.
    b.mirrorFrom(&a);
    c.mirrorFrom(&a);
    QCOMPARE(b.source(), nullptr);
    a.setDisplayedValue(70);
    QCOMPARE(c.displayedValue(), 70u);
    QCOMPARE(b.displayedValue(), 10u);
    b.stopMirroring(); // must not break the link of c
    a.setDisplayedValue(75);
    QCOMPARE(c.displayedValue(), 75u);

    // Chains forward; loops are refused.
    b.mirrorFrom(&c);
    // The value now travels from a through c to b, so b receives it without being linked to a
    // directly.
    a.setDisplayedValue(80);
    QCOMPARE(b.displayedValue(), 80u);
    // b already follows a through c, so accepting this link would close a circle; the refusal must
    // leave the existing chain working, as the 85 below shows.
    a.mirrorFrom(&b);
    QCOMPARE(a.source(), nullptr);
    a.mirrorFrom(&a);
    QCOMPARE(a.source(), nullptr);
    a.setDisplayedValue(85);
    QCOMPARE(b.displayedValue(), 85u);
}

void TestProgressBar::mirrorsUnlinkWhenDestroyed()
{
    // Declared outside the inner scope so that the follower dies first.
    ZMVProgressBar source;
    {
        ZMVProgressBar follower;
        follower.mirrorFrom(&source);
    }
    QCOMPARE(source.mirror(), nullptr);
    source.setDisplayedValue(30); // would reach a destroyed bar

    // Held by pointer so that the source can be destroyed while its follower lives on.
    auto gone = std::make_unique<ZMVProgressBar>();
    ZMVProgressBar follower;
    follower.mirrorFrom(gone.get());
    gone.reset();
    QCOMPARE(follower.source(), nullptr);
    follower.stopMirroring(); // would write into a destroyed bar
    follower.setDisplayedValue(20);
    QCOMPARE(follower.displayedValue(), 20u);
}

void TestProgressBar::watchedPercentage_data()
{
    QTest::addColumn<unsigned>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");

    // 99 keeps the same colour as 0; the switch happens only at 100.
    QTest::newRow("watching") << 99u << "lu à 99%" << QColor("#cd457f");
    QTest::newRow("started") << 0u << "lu à 0%" << QColor("#cd457f");
    QTest::newRow("watched") << 100u << "lu à 100%" << QColor("#97bf0d");
}

void TestProgressBar::watchedPercentage()
{
    QFETCH(unsigned, percent);
    QFETCH(QString, text);
    QFETCH(QColor, color);

    ZMVProgressWidget widget;
    widget.setValue(percent);
    // Lookup goes by object name, so renaming these children in the widget makes findChild return
    // null and the test crash.
    auto *bar = widget.findChild<QProgressBar *>("progressBar");
    auto *label = widget.findChild<QLabel *>("text");
    QCOMPARE(label->text(), text);
    QCOMPARE(bar->value(), int(percent));
    // QColor::name() returns lowercase hex and contains() is case-sensitive, so the style sheet
    // must spell the colour in lowercase.
    QVERIFY(label->styleSheet().contains(color.name()));

    widget.show();
    const QImage image = bar->grab().toImage();
    QCOMPARE(image.size(), QSize(100, 3));
    // The bar is 100 pixels wide, one per percent: at 99 the chunk covers x = 0 to 98 and leaves x
    // = 99 as background. At 0 there is no chunk, at 100 no background.
    if (percent > 0)
        QCOMPARE(image.pixelColor(0, 1), color); // the chunk
    if (percent < 100)
        QCOMPARE(image.pixelColor(99, 1), QColor("#181a21")); // the background
}

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"

/*
 * Drives a pagination bar the way a user would and compares what it shows and emits with a table
 * of cases. Each row gives an item count, a page size and a zero-based page, then an optional
 * script of clicks or calls. After the script the recorded changePage ranges are checked first,
 * then the bar is turned into one line of text and compared. A separate test covers the width of
 * the number area and a page index that falls out of range when the list shrinks.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QtTest>
#include "ZMVPaginationWidget.h"

// Describes the bar the way a user sees it:
//   arrows: upper case = active (image, clickable), lower case = blank and inert,
//           "-" = hidden, "?" = inconsistent (image without clicks or the reverse);
//   numbers: "n" clickable, "(n)" the current page (coloured, inert), "_" blank and inert.
static QString describe(ZMVPaginationWidget &bar)
{
    if (bar.isHidden())
        return QStringLiteral("hidden");
    auto arrow = [&](const char *name, QChar letter) -> QString {
        auto *b = bar.findChild<QPushButton *>(name);
        if (b->isHidden())
            return QStringLiteral("-");
        const bool image = !b->styleSheet().isEmpty();
        // All three signs of an active arrow have to agree. An arrow with an image but disabled,
        // or with the wrong cursor, falls through to "?" and fails the comparison.
        if (image && b->isEnabled() && b->cursor().shape() == Qt::PointingHandCursor)
            return letter.toUpper();
        if (!image && !b->isEnabled() && b->cursor().shape() == Qt::ArrowCursor)
            return letter.toLower();
        return QStringLiteral("?");
    };
    QStringList parts{ arrow("first", 'f'), arrow("previous", 'p') };
    // The text takes the buttons in the order findChildren() returns them, the same order that
    // numeric click steps index into.
    const auto numbers = bar.findChild<QWidget *>("numbers")->findChildren<QPushButton *>();
    for (QPushButton *b : numbers) {
        if (b->isHidden())
            continue;
        if (b->text().isEmpty())
            parts << (b->isEnabled() ? QStringLiteral("?") : QStringLiteral("_"));
        else if (!b->isEnabled() && b->styleSheet().contains("#009ee0"))
            parts << "(" + b->text() + ")";
        else if (b->isEnabled() && b->styleSheet().contains("#7b7b7c"))
            parts << b->text();
        else
            parts << "?" + b->text();
    }
    parts << arrow("next", 'n') << arrow("last", 'l');
    return parts.join(' ');
}

class TestPaginationWidget : public QObject
{
    Q_OBJECT
private slots:
    void bar_data();
    void bar();
    void numbersWidthFollowsPageCount();
};

// Pages are zero-based here while the bar shows them from 1. A range is the first and last item
// index: 23 items at 10 per page on page 2 start at 20 and stop at 22, not 29. The last column
// lists the ranges since the first refresh, so a click that changes the page adds a second one.
void TestPaginationWidget::bar_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("emitted");

    // Page counts and ranges.
    QTest::newRow("23 items, page 0") << 23 << 10 << 0 << "" << "f p (1) 2 3 N L" << "0-9";
    QTest::newRow("23 items, page 1") << 23 << 10 << 1 << "" << "F P 1 (2) 3 N L" << "10-19";
    QTest::newRow("23 items, last page is short") << 23 << 10 << 2 << "" << "F P 1 2 (3) n l" << "20-22";
    QTest::newRow("page beyond the last selects the last") << 23 << 10 << 9 << "" << "F P 1 2 (3) n l" << "20-22";
    QTest::newRow("exact multiple") << 30 << 15 << 1 << "" << "- P 1 (2) n -" << "15-29";
    // Visibility.
    QTest::newRow("no items: hidden, nothing emitted") << 0 << 10 << 0 << "" << "hidden" << "";
    QTest::newRow("one page: hidden but emitted") << 10 << 10 << 0 << "" << "hidden" << "0-9";
    QTest::newRow("two pages: no first and last") << 11 << 10 << 0 << "" << "- p (1) 2 N -" << "0-9";
    QTest::newRow("zero items per page") << 25 << 0 << 0 << "" << "hidden" << "";
    QTest::newRow("negative items per page") << 25 << -3 << 0 << "" << "hidden" << "";
    // A negative page is not the same as page 0: number 1 is marked, but the left arrows stay
    // active and no range is emitted.
    QTest::newRow("negative page selects nothing") << 23 << 10 << -1 << "" << "F P (1) 2 3 N L" << "";
    // The sliding window of seven numbers.
    QTest::newRow("7 pages, last: no sliding") << 70 << 10 << 6 << "" << "F P 1 2 3 4 5 6 (7) n l" << "60-69";
    QTest::newRow("20 pages, page index 2") << 200 << 10 << 2 << "" << "F P 1 2 (3) 4 5 6 7 N L" << "20-29";
    // With more than seven pages the window starts three before the current index once that index
    // reaches 3. Index 3 gives start 0, so the numbers still read 1 to 7; index 10 gives start 7,
    // so they read 8 to 14.
    QTest::newRow("20 pages, page index 3 starts sliding") << 200 << 10 << 3 << "" << "F P 1 2 3 (4) 5 6 7 N L" << "30-39";
    QTest::newRow("20 pages, page index 10") << 200 << 10 << 10 << "" << "F P 8 9 10 (11) 12 13 14 N L" << "100-109";
    // The window starts at index 16, so 17 to 20 fill four slots and the other three stay blank.
    QTest::newRow("20 pages, last page: blank tail") << 200 << 10 << 19 << "" << "F P 17 18 19 (20) _ _ _ n l" << "190-199";
    // Navigation by clicks.
    QTest::newRow("click number 5") << 200 << 10 << 0 << "click 4" << "F P 2 3 4 (5) 6 7 8 N L" << "0-9 40-49";
    // The number in a click step is the zero-based slot, not the page. Here the window starts at
    // index 7, so slot 6 is index 13, shown as 14.
    QTest::newRow("click number in a slid window") << 200 << 10 << 10 << "click 6" << "F P 11 12 13 (14) 15 16 17 N L" << "100-109 130-139";
    QTest::newRow("click next") << 23 << 10 << 0 << "click next" << "F P 1 (2) 3 N L" << "0-9 10-19";
    QTest::newRow("click previous") << 23 << 10 << 2 << "click previous" << "F P 1 (2) 3 N L" << "20-22 10-19";
    QTest::newRow("click last") << 200 << 10 << 0 << "click last" << "F P 17 18 19 (20) _ _ _ n l" << "0-9 190-199";
    QTest::newRow("click first") << 200 << 10 << 12 << "click first" << "f p (1) 2 3 4 5 6 7 N L" << "120-129 0-9";
    // Inert buttons.
    QTest::newRow("current number ignores clicks") << 23 << 10 << 1 << "click 1" << "F P 1 (2) 3 N L" << "10-19";
    QTest::newRow("blank number ignores clicks") << 200 << 10 << 19 << "click 5" << "F P 17 18 19 (20) _ _ _ n l" << "190-199";
    QTest::newRow("blank next ignores clicks") << 23 << 10 << 2 << "click next" << "F P 1 2 (3) n l" << "20-22";
    QTest::newRow("blank first ignores clicks") << 23 << 10 << 0 << "click first" << "f p (1) 2 3 N L" << "0-9";
    QTest::newRow("slots out of range do nothing") << 23 << 10 << 2 << "slot next" << "F P 1 2 (3) n l" << "20-22";
    QTest::newRow("disabled bar, then enabled again") << 23 << 10 << 1 << "disable enable" << "F P 1 (2) 3 N L" << "10-19";
    QTest::newRow("disabled bar ignores clicks") << 23 << 10 << 1 << "disable click next" << "*" << "10-19";
}

void TestPaginationWidget::bar()
{
    QFETCH(int, items);
    QFETCH(int, perPage);
    QFETCH(int, page);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    QFETCH(QString, emitted);

    QWidget window;
    window.resize(700, 80);
    ZMVPaginationWidget bar(&window);
    window.show();
    QSignalSpy spy(&bar, &ZMVPaginationWidget::changePage);

    bar.setItemCount(items);
    bar.setItemsPerPage(perPage);
    QVERIFY(spy.isEmpty()); // storing the counts recomputes nothing
    bar.refresh(page);

    const QStringList steps = action.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        if (step == "disable") {
            bar.disable();
        } else if (step == "enable") {
            bar.enable();
        } else if (step == "slot") {
            const QString what = steps.at(++i);
            // Calling the slot by name goes round the button, so the slot's own range check is
            // tested even though the arrow is inert.
            QMetaObject::invokeMethod(&bar, (what + "Page").toLatin1().constData());
        } else if (step == "click") {
            const QString what = steps.at(++i);
            QPushButton *target = nullptr;
            bool isNumber = false;
            const int index = what.toInt(&isNumber);
            if (isNumber)
                target = bar.findChild<QWidget *>("numbers")->findChildren<QPushButton *>().at(index);
            else
                target = bar.findChild<QPushButton *>(what);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton);
        }
    }

    QStringList ranges;
    for (const QList<QVariant> &args : spy)
        ranges << QStringLiteral("%1-%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
    QCOMPARE(ranges.join(' '), emitted);
    // A "*" row checks only the emitted ranges and leaves the layout out.
    if (expected != "*")
        QCOMPARE(describe(bar), expected);
}

// The number area takes 30 pixels per shown number plus 18: three pages give 108, while 50 pages
// stop at seven numbers, 228.
void TestPaginationWidget::numbersWidthFollowsPageCount()
{
    ZMVPaginationWidget bar;
    auto *numbers = bar.findChild<QWidget *>("numbers");
    bar.setItemsPerPage(10);
    bar.setItemCount(30);
    bar.refresh(0);
    QCOMPARE(numbers->minimumWidth(), 3 * 30 + 18);
    QCOMPARE(numbers->maximumWidth(), 3 * 30 + 18);
    bar.setItemCount(500);
    bar.refresh(0);
    QCOMPARE(numbers->maximumWidth(), 7 * 30 + 18);
    // Shrinking the list brings the current page back into range.
    bar.setCurrentPage(40);
    QCOMPARE(bar.currentPage(), 40);
    bar.setItemCount(45);
    // 500 items made 50 pages, so index 40 was valid. 45 items make 5 pages, and refresh() has to
    // bring 40 down to the last index, 4.
    bar.refresh(bar.currentPage());
    QCOMPARE(bar.currentPage(), 4);
    QCOMPARE(bar.pageCount(), 5);
}

QTEST_MAIN(TestPaginationWidget)
#include "tst_paginationwidget.moc"

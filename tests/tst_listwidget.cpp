/*
 * Checks the tiles of the software list: how many videos each one counts, when it hides, how its
 * picture and title are drawn and how the dark veil follows the pointer. The courses reach the
 * tiles through the static setPurchases(), and refreshCounts() makes a list count again. What a
 * tile looks like is read from the pixels of its icon. Most tests use a picture already in the
 * cache, so it is drawn without a server; one test downloads from a small local server. init()
 * rebuilds the cache and empties the shared courses before each test.
 */
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QtTest/QtTest>
#include "ZMVListWidget.h"
#include "ZMVListWidgetItem.h"
#include "MiniHttpServer.h"
#include "ZMVPaths.h"

namespace {
const QString defaultPicture = QStringLiteral(":/ZMVMainWindow/Resources/defaut.jpg");

// An empty path stands for a video that is not downloaded. Other paths need not exist, because
// tiles count by path and hidden flag: "/v/missing-on-disk.zel" is counted like the rest.
ZMVVideoFile video(quint32 fileId, const QString &path, bool hidden = false)
{
    ZMVVideoFile v;
    v.fileId = fileId;
    v.ZMVPath = path;
    v.hidden = hidden;
    return v;
}

ZMVPurchase course(quint32 id, QList<quint32> softwares, QList<ZMVVideoFile> videos)
{
    ZMVPurchase c;
    c.id = id;
    c.softwareIDs = softwares;
    for (const ZMVVideoFile &v : videos)
        c.files.insert(qint32(v.fileId), v);
    return c;
}

// The library used by most tests: software 10 has 3 downloaded visible videos
// over two courses, 20 has 1, 30 only hidden or missing files, 40 no course.
QMap<qint32, ZMVPurchase> library()
{
    QMap<qint32, ZMVPurchase> courses;
    // Software 10 gets 11 from this course and 21 and 22 from the next, while 20 shares only 11.
    // Video 12 is hidden and 13 has no path.
    courses.insert(1, course(1, {10, 20}, {video(11, "/v/a.zel"), video(12, "/v/b.zel", true), video(13, "")}));
    courses.insert(2, course(2, {10}, {video(21, "/v/d.zel"), video(22, "/v/missing-on-disk.zel")}));
    courses.insert(3, course(3, {30}, {video(31, "/v/e.zel", true), video(32, "")}));
    return courses;
}

// 102 x 127 is the whole tile: a picture of 100 x 100 inside a frame one pixel wide, with the
// title area from y = 102 down. The fixed format lets whole images be compared with ==.
QImage picture(const QListWidgetItem *item)
{
    return item->icon().pixmap(QSize(102, 127)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Puts a picture where a tile looks before it downloads. The cache file is named after the last
// part of the address, so ".../any/path/red.png" finds red.png.
void writePicture(const QString &name, const QColor &color)
{
    QDir().mkpath(cacheFolder());
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(cacheFolder() + "/" + name, "PNG"));
}

// Rows of the title area holding white text pixels.
int titleHeight(const QImage &image)
{
    // A row counts as soon as one pixel has alpha and all colours above 200, which leaves out
    // faint edges of the letters. With the first such row at 110 and the last at 118 the height is
    // 118 - 110 + 1 = 9; without text it is 0.
    int top = -1, bottom = -1;
    for (int y = 102; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

bool isVeiled(const QListWidgetItem *item)
{
    // Above the centred count text, which any font may draw across the middle.
    const QColor inside = picture(item).pixelColor(50, 15);
    // Works for the red and blue test pictures, where one channel is at 255 as long as no veil
    // lies over them.
    return inside.red() < 60 && inside.green() < 60 && inside.blue() < 60;
}

void moveMouse(ZMVListWidget &list, const QPoint &pos)
{
    // Goes to the viewport because a list gets its mouse events there and visualItemRect() uses
    // its coordinates. sendEvent() returns after delivery, so the effect can be checked at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), list.viewport()->mapToGlobal(QPointF(pos)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
}
}

// The courses and the hovered tile are static and shared by all tiles, across lists and tests.
// Each test owns its list, which deletes its tiles when it goes out of scope.
class TestListWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void countsConsumeTheSharedCourses();
    void hoverTextAndHiddenTiles_data();
    void hoverTextAndHiddenTiles();
    void tileHiddenAtZeroShownAgain();
    void titleSize_data();
    void titleSize();
    void pictureFromCacheOrDefault();
    void hoverFollowsThePointer();
    void thumbnailDownloadedOnce();
};

void TestListWidget::thumbnailDownloadedOnce()
{
    QImage blue(60, 60, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "PNG");
    MiniHttpResponse slow = MiniHttpResponse::text(200, bytes, "image/png");
    // Sent in pieces of 100 bytes, 20 ms apart, so that the download is still under way when the
    // recount below happens.
    slow.pieceSize = 100;
    slow.pieceDelayMs = 20;

    MiniHttpServer server;
    server.setResponse("/soft/blue.png", slow);
    QVERIFY(server.start());

    ZMVListWidget list;
    ZMVListWidgetItem::setPurchases(library());
    auto *tile = new ZMVListWidgetItem("Downloaded", 10, &list);
    tile->setImageUrl(server.url("/soft/blue.png"));
    // A recount while the picture is on its way does not start a second download.
    ZMVListWidgetItem::setPurchases(library());
    list.refreshCounts();
    QCOMPARE(tile->count(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(picture(tile).pixelColor(50, 50), QColor(Qt::blue), 5000);
    QCOMPARE(server.requestCount(), 1);
    tile->setHovered();
    QVERIFY(isVeiled(tile));

    // A failed download leaves the default icon; with no pictures drawn the tile
    // is not hidden, even at count 0.
    auto *failed = new ZMVListWidgetItem("Failed", 40, &list);
    failed->setImageUrl(server.url("/soft/missing.png"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 2, 5000);
    // The request count shows only that the request arrived; the wait gives the tile time to deal
    // with the answer before its icon is checked.
    QTest::qWait(50);
    const QImage defaultIcon = QIcon(defaultPicture).pixmap(QSize(102, 127)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture(failed), defaultIcon);
    QVERIFY(!failed->isHidden());
    // An error answer must leave no file behind, as the tile would later take it for the cached
    // picture.
    QVERIFY(!QFile::exists(cacheFolder() + "/missing.png"));
}

void TestListWidget::init()
{
    // Removes what earlier tests or runs have cached. writePicture() creates the folder again and
    // so has to come after it.
    QDir(cacheFolder()).removeRecursively();
    writePicture("red.png", Qt::red);
    ZMVListWidgetItem::setPurchases({});
}

void TestListWidget::countsConsumeTheSharedCourses()
{
    ZMVListWidget list;
    auto *a = new ZMVListWidgetItem("Alpha", 10, &list);
    auto *b = new ZMVListWidgetItem("Beta", 20, &list);
    auto *c = new ZMVListWidgetItem("Gamma", 30, &list);
    auto *d = new ZMVListWidgetItem("Delta", 40, &list);

    ZMVListWidgetItem::setPurchases(library());
    list.refreshCounts();
    QCOMPARE(a->count(), 3);
    QCOMPARE(b->count(), 1);
    QCOMPARE(c->count(), 0);
    QCOMPARE(d->count(), 0);

    // Counting again with the same courses changes nothing (a second walk would
    // find them consumed and give 0).
    list.refreshCounts();
    QCOMPARE(a->count(), 3);
    QCOMPARE(b->count(), 1);

    // New courses: new counts.
    auto courses = library();
    // Video 23 joins course 2, which belongs to software 10 alone: Alpha goes from 3 to 4 and Beta
    // stays at 1.
    courses[2].files[23] = video(23, "/v/f.zel");
    ZMVListWidgetItem::setPurchases(courses);
    list.refreshCounts();
    QCOMPARE(a->count(), 4);
    QCOMPARE(b->count(), 1);
}

void TestListWidget::hoverTextAndHiddenTiles_data()
{
    QTest::addColumn<uint>("software");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("three videos") << 10u << false;
    QTest::newRow("one video") << 20u << false;
    QTest::newRow("hidden or missing files only") << 30u << true;
    QTest::newRow("no course") << 40u << true;
}

void TestListWidget::hoverTextAndHiddenTiles()
{
    QFETCH(uint, software);
    QFETCH(bool, hidden);
    ZMVListWidget list;
    ZMVListWidgetItem::setPurchases(library());
    auto *tile = new ZMVListWidgetItem("Soft", software, &list);
    // Nothing needs to listen at this address: red.png is in the cache, and the tile is drawn
    // before the call returns.
    tile->setImageUrl("http://127.0.0.1:9/img/red.png");
    // Checked after the picture is set, since a tile without a drawn picture stays visible even at
    // count 0, see thumbnailDownloadedOnce().
    QCOMPARE(tile->isHidden(), hidden);
    QVERIFY(!isVeiled(tile));
    tile->setHovered();
    QVERIFY(isVeiled(tile));
}

void TestListWidget::tileHiddenAtZeroShownAgain()
{
    ZMVListWidget list;
    auto courses = library();
    ZMVListWidgetItem::setPurchases(courses);
    auto *tile = new ZMVListWidgetItem("Gamma", 30, &list);
    tile->setImageUrl("http://127.0.0.1:9/img/red.png");
    QCOMPARE(tile->count(), 0);
    QVERIFY(tile->isHidden());

    // Changing the local map does not touch the tile; the map has to be handed over again and the
    // list recounted. Gamma goes from 0 to 1 here and back to 0 once the video is hidden.
    courses[3].files[32] = video(32, "/v/now-downloaded.zel");
    ZMVListWidgetItem::setPurchases(courses);
    list.refreshCounts();
    QCOMPARE(tile->count(), 1);
    QVERIFY(!tile->isHidden());

    courses[3].files[32].hidden = true;
    ZMVListWidgetItem::setPurchases(courses);
    list.refreshCounts();
    QCOMPARE(tile->count(), 0);
    QVERIFY(tile->isHidden());
}

void TestListWidget::titleSize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("small");
    // 15 characters is the longest title in the normal size, 16 the first in the smaller one.
    QTest::newRow("15 characters") << "ABCDEFGHIKLMNOP" << false;
    QTest::newRow("16 characters") << "ABCDEFGHIKLMNOPR" << true;
    QTest::newRow("short") << "ABC" << false;
}

void TestListWidget::titleSize()
{
    QFETCH(QString, title);
    QFETCH(bool, small);
    ZMVListWidget list;
    auto *tile = new ZMVListWidgetItem(title, 10, &list);
    // A short title gives the height of the normal size on this machine, as a fixed number of
    // pixels would depend on the font. The titles are capitals without J and Q, which reach below
    // the line in some fonts.
    auto *reference9 = new ZMVListWidgetItem("ABCDE", 10, &list);
    tile->setImageUrl("http://127.0.0.1:9/red.png");
    reference9->setImageUrl("http://127.0.0.1:9/red.png");
    const int height = titleHeight(picture(tile));
    const int height9 = titleHeight(picture(reference9));
    // Without this, two empty title areas would both give 0 and pass as equal.
    QVERIFY(height > 0);
    if (small)
        QVERIFY2(height < height9, qPrintable(QString("%1 vs %2").arg(height).arg(height9)));
    else
        QCOMPARE(height, height9);
}

void TestListWidget::pictureFromCacheOrDefault()
{
    ZMVListWidget list;
    ZMVListWidgetItem::setPurchases(library());
    auto *cached = new ZMVListWidgetItem("Cached", 10, &list);
    cached->setImageUrl("http://127.0.0.1:9/any/path/red.png");
    const QImage image = picture(cached);
    QCOMPARE(image.size(), QSize(102, 127));
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));
    // The first pixel inside the frame: the picture covers 1 to 100 in both directions.
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(50, 0), QColor(52, 52, 52));   // the frame
    QCOMPARE(image.pixelColor(0, 50), QColor(52, 52, 52));
    QCOMPARE(image.pixelColor(101, 101).alpha(), 255);       // softened corner
    QVERIFY(image.pixelColor(101, 101) != QColor(52, 52, 52));

    // A cached file that is no picture gives a tile drawn from the default picture.
    QFile broken(cacheFolder() + "/broken.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("garbage");
    broken.close();
    auto *fallback = new ZMVListWidgetItem("Broken", 10, &list);
    fallback->setImageUrl("http://127.0.0.1:9/broken.png");
    // Scaled to the size used in the tile. The frame shifts the picture by one pixel, so (50, 50)
    // in the tile is (49, 49) here.
    const QImage expected = QPixmap(defaultPicture).scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
    QCOMPARE(picture(fallback).pixelColor(50, 50), expected.pixelColor(49, 49));

    // An address without a usable file name: drawn from the default picture, nothing cached.
    auto *unnamed = new ZMVListWidgetItem("Unnamed", 10, &list);
    // The last part of this address is "..", a directory and not a file name.
    unnamed->setImageUrl("http://127.0.0.1:9/img/..");
    QCOMPARE(picture(unnamed).pixelColor(50, 50), expected.pixelColor(49, 49));
    QCOMPARE(picture(unnamed).size(), QSize(102, 127));
}

void TestListWidget::hoverFollowsThePointer()
{
    ZMVListWidget list;
    list.resize(600, 400);
    list.setMouseTracking(true);
    ZMVListWidgetItem::setPurchases(library());
    auto *first = new ZMVListWidgetItem("First", 10, &list);
    auto *second = new ZMVListWidgetItem("Second", 20, &list);
    first->setImageUrl("http://127.0.0.1:9/red.png");
    second->setImageUrl("http://127.0.0.1:9/red.png");
    list.show();
    // The tile rectangles below are of use only once the list has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QRect firstRect = list.visualItemRect(first);
    const QRect secondRect = list.visualItemRect(second);
    QVERIFY(!firstRect.intersects(secondRect));

    moveMouse(list, firstRect.center());
    QVERIFY(isVeiled(first));
    QCOMPARE(list.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(ZMVListWidgetItem::hoveredTile(), first);

    moveMouse(list, secondRect.center());
    QVERIFY(!isVeiled(first));
    QVERIFY(isVeiled(second));

    // Near the lower right corner of the 600 x 400 list, where the two tiles do not reach.
    moveMouse(list, QPoint(590, 390));
    QVERIFY(!isVeiled(second));
    QCOMPARE(list.cursor().shape(), Qt::ArrowCursor);

    // A destroyed tile is no longer the hovered one.
    second->setHovered();
    // Deleting the item also takes it out of the list. The shared pointer to the hovered tile must
    // be reset with it, or the next hover would touch a deleted object.
    delete second;
    QCOMPARE(ZMVListWidgetItem::hoveredTile(), nullptr);
    // Must do no harm when no tile is hovered, and hovering has to work again afterwards.
    ZMVListWidgetItem::clearHover();
    first->setHovered();
    QVERIFY(isVeiled(first));
}

QTEST_MAIN(TestListWidget)
#include "tst_listwidget.moc"

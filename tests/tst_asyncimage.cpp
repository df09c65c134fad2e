/*
 * Checks how an image button gets its picture: from the cache folder, by download into that
 * folder, or from the built-in default picture. The cache file is named after the last segment of
 * the address, so a case either writes that file beforehand or lets a server answer, then calls
 * setUrl and looks at the icon, the folder and the server's request count. The cache folder is the
 * state the cases share; init() empties it before each case and each data row. One further case
 * covers the hover icons of ZMVButton.
 */
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>
#include "ZMVAsyncImage.h"
#include "ZMVButton.h"
#include "LocalStoreProcess.h"
#include "MiniHttpServer.h"
#include "ZMVPaths.h"

namespace {
const QString defaultPicture = QStringLiteral(":/ZMVMainWindow/Resources/defaut.jpg");

// A button without an icon gives a null image, which some cases poll for to see a first picture
// arrive. The fixed format matters because QCOMPARE on two images compares their formats as well
// as their pixels.
QImage iconImage(const QPushButton &button)
{
    return button.icon().pixmap(button.iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage scaledDefault(const QSize &size)
{
    // Ratio and smoothing have to match what the button does, because the results are compared
    // pixel by pixel.
    return QPixmap(defaultPicture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .toImage().convertToFormat(QImage::Format_ARGB32);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes and flushes when it goes out of scope, so the bytes are on disk by the time
    // the caller goes on.
    file.write(bytes);
}

// The same colour and size give the same bytes on each call, which lets a case compare a cached
// file with a fresh pngOf().
QByteArray pngOf(const QColor &color, const QSize &size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves traces a test can read: the size of the picture it was given, a green 4 x 4 square in the
// top left corner, and a flag set on destruction.
struct TagPlugin : ZMVAsyncImage::DrawingPlugin
{
    explicit TagPlugin(bool *destroyed) : destroyed(destroyed) {}
    ~TagPlugin() override { *destroyed = true; }
    void draw(QPixmap &picture) override
    {
        size = picture.size();
        QPainter painter(&picture);
        painter.fillRect(0, 0, 4, 4, Qt::green);
    }
    // Belongs to the test and must outlive the plugin, because the destructor writes through it.
    bool *destroyed;
    QSize size;
};
}

// QtTest runs the private slots in the order of their declaration; a slot whose name ends in _data
// supplies the rows for the slot named without it.
class TestAsyncImage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cachedPictureIsShownScaled();
    void unreadableCacheFileGivesDefaultAndIsDeleted_data();
    void unreadableCacheFileGivesDefaultAndIsDeleted();
    void addressWithoutUsableFileName_data();
    void addressWithoutUsableFileName();
    void pluginPaintsOverAndIsOwned();
    void buttonSwapsIconsOnHover();
    void downloadedIntoCacheThenReused();
    void failedDownloadKeepsPictureAndCachesNothing_data();
    void failedDownloadKeepsPictureAndCachesNothing();
    void concurrentDownloadsOfOneName();
    void imagesOfTheLocalStore();
};

namespace {
QStringList cacheEntries()
{
    // Hidden files count too, so a leftover with a dot name would show up. Sorting by name keeps
    // the list comparable with a literal one.
    return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool centreIs(const QPushButton &button, const QColor &color)
{
    // Gives false while there is no icon, so it can be polled during a download.
    const QImage image = iconImage(button);
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == color;
}

MiniHttpResponse png(const QColor &color)
{
    MiniHttpResponse response = MiniHttpResponse::text(200, pngOf(color), "image/png");
    return response;
}
}

void TestAsyncImage::downloadedIntoCacheThenReused()
{
    MiniHttpServer server;
    server.setResponse("/thumbs/course-17.png", png(Qt::blue));
    QVERIFY(server.start());

    ZMVAsyncImage image;
    image.setIconSize(QSize(90, 60));
    image.setUrl(server.url("/thumbs/course-17.png"));
    // The download makes progress in the event loop, which this macro keeps running while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(centreIs(image, Qt::blue), 5000);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(cacheEntries(), QStringList{"course-17.png"});
    QFile cached(cacheFolder() + "/course-17.png");
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), pngOf(Qt::blue));

    // Shown again from the cache: no second request.
    ZMVAsyncImage again;
    again.setIconSize(QSize(30, 30));
    again.setUrl(server.url("/thumbs/course-17.png"));
    // Checked without waiting: a cached picture has to be there when setUrl returns.
    QVERIFY(centreIs(again, Qt::blue));
    // Gives an unwanted request time to arrive before the count is read.
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), 1);
}

void TestAsyncImage::failedDownloadKeepsPictureAndCachesNothing_data()
{
    QTest::addColumn<MiniHttpResponse>("response");
    QTest::newRow("not found") << MiniHttpResponse::text(404, "<html>missing</html>", "text/html");
    MiniHttpResponse cut = png(Qt::blue);
    // A complete PNG takes more than 40 bytes, so the picture cannot be whole.
    cut.cutAfter = 40;
    QTest::newRow("connection closed mid-body") << cut;
    QTest::newRow("redirect") << MiniHttpResponse::redirect(302, "/elsewhere.png");
}

void TestAsyncImage::failedDownloadKeepsPictureAndCachesNothing()
{
    QFETCH(MiniHttpResponse, response);
    MiniHttpServer server;
    server.setResponse("/thumbs/broken.png", response);
    QVERIFY(server.start());
    // red.png is in the cache before the button asks for it, so showing it costs no request and
    // the count below belongs to broken.png alone.
    writeFile(cacheFolder() + "/red.png", pngOf(Qt::red));

    ZMVAsyncImage image;
    image.setIconSize(QSize(40, 40));
    image.setUrl(server.url("/thumbs/red.png"));
    QVERIFY(centreIs(image, Qt::red));
    image.setUrl(server.url("/thumbs/broken.png"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
    // Polled, so that a file a running download may keep in the folder has time to go. The second
    // check, after the pause, catches one that comes late.
    QTRY_COMPARE_WITH_TIMEOUT(cacheEntries(), QStringList{"red.png"}, 5000);
    QTest::qWait(50);
    QVERIFY(centreIs(image, Qt::red)); // the button keeps what it showed
    QCOMPARE(cacheEntries(), QStringList{"red.png"});

    // Nothing was kept, so the next display asks again.
    ZMVAsyncImage retry;
    retry.setUrl(server.url("/thumbs/broken.png"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 2, 5000);
}

void TestAsyncImage::concurrentDownloadsOfOneName()
{
    // Two addresses share the last segment; both answer slowly so that the
    // downloads overlap. Neither may spoil the other's file.
    MiniHttpServer server;
    MiniHttpResponse first = png(Qt::blue);
    // The pauses differ, 20 ms here against 30 ms for the second address, so the two answers do
    // not keep the same pace.
    first.pieceSize = 64;
    first.pieceDelayMs = 20;
    MiniHttpResponse second = png(Qt::green);
    second.pieceSize = 64;
    second.pieceDelayMs = 30;
    server.setResponse("/a/shared.png", first);
    server.setResponse("/b/shared.png", second);
    QVERIFY(server.start());

    ZMVAsyncImage one, two, three;
    for (ZMVAsyncImage *image : {&one, &two, &three})
        image->setIconSize(QSize(20, 20));
    one.setUrl(server.url("/a/shared.png"));
    two.setUrl(server.url("/b/shared.png"));
    three.setUrl(server.url("/a/shared.png"));
    // While they run, the cache holds no file of that name.
    QVERIFY(!QFile::exists(cacheFolder() + "/shared.png"));

    // A button has no icon until its download has ended; the long limit leaves room for the slow
    // pieces.
    QTRY_VERIFY_WITH_TIMEOUT(!iconImage(one).isNull() && !iconImage(two).isNull() && !iconImage(three).isNull(), 10000);
    QCOMPARE(cacheEntries(), QStringList{"shared.png"});
    QPixmap cached(cacheFolder() + "/shared.png");
    QVERIFY(!cached.isNull());
    for (ZMVAsyncImage *image : {&one, &two, &three}) {
        // Which colour a button shows depends on the order in which the downloads finish, so
        // either passes. The next check rules out the default picture, the sign of a file that
        // could not be read.
        QVERIFY(centreIs(*image, Qt::blue) || centreIs(*image, Qt::green));
        QVERIFY(iconImage(*image) != scaledDefault(QSize(20, 20)));
    }
}


// QtTest calls this before each test function and each data row. A file left by an earlier case
// would be taken for a cached picture, and the expected request would never be made.
void TestAsyncImage::init()
{
    QDir(cacheFolder()).removeRecursively();
    QDir().mkpath(cacheFolder());
}

void TestAsyncImage::cachedPictureIsShownScaled()
{
    writeFile(cacheFolder() + "/red.png", pngOf(Qt::red));
    ZMVAsyncImage image;
    image.setText("placeholder");
    image.setIconSize(QSize(120, 80));
    // No server is started in this case, so the picture has to come from the file just written.
    image.setUrl("http://127.0.0.1:9/thumbs/red.png");
    QCOMPARE(image.text(), QString());
    const QImage shown = iconImage(image);
    QCOMPARE(shown.size(), QSize(120, 80));
    // The last pixel of 120 x 80. The source is 40 x 30, so scaling that kept its ratio would give
    // about 107 x 80 and not reach this point.
    QCOMPARE(shown.pixelColor(119, 79), QColor(Qt::red));
    QCOMPARE(image.iconSize(), QSize(120, 80));
    // The same last segment under another address shares the cached file.
    ZMVAsyncImage other;
    other.setIconSize(QSize(10, 10));
    other.setUrl("http://127.0.0.1:9/elsewhere/red.png");
    QCOMPARE(iconImage(other).pixelColor(5, 5), QColor(Qt::red));
}

void TestAsyncImage::unreadableCacheFileGivesDefaultAndIsDeleted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a picture") << QByteArray("<html>Not found</html>");
    QTest::newRow("empty") << QByteArray();
    // Begins like a real PNG, so a look at the first bytes would not reveal that it cannot be
    // decoded.
    QTest::newRow("cut short") << pngOf(Qt::blue).left(60);
}

void TestAsyncImage::unreadableCacheFileGivesDefaultAndIsDeleted()
{
    QFETCH(QByteArray, content);
    const QString path = cacheFolder() + "/broken.png";
    writeFile(path, content);
    ZMVAsyncImage image;
    image.setIconSize(QSize(64, 48));
    image.setUrl("http://127.0.0.1:9/broken.png");
    QCOMPARE(iconImage(image), scaledDefault(QSize(64, 48)));
    // Removing the file is what lets a later display download it afresh; left in place, it would
    // give the default picture each time.
    QVERIFY(!QFile::exists(path));
}

void TestAsyncImage::addressWithoutUsableFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("ends with a slash") << "http://127.0.0.1:9/images/";
    // Taken as file names, "." and ".." would mean the cache folder itself and its parent, so
    // cacheFileName() must give an empty name for them.
    QTest::newRow("dot") << "http://127.0.0.1:9/images/.";
    QTest::newRow("dot dot") << "http://127.0.0.1:9/images/..";
    QTest::newRow("empty") << "";
}

void TestAsyncImage::addressWithoutUsableFileName()
{
    QFETCH(QString, url);
    writeFile(cacheFolder() + "/kept.png", pngOf(Qt::red));
    ZMVAsyncImage image;
    image.setIconSize(QSize(30, 30));
    image.setUrl(url);
    QCOMPARE(iconImage(image), scaledDefault(QSize(30, 30)));
    // Neither the cache folder nor its parent is touched, and nothing is downloaded into it.
    QVERIFY(QFileInfo(cacheFolder()).isDir());
    QCOMPARE(QDir(cacheFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"kept.png"});
    QCOMPARE(ZMVAsyncImage::cacheFileName(url), QString());
}

void TestAsyncImage::pluginPaintsOverAndIsOwned()
{
    writeFile(cacheFolder() + "/red.png", pngOf(Qt::red));
    bool destroyed = false;
    {
        ZMVAsyncImage image;
        // The button takes ownership in setDrawingPlugin, so the plugin may be read only while the
        // button lives. The inner block ends that life before the flag is checked.
        auto *plugin = new TagPlugin(&destroyed);
        image.setDrawingPlugin(plugin);
        image.setIconSize(QSize(50, 50));
        image.setUrl("http://127.0.0.1:9/red.png");
        QCOMPARE(plugin->size, QSize(50, 50)); // it paints on the scaled picture
        const QImage shown = iconImage(image);
        QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(shown.pixelColor(30, 30), QColor(Qt::red));
        QVERIFY(!destroyed);
    }
    QVERIFY(destroyed);
}

void TestAsyncImage::buttonSwapsIconsOnHover()
{
    QPixmap normal(8, 8), hover(8, 8);
    normal.fill(Qt::black);
    hover.fill(Qt::white);
    ZMVButton button;
    button.setIcons(QIcon(normal), QIcon(hover));
    // The key identifies the icon's data, so finding it again after the leave event shows that the
    // same icon is back, not one that looks alike.
    const qint64 normalKey = button.icon().cacheKey();

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers the event before it returns, so neither a real pointer nor a visible
    // window is needed.
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.icon().cacheKey(), normalKey);
    QCOMPARE(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::black));
}

void TestAsyncImage::imagesOfTheLocalStore()
{
    LocalStoreProcess store;
    QVERIFY(store.start());
    // Counts the recorded requests with exactly this path; each comparison adds 1 or 0.
    auto requestsFor = [&](const QString &path) {
        int count = 0;
        for (const QJsonValue &request : store.receivedRequests())
            count += request.toObject().value("path").toString() == path;
        return count;
    };
    const QString thumb = "/files/thumb/thumb1.jpg";
    QByteArray served;
    QCOMPARE(store.fetch(store.fileBaseUrl() + thumb, &served), 200);
    QImage expected;
    QVERIFY(expected.loadFromData(served));
    // The fetch above was recorded as well; without this the count after the download would be 2
    // instead of 1.
    QVERIFY(store.clearReceivedRequests());

    // Fetched into the cache and shown.
    ZMVAsyncImage image;
    // At the picture's own size scaling changes nothing, so the icon can be compared exactly with
    // the decoded bytes.
    image.setIconSize(expected.size());
    image.setUrl(store.fileBaseUrl() + thumb);
    QTRY_VERIFY_WITH_TIMEOUT(!iconImage(image).isNull(), 10000);
    QCOMPARE(iconImage(image), expected.convertToFormat(QImage::Format_ARGB32));
    QFile cached(cacheFolder() + "/thumb1.jpg");
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), served);
    QCOMPARE(requestsFor(thumb), 1);

    // Cached: shown at once, without a request.
    ZMVAsyncImage again;
    again.setIconSize(expected.size());
    again.setUrl(store.fileBaseUrl() + thumb);
    QCOMPARE(iconImage(again), expected.convertToFormat(QImage::Format_ARGB32));
    QTest::qWait(100);
    QCOMPARE(requestsFor(thumb), 1);

    // A transfer cut short leaves nothing in the cache; the button keeps its picture.
    QVERIFY(store.fileFault("/files/thumb/thumb2.jpg", "short"));
    image.setUrl(store.fileBaseUrl() + "/files/thumb/thumb2.jpg");
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/files/thumb/thumb2.jpg"), 1, 10000);
    // The count can reach 1 before the transfer has failed; the pause leaves time for the failure
    // to be handled.
    QTest::qWait(200);
    QCOMPARE(iconImage(image), expected.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(cacheEntries(), QStringList{"thumb1.jpg"});

    // A complete answer that is no picture: the default picture, and the file goes.
    ZMVAsyncImage notPicture;
    notPicture.setIconSize(QSize(32, 32));
    notPicture.setUrl(store.fileBaseUrl() + "/files/support/102.zip");
    // Polled, because here the default picture comes only after the download, once the received
    // bytes turn out not to decode.
    QTRY_COMPARE_WITH_TIMEOUT(iconImage(notPicture), scaledDefault(QSize(32, 32)), 10000);
    QCOMPARE(cacheEntries(), QStringList{"thumb1.jpg"});
}

QTEST_MAIN(TestAsyncImage)
#include "tst_asyncimage.moc"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QtTest/QtTest>
#include "ZMVAsyncImage.h"
#include "ZMVButton.h"
#include "ZMVPaths.h"

namespace {
const QString defaultPicture = QStringLiteral(":/ZMVMainWindow/Resources/defaut.jpg");

QImage iconImage(const QPushButton &button)
{
    return button.icon().pixmap(button.iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage scaledDefault(const QSize &size)
{
    return QPixmap(defaultPicture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .toImage().convertToFormat(QImage::Format_ARGB32);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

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
    bool *destroyed;
    QSize size;
};
}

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
};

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
    image.setUrl("http://127.0.0.1:9/thumbs/red.png");
    QCOMPARE(image.text(), QString());
    const QImage shown = iconImage(image);
    QCOMPARE(shown.size(), QSize(120, 80));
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
    QVERIFY(!QFile::exists(path));
}

void TestAsyncImage::addressWithoutUsableFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("ends with a slash") << "http://127.0.0.1:9/images/";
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
    const qint64 normalKey = button.icon().cacheKey();

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.icon().cacheKey(), normalKey);
    QCOMPARE(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::black));
}

QTEST_MAIN(TestAsyncImage)
#include "tst_asyncimage.moc"

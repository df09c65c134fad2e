/*
 * Checks how course, video, author and software records are filled, from JSON text and from
 * database rows. JSON literals pass through one helper into a variant map and then into fromMap.
 * The reply reader, which skips that map, is held to the same result by flattening both records
 * into text lists and comparing those. The row tests write their own data through a helper that
 * locks the database mutex per statement, then take the mutex themselves to read back. Teardown
 * ends the manager, then the pool's jobs, then the database, in that order.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>
#include "ZMVAuthor.h"
#include "ZMVDatabase.h"
#include "ZMVPurchase.h"
#include "ZMVPurchaseReplyReader.h"
#include "ZMVPurchaseVideoManager.h"
#include "ZMVSoftware.h"

namespace {
// Text that does not parse, or whose top level is not an object, gives an empty map. A typing slip
// in a literal therefore shows up as default field values, not as a parse error.
QVariantMap json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}

// Locks the database mutex for one statement and frees it on return, so the tests take that mutex
// themselves after their last call here. A failing QVERIFY marks the test as failed but leaves
// this helper alone, and the calling test runs on.
void execBound(const QString &sql, const QVariantList &values)
{
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QVERIFY(query.prepare(sql));
    // Positions count from 0, so the values must come in the order of the question marks in the
    // statement.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    QVERIFY2(query.exec(), qPrintable(sql));
}
}

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the slot of the same name, and cleanupTestCase runs after the last test.
class TestSyncRecords : public QObject
{
    Q_OBJECT
private slots:
    void courseFromJson();
    void reductionAndRating_data();
    void reductionAndRating();
    void videoExpiryFromJson();
    void wrongTypesReadAsDefaults();
    void readerReadsLikeFromMap_data();
    void readerReadsLikeFromMap();
    void longReplyReadInEveryForm();
    void compactTextKeepsEveryText_data();
    void compactTextKeepsEveryText();
    void idJoins();
    void singleVideoCopyAndTests();
    void authorAndSoftwareFromJson_data();
    void authorAndSoftwareFromJson();
    void storedDates();
    void courseFromRow();
    void softwareSubscriptionFromRow();
    void cleanupTestCase();
};

void TestSyncRecords::courseFromJson()
{
    // The files are listed as 30, 7, 12 so that list order and key order differ; with sorted ids
    // the checks on the order field would prove nothing.
    const QVariantMap map = json(R"({"id": 42, "pack": 3, "title": " Blender \u0092 ", "fid": 9,
        "descr": "d", "date": "2024-03-05 10:20:30", "purchaseDate": "2025-01-02 03:04:05",
        "nbComments": 4, "sales": 8, "price": 60, "duration": 3600, "end_ts": 1700000000,
        "categories": "3D", "softwares": "Blender", "thumbnail": "t", "largeThumbnail": "l",
        "smallThumbnail": "s", "url": "u", "preview_uri": "p", "attachmentURL": "a",
        "width": -1, "height": 720, "auteurIDs": [5, "6"], "softwareIDs": [12, 7, 30],
        "files": [{"fileId": 30, "title": "third", "expiryDate": "2030-01-01 00:00:00", "last_update": 77},
                  {"fileId": 7, "title": "first", "n_chapter": 2, "t_chapter": "Intro"},
                  {"fileId": 12, "title": "second"}]})");
    ZMVPurchase course;
    // Set before the fill because the JSON has no such key: the later check shows that fromMap
    // resets the flag instead of leaving it.
    course.commented = true;
    course.fromMap(map);

    QCOMPARE(course.id, 42u);
    QCOMPARE(course.pack, 3u);
    // Titles from the service stay exactly as sent.
    QCOMPARE(course.title, QString::fromUtf8(" Blender \u0092 "));
    QCOMPARE(course.courseTitle, course.title);
    QCOMPARE(course.date, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    QCOMPARE(course.purchaseDate, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(course.width, -1);
    QCOMPARE(course.end_ts, 1700000000u);
    QCOMPARE(course.preview_uri, QStringLiteral("p"));
    QVERIFY(!course.commented);
    // The second id arrives as the text "6" and is still read as the number 6.
    QCOMPARE(course.auteurIDs, (QList<quint32>{5, 6}));
    QCOMPARE(course.softwareIDs, (QList<quint32>{12, 7, 30}));

    // The map iterates by file id; the order field keeps the list order.
    QCOMPARE(course.files.keys(), (QList<qint32>{7, 12, 30}));
    QCOMPARE(course.files.value(30).order, 0);
    QCOMPARE(course.files.value(7).order, 1);
    QCOMPARE(course.files.value(12).order, 2);
    // values() comes in key order, 7, 12, 30. Sorting by the order field gives 30, 7, 12, so
    // "third" is at the front and "second" at the end.
    QList<ZMVVideoFile> videos = course.files.values();
    std::sort(videos.begin(), videos.end(), ZMVVideoFile::orderLessThan);
    QCOMPARE(videos.at(0).title, QStringLiteral("third"));
    QCOMPARE(videos.at(2).title, QStringLiteral("second"));
    QCOMPARE(course.files.value(30).last_update, 77u);
    // The entry for file 7 has no last_update, and a missing number reads as 0.
    QCOMPARE(course.files.value(7).last_update, 0u);
    QCOMPARE(course.files.value(7).t_chapter, QStringLiteral("Intro"));
    QCOMPARE(course.files.value(7).n_chapter, 2);
    QCOMPARE(joinFileIds(course.files), QStringLiteral("7;12;30"));

    // A second fill replaces the videos, and a repeated file id keeps the later element.
    course.fromMap(json(R"({"id": 42, "files": [{"fileId": 5, "title": "a"}, {"fileId": 5, "title": "b"}]})"));
    QCOMPARE(course.files.size(), 1);
    QCOMPARE(course.files.value(5).title, QStringLiteral("b"));
    // The order is the position in the JSON list, not a count of stored videos: the second element
    // for id 5 sits at index 1, although the map ends with one entry.
    QCOMPARE(course.files.value(5).order, 1);
}

void TestSyncRecords::reductionAndRating_data()
{
    // QTEST compares a field with the column of the given name and needs the same type on both
    // sides, hence uint columns for the unsigned fields.
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<uint>("price");
    QTest::addColumn<uint>("previousPrice");
    QTest::addColumn<uint>("stars");
    // A happy_price turns the ordinary price into the previous one: price becomes 40 and
    // previousPrice 60, while the 99 sent under previousPrice is dropped.
    QTest::newRow("reduced") << QByteArray(R"({"price": 60, "happy_price": 40, "previousPrice": 99})") << 40u << 60u << 0u;
    QTest::newRow("not reduced ignores previousPrice") << QByteArray(R"({"price": 60, "previousPrice": 99})") << 60u << 0u << 0u;
    QTest::newRow("rating wins over nbStars") << QByteArray(R"({"nbStars": 3, "rating": 5})") << 0u << 0u << 5u;
    QTest::newRow("nbStars alone") << QByteArray(R"({"nbStars": 3})") << 0u << 0u << 3u;
}

void TestSyncRecords::reductionAndRating()
{
    QFETCH(QByteArray, object);
    ZMVPurchase course;
    course.fromMap(json(object.constData()));
    QTEST(course.price, "price");
    QTEST(course.previousPrice, "previousPrice");
    QTEST(course.nbStars, "stars");
}

void TestSyncRecords::videoExpiryFromJson()
{
    // The expiry has distinct readings. A missing key means no expiry and is stored as 0; an empty
    // or unreadable text gives a null date, which does not count as "no expiry".
    ZMVVideoFile video;
    // These four values are set first so that the fill can be seen to keep two of them and clear
    // the other two.
    video.ZMVPath = QStringLiteral("/kept");
    video.order = 4;
    video.alreadySeen = 50;
    video.hidden = true;
    video.fromMap(json(R"({"fileId": 1})"));
    QVERIFY(video.hasNoExpiry());
    QCOMPARE(dateToStored(video.expiryDate), 0u);
    // A fill leaves the path and the order to the caller and resets the local state.
    QCOMPARE(video.ZMVPath, QStringLiteral("/kept"));
    QCOMPARE(video.order, 4);
    QCOMPARE(video.alreadySeen, 0u);
    QVERIFY(!video.hidden);

    video.fromMap(json(R"({"fileId": 1, "expiryDate": ""})"));
    QVERIFY(video.expiryDate.isNull());
    QVERIFY(!video.hasNoExpiry());
    // 4294967295 is the largest 32-bit unsigned value. It marks a null date in storage, which
    // leaves 0 free for "no expiry".
    QCOMPARE(dateToStored(video.expiryDate), 4294967295u);

    // The day/month/year form is not accepted, so the text ends as a null date just like the empty
    // one.
    video.fromMap(json(R"({"fileId": 1, "expiryDate": "31/12/2030"})"));
    QVERIFY(video.expiryDate.isNull());
}

void TestSyncRecords::wrongTypesReadAsDefaults()
{
    ZMVPurchase course;
    // The number 3 and the text "text" both end up under file id 0 and share one entry, while the
    // real object keeps id 8. The date is a number instead of a text and reads as null.
    course.fromMap(json(R"({"id": "x", "price": {"a": 1}, "title": [1, 2], "auteurIDs": {"a": 5},
                           "files": [3, "text", {"fileId": 8}], "date": 12})"));
    QCOMPARE(course.id, 0u);
    QCOMPARE(course.price, 0u);
    QVERIFY(course.title.isEmpty());
    QVERIFY(course.auteurIDs.isEmpty());
    QVERIFY(course.date.isNull());
    // Elements that are not objects give empty videos under file id 0.
    QVERIFY(course.files.contains(8));
    QVERIFY(course.files.contains(0));
}

// Every field of a course, for comparing two readings of the same object.
static QStringList fields(const ZMVPurchase &c)
{
    // Holds values that come from JSON. Local state such as commented, ZMVPath, alreadySeen and
    // hidden is left out, so a difference there does not show in a comparison.
    QStringList out{QString::number(c.id), QString::number(c.pack), c.title, QString::number(c.fid), c.descr,
                    c.date.toString(Qt::ISODate), QString::number(c.previousPrice), QString::number(c.nbComments),
                    QString::number(c.nbStars), QString::number(c.price), c.categories, c.softwares, c.thumbnail,
                    c.largeThumbnail, c.smallThumbnail, c.url, QString::number(c.duration), joinIds(c.auteurIDs),
                    c.attachmentURL, joinIds(c.softwareIDs), c.purchaseDate.toString(Qt::ISODate), c.preview_uri,
                    QString::number(c.sales), QString::number(c.end_ts), QString::number(c.width),
                    QString::number(c.height), c.courseTitle};
    // Videos are appended in key order. The first four arg calls fill %1 to %4, the three-text
    // call fills %5 to %7, and the last two fill %8 and %9. An invalid expiry is written as -1, so
    // it cannot be confused with second 0.
    for (const ZMVVideoFile &v : c.files)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9").arg(v.fileId).arg(v.zel).arg(v.id).arg(v.duration)
                   .arg(QString::number(v.expiryDate.isValid() ? v.expiryDate.toSecsSinceEpoch() : -1), v.title,
                        v.largeThumbnail + v.smallThumbnail + v.thumbnail + v.zel_url)
                   .arg(v.last_update).arg(v.order)
            << QStringLiteral("%1|%2|%3|%4").arg(v.n_chapter).arg(v.t_chapter).arg(v.width).arg(v.height);
    return out;
}

// The reply reader takes each course straight from its JSON; it must read
// exactly what fromMap reads from the same object, odd values included.
void TestSyncRecords::readerReadsLikeFromMap_data()
{
    QTest::addColumn<QByteArray>("object");
    // Carries rating beside nbStars and happy_price beside price, so the precedence between those
    // keys is compared too. Its videos cover a given expiry, a missing one and an empty one.
    QTest::newRow("complete") << QByteArray(R"({"id": 4, "pack": 2, "title": "T", "fid": 9, "descr": "d",
        "date": "2024-01-02 03:04:05", "nbComments": 3, "nbStars": 2, "rating": 5, "price": 60, "happy_price": 40,
        "sales": 8, "duration": 90, "end_ts": 1700000000, "categories": "c", "softwares": "s", "thumbnail": "t",
        "largeThumbnail": "l", "smallThumbnail": "m", "url": "u", "preview_uri": "p", "attachmentURL": "a",
        "width": 640, "height": 480, "auteurIDs": [3, "7", 2.0], "softwareIDs": [1], "purchaseDate": "2024-02-03 04:05:06",
        "files": [{"fileId": 9, "zel": 1, "id": 90, "duration": 30, "expiryDate": "2031-01-01 00:00:00", "title": " x ",
                   "largeThumbnail": "l", "smallThumbnail": "s", "thumbnail": "t", "zel_url": "z", "last_update": 5,
                   "n_chapter": 2, "t_chapter": "ch", "width": 1, "height": 2},
                  {"fileId": 3, "title": "no expiry key"}, {"fileId": 5, "expiryDate": ""}]})");
    // Numbers sent as texts, negative ones included, must come out alike on both paths.
    QTest::newRow("numbers as texts") << QByteArray(R"({"id": "4", "price": "60", "happy_price": "45", "width": "-3",
        "files": [{"fileId": "9", "duration": "12", "n_chapter": "-1", "last_update": "77"}]})");
    // No row states the values it expects; what counts is that both paths treat a wrong type, a
    // null or a fraction in the same way.
    QTest::newRow("odd types") << QByteArray(R"({"id": 4, "price": {"a": 1}, "title": [1, 2], "descr": 12,
        "auteurIDs": {"a": 5}, "softwareIDs": "1;2", "date": 12, "nbStars": true, "sales": -2, "duration": 1.7,
        "purchaseDate": null, "files": [{"fileId": 8, "title": 5, "expiryDate": null, "width": 2.5}]})");
    QTest::newRow("files not a list") << QByteArray(R"({"id": 4, "files": {"fileId": 3}})");
}

void TestSyncRecords::readerReadsLikeFromMap()
{
    QFETCH(QByteArray, object);
    ZMVPurchase expected;
    expected.fromMap(json(object.constData()));
    // The object is wrapped in the envelope of a full reply, because the reader takes a whole
    // reply while fromMap takes a single course.
    const QByteArray reply = R"({"status": "OK", "success": "true", "last_update": 1, "purchases": [)" + object + "]}";
    const ZMVPurchaseReply read = ZMVPurchaseReplyReader::read(reply);
    QVERIFY(read.accepted);
    // A failed size check leaves the test here, which protects the call to first() below from an
    // empty list.
    QCOMPARE(read.courses.size(), 1);
    QCOMPARE(fields(read.courses.first()), fields(expected));
}

// A reply long enough for the reader to hand pages back while it reads.
static QByteArray longReply(int stamp, const QString &changedTitle)
{
    // The stamp and the title of course 600 are what tell two replies apart; the rest of the
    // content is the same.
    QByteArray out = "{\"status\": \"OK\", \"success\": \"true\", \"last_update\": " + QByteArray::number(stamp)
            + ", \"purchases\": [";
    for (int c = 1; c <= 1200; ++c) {
        const QByteArray id = QByteArray::number(c);
        // The revised title is nine bytes longer, so everything behind course 600 sits at a
        // shifted offset in the second reply.
        const QByteArray title = c == 600 ? changedTitle.toUtf8() : "Course " + id;
        // The description is 16384 bytes of one letter that changes from course to course, so text
        // taken from a neighbouring course would be noticed. The QByteArray around the key is
        // needed because two plain C strings cannot be added.
        out += (c > 1 ? ",{" : "{") + QByteArray("\"id\": ") + id + ", \"title\": \"" + title + "\", \"descr\": \""
                + QByteArray(16 * 1024, char('a' + c % 26)) + "\", \"files\": [";
        for (int v = 0; v < 3; ++v) {
            // Ten ids are set aside per course and three are used: course 1 has 10 to 12 and
            // course 1200 has 12000 to 12002, so no id occurs twice.
            const QByteArray fileId = QByteArray::number(c * 10 + v);
            out += (v ? ",{" : "{") + QByteArray("\"fileId\": ") + fileId + ", \"title\": \"Vidéo " + fileId
                    + "\", \"thumbnail\": \"http://127.0.0.1/é/" + fileId + ".jpg\", \"zel_url\": \"z" + fileId
                    + "\"}";
        }
        out += "]}";
    }
    return out + "], \"auteurs\": [], \"softwares\": []}";
}

static QStringList allFields(const ZMVPurchaseReply &reply)
{
    // These two entries come before the courses, so a reply of 1200 courses gives a list of 1202.
    QStringList out{QString::number(reply.accepted), QString::number(reply.lastUpdate)};
    for (const ZMVPurchase &course : reply.courses)
        out << fields(course).join(QLatin1Char('\n'));
    return out;
}

// However the reply is handed over (kept by the caller, given away, shared
// with another holder, mapped from a file), the reader reads the same
// records, and never touches bytes someone else still holds.
void TestSyncRecords::longReplyReadInEveryForm()
{
    const QByteArray first = longReply(1, QStringLiteral("Course 600"));
    const QByteArray second = longReply(2, QStringLiteral("Course 600, revised"));
    // Keeps the test meaningful if longReply is changed: the descriptions alone make 1200 * 16384
    // = 19660800 bytes, above the 16777216 asked for here.
    QVERIFY(first.size() > 16 * 1024 * 1024);
    const QStringList expectedFirst = allFields(ZMVPurchaseReplyReader::read(first));
    const QStringList expectedSecond = allFields(ZMVPurchaseReplyReader::read(second));
    QCOMPARE(expectedFirst.size(), 1202);
    // If both replies read alike, a reader that returned its previous result again would pass the
    // checks below.
    QVERIFY(expectedFirst != expectedSecond);

    // One reader takes both replies in turn, so anything wrongly carried over from the first would
    // show in the second.
    ZMVPurchaseReplyReader given;
    // Building from pointer and size makes a deep copy. A plain assignment would share the buffer
    // with first, and the array would not be the sole holder of its bytes.
    QByteArray own(first.constData(), first.size());
    QCOMPARE(allFields(given.readNext(std::move(own))), expectedFirst);
    QVERIFY(own.isEmpty());
    QByteArray next(second.constData(), second.size());
    QCOMPARE(allFields(given.readNext(std::move(next))), expectedSecond);

    ZMVPurchaseReplyReader shared;
    const QByteArray held(first.constData(), first.size());
    // Implicit sharing puts alias and held on the same buffer, so moving alias away gives up one
    // of two references.
    QByteArray alias = held;
    QCOMPARE(allFields(shared.readNext(std::move(alias))), expectedFirst);
    // first lies in separate memory, so a change made to the shared buffer would be seen in this
    // comparison.
    QVERIFY(held == first);

    ZMVPurchaseReplyReader mapped;
    for (const QByteArray *reply : {&first, &second}) {
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(*reply), reply->size());
        // Written data may still sit in the file object's buffer; it has to reach the file before
        // the mapping is made and read.
        QVERIFY(file.flush());
        uchar *bytes = file.map(0, file.size());
        QVERIFY(bytes);
        QCOMPARE(allFields(mapped.readNextMapped(reinterpret_cast<const char *>(bytes), qsizetype(file.size()))),
                 reply == &first ? expectedFirst : expectedSecond);
        // The file is whole after its pages left memory.
        QVERIFY(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(file.size())) == *reply);
        // Must come after the comparison, since the wrapped array points into this mapping.
        file.unmap(bytes);
    }
}

void TestSyncRecords::compactTextKeepsEveryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("address") << QStringLiteral("http://127.0.0.1/img/video/100010/l.jpg");
    QTest::newRow("accents") << QStringLiteral("http://127.0.0.1/é/à.jpg");
    // The last character lies beyond U+FFFF and takes two UTF-16 units, so it also checks that a
    // surrogate pair survives.
    QTest::newRow("beyond Latin-1") << QStringLiteral("ビデオ \U0001F3AC");
}

void TestSyncRecords::compactTextKeepsEveryText()
{
    QFETCH(QString, text);
    ZMVVideoFile video;
    video.thumbnail = text;
    QCOMPARE(video.thumbnail.toString(), text);
    QCOMPARE(video.thumbnail.isEmpty(), text.isEmpty());
    // Goes through the implicit conversion to QString, a separate way out of the field from the
    // toString() call above.
    const QString read = video.thumbnail;
    QCOMPARE(read, text);
}

void TestSyncRecords::idJoins()
{
    // Ids are joined in the order given, not sorted; joinFileIds follows the key order of its map
    // instead.
    QCOMPARE(joinIds({12, 7, 30}), QStringLiteral("12;7;30"));
    QCOMPARE(joinIds({}), QString());
    QCOMPARE(joinFileIds({}), QString());
    // Empty parts are skipped, but a part that is not a number stays in the list as 0, as the next
    // check shows.
    QCOMPARE(splitIds(QStringLiteral("4;;9;")), (QList<quint32>{4, 9}));
    QCOMPARE(splitIds(QStringLiteral("4;x")), (QList<quint32>{4, 0}));
    QVERIFY(splitIds(QString()).isEmpty());
}

void TestSyncRecords::singleVideoCopyAndTests()
{
    ZMVPurchase course;
    // With no videos at all, both tests hold: there is nothing with a path and nothing visible.
    QVERIFY(course.hasNoLocalFile());
    QVERIFY(course.allVideosHidden());

    course.id = 3;
    course.title = course.courseTitle = QStringLiteral("Course");
    for (int i = 1; i <= 5; ++i) {
        ZMVVideoFile video;
        video.fileId = quint32(i);
        video.title = QStringLiteral("Video %1").arg(i);
        video.hidden = true;
        course.files.insert(i, video);
    }
    QVERIFY(course.allVideosHidden());
    QVERIFY(course.hasNoLocalFile());
    // Subscripting a map creates a missing entry, so these two lines rely on ids 4 and 2 having
    // been inserted by the loop.
    course.files[4].ZMVPath = QStringLiteral("/v/4.zel");
    course.files[2].hidden = false;
    // One video with a path is enough to end hasNoLocalFile, and one visible video is enough to
    // end allVideosHidden.
    QVERIFY(!course.hasNoLocalFile());
    QVERIFY(!course.allVideosHidden());

    // The copy takes its title from the video, while courseTitle still names the course it came
    // from.
    const ZMVPurchase single = course.withSingleVideo(course.files.value(4));
    QCOMPARE(single.files.keys(), QList<qint32>{4});
    QCOMPARE(single.title, QStringLiteral("Video 4"));
    QCOMPARE(single.courseTitle, QStringLiteral("Course"));
    QCOMPARE(course.files.size(), 5);   // the original is untouched

    ZMVPurchase other;
    other.id = 3;
    // Only the id is set on the other record, so equality rests on the id and ignores titles and
    // videos.
    QVERIFY(other == course);
    other.id = 4;
    QVERIFY(other != course);
    QList<ZMVMivo> list{course};
    QVERIFY(!list.contains(other));
}

void TestSyncRecords::authorAndSoftwareFromJson_data()
{
    // One object feeds both records, as the author reads isFan and the software reads email_sub.
    // Each key is tried as a number and as a boolean, since both forms must give the same flag.
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<bool>("flag");
    QTest::newRow("fan 1") << QByteArray(R"({"isFan": 1, "email_sub": true})") << true;
    QTest::newRow("fan true") << QByteArray(R"({"isFan": true, "email_sub": 1})") << true;
    QTest::newRow("fan 0") << QByteArray(R"({"isFan": 0, "email_sub": false})") << false;
    QTest::newRow("fan false") << QByteArray(R"({"isFan": false, "email_sub": 0})") << false;
    QTest::newRow("missing") << QByteArray(R"({})") << false;
}

void TestSyncRecords::authorAndSoftwareFromJson()
{
    QFETCH(QByteArray, object);
    QFETCH(bool, flag);
    const QVariantMap map = json(object.constData());
    ZMVAuthor author;
    author.fromMap(map);
    QCOMPARE(author.isFan, flag);
    ZMVSoftware software;
    software.fromMap(map);
    QCOMPARE(software.suscribed, flag);

    author.fromMap(json(R"({"id": 7, "pseudo": "p", "avatar": "a", "bio": "b", "url_avatar": "ua", "url_profile": "up"})"));
    QCOMPARE(author.id, 7u);
    QCOMPARE(author.url_profile, QStringLiteral("up"));
    software.fromMap(json(R"({"id": 9, "name": "n", "thumbnail": "t", "url": "u"})"));
    QCOMPARE(software.id, 9u);
    QCOMPARE(software.url, QStringLiteral("u"));
    // Nothing but the id is set here, so software records also compare equal by id alone.
    ZMVSoftware same;
    same.id = 9;
    QVERIFY(same == software);
}

void TestSyncRecords::storedDates()
{
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 20, 30));
    // Storage counts whole seconds, and this date has no milliseconds, so the round trip is exact.
    QCOMPARE(dateFromStored(dateToStored(date)), date);
    QCOMPARE(dateToStored(QDateTime()), 4294967295u);
    QVERIFY(dateFromStored(QVariant(qlonglong(4294967295LL))).isNull());
    QVERIFY(dateFromStored(QVariant()).isNull());
    // A stored 0 is a valid date at the epoch, whereas an empty variant or 4294967295 gives a null
    // one.
    QCOMPARE(dateFromStored(QVariant(0)).toSecsSinceEpoch(), 0);
    // Blanks around the text are tolerated, but month 13 and an empty text give a null date.
    QVERIFY(parseDateTime(QStringLiteral("  2024-03-05 10:20:30 ")).isValid());
    QVERIFY(parseDateTime(QStringLiteral("2024-13-05 10:20:30")).isNull());
    QVERIFY(parseDateTime(QString()).isNull());
}

void TestSyncRecords::courseFromRow()
{
    if (!openDatabase())
        QSKIP("no database layer in this build");
    // The SELECT further down has no WHERE clause and takes the first row, so rows left from
    // before must go.
    execBound(QStringLiteral("DELETE FROM purchases"), {});
    execBound(QStringLiteral("DELETE FROM videos"), {});
    // The four bound values are the user, the title, the date and the purchase date. The files
    // column lists 7, 12 and 99, and the rows added below decide which of them the course gets.
    execBound(QStringLiteral("INSERT INTO purchases (id_user, id, pack, title, date, previousPrice, price, "
                             "auteurIDs, sofwareIDs, files, purchaseDate, commented, sofwares) "
                             "VALUES (?, 5, 2, ?, ?, 60, 40, '4;;9;', '12;7', '7;12;99', ?, 1, 'Soft')"),
              {QStringLiteral("U1"), QStringLiteral("  Course  "), 1700000000, qlonglong(4294967295LL)});
    // The backticks are needed because order is an SQL keyword. The two rows for U1 differ in
    // expiry: 0 for no expiry and 4294967295 for a null date.
    const QString video = QStringLiteral(
        "INSERT INTO videos (id_user, fileId, title, expiryDate, ZMVPath, alreadySeen, hidden, `order`, n_chapter, width) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    execBound(video, {QStringLiteral("U1"), 7, QString::fromUtf8(" It\u0092s "), 0, QStringLiteral("/v/7"), 40, 1, 1, -3, 640});
    execBound(video, {QStringLiteral("U1"), 12, QStringLiteral("b"), qlonglong(4294967295LL), QString(), 0, 0, 0, 0, 0});
    // Same file id under another user: never read for U1.
    execBound(video, {QStringLiteral("U2"), 99, QStringLiteral("other"), 0, QString(), 0, 0, 0, 0, 0});

    // Taken after the last execBound, which locks the same mutex. Declared before the query, it is
    // released after the query is destroyed.
    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    // The column list comes from the class that reads the row, which keeps the SELECT and
    // fromQuery in step.
    QVERIFY(query.exec(QStringLiteral("SELECT ") + QLatin1String(ZMVPurchase::purchaseColumns()) + QStringLiteral(" FROM purchases")));
    QVERIFY(query.next());
    ZMVPurchase course;
    course.fromQuery(query);
    query.finish();

    QCOMPARE(course.id, 5u);
    // Titles read from a row are trimmed, unlike those read from JSON, which keep their blanks.
    QCOMPARE(course.title, QStringLiteral("Course"));
    QCOMPARE(course.courseTitle, QStringLiteral("Course"));
    QCOMPARE(course.softwares, QStringLiteral("Soft"));
    QCOMPARE(course.price, 40u);
    QCOMPARE(course.previousPrice, 60u);
    QCOMPARE(course.date.toSecsSinceEpoch(), 1700000000);
    QVERIFY(course.purchaseDate.isNull());
    QVERIFY(course.commented);
    QCOMPARE(course.auteurIDs, (QList<quint32>{4, 9}));
    QCOMPARE(course.softwareIDs, (QList<quint32>{12, 7}));
    QCOMPARE(course.files.keys(), (QList<qint32>{7, 12}));   // 99 has no row of this user

    const ZMVVideoFile first = course.files.value(7);
    // Besides the trimming, the control character U+0092 is turned into a plain apostrophe.
    QCOMPARE(first.title, QStringLiteral("It's"));
    QCOMPARE(first.ZMVPath, QStringLiteral("/v/7"));
    QCOMPARE(first.alreadySeen, 40u);
    QVERIFY(first.hidden);
    QVERIFY(first.hasNoExpiry());
    // File 7 stands first in the course's list, so a position would give 0; the 1 comes from the
    // row's own order column.
    QCOMPARE(first.order, 1);
    QCOMPARE(first.n_chapter, -3);
    QCOMPARE(first.width, 640);
    QVERIFY(course.files.value(12).expiryDate.isNull());
}

void TestSyncRecords::softwareSubscriptionFromRow()
{
    if (!openDatabase())
        QSKIP("no database layer in this build");
    execBound(QStringLiteral("DELETE FROM softwares"), {});
    execBound(QStringLiteral("DELETE FROM user_software"), {});
    execBound(QStringLiteral("INSERT INTO softwares (id, name, thumbnail, url) VALUES (3, 'A', 't', 'u'), (4, 'B', 't', 'u')"), {});
    // Each software has one subscriber, but a different user: a lookup by software id alone would
    // wrongly report 4 as subscribed for U1.
    execBound(QStringLiteral("INSERT INTO user_software (id_user, id_software, suscribed) VALUES ('U1', 3, 1), ('U2', 4, 1)"), {});

    QMutexLocker locker(&databaseMutex());
    QSqlQuery query = databaseQuery();
    QVERIFY(query.exec(QStringLiteral("SELECT id, name, thumbnail, url FROM softwares ORDER BY id")));
    QMap<quint32, bool> subscribed;
    while (query.next()) {
        ZMVSoftware software;
        // The selected columns hold no subscription, so the user id passed here decides whose flag
        // is read.
        software.fromQuery(query, QStringLiteral("U1"));
        subscribed.insert(software.id, software.suscribed);
        QCOMPARE(software.name, software.id == 3 ? QStringLiteral("A") : QStringLiteral("B"));
    }
    // Another user's row does not count for U1.
    QCOMPARE(subscribed, (QMap<quint32, bool>{{3, true}, {4, false}}));

    // The one-argument form reads the current manager's user.
    ZMVPurchaseVideoManager::instance();
    QVERIFY(query.exec(QStringLiteral("SELECT id, name, thumbnail, url FROM softwares WHERE id = 3")));
    QVERIFY(query.next());
    ZMVSoftware software;
    software.fromQuery(query);
    // Software 3 is subscribed for U1, so false here shows that the flag is not borrowed from
    // another user's row.
    QVERIFY(!software.suscribed);   // the manager has no user yet
}

void TestSyncRecords::cleanupTestCase()
{
    // The order matters: the manager goes first, then the pool is drained, and the database closes
    // last so that no job still running finds it closed.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestSyncRecords)
#include "tst_sync_records.moc"

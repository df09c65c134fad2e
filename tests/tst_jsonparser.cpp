/*
 * Feeds reply bodies to ZMVJsonParser and checks what can be looked up in the result. A body
 * passes through asReceived(), then parse(), and is read back by path, by a counted list of keys
 * or by a single key, which all have to agree. A new parse() replaces the earlier result, and an
 * unusable reply leaves an empty one. No network or server is involved.
 */
#include <QTest>
#include "ZMVJsonParser.h"

namespace {
// A reply body as the request hands it over: one character per received byte.
QString asReceived(const QByteArray &bytes)
{
    // Latin-1 maps each byte to the character of the same number, so "é" in UTF-8, bytes C3 A9,
    // becomes two characters. The parser has to turn them back into bytes before it decodes.
    return QString::fromLatin1(bytes);
}

const QByteArray kSignIn = R"({"status":"OK","session":"s-1",
    "User_model":{"id":"42","pseudo":"Zo\u00e9","credits":null,"nested":{"deep":[1,2]}},
    "list":[{"id":1}],"text":"plain"})";
} // namespace

class TestJsonParser : public QObject
{
    Q_OBJECT
private slots:
    void paths_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<QVariant>("value");

        // The empty path exists but has no value: contains is true while the value is an invalid
        // QVariant.
        QTest::newRow("depth 0") << QStringList() << true << QVariant();
        QTest::newRow("top-level key") << QStringList{"session"} << true << QVariant("s-1");
        QTest::newRow("nested key") << QStringList{"User_model", "id"} << true << QVariant("42");
        QTest::newRow("missing nested key") << QStringList{"User_model", "credits_left"} << false << QVariant();
        QTest::newRow("missing top key") << QStringList{"Missing", "id"} << false << QVariant();
        // A JSON null is a value of its own, a QVariant holding nullptr, and so differs from the
        // invalid QVariant of a missing key.
        QTest::newRow("null value exists") << QStringList{"User_model", "credits"} << true
                                           << QVariant::fromValue(nullptr);
        QTest::newRow("middle is a text") << QStringList{"text", "id"} << false << QVariant();
        // Only objects are stepped into. The first element of "list" does have an "id", but the
        // path does not reach it.
        QTest::newRow("middle is an array") << QStringList{"list", "id"} << false << QVariant();
        QTest::newRow("three levels") << QStringList{"User_model", "nested", "deep"} << true
                                      << QVariant(QVariantList{1, 2});
        QTest::newRow("past a leaf") << QStringList{"User_model", "id", "x"} << false << QVariant();
    }
    void paths()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, contains);
        QFETCH(QVariant, value);
        ZMVJsonParser parser;
        parser.parse(asReceived(kSignIn));

        QCOMPARE(parser.containsPath(path), contains);
        QCOMPARE(parser.valueAt(path), value);

        // The variadic forms walk the same paths.
        QList<QByteArray> keys;
        // The UTF-8 copies stay in this list, so the plain char pointers taken from it below
        // remain valid during the calls.
        for (const QString &key : path)
            keys << key.toUtf8();
        // The variadic forms take the number of keys first, as C varargs carry no count. The
        // number of arguments is fixed when compiling, hence one case per depth.
        switch (path.size()) {
        case 0:
            QCOMPARE(parser.contains(0), contains);
            QVERIFY(!parser.value(0).isValid());
            break;
        case 1:
            QCOMPARE(parser.contains(1, keys[0].constData()), contains);
            QCOMPARE(parser.value(1, keys[0].constData()), value);
            QCOMPARE(parser.value(path[0]), value);
            break;
        case 2:
            QCOMPARE(parser.contains(2, keys[0].constData(), keys[1].constData()), contains);
            QCOMPARE(parser.value(2, keys[0].constData(), keys[1].constData()), value);
            break;
        case 3:
            QCOMPARE(parser.contains(3, keys[0].constData(), keys[1].constData(), keys[2].constData()), contains);
            QCOMPARE(parser.value(3, keys[0].constData(), keys[1].constData(), keys[2].constData()), value);
            break;
        }
        // A negative count behaves like depth 0 and reads no key argument.
        QCOMPARE(parser.contains(-1), true);
        QVERIFY(!parser.value(-1).isValid());
    }

    void typesAndCharacters()
    {
        ZMVJsonParser parser;
        const QByteArray utf8 = QString::fromUtf8(R"({"t":"Zoé à ç € 日本","n":3,"f":1.5,"b":true})").toUtf8();
        parser.parse(asReceived(utf8));
        QCOMPARE(parser.value("t").toString(), QString::fromUtf8("Zoé à ç € 日本"));
        QCOMPARE(parser.value("n").toInt(), 3);
        QCOMPARE(parser.value("f").toDouble(), 1.5);
        QCOMPARE(parser.value("b").toBool(), true);
        // Escaped characters too.
        parser.parse(asReceived(kSignIn));
        QCOMPARE(parser.value(2, "User_model", "pseudo").toString(), QString::fromUtf8("Zoé"));
    }

    // Whatever the reply, the result is an object map or nothing, never a crash.
    void unusableReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array at top") << QByteArray(R"([{"status":"OK"}])");
        QTest::newRow("number at top") << QByteArray("42");
        QTest::newRow("html page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
        // The status was complete before the cut, yet it must not survive: a partly read reply
        // counts as no reply.
        QTest::newRow("cut short") << QByteArray(R"({"status":"OK","User_model":{"id":)");
        QTest::newRow("trailing garbage") << QByteArray(R"({"status":"OK"} xyz)");
        QTest::newRow("invalid utf-8") << QByteArray("{\"status\":\"\xff\xfe\"");
        // A reader that recurses without a depth limit would run out of stack on this row or the
        // next.
        QTest::newRow("deep nesting") << QByteArray(200000, '[') + QByteArray(200000, ']');
        QTest::newRow("deep objects") << QByteArray("{\"a\":").repeated(100000);
    }
    // Starts from a good reply, so that a status left over from it would show up after the bad
    // one.
    void unusableReplies()
    {
        QFETCH(QByteArray, reply);
        ZMVJsonParser parser;
        parser.parse(asReceived(R"({"status":"OK"})"));
        QVERIFY(parser.contains(1, "status"));
        parser.parse(asReceived(reply)); // replaces the previous result
        QVERIFY(parser.result().isEmpty());
        QVERIFY(!parser.contains(1, "status"));
        QVERIFY(!parser.value(1, "status").isValid());
        QVERIFY(!parser.value("status").isValid());
    }

    void largeReply()
    {
        QByteArray reply = "{\"items\":[";
        // Each element but the first starts with a comma. The raw bytes C3 A9 in every one make
        // the decoding run over the whole reply.
        for (int i = 0; i < 200000; ++i)
            reply += (i ? ",{\"id\":" : "{\"id\":") + QByteArray::number(i) + ",\"t\":\"\xc3\xa9\"}";
        reply += "],\"last_update\":7}";
        ZMVJsonParser parser;
        parser.parse(asReceived(reply));
        QCOMPARE(parser.value("items").toList().size(), 200000);
        // The last element and the key after the array are checked, as a reply read only in part
        // would lack them.
        QCOMPARE(parser.value("items").toList().last().toMap().value("t").toString(), QString::fromUtf8("é"));
        QCOMPARE(parser.value(1, "last_update").toInt(), 7);
    }
};

QTEST_MAIN(TestJsonParser)
#include "tst_jsonparser.moc"

// Text scrambler and kept passwords.
#include <QtTest/QtTest>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

#include "ZMVPaths.h"
#include "ZMVScrambler.h"
#include "ZMVSecrets.h"

// Exercises two ways of making text unreadable: the scrambler, which turns each code unit into two
// letters by position in an alphabet, and sealed secrets, which depend on a key file. QtTest runs
// init before each test function and data row, so each starts without a key file, and its first
// protectSecret call with a non-empty text creates one. The tests then damage the stored value or
// the key file and check what unprotectSecret and protectForStorage return. That file is the state
// they share.
class TestSecrets : public QObject
{
    Q_OBJECT

    // The alphabet is private to the scrambler: recover each position from the
    // encoded form of known code units (u = 16 * (p1 - 21) + (p2 - 16)).
    static QString alphabet()
    {
        // Positions 0 to 15 keep the null QChar set here, because no pair uses them: first letters
        // start at 21 and second letters at 16.
        QString letters(62, QChar());
        // A multiple of 16 moves the first letter alone: 40 * 16 = 640 gives p1 = 61 and p2 = 16.
        // The loop fills 21 to 61, plus position 16 from the constant second letter.
        for (ushort first = 0; first <= 40; ++first) {
            const QString pair = scrambleText(QString(QChar(ushort(first * 16))));
            letters[21 + first] = pair.at(0);
            letters[16] = pair.at(1);
        }
        // Units below 16 keep the first letter at 21 and move the second through 16 to 31, which
        // fills the gap from 17 to 20.
        for (ushort second = 0; second < 16; ++second)
            letters[16 + second] = scrambleText(QString(QChar(second))).at(1);
        return letters;
    }

private slots:
    void init()
    {
        // A missing file is no failure here, so the result is not checked.
        QFile::remove(secretKeyFilePath());
    }

    void scramblerRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("user id") << QStringLiteral("1234567890");
        QTest::newRow("latin-1") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xc3\xbf");
        // 0x028F = 655 = 40 * 16 + 15, the pair at positions 61 and 31. A larger unit would need a
        // first position past the end of the alphabet.
        QTest::newRow("highest supported") << QString(QChar(0x028F));
        // The explicit length keeps the NUL and what follows; without it the string would end
        // after the "a".
        QTest::newRow("nul and controls") << QString::fromLatin1("a\0\tz", 4);
    }
    void scramblerRoundTrip()
    {
        QFETCH(QString, text);
        const QString encoded = scrambleText(text);
        QCOMPARE(encoded.size(), text.size() * 2);
        QCOMPARE(unscrambleText(encoded), text);
    }

    void scramblerPositions()
    {
        const QString letters = alphabet();
        // Every position of the 16..61 range is reached by some pair; the two
        // ranges overlap from 21 to 31, so 62 - 16 distinct letters show up.
        QSet<QChar> distinct;
        for (int i = 16; i < 62; ++i)
            distinct.insert(letters.at(i));
        QCOMPARE(distinct.size(), 46);
        for (const QChar c : letters.mid(16)) {
            QVERIFY2(c.isLetterOrNumber() && c.unicode() < 128, "alphabet holds ASCII letters and digits");
        }

        // "7" is 0x37 = 3 * 16 + 7, hence positions 21 + 3 = 24 and 16 + 7 = 23.
        const QString seven = scrambleText(QStringLiteral("7"));
        QCOMPARE(seven.at(0), letters.at(24));
        QCOMPARE(seven.at(1), letters.at(23));
        // 0xE9 = 14 * 16 + 9 gives 21 + 14 = 35 and 16 + 9 = 25.
        const QString eacute = scrambleText(QString(QChar(0x00E9)));
        QCOMPARE(eacute.at(0), letters.at(35));
        QCOMPARE(eacute.at(1), letters.at(25));

        // A trailing single letter is ignored.
        QCOMPARE(unscrambleText(scrambleText(QStringLiteral("42")) + letters.at(30)), QStringLiteral("42"));
        // The scrambled form is not the text itself.
        QVERIFY(!scrambleText(QStringLiteral("1234")).contains(QStringLiteral("1234")));
    }

    void secretRoundTrip_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ascii") << QStringLiteral("p@ss w0rd");
        QTest::newRow("accents") << QString::fromUtf8("mot de passe \xc3\xa9\xc3\xa8\xe2\x82\xac");
        QTest::newRow("long") << QString(500, QLatin1Char('x'));
    }
    void secretRoundTrip()
    {
        QFETCH(QString, secret);
        const QString stored = protectSecret(secret);
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(secret));
        QVERIFY(stored.startsWith(QLatin1String("s1:")));
        QCOMPARE(unprotectSecret(stored), secret);
        // A fresh nonce every time: the same password is never stored twice alike.
        QVERIFY(protectSecret(secret) != stored);
    }

    void emptyStaysEmpty()
    {
        QCOMPARE(protectSecret(QString()), QString());
        QCOMPARE(unprotectSecret(QString()), QString());
    }

    void keyFileIsPrivate()
    {
        // init removed the key file, so this call creates the one examined below.
        QVERIFY(!protectSecret(QStringLiteral("secret")).isEmpty());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(secretKeyFilePath()).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also holds.
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(qint64(info.st_size), qint64(32));
        // The key lives beside the program's data, not in the database folder.
        QVERIFY(secretKeyFilePath().startsWith(userDataFolder()));
    }

    void unreadableValuesReadEmpty_data()
    {
        QTest::addColumn<QString>("mutation");
        QTest::newRow("clear text") << "clear";
        QTest::newRow("flipped byte") << "flip";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("bad base64") << "base64";
        QTest::newRow("foreign key") << "foreign";
        QTest::newRow("key file gone") << "nokey";
    }
    void unreadableValuesReadEmpty()
    {
        QFETCH(QString, mutation);
        QString stored = protectSecret(QStringLiteral("hunter2"));
        QVERIFY(!stored.isEmpty());
        if (mutation == "clear") {
            stored = QStringLiteral("hunter2");
        } else if (mutation == "flip") {
            // Skips the three characters of "s1:", changes one bit of the last decoded byte and
            // encodes again: the value stays well-formed and only its content is wrong.
            QByteArray raw = QByteArray::fromBase64(stored.mid(3).toLatin1());
            raw[raw.size() - 1] = char(raw.at(raw.size() - 1) ^ 0x01);
            stored = "s1:" + QString::fromLatin1(raw.toBase64());
        } else if (mutation == "truncate") {
            stored.chop(8);
        } else if (mutation == "base64") {
            // QByteArray::fromBase64 skips foreign characters by default, which would yield the
            // intact bytes; the empty result expected here needs strict decoding.
            stored.insert(6, QLatin1Char('*'));
        } else if (mutation == "foreign") {
            // The value was sealed with another user's (here: an earlier) key.
            QVERIFY(QFile::remove(secretKeyFilePath()));
            // Sealing creates a new key, so a usable key file exists but does not match the stored
            // value.
            QVERIFY(!protectSecret(QStringLiteral("other")).isEmpty());
        } else if (mutation == "nokey") {
            QVERIFY(QFile::remove(secretKeyFilePath()));
        }
        QCOMPARE(unprotectSecret(stored), QString());
        if (mutation == "nokey")
            QVERIFY(!QFile::exists(secretKeyFilePath()));   // reading never makes a key
    }

    // A key file of the user's own that others may read is tightened and used.
    void exposedKeyFileIsTightened_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("group readable") << 0640;
        QTest::newRow("other readable") << 0604;
        QTest::newRow("group writable") << 0620;
    }
    void exposedKeyFileIsTightened()
    {
        QFETCH(int, mode);
        const QString stored = protectSecret(QStringLiteral("hunter2"));
        QVERIFY(!stored.isEmpty());
        const QByteArray path = QFile::encodeName(secretKeyFilePath());
        QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
        // Reading alone must tighten the file: nothing is sealed between the chmod and the stat.
        QCOMPARE(unprotectSecret(stored), QStringLiteral("hunter2"));
        struct stat info;
        QCOMPARE(::stat(path.constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QVERIFY(!protectForStorage(QStringLiteral("hunter2")).isNull());
    }

    // A key that cannot be used never turns a kept password into "": the value
    // to store is null (the column keeps its text), and the user is told once.
    void unusableKeyKeepsStoredPasswords()
    {
        const QString stored = protectSecret(QStringLiteral("hunter2"));
        QVERIFY(!stored.isEmpty());
        QVERIFY(!takeSecretsUnavailableNotice());
        // With a usable key an empty password is stored as "", not null, so it can still replace
        // an old one.
        QCOMPARE(protectForStorage(QString()), QVariant(QString("")));

        QFile file(secretKeyFilePath());
        // Truncating keeps the file's mode, so it is the length, 5 bytes in place of 32, that
        // makes the key unusable.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
        file.close();
        QCOMPARE(protectSecret(QStringLiteral("hunter2")), QString());
        QVERIFY(protectForStorage(QStringLiteral("hunter2")).isNull());
        QVERIFY(protectForStorage(QString()).isNull());

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "secrets");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        {
            // The block destroys the query before its connection is removed.
            QSqlQuery query(db);
            QVERIFY(query.exec("CREATE TABLE kept (password TEXT)"));
            query.prepare("INSERT INTO kept VALUES (:p)");
            query.bindValue(":p", stored);
            QVERIFY(query.exec());
            // COALESCE returns its first non-null argument, so the null bound here keeps the
            // column's text, where "" would have wiped it.
            query.prepare("UPDATE kept SET password = COALESCE(:p, password)");
            query.bindValue(":p", protectForStorage(QStringLiteral("new")));
            QVERIFY(query.exec());
            QVERIFY(query.exec("SELECT password FROM kept"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), stored);
        }
        db.close();
        // removeDatabase expects no remaining handle on the connection, so the local one is reset
        // first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("secrets");

        // Several calls failed above, yet one notice is pending, and taking it clears it.
        QVERIFY(takeSecretsUnavailableNotice());
        QVERIFY(!takeSecretsUnavailableNotice());
    }
};

// No widget is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"

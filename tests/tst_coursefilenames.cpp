// Names of course folders and video files, the lookup of files under the
// names of earlier builds, and the clean-up of half-written files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include "TestEnvironment.h"
#include "ZMVCourseFileNames.h"

namespace {
// Creates the missing parent folders, then a one-byte file; the QFile destructor flushes and
// closes it. A failed QVERIFY in here marks the test as failed but returns only from this helper,
// so the caller goes on.
void touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}
} // namespace

class TestCourseFileNames : public QObject
{
    Q_OBJECT
private slots:
    void names_data()
    {
        // The ids are fixed in names(): 12 for the course and 345 for the video. Each expected
        // path is therefore "12 - title/345 - title.zel", relative to the video folder.
        QTest::addColumn<QString>("courseTitle");
        QTest::addColumn<QString>("videoTitle");
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("the ten removed characters")
            << "A|B<C>D?E:F/G\\H*I'J\"K" << "Intro 'un'" << "12 - ABCDEFGHIJK/345 - Intro un.zel";
        QTest::newRow("colon and slash") << "A/B: C?" << "Intro" << "12 - AB C/345 - Intro.zel";
        QTest::newRow("dash and accents kept")
            << "Éclairage de nuit — lune et néons" << "Vidéo n°1"
            << "12 - Éclairage de nuit — lune et néons/345 - Vidéo n°1.zel";
        QTest::newRow("œ, ’, ! and ` kept") << "Cœur de l’image !" << "a`b" << "12 - Cœur de l’image !/345 - a`b.zel";
        // Removing the colon joins the blanks on either side of it. The pair is kept, just like
        // the one typed in "Deux  blancs".
        QTest::newRow("double blanks kept") << "PixelAtelier : les calques" << "Deux  blancs"
                                            << "12 - PixelAtelier  les calques/345 - Deux  blancs.zel";
        // With no usable title the id takes its place, so the name never ends at the separator: 12
        // gives "12 - 12".
        QTest::newRow("empty titles") << "" << "" << "12 - 12/345 - 345.zel";
        QTest::newRow("blank titles") << "   " << " " << "12 - 12/345 - 345.zel";
        QTest::newRow("dots") << ".." << "." << "12 - 12/345 - 345.zel";
        // Here the titles become ".." and "." only once the forbidden characters are gone, so the
        // fallback to the id has to be decided on the cleaned title, not on the raw one.
        QTest::newRow("dots left after the removal") << "?.:." << "'.'" << "12 - 12/345 - 345.zel";
        // Without its slash "../.." becomes "....", which is an ordinary name and not a parent
        // folder, so it is kept rather than replaced by the id.
        QTest::newRow("climbing out") << "../.." << "/../x" << "12 - ..../345 - ..x.zel";
        QTest::newRow("only removed characters") << "???" << "\"*|" << "12 - 12/345 - 345.zel";
        // The NUL is added as a QChar because a plain string literal would end at it.
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << "v" << "12 - ab/345 - v.zel";
    }

    void names()
    {
        QFETCH(QString, courseTitle);
        QFETCH(QString, videoTitle);
        QFETCH(QString, relativePath);
        const QString path = ZMVCourseFileNames::videoPath("/v", 12, courseTitle, 345, videoTitle);
        QCOMPARE(path, "/v/" + relativePath);
        // Whatever the titles, the file stays two levels under the video folder.
        QCOMPARE(QDir::cleanPath(path).count(QLatin1Char('/')), 3);
        // cleanPath resolves any ".." component, so a title that climbed out would change the
        // slash count or this prefix.
        QVERIFY(QDir::cleanPath(path).startsWith("/v/12 - "));
        QCOMPARE(QFileInfo(path).fileName(), ZMVCourseFileNames::videoFileName(345, videoTitle));
        quint32 course = 0;
        quint32 video = 0;
        // The ids must be readable back from the names just built, whatever the title holds.
        QVERIFY(ZMVCourseFileNames::leadingId(ZMVCourseFileNames::courseFolderName(12, courseTitle), &course));
        QVERIFY(ZMVCourseFileNames::leadingId(QFileInfo(path).fileName(), &video));
        QCOMPARE(course, 12u);
        QCOMPARE(video, 345u);
    }

    // A file written under an earlier build's name is found; the current name
    // wins when both exist.
    void filesUnderOldNames_data()
    {
        QTest::addColumn<QString>("courseTitle");
        QTest::addColumn<QString>("videoTitle");
        QTest::addColumn<QString>("oldPath");
        // The old name lacks œ, ’ and !, and has the double blank reduced to one, yet keeps the
        // blank that stood before the "!".
        QTest::newRow("download rows") << "Cœur de l’image !" << "Deux  blancs !"
                                       << "12 - Cur de limage /345 - Deux blancs .zel";
        QTest::newRow("video finder, empty titles") << "" << "" << "12 - /345 - .zel";
    }

    void filesUnderOldNames()
    {
        QFETCH(QString, courseTitle);
        QFETCH(QString, videoTitle);
        QFETCH(QString, oldPath);
        // Each row works in a folder named after its tag, emptied first, because the lookup must
        // find nothing before the first touch().
        const QString folder = TestEnvironment::tmpDir() + "/old-names/" + QTest::currentDataTag();
        QDir(folder).removeRecursively();
        const QString old = folder + "/" + oldPath;
        const QString current = ZMVCourseFileNames::videoPath(folder, 12, courseTitle, 345, videoTitle);
        // Were both names equal, the checks below could not tell which of the two files was found.
        QVERIFY(old != current);
        QVERIFY(ZMVCourseFileNames::legacyVideoPaths(folder, 12, courseTitle, 345, videoTitle).contains(old));
        QCOMPARE(ZMVCourseFileNames::existingVideoPath(folder, 12, courseTitle, 345, videoTitle), QString());
        touch(old);
        QCOMPARE(ZMVCourseFileNames::existingVideoPath(folder, 12, courseTitle, 345, videoTitle), old);
        // The old file is still there, so this step tests the preference and not just the lookup.
        touch(current);
        QCOMPARE(ZMVCourseFileNames::existingVideoPath(folder, 12, courseTitle, 345, videoTitle), current);
    }

    void leadingIds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<uint>("id");
        QTest::newRow("course folder") << "101 - Cours" << true << 101u;
        QTest::newRow("title with dashes") << "7 - A - B.zel" << true << 7u;
        QTest::newRow("no separator") << "101.zel" << false << 0u;
        QTest::newRow("no number") << "Maya - x" << false << 0u;
        QTest::newRow("sign") << "+10 - x" << false << 0u;
        // The largest 32-bit id is 4294967295; a longer number must be refused, not wrapped round
        // to another id.
        QTest::newRow("beyond 32 bits") << "99999999999 - x" << false << 0u;
    }

    void leadingIds()
    {
        QFETCH(QString, name);
        QFETCH(bool, recognised);
        QFETCH(uint, id);
        // Starts at zero because the refused rows expect zero afterwards as well.
        quint32 found = 0;
        QCOMPARE(ZMVCourseFileNames::leadingId(name, &found), recognised);
        QCOMPARE(found, quint32(id));
    }

    // Only the half-written course files go; the user's other files in the
    // video folder (which may be any folder) stay.
    void partialFilesRemoved()
    {
        const QString folder = TestEnvironment::tmpDir() + "/partials";
        QDir(folder).removeRecursively();
        // The second path has a course folder with nothing after the separator, as an empty title
        // once gave; its leading id is enough for it to count.
        const QStringList gone{folder + "/101 - Cours/1011 - Intro.zel.part",
                               folder + "/12 - ../345 - 345.zel.part"};
        // Each path misses one condition: a finished file, a partial without an id, one a folder
        // too deep, one directly in the video folder, and one whose folder has no id.
        const QStringList kept{folder + "/101 - Cours/1012 - Suite.zel",
                               folder + "/101 - Cours/notes.part",
                               folder + "/101 - Cours/sub/1013 - x.zel.part",
                               folder + "/film.zel.part",
                               folder + "/Téléchargements/1011 - Intro.zel.part"};
        for (const QString &path : gone + kept)
            touch(path);
        // The result is the number of files removed, here the two in gone.
        QCOMPARE(ZMVCourseFileNames::removePartialFiles(folder), 2);
        for (const QString &path : gone)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // A video folder that does not exist counts as nothing to remove.
        QCOMPARE(ZMVCourseFileNames::removePartialFiles(folder + "/missing"), 0);
    }
};

QTEST_MAIN(TestCourseFileNames)
#include "tst_coursefilenames.moc"

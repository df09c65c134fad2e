/*
 * Runs ZMVDownloader against a small HTTP server in the same process and checks three things after
 * a transfer: the signals it sent, the bytes in the target file and the requests the server saw. A
 * test first registers responses under paths, then attaches signal spies, gives the downloader a
 * file name and a URL, and lets the event loop run until success or error is signalled. The init
 * and cleanup slots give a test row its own server and folder, while credentials, the settings
 * file and the network manager's proxy are shared and have to be put back. One test drives
 * ZMVFileWriter directly, with a pipe in place of a disk.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include "MiniHttpServer.h"
#include "TestEnvironment.h"
#include "ZMVDownloader.h"
#include "ZMVFileWriter.h"
#include "ZMVHTTPRequest.h"
#include "ZMVPaths.h"
#include <QSettings>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Letters step by 7 modulo 26, so the text starts a, h, o, v, c and repeats after 26 bytes. The
// byte at an index does not depend on the size, so a shorter pattern equals the start of a longer
// one; the tests of partial files rely on this.
QByteArray pattern(int size)
{
    // The bytes start out undefined, so the loop has to set them from first to last.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

// A file that cannot be opened gives a marker text instead of an empty array. Without it, a
// missing file would pass in the rows that expect an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly empties an existing file. The QFile closes as it goes out of scope, so
// the bytes are on disk before the caller starts a download. A failed QVERIFY here records the
// failure and leaves this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so request counts start from zero in a new test row.
    MiniHttpServer *server = nullptr;
    // Built from the test function and the row's tag, for example "outcome_200_chunked" at the
    // end. A test without rows has no tag, and its folder then ends in a bare underscore.
    QString folder;

private slots:
    // Qt Test calls this before a test function, and again before the next of its data rows.
    void init()
    {
        server = new MiniHttpServer(this);
        QVERIFY(server->start());
        folder = TestEnvironment::tmpDir() + "/downloads/" + QTest::currentTestFunction() + "_"
                 + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(folder));
    }
    // Runs after a failed test too. The login and password are held statically by ZMVHTTPRequest,
    // so they would otherwise carry over from outcome into the next test.
    void cleanup()
    {
        delete server;
        server = nullptr;
        ZMVHTTPRequest::clearCredentials();
    }

    // Every transfer replaces what the target file held before it started.
    void outcome_data()
    {
        // A row gives the server's answer, the expected error code and the bytes that must be left
        // in the file, which for a broken transfer are those that arrived before the break.
        QTest::addColumn<MiniHttpResponse>("response");
        QTest::addColumn<int>("errorCode"); // NoError: success
        QTest::addColumn<QByteArray>("fileContent");

        // In pieces of 16384 this body takes seven writes: six full ones make 98304 bytes, and
        // 1696 remain for the last.
        const QByteArray body = pattern(100000);
        MiniHttpResponse plain = MiniHttpResponse::text(200, body, "video/mp4");
        plain.pieceSize = 16384;
        plain.pieceDelayMs = 2;
        QTest::newRow("200 with length, in pieces") << plain << int(QNetworkReply::NoError) << body;
        MiniHttpResponse chunked = plain;
        chunked.framing = MiniHttpResponse::Chunked;
        QTest::newRow("200 chunked") << chunked << int(QNetworkReply::NoError) << body;
        QTest::newRow("200 empty") << MiniHttpResponse::text(200, "") << int(QNetworkReply::NoError) << QByteArray();

        // The header promises 100000 bytes but 30000 are sent, so the client can tell from the
        // count that the body is incomplete.
        MiniHttpResponse shortBody = MiniHttpResponse::text(200, body.left(30000), "video/mp4");
        shortBody.declaredLength = body.size();
        QTest::newRow("body shorter than its length") << shortBody << int(QNetworkReply::RemoteHostClosedError)
                                                      << body.left(30000);
        // A chunked body has no total to compare with. The break shows because the connection
        // closes before the final chunk that marks the end.
        MiniHttpResponse cut = chunked;
        cut.cutAfter = 50000;
        QTest::newRow("closed mid-body") << cut << int(QNetworkReply::RemoteHostClosedError) << body.left(50000);

        // Error pages and redirect bodies never land in the file.
        QTest::newRow("404") << MiniHttpResponse::text(404, "<html>not here</html>", "text/html")
                             << int(QNetworkReply::ContentNotFoundError) << QByteArray();
        // The redirect's target does exist on the server. If the downloader followed it, the test
        // would see a success, a second request and the text "redirect target" in the file.
        QTest::newRow("302 not followed") << MiniHttpResponse::redirect(302, "/file.mp4")
                                          << int(QNetworkReply::ProtocolUnknownError) << QByteArray();
        QTest::newRow("301 not followed") << MiniHttpResponse::redirect(301, "/file.mp4")
                                          << int(QNetworkReply::ProtocolUnknownError) << QByteArray();
    }
    void outcome()
    {
        QFETCH(MiniHttpResponse, response);
        QFETCH(int, errorCode);
        QFETCH(QByteArray, fileContent);
        server->setResponse("/video.zel", response);
        server->setResponse("/file.mp4", MiniHttpResponse::text(200, "redirect target", "video/mp4"));
        // Credentials of the web service never go with a download.
        ZMVHTTPRequest::setLogin("user");
        ZMVHTTPRequest::setPassword("pass");

        const QString target = folder + "/video.zel";
        // The old content is longer than any body served here, so a file that was overwritten but
        // not truncated would keep a tail of '#' and fail the comparison.
        writeFile(target, QByteArray(300000, '#'));

        ZMVDownloader downloader;
        // The spies are attached before download() so that no signal can be missed.
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        QSignalSpy failed(&downloader, &ZMVDownloader::errorDownload);
        QSignalSpy progress(&downloader, &ZMVDownloader::progressDownload);
        downloader.setFileName(target);
        downloader.download(server->url("/video.zel"));
        // Waiting for the sum of both signals ends the wait on either outcome; a wrong one then
        // fails at once in the checks below instead of running into the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(ok.count() + failed.count(), 1, 10000);
        // Gives a second, late signal time to arrive before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(ok.count() + failed.count(), 1);

        if (errorCode == int(QNetworkReply::NoError)) {
            QCOMPARE(ok.count(), 1);
            // With an empty body there may be nothing to report, so progress is not required in
            // that row.
            if (!fileContent.isEmpty()) {
                QVERIFY(progress.count() >= 1);
                QCOMPARE(progress.last().at(0).toLongLong(), qint64(fileContent.size()));
            }
        } else {
            // The error signal carries the network error code first and a readable text second.
            QCOMPARE(int(failed.at(0).at(0).value<QNetworkReply::NetworkError>()), errorCode);
            QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        }
        QCOMPARE(readFile(target), fileContent);
        // One request means neither a retry nor a followed redirect.
        QCOMPARE(server->requestCount(), 1);
        QVERIFY(!server->lastRequest().hasHeader("Authorization"));
        // The file is closed: it can be removed and replaced at once.
        QVERIFY(QFile::remove(target));
    }

    void progressReportsTotal()
    {
        const QByteArray body = pattern(40000);
        MiniHttpResponse sized = MiniHttpResponse::text(200, body, "video/mp4");
        // The network layer reports at most every 100 ms.
        sized.pieceSize = 8000;
        // Five pieces of 8000 bytes with 60 ms between them spread the body over about 240 ms,
        // enough for the two reports demanded below despite the 100 ms limit.
        sized.pieceDelayMs = 60;
        MiniHttpResponse chunked = sized;
        chunked.framing = MiniHttpResponse::Chunked;
        server->setResponse("/sized", sized);
        server->setResponse("/chunked", chunked);

        for (const char *path : {"/sized", "/chunked"}) {
            ZMVDownloader downloader;
            QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
            QSignalSpy progress(&downloader, &ZMVDownloader::progressDownload);
            // The path starts with a slash, so it serves both as the URL path and as the file name
            // inside the folder.
            downloader.setFileName(folder + path);
            downloader.download(server->url(path));
            QTRY_COMPARE(ok.count(), 1);
            QVERIFY2(progress.count() >= 2, path);
            // The sized answer must report 40000 as its total from the start; -1 stands for an
            // unknown total.
            const qint64 expectedTotal = QByteArray(path) == "/sized" ? body.size() : -1;
            qint64 previous = 0;
            for (const QList<QVariant> &call : progress) {
                // The count may repeat between two reports but must never go back.
                QVERIFY(call.at(0).toLongLong() >= previous);
                previous = call.at(0).toLongLong();
                // Without a length the network layer gives the count as the
                // total once the transfer is complete.
                if (expectedTotal == -1 && call.at(1).toLongLong() != -1)
                    QCOMPARE(call.at(1).toLongLong(), qint64(body.size()));
                else
                    QCOMPARE(call.at(1).toLongLong(), expectedTotal);
            }
            QCOMPARE(readFile(folder + path), body);
        }
    }

    void abortLeavesClosedPartialFile()
    {
        const QByteArray body = pattern(200000);
        MiniHttpResponse stalled = MiniHttpResponse::text(200, body, "video/mp4");
        // The server sends 64000 of the announced 200000 bytes and then goes silent with the
        // connection open, so the transfer is still running when abort() is called.
        stalled.cutAfter = 64000;
        stalled.cutMode = MiniHttpResponse::Stall;
        server->setResponse("/video.zel", stalled);

        const QString target = folder + "/video.zel";
        writeFile(target, QByteArray(500000, '#'));
        ZMVDownloader downloader;
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        QSignalSpy failed(&downloader, &ZMVDownloader::errorDownload);
        QSignalSpy progress(&downloader, &ZMVDownloader::progressDownload);
        downloader.setFileName(target);
        downloader.download(server->url("/video.zel"));
        // The file held 500000 bytes before, so reaching exactly 64000 also shows that the old
        // content was dropped. It also makes sure the server has nothing left to send before the
        // abort.
        QTRY_COMPARE(QFileInfo(target).size(), qint64(64000)); // written as it arrives

        downloader.abort();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::OperationCanceledError);
        QCOMPARE(ok.count(), 0);
        // An abort keeps what was written; the partial file is not deleted or emptied.
        QCOMPARE(readFile(target), body.left(64000));
        QVERIFY(QFile::remove(target));

        downloader.abort(); // nothing running: nothing happens
        QTest::qWait(20);
        QCOMPARE(failed.count(), 1);
    }

    void stalledTransferFailsAfterTheTimeLimit()
    {
        // Slow but steady pieces are no stall, though the whole transfer
        // lasts twice the limit; a silence longer than the limit is, and ends
        // as a network error. The pieces come ten times as often as the limit,
        // so that a loaded machine's late timers never make a silence of them.
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        // The limit is read from the settings file, so it has to be stored before the downloads
        // start. The value counts seconds.
        QSettings(settingsFilePath(), QSettings::IniFormat).setValue("service/requestTimeout", "1");
        const QByteArray body = pattern(40000);
        MiniHttpResponse steady = MiniHttpResponse::text(200, body, "video/mp4");
        steady.pieceSize = 2000;
        // 40000 bytes in pieces of 2000 make 20 pieces, about two seconds in all against a limit
        // of one.
        steady.pieceDelayMs = 100;
        server->setResponse("/steady.zel", steady);
        MiniHttpResponse stalled = steady;
        // Four pieces arrive normally before the silence, so the limit is tested in the middle of
        // a body and not while waiting for the first byte.
        stalled.cutAfter = 8000;
        stalled.cutMode = MiniHttpResponse::Stall;
        server->setResponse("/stalled.zel", stalled);

        ZMVDownloader downloader;
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        QSignalSpy failed(&downloader, &ZMVDownloader::errorDownload);
        downloader.setFileName(folder + "/steady.zel");
        downloader.download(server->url("/steady.zel"));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 10000);
        QCOMPARE(readFile(folder + "/steady.zel"), body);

        // The same object goes on after a success, which is why the success count has to stay at 1
        // below.
        downloader.setFileName(folder + "/stalled.zel");
        downloader.download(server->url("/stalled.zel"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(failed.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::TimeoutError);
        QCOMPARE(ok.count(), 1);
        // The settings file outlives this test, and a one-second limit left in it would apply to
        // the later ones.
        QSettings(settingsFilePath(), QSettings::IniFormat).remove("service/requestTimeout");
    }

    // No file name is set here: the transfer must still run to its end and report progress, but
    // leave no file behind.
    void emptyFileNameWritesNothing()
    {
        server->setResponse("/image.png", MiniHttpResponse::text(200, pattern(20000), "image/png"));
        ZMVDownloader downloader;
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        QSignalSpy progress(&downloader, &ZMVDownloader::progressDownload);
        downloader.download(server->url("/image.png"));
        QTRY_COMPARE(ok.count(), 1);
        QVERIFY(progress.count() >= 1);
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(20000));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        // The working directory is checked as well, in case a name was taken from the URL.
        QVERIFY(QDir::current().entryList({"image.png"}).isEmpty());
    }

    // A file that refuses bytes stops the transfer at once, with a reason
    // that names the folder: a folder that cannot be written, a full disk.
    void writeErrorStopsTransfer_data()
    {
        // The two rows fail at different moments: a missing folder when the file is opened, a full
        // disk when bytes are written.
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("folder missing") << false;
        QTest::newRow("disk full") << true;
    }

    void writeErrorStopsTransfer()
    {
        QFETCH(bool, diskFull);
        // Ten seconds of body: the failure must come long before its end.
        MiniHttpResponse slow = MiniHttpResponse::text(200, pattern(512 * 16384), "video/mp4");
        slow.pieceSize = 16384;
        slow.pieceDelayMs = 20;
        server->setResponse("/video.zel", slow);
        QString target = folder + "/missing-folder/video.zel";
        if (diskFull) {
            target = folder + "/video.zel";
            // On Linux /dev/full opens normally and refuses writes with "no space left on device",
            // so the link acts as a file on a full disk.
            QVERIFY(QFile::link("/dev/full", target));
        }
        ZMVDownloader downloader;
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        QSignalSpy error(&downloader, &ZMVDownloader::errorDownload);
        downloader.setFileName(target);
        downloader.download(server->url("/video.zel"));
        // Reported after download() returned, never from inside it.
        QCOMPARE(error.count(), 0);
        // The 512 pieces at 20 ms need about 10.24 seconds, so an error within five cannot come
        // from the end of the transfer.
        QTRY_COMPARE_WITH_TIMEOUT(error.count(), 1, 5000);
        QCOMPARE(ok.count(), 0);
        const QString text = error.at(0).at(1).toString();
        // absolutePath() does not resolve links, so for the full disk the expected folder is the
        // one holding the link, not /dev.
        QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(target).absolutePath())), qPrintable(text));
        QVERIFY(error.at(0).at(0).value<QNetworkReply::NetworkError>() != QNetworkReply::NoError);
        QCOMPARE(downloader.writeError(), text);
        // Nothing is fetched for a file that cannot even be opened.
        if (!diskFull)
            QCOMPARE(server->requestCount(), 0);
    }

    // Bytes reach the file while the transfer runs, also when the server
    // pauses: what arrived never waits in memory for the end of the transfer.
    void bytesReachTheFileBeforeTheEnd()
    {
        MiniHttpResponse stalled = MiniHttpResponse::text(200, pattern(1000000), "video/mp4");
        stalled.pieceSize = 50000;
        stalled.pieceDelayMs = 5;
        // Six pieces of 50000 arrive, then the server pauses with 700000 bytes still owed. The
        // file must reach 300000 although no further data comes to push the earlier bytes out.
        stalled.cutAfter = 300000;
        stalled.cutMode = MiniHttpResponse::Stall;
        server->setResponse("/video.zel", stalled);
        const QString target = folder + "/video.zel";
        ZMVDownloader downloader;
        downloader.setFileName(target);
        downloader.download(server->url("/video.zel"));
        QTRY_COMPARE(QFileInfo(target).size(), qint64(300000));
        QCOMPARE(readFile(target), pattern(300000));
        downloader.abort();
    }

    // The writer thread holds the pieces a slow disk has not taken yet; past
    // the limit the reader is told to wait, and is called again once the
    // disk caught up. A pipe stands for a disk that takes nothing until read.
    void writerHoldsBackUntilTheDiskCatchesUp()
    {
        const QString pipe = folder + "/slow-disk";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The reading end is opened first because opening a pipe for writing waits for a reader.
        // O_NONBLOCK lets this open return without a writer, and later lets the read loop stop
        // when the pipe is empty.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        int resumed = 0;
        int error = 0;
        // The limit is 256 KiB of waiting data; the callback counts how often the reader is told
        // to go on.
        auto file = ZMVFileWriter::open(pipe, 256 * 1024, [&resumed] { ++resumed; }, &error);
        QVERIFY2(file, qPrintable(qt_error_string(error)));
        const QByteArray piece = pattern(128 * 1024);
        // Eight pieces of 128 KiB make 1 MiB. A Linux pipe normally takes 64 KiB, so far more than
        // the limit stays queued.
        for (int i = 0; i < 8; ++i)
            ZMVFileWriter::write(file, piece);
        QVERIFY(file->backlogged());
        QTest::qWait(50);
        // Nothing has been read from the pipe yet, so a call by now would mean the reader was
        // resumed while the backlog was still there.
        QCOMPARE(resumed, 0);

        // The disk takes everything: the reader is called once, every byte
        // arrives in order, and the close reports no failure.
        QByteArray received;
        // Starts at a value that differs from 0, the result for success, so the wait below cannot
        // pass before the callback has run.
        int failure = -1;
        // The close is requested while most pieces are still queued; they must be written out
        // first, and the callback gives the result afterwards.
        ZMVFileWriter::close(file, [&failure](int f) { failure = f; });
        // The condition is evaluated again and again, and each pass empties the pipe into the
        // buffer. This makes room for the writer thread, which refills it before a later pass. An
        // empty pipe makes read() return -1 and a closed one 0, and both end the inner loop.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                received.append(buffer, int(n));
            return received.size() == 8 * piece.size();
        }(), 5000);
        // Waited for separately, since the last byte can be read before the close has been
        // reported.
        QTRY_COMPARE(failure, 0);
        QCOMPARE(resumed, 1);
        QVERIFY(!file->backlogged());
        QCOMPARE(received, piece.repeated(8));
        ::close(reader);
    }

    // Nothing is fetched from the host and port of a web service whose plain
    // http address is refused, not even an image; other addresses are. A
    // proxy on the test server catches what would otherwise leave the machine.
    void nothingFromARefusedService_data()
    {
        // The "%1" in an address is replaced by the test server's port when the row runs, as the
        // port is not known here.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        // The host is written in capitals to show that the comparison ignores case.
        QTest::newRow("the refused service's address") << "http://store.example:%1"
                                                       << "http://STORE.example:%1/image.png" << true;
        // An http address without a port means port 80, so it must match one that spells the port
        // out.
        QTest::newRow("its host, default port") << "http://store.example"
                                                << "http://store.example:80/x.png" << true;
        QTest::newRow("its host, another port") << "http://store.example:%1"
                                                << "http://store.example:1/x.png" << false;
        QTest::newRow("another host") << "http://store.example:%1"
                                      << "http://cdn.example:%1/x.png" << false;
        // The service itself is not refused when it uses https, so a plain http address on the
        // same host and port stays allowed.
        QTest::newRow("a service over https") << "https://store.example:%1"
                                              << "http://store.example:%1/x.png" << false;
    }
    void nothingFromARefusedService()
    {
        QFETCH(QString, service);
        QFETCH(QString, address);
        QFETCH(bool, refused);
        const QString port = QString::number(server->serverPort());
        QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
        QSettings(settingsFilePath(), QSettings::IniFormat).setValue("service/url", service.replace("%1", port));
        QNetworkAccessManager *manager = ZMVHTTPRequest::networkManager();
        // With the proxy set, requests for the invented host names go to the test server without a
        // name lookup, and its request count shows whether one was sent.
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server->serverPort()));

        ZMVDownloader downloader;
        QSignalSpy ended(&downloader, &ZMVDownloader::errorDownload);
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        downloader.download(address.replace("%1", port));
        QCOMPARE(ended.count() + ok.count(), 0); // never reported from inside download()
        // Either signal will do, because what is tested is whether a request went out, not how the
        // server answered it.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count() + ok.count(), 1, 5000);
        QCOMPARE(server->requestCount(), refused ? 0 : 1);
        if (refused)
            QCOMPARE(ended.at(0).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::ProtocolUnknownError);
        // The manager is shared through ZMVHTTPRequest, so the proxy must go, or later requests
        // would still pass through this test's server after it is deleted.
        manager->setProxy(QNetworkProxy::NoProxy);
        QSettings(settingsFilePath(), QSettings::IniFormat).remove("service/url");
    }

    // A second download on the same object must write to the new name and leave the first file as
    // it was. The texts differ in length and content, so a mix-up would show in either file.
    void objectServesSeveralTransfers()
    {
        server->setResponse("/one", MiniHttpResponse::text(200, "first file", "video/mp4"));
        server->setResponse("/two", MiniHttpResponse::text(200, "second", "video/mp4"));
        ZMVDownloader downloader;
        QSignalSpy ok(&downloader, &ZMVDownloader::successDownload);
        downloader.setFileName(folder + "/one");
        downloader.download(server->url("/one"));
        QTRY_COMPARE(ok.count(), 1);
        downloader.setFileName(folder + "/two");
        downloader.download(server->url("/two"));
        QTRY_COMPARE(ok.count(), 2);
        QCOMPARE(readFile(folder + "/one"), QByteArray("first file"));
        QCOMPARE(readFile(folder + "/two"), QByteArray("second"));
        QCOMPARE(downloader.fileName(), folder + "/two");
    }
};

// Supplies main() with an application object, whose event loop the waits above depend on. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestDownloader)
#include "tst_downloader.moc"

// Synchronisation of a large library: N courses (5,000 by default) of 10
// videos, 200 softwares and 500 authors, served over loopback by a server
// process of its own. Measures the first synchronisation into a fresh
// database against a bare bulk insert of the same rows in one transaction,
// a second one that changes 1% of the courses against updating only the
// changed rows with bound statements in one transaction, reading the reply
// against a plain JSON parse of it, the longest wait of the main thread for
// the database lock while the worker writes, the longest stall of the main
// thread while a sign-in loads the library, and the peak memory. The figures
// are printed last, one name=value per line.
// Usage: bench_sync [--courses N] [--sync-only] | bench_sync [--courses N] --replies DIR
// (--sync-only stops after the two synchronisations, for memory profilers.)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QJsonDocument>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <limits>
#include "ZMVDatabase.h"
#include "ZMVPaths.h"
#include "ZMVPurchaseReplyReader.h"
#include "ZMVPurchaseVideoManager.h"

namespace {

// Not a constant, because main replaces it with the value after --courses. It has to be final
// before writeReply runs, and main compares the size of the synchronised library with it to choose
// the exit code.
int Courses = 5000;
const int VideosPerCourse = 10;
const int Softwares = 200;
const int Authors = 500;
// Owner of every row this benchmark stores or queries: the users row, the probe's lookup and both
// floors use the same value, so their WHERE clauses match what the synchronisation wrote.
const QString User = QStringLiteral("BnEnNcChH");

// Cycles through the words until exactly length bytes are out. The result depends only on the two
// arguments, so an unchanged course reads the same in both replies. The words hold no quote or
// backslash, so callers can paste the text into JSON without escaping.
QByteArray text(int length, int seed)
{
    static const char words[] = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                "tempor incididunt ut labore et dolore magna aliqua ";
    QByteArray out;
    out.reserve(length);
    // The -1 leaves out the terminating null byte. The words make 121 characters, so seed 150
    // starts at index 29.
    int i = seed % (sizeof(words) - 1);
    while (out.size() < length) {
        out += words[i];
        i = (i + 1) % (sizeof(words) - 1);
    }
    return out;
}

// Writes one reply to a file, course by course, so that the generator itself
// stays small in memory. `changed` courses get a new title and video titles.
void writeReply(const QString &path, int stamp, int changedEvery)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The stamp becomes the reply's own last_update: main gives 1 to the first reply and 2 to the
    // second.
    file.write("{\"status\":\"OK\",\"success\":\"true\",\"last_update\":" + QByteArray::number(stamp)
               + ",\"user_credits\":\"1250\",\"purchases\":[");
    for (int c = 1; c <= Courses; ++c) {
        // A changedEvery of 0 means no changes, and testing it first also avoids a modulo by zero.
        // With 100, courses 100, 200 and so on change: 50 out of 5,000.
        const bool changed = changedEvery > 0 && c % changedEvery == 0;
        // Ids start at 1001. floorUpdate subtracts the same 1000 to find the changed courses
        // again, so the two offsets must stay equal.
        const QByteArray id = QByteArray::number(1000 + c);
        QByteArray course;
        course.reserve(8000);
        // The separator goes before every element but the first, which leaves no trailing comma;
        // the lists below do the same.
        course += (c > 1 ? ",{" : "{");
        course += "\"id\":" + id + ",\"pack\":" + QByteArray::number(c % 7) + ",\"fid\":" + QByteArray::number(c);
        course += ",\"title\":\"" + (changed ? QByteArray("Revised course ") : QByteArray("Course ")) + id + " " + text(40, c) + "\"";
        course += ",\"descr\":\"" + text(400, c * 3) + "\"";
        const QByteArray day = QDate(2020, 1, 1).addDays(c % 1500).toString(Qt::ISODate).toLatin1();
        // Stays between 10 and 59, so the seconds have two digits without any padding.
        const QByteArray second = QByteArray::number(10 + c % 50);
        course += ",\"date\":\"" + day + " 10:20:" + second + "\",\"purchaseDate\":\"" + day + " 18:04:" + second + "\"";
        course += ",\"nbComments\":12,\"nbStars\":4,\"price\":60,\"happy_price\":40,\"sales\":311,\"duration\":5400";
        course += ",\"categories\":\"3D;Animation\",\"softwares\":\"Software " + QByteArray::number(c % Softwares) + "\"";
        course += ",\"thumbnail\":\"http://127.0.0.1/img/course/" + id + "/t.jpg\"";
        course += ",\"largeThumbnail\":\"http://127.0.0.1/img/course/" + id + "/l.jpg\"";
        course += ",\"smallThumbnail\":\"http://127.0.0.1/img/course/" + id + "/s.jpg\"";
        course += ",\"url\":\"http://127.0.0.1/course/" + id + "\"";
        course += ",\"attachmentURL\":\"http://127.0.0.1/files/" + id + ".zip\"";
        // Both ids fall within 1 to Authors, so they name authors listed further down. Course 1
        // gets 2 and 8; course 250 gets 251 twice, so a course can name the same author two times.
        course += ",\"auteurIDs\":[" + QByteArray::number(1 + c % Authors) + "," + QByteArray::number(1 + (c * 7) % Authors) + "]";
        course += ",\"softwareIDs\":[" + QByteArray::number(1 + c % Softwares) + "]";
        course += ",\"files\":[";
        for (int v = 0; v < VideosPerCourse; ++v) {
            // Each course owns a block of ten consecutive ids, which cannot overlap because v
            // stays below VideosPerCourse. Course 1 has 100010 to 100019, and the probe in
            // synchronise() looks up the first of them.
            const QByteArray fileId = QByteArray::number(100000 + c * VideosPerCourse + v);
            course += (v ? ",{" : "{");
            course += "\"fileId\":" + fileId + ",\"zel\":" + QByteArray::number(v) + ",\"id\":" + fileId;
            course += ",\"duration\":" + QByteArray::number(300 + v);
            course += ",\"expiryDate\":\"" + QDate(2030, 1, 1).addDays(c % 700).toString(Qt::ISODate).toLatin1() + " 00:00:00\"";
            course += ",\"title\":\"" + (changed ? QByteArray("Revised video ") : QByteArray("Video ")) + fileId + " " + text(30, v) + "\"";
            course += ",\"largeThumbnail\":\"http://127.0.0.1/img/video/" + fileId + "/l.jpg\"";
            course += ",\"smallThumbnail\":\"http://127.0.0.1/img/video/" + fileId + "/s.jpg\"";
            course += ",\"thumbnail\":\"http://127.0.0.1/img/video/" + fileId + "/t.jpg\"";
            course += ",\"zel_url\":\"http://127.0.0.1/zel/" + fileId + "\"";
            // Only videos of changed courses move: 1700000002 in the second reply, against
            // 1700000000 for the others.
            course += ",\"last_update\":" + QByteArray::number(1700000000 + (changed ? stamp : 0));
            // Integer division puts three videos in a chapter: videos 0 to 2 are in chapter 0, and
            // video 9 is alone in chapter 3.
            course += ",\"n_chapter\":" + QByteArray::number(v / 3) + ",\"t_chapter\":\"Chapter " + QByteArray::number(v / 3) + "\"";
            course += ",\"width\":1280,\"height\":720}";
        }
        course += "]}";
        // Written out here so that no more than one course is held in memory, however large
        // Courses is.
        file.write(course);
    }
    file.write("],\"auteurs\":[");
    for (int a = 1; a <= Authors; ++a) {
        const QByteArray id = QByteArray::number(a);
        // The conditional yields a plain char pointer, and two of those cannot be added. Wrapping
        // the next literal in a QByteArray turns the whole expression into a concatenation.
        file.write((a > 1 ? ",{" : "{") + QByteArray("\"id\":") + id + ",\"pseudo\":\"Author " + id
                   + "\",\"avatar\":\"a" + id + ".png\",\"bio\":\"" + text(200, a) + "\",\"url_avatar\":\"http://127.0.0.1/a/"
                   + id + ".png\",\"url_profile\":\"http://127.0.0.1/author/" + id + "\",\"isFan\":" + QByteArray::number(a % 2) + "}");
    }
    file.write("],\"softwares\":[");
    for (int s = 1; s <= Softwares; ++s) {
        const QByteArray id = QByteArray::number(s);
        file.write((s > 1 ? ",{" : "{") + QByteArray("\"id\":") + id + ",\"name\":\"Software " + id
                   + "\",\"thumbnail\":\"http://127.0.0.1/s/" + id + ".png\",\"url\":\"http://127.0.0.1/software/" + id
                   + "\",\"email_sub\":" + (s % 3 ? "false" : "true") + "}");
    }
    file.write("]}");
}

// Serves the file named by `current` to every request. It runs in a process
// of its own (bench_sync --serve FILE), so that the figures of memory are
// the client's alone, as they would be against the real service.
class FileServer : public QObject
{
public:
    QString current;
    // Stays 0 until start() has bound the socket.
    quint16 port = 0;

    // Listens on port 0, so the system picks a free port, which is then read back for main to
    // print. Requests are answered from signal handlers, so nothing is served until the event loop
    // runs.
    void start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces. They are gathered per socket until the blank
                    // line that ends the headers; the request's content is not looked at.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    m_buffers.remove(socket);
                    // Opened anew for each request, which is what lets main swap the file between
                    // two synchronisations without restarting the server.
                    QFile file(current);
                    file.open(QIODevice::ReadOnly);
                    const QByteArray body = file.readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    // Closes only after the pending bytes have been sent, so a large body is not
                    // cut short. The disconnected signal then deletes the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Finds the line of /proc/self/status that starts with field and converts its kB figure. The field
// must include the colon, since exactly its length is cut off: "VmRSS:" with a line of 51200 kB
// gives 50. Returns 0 when no line matches.
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The high-water mark of the whole process so far. It does not fall when memory is freed, so the
// moment of the call decides which steps are counted.
double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

struct SyncFigures
{
    qint64 totalMs = 0;     // from the request to the end of the worker run
    qint64 replyMs = 0;     // from the request to the start of the worker run (transfer)
    // The manager's own split of the run into parsing, merging and writing, fetched once the
    // worker has ended.
    ZMVPurchaseVideoManager::RunFigures run;
    // Longest time a probe tick spent waiting for the database lock; the query that follows is not
    // included.
    qint64 maxGuiWaitMs = 0;
    double receivedMb = 0;  // resident memory once the reply is in
    double endMb = 0;       // resident memory at the end
};

// One synchronisation; meanwhile the main thread takes the database lock
// every 5 ms, as a window reading the library would, and notes its wait.
SyncFigures synchronise()
{
    SyncFigures figures;
    ZMVPurchaseVideoManager *manager = ZMVPurchaseVideoManager::instance();
    QEventLoop loop;
    bool ended = false;
    // The worker thread emits finished, while loop belongs to the main thread, so the handler is
    // queued and ended is only touched by the main thread.
    QObject::connect(manager, &QThread::finished, &loop, [&] { ended = true; loop.quit(); });

    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QElapsedTimer wait;
        wait.start();
        QMutexLocker locker(&databaseMutex());
        // Read as soon as the lock is held, before the query, so that only the waiting is
        // measured.
        figures.maxGuiWaitMs = qMax(figures.maxGuiWaitMs, wait.elapsed());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("SELECT count(*) FROM videos WHERE id_user = ? AND fileId = ?"));
        query.addBindValue(User);
        query.addBindValue(100010);
        query.exec();
        query.next();
        // Ends the read while the lock is still held, so that no open statement is left on the
        // connection between ticks.
        query.finish();
    });

    QElapsedTimer clock;
    // The direct connection runs this in the worker thread at the moment it starts. A queued call
    // would wait for the main thread's event loop and record a later time. The memory figure is
    // for the whole process, so either thread can read it.
    QObject::connect(manager, &QThread::started, &loop, [&] {
        figures.replyMs = clock.elapsed();
        figures.receivedMb = statusMegabytes("VmRSS:");
    }, Qt::DirectConnection);
    // Must run before startUpdate(), because the started handler reads this clock.
    clock.start();
    probe.start();
    manager->startUpdate();
    // Upper limit of ten minutes, so that a synchronisation that never finishes cannot hang the
    // benchmark.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    // A quit() that comes before exec() is lost, so the loop is not entered if the end has already
    // been handled.
    if (!ended)
        loop.exec();
    probe.stop();
    figures.totalMs = clock.elapsed();
    figures.endMb = statusMegabytes("VmRSS:");
    figures.run = manager->lastRunFigures();
    // The handlers refer to locals of this call, and the same manager is used for the next
    // synchronisation, so they are detached before returning.
    QObject::disconnect(manager, &QThread::finished, &loop, nullptr);
    QObject::disconnect(manager, &QThread::started, &loop, nullptr);
    return figures;
}

// The same rows in a fresh file, inserted in one transaction.
qint64 floorInsert(const QString &path)
{
    // The records are collected before the clock starts, so that the floor covers the database
    // work alone. The library must already be synchronised, otherwise there is nothing to insert.
    const QMap<qint32, ZMVPurchase> library = ZMVPurchaseVideoManager::instance()->purchases();
    const QMap<qint32, ZMVAuthor> authors = ZMVPurchaseVideoManager::instance()->authors();
    const QMap<qint32, ZMVSoftware> softwares = ZMVPurchaseVideoManager::instance()->softwares();
    qint64 elapsed = 0;
    {
        // A connection of its own, apart from the application's. The enclosing block makes db and
        // its queries go away before removeDatabase(), which requires that nothing uses the
        // connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(path);
        db.open();
        // The list ends with a null pointer. The tables are created before the clock starts, so
        // only the rows are timed.
        for (int i = 0; createTableStatements[i]; ++i)
            QSqlQuery(db).exec(QLatin1String(createTableStatements[i]));

        QElapsedTimer clock;
        clock.start();
        // Without an explicit transaction SQLite would commit after every insert, and the floor
        // would mostly measure commits.
        db.transaction();
        QSqlQuery course(db);
        course.prepare(QStringLiteral(
            "INSERT INTO purchases (id_user, id, pack, title, fid, descr, date, previousPrice, nbComments, nbStars, "
            "price, categories, sofwares, thumbnail, largeThumbnail, smallThumbnail, url, duration, auteurIDs, "
            "attachmentURL, sofwareIDs, files, purchaseDate, commented) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery video(db);
        // Prepared once and bound again for each row. The name order is an SQL keyword, hence the
        // backquotes around it.
        video.prepare(QStringLiteral(
            "INSERT INTO videos (id_user, fileId, zel, id, duration, expiryDate, title, largeThumbnail, "
            "smallThumbnail, thumbnail, zel_url, ZMVPath, alreadySeen, hidden, last_update, t_chapter, n_chapter, "
            "width, height, `order`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const ZMVPurchase &p : library) {
            // Bound by position, so this list must keep the order of the 24 columns named in the
            // statement; the lists for the other tables follow the same rule.
            const QVariantList values{User, p.id, p.pack, p.title, p.fid, p.descr, dateToStored(p.date),
                                      p.previousPrice, p.nbComments, p.nbStars, p.price, p.categories, p.softwares,
                                      p.thumbnail, p.largeThumbnail, p.smallThumbnail, p.url, p.duration,
                                      joinIds(p.auteurIDs), p.attachmentURL, joinIds(p.softwareIDs),
                                      joinFileIds(p.files), dateToStored(p.purchaseDate), QStringLiteral("0")};
            for (int i = 0; i < values.size(); ++i)
                course.bindValue(i, values.at(i));
            course.exec();
            for (const ZMVVideoFile &v : p.files) {
                const QVariantList row{User, v.fileId, v.zel, v.id, v.duration, dateToStored(v.expiryDate), v.title,
                                       v.largeThumbnail.toString(), v.smallThumbnail.toString(),
                                       v.thumbnail.toString(), v.zel_url.toString(), v.ZMVPath,
                                       v.alreadySeen, v.hidden, v.last_update, v.t_chapter, v.n_chapter, v.width,
                                       v.height, v.order};
                for (int i = 0; i < row.size(); ++i)
                    video.bindValue(i, row.at(i));
                video.exec();
            }
        }
        QSqlQuery author(db);
        author.prepare(QStringLiteral("INSERT INTO authors (id, pseudo, avatar, bio, url_avatar, url_profile, isFan, id_user) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const ZMVAuthor &a : authors) {
            const QVariantList row{a.id, a.pseudo, a.avatar, a.bio, a.url_avatar, a.url_profile, a.isFan, User};
            for (int i = 0; i < row.size(); ++i)
                author.bindValue(i, row.at(i));
            author.exec();
        }
        QSqlQuery software(db);
        software.prepare(QStringLiteral("INSERT INTO softwares (id, name, thumbnail, url) VALUES (?, ?, ?, ?)"));
        QSqlQuery subscription(db);
        // The subscription flag belongs to a user and not to the software, so each software
        // produces a second row here.
        subscription.prepare(QStringLiteral("INSERT INTO user_software (id_user, id_software, suscribed) VALUES (?, ?, ?)"));
        for (const ZMVSoftware &s : softwares) {
            const QVariantList row{s.id, s.name, s.thumbnail, s.url};
            for (int i = 0; i < row.size(); ++i)
                software.bindValue(i, row.at(i));
            software.exec();
            subscription.bindValue(0, User);
            subscription.bindValue(1, s.id);
            subscription.bindValue(2, s.suscribed);
            subscription.exec();
        }
        db.commit();
        // Read after the commit, because that is when SQLite makes the rows durable and it is part
        // of the cost.
        elapsed = clock.elapsed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return elapsed;
}

// The changed courses' rows (every 100th course) updated with bound
// statements in one transaction: the floor of the second synchronisation.
qint64 floorUpdate()
{
    const QMap<qint32, ZMVPurchase> library = ZMVPurchaseVideoManager::instance()->purchases();
    // This floor runs on the application's own database, so the lock is held until the commit is
    // done. The clock starts after the lock is taken and leaves out any wait for it.
    QMutexLocker locker(&databaseMutex());
    QSqlDatabase db = threadDatabase();
    QElapsedTimer clock;
    clock.start();
    db.transaction();
    QSqlQuery course(db);
    course.prepare(QStringLiteral("UPDATE purchases SET title = ?, files = ? WHERE id = ? AND id_user = ?"));
    QSqlQuery video(db);
    video.prepare(QStringLiteral("UPDATE videos SET title = ?, last_update = ? WHERE fileId = ? AND id_user = ?"));
    for (const ZMVPurchase &p : library) {
        // Course ids are 1000 plus the course number: 1100 and 1200 pass, 1101 leaves a remainder
        // of 1 and is skipped. The 100 must match the changedEvery that main uses for the second
        // reply.
        if ((p.id - 1000) % 100 != 0)
            continue;
        course.bindValue(0, p.title);
        course.bindValue(1, joinFileIds(p.files));
        course.bindValue(2, p.id);
        course.bindValue(3, User);
        course.exec();
        for (const ZMVVideoFile &v : p.files) {
            video.bindValue(0, v.title);
            video.bindValue(1, v.last_update);
            video.bindValue(2, v.fileId);
            video.bindValue(3, User);
            video.exec();
        }
    }
    db.commit();
    return clock.elapsed();
}

// Reading the reply into records against a plain JSON parse of the same
// bytes (best of three each).
double parseRatio(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Loaded once before any timing, so that neither side pays for reading the file.
    const QByteArray bytes = file.readAll();
    // Starts at the largest value, so that the first run always replaces it.
    qint64 plain = std::numeric_limits<qint64>::max();
    qint64 reader = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block destroys the document before the clock is read, so the cost of
            // freeing it counts; the reader's block does the same for its records.
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            Q_UNUSED(document);
        }
        // restart() returns the elapsed time and sets the clock back to zero, so the reader's time
        // begins here.
        plain = qMin(plain, clock.restart());
        {
            const ZMVPurchaseReply reply = ZMVPurchaseReplyReader::read(bytes);
            Q_UNUSED(reply);
        }
        reader = qMin(reader, clock.elapsed());
    }
    std::printf("plain_parse_ms=%lld\nreader_parse_ms=%lld\n", plain, reader);
    // Times are whole milliseconds, so a plain parse of 0 is raised to 1 before dividing. 60 ms
    // against 40 ms gives 1.5.
    return double(reader) / qMax<qint64>(plain, 1);
}

// A sign-in's load of the library while the main thread's event loop is
// watched: the longest gap between two 1 ms ticks.
qint64 signinStall()
{
    // Drops the manager and waits for the pool's tasks to end, so that the sign-in below starts
    // without the library of the earlier runs and without leftover background work.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    QEventLoop loop;
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() gives the time since the previous tick and begins the next gap in one step.
        longest = qMax(longest, gap.restart());
    });
    gap.start();
    tick.start();
    QElapsedTimer clock;
    clock.start();
    // The callback ends the loop, so loop.exec() lasts as long as the load and the ticks keep
    // running meanwhile.
    ZMVPurchaseVideoManager::setUserInBackground(User, &loop, [&loop] { loop.quit(); });
    loop.exec();
    tick.stop();
    std::printf("signin_load_ms=%lld\n", clock.elapsed());
    // The last gap has no closing tick. If the final tick came 30 ms before the loop ended, those
    // 30 ms are counted here.
    return qMax(longest, gap.elapsed());
}

void print(const char *name, double value)
{
    std::printf("%s=%.2f\n", name, value);
}

} // namespace

// Has three modes: --serve answers requests until killed, --replies writes the two files and
// returns, and otherwise the benchmark runs, starting this same program with --serve as its
// server. In a full run the order matters: both synchronisations fill the library that the floors
// read, and signinStall() comes last because it destroys the manager.
int main(int argc, char **argv)
{
    // A private home: the settings, the database and the replies live in a
    // temporary folder.
    QTemporaryDir home;
    // Set before the application object exists and before any path is asked for. The server
    // process inherits the same values.
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.path() + QLatin1Char('/') + QLatin1String(variable);
        QDir().mkpath(folder);
        qputenv(variable, folder.toLocal8Bit());
    }
    qputenv("no_proxy", "*");
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int serveAt = arguments.indexOf(QStringLiteral("--serve"));
    // Index 0 is the program itself, and an option without a value after it is ignored.
    if (serveAt > 0 && serveAt + 1 < arguments.size()) {
        FileServer server;
        server.current = arguments.at(serveAt + 1);
        server.start();
        std::printf("%u\n", unsigned(server.port));
        // The output goes to a pipe and is therefore buffered; without the flush the parent would
        // wait in vain for the port while the event loop runs.
        std::fflush(stdout);
        return app.exec();
    }
    const int coursesAt = arguments.indexOf(QStringLiteral("--courses"));
    // Text that is not a number converts to 0 and is raised to 1, so there is at least one course.
    if (coursesAt > 0 && coursesAt + 1 < arguments.size())
        Courses = qMax(1, arguments.at(coursesAt + 1).toInt());
    const int repliesAt = arguments.indexOf(QStringLiteral("--replies"));
    if (repliesAt > 0 && repliesAt + 1 < arguments.size()) {
        // Only writes the two replies into the given folder.
        writeReply(QDir(arguments.at(repliesAt + 1)).filePath(QStringLiteral("reply1.json")), 1, 0);
        writeReply(QDir(arguments.at(repliesAt + 1)).filePath(QStringLiteral("reply2.json")), 2, 100);
        return 0;
    }

    const QString first = home.filePath(QStringLiteral("reply1.json"));
    const QString second = home.filePath(QStringLiteral("reply2.json"));
    writeReply(first, 1, 0);
    writeReply(second, 2, 100);   // every 100th course changes: 1%

    // The server serves whatever `served` holds when a request arrives.
    const QString served = home.filePath(QStringLiteral("served.json"));
    QFile::copy(first, served);
    QProcess serverProcess;
    // Only the error output is passed through; standard output stays readable here because the
    // port arrives on it.
    serverProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    serverProcess.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), served});
    if (!serverProcess.waitForStarted() || !serverProcess.waitForReadyRead(30000)) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    struct { quint16 port; } server{quint16(serverProcess.readLine().trimmed().toUInt())};

    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        // The block ends the life of settings, which writes the address to the file before the
        // manager is created.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("service/url"), QStringLiteral("http://127.0.0.1:%1").arg(server.port));
    }
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    if (!openDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    {
        QSqlQuery mode = execIfOpen(QStringLiteral("PRAGMA journal_mode"));
        std::printf("journal=%s\n", mode.next() ? qPrintable(mode.value(0).toString()) : "unknown");
    }
    {
        // The user's row is stored under the database lock before setUser() names that user.
        QMutexLocker locker(&databaseMutex());
        QSqlQuery query = databaseQuery();
        query.prepare(QStringLiteral("INSERT INTO users (login, id_zel_user, credits, last_update) VALUES ('bench', ?, '0', 0)"));
        query.addBindValue(User);
        query.exec();
    }
    ZMVPurchaseVideoManager::setUser(User);
    ZMVPurchaseVideoManager::instance()->setConnected(true);
    std::printf("base_mb=%.2f\n", statusMegabytes("VmRSS:"));

    const SyncFigures one = synchronise();
    std::printf("first_reply_ms=%lld\nfirst_parse_ms=%lld\nfirst_merge_ms=%lld\nfirst_write_ms=%lld\nfirst_total_ms=%lld\nfirst_batches=%d\n",
                one.replyMs, one.run.parseMs, one.run.mergeMs, one.run.writeMs, one.totalMs, one.run.batches);
    std::printf("first_received_mb=%.2f\nfirst_end_mb=%.2f\nfirst_peak_mb=%.2f\nfirst_max_gui_wait_ms=%lld\n",
                one.receivedMb, one.endMb, peakMegabytes(), one.maxGuiWaitMs);

    // QFile::copy() does not overwrite an existing file, so the old one has to go first.
    QFile::remove(served);
    QFile::copy(second, served);
    const SyncFigures two = synchronise();
    std::printf("second_reply_ms=%lld\nsecond_parse_ms=%lld\nsecond_merge_ms=%lld\nsecond_write_ms=%lld\nsecond_total_ms=%lld\n",
                two.replyMs, two.run.parseMs, two.run.mergeMs, two.run.writeMs, two.totalMs);
    std::printf("second_received_mb=%.2f\nsecond_end_mb=%.2f\nsecond_max_gui_wait_ms=%lld\n", two.receivedMb, two.endMb,
                two.maxGuiWaitMs);
    // Counted while the manager still holds the library, since signinStall() destroys it later.
    const int courses = ZMVPurchaseVideoManager::instance()->purchases().size();
    std::printf("courses=%d\n", courses);
    // Taken now so that the floors, the parse comparison and the sign-in cannot raise the reported
    // peak.
    const double peak = peakMegabytes();
    if (arguments.contains(QStringLiteral("--sync-only"))) {
        // For memory profilers: nothing after the two synchronisations.
        print("peak_mb", peak);
        serverProcess.kill();
        serverProcess.waitForFinished();
        // _Exit() neither flushes stdio nor runs destructors, so the figures are flushed by hand
        // and the server is stopped explicitly above.
        std::fflush(stdout);
        std::_Exit(0);
    }

    const qint64 floor = floorInsert(home.filePath(QStringLiteral("floor.sqlite")));
    std::printf("floor_ms=%lld\n", floor);
    const qint64 updateFloor = floorUpdate();
    std::printf("update_floor_ms=%lld\n", updateFloor);
    const double parse = parseRatio(first);
    const qint64 stall = signinStall();

    // The manager goes first, then the pool's remaining tasks, and the database is closed last,
    // when they can no longer need it.
    ZMVPurchaseVideoManager::destroyInstance();
    QThreadPool::globalInstance()->waitForDone();
    closeDatabase();
    serverProcess.kill();
    serverProcess.waitForFinished();

    // Compares the worker's writing time alone, without transfer, parsing or merging. 900 ms
    // against a floor of 600 ms prints 1.50.
    print("first_write_ratio", double(one.run.writeMs) / qMax<qint64>(floor, 1));
    print("second_sync_ratio", double(two.run.writeMs) / qMax<qint64>(updateFloor, 1));
    print("parse_ratio", parse);
    print("max_gui_wait_ms", double(qMax(one.maxGuiWaitMs, two.maxGuiWaitMs)));
    print("signin_gui_stall_ms", double(stall));
    print("peak_mb", peak);
    print("reply_mb", QFileInfo(first).size() / 1048576.0);
    // A library that does not hold the expected number of courses makes the run fail, even though
    // its figures have been printed.
    return courses == Courses ? 0 : 1;
}

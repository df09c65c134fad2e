// Single instance: the real program started twice, and the receiving side.
// The program runs with its test seams: PLAYERMIVO_TEST_HOLD=1 keeps a first
// instance up (printing "ready", then "message:..." or "url:..." per received
// text, until its input closes; a line "close" makes it close as after its last
// window); PLAYERMIVO_TEST_CLOSE_BOX=1 makes the
// "already running" box print "message-box:<kind>:<text>" and close.
#include <QtTest/QtTest>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include "TestEnvironment.h"
#include "ZMVSingleApplication.h"

namespace {

const int timeoutMs = 10000;

// A private home for one case, so that instances of different cases never meet.
QProcessEnvironment homeFor(const QString &name)
{
    const QString root = TestEnvironment::tmpDir() + "/" + name;
    for (const char *sub : { "home", "data", "config", "cache", "run" })
        QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("PLAYERMIVO_TEST_HOLD");
    env.remove("PLAYERMIVO_TEST_CLOSE_BOX");
    return env;
}

QString program()
{
    return TestEnvironment::binDir() + "/PlayerMivo";
}

// The next line the process prints, without its line end; empty on time-out.
QString nextLine(QProcess &process, int ms = timeoutMs)
{
    QDeadlineTimer deadline(ms);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return QString();
    }
    QString line = QString::fromUtf8(process.readLine());
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

// A first instance that stays up until stopHolding().
struct HoldingInstance
{
    QProcess process;

    bool start(const QProcessEnvironment &base, const QStringList &arguments = {})
    {
        QProcessEnvironment env = base;
        env.insert("PLAYERMIVO_TEST_HOLD", "1");
        // Should it find an instance running, it says so instead of holding.
        env.insert("PLAYERMIVO_TEST_CLOSE_BOX", "1");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program(), arguments);
        return process.waitForStarted(timeoutMs);
    }
    bool startAndHold(const QProcessEnvironment &base)
    {
        return start(base) && nextLine(process) == QLatin1String("ready");
    }
    // Closes as after its last window: it stops taking messages but keeps
    // its claim until it ends.
    bool close()
    {
        process.write("close\n");
        return nextLine(process) == QLatin1String("closing");
    }
    bool stopHolding()
    {
        process.closeWriteChannel();
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
    ~HoldingInstance()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(timeoutMs);
        }
    }
};

// Runs a later start to its end; its output and exit code.
struct LaterStart
{
    QString output;
    int exitCode = -1;
    bool finished = false;
};

LaterStart runLater(const QProcessEnvironment &env, const QStringList &arguments,
                    const QString &workingFolder = QString(), int ms = timeoutMs)
{
    QProcess process;
    QProcessEnvironment withSeam = env;
    withSeam.insert("PLAYERMIVO_TEST_CLOSE_BOX", "1");
    process.setProcessEnvironment(withSeam);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program(), arguments);
    LaterStart result;
    result.finished = process.waitForFinished(ms);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The inode of a socket file; 0 when there is none.
quint64 inodeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Whether a widget inspector answers on the socket with its description.
bool inspectorAnswers(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray data;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(timeoutMs))
        data += socket.readAll();
    data += socket.readAll();
    return QJsonDocument::fromJson(data).object().contains(QStringLiteral("widgets"));
}

// Open descriptors of this process. Read as names only: it is counted often,
// while hundreds are open, and must cost the GUI thread next to nothing.
int openDescriptors()
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(folder))
        count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count;
}

// A 10 ms timer on the GUI thread, from start() to stop(): how often it ran,
// and the longest time between the end of one run and the start of the next
// (its own work, the onTick call, is left out).
class GuiTicker
{
public:
    explicit GuiTicker(std::function<void()> onTick) : m_onTick(std::move(onTick))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longestGap = qMax(m_longestGap, m_clock.elapsed() - m_lastEnd);
            ++m_ticks;
            m_onTick();
            m_lastEnd = m_clock.elapsed();
        });
    }
    void start()
    {
        m_ticks = 0;
        m_longestGap = 0;
        m_lastEnd = 0;
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        m_span = m_clock.elapsed();
    }
    // Runs per second.
    double rate() const { return m_ticks * 1000.0 / qMax<qint64>(1, m_span); }
    qint64 longestGap() const { return m_longestGap; }

private:
    std::function<void()> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastEnd = 0;
    qint64 m_longestGap = 0;
    qint64 m_span = 0;
    int m_ticks = 0;
};

// Clients that connect to a server and send nothing, on a thread of their own
// as other processes would be: the GUI thread carries only the server's work.
class IdleClients
{
public:
    IdleClients(const QString &server, int count) : m_owner(new QObject)
    {
        m_owner->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_owner, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(m_owner, [this, server, count] {
            for (int i = 0; i < count; ++i) {
                auto *socket = new QLocalSocket(m_owner);
                QObject::connect(socket, &QLocalSocket::stateChanged, socket,
                                 [this](QLocalSocket::LocalSocketState state) {
                                     if (state == QLocalSocket::UnconnectedState)
                                         ++m_closed;
                                 });
                socket->connectToServer(server);
            }
        });
    }
    ~IdleClients()
    {
        m_thread.quit();
        m_thread.wait();
    }
    // Connections ended (by the server, or refused).
    int closed() const { return m_closed; }

private:
    QThread m_thread;
    QObject *m_owner;
    std::atomic<int> m_closed { 0 };
};

// Runs the event loop, as the program's own does, until the condition holds
// or the time is over; whether it holds.
bool runEventLoopUntil(const std::function<bool()> &condition, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    ZMVSingleApplication *app() const { return static_cast<ZMVSingleApplication *>(qApp); }

    // One message to this test's own instance, written as a later start writes it.
    bool send(const QByteArray &bytes) const
    {
        QLocalSocket socket;
        socket.connectToServer(app()->serverName(), QIODevice::WriteOnly);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        socket.write(bytes);
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
        socket.disconnectFromServer();
        return true;
    }

private slots:
    void firstStartPreparesFoldersAndSettings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("interfaceLanguage");
        QTest::newRow("French system") << "fr_FR.UTF-8" << QVariant(0);
        QTest::newRow("English system") << "en_GB.UTF-8" << QVariant(1);
        QTest::newRow("German system: key left out") << "de_DE.UTF-8" << QVariant();
    }
    void firstStartPreparesFoldersAndSettings()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, interfaceLanguage);
        const QString name = "first-" + locale.left(2);
        QProcessEnvironment env = homeFor(name);
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);

        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        QVERIFY(first.stopHolding());

        const QString root = TestEnvironment::tmpDir() + "/" + name;
        const QString data = root + "/data/Zelvane/PlayerMivo";
        QCOMPARE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({ "en_GB", "fr_FR" }));
        QVERIFY(QDir(data + "/fr_FR/cache").exists());
        QVERIFY(QDir(data + "/en_GB/temp").exists());
        QCOMPARE(QDir(root + "/home/Documents/PlayerMivo").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({ "English", QString::fromUtf8("Fran\xc3\xa7" "ais") }));

        QSettings settings(data + "/PlayerMivo.ini", QSettings::IniFormat);
        QCOMPARE(settings.value("lastSelectedLang").toString(), QStringLiteral("0"));
        QCOMPARE(settings.value("hasToUpdate").toString(), QStringLiteral("0"));
        QVERIFY(settings.contains("updatePath"));
        QCOMPARE(settings.contains("lastInterfaceLang"), interfaceLanguage.isValid());
        if (interfaceLanguage.isValid())
            QCOMPARE(settings.value("lastInterfaceLang").toInt(), interfaceLanguage.toInt());
        // The instance released its key on the way out.
        const QStringList left = QDir(root + "/run").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    }

    void laterStartForwardsItsArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("received");
        const QString folder = TestEnvironment::tmpDir() + QString::fromUtf8("/forward/\xc3\xa9t\xc3\xa9");
        QTest::newRow("relative path, accents")
            << QString::fromUtf8("cours/vid\xc3\xa9o 1.zel")
            << "message:" + folder + QString::fromUtf8("/cours/vid\xc3\xa9o 1.zel");
        QTest::newRow("absolute path") << "/srv/films/a.zel" << "message:/srv/films/a.zel";
        QTest::newRow("link") << "mivo://download:42/" << "url:mivo:download:42";
        QTest::newRow("link, slashes inside") << "mivo:download/:/7" << "url:mivo:download:7";
        QTest::newRow("other letter case is no link")
            << "MIVO:download:42" << "message:" + folder + "/MIVO:download:42";
    }
    void laterStartForwardsItsArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, received);
        const QProcessEnvironment env = homeFor("forward");
        const QString folder = TestEnvironment::tmpDir() + QString::fromUtf8("/forward/\xc3\xa9t\xc3\xa9");
        QDir().mkpath(folder);

        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        const LaterStart later = runLater(env, { argument }, folder);
        QVERIFY(later.finished);
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(later.output, QString());   // nothing shown
        QCOMPARE(nextLine(first.process), received);
        QVERIFY(first.stopHolding());
    }

    void laterStartWithoutOneArgumentShowsTheBox_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList();
        QTest::newRow("two arguments") << QStringList({ "/a.zel", "/b.zel" });
    }
    void laterStartWithoutOneArgumentShowsTheBox()
    {
        QFETCH(QStringList, arguments);
        const QProcessEnvironment env = homeFor("box");
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        const LaterStart later = runLater(env, arguments);
        QVERIFY(later.finished);
        QCOMPARE(later.exitCode, 0);
        QVERIFY2(later.output.startsWith(QStringLiteral("message-box:0:")), qPrintable(later.output));
        // Nothing was forwarded: the next text the instance gets is this marker.
        QCOMPARE(runLater(env, { "/marker.zel" }).exitCode, 0);
        QCOMPARE(nextLine(first.process), QStringLiteral("message:/marker.zel"));
        QVERIFY(first.stopHolding());
    }

    // "lastInterfaceLang" picks the translation that the box speaks.
    void boxSpeaksTheInterfaceLanguage_data()
    {
        QTest::addColumn<QVariant>("interfaceLanguage");
        QTest::addColumn<QString>("text");
        const QString french = QString::fromUtf8("message-box:0:<b>Une instance du PlayerMivo est d\xc3\xa9j\xc3\xa0 lanc\xc3\xa9" "e !</b>");
        const QString english = QStringLiteral("message-box:0:<b>PlayerMivo is already running!</b>");
        QTest::newRow("English") << QVariant("1") << english;
        QTest::newRow("French") << QVariant("0") << french;
        QTest::newRow("absent") << QVariant() << french;
        QTest::newRow("no such row") << QVariant("5") << french;
        QTest::newRow("not a number") << QVariant("en") << french;
    }
    void boxSpeaksTheInterfaceLanguage()
    {
        QFETCH(QVariant, interfaceLanguage);
        QFETCH(QString, text);
        QProcessEnvironment env = homeFor("language");
        env.insert("LC_ALL", "de_DE.UTF-8");   // no default written for this system language
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        {
            QSettings settings(TestEnvironment::tmpDir() + "/language/data/Zelvane/PlayerMivo/PlayerMivo.ini",
                               QSettings::IniFormat);
            if (interfaceLanguage.isValid())
                settings.setValue("lastInterfaceLang", interfaceLanguage);
            else
                settings.remove("lastInterfaceLang");
        }
        const LaterStart later = runLater(env, {});
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(later.output, text);
        QVERIFY(first.stopHolding());
    }

    // The widget inspector's socket belongs to the instance that made it: a
    // later start with the same name neither replaces nor removes it.
    void laterStartLeavesTheInspectorSocket_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("hands a file over") << QStringList({ "/a.zel" });
        QTest::newRow("shows the box") << QStringList();
    }
    void laterStartLeavesTheInspectorSocket()
    {
        QFETCH(QStringList, arguments);
        QProcessEnvironment env = homeFor("inspector");
        const QString socket = TestEnvironment::tmpDir() + "/inspector/inspect.sock";
        env.insert("PLAYERMIVO_INSPECT_SOCKET", socket);
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        const quint64 made = inodeOf(socket);
        QVERIFY(made != 0);

        const LaterStart later = runLater(env, arguments);
        QVERIFY(later.finished);
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(inodeOf(socket), made);
        QVERIFY(inspectorAnswers(socket));
        // Its maker removes it at exit.
        QVERIFY(first.stopHolding());
        QCOMPARE(inodeOf(socket), quint64(0));
    }

    // A socket that another program put under the name meanwhile (a new
    // start while this one closes) stays when this one ends.
    void endingInstanceLeavesAnotherInspectorSocket()
    {
        const QString socket = TestEnvironment::tmpDir() + "/shared-inspect.sock";
        QProcessEnvironment earlierEnv = homeFor("inspector-earlier");
        earlierEnv.insert("PLAYERMIVO_INSPECT_SOCKET", socket);
        QProcessEnvironment newerEnv = homeFor("inspector-newer");
        newerEnv.insert("PLAYERMIVO_INSPECT_SOCKET", socket);
        HoldingInstance earlier;
        QVERIFY(earlier.startAndHold(earlierEnv));
        const quint64 earlierSocket = inodeOf(socket);
        HoldingInstance newer;
        QVERIFY(newer.startAndHold(newerEnv));
        const quint64 newerSocket = inodeOf(socket);
        QVERIFY(newerSocket != 0 && newerSocket != earlierSocket);

        QVERIFY(earlier.stopHolding());
        QCOMPARE(inodeOf(socket), newerSocket);
        QVERIFY(inspectorAnswers(socket));
        QVERIFY(newer.stopHolding());
        QCOMPARE(inodeOf(socket), quint64(0));
    }

    void killedInstanceDoesNotBlock()
    {
        const QProcessEnvironment env = homeFor("killed");
        {
            HoldingInstance crashed;
            QVERIFY(crashed.startAndHold(env));
            crashed.process.kill();   // SIGKILL: the segment and the socket file stay behind
            QVERIFY(crashed.process.waitForFinished(timeoutMs));
        }
        const QString run = TestEnvironment::tmpDir() + "/killed/run";
        QCOMPARE(QDir(run).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 2);

        // The next start takes the key over instead of talking to the dead one...
        HoldingInstance next;
        QVERIFY(next.startAndHold(env));
        // ...and later starts reach it.
        const LaterStart later = runLater(env, { "/after-crash.zel" });
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(nextLine(next.process), QStringLiteral("message:/after-crash.zel"));
        QVERIFY(next.stopHolding());
    }

    // A start while the first instance is closing (its window gone, its
    // database and threads not yet done) waits for it and then runs as the
    // first instance: no "already running" box, never two at once.
    void laterStartWaitsForAClosingInstance_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList();
        QTest::newRow("a course file") << QStringList({ "/a.zel" });
    }
    void laterStartWaitsForAClosingInstance()
    {
        QFETCH(QStringList, arguments);
        const QProcessEnvironment env = homeFor("closing");
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        QVERIFY(first.close());

        HoldingInstance later;
        QVERIFY(later.start(env, arguments));
        // Neither a box nor a start of its own while the first one holds on.
        QCOMPARE(nextLine(later.process, 1000), QString());
        QCOMPARE(later.process.state(), QProcess::Running);
        QVERIFY(first.stopHolding());
        QCOMPARE(nextLine(later.process), QStringLiteral("ready"));
        // It owns the key now: later starts reach it.
        QCOMPARE(runLater(env, { "/after-closing.zel" }).exitCode, 0);
        QCOMPARE(nextLine(later.process), QStringLiteral("message:/after-closing.zel"));
        QVERIFY(later.stopHolding());
    }

    // A closing instance that never lets go: after a few seconds the later
    // start gives up and says that an instance runs rather than share its
    // database.
    void closingInstanceThatHangsKeepsLaterStartsAway()
    {
        const QProcessEnvironment env = homeFor("hanging");
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        QVERIFY(first.close());
        QElapsedTimer waited;
        waited.start();
        const LaterStart later = runLater(env, {}, QString(), 4 * timeoutMs);
        QVERIFY(later.finished);
        QVERIFY2(later.output.startsWith(QStringLiteral("message-box:0:")), qPrintable(later.output));
        QVERIFY2(waited.elapsed() >= 5000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(first.stopHolding());
    }

    void segmentUnderTheNewLockFilesKey()
    {
        // A killed instance's segment stays; its lock file may not (a cleaned
        // runtime folder), and the next lock file can get the same key. The
        // preload gives every lock file one key, under which a segment is left
        // as a killed instance leaves it: attached by nobody.
        const QString preload = TestEnvironment::buildDir() + "/tests/ipc_key_preload.so";
        QVERIFY(QFileInfo::exists(preload));
        key_t key = -1;
        int id = -1;
        for (quint32 salt = QRandomGenerator::global()->generate(); id < 0 && salt != 0; salt >>= 1) {
            key = key_t(0x5a000000u | (salt & 0xffffffu));
            id = ::shmget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
        }
        QVERIFY(id >= 0);
        const auto removeSegment = qScopeGuard([key] {
            const int left = ::shmget(key, 0, 0);
            if (left >= 0)
                ::shmctl(left, IPC_RMID, nullptr);
        });

        QProcessEnvironment env = homeFor("orphan");
        env.insert("LD_PRELOAD", preload);
        env.insert("PLAYERMIVO_TEST_IPC_KEY", QString::number(key));
        // The sanitizer runtime would refuse to come after a preload.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        const QString run = TestEnvironment::tmpDir() + "/orphan/run";
        QVERIFY(QDir(run).isEmpty());

        // The first start takes the key over and receives what later starts send.
        HoldingInstance first;
        QVERIFY(first.startAndHold(env));
        const LaterStart later = runLater(env, { "/after-orphan.zel" });
        QVERIFY(later.finished);
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(nextLine(first.process), QStringLiteral("message:/after-orphan.zel"));
        QVERIFY(first.stopHolding());
        // Nothing is left under the key once the instance closed.
        QCOMPARE(::shmget(key, 0, 0), -1);
    }

    // The receiving side, in this process: exact bytes on the channel.
    void receivedTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("url");
        QTest::newRow("link with slashes") << QByteArray("mivo://download:42/") << QString() << "mivo:download:42";
        QTest::newRow("upper-case scheme") << QByteArray("Mivo://download:42/") << "Mivo://download:42/" << QString();
        QTest::newRow("path keeps separators")
            << QByteArray("C:\\Cours\\a/b.zel") << "C:\\Cours\\a/b.zel" << QString();
        QTest::newRow("UTF-8") << QByteArray("/home/\xc3\xa9l\xc3\xa8ve/\xe2\x82\xac.zel")
                               << QString::fromUtf8("/home/\xc3\xa9l\xc3\xa8ve/\xe2\x82\xac.zel") << QString();
        QTest::newRow("stops at NUL") << QByteArray("/a.zel\0/b.zel", 13) << "/a.zel" << QString();
    }
    void receivedTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(QString, url);
        QVERIFY(!app()->isRunning());
        QSignalSpy messages(app(), &ZMVSingleApplication::messageAvailable);
        QSignalSpy urls(app(), &ZMVSingleApplication::urlAvailable);

        QVERIFY(send(bytes));

        QTRY_COMPARE_WITH_TIMEOUT(messages.size() + urls.size(), 1, timeoutMs);
        if (message.isNull()) {
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first().first().toUrl(), QUrl(url, QUrl::TolerantMode));
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().first().toString(), message);
        }
    }

    void silentConnectionIsIgnored()
    {
        QSignalSpy messages(app(), &ZMVSingleApplication::messageAvailable);
        QSignalSpy urls(app(), &ZMVSingleApplication::urlAvailable);
        QLocalSocket socket;
        socket.connectToServer(app()->serverName());
        QVERIFY(socket.waitForConnected(timeoutMs));
        socket.disconnectFromServer();
        // A real message afterwards is still received on its own.
        QVERIFY(send("/after.zel"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, timeoutMs);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("/after.zel"));
        QCOMPARE(urls.size(), 0);
    }

    // Connections that send nothing (any process of the user can open them)
    // never hold the GUI thread: they are read as they come and dropped after
    // a short time; a flood is closed beyond a bounded number.
    void idleConnectionsDoNotHoldTheGuiThread_data()
    {
        QTest::addColumn<int>("connections");
        QTest::newRow("60 idle connections") << 60;
        QTest::newRow("a flood of 300") << 300;
    }
    void idleConnectionsDoNotHoldTheGuiThread()
    {
        QFETCH(int, connections);
        const int descriptorsBefore = openDescriptors();
        int mostDescriptors = 0;
        GuiTicker ticker([&] { mostDescriptors = qMax(mostDescriptors, openDescriptors()); });
        // The reference: how often the ticker runs on this machine, now,
        // without a connection.
        ticker.start();
        runEventLoopUntil([] { return false; }, 1000);
        ticker.stop();
        const double quietRate = ticker.rate();

        ticker.start();
        IdleClients idle(app()->serverName(), connections);
        const bool closed = runEventLoopUntil([&] { return idle.closed() == connections; }, 4 * timeoutMs);
        ticker.stop();
        const double floodRate = ticker.rate();
        // Held for each connection, even briefly, the thread would run the
        // ticker far less often than without connections.
        QVERIFY2(floodRate > quietRate / 2,
                 qPrintable(QStringLiteral("the ticker ran %1 times a second, %2 without connections")
                                    .arg(floodRate, 0, 'f', 1)
                                    .arg(quietRate, 0, 'f', 1)));
        // And never for long: a wait on an idle connection stands still for
        // seconds.
        QVERIFY2(ticker.longestGap() < 2000,
                 qPrintable(QStringLiteral("the GUI thread stood still for %1 ms").arg(ticker.longestGap())));
        QVERIFY(closed);
        // Beyond our own client sockets, the instance held a bounded number.
        QVERIFY2(mostDescriptors - descriptorsBefore - connections <= 80,
                 qPrintable(QString::number(mostDescriptors - descriptorsBefore - connections)));

        // A real message afterwards is received.
        QSignalSpy messages(app(), &ZMVSingleApplication::messageAvailable);
        QVERIFY(send("/after-the-idle-ones.zel"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, timeoutMs);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("/after-the-idle-ones.zel"));
    }

    void forwardedArgumentForm_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link unchanged") << "mivo://x/../y" << "mivo://x/../y";
        QTest::newRow("absolute, cleaned") << "/a/./b/../c.zel" << "/a/c.zel";
        QTest::newRow("relative") << "c.zel" << QDir::currentPath() + "/c.zel";
        QTest::newRow("empty") << "" << "";
    }
    void forwardedArgumentForm()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(ZMVSingleApplication::forwardedArgument(argument), expected);
    }
};

int main(int argc, char **argv)
{
    // This test's own instance, under its own key, receives the in-process cases.
    ZMVSingleApplication app(argc, argv, QStringLiteral("tst_single_instance"));
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"

#include "ZMVSingleApplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kWaitMs = 1000;
// Segments of dead instances cleared at most at start.
const int kAttachRounds = 3;
// How long a start waits for a closing instance to let its segment go: its
// closing sequence (downloads, database, threads) takes a few seconds.
const int kReleaseWaitMs = 10000;
const int kReleasePollMs = 50;
// A forwarded text is a path or a link: anything longer is not one of ours.
const qsizetype kMaximumMessageBytes = 64 * 1024;
// A connection has this long to send its text and hang up.
const int kConnectionMs = 2000;
// Connections open at once; further ones are closed at once, so that a flood
// holds neither memory nor descriptors beyond this.
const int kMaximumConnections = 64;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath() + QStringLiteral("/playermivo-") + QString::number(::geteuid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

void makeLockFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// Only the user's own processes may talk to the instance.
bool peerIsSameUser(const QLocalSocket *socket)
{
    struct ucred credentials;
    socklen_t size = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

ZMVSingleApplication::ZMVSingleApplication(int &argc, char **argv, const QString &key)
    : QApplication(argc, argv), m_key(key)
{
    const QString lockFile = runtimeFolder() + QLatin1Char('/') + m_key + QStringLiteral(".lock");

    const QDeadlineTimer deadline(kReleaseWaitMs);
    int deadOwners = 0;
    for (;;) {
        // The segment's key comes from the lock file: with the file made first,
        // the key it gets is the one looked at. A killed instance's segment can
        // hold that key even when its own lock file was removed since.
        makeLockFile(lockFile);
        // A segment object whose create() failed cannot be used again: each
        // round has a new one.
        m_memory = std::make_unique<QSharedMemory>();
        m_memory->setNativeKey(lockFile);
        if (m_memory->attach(QSharedMemory::ReadWrite)) {
            if (liveInstanceAnswers()) {
                m_running = true;
                return;
            }
            // Nobody answers: the owner died without releasing the segment (a
            // crash or a kill), or it is closing. Leaving it makes the kernel
            // drop a dead owner's segment, its lock file going with it, and the
            // key of a new lock file is looked at again; a closing owner's stays.
            m_memory->detach();
            if (!QFileInfo::exists(lockFile) && ++deadOwners < kAttachRounds)
                continue;
        }
        if (m_memory->create(1, QSharedMemory::ReadWrite)) {
            startServer();
            return;
        }
        if (m_memory->error() != QSharedMemory::AlreadyExists) {
            // No segment of our own: go on alone, without receiving messages.
            return;
        }
        // An instance that is starting (its server comes in a moment) or
        // closing (its segment goes once its database is closed).
        if (deadline.hasExpired()) {
            // It neither answers nor lets go: keep away from its database.
            m_running = true;
            return;
        }
        QThread::msleep(kReleasePollMs);
    }
}

ZMVSingleApplication::~ZMVSingleApplication()
{
    delete m_server;
    m_server = nullptr;
    if (m_memory && m_memory->isAttached())
        m_memory->detach();
}

bool ZMVSingleApplication::isRunning() const
{
    return m_running;
}

QString ZMVSingleApplication::serverName() const
{
    return runtimeFolder() + QLatin1Char('/') + m_key + QStringLiteral(".socket");
}

bool ZMVSingleApplication::liveInstanceAnswers() const
{
    QLocalSocket probe;
    probe.connectToServer(serverName(), QIODevice::WriteOnly);
    const bool answers = probe.waitForConnected(kWaitMs / 2);
    probe.abort();
    return answers;
}

bool ZMVSingleApplication::startServer()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ZMVSingleApplication::receiveMessage);
    if (m_server->listen(serverName()))
        return true;
    // We own the segment, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(serverName());
    return m_server->listen(serverName());
}

bool ZMVSingleApplication::sendMessage(const QString &message)
{
    if (!m_running)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName(), QIODevice::WriteOnly);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(message.toUtf8());
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(kWaitMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWaitMs);
    return true;
}

QString ZMVSingleApplication::forwardedArgument(const QString &argument)
{
    if (argument.isEmpty() || argument.startsWith(QLatin1String("mivo:")))
        return argument;
    return QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
}

void ZMVSingleApplication::stopReceiving()
{
    // The open connections are the server's children and go with it.
    delete m_server;
    m_server = nullptr;
    m_openConnections = 0;
}

void ZMVSingleApplication::receiveMessage()
{
    if (!m_server)
        return;
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_openConnections >= kMaximumConnections || !peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        // One connection carries one message: it ends when the sender hangs up,
        // or when its time is over.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        const auto end = [this, socket, timer] { endConnection(socket, timer); };
        connect(timer, &QTimer::timeout, this, end);
        connect(socket, &QLocalSocket::disconnected, this, end);
        connect(socket, &QLocalSocket::readyRead, this, [socket, end] {
            if (socket->bytesAvailable() > kMaximumMessageBytes)
                end();
        });
        timer->start(kConnectionMs);
    }
}

void ZMVSingleApplication::endConnection(QLocalSocket *socket, QTimer *timer)
{
    timer->stop();
    disconnect(timer, nullptr, this, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    const QByteArray data = socket->readAll();
    socket->abort();
    socket->deleteLater();
    --m_openConnections;
    if (data.isEmpty() || data.size() > kMaximumMessageBytes)
        return;
    deliver(data);
}

void ZMVSingleApplication::deliver(QByteArray data)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QLatin1String("mivo:"))) {
        text.remove(QLatin1Char('/'));
        emit urlAvailable(QUrl(text, QUrl::TolerantMode));
    } else {
        emit messageAvailable(text);
    }
}

#include "ZMVSingleApplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kWaitMs = 1000;
// Segments of dead instances cleared at most at start.
const int kAttachRounds = 3;
// A forwarded text is a path or a link: anything longer is not one of ours.
const qsizetype kMaximumMessageBytes = 64 * 1024;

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
    m_memory.setNativeKey(runtimeFolder() + QLatin1Char('/') + m_key + QStringLiteral(".lock"));

    for (int round = 0; round < kAttachRounds; ++round) {
        // The segment's key comes from the lock file: with the file made first,
        // the key it gets is the one looked at. A killed instance's segment can
        // hold that key even when its own lock file was removed since.
        makeLockFile(m_memory.nativeKey());
        if (!m_memory.attach(QSharedMemory::ReadWrite))
            break;
        if (liveInstanceAnswers()) {
            m_running = true;
            return;
        }
        // The owner died without releasing the segment (a crash or a kill):
        // leaving it makes the kernel drop it, the lock file going with it,
        // and the key of a new lock file is looked at again.
        m_memory.detach();
    }

    if (!m_memory.create(1, QSharedMemory::ReadWrite)) {
        if (m_memory.error() == QSharedMemory::AlreadyExists) {
            // Another instance is starting at this very moment: give it the
            // time to open its server.
            QDeadlineTimer deadline(kWaitMs);
            while (!deadline.hasExpired()) {
                if (liveInstanceAnswers()) {
                    m_running = true;
                    return;
                }
                QThread::msleep(50);
            }
        }
        // No segment of our own: go on alone, without receiving messages.
        return;
    }
    startServer();
}

ZMVSingleApplication::~ZMVSingleApplication()
{
    delete m_server;
    m_server = nullptr;
    if (m_memory.isAttached())
        m_memory.detach();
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

void ZMVSingleApplication::receiveMessage()
{
    if (!m_server)
        return;
    QLocalSocket *socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    if (!peerIsSameUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }

    // One connection carries one message: read until the sender hangs up.
    QByteArray data;
    QDeadlineTimer deadline(kWaitMs);
    if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(kWaitMs)) {
        data = socket->readAll();
        while (socket->state() == QLocalSocket::ConnectedState && data.size() <= kMaximumMessageBytes
               && !deadline.hasExpired() && socket->waitForReadyRead(int(deadline.remainingTime())))
            data += socket->readAll();
        data += socket->readAll();
    }
    socket->abort();
    socket->deleteLater();
    if (data.isEmpty() || data.size() > kMaximumMessageBytes)
        return;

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

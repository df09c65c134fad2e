#pragma once
#include <QApplication>
#include <QSharedMemory>
#include <QString>
#include <QUrl>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The program's application object: only one instance runs per user. The first
// instance owns a shared-memory segment and a local server named after the key;
// a later instance finds them and hands its command-line argument over a local
// socket. Both live in the user's runtime folder, so other users' instances
// neither block nor receive ours.
//
// A closing instance stops listening as soon as its last window has gone but
// keeps the segment until it is destroyed, after its database was closed and
// its threads ended. A start in that time waits for the segment to go (a few
// seconds at most) and then runs as the first instance: two instances never
// work on one database at once.
//
// Connections are read without blocking the GUI thread: each one has a short
// time to send its text and hang up, and only a bounded number are open at once.
class ZMVSingleApplication : public QApplication
{
    Q_OBJECT
public:
    ZMVSingleApplication(int &argc, char **argv, const QString &key);
    ~ZMVSingleApplication() override;

    // True when another instance already owned the key at construction.
    bool isRunning() const;
    // Hands one text to the running instance; true when it was written.
    bool sendMessage(const QString &message);
    // Takes no more messages (the server closes) while the segment stays owned
    // until destruction. Called once the last window has gone.
    void stopReceiving();

    // The command-line argument as a later instance sends it: a "mivo:" link as
    // given, anything else as an absolute path against the working folder.
    static QString forwardedArgument(const QString &argument);
    // Where the segment's key file and the server's socket live.
    QString serverName() const;

signals:
    void messageAvailable(QString message);
    void urlAvailable(QUrl url);

public slots:
    void receiveMessage();

private:
    bool liveInstanceAnswers() const;
    bool startServer();
    void endConnection(QLocalSocket *socket, QTimer *timer);
    void deliver(QByteArray data);

    bool m_running = false;
    QString m_key;
    std::unique_ptr<QSharedMemory> m_memory;
    QLocalServer *m_server = nullptr;
    int m_openConnections = 0;
};

#pragma once
#include <QApplication>
#include <QSharedMemory>
#include <QString>
#include <QUrl>

class QLocalServer;

// The program's application object: only one instance runs per user. The first
// instance owns a shared-memory segment and a local server named after the key;
// a later instance finds them and hands its command-line argument over a local
// socket. Both live in the user's runtime folder, so other users' instances
// neither block nor receive ours.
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

    bool m_running = false;
    QString m_key;
    QSharedMemory m_memory;
    QLocalServer *m_server = nullptr;
};

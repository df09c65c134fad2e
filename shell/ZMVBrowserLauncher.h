#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// Hands web addresses to the desktop's browser launcher, the one the toolkit
// itself would choose: "xdg-open" on the PATH, otherwise the program named by
// DEFAULT_BROWSER or BROWSER. The address is the launcher's one argument (no
// shell ever reads it). The launcher runs in a session of its own: closing the
// program neither waits for it nor ends it.
//
// A launcher ends with a failure status when no browser is set up or the
// browser failed to start; one that does so within a few seconds has opened
// nothing, and notOpened says so. One still running after those seconds
// counts as a success (it may be the browser itself). Every launcher is
// reaped when it ends, however late, while this object lives.
//
// Made the toolkit's opener of http and https addresses by
// handleWebAddresses: without a launcher of its own choice it then lets the
// toolkit's own way try.
//
// GUI thread only; nothing here waits.
class ZMVBrowserLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultWaitMs = 3000;

    explicit ZMVBrowserLauncher(QObject *parent = nullptr, int waitMs = kDefaultWaitMs);
    ~ZMVBrowserLauncher() override;

    // The launcher's path; empty when there is none.
    static QString launcherPath();

    // Every http and https address that the toolkit is asked to open comes
    // to open() from now on (until a handler is set for them instead); the
    // destructor gives them back to the toolkit.
    void handleWebAddresses();

public slots:
    void open(const QUrl &url);

signals:
    // The address was not opened: no launcher could be started, or it ended
    // with a failure status within the wait.
    void notOpened(const QUrl &url);

private:
    struct Launched
    {
        pid_t pid = -1;
        QUrl url;
        QElapsedTimer clock;
        int pidFd = -1;
        QSocketNotifier *exitNotifier = nullptr; // with a process file descriptor
        QTimer *poll = nullptr; // without one
    };

    void watch(pid_t pid, const QUrl &url);
    void check(Launched *launched);
    void forget(Launched *launched);

    int m_waitMs;
    bool m_handling = false;
    QList<Launched *> m_launched;
};

#pragma once
#include <QByteArray>
#include <QObject>

class QLocalServer;

// Read-only diagnostic for tools that drive the program from outside (the
// end-to-end tests): when PLAYERMIVO_INSPECT_SOCKET names a socket path, each
// connection to it receives one JSON object describing the visible named (or our own)
// widgets (object name, class, screen rectangle, enabled/checked state and the
// text of labels and buttons), then the connection closes. Nothing is read from
// the connection and nothing in the program changes.
//
// The socket belongs to the process that made it: it replaces whatever had the
// name, and at exit it is removed only when the name still leads to it (a later
// process may have put its own there meanwhile).
class ZMVWidgetInspector : public QObject
{
    Q_OBJECT
public:
    // Starts listening when the variable is set; does nothing otherwise.
    static void startFromEnvironment(QObject *parent);
    static QByteArray snapshot();

    ~ZMVWidgetInspector() override;

private:
    explicit ZMVWidgetInspector(QObject *parent);
    bool listen(const QString &path);
    void answer();

    QLocalServer *m_server = nullptr;
    // The socket file as made: its name, device and inode.
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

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
class ZMVWidgetInspector : public QObject
{
    Q_OBJECT
public:
    // Starts listening when the variable is set; does nothing otherwise.
    static void startFromEnvironment(QObject *parent);
    static QByteArray snapshot();

private:
    explicit ZMVWidgetInspector(QObject *parent);
    void answer();

    QLocalServer *m_server = nullptr;
};

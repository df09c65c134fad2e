// What a later instance sends to the running one over the local socket: the
// bytes go through a real connection to the first instance's server and come
// out as a text or a link.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include "FuzzEnvironment.h"
#include "ZMVSingleApplication.h"

namespace {
ZMVSingleApplication *app = nullptr;
bool delivered = false;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzenv::privateHome();
    app = new ZMVSingleApplication(*argc, *argv, QStringLiteral("playermivo-fuzz"));
    if (app->isRunning())
        std::abort(); // the private runtime folder must hold no other instance
    QObject::connect(app, &ZMVSingleApplication::messageAvailable, app, [](const QString &) { delivered = true; });
    QObject::connect(app, &ZMVSingleApplication::urlAvailable, app, [](const QUrl &) { delivered = true; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty message makes the reader wait for data that never comes: no finding there.
    if (size == 0)
        return 0;
    delivered = false;
    QLocalSocket sender;
    sender.connectToServer(app->serverName(), QIODevice::WriteOnly);
    if (!sender.waitForConnected(1000))
        std::abort();
    sender.write(reinterpret_cast<const char *>(data), qint64(size));
    sender.waitForBytesWritten(1000);
    sender.disconnectFromServer();
    // Every message that fits is handed on, as a text or a link.
    QDeadlineTimer deadline(3000);
    while (!delivered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!delivered)
        std::abort();
    return 0;
}

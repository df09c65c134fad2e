#include "ZMVWidgetInspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Our own widgets are listed even when they carry no object name.
bool isOurClass(const QWidget *widget)
{
    return qstrncmp(widget->metaObject()->className(), "ZMV", 3) == 0;
}

QJsonObject describe(const QWidget *widget)
{
    const QRect frame(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QJsonObject entry{
        {QStringLiteral("name"), widget->objectName()},
        {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
        {QStringLiteral("x"), frame.x()},
        {QStringLiteral("y"), frame.y()},
        {QStringLiteral("w"), frame.width()},
        {QStringLiteral("h"), frame.height()},
        {QStringLiteral("enabled"), widget->isEnabled()},
        {QStringLiteral("window"), widget->window()->objectName()},
        {QStringLiteral("focus"), widget == QApplication::focusWidget()},
    };
    // The classes it sits in (innermost first), to tell apart same-named widgets.
    QJsonArray ancestors;
    for (const QWidget *parent = widget->parentWidget(); parent && !widget->isWindow(); parent = parent->parentWidget()) {
        ancestors.append(QString::fromLatin1(parent->metaObject()->className()));
        if (parent->isWindow())
            break;
    }
    entry.insert(QStringLiteral("ancestors"), ancestors);
    // Texts of labels and buttons only: what an edit field holds (a password) is never given.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        entry.insert(QStringLiteral("text"), label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        entry.insert(QStringLiteral("text"), button->text());
        entry.insert(QStringLiteral("checked"), button->isChecked());
    }
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(widget))
        entry.insert(QStringLiteral("value"), slider->value());
    if (const auto *stack = qobject_cast<const QStackedWidget *>(widget); stack && stack->currentWidget())
        entry.insert(QStringLiteral("current"),
                     QString::fromLatin1(stack->currentWidget()->metaObject()->className()));
    // Rows of a list are no widgets of their own: their texts and rectangles.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
        QJsonArray items;
        const QAbstractItemModel *model = view->model();
        const int rows = qMin(model->rowCount(view->rootIndex()), 500);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QRect rect = view->visualRect(index);
            if (!rect.isValid())
                continue;
            const QPoint topLeft = view->viewport()->mapToGlobal(rect.topLeft());
            items.append(QJsonObject{
                {QStringLiteral("text"), index.data(Qt::DisplayRole).toString()},
                {QStringLiteral("x"), topLeft.x()},
                {QStringLiteral("y"), topLeft.y()},
                {QStringLiteral("w"), rect.width()},
                {QStringLiteral("h"), rect.height()},
            });
        }
        entry.insert(QStringLiteral("items"), items);
    }
    return entry;
}

} // namespace

ZMVWidgetInspector::ZMVWidgetInspector(QObject *parent)
    : QObject(parent)
{
}

ZMVWidgetInspector::~ZMVWidgetInspector()
{
    // The server only knows the name it was bound to, which is gone: the
    // name in use is removed here, and only while it is still this socket.
    delete m_server;
    struct stat info;
    if (!m_path.isEmpty() && ::lstat(m_path.constData(), &info) == 0 && quint64(info.st_dev) == m_device
        && quint64(info.st_ino) == m_inode)
        ::unlink(m_path.constData());
}

void ZMVWidgetInspector::startFromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("PLAYERMIVO_INSPECT_SOCKET");
    if (path.isEmpty())
        return;
    auto *inspector = new ZMVWidgetInspector(parent);
    if (!inspector->listen(path)) {
        qWarning("widget inspector: cannot listen on %s", qPrintable(path));
        delete inspector;
        return;
    }
    connect(inspector->m_server, &QLocalServer::newConnection, inspector, &ZMVWidgetInspector::answer);
}

bool ZMVWidgetInspector::listen(const QString &path)
{
    // A name that is no path goes where the toolkit puts local servers.
    const QString target = QDir::isAbsolutePath(path) ? path : QDir::tempPath() + QLatin1Char('/') + path;
    // Made in a private folder beside the name (only the user may reach it),
    // then moved onto the name in one step.
    QTemporaryDir folder(QFileInfo(target).absolutePath() + QStringLiteral("/.inspect-"));
    if (!folder.isValid())
        return false;
    const QByteArray made = QFile::encodeName(folder.path() + QStringLiteral("/s"));
    const QByteArray name = QFile::encodeName(target);
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (size_t(made.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, made.constData(), size_t(made.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat info;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(made.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0
        || ::rename(made.constData(), name.constData()) != 0 || ::lstat(name.constData(), &info) != 0) {
        ::close(fd);
        return false;
    }
    // The server owns the descriptor from here on, whatever the outcome.
    m_server = new QLocalServer(this);
    if (!m_server->listen(qintptr(fd))) {
        ::unlink(name.constData());
        return false;
    }
    m_path = name;
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    return true;
}

QByteArray ZMVWidgetInspector::snapshot()
{
    QJsonArray windows;
    QJsonArray widgets;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *window : topLevels) {
        if (!window->isVisible())
            continue;
        QJsonObject entry = describe(window);
        // The X window, for tools that talk to the window system (a close request).
        entry.insert(QStringLiteral("xid"), QString::number(quint64(window->internalWinId())));
        windows.append(entry);
        const QList<QWidget *> children = window->findChildren<QWidget *>();
        for (const QWidget *child : children)
            if (child->window() == window && child->isVisible()
                && (!child->objectName().isEmpty() || isOurClass(child)))
                widgets.append(describe(child));
    }
    const QWidget *modal = QApplication::activeModalWidget();
    const QWidget *active = QApplication::activeWindow();
    const QJsonObject root{
        {QStringLiteral("windows"), windows},
        {QStringLiteral("widgets"), widgets},
        {QStringLiteral("modal"), modal ? modal->objectName() : QString()},
        {QStringLiteral("active"), active ? active->objectName() : QString()},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void ZMVWidgetInspector::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(snapshot());
        socket->write("\n");
        socket->disconnectFromServer();
    }
}

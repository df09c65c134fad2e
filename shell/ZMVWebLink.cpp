#include "ZMVWebLink.h"
#include "ui_UIOpenLinkErrorDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QPointer>
#include "ZMVBrowserLauncher.h"
#include "ZMVDialog.h"
#include "ZMVMainWindow.h"

namespace {
QPointer<ZMVDialog> s_notOpened;

void setAddress(ZMVDialog *dialog, const QUrl &url)
{
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("editAddress"));
    field->setText(url.toString());
    field->setCursorPosition(0);
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}
} // namespace

bool ZMVWebLink::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool ZMVWebLink::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // Not inside the caller's event: the link may come from the web view's
    // own handling of a click, which must not wait on a popup.
    QMetaObject::invokeMethod(
            qApp, [url] { showNotOpened(url); }, Qt::QueuedConnection);
    return false;
}

bool ZMVWebLink::open(const QString &address)
{
    return open(QUrl(address, QUrl::StrictMode));
}

void ZMVWebLink::installLauncher(ZMVBrowserLauncher *launcher)
{
    launcher->handleWebAddresses();
    // The failure may be told inside the caller's event (a launcher that
    // cannot start): the popup waits until that is over, as above.
    QObject::connect(launcher, &ZMVBrowserLauncher::notOpened, qApp, &ZMVWebLink::showNotOpened, Qt::QueuedConnection);
}

void ZMVWebLink::showNotOpened(const QUrl &url)
{
    if (s_notOpened) {
        setAddress(s_notOpened, url);
        return;
    }
    // Over what is in front: a popup (the purchase dialog), the main window
    // or the sign-in dialog.
    ZMVMainWindow *mainWindow = ZMVMainWindow::instance();
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = mainWindow;
    if (!front)
        front = QApplication::activeWindow();

    // Owned by the window it shows over, which may go away while it is up.
    auto *dialog = new ZMVDialog(front, Qt::Dialog | Qt::FramelessWindowHint);
    s_notOpened = dialog;
    auto *content = new QWidget;
    Ui::UIOpenLinkErrorDialog form;
    form.setupUi(content);
    QObject::connect(form.buttonCopy, &QPushButton::clicked, dialog, [dialog, field = form.editAddress] {
        QGuiApplication::clipboard()->setText(field->text());
        dialog->closeWithYes();
    });
    if (front && front == mainWindow)
        dialog->setBackgroundWidget(mainWindow);
    dialog->addWidget(content);
    setAddress(dialog, url);
    dialog->showDialog(false, true);
    delete s_notOpened;
}

#pragma once
#include <QString>
#include <QUrl>

class QWidget;
class ZMVBrowserLauncher;

// What the program hands to the user's browser: http and https addresses
// with a host, nothing else (no local files, scripts or other programs'
// schemes, whoever wrote the address). When the system cannot open such an
// address (no browser can be started, or the browser launcher fails), a
// popup tells the user so and shows the address, ready to be copied.
class ZMVWebLink
{
public:
    static bool isWebAddress(const QUrl &url);
    // Opens the address in the browser; false, and nothing opened, when it
    // is no web address or when the system could not open it at once (the
    // popup then comes up once the caller's event is over). With a launcher
    // installed, true once the address is handed to it: should the launcher
    // fail, the popup comes up later.
    static bool open(const QUrl &url);
    // The same for a text, read strictly.
    static bool open(const QString &address);

    // The popup about an address the system could not open; one at a time
    // (a later address replaces the one shown). It shows over the popup or
    // window in front, and darkens the main window when it is over it.
    static void showNotOpened(const QUrl &url);

    // Makes the launcher the program's opener of web addresses (start-up
    // does so once): every address the program opens goes to it, and what
    // it could not open comes up in the popup (unless another handler is
    // set for http or https with QDesktopServices::setUrlHandler).
    static void installLauncher(ZMVBrowserLauncher *launcher);
};

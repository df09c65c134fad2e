#pragma once
#include <QString>
#include <QUrl>

class QWidget;

// What the program hands to the user's browser: http and https addresses
// with a host, nothing else (no local files, scripts or other programs'
// schemes, whoever wrote the address). When the system cannot open such an
// address (no browser can be started), a popup tells the user so and shows
// the address, ready to be copied.
class ZMVWebLink
{
public:
    static bool isWebAddress(const QUrl &url);
    // Opens the address in the browser; false, and nothing opened, when it
    // is no web address or when the system could not open it (the popup
    // then comes up once the caller's event is over).
    static bool open(const QUrl &url);
    // The same for a text, read strictly.
    static bool open(const QString &address);

    // The popup about an address the system could not open; one at a time
    // (a later address replaces the one shown). It shows over the popup or
    // window in front, and darkens the main window when it is over it.
    static void showNotOpened(const QUrl &url);
};

#pragma once
#include <QString>
#include <QUrl>

// What the program hands to the user's browser: http and https addresses
// with a host, nothing else (no local files, scripts or other programs'
// schemes, whoever wrote the address).
class ZMVWebLink
{
public:
    static bool isWebAddress(const QUrl &url);
    // Opens the address in the browser; false, and nothing opened, when it
    // is no web address.
    static bool open(const QUrl &url);
    // The same for a text, read strictly.
    static bool open(const QString &address);
};

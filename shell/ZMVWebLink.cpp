#include "ZMVWebLink.h"
#include <QDesktopServices>

bool ZMVWebLink::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool ZMVWebLink::open(const QUrl &url)
{
    return isWebAddress(url) && QDesktopServices::openUrl(url);
}

bool ZMVWebLink::open(const QString &address)
{
    return open(QUrl(address, QUrl::StrictMode));
}

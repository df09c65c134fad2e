/*
 * Hands out the X11 connection Qt itself opened, or null on any other platform plugin.
 */
#include "ZMVX11.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

Display *ZMVX11::display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

#include "WindowStacking.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>

int stackingIndex(QWidget *window)
{
    Display *d = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    XSync(d, False);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == Window(window->winId()))
                index = int(i);
        XFree(children);
    }
    return index;
}

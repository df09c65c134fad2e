#include "WindowStacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <chrono>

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

StackingSampler::StackingSampler(QWidget *upper, QWidget *lower, int intervalMs)
    : m_upper(upper->winId()), m_lower(lower->winId()), m_intervalMs(intervalMs)
{
    m_thread = std::thread([this] { run(); });
}

StackingSampler::~StackingSampler() { stop(); }

void StackingSampler::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString StackingSampler::report() const
{
    return QStringLiteral("%1 of %2 samples had the window above the popup").arg(m_wrong).arg(m_samples);
}

void StackingSampler::run()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return;
    while (!m_stop) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            int upper = -1;
            int lower = -1;
            for (unsigned int i = 0; i < count; ++i) {
                if (children[i] == m_upper)
                    upper = int(i);
                else if (children[i] == m_lower)
                    lower = int(i);
            }
            XFree(children);
            ++m_samples;
            if (upper < lower)
                ++m_wrong;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_intervalMs));
    }
    XCloseDisplay(d);
}

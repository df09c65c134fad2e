/*
 * Reads the stacking order from the X server's list of root children, where a higher index is
 * nearer the top. stackingIndex() asks once over Qt's connection; StackingSampler asks repeatedly
 * from its own thread and counts the samples in which the order was wrong.
 */
#include "WindowStacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <initializer_list>

#include <X11/Xlib.h>

namespace {
// Places of the windows among the root's children (bottom first), -1 for one
// not listed; false when the tree cannot be read.
bool rootPositions(Display *d, std::initializer_list<Window> windows, int *positions)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    int n = 0;
    for (const Window window : windows) {
        positions[n] = -1;
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == window)
                positions[n] = int(i);
        ++n;
    }
    // The list was allocated by XQueryTree and is the caller's to free.
    XFree(children);
    return true;
}
} // namespace

int stackingIndex(QWidget *window)
{
    Display *d = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    XSync(d, False);
    int index = -1;
    rootPositions(d, { Window(window->winId()) }, &index);
    return index;
}

// The window ids are taken here, in the caller's thread, so the sampling thread never touches a
// QWidget.
StackingSampler::StackingSampler(QWidget *upper, QWidget *lower, int intervalMs)
    : m_upper(upper->winId()), m_lower(lower->winId()), m_intervalMs(intervalMs)
{
    m_thread = std::thread([this] { run(); });
}

StackingSampler::~StackingSampler() { stop(); }

void StackingSampler::stop()
{
    // The flag must be set before the join, or run() would not end. The joinable() test lets the
    // destructor call this again after an explicit stop().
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
    // Without a connection samples() stays 0, which tells "never looked" from "never wrong".
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return;
    while (!m_stop) {
        int positions[2];
        if (rootPositions(d, { Window(m_upper), Window(m_lower) }, positions)) {
            ++m_samples;
            // A window that is not listed has -1, so a missing upper window counts as wrong (-1 <
            // 5) and a missing lower one does not.
            if (positions[0] < positions[1])
                ++m_wrong;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_intervalMs));
    }
    XCloseDisplay(d);
}

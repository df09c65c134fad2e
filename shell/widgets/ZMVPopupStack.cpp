#include "ZMVPopupStack.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHash>
#include <QWidget>

#include "ZMVX11.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {
// Raises within this time count as one struggle with whoever lowers the popups.
const qint64 kAttemptWindowMs = 1000;
const int kMaxAttempts = 10;

// Stacking positions of the top-level windows of the screen (bottom first).
// With a window manager our windows sit inside its frames: a window's place
// is its frame's.
class Stacking
{
public:
    explicit Stacking(Display *display) : m_display(display)
    {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        m_root = DefaultRootWindow(display);
        if (XQueryTree(display, m_root, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                m_positions.insert(children[i], int(i));
            XFree(children);
        }
    }

    // True when the window sits straight on the root (no window manager's
    // frame around it), where its place can be given relative to another.
    bool onRoot(const QWidget *window) const
    {
        return window->testAttribute(Qt::WA_WState_Created) && m_positions.contains(Window(window->internalWinId()));
    }

    // -1 for a window that is not shown.
    int position(const QWidget *window) const
    {
        if (!window || !window->isVisible())
            return -1;
        Window current = Window(window->internalWinId());
        for (int depth = 0; current && depth < 8; ++depth) {
            const auto found = m_positions.constFind(current);
            if (found != m_positions.constEnd())
                return found.value();
            Window root = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
                return -1;
            if (children)
                XFree(children);
            if (parent == m_root)
                return -1;
            current = parent;
        }
        return -1;
    }

private:
    Display *m_display;
    Window m_root = 0;
    QHash<Window, int> m_positions;
};
} // namespace

// Sees the X server's notices of restacked and mapped windows.
class ZMVPopupStack::NativeFilter : public QAbstractNativeEventFilter
{
public:
    explicit NativeFilter(ZMVPopupStack *owner) : m_owner(owner) { }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
            m_owner->noteWindowChange(reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            m_owner->noteWindowChange(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    ZMVPopupStack *m_owner;
};

ZMVPopupStack::ZMVPopupStack() : QObject(qApp)
{
    if (ZMVX11::display()) {
        m_filter = new NativeFilter(this);
        qApp->installNativeEventFilter(m_filter);
    }
}

ZMVPopupStack::~ZMVPopupStack() { delete m_filter; }

namespace {
QPointer<ZMVPopupStack> s_stack;
}

ZMVPopupStack *ZMVPopupStack::instance()
{
    if (!s_stack)
        s_stack = new ZMVPopupStack;
    return s_stack;
}

void ZMVPopupStack::keepAbove(QWidget *popup, const QList<QWidget *> &covered)
{
    ZMVPopupStack *stack = instance();
    release(popup);
    Entry entry;
    entry.popup = popup;
    for (QWidget *window : covered) {
        if (window && window != popup)
            entry.covered.append(window);
    }
    stack->m_entries.append(entry);
}

void ZMVPopupStack::release(QWidget *popup)
{
    // Also called once the application is gone: nothing is made for it.
    ZMVPopupStack *stack = s_stack;
    if (!stack)
        return;
    stack->m_entries.removeIf([popup](const Entry &entry) { return !entry.popup || entry.popup == popup; });
}

QList<QWidget *> ZMVPopupStack::popupsAbove(const QWidget *window) const
{
    QList<QWidget *> above;
    for (const Entry &entry : m_entries) {
        if (!entry.popup || !entry.popup->isVisible())
            continue;
        for (const QPointer<QWidget> &covered : entry.covered) {
            if (covered && (covered == window || above.contains(covered.data()))) {
                above.append(entry.popup);
                break;
            }
        }
    }
    return above;
}

void ZMVPopupStack::raiseWindow(QWidget *window)
{
    ZMVPopupStack *stack = s_stack;
    const QList<QWidget *> above = stack ? stack->popupsAbove(window) : QList<QWidget *>();
    Display *display = ZMVX11::display();
    if (above.isEmpty() || !display) {
        window->raise();
        return;
    }

    const Stacking stacking(display);
    bool placeable = stacking.onRoot(window);
    for (QWidget *popup : above)
        placeable = placeable && stacking.onRoot(popup);
    if (!placeable) {
        // A window manager's frames: it keeps the stacking, and the popups
        // are raised after the window in the same round of requests.
        window->raise();
        for (QWidget *popup : above)
            popup->raise();
        return;
    }

    // Each request keeps every popup above the window: the last popup goes
    // to the top, each earlier one right under the one after it, and the
    // window right under the first.
    XWindowChanges changes = {};
    changes.stack_mode = Above;
    XConfigureWindow(display, Window(above.constLast()->internalWinId()), CWStackMode, &changes);
    changes.stack_mode = Below;
    for (qsizetype i = above.size() - 1; i > 0; --i) {
        changes.sibling = Window(above.at(i)->internalWinId());
        XConfigureWindow(display, Window(above.at(i - 1)->internalWinId()), CWSibling | CWStackMode, &changes);
    }
    changes.sibling = Window(above.constFirst()->internalWinId());
    XConfigureWindow(display, Window(window->internalWinId()), CWSibling | CWStackMode, &changes);
    XFlush(display);
}

bool ZMVPopupStack::covers(unsigned long window) const
{
    for (const Entry &entry : m_entries) {
        for (const QPointer<QWidget> &covered : entry.covered) {
            if (covered && covered->internalWinId() == WId(window))
                return true;
        }
    }
    return false;
}

void ZMVPopupStack::noteWindowChange(unsigned long window)
{
    if (m_scheduled || !covers(window))
        return;
    // After the event: the window may still be changing (several requests
    // of one raise), and a popup raised from here would start a new round.
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ZMVPopupStack::restack, Qt::QueuedConnection);
}

void ZMVPopupStack::restack()
{
    m_scheduled = false;
    m_entries.removeIf([](const Entry &entry) { return !entry.popup; });
    Display *display = ZMVX11::display();
    if (!display || m_entries.isEmpty())
        return;

    // The first popup found under a window it covers, or under a popup
    // opened before it: from there on every popup goes back on top, in order.
    const Stacking stacking(display);
    int first = -1;
    int highestBefore = -1;
    for (int i = 0; i < m_entries.size() && first < 0; ++i) {
        const int place = stacking.position(m_entries.at(i).popup);
        if (place < 0)
            continue;
        bool buried = place < highestBefore;
        for (const QPointer<QWidget> &covered : m_entries.at(i).covered)
            buried = buried || stacking.position(covered) > place;
        if (buried)
            first = i;
        highestBefore = qMax(highestBefore, place);
    }
    if (first < 0)
        return;

    if (!m_attemptClock.isValid() || m_attemptClock.elapsed() > kAttemptWindowMs) {
        m_attemptClock.start();
        m_attempts = 0;
    }
    if (++m_attempts > kMaxAttempts)
        return;
    for (int i = first; i < m_entries.size(); ++i) {
        if (m_entries.at(i).popup->isVisible())
            m_entries.at(i).popup->raise();
    }
    // The keyboard goes with the popup on top, not with a window it blocks.
    const Entry &top = m_entries.constLast();
    QWidget *active = QApplication::activeWindow();
    for (const QPointer<QWidget> &covered : top.covered) {
        if (active && covered == active && top.popup->isVisible()) {
            top.popup->activateWindow();
            break;
        }
    }
}

#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps every open popup above the windows it covers.
//
// Without a window manager nothing keeps a dialog above its parent: whatever
// raises or shows the window under an open popup (a forwarded request, the
// next video of a course starting, a page of the program) would bury the
// popup, and the window, darkened and blocked by a popup nobody can see,
// would look frozen. The X server tells the program of every restack and
// map of its windows: after one of a covered window the open popups go back
// above the windows they cover, in the order they were opened. With a window
// manager the same request goes through it. Other platforms keep dialogs
// above their parents themselves; there nothing is done.
class ZMVPopupStack : public QObject
{
    Q_OBJECT
public:
    // A popup is shown over these windows (its parent's and the one it
    // darkens); it stays above them until it is released.
    static void keepAbove(QWidget *popup, const QList<QWidget *> &covered);
    static void release(QWidget *popup);

private:
    struct Entry
    {
        QPointer<QWidget> popup;
        QList<QPointer<QWidget>> covered;
    };
    class NativeFilter;

    ZMVPopupStack();
    ~ZMVPopupStack() override;
    static ZMVPopupStack *instance();

    void noteWindowChange(unsigned long window);
    void restack();
    bool covers(unsigned long window) const;

    QList<Entry> m_entries;
    NativeFilter *m_filter = nullptr;
    bool m_scheduled = false;
    // A window manager that refuses the raises must not be fought for ever.
    QElapsedTimer m_attemptClock;
    int m_attempts = 0;
};

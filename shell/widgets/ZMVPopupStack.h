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
    // Raises a window of the program (to the front, where the user looks).
    // The open popups kept above it go first, in their order, and the window
    // is put right under them: no client of the X server ever sees it above
    // them, not even between two requests. With nothing above it, or a
    // window manager in charge of the stacking, a plain raise.
    static void raiseWindow(QWidget *window);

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
    // The shown popups above the window: those kept above it and those kept
    // above one of them, in the order they were opened.
    QList<QWidget *> popupsAbove(const QWidget *window) const;

    QList<Entry> m_entries;
    NativeFilter *m_filter = nullptr;
    bool m_scheduled = false;
    // A window manager that refuses the raises must not be fought for ever.
    QElapsedTimer m_attemptClock;
    int m_attempts = 0;
};

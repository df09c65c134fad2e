#pragma once
#include <QPoint>

class QMouseEvent;
class QTimer;
class QWidget;

// The fade and the drag of the program's frameless windows (the main
// window, the sign-in dialog, the import assistant). Each window keeps its
// own fields: the fade's timer, direction and opacity, the drag's offset and
// flag. These functions work on them, so that every window fades and moves
// the same way.
class ZMVWindowFader
{
public:
    // A fade moves the opacity by 0.05 every 10 ms.
    static constexpr int kInterval = 10;
    static constexpr double kStep = 0.05;

    enum Step { Fading, FadedIn, FadedOut };

    // Starts a fade in (true) or out (false) from the current opacity.
    static void start(QTimer *timer, bool &fadeIn, bool in);
    // One tick: moves the opacity and gives it to the window. At the end
    // (1 reached fading in, 0 fading out) it stops the timer and says which
    // end was reached; the window then does what its end means.
    static Step tick(QWidget *window, QTimer *timer, double &opacity, bool fadeIn);

    // A press where the window may be grabbed starts a drag from there
    // (window coordinates).
    static void grab(const QPoint &at, QPoint &offset, bool &dragging);
    // A move while dragging follows the pointer.
    static void follow(QWidget *window, const QMouseEvent *event, const QPoint &offset, bool dragging);
};

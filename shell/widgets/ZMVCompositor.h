#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <functional>

class QWidget;

// Whether a compositing manager blends translucent windows on this desktop,
// and the shape of the windows that would be translucent with one.
//
// On X11 a compositing manager owns the selection "_NET_WM_CM_S<screen>";
// without one, the transparent parts of a translucent window are drawn black.
// Such a window is then created opaque and cut to its rounded panel by a
// window mask. The selection is watched, so a compositor that starts or stops
// while the program runs is taken into account: windows not created yet get
// the right kind, windows already shown keep or drop their mask.
class ZMVCompositor : public QObject
{
    Q_OBJECT
public:
    // The opaque region of a window, in window coordinates.
    typedef std::function<QRegion()> Shape;

    static ZMVCompositor *instance();

    // True when translucent windows are blended: a compositing manager runs
    // on X11, or the platform composites by itself (Wayland and others).
    static bool isActive();

    // Makes a window translucent where that can be shown, and otherwise
    // opaque (filled with the given colour) and masked to its shape. Call it
    // in the window's constructor, before the window is shown. The widgets
    // listed are watched too: a move, resize, show or hide of one of them
    // recomputes the shape.
    static void prepare(QWidget *window, const Shape &shape, const QColor &fill,
                        const QList<QWidget *> &watched = {});

    // Recomputes the mask of a prepared window whose shape changed.
    static void reshape(QWidget *window);

    // The shape of a rounded rectangle, as a region without antialiasing.
    static QRegion roundedRegion(const QRect &rect, qreal radius);
    // The rounded rectangle of a child widget, in its window's coordinates.
    static QRegion panelRegion(const QWidget *panel, qreal radius);

    // Tests: force the answer (-1 gives the detection back).
    static void setForced(int active);

signals:
    void activeChanged(bool active);

private:
    ZMVCompositor();
    ~ZMVCompositor() override;
    void check();
    bool detect() const;
    void watchSelection();

    bool m_active = true;
    unsigned long m_atom = 0;
    int m_fixesEventBase = -1;
    class NativeFilter;
    NativeFilter *m_filter = nullptr;
    static int s_forced;
};

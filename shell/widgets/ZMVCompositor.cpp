/*
 * Decides whether windows can be blended or must be cut out with a mask, and keeps that choice
 * current. prepare() attaches a WindowShape, which picks the window's kind before creation and
 * recomputes the mask on events of the window and its watched widgets. An XFixes notice about the
 * selection goes through NativeFilter to check(), which detects again and emits activeChanged();
 * each WindowShape then updates. A value forced in s_forced overrides detection.
 */
#include "ZMVCompositor.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPalette>
#include <QPolygon>
#include <QWidget>
#include <QWindow>

#include "ZMVX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

int ZMVCompositor::s_forced = -1;

namespace {
// Keeps one window's mask and kind in line with the compositor.
class WindowShape : public QObject
{
public:
    WindowShape(QWidget *window, const ZMVCompositor::Shape &shape, const QColor &fill,
                const QList<QWidget *> &watched)
        : QObject(window), m_window(window), m_shape(shape), m_fill(fill)
    {
        window->installEventFilter(this);
        for (QWidget *widget : watched)
            widget->installEventFilter(this);
        chooseKind();
        connect(ZMVCompositor::instance(), &ZMVCompositor::activeChanged, this, [this] {
            chooseKind();
            update();
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == m_window) {
                apply();
                break;
            }
            Q_FALLTHROUGH();
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            // The mask is in window coordinates, so moving the window itself changes nothing;
            // moving a watched widget does.
            if (watched == m_window && event->type() == QEvent::Move)
                break;
            update();
            break;
        default:
            break;
        }
        // Events are only observed here, and go on to their receiver.
        return false;
    }

    // A window that is not shown (not yet, or any more: it may be going
    // away with its parts) gets its shape when it shows.
    void update()
    {
        if (m_window->isVisible())
            apply();
    }

private:
    void apply()
    {
        // Only an X11 desktop may have no compositor; elsewhere the platform
        // blends translucent windows itself.
        if (QGuiApplication::platformName() != QLatin1String("xcb") && ZMVCompositor::isActive())
            return;
        if (ZMVCompositor::isActive() && createdTranslucent()) {
            if (!m_window->mask().isEmpty())
                m_window->clearMask();
            return;
        }
        const QRegion region = m_shape();
        // An empty region, such as panelRegion() gives for a hidden panel, leaves the former mask
        // in place.
        if (!region.isEmpty() && region != m_window->mask())
            m_window->setMask(region);
    }

    // Once the native window exists its format decides, not the attribute. A window created opaque
    // thus keeps its mask even after a compositor starts.
    bool createdTranslucent() const
    {
        const QWindow *handle = m_window->windowHandle();
        if (!handle || !m_window->testAttribute(Qt::WA_WState_Created))
            return m_window->testAttribute(Qt::WA_TranslucentBackground);
        return handle->format().hasAlpha();
    }

    // A window not created yet is made with or without an alpha channel.
    void chooseKind()
    {
        if (m_window->testAttribute(Qt::WA_WState_Created))
            return;
        const bool translucent = ZMVCompositor::isActive();
        m_window->setAttribute(Qt::WA_TranslucentBackground, translucent);
        if (!translucent) {
            QPalette palette = m_window->palette();
            palette.setColor(QPalette::Window, m_fill);
            m_window->setPalette(palette);
            m_window->setAutoFillBackground(true);
        }
    }

    QWidget *m_window;
    ZMVCompositor::Shape m_shape;
    QColor m_fill;
};
}

// Sees the X server's notices of a new owner of the compositor selection.
class ZMVCompositor::NativeFilter : public QAbstractNativeEventFilter
{
public:
    explicit NativeFilter(ZMVCompositor *owner) : m_owner(owner) {}
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || m_owner->m_fixesEventBase < 0)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client and is masked off: with an event base of
        // 87, both 87 and 215 match. The check is queued, so it runs after this filter has
        // returned.
        if ((event->response_type & 0x7f) == m_owner->m_fixesEventBase + XFixesSelectionNotify)
            QMetaObject::invokeMethod(m_owner, [owner = m_owner] { owner->check(); }, Qt::QueuedConnection);
        return false;
    }

private:
    ZMVCompositor *m_owner;
};

ZMVCompositor::ZMVCompositor()
    : QObject(qApp)
{
    m_active = detect();
    watchSelection();
}

ZMVCompositor *ZMVCompositor::instance()
{
    // The object is a child of qApp and goes away with it; the QPointer then reads null instead of
    // dangling.
    static QPointer<ZMVCompositor> compositor;
    if (!compositor)
        compositor = new ZMVCompositor;
    return compositor;
}

bool ZMVCompositor::isActive()
{
    if (s_forced >= 0)
        return s_forced != 0;
    return instance()->m_active;
}

void ZMVCompositor::setForced(int active)
{
    // Read before s_forced changes, so that the signal goes out only when the answer differs:
    // forcing 0 while a compositor runs emits false, forcing 1 emits nothing.
    const bool before = isActive();
    s_forced = active;
    if (active < 0)
        instance()->m_active = instance()->detect();
    if (isActive() != before)
        emit instance()->activeChanged(isActive());
}

bool ZMVCompositor::detect() const
{
    Display *display = ZMVX11::display();
    if (!display)
        return QGuiApplication::platformName() != QLatin1String("xcb");
    // Screen 0 gives "_NET_WM_CM_S0"; a selection without an owner means that no compositor runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}

void ZMVCompositor::watchSelection()
{
    Display *display = ZMVX11::display();
    if (!display)
        return;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XFixesQueryExtension(display, &m_fixesEventBase, &errorBase)
        || !XFixesQueryVersion(display, &major, &minor)) {
        // The query may already have filled in the base; -1 marks the notices as unavailable.
        m_fixesEventBase = -1;
        return;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    m_atom = XInternAtom(display, name.constData(), False);
    // The last two notices cover an owner that goes away without giving up the selection, by
    // losing its window or its connection.
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_atom,
                               XFixesSetSelectionOwnerNotifyMask
                                   | XFixesSelectionWindowDestroyNotifyMask
                                   | XFixesSelectionClientCloseNotifyMask);
    // Xlib buffers requests; without this the server might learn of the interest only much later.
    XFlush(display);
    m_filter = new NativeFilter(this);
    qApp->installNativeEventFilter(m_filter);
}

ZMVCompositor::~ZMVCompositor()
{
    // The filter's own destructor takes it off the application's list.
    delete m_filter;
}

void ZMVCompositor::check()
{
    const bool active = detect();
    if (active == m_active)
        return;
    // Kept current even while an answer is forced; only the signal is held back then.
    m_active = active;
    if (s_forced < 0)
        emit activeChanged(active);
}

void ZMVCompositor::prepare(QWidget *window, const Shape &shape, const QColor &fill,
                            const QList<QWidget *> &watched)
{
    // Owned by the window as its child, which is also how reshape() finds it.
    new WindowShape(window, shape, fill, watched);
}

void ZMVCompositor::reshape(QWidget *window)
{
    for (QObject *child : window->children()) {
        // WindowShape has no Q_OBJECT macro, so qobject_cast cannot pick it out.
        if (auto *shape = dynamic_cast<WindowShape *>(child))
            shape->update();
    }
}

QRegion ZMVCompositor::roundedRegion(const QRect &rect, qreal radius)
{
    if (rect.isEmpty())
        return QRegion();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QRegion ZMVCompositor::panelRegion(const QWidget *panel, qreal radius)
{
    // Asks whether the panel would show along with its window, so the shape can be computed before
    // the window itself is visible.
    if (!panel || !panel->isVisibleTo(panel->window()))
        return QRegion();
    const QPoint origin = panel->mapTo(panel->window(), QPoint(0, 0));
    return roundedRegion(QRect(origin, panel->size()), radius);
}

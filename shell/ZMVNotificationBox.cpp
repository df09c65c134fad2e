/*
 * Shows small notification windows that slide in from a screen edge, rest there, slide out and
 * then delete themselves. The static notify functions build a box, attach an optional JSON payload
 * and hand it to popup, which chooses a free place and takes the first step. From there one timer
 * keeps calling stepNotificationBox, which moves through sliding in, arrival and leaving. Clicking
 * a box with a payload passes it to openData, which opens a web link, a page or a video. Open
 * boxes share a static list, so that each new one stacks clear of the others.
 */
#include "ZMVNotificationBox.h"
#include "ui_ZMVNotificationBox.h"
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include "ZMVCompositor.h"
#include "ZMVMainWindow.h"
#include "ZMVWebLink.h"

// Boxes that hold a slot, in opening order. popup adds to it; the end of the slide-out and the
// destructor take away.
QList<ZMVNotificationBox *> ZMVNotificationBox::s_boxes;
int ZMVNotificationBox::s_defaultPosition = ZMVNotificationBox::TopRight;

namespace {
// Opacity sums of 0.2 steps do not land exactly on 0 or 1.
constexpr double kOpacityEpsilon = 1e-9;
}

ZMVNotificationBox::ZMVNotificationBox(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::ZMVNotificationBox)
{
    ui->setupUi(this);
    // Titles and texts name courses as the store wrote them.
    ui->title->setTextFormat(Qt::PlainText);
    ui->text->setTextFormat(Qt::PlainText);
    QWidget *panel = ui->Content;
    ZMVCompositor::prepare(this, [panel] { return ZMVCompositor::panelRegion(panel, 6); },
                           QColor(13, 13, 18), { panel });
    m_timer.setParent(this);
    // Each step re-arms the timer itself, so a step that doesn't start it leaves the box at rest.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ZMVNotificationBox::stepNotificationBox);
    connect(ui->closeButton, &QPushButton::clicked, this, &ZMVNotificationBox::cancel);
}

ZMVNotificationBox::~ZMVNotificationBox()
{
    // A box may also go with its owner window (sign-out): free its slot.
    s_boxes.removeAll(this);
    delete ui;
}

QList<ZMVNotificationBox *> ZMVNotificationBox::openBoxes()
{
    // Returned by value: the caller's list stays valid while boxes close.
    return s_boxes;
}

void ZMVNotificationBox::notify(const QString &title, const QString &text, const QByteArray &data, bool autoHide)
{
    // Owned by the main window: a parentless tool window would lose its clicks
    // while the main window runs modally.
    auto *box = new ZMVNotificationBox(ZMVMainWindow::instance());
    // Title and text are elided against the label widths at this moment and aren't recomputed
    // later.
    box->setTitle(title);
    box->setText(text);
    box->setData(data);
    box->popup(s_defaultPosition, kSlideDurationMs, autoHide);
}

void ZMVNotificationBox::notify(const QString &title, const QString &text, bool autoHide)
{
    notify(title, text, QByteArray(), autoHide);
}

void ZMVNotificationBox::notifyVideo(const QString &title, const QString &text, int softwareId, int videoId, bool autoHide)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), 2);
    object.insert(QStringLiteral("softwareId"), softwareId);
    object.insert(QStringLiteral("videoId"), videoId);
    notify(title, text, QJsonDocument(object).toJson(QJsonDocument::Compact), autoHide);
}

QByteArray ZMVNotificationBox::linkData(const QString &target)
{
    QJsonObject object;
    if (target.contains(QLatin1String("://")) || target.contains(QLatin1String("www."))) {
        object.insert(QStringLiteral("type"), 1);
        object.insert(QStringLiteral("addr"), target);
    } else {
        object.insert(QStringLiteral("type"), 0);
        object.insert(QStringLiteral("page"), target);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ZMVNotificationBox::notifyLink(const QString &title, const QString &text, const char *target, bool autoHide)
{
    notify(title, text, linkData(QString::fromUtf8(target)), autoHide);
}

void ZMVNotificationBox::setDefaultPosition(int position)
{
    // Stored unchecked; popup replaces a value outside the range with TopRight.
    s_defaultPosition = position;
}

int ZMVNotificationBox::defaultPosition()
{
    return s_defaultPosition;
}

void ZMVNotificationBox::openData(const QByteArray &data)
{
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    // Malformed JSON gives an empty object, hence type -1, which matches no branch and does
    // nothing.
    const int type = object.value(QStringLiteral("type")).toInt(-1);

    if (type == 1) {
        // Only web pages go to the browser; an address without a scheme ("www.…") is one.
        QString address = object.value(QStringLiteral("addr")).toString().trimmed();
        if (!address.contains(QLatin1String("://")))
            address.prepend(QStringLiteral("http://"));
        ZMVWebLink::open(address);
        return;
    }

    // Pages and videos need the main window; after a sign-out there is none.
    ZMVMainWindow *window = ZMVMainWindow::instance();
    if (!window)
        return;

    if (type == 0) {
        window->changePage(object.value(QStringLiteral("page")).toString(), true);
    } else if (type == 2) {
        // The detail page first: it becomes the player's breadcrumb parent.
        const int softwareId = object.value(QStringLiteral("softwareId")).toInt();
        const int videoId = object.value(QStringLiteral("videoId")).toInt();
        const QString key = QStringLiteral("detail_software_") + QString::number(softwareId);
        window->changePage(key, false);
        // Filled only after the change to the detail page, because an effective page change clears
        // these parameters, and before "player" is shown, which reads them.
        QMap<QString, QVariant> &parameters = ZMVMainWindow::pageParameters();
        parameters.insert(QStringLiteral("idSoftware"), uint(softwareId));
        parameters.insert(QStringLiteral("parentArianne"),
                          QVariant::fromValue<QWidget *>(window->pages().value(key).first));
        parameters.insert(QStringLiteral("selectedIdVideo"), uint(videoId));
        window->changePage(QStringLiteral("player"), true);
    }
}

// Each round drops four characters and adds three dots, a net loss of one: "Introduction" (12)
// becomes "Introduc..." (11), then "Introdu..." (10), until it fits.
QString ZMVNotificationBox::elide(const QString &text, const QWidget *label)
{
    const QString dots = QStringLiteral("...");
    const QFontMetrics metrics = label->fontMetrics();
    QString result = text;
    // Stops at "..." alone, however narrow the label.
    while (metrics.horizontalAdvance(result) > label->width() && result != dots)
        result = result.length() > 4 ? result.left(result.length() - 4) + dots : dots;
    return result;
}

void ZMVNotificationBox::setTitle(const QString &title)
{
    ui->title->setText(elide(title, ui->title));
}

void ZMVNotificationBox::setText(const QString &text)
{
    ui->text->setText(elide(text, ui->text));
}

// An empty payload leaves the box unclickable, with its normal cursor.
void ZMVNotificationBox::setData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    m_data = data;
    setCursor(Qt::PointingHandCursor);
}

QPoint ZMVNotificationBox::computePosition(int position)
{
    // The lowest slot of this position that no open box holds.
    int index = 0;
    int offset = 0;
    bool changed = true;
    // The list isn't in slot order, so it is scanned again until a pass finds no match. With slots
    // listed as 1, 0, the first pass moves from 0 to 1, the second from 1 to 2 and the third
    // changes nothing. The offset gathers the heights of the boxes passed.
    while (changed) {
        changed = false;
        for (ZMVNotificationBox *box : std::as_const(s_boxes)) {
            if (box != this && box->m_position == position && box->m_stackIndex == index) {
                index = box->m_stackIndex + 1;
                offset += box->height() + m_insetY;
                changed = true;
            }
        }
    }
    // Claims the slot; later boxes see it once popup has added this one to the list.
    m_stackIndex = index;

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    int x = 0;
    int y = 0;
    switch (position) {
    case TopLeft:
    case BottomLeft:
        x = available.left() + m_insetX;
        break;
    case TopCenter:
    case BottomCenter:
        x = available.left() + available.width() / 2 - width() / 2;
        break;
    default:
        x = available.right() - width() - m_insetX;
        break;
    }
    if (position == TopLeft || position == TopCenter || position == TopRight)
        y = available.top() + m_insetY + offset;
    else
        y = available.bottom() - height() - m_insetY - offset;
    return QPoint(x, y);
}

void ZMVNotificationBox::popup(int position, int slideDurationMs, bool autoHide)
{
    if (position < TopLeft || position > BottomRight)
        position = TopRight;
    m_position = position;
    // Direction of the slide in; the slide out subtracts the same vector.
    switch (position) {
    case TopLeft:
    case BottomLeft:
        m_dx = 1; m_dy = 0;
        break;
    case TopRight:
    case BottomRight:
        m_dx = -1; m_dy = 0;
        break;
    case TopCenter:
        m_dx = 0; m_dy = 1;
        break;
    default:
        m_dx = 0; m_dy = -1;
        break;
    }

    m_target = computePosition(position);
    // Starts one full box size behind the target. With target x 1600, width 300 and direction -1,
    // the start is 1900 and the box moves left.
    const QPoint start(int(m_target.x() - width() * m_dx), int(m_target.y() - height() * m_dy));

    m_autoHide = autoHide;
    m_slideDuration = slideDurationMs;
    if (slideDurationMs > 0) {
        // Distance and opacity are spread over the same duration. With 500 ms and a 100 ms tick,
        // opacity grows by 0.2 and the slide takes five steps.
        m_stepX = qAbs(m_target.x() - start.x()) / m_slideDuration * kTickMs;
        m_stepY = qAbs(m_target.y() - start.y()) / m_slideDuration * kTickMs;
        m_opacityStep = 1.0 / m_slideDuration * kTickMs;
    } else {
        // Without a slide, one opacity step of 1.0 also makes the later departure finish in a
        // single step.
        m_stepX = m_stepY = 0;
        m_opacityStep = 1.0;
    }
    m_opacity = 0;

    m_current = start;
    m_currentX = start.x();
    m_currentY = start.y();
    move(start);
    s_boxes.append(this);
    m_state = slideDurationMs > 0 ? 1 : 0;
    // Stepping before show() means the window first appears with its position and opacity already
    // set.
    stepNotificationBox();
    show();
}

// State 1 slides in, 0 arrives, and 2 means the next step leaves. Opacity, not position, decides
// when a slide has ended.
void ZMVNotificationBox::stepNotificationBox()
{
    if (m_state == 1) {
        m_currentX += m_dx * m_stepX;
        m_currentY += m_dy * m_stepY;
        m_current = QPoint(int(m_currentX), int(m_currentY));
        move(m_current);
        m_opacity += m_opacityStep;
        setWindowOpacity(qMin(m_opacity, 1.0));
        if (m_opacity < 1.0 - kOpacityEpsilon) {
            m_timer.start(kTickMs);
            return;
        }
        m_state = 0;
    } else if (m_state == 2) {
        m_currentX -= m_dx * m_stepX;
        m_currentY -= m_dy * m_stepY;
        m_current = QPoint(int(m_currentX), int(m_currentY));
        move(m_current);
        m_opacity -= m_opacityStep;
        setWindowOpacity(qMax(m_opacity, 0.0));
        if (m_opacity <= kOpacityEpsilon) {
            // Must precede close(), since closeEvent refuses to close until this is set.
            m_left = true;
            close();
            m_timer.stop();
            s_boxes.removeAll(this);
            // Deferred because this may run inside the box's own timer or mouse handler.
            deleteLater();
        } else {
            m_timer.start(kTickMs);
        }
        return;
    }

    // Arrived.
    m_timer.stop();
    m_opacity = 1.0;
    setWindowOpacity(1.0);
    // Snaps to the exact target, absorbing any rounding from the steps.
    m_current = m_target;
    m_currentX = m_target.x();
    m_currentY = m_target.y();
    move(m_target);
    // The next step will slide out. Without auto-hide no timer is started, so the box stays until
    // it is clicked or closed.
    m_state = 2;
    if (m_autoHide)
        m_timer.start(kDisplayTimeMs);
}

void ZMVNotificationBox::cancel()
{
    m_timer.stop();
    m_state = 2;
    stepNotificationBox();
}

void ZMVNotificationBox::closeEvent(QCloseEvent *event)
{
    // Closed by the window system: the box leaves as by its close button,
    // and frees its place for the next ones.
    if (!m_left) {
        event->ignore();
        // State 2 also covers a box at rest, whose opacity is 1.0; only a lower value shows that
        // it is already leaving, and then the running timer finishes the job.
        const bool slidingOut = m_state == 2 && m_opacity < 1.0 - kOpacityEpsilon;
        if (!slidingOut)
            cancel();
        return;
    }
    QWidget::closeEvent(event);
}

void ZMVNotificationBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_data.isEmpty()) {
        event->ignore();
        return;
    }
    // The link opens first, then the box leaves at once, cutting short any slide in or display
    // time.
    openData(m_data);
    m_timer.stop();
    m_state = 2;
    stepNotificationBox();
    event->accept();
}

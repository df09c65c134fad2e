#include "ZMVDialog.h"
#include "ui_ZMVDialog.h"
#include "ZMVCompositor.h"
#include "ZMVPopupStack.h"

#include <QCloseEvent>
#include <QGraphicsColorizeEffect>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPushButton>

namespace {
struct CloseButtonStyle
{
    const char *normal;
    const char *hover;
    int width;
    int height;
    bool clickable;
};

const CloseButtonStyle kCloseButtonStyles[] = {
    { ":/ZMVMainWindow/Resources/dialog_exit_button_out.png",
      ":/ZMVMainWindow/Resources/dialog_exit_button_hover.png", 24, 24, true },
    { "", "", 24, 24, true },
    { "", "", 24, 24, false },
};
}

ZMVDialog::ZMVDialog(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , ui(new Ui::ZMVDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Notification"));

    m_result = Cancel;
    m_ownEffect = new QGraphicsColorizeEffect(this);
    m_effect = m_ownEffect;
    m_animated = false;
    m_modal = false;

    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ZMVDialog::onTimeout);

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("buttonCloseDialog"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    setCloseButtonStyle(0);
    connect(m_closeButton, &QPushButton::clicked, this, &ZMVDialog::closeWithCancel);

    // Translucent with a compositor; otherwise opaque and cut to the panel and
    // its round close button.
    QWidget *panel = ui->content;
    QPushButton *corner = m_closeButton;
    ZMVCompositor::prepare(this, [this, panel, corner] {
        QRegion region = ZMVCompositor::panelRegion(panel, 10);
        if (m_closeButtonStyle == 0 && corner->isVisibleTo(this))
            region += QRegion(corner->geometry(), QRegion::Ellipse);
        return region;
    }, QColor(13, 13, 17), { panel, corner });
    // The drop shadow lies outside the panel: only a translucent window can
    // show it (on an opaque one the effect only crops the panel).
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(Qt::black);
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 0);
        setGraphicsEffect(shadow);
    }
}

ZMVDialog::~ZMVDialog()
{
    ZMVPopupStack::release(this);
    m_timer.stop();
    undoDarkening();
    delete ui;
}

void ZMVDialog::setCloseButtonStyle(int style)
{
    if (style < 0 || style > 2)
        style = 0;
    const CloseButtonStyle &row = kCloseButtonStyles[style];
    m_closeButtonStyle = style;
    m_closeButton->blockSignals(!row.clickable);
    m_closeButton->setFixedSize(row.width, row.height);
    if (*row.normal) {
        m_closeButton->setStyleSheet(
                QStringLiteral("QPushButton{background-color: transparent;border-image: url(")
                + QLatin1String(row.normal)
                + QStringLiteral(");}QPushButton::hover{background-color: transparent;border-image: url(")
                + QLatin1String(row.hover) + QStringLiteral(");}"));
    } else {
        // No image: nothing is drawn (an empty "url()" would be drawn black
        // over the panel's corner).
        m_closeButton->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent;border: none;}"));
    }
    ZMVCompositor::reshape(this);
    update();
}

void ZMVDialog::setBackgroundWidget(QWidget *widget)
{
    m_background = widget;
}

QWidget *ZMVDialog::backgroundWidget() const
{
    return m_background;
}

void ZMVDialog::addWidget(QWidget *content)
{
    ui->contentLayout->addWidget(content);
}

void ZMVDialog::setContentMargins(int top, int left, int bottom, int right)
{
    ui->contentLayout->setContentsMargins(left, top, right, bottom);
}

QGraphicsColorizeEffect *ZMVDialog::ownEffect()
{
    // The window it sat on may have replaced (and so destroyed) it.
    if (!m_ownEffect)
        m_ownEffect = new QGraphicsColorizeEffect(this);
    return m_ownEffect;
}

void ZMVDialog::chooseEffect()
{
    QWidget *background = m_background;
    if (!background) {
        m_effect = ownEffect();
        return;
    }
    QGraphicsEffect *installed = background->graphicsEffect();
    if (!installed) {
        m_effect = ownEffect();
        background->setGraphicsEffect(m_effect);
    } else if (auto *colorize = qobject_cast<QGraphicsColorizeEffect *>(installed)) {
        // One darkening effect per window, shared by every popup over it; the
        // popup that installed it keeps owning it.
        m_effect = colorize;
    } else {
        // The window shows an effect of its own: leave it alone, darken nothing.
        m_effect = nullptr;
    }
}

void ZMVDialog::applyStrength(qreal strength)
{
    if (m_effect)
        m_effect->setStrength(strength);
}

void ZMVDialog::undoDarkening()
{
    m_timer.stop();
    m_strength = 0.0;
    if (!m_effect)
        return;
    const bool darkened = m_effect->isEnabled() && m_background && m_background->graphicsEffect() == m_effect;
    m_effect->setStrength(0.0);
    m_effect->setEnabled(false);
    if (darkened)
        repaintLater(m_background);
}

// Widgets whose content is composed apart from the window (the web view)
// keep the darkened picture drawn through the effect until they are painted
// again: every visible part of the window is, once the current event is over
// (the window may be on its way out).
void ZMVDialog::repaintLater(QWidget *window)
{
    QMetaObject::invokeMethod(
            window,
            [window] {
                for (QWidget *part : window->findChildren<QWidget *>()) {
                    if (part->isVisible())
                        part->update();
                }
            },
            Qt::QueuedConnection);
}

int ZMVDialog::showDialog(bool animated, bool modal)
{
    chooseEffect();
    if (m_effect) {
        m_effect->setEnabled(true);
        m_effect->setColor(Qt::black);
    }

    m_animated = animated;
    adjustSize();
    place();

    if (!animated) {
        m_strength = 1.0;
        applyStrength(1.0);
    } else {
        applyStrength(0.0);
        m_step = 0.05;
        m_strength = 0.0;
        m_timer.start();
    }

    m_modal = modal;
    m_closing = false;
    if (!modal) {
        QWidget::show();
        return m_result;
    }
    // The window it shows over may take it along while it is up.
    const QPointer<ZMVDialog> self(this);
    QDialog::exec();
    return self ? m_result : int(Cancel);
}

void ZMVDialog::show()
{
    showDialog(false, true);
}

void ZMVDialog::onTimeout()
{
    m_strength += m_step;
    if (m_strength >= 1.0) {
        m_strength = 1.0;
        m_timer.stop();
    } else if (m_strength <= 0.0) {
        m_strength = 0.0;
        m_timer.stop();
    }
    applyStrength(m_strength);
}

void ZMVDialog::closeWithYes()
{
    m_result = Yes;
    close();
}

void ZMVDialog::closeWithNo()
{
    m_result = No;
    close();
}

void ZMVDialog::closeWithCancel()
{
    m_result = Cancel;
    close();
}

void ZMVDialog::close()
{
    undoDarkening();
    m_closing = true;
    QWidget::close();
    emit closed();
}

void ZMVDialog::closeEvent(QCloseEvent *event)
{
    // Closed from outside our own slots (the window system, a plain
    // QWidget::close): that is a cancel, never the answer of an earlier show.
    const bool fromOutside = !m_closing;
    if (fromOutside)
        m_result = Cancel;
    QDialog::closeEvent(event);
    if (event->isAccepted())
        undoDarkening();
    if (fromOutside && event->isAccepted() && isHidden())
        emit closed();
    m_closing = false;
}

void ZMVDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Above the window it darkens and its parent's, whatever raises them later.
    QList<QWidget *> covered;
    if (m_background)
        covered.append(m_background->window());
    if (parentWidget())
        covered.append(parentWidget()->window());
    ZMVPopupStack::keepAbove(this, covered);
}

void ZMVDialog::hideEvent(QHideEvent *event)
{
    // Every way out of the popup (done(), hide(), a closed parent) ends here.
    ZMVPopupStack::release(this);
    undoDarkening();
    QDialog::hideEvent(event);
}

void ZMVDialog::place()
{
    if (layout())
        layout()->activate();
    QWidget *anchor = m_background ? m_background.data() : parentWidget();
    if (anchor) {
        const QPoint origin = anchor->isWindow() ? anchor->pos() : anchor->mapToGlobal(QPoint(0, 0));
        move(origin.x() + anchor->width() / 2 - width() / 2,
             origin.y() + anchor->height() / 2 - height() / 2);
    }
    const QRect panel = ui->content->geometry();
    m_closeButton->move(panel.x() + panel.width() - m_closeButton->width() / 2,
                        panel.y() - m_closeButton->height() / 2);
    m_closeButton->raise();
}

void ZMVDialog::resizeEvent(QResizeEvent *event)
{
    if (event)
        QDialog::resizeEvent(event);
    place();
}

void ZMVDialog::handleKey(QKeyEvent *event, bool press)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    event->accept();
    if (press)
        QDialog::keyPressEvent(event);
    else
        QDialog::keyReleaseEvent(event);
}

void ZMVDialog::keyPressEvent(QKeyEvent *event)
{
    handleKey(event, true);
}

void ZMVDialog::keyReleaseEvent(QKeyEvent *event)
{
    handleKey(event, false);
}

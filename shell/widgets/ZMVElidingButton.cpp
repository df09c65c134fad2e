/*
 * Draws a push button whose label is cut to the width at hand while text() keeps the whole string.
 * The size hints tell the layout how far the button may shrink; at paint time the room left inside
 * the style's frame is measured, and the label is cut to it. Tooltip events repeat that
 * measurement, so the tip follows the current width with no stored state.
 */
#include "ZMVElidingButton.h"

#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

namespace {
const QString kEllipsis = QStringLiteral("…");

// The text as the user reads it: "&&" is one "&", a single "&" marks a mnemonic.
QString readableText(const QString &text)
{
    // "Save && E&xit" reads "Save & Exit"; an "&" that ends the text has nothing after it to skip
    // to and is kept.
    QString readable;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        readable += text.at(i);
    }
    return readable;
}
} // namespace

ZMVElidingButton::ZMVElidingButton(QWidget *parent) : QPushButton(parent)
{
    // Narrower than its text when the room is short, never wider than it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

int ZMVElidingButton::textWidth(const QString &text) const
{
    // With this flag the mnemonic "&" adds no width, matching how the label is drawn.
    return fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

QSize ZMVElidingButton::sizeHint() const
{
    const QSize whole = QPushButton::sizeHint();
    if (text().isEmpty() && icon().isNull())
        return QSize(0, whole.height());
    return whole;
}

QSize ZMVElidingButton::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    if (text().isEmpty())
        return whole;
    // What remains beside the text is padding and icon: a hint of 100 with 70 of text leaves 30,
    // so with a 10 pixel "…" the minimum is 40. qMin keeps a text shorter than "…" from getting a
    // minimum above its hint.
    const int frame = whole.width() - textWidth(text());
    return QSize(qMin(whole.width(), frame + textWidth(kEllipsis)), whole.height());
}

int ZMVElidingButton::textRoom() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    // This can turn negative on a very narrow button, hence the clamp to 0 in shownText().
    if (!icon().isNull())
        room -= iconSize().width() + 4;
    return room;
}

QString ZMVElidingButton::shownText() const
{
    const QString whole = text();
    const int room = textRoom();
    if (textWidth(whole) <= room)
        return whole;
    return fontMetrics().elidedText(whole, Qt::ElideRight, qMax(room, 0), Qt::TextShowMnemonic);
}

bool ZMVElidingButton::isElided() const { return shownText() != text(); }

void ZMVElidingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Changing the option alone leaves text(), and with it the size hints, whole.
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool ZMVElidingButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (!isElided()) {
            QToolTip::hideText();
            // Left ignored, the event goes on to the parent widget, which may show a tip of its
            // own.
            event->ignore();
            return true;
        }
        // Shown over the window, not the button: the button's own text
        // colour stays its own and never reaches the tooltip.
        QWidget *top = window();
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), readableText(text()), top, QRect(mapTo(top, QPoint(0, 0)), size()));
        return true;
    }
    return QPushButton::event(event);
}

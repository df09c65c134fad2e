/*
 * Paints a small frameless bubble holding one line of text, optionally led by a bold part, with a
 * pointer picture at its lower edge. Setting the text splits it and fixes the window's size from
 * the font metrics; painting and the window region both derive their geometry from that size, so
 * their offsets have to stay in step.
 */
#include "ZMVInfobulle.h"
#include "ZMVCompositor.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {
// The pointer picture under the body, shared by every bubble.
const QPixmap &pointerPicture()
{
    // Loaded on first use, since a QPixmap needs the application object to exist.
    static const QPixmap picture(QStringLiteral(":/ZMVMainWindow/Resources/infobulle_pic.png"));
    return picture;
}
}

ZMVInfobulle::ZMVInfobulle(QString text, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    pointerPicture();
    ZMVCompositor::prepare(this, [this] {
        // Evaluated from the current size at each call, so a later setText() is followed. The body
        // and picture offsets mirror those in paintEvent().
        QRegion region = ZMVCompositor::roundedRegion(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 8)), 4);
        return region + QRegion(QRect(QPoint(15, height() - 8), pointerPicture().size()));
    }, QColor(0x35, 0x36, 0x3c));
    setText(text);
    hide();
}

QFont ZMVInfobulle::plainFont()
{
    return QFont(QStringLiteral("Arial"), 8);
}

QFont ZMVInfobulle::boldFont()
{
    return QFont(QStringLiteral("Arial"), 8, QFont::Bold);
}

void ZMVInfobulle::setText(QString text)
{
    text.remove(QStringLiteral("<b>"));
    // Exactly one "</b>" gives a bold part: "<b>Name</b> left" becomes "Name" and " left".
    // Whatever stands before the closing tag turns bold, even text ahead of "<b>".
    const QStringList parts = text.split(QStringLiteral("</b>"), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        m_bold = parts.at(0);
        m_text = parts.at(1);
    } else {
        m_bold.clear();
        m_text = text;
    }
    const QFontMetrics plain(plainFont());
    const QFontMetrics bold(boldFont());
    const int width = bold.horizontalAdvance(m_bold) + plain.horizontalAdvance(m_text) + 20;
    // With a text 12 pixels high the window is 28: the body takes rows 0 to 20 and the picture
    // starts at row 20, overlapping the body's last row.
    const int height = plain.boundingRect(m_text).height() - 1 + 17;
    setFixedSize(width, height);
}

QString ZMVInfobulle::plainText() const
{
    return m_text;
}

QString ZMVInfobulle::boldText() const
{
    return m_bold;
}

void ZMVInfobulle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);

    const QRect body(QPoint(0, 0), QPoint(width() - 1, height() - 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x35, 0x36, 0x3c));
    painter.drawRoundedRect(body, 4, 4);
    painter.drawPixmap(15, height() - 8, pointerPicture());

    const QFontMetrics plain(plainFont());
    const QFontMetrics bold(boldFont());
    const int boldWidth = m_bold.isEmpty() ? 0 : bold.horizontalAdvance(m_bold);
    const int plainWidth = plain.boundingRect(m_text).width() + 2;
    // Centres both parts as one run: in a body 118 wide, 40 of bold and 58 of plain start at 10.
    // The fonts must be those setText() measured with, or the text no longer fits.
    const int left = (body.width() - boldWidth - plainWidth) / 2;
    const QRect boldBox(left, 0, boldWidth, body.height());
    const QRect plainBox(left + boldWidth, 0, plainWidth, body.height());

    painter.setPen(Qt::white);
    painter.setFont(plainFont());
    painter.drawText(plainBox, Qt::AlignVCenter | Qt::AlignLeft, m_text);
    if (!m_bold.isEmpty()) {
        painter.setFont(boldFont());
        painter.drawText(boldBox, Qt::AlignCenter, m_bold);
    }
}

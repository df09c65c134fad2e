/*
 * Draws a percentage as a row of segments and passes it on to a following bar. A link is kept at
 * both ends, m_source in the follower and m_mirror in the source, so linking, unlinking and
 * destruction update both. A value runs down the chain through setDisplayedValue, and paintEvent
 * draws from m_displayedValue, not from the base class's value.
 */
#include "ZMVProgressBar.h"
#include <QPainter>

ZMVProgressBar::ZMVProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    m_unitsPerSegment = 100 / m_segmentCount;
    setRange(0, 100);
    setValue(0);
    setFixedSize(116, 19);
}

ZMVProgressBar::~ZMVProgressBar()
{
    // Neither side of a link may keep a pointer to a destroyed bar.
    if (m_mirror && m_mirror->m_source == this)
        m_mirror->m_source = nullptr;
    if (m_source && m_source->m_mirror == this)
        m_source->m_mirror = nullptr;
}

void ZMVProgressBar::setDisplayedValue(unsigned percent)
{
    if (m_mirror)
        m_mirror->setDisplayedValue(percent);
    m_displayedValue = percent;
    setValue(int(qMin(percent, 100u)));
    update();
}

void ZMVProgressBar::mirrorFrom(ZMVProgressBar *source)
{
    if (!source || source == m_source)
        return;
    // A loop of bars following each other would never stop forwarding values.
    for (ZMVProgressBar *bar = source; bar; bar = bar->m_source) {
        if (bar == this)
            return;
    }
    stopMirroring();
    // A source feeds one follower at a time: the previous one is cut loose before its place is
    // taken. The new follower keeps its old value until the source is given its next one.
    if (source->m_mirror)
        source->m_mirror->m_source = nullptr;
    source->m_mirror = this;
    m_source = source;
}

void ZMVProgressBar::stopMirroring()
{
    if (!m_source)
        return;
    if (m_source->m_mirror == this)
        m_source->m_mirror = nullptr;
    m_source = nullptr;
}

void ZMVProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int x = (width() - int(2 * m_segmentWidth * m_segmentCount)) / 2;
    const int y = (height() - int(m_segmentHeight)) / 2;
    const unsigned value = qMin(m_displayedValue, 100u);
    // With 25 segments, 42 gives 25 * 42 / 100 = 10 full ones, and the eleventh is drawn at
    // opacity (42 % 4) / 4 = 0.5. At 100 all 25 are full and no partial one follows.
    const unsigned filled = m_segmentCount * value / 100;

    const int stepRed = (m_endColor.red() - m_startColor.red()) / int(m_segmentCount);
    const int stepGreen = (m_endColor.green() - m_startColor.green()) / int(m_segmentCount);
    const int stepBlue = (m_endColor.blue() - m_startColor.blue()) / int(m_segmentCount);

    for (unsigned i = 0; i < m_segmentCount; ++i) {
        const QRect segment(x, y, int(m_segmentWidth), int(m_segmentHeight));
        painter.fillRect(segment, QColor(36, 39, 50));
        const QColor color(m_startColor.red() + int(i) * stepRed,
                           m_startColor.green() + int(i) * stepGreen,
                           m_startColor.blue() + int(i) * stepBlue);
        if (i < filled) {
            painter.fillRect(segment, color);
        } else if (i == filled) {
            painter.setOpacity(double(value % m_unitsPerSegment) / m_unitsPerSegment);
            painter.fillRect(segment, color);
            painter.setOpacity(1.0);
        }
        x += int(2 * m_segmentWidth);
    }
}

#pragma once
#include <QColor>
#include <QProgressBar>

// Segmented download bar: 25 small segments along a pink gradient, the segment
// at the boundary drawn partly transparent. A bar may follow another one so
// that two rows showing the same download advance together.
class ZMVProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ZMVProgressBar(QWidget *parent = nullptr);
    ~ZMVProgressBar() override;

    void setDisplayedValue(unsigned percent);
    unsigned displayedValue() const { return m_displayedValue; }

    // This bar follows the source: every value given to the source reaches it too.
    void mirrorFrom(ZMVProgressBar *source);
    void stopMirroring();
    ZMVProgressBar *mirror() const { return m_mirror; }
    ZMVProgressBar *source() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    unsigned m_displayedValue = 0;
    unsigned m_unitsPerSegment;
    unsigned m_segmentCount = 25;
    unsigned m_segmentWidth = 2;
    unsigned m_segmentHeight = 7;
    QColor m_startColor{105, 32, 61};
    QColor m_endColor{205, 69, 127};
    ZMVProgressBar *m_mirror = nullptr;
    ZMVProgressBar *m_source = nullptr;
};

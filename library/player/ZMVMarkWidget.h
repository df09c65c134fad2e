/*
 * Keeps two marks apart, the one displayed and the one chosen, so that hovering can try out a
 * value and leaving the widget can restore the choice.
 */
#pragma once
#include <QPixmap>
#include <QPushButton>

// The clickable star input: hovering shows a mark, releasing the mouse
// chooses it.
class ZMVMarkWidget : public QPushButton
{
    Q_OBJECT
public:
    ZMVMarkWidget(QWidget *parent = nullptr, int count = 5, int mark = 0);

    int clickedMark() const { return m_clickedMark; }
    int displayedMark() const { return m_mark; }
    int count() const { return m_count; }

public slots:
    void changeMark(int value);
    void changeClickedMark(int value);

signals:
    // Carries the displayed mark, so it also fires while hovering; a receiver that wants the
    // choice must read clickedMark().
    void markChanged(int mark);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int markAt(int x) const;
    void repaintStars();

    int m_mark = 0;
    int m_clickedMark = 0;
    int m_count = 5;
    QPixmap m_on;
    QPixmap m_off;
    QPixmap m_canvas;
};

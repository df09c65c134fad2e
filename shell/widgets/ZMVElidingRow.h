#pragma once
#include <QObject>
#include <QVector>

class QWidget;

// Shares the room of a row widget among its eliding buttons
// (ZMVElidingButton children): when their texts do not all fit beside the
// row's other items, the longest give way first, down to a common width, so
// that the row never asks for more room than it has and never pushes what
// stands beside it out of the window. Follows every change of the row's
// width and of the buttons' texts. GUI thread only.
class ZMVElidingRow : public QObject
{
    Q_OBJECT
public:
    // Watches `row` (a widget with a layout) and belongs to it.
    explicit ZMVElidingRow(QWidget *row);

    // Widths for items that want `wanted` pixels when `room` pixels are
    // there for all of them: the widest shrink first, to a common width, and
    // none below its `least` width.
    static QVector<int> shareRoom(const QVector<int> &wanted, const QVector<int> &least, int room);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives each button its width; true when one of them changed.
    bool fit();

    QWidget *m_row;
};

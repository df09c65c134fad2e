#include "ZMVElidingRow.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <numeric>

#include "ZMVElidingButton.h"

ZMVElidingRow::ZMVElidingRow(QWidget *row) : QObject(row), m_row(row) { row->installEventFilter(this); }

QVector<int> ZMVElidingRow::shareRoom(const QVector<int> &wanted, const QVector<int> &least, int room)
{
    const auto widthsFor = [&](int cap) {
        QVector<int> widths(wanted.size());
        for (int i = 0; i < wanted.size(); ++i)
            widths[i] = qMin(wanted.at(i), qMax(cap, least.value(i)));
        return widths;
    };
    const auto total = [](const QVector<int> &widths) { return std::accumulate(widths.begin(), widths.end(), 0); };
    if (wanted.isEmpty() || total(wanted) <= room)
        return wanted;
    // The largest common width that fits.
    int low = 0;
    int high = *std::max_element(wanted.begin(), wanted.end());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (total(widthsFor(middle)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return widthsFor(low);
}

bool ZMVElidingRow::eventFilter(QObject *watched, QEvent *event)
{
    // Before the row's layout places its items: a resize of the row, or a
    // change of what an item needs (a button's new text).
    if (watched == m_row && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // New widths put the layout out of date: placed again at once, so
        // that the row is never drawn with the old ones.
        if (fit() && event->type() == QEvent::Resize && m_row->layout())
            m_row->layout()->activate();
    }
    return QObject::eventFilter(watched, event);
}

bool ZMVElidingRow::fit()
{
    QLayout *layout = m_row->layout();
    if (!layout)
        return false;
    QList<ZMVElidingButton *> buttons;
    for (ZMVElidingButton *button : m_row->findChildren<ZMVElidingButton *>(Qt::FindDirectChildrenOnly))
        if (!button->isHidden())
            buttons.append(button);
    if (buttons.isEmpty())
        return false;

    QVector<int> wanted;
    QVector<int> least;
    int asked = 0; // what the buttons ask of the layout as they are now
    for (ZMVElidingButton *button : std::as_const(buttons)) {
        wanted.append(button->sizeHint().width());
        least.append(button->minimumSizeHint().width());
        asked += qMin(wanted.last(), button->maximumWidth());
    }
    // The row's other items, margins and spacing as the layout wants them;
    // the rest is the buttons'. (A stretching spacer that wants no width
    // leaves all of it to them.)
    const int others = layout->sizeHint().width() - asked;
    const QVector<int> widths = shareRoom(wanted, least, m_row->width() - others);
    bool changed = false;
    for (int i = 0; i < buttons.size(); ++i) {
        const int maximum = widths.at(i) < wanted.at(i) ? widths.at(i) : QWIDGETSIZE_MAX;
        changed = changed || buttons.at(i)->maximumWidth() != maximum;
        buttons.at(i)->setMaximumWidth(maximum);
    }
    return changed;
}

#pragma once
#include <QListWidget>

// Grid of software tiles: an icon-mode list without selection whose items are
// ZMVListWidgetItem tiles showing their hover picture under the pointer.
class ZMVListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit ZMVListWidget(QWidget *parent = nullptr);

    // Lets every tile recount its videos from the shared courses.
    void refreshCounts();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};

/*
 * Sets the fixed look of an icon grid and passes pointer moves and recount requests on to its
 * tiles. The hovered tile is tracked in static state of the tile class, not here, so this list
 * only decides between setHovered() on the tile under the pointer and clearHover() elsewhere.
 */
#include "ZMVListWidget.h"
#include <QMouseEvent>
#include "ZMVListWidgetItem.h"

ZMVListWidget::ZMVListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("this"));
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPixelSize(12);
    listFont.setBold(true);
    setFont(listFont);
    setFocusPolicy(Qt::NoFocus);
    setSpacing(24);
    setLineWidth(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Same size as the pixmap composeTile() paints, 102 by 127, so a tile is shown unscaled with
    // its frame and title.
    setIconSize(QSize(102, 127));
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setViewMode(QListView::IconMode);
    setStyleSheet(QStringLiteral(
            "QListWidget { background: transparent; color: white; border: none; }\n"
            "QListWidget::item { background: transparent; margin: 0px; }\n"
            "QListWidget::icon { margin-bottom: 8px; }\n"
            "QScrollBar:vertical { width: 14px; background: #181a21; margin: 15px 0px 15px 0px; border: none; }\n"
            "QScrollBar::handle:vertical { background: #26272c; min-height: 20px; }\n"
            "QScrollBar::add-line:vertical { image: url(:/ZMVMainWindow/Resources/scrollbar_down.png);"
            " background: #181a21; height: 14px; subcontrol-position: bottom; subcontrol-origin: margin; }\n"
            "QScrollBar::sub-line:vertical { image: url(:/ZMVMainWindow/Resources/scrollbar_top.png);"
            " background: #181a21; height: 14px; subcontrol-position: top; subcontrol-origin: margin; }\n"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void ZMVListWidget::refreshCounts()
{
    for (int i = 0; i < count(); ++i) {
        // Items of another type are skipped. Order matters for tiles sharing an id: the first one
        // consumes the courses and the next counts none.
        if (auto *tile = dynamic_cast<ZMVListWidgetItem *>(item(i)))
            tile->refreshCount();
    }
}

void ZMVListWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Over empty space itemAt() gives null, which the cast passes through to the else branch.
    auto *tile = dynamic_cast<ZMVListWidgetItem *>(itemAt(event->position().toPoint()));
    if (tile) {
        setCursor(Qt::PointingHandCursor);
        tile->setHovered();
    } else {
        setCursor(Qt::ArrowCursor);
        ZMVListWidgetItem::clearHover();
    }
}

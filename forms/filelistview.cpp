#include "filelistview.h"

#include <QAccessible>

#include <algorithm>

void FileListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles) {
    // One row, or rows of a tree: as the tree view does it.
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.row() == bottomRight.row() ||
        topLeft.parent().isValid() || !isVisible()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Rows are all of one height here: the ones in sight follow from the
    // first one shown and the viewport's height.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int rows = model()->rowCount();
    const int firstShown = top.isValid() ? top.row() : 0;
    const int height = std::max(1, top.isValid() ? visualRect(top).height() : 1);
    const int lastShown = std::min(rows - 1, firstShown + viewport()->height() / height + 1);
    const int first = std::max(topLeft.row(), firstShown);
    const int last = std::min(bottomRight.row(), lastShown);
    const bool clipped = first != topLeft.row() || last != bottomRight.row();
    if (!clipped) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (first <= last)
        QTreeView::dataChanged(topLeft.sibling(first, topLeft.column()),
                               bottomRight.sibling(last, bottomRight.column()), roles);
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

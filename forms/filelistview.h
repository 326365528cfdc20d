// The list view of the file list. A queue's results reach it as one change
// over the rows they touched, often thousands of them and most out of
// sight; the tree view would walk every one of them to find what to paint,
// so only the rows in sight are passed on. Assistive technology is told of
// the whole change as well.
#pragma once

#include <QTreeView>

class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr) : QTreeView(parent) {}

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
};

// What the list view shows of the file list: every entry, or only the entries
// of one kind (see EntryKind), or the failures (KindFailures). A view, never a change: the list,
// its order and its queue stay as they are, and the window maps every row it acts on back to the
// list's own.
//
// The rows shown are held as the list's row numbers, ascending, so that
// mapping a shown row is one look-up and the other way one bisection. The
// filter follows the list live: an entry that changes its kind comes or goes
// a moment later, together with every other that changed meanwhile. A queue
// records results far faster than a view can take rows one by one (each
// costs it a layout of all its rows), and they leave or come in runs of
// neighbours.
#pragma once

#include <QAbstractProxyModel>
#include <QBasicTimer>

#include <vector>

class FileListModel;

class FileListFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    // Every entry is shown.
    static constexpr int AllKinds = -1;
    // How long changes of kind gather before they are taken in: as often as
    // the pane follows a queue, and no oftener.
    static constexpr int ApplyDelayMs = 50;

    explicit FileListFilter(FileListModel *files, QObject *parent = nullptr);

    FileListModel *files() const { return m_files; }

    // The kind shown, or AllKinds.
    int kind() const { return m_kind; }
    bool filtering() const { return m_kind != AllKinds; }
    // Shows only the entries of kind (AllKinds: all of them). A change of
    // kind resets the view.
    void setKind(int kind);
    // Brings in or takes out at once the entries whose kind has changed.
    void applyChanges();

    // The list's row of a shown row, and the shown row of a list's row (-1
    // when it is not shown).
    int sourceRow(int row) const;
    int rowOfSource(int sourceRow) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void kindChanged(int kind);

private:
    void timerEvent(QTimerEvent *event) override;
    void rebuild();
    bool shows(int sourceRow) const;
    // The entries of kind belong to the view chosen.
    bool matches(int kind) const;
    // The first position in m_rows at or after sourceRow.
    int lowerBound(int sourceRow) const;

    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);

    FileListModel *m_files;
    int m_kind = AllKinds;
    // While filtering: the list's rows shown, ascending.
    std::vector<int> m_rows;
    // The list's rows whose kind changed since the last applyChanges(),
    // ascending once applied; and the timer that applies them.
    std::vector<int> m_changed;
    QBasicTimer m_apply;
    // Shown rows [first, last) that the list is removing.
    int m_removeFirst = -1;
    int m_removeLast = -1;
};

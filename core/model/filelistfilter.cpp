/*
 * Presents a file list's rows, narrowed to one kind of entry, by translating row numbers between
 * the view and the list. Without a filter the numbers are the same and the list's signals are
 * passed on directly; with one, m_rows holds the shown list rows in ascending order and each
 * look-up bisects it or indexes it. Insertions and removals in the list shift m_rows at once,
 * while changes of kind gather in m_changed until a timer or the next such move calls
 * applyChanges(). That order matters, since gathered row numbers lose their meaning once rows
 * move.
 */
#include "model/filelistfilter.h"

#include "model/filelistmodel.h"
#include "model/status.h"

#include <QTimerEvent>

#include <algorithm>

FileListFilter::FileListFilter(FileListModel *files, QObject *parent)
    : QAbstractProxyModel(parent), m_files(files) {
    // The base class is told the source, but it forwards no row signals, hence the connections
    // below.
    QAbstractProxyModel::setSourceModel(files);
    connect(files, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &FileListFilter::sourceRowsAboutToBeInserted);
    connect(files, &QAbstractItemModel::rowsInserted, this, &FileListFilter::sourceRowsInserted);
    connect(files, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &FileListFilter::sourceRowsAboutToBeRemoved);
    connect(files, &QAbstractItemModel::rowsRemoved, this, &FileListFilter::sourceRowsRemoved);
    connect(files, &QAbstractItemModel::dataChanged, this, &FileListFilter::sourceDataChanged);
    connect(files, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
    // The list never reorders nor resets itself; were it to, the shown rows
    // are simply taken afresh.
    const auto beginReset = [this] {
        // The gathered row numbers belong to the rows before the reset, so they are dropped
        // instead of applied.
        m_changed.clear();
        m_apply.stop();
        beginResetModel();
    };
    const auto endReset = [this] {
        rebuild();
        endResetModel();
    };
    connect(files, &QAbstractItemModel::modelAboutToBeReset, this, beginReset);
    connect(files, &QAbstractItemModel::modelReset, this, endReset);
    connect(files, &QAbstractItemModel::layoutAboutToBeChanged, this, beginReset);
    connect(files, &QAbstractItemModel::layoutChanged, this, endReset);
}

void FileListFilter::setKind(int kind) {
    // A number outside the known kinds shows the whole list.
    if (kind < 0 || kind > KindFailures)
        kind = AllKinds;
    if (kind == m_kind)
        return;
    m_changed.clear();
    m_apply.stop();
    beginResetModel();
    // m_kind decides what rowCount() and the mapping answer, so it changes inside the reset, along
    // with m_rows.
    m_kind = kind;
    rebuild();
    endResetModel();
    emit kindChanged(m_kind);
}

void FileListFilter::rebuild() {
    m_rows.clear();
    if (!filtering()) {
        // Unfiltered, row numbers pass straight through, so m_rows stays empty and its memory is
        // given back.
        m_rows.shrink_to_fit();
        return;
    }
    m_rows.reserve(static_cast<size_t>(m_files->kindCount(m_kind)));
    const int count = m_files->count();
    for (int row = 0; row < count; ++row) {
        if (matches(m_files->kindOf(row)))
            m_rows.push_back(row);
    }
}

bool FileListFilter::shows(int sourceRow) const {
    return !filtering() || matches(m_files->kindOf(sourceRow));
}

bool FileListFilter::matches(int kind) const {
    return m_kind == KindFailures ? isFailureKind(kind) : kind == m_kind;
}

int FileListFilter::lowerBound(int sourceRow) const {
    return static_cast<int>(std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow) -
                            m_rows.begin());
}

int FileListFilter::sourceRow(int row) const {
    if (!filtering())
        return row >= 0 && row < m_files->count() ? row : -1;
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)]
                                                             : -1;
}

int FileListFilter::rowOfSource(int sourceRow) const {
    if (!filtering())
        return sourceRow >= 0 && sourceRow < m_files->count() ? sourceRow : -1;
    // The bisection gives the first shown row at or after the wanted one, so equality is still to
    // be tested: with m_rows {2, 5, 9}, row 5 is at 1, while row 6 lands on 9 and gives -1.
    const int pos = lowerBound(sourceRow);
    return pos < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(pos)] == sourceRow
               ? pos
               : -1;
}

QModelIndex FileListFilter::mapToSource(const QModelIndex &proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = sourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : m_files->index(row, proxyIndex.column());
}

QModelIndex FileListFilter::mapFromSource(const QModelIndex &sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != m_files)
        return {};
    const int row = rowOfSource(sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QModelIndex FileListFilter::index(int row, int column, const QModelIndex &parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FileListFilter::parent(const QModelIndex &) const {
    return {};
}

QModelIndex FileListFilter::sibling(int row, int column, const QModelIndex &) const {
    return index(row, column);
}

int FileListFilter::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return filtering() ? static_cast<int>(m_rows.size()) : m_files->count();
}

int FileListFilter::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_files->columnCount();
}

bool FileListFilter::hasChildren(const QModelIndex &parent) const {
    return !parent.isValid() && rowCount() > 0;
}

QVariant FileListFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    // The captions stay while no row is shown.
    if (orientation == Qt::Horizontal)
        return m_files->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

void FileListFilter::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_apply.timerId())
        applyChanges();
    else
        QAbstractProxyModel::timerEvent(event);
}

void FileListFilter::applyChanges() {
    m_apply.stop();
    if (m_changed.empty())
        return;
    std::vector<int> changed;
    // Swapped out before signals go out, so changes reported meanwhile gather in a list of their
    // own.
    changed.swap(m_changed);
    std::sort(changed.begin(), changed.end());
    // An entry may have changed several times; it is judged once, by the kind it has now.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Out first, from the bottom up, each run of neighbours at once.
    for (auto it = changed.rbegin(); it != changed.rend();) {
        const int pos = lowerBound(*it);
        const bool present =
            pos < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(pos)] == *it;
        if (!present || shows(*it)) {
            ++it;
            continue;
        }
        int first = pos;
        // The run grows upwards while the row before it in m_rows is the next changed one and has
        // to go too. With m_rows {1, 4, 5, 8} and rows 4 and 5 leaving, pos is 2, first becomes 1,
        // and both go in one removal.
        for (++it; it != changed.rend() && first > 0 &&
                   m_rows[static_cast<size_t>(first - 1)] == *it && !shows(*it);
             ++it)
            --first;
        beginRemoveRows({}, first, pos);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + pos + 1);
        endRemoveRows();
    }
    // Then in, from the top down: the rows that go in at one place at once.
    for (auto it = changed.begin(); it != changed.end();) {
        const int pos = lowerBound(*it);
        const bool present =
            pos < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(pos)] == *it;
        if (present || !shows(*it)) {
            ++it;
            continue;
        }
        std::vector<int> block{*it};
        // m_rows is untouched while the block grows, so rows with the same bound belong at the
        // same place. With m_rows {2, 9}, rows 4 and 6 both get 1 and go in as one block; row 9
        // gets 1 too, but is already there and is passed over.
        for (++it; it != changed.end() && lowerBound(*it) == pos; ++it) {
            const bool there =
                pos < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(pos)] == *it;
            if (!there && shows(*it))
                block.push_back(*it);
        }
        beginInsertRows({}, pos, pos + static_cast<int>(block.size()) - 1);
        m_rows.insert(m_rows.begin() + pos, block.begin(), block.end());
        endInsertRows();
    }
}

void FileListFilter::sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last) {
    // Rows of the list are about to move: what changed before goes first.
    applyChanges();
    if (!parent.isValid() && !filtering())
        beginInsertRows({}, first, last);
}

void FileListFilter::sourceRowsInserted(const QModelIndex &parent, int first, int last) {
    if (parent.isValid())
        return;
    if (!filtering()) {
        endInsertRows();
        return;
    }
    // The rows behind the insertion are renumbered first: with m_rows {1, 3} and two rows inserted
    // at 2, the 3 becomes 5. Which new rows are shown can be asked only now that the list holds
    // them, so beginInsertRows() waits until here.
    const int added = last - first + 1;
    const int pos = lowerBound(first);
    for (auto it = m_rows.begin() + pos; it != m_rows.end(); ++it)
        *it += added;
    std::vector<int> shown;
    for (int row = first; row <= last; ++row) {
        if (shows(row))
            shown.push_back(row);
    }
    if (shown.empty())
        return;
    beginInsertRows({}, pos, pos + static_cast<int>(shown.size()) - 1);
    m_rows.insert(m_rows.begin() + pos, shown.begin(), shown.end());
    endInsertRows();
}

void FileListFilter::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last) {
    applyChanges();
    if (parent.isValid())
        return;
    if (!filtering()) {
        beginRemoveRows({}, first, last);
        return;
    }
    // The shown range is worked out while the old numbers hold, and kept for sourceRowsRemoved().
    // With m_rows {1, 4, 5, 8} and list rows 4 to 6 going, it is [1, 3), and the 8 later becomes
    // 5.
    m_removeFirst = lowerBound(first);
    m_removeLast = lowerBound(last + 1);
    if (m_removeFirst < m_removeLast)
        beginRemoveRows({}, m_removeFirst, m_removeLast - 1);
}

void FileListFilter::sourceRowsRemoved(const QModelIndex &parent, int first, int last) {
    if (parent.isValid())
        return;
    if (!filtering()) {
        endRemoveRows();
        return;
    }
    const int removed = last - first + 1;
    // Read before the two members are reset, since endRemoveRows() may follow only where
    // beginRemoveRows() was called.
    const bool shown = m_removeFirst < m_removeLast;
    m_rows.erase(m_rows.begin() + m_removeFirst, m_rows.begin() + m_removeLast);
    for (auto it = m_rows.begin() + m_removeFirst; it != m_rows.end(); ++it)
        *it -= removed;
    m_removeFirst = m_removeLast = -1;
    if (shown)
        endRemoveRows();
}

void FileListFilter::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QList<int> &roles) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    const int first = topLeft.row();
    const int last = bottomRight.row();
    if (!filtering()) {
        emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
        return;
    }
    // A new icon or the like moves no entry in or out.
    const bool mayMove = roles.isEmpty() || roles.contains(FileListModel::StatusRole) ||
                         roles.contains(Qt::DisplayRole);
    for (int row = first; mayMove && row <= last; ++row) {
        const int pos = lowerBound(row);
        const bool present =
            pos < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(pos)] == row;
        // A row on the wrong side is noted instead of moved. The timer is not restarted while it
        // runs, so a steady stream of changes cannot put applyChanges() off.
        if (present != shows(row)) {
            m_changed.push_back(row);
            if (!m_apply.isActive())
                m_apply.start(ApplyDelayMs, this);
        }
    }
    // The shown part of the range is repainted now, including rows that the timer will take out
    // later.
    const int lo = lowerBound(first);
    const int hi = lowerBound(last + 1);
    if (lo < hi)
        emit dataChanged(index(lo, topLeft.column()), index(hi - 1, bottomRight.column()), roles);
}

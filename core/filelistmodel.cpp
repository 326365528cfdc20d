/*
 * Holds the file table: one entry per path key, a hash index from key to row, and a bit per row
 * that marks the pending ones. UpdateFileEntry() adds or updates an entry and keeps all three in
 * step, while firstPendingRow() finds the head of the queue from the bits. The index stores rows
 * but no keys, so a lookup computes the key again from the entry, and removing rows means building
 * the index anew.
 */
#include "filelistmodel.h"

#include <QHashFunctions>

#include <bit>

size_t FileListModel::KeyIndex::hashOf(QStringView key) {
    return qHash(key, QHashSeed::globalSeed());
}

// Linear probing from the slot that the low bits of the hash pick. An empty slot ends the search,
// which is sure to come because insert() keeps at least half of them empty. The stored 32 bits are
// compared first, so that keyOf(), which builds a string, runs only for likely matches.
template <typename KeyOf>
int FileListModel::KeyIndex::find(QStringView key, size_t hash, KeyOf keyOf) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    const auto stored = static_cast<std::uint32_t>(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.row < 0)
            return -1;
        if (slot.hash == stored && keyOf(slot.row) == key)
            return slot.row;
    }
}

// Does not look for an equal key: the caller must know that it is new. The first insert grows the
// empty table to 64 slots, and the 33rd entry doubles it to 128.
void FileListModel::KeyIndex::insert(size_t hash, int row) {
    // At most half full, so that probe runs stay short.
    if (2 * (m_used + 1) > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].row >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{static_cast<std::uint32_t>(hash), row};
    ++m_used;
}

void FileListModel::KeyIndex::grow() {
    std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()), Slot{0, -1});
    // After the swap m_slots is the new, empty table and old holds the entries to move; m_used
    // stays as it is.
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    // Only the low 32 bits of each hash were kept; they pick the slot for any
    // table of up to 2^32 slots.
    for (const Slot &slot : old) {
        if (slot.row < 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].row >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

// Keeps the table's size, so filling it again after a removal seldom needs to grow.
void FileListModel::KeyIndex::clear() {
    std::fill(m_slots.begin(), m_slots.end(), Slot{0, -1});
    m_used = 0;
}

FileListModel::FileListModel(PathSyntax syntax, QObject *parent)
    : QAbstractTableModel(parent), m_syntax(syntax) {}

// An empty path changes nothing and gives an invalid index; otherwise the result is the entry's
// index, new or updated.
QModelIndex FileListModel::UpdateFileEntry(const QString &path, const QString &digestText,
                                           const QString &reference) {
    if (path.isEmpty())
        return {};
    const QString key = pathKey(path, m_syntax);
    // A run's result nearly always belongs to the head of the queue, which
    // is what started it: check that entry before the index.
    const int head = firstPendingRow();
    const bool atHead = head >= 0 && keyOf(head) == key;
    // The 0 is never used: an entry at the head counts as found, so neither find() nor insert()
    // sees it.
    const size_t hash = atHead ? 0 : KeyIndex::hashOf(key);
    const int found = atHead ? head : m_index.find(key, hash, [this](int r) { return keyOf(r); });
    if (found >= 0) {
        const int row = found;
        FileEntry &e = m_entries[static_cast<size_t>(row)];
        // An empty reference keeps the one the entry has, so a digest that arrives without one is
        // still compared with it.
        const QString effectiveReference = reference.isEmpty() ? e.reference : reference;
        setStatus(row, StatusIndex(digestText, effectiveReference));
        e.nameStart = static_cast<int>(fileNameStart(path, m_syntax));
        e.digestText = digestText;
        e.reference = effectiveReference;
        // A path that differs only in letter case replaces the old one; the
        // key stays the same.
        e.path = path;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return index(row, 0);
    }

    const int row = count();
    beginInsertRows({}, row, row);
    m_entries.push_back(FileEntry{path, digestText, reference, StatusPending,
                                  static_cast<int>(fileNameStart(path, m_syntax))});
    m_index.insert(hash, row);
    // One 64-bit word per 64 rows, rounded up: 64 entries need 1 word, 65 need 2. This must come
    // before setStatus(), which writes to the row's word.
    m_pendingBits.resize((m_entries.size() + 63) / 64);
    setStatus(row, StatusIndex(digestText, reference));
    endInsertRows();
    return index(row, 0);
}

// Changes to a status must go through here, or the pending bits no longer agree with the entries.
// Row 130 is bit 2 of word 2. A pending row also pulls m_pendingWord back, so that no pending bit
// lies in a word before it.
void FileListModel::setStatus(int row, int status) {
    m_entries[static_cast<size_t>(row)].status = status;
    const auto word = static_cast<size_t>(row) / 64;
    const std::uint64_t bit = std::uint64_t{1} << (row % 64);
    if (status == StatusPending) {
        m_pendingBits[word] |= bit;
        m_pendingWord = std::min(m_pendingWord, word);
    } else {
        m_pendingBits[word] &= ~bit;
    }
}

// Moves m_pendingWord past words without pending rows and leaves it there, so repeated calls do
// not scan the finished start of the list again. If word 2 has bit 2 as its lowest set bit, the
// row is 2 * 64 + 2 = 130. Gives -1 when nothing is pending.
int FileListModel::firstPendingRow() const {
    while (m_pendingWord < m_pendingBits.size() && m_pendingBits[m_pendingWord] == 0)
        ++m_pendingWord;
    if (m_pendingWord >= m_pendingBits.size())
        return -1;
    return static_cast<int>(m_pendingWord * 64) + std::countr_zero(m_pendingBits[m_pendingWord]);
}

QString FileListModel::keyOf(int row) const {
    return pathKey(entry(row).path, m_syntax);
}

// Gives -1 for a path that is not in the list. Paths are compared by pathKey(), as in
// UpdateFileEntry().
int FileListModel::rowOfPath(const QString &path) const {
    const QString key = pathKey(path, m_syntax);
    return m_index.find(key, KeyIndex::hashOf(key), [this](int r) { return keyOf(r); });
}

void FileListModel::setStatusIcons(const QList<QIcon> &icons) {
    m_icons = icons;
    if (!m_entries.empty())
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DecorationRole});
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    // Rows have no children: a valid parent must give 0, or a view would take the table for a
    // tree.
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    // Also refuses an index of another model, whose row could lie outside m_entries.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case ColumnFile:
            return e.name();
        case ColumnMD5:
            return e.digestText;
        case ColumnCompare:
            return e.reference;
        default:
            return {};
        }
    case Qt::AccessibleDescriptionRole:
        if (index.column() == ColumnFile)
            return statusDescription(e.status);
        return {};
    case Qt::DecorationRole:
        // A status without an icon, as before setStatusIcons() was called, gives no decoration.
        if (index.column() == ColumnFile && e.status >= 0 && e.status < m_icons.size())
            return m_icons.at(e.status);
        return {};
    case PathRole:
        return e.path;
    case StatusRole:
        return e.status;
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnFile:
        return QStringLiteral("File");
    case ColumnMD5:
        return QStringLiteral("MD5");
    case ColumnCompare:
        return QStringLiteral("Compare");
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable but never editable in place.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// Takes the whole range or nothing: one that does not lie fully within the list is refused without
// a change.
bool FileListModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_entries.erase(m_entries.begin() + row, m_entries.begin() + row + count);
    // Rows below the removed ones move up: index the keys anew and renumber
    // the pending bits.
    m_index.clear();
    // All rows are indexed again, also those above the removed ones, because clear() emptied the
    // whole table.
    for (int r = 0; r < this->count(); ++r)
        m_index.insert(KeyIndex::hashOf(keyOf(r)), r);
    // Rows above the removed ones keep their numbers and bits. setStatus() writes the same status
    // again for its effect on the bits.
    for (int r = row; r < this->count(); ++r) {
        const int status = entry(r).status;
        setStatus(r, status);
    }
    m_pendingBits.resize((m_entries.size() + 63) / 64);
    const int tail = this->count() % 64;
    // Clears bits of rows that are gone. Removing 10 of 70 rows leaves 60 in one word, whose bits
    // 60 to 63 still speak of old rows; the mask keeps bits 0 to 59. Otherwise firstPendingRow()
    // could name a row past the end.
    if (tail != 0)
        m_pendingBits.back() &= (std::uint64_t{1} << tail) - 1;
    endRemoveRows();
    return true;
}

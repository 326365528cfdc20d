#include "filelistmodel.h"

FileListModel::FileListModel(PathSyntax syntax, QObject *parent)
    : QAbstractTableModel(parent), m_syntax(syntax) {}

QModelIndex FileListModel::UpdateFileEntry(const QString &path, const QString &digestText,
                                           const QString &reference) {
    if (path.isEmpty())
        return {};
    const QString key = pathKey(path, m_syntax);
    const auto found = m_rowByKey.constFind(key);
    if (found != m_rowByKey.cend()) {
        const int row = *found;
        FileEntry &e = m_entries[static_cast<size_t>(row)];
        const QString effectiveReference = reference.isEmpty() ? e.reference : reference;
        setStatus(row, StatusIndex(digestText, effectiveReference));
        e.name = fileNamePart(path, m_syntax);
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
    m_entries.push_back(
        FileEntry{fileNamePart(path, m_syntax), digestText, reference, path, StatusPending});
    m_rowByKey.insert(key, row);
    setStatus(row, StatusIndex(digestText, reference));
    endInsertRows();
    return index(row, 0);
}

void FileListModel::setStatus(int row, int status) {
    m_entries[static_cast<size_t>(row)].status = status;
    if (status == StatusPending)
        m_pendingRows.insert(row);
    else
        m_pendingRows.erase(row);
}

int FileListModel::firstPendingRow() const {
    return m_pendingRows.empty() ? -1 : *m_pendingRows.begin();
}

int FileListModel::rowOfPath(const QString &path) const {
    return m_rowByKey.value(pathKey(path, m_syntax), -1);
}

void FileListModel::setStatusIcons(const QList<QIcon> &icons) {
    m_icons = icons;
    if (!m_entries.empty())
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DecorationRole});
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case ColumnFile:
            return e.name;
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

bool FileListModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    for (int r = row; r < row + count; ++r)
        m_rowByKey.remove(pathKey(entry(r).path, m_syntax));
    m_entries.erase(m_entries.begin() + row, m_entries.begin() + row + count);
    // Rows below the removed ones move up: renumber their index and the
    // pending rows among them.
    for (int r = row; r < this->count(); ++r)
        m_rowByKey[pathKey(entry(r).path, m_syntax)] = r;
    std::set<int> pending(m_pendingRows.begin(), m_pendingRows.lower_bound(row));
    for (auto it = m_pendingRows.lower_bound(row + count); it != m_pendingRows.end(); ++it)
        pending.insert(pending.end(), *it - count);
    m_pendingRows.swap(pending);
    endRemoveRows();
    return true;
}

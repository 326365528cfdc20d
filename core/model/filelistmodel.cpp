#include "model/filelistmodel.h"

#include <QCoreApplication>

#include "base/filepath.h"

#include <algorithm>

namespace {

// The tooltip of a row that was hashed with nothing to compare the digest to.
const QString NotComparedNote = QStringLiteral("No reference to compare with");

} // namespace

FileListModel::FileListModel(PathSyntax syntax, QObject *parent)
    : QAbstractTableModel(parent), m_syntax(syntax) {}

FileListModel::~FileListModel() = default;

QModelIndex FileListModel::UpdateFileEntry(const QByteArray &path, const QString &digestText,
                                           const QString &reference,
                                           std::optional<DigestKind> kind) {
    if (path.isEmpty())
        return {};
    const QByteArray key = pathKey(path, m_syntax);
    if (FileEntry *found = m_index.value(key)) {
        FileEntry &e = *found;
        const QString effectiveReference = reference.isEmpty() ? e.reference : reference;
        if (kind && *kind != e.kind) {
            // A result of another kind than the reference it would meet
            // (the file was queued again from a list of that kind meanwhile)
            // is dropped: the entry waits for its run in its own kind.
            if (reference.isEmpty() && !e.reference.isEmpty() && !digestText.isEmpty()) {
                const int row = rowOf(e);
                return row < 0 ? QModelIndex() : index(row, 0);
            }
            e.kind = *kind;
        }
        const int oldKind = entryKind(e.status, !e.reference.isEmpty());
        countNotCompared(e, -1);
        bool countsChanged = setStatus(e, StatusIndex(digestText, effectiveReference));
        if (e.path != path) {
            // A path that differs only in letter case replaces the old one;
            // the key stays the same.
            e.path = path;
            e.displayPath = pathDisplayText(path);
            e.nameStart = static_cast<int>(fileNameStart(QStringView(e.displayPath), m_syntax));
        }
        e.digestText = digestText;
        e.reference = effectiveReference;
        countNotCompared(e, +1);
        countsChanged = countsChanged || oldKind != entryKind(e.status, !e.reference.isEmpty());
        if (digestText.isEmpty())
            e.stamp = ++m_nextStamp;
        const int row = rowOf(e);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        // A batch tells once, at its end, rather than once per line.
        if (countsChanged && !m_batching)
            emit statusCountsChanged();
        if (digestText.isEmpty())
            emit pendingChanged();
        return row < 0 ? QModelIndex() : index(row, 0);
    }

    auto created = std::make_unique<FileEntry>();
    FileEntry &e = *created;
    e.path = path;
    e.displayPath = pathDisplayText(path);
    e.nameStart = static_cast<int>(fileNameStart(QStringView(e.displayPath), m_syntax));
    e.digestText = digestText;
    e.reference = reference;
    e.kind = kind.value_or(Md5Kind);
    e.order = ++m_nextOrder;
    e.stamp = ++m_nextStamp;
    e.status = -1;
    m_index.insert(key, &e);
    if (m_batching) {
        setStatus(e, StatusIndex(digestText, reference));
        countNotCompared(e, +1);
        m_staged.push_back(std::move(created));
        return {};
    }
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.push_back(std::move(created));
    setStatus(e, StatusIndex(digestText, reference));
    countNotCompared(e, +1);
    endInsertRows();
    emit statusCountsChanged();
    return index(row, 0);
}

void FileListModel::beginBatch() {
    m_batching = true;
}

void FileListModel::endBatch() {
    m_batching = false;
    flushBatch();
    emit statusCountsChanged();
}

void FileListModel::flushBatch() {
    if (m_staged.empty())
        return;
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(m_staged.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(m_staged.begin()),
                  std::make_move_iterator(m_staged.end()));
    m_staged.clear();
    endInsertRows();
}

bool FileListModel::setStatus(FileEntry &e, int status) {
    if (e.status == status)
        return false;
    if (e.status >= 0 && e.status < StatusCount)
        --m_statusCounts[static_cast<size_t>(e.status)];
    if (e.status == StatusPending)
        m_pending.erase(e.order);
    e.status = status;
    if (status >= 0 && status < StatusCount)
        ++m_statusCounts[static_cast<size_t>(status)];
    if (status == StatusPending)
        m_pending.emplace(e.order, &e);
    return true;
}

void FileListModel::countNotCompared(const FileEntry &e, int delta) {
    if (entryKind(e.status, !e.reference.isEmpty()) == KindNotCompared)
        m_notCompared += delta;
}

int FileListModel::kindOf(int row) const {
    const FileEntry &e = entry(row);
    return entryKind(e.status, !e.reference.isEmpty());
}

int FileListModel::kindCount(int kind) const {
    if (kind == KindNotCompared)
        return m_notCompared;
    if (kind == KindNoMatch)
        return statusCount(StatusNoMatch) - m_notCompared;
    return kind >= 0 && kind < StatusCount ? statusCount(kind) : 0;
}

// Rows are in order of their entries' order numbers, so a row is found by
// bisection; an entry still staged in a batch has none.
int FileListModel::rowOf(const FileEntry &e) const {
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), e.order,
                                     [](const std::unique_ptr<FileEntry> &row,
                                        std::uint64_t order) { return row->order < order; });
    if (it == m_rows.end() || it->get() != &e)
        return -1;
    return static_cast<int>(it - m_rows.begin());
}

int FileListModel::firstPendingRow() const {
    if (m_pending.empty())
        return -1;
    return rowOf(*m_pending.begin()->second);
}

const FileEntry *FileListModel::findEntry(const QByteArray &path) const {
    return m_index.value(pathKey(path, m_syntax));
}

int FileListModel::rowOfPath(const QByteArray &path) const {
    const FileEntry *e = findEntry(path);
    return e ? rowOf(*e) : -1;
}

QList<PendingFile> FileListModel::pendingFiles(const QByteArray &skip, qsizetype max) const {
    QList<PendingFile> files;
    const FileEntry *skipped = skip.isEmpty() ? nullptr : findEntry(skip);
    for (auto it = m_pending.begin(); it != m_pending.end() && files.size() < max; ++it) {
        if (it->second != skipped)
            files.append(PendingFile{it->second->path, it->second->stamp, it->second->kind});
    }
    return files;
}

void FileListModel::setStatusIcons(const QList<QIcon> &icons) {
    m_icons = icons;
    if (!m_rows.empty())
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
            return e.name();
        case ColumnMD5:
            return e.digestText;
        case ColumnCompare:
            return e.reference;
        default:
            return {};
        }
    case Qt::AccessibleDescriptionRole:
        if (index.column() != ColumnFile)
            return {};
        if (entryKind(e.status, !e.reference.isEmpty()) == KindNotCompared)
            return QString(QStringLiteral("Not compared: ") + NotComparedNote.toLower());
        return statusDescription(e.status);
    case Qt::ToolTipRole: {
        // Two entries of the same name from different folders look alike;
        // the full path tells them apart.
        const bool notCompared = entryKind(e.status, !e.reference.isEmpty()) == KindNotCompared;
        if (index.column() == ColumnFile)
            return notCompared ? QString(e.displayPath + QLatin1Char('\n') + NotComparedNote)
                               : e.displayPath;
        return notCompared ? QVariant(NotComparedNote) : QVariant();
    }
    case Qt::DecorationRole:
        if (index.column() == ColumnFile && e.status >= 0 && e.status < m_icons.size())
            return m_icons.at(e.status);
        return {};
    case PathRole:
        return e.displayPath;
    case PathBytesRole:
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
        return QCoreApplication::translate("FileListModel", "File");
    case ColumnMD5:
        return QCoreApplication::translate("FileListModel", "MD5");
    case ColumnCompare:
        return QCoreApplication::translate("FileListModel", "Compare");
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
    const auto first = m_rows.begin() + row;
    for (auto it = first; it != first + count; ++it) {
        FileEntry &e = **it;
        countNotCompared(e, -1);
        setStatus(e, -1);
        m_index.remove(pathKey(e.path, m_syntax));
    }
    m_rows.erase(first, first + count);
    endRemoveRows();
    emit statusCountsChanged();
    return true;
}

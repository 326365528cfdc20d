// The list of files: one entry per file that was queued, hashed or compared,
// in the order they were first added. Entries are found by a hash of their
// key, and the pending entries are kept in row order, so that both the update
// and the choice of the next file stay cheap however long the list grows.
#pragma once

#include "pathsyntax.h"
#include "status.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <set>
#include <vector>

struct FileEntry {
    QString name;       // the path's file name; the row's caption
    QString digestText; // empty, 32 hexadecimal digits, or "error: " and a message
    QString reference;  // the expected digest as given, or empty
    QString path;       // exactly as given; its key identifies the entry
    int status = StatusPending;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnFile, ColumnMD5, ColumnCompare, ColumnCount };
    enum Role {
        PathRole = Qt::UserRole, // the entry's path (any column)
        StatusRole,              // the entry's status, 0..3 (any column)
    };

    explicit FileListModel(PathSyntax syntax = hostPathSyntax(), QObject *parent = nullptr);

    PathSyntax pathSyntax() const { return m_syntax; }

    // Adds the entry for path, or updates the one with the same key, and
    // returns its index (column 0). An empty path changes nothing and gives
    // an invalid index. An empty reference keeps an existing entry's one; an
    // empty digest text makes the entry pending again.
    QModelIndex UpdateFileEntry(const QString &path, const QString &digestText,
                                const QString &reference);

    // The row of the topmost pending entry, or -1 when none is pending.
    int firstPendingRow() const;
    // The row of the entry whose key matches path, or -1.
    int rowOfPath(const QString &path) const;

    int count() const { return static_cast<int>(m_entries.size()); }
    const FileEntry &entry(int row) const { return m_entries[static_cast<size_t>(row)]; }

    // Icons per status for the first column; without them the list shows none.
    void setStatusIcons(const QList<QIcon> &icons);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    void setStatus(int row, int status);

    PathSyntax m_syntax;
    std::vector<FileEntry> m_entries;
    QHash<QString, int> m_rowByKey;
    std::set<int> m_pendingRows;
    QList<QIcon> m_icons;
};

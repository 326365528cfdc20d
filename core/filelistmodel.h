// The list of files: one entry per file that was queued, hashed or compared,
// in the order they were first added. Entries are found by a hash of their
// key, and the pending entries are kept in row order, so that both the update
// and the choice of the next file stay cheap however long the list grows.
#pragma once

#include "pathsyntax.h"
#include "status.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

struct FileEntry {
    QString path;       // exactly as given; its key identifies the entry
    QString digestText; // empty, 32 hexadecimal digits, or "error: " and a message
    QString reference;  // the expected digest as given, or empty
    int status = StatusPending;
    int nameStart = 0; // where the file name begins in path

    // The path's file name; the row's caption.
    QString name() const { return path.mid(nameStart); }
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
    // Finds the row of a key. An open-addressing table of (hash, row) pairs:
    // a probe compares stored hashes and touches an entry only on a likely
    // match, so a lookup costs about one cache miss however long the list.
    class KeyIndex {
    public:
        static size_t hashOf(QStringView key);
        // The row whose key is `key`, or -1; keyOf(row) gives a row's key.
        template <typename KeyOf> int find(QStringView key, size_t hash, KeyOf keyOf) const;
        void insert(size_t hash, int row);
        void clear();

    private:
        struct Slot {
            std::uint32_t hash;
            std::int32_t row; // -1: empty
        };
        void grow();
        std::vector<Slot> m_slots;
        size_t m_used = 0;
    };

    void setStatus(int row, int status);
    QString keyOf(int row) const;

    PathSyntax m_syntax;
    // Entries never move as the list grows: no copying of the whole list.
    std::deque<FileEntry> m_entries;
    KeyIndex m_index;
    // One bit per row, set while the row is pending. No bit is set in a word
    // before m_pendingWord, so the search for the first pending row starts
    // there rather than at the top; as the queue only moves down, it scans
    // each word about once.
    std::vector<std::uint64_t> m_pendingBits;
    mutable size_t m_pendingWord = 0;
    QList<QIcon> m_icons;
};

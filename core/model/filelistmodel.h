// The list of files: one entry per file that was queued, hashed or compared,
// in the order they were first added. Entries are found by a hash of their
// key, the pending ones are kept in list order, and a removal touches no
// other entry, so that every operation stays cheap however long the list.
#pragma once

#include "base/pathsyntax.h"
#include "base/pendingfile.h"
#include "base/runresult.h"
#include "model/status.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// A digest text or a reference as an entry holds it: the hexadecimal digits
// of a digest (up to 128, in one letter case) as their bytes, anything else
// as text. A million entries hold a million of these twice.
class CompactDigestText {
public:
    CompactDigestText() = default;
    ~CompactDigestText() { release(); }
    CompactDigestText(const CompactDigestText &) = delete;
    CompactDigestText &operator=(const CompactDigestText &) = delete;

    void set(const QString &text);
    // A digest's bytes, shown in lower case.
    void setBytes(std::span<const unsigned char> bytes);
    // A text held elsewhere for as long as this one: shown as it is.
    void setShared(const QString *text);
    QString text() const;
    bool isEmpty() const { return m_kind == Empty; }
    // The bytes of a hexadecimal digest in either letter case; empty for
    // anything else.
    std::span<const std::uint8_t> hexBytes() const;

private:
    enum Kind : std::uint8_t { Empty, LowerHex, UpperHex, Text, Shared };
    void release();

    // An MD5 digest fits in the entry itself; longer ones take a block.
    static constexpr int InlineBytes = 16;
    static constexpr int MaxBytes = 64;
    // A longer digest's bytes (new[]), the text (Text, owned) or the shared
    // text (Shared, not owned).
    union {
        std::uint8_t *bytes;
        QString *text;
        const QString *shared;
    } m_more{nullptr};
    Kind m_kind = Empty;
    std::uint8_t m_length = 0; // bytes of a hexadecimal digest
    std::array<std::uint8_t, InlineBytes> m_inline{};
};

// Failure messages, each held once for all the entries of a list, at an
// address that stays.
class FailureTexts {
public:
    const QString *find(const QString &text);

private:
    std::deque<QString> m_texts;
    QHash<QString, const QString *> m_index;
};

class FileEntry {
public:
    // The system's bytes, exactly as given; its key identifies the entry.
    const QByteArray &path() const { return m_path; }
    // The path as the window shows it.
    QString displayPath() const;
    // The path's file name; the row's caption.
    QString name() const;
    // The path made absolute (against the current folder), as shown; and
    // the folder that holds the file, without a final separator but for a
    // root.
    QString fullPath() const;
    QString folderText(PathSyntax syntax) const;
    // Empty, the digest's hexadecimal digits, or "error: " and a message.
    QString digestText() const;
    // The expected digest as given, or empty.
    QString reference() const { return m_reference.text(); }
    bool hasReference() const { return !m_reference.isEmpty(); }
    int status() const { return m_status; }
    // The digest's kind: its run computes it, and its reference is one of
    // it. MD5 unless a checksum list of another kind named the file.
    DigestKind kind() const { return m_kind; }
    // Grows with every entry added: the list's order, which never changes.
    std::uint64_t order() const { return m_order; }
    // Set anew each time the entry becomes pending: a run's result that was
    // read for an earlier stamp does not belong to this queuing.
    std::uint64_t stamp() const { return m_stamp; }

private:
    friend class FileListModel;
    void setDigestText(const QString &text, FailureTexts &messages);
    void setResult(const FileHashResult &result, FailureTexts &messages);
    void setFailure(QString message, FailureTexts &messages);
    // The status of what the entry holds now: bytes meet bytes; only texts
    // that are no digest are compared as texts.
    int derivedStatus() const;

    QByteArray m_path;
    // The digest, or after a failure its message, shared with every entry
    // that failed alike: where it names the entry's path, the path is left
    // out and put back when the text is asked for.
    CompactDigestText m_digest;
    CompactDigestText m_reference;
    std::uint64_t m_order = 0;
    std::uint64_t m_stamp = 0;
    std::int32_t m_nameStart = 0; // where the file name begins in displayPath()
    std::int8_t m_status = StatusPending;
    bool m_failed = false;      // digestText() is "error: " and a message
    bool m_pathInError = false; // that message names the path, kept as a mark
    bool m_canceled = false;    // that message is a cancelled run's
    DigestKind m_kind = Md5Kind;
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The folder comes after the designed columns: each entry's folder,
    // readable without hovering over its name.
    enum Column { ColumnFile, ColumnMD5, ColumnCompare, ColumnFolder, ColumnCount };
    enum Role {
        PathRole = Qt::UserRole, // the entry's path as text (any column)
        StatusRole,              // the entry's status, 0..3 (any column)
        PathBytesRole,           // the entry's path as the system's bytes (any column)
    };

    explicit FileListModel(PathSyntax syntax = hostPathSyntax(), QObject *parent = nullptr);
    ~FileListModel() override;

    PathSyntax pathSyntax() const { return m_syntax; }

    // Adds the entry for path, or updates the one with the same key, and
    // returns its index (column 0). An empty path changes nothing and gives
    // an invalid index. An empty reference keeps an existing entry's one; an
    // empty digest text makes the entry pending again. Within a batch a new
    // entry is not a row yet, and its index is invalid.
    //
    // kind is the kind of the reference (a list's line) or of the digest
    // text: a new reference makes it the entry's kind; a result of another
    // kind than an entry's reference is never compared with it: the entry
    // stays pending for a run in its own kind. A caller that speaks of no
    // kind of its own (a file queued, the pane's texts) passes the entry's,
    // digestKindOf(path).
    QModelIndex UpdateFileEntry(const QByteArray &path, const QString &digestText,
                                const QString &reference, DigestKind kind);
    // Records a run's result in its kind, keeping the entry's reference: the
    // same rules, without a text in between.
    QModelIndex UpdateFileEntry(const QByteArray &path, const FileHashResult &result);
    // The same two for an entry already found (findEntry()), or null for a
    // path not listed: no second look-up of its key.
    QModelIndex UpdateFileEntry(const FileEntry *found, const QByteArray &path,
                                const QString &digestText, const QString &reference,
                                DigestKind kind);
    QModelIndex UpdateFileEntry(const FileEntry *found, const QByteArray &path,
                                const FileHashResult &result);
    // The entry the last of these calls found or added, or null for an
    // empty path. Valid until the entry is removed.
    const FileEntry *lastUpdated() const { return m_lastUpdated; }
    // The kind of path's entry; MD5 for a file not listed.
    DigestKind digestKindOf(const QByteArray &path) const;

    // Entries added between these two calls become rows in one insertion at
    // the end, so that the view and assistive technology see one change
    // rather than one per row. Batches do not nest.
    void beginBatch();
    void endBatch();
    // Changes of entries between these two calls are told once, at the end:
    // one change for each run of neighbouring rows, and the counts once, so
    // that a queue's results reach the view as one change per turn of the
    // event loop rather than one per file. A removal meanwhile tells what
    // gathered before it first. They nest: the outermost end tells.
    void beginChanges();
    void endChanges();

    // The row of the topmost pending entry, or -1 when none is pending.
    int firstPendingRow() const;
    // The topmost pending entry, or null.
    const FileEntry *firstPendingEntry() const;
    // The row of the entry whose key matches path, or -1.
    int rowOfPath(const QByteArray &path) const;
    // The entry whose key matches path, or null.
    const FileEntry *findEntry(const QByteArray &path) const;
    // The same for a run's file: the entry queued with stamp is looked for
    // first at the top of the queue, where a queue's runs come from.
    const FileEntry *findRunEntry(const QByteArray &path, std::uint64_t stamp) const;
    // Up to max pending entries in list order, leaving out the one whose
    // key matches skip (the file being hashed).
    QList<PendingFile> pendingFiles(const QByteArray &skip, qsizetype max) const;
    // Up to max pending entries in list order after the pending entry of
    // path and stamp; nullopt when that one is pending no more.
    std::optional<QList<PendingFile>> pendingFilesAfter(const QByteArray &path, std::uint64_t stamp,
                                                        qsizetype max) const;
    // The last pending entry in list order, or null.
    const FileEntry *lastPendingEntry() const;
    // Those of orders (entries' orders; fastest ascending, as a list's new
    // entries are) that name no pending entry: entries that hold a result,
    // or that are gone; in their order, as often as given.
    std::vector<std::uint64_t> notPending(std::span<const std::uint64_t> orders) const;

    int count() const { return static_cast<int>(m_rows.size()); }
    const FileEntry &entry(int row) const { return *m_rows[static_cast<size_t>(row)]; }
    // How many entries hold each status.
    int statusCount(int status) const { return m_statusCounts.at(static_cast<size_t>(status)); }
    // The kind of the entry in row (see EntryKind), and how many entries are
    // of a kind (KindFailures: of the kinds it gathers).
    int kindOf(int row) const;
    int kindCount(int kind) const;
    static int kindOfEntry(const FileEntry &e);

    // Icons per status for the first column; without them the list shows none.
    void setStatusIcons(const QList<QIcon> &icons);
    // The icon of an entry hashed with nothing to compare it to, shown in
    // place of its status's (no match); without it that one shows.
    void setNotComparedIcon(const QIcon &icon);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

signals:
    // The number of entries of some status changed.
    void statusCountsChanged();
    // An entry already in the list became pending again (a new stamp).
    // New entries are told by rowsInserted, removed ones by rowsRemoved; an
    // entry that gets its result is not told here.
    void pendingChanged();

private:
    // What an update brings: a text, or a run's result.
    struct DigestUpdate {
        const QString *text = nullptr;
        const FileHashResult *result = nullptr;
        bool pending() const { return text != nullptr && text->isEmpty(); }
        void applyTo(FileEntry &e, FailureTexts &messages) const;
    };
    QModelIndex update(const QByteArray &path, const DigestUpdate &digest, const QString &reference,
                       DigestKind kind);
    QModelIndex updateFound(FileEntry *found, const QByteArray &path, const DigestUpdate &digest,
                            const QString &reference, DigestKind kind);
    // Tells the view of row's change, now or at endChanges().
    void rowChanged(int row);
    void flushChanges();
    // True when a count changed.
    bool setStatus(FileEntry &e, int status);
    void countKind(const FileEntry &e, int delta);
    void countOtherKind(const FileEntry &e, int delta);
    int rowOf(const FileEntry &e) const;
    void flushBatch();

    PathSyntax m_syntax;
    // Rows hold pointers, so that a removal moves pointers only, and the
    // index below never has to be rebuilt.
    std::vector<std::unique_ptr<FileEntry>> m_rows;
    // Added within a batch, not yet rows.
    std::vector<std::unique_ptr<FileEntry>> m_staged;
    bool m_batching = false;
    FileEntry *m_lastUpdated = nullptr;
    // Between beginChanges() and endChanges(): the rows changed, as runs
    // [first, last] in the order they came, and whether a count changed.
    int m_gathering = 0; // depth
    bool m_countsChanged = false;
    std::vector<std::pair<int, int>> m_changedRows;
    QHash<QByteArray, FileEntry *> m_index;
    // The pending entries by their order, which is also list order.
    std::map<std::uint64_t, FileEntry *> m_pending;
    std::array<int, StatusCount> m_statusCounts{};
    std::array<int, KindCount> m_kindCounts{};
    int m_otherKinds = 0; // entries of another kind than MD5
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_nextStamp = 0;
    QList<QIcon> m_icons;
    QIcon m_notComparedIcon;
    FailureTexts m_messages;
};

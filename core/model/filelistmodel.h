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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    const std::uint8_t *digestBytes() const {
        return m_length > InlineBytes ? pointer<std::uint8_t>() : m_data.data();
    }
    // Where a pointer is kept in place of the inline bytes, so that the
    // text needs no alignment and two of them sit in an entry unpadded.
    template <typename T> T *pointer() const {
        T *p = nullptr;
        std::memcpy(&p, m_data.data(), sizeof p);
        return p;
    }
    template <typename T> void setPointer(T *p) { std::memcpy(m_data.data(), &p, sizeof p); }

    // An MD5 digest fits in the text itself; longer ones take a block.
    static constexpr int InlineBytes = 16;
    static constexpr int MaxBytes = 64;
    // The digest's bytes, or the pointer to a longer digest's bytes (new[]),
    // to the text (Text, owned) or to the shared text (Shared, not owned).
    std::array<std::uint8_t, InlineBytes> m_data{};
    Kind m_kind = Empty;
    std::uint8_t m_length = 0; // bytes of a hexadecimal digest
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
    QByteArray path() const { return QByteArray(m_pathData, m_pathSize); }
    // The same bytes where the entry keeps them, valid while it is listed.
    QByteArrayView pathView() const { return {m_pathData, m_pathSize}; }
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
    friend class EntryIndex;
    friend class EntryPool;
    void setDigestText(const QString &text, FailureTexts &messages);
    void setResult(const FileHashResult &result, FailureTexts &messages);
    void setFailure(QString message, FailureTexts &messages);
    // The status of what the entry holds now: bytes meet bytes; only texts
    // that are no digest are compared as texts.
    int derivedStatus() const;

    // In the list's PathStore, beside the paths of the other entries.
    const char *m_pathData = nullptr;
    std::uint64_t m_order = 0;
    std::uint64_t m_stamp = 0;
    std::uint32_t m_pathSize = 0;
    std::uint32_t m_keyHash = 0;  // of its key, for the list's EntryIndex
    std::uint32_t m_id = 0;       // its place in the list's EntryPool
    std::int32_t m_nameStart = 0; // where the file name begins in displayPath()
    // The digest, or after a failure its message, shared with every entry
    // that failed alike: where it names the entry's path, the path is left
    // out and put back when the text is asked for.
    CompactDigestText m_digest;
    CompactDigestText m_reference;
    std::int8_t m_status = StatusPending;
    bool m_failed : 1 = false;      // digestText() is "error: " and a message
    bool m_pathInError : 1 = false; // that message names the path, kept as a mark
    bool m_canceled : 1 = false;    // that message is a cancelled run's
    DigestKind m_kind = Md5Kind;
};

// The entries of a list, many to a block, so that a million of them lie
// together rather than among the blocks an import or a queue passes through;
// a removed entry's place is the next one's.
class EntryPool {
public:
    EntryPool() = default;
    EntryPool(const EntryPool &) = delete;
    EntryPool &operator=(const EntryPool &) = delete;
    // The caller destroys every entry it made before the pool goes.
    FileEntry *create();
    void destroy(FileEntry *e);
    // The entry made with this id (FileEntry::m_id), which is small.
    FileEntry *at(std::uint32_t id) const {
        return reinterpret_cast<FileEntry *>(
            m_blocks[id / BlockEntries][id % BlockEntries].storage);
    }

private:
    static constexpr std::size_t BlockEntries = 4096;
    union Slot {
        struct {
            Slot *next;
            std::uint32_t id;
        } free;
        alignas(FileEntry) std::byte storage[sizeof(FileEntry)];
    };
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
    Slot *m_free = nullptr;
    std::size_t m_usedInLast = BlockEntries; // slots handed out from the last block
    std::size_t m_live = 0;
};

// The entries' paths, many to a block: a block goes back once none of its
// paths is listed any more, and when most of the bytes held are of removed
// entries, the list packs the rest anew (FileListModel::packPaths()).
class PathStore {
public:
    PathStore() = default;
    PathStore(const PathStore &) = delete;
    PathStore &operator=(const PathStore &) = delete;
    PathStore(PathStore &&) = default;
    PathStore &operator=(PathStore &&) = default;
    const char *add(QByteArrayView bytes);
    void release(const char *data, std::size_t size);
    std::size_t heldBytes() const { return m_held; }
    std::size_t liveBytes() const { return m_liveBytes; }

private:
    static constexpr std::size_t BlockBytes = 256 * 1024;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
        std::size_t live = 0; // paths in it still listed
    };
    // By the address of their bytes.
    std::map<const char *, Block> m_blocks;
    Block *m_current = nullptr;
    std::size_t m_held = 0;
    std::size_t m_liveBytes = 0;
};

// The entries by their key: open addressing over the entries' ids, each
// entry keeping its key's hash, rather than a node and a key per entry.
class EntryIndex {
public:
    explicit EntryIndex(const EntryPool &entries) : m_entries(entries) {}
    // equal(entry) tells whether entry's key is the one looked for. For a
    // key not found, freeSlot gets the slot its entry would take, which
    // insertAt() takes as long as changes() stays the same.
    template <typename Equal>
    FileEntry *find(std::uint32_t hash, Equal &&equal, std::size_t *freeSlot = nullptr) const {
        if (m_slots.empty()) {
            if (freeSlot != nullptr)
                *freeSlot = NoSlot;
            return nullptr;
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == Empty) {
                if (freeSlot != nullptr)
                    *freeSlot = i;
                return nullptr;
            }
            FileEntry *e = m_entries.at(m_slots[i]);
            if (e->m_keyHash == hash && equal(*e))
                return e;
        }
    }
    std::uint64_t changes() const { return m_changes; }
    void insertAt(const FileEntry *e, std::size_t slot);
    void insert(const FileEntry *e);
    void remove(const FileEntry *e);
    void clear() { std::vector<std::uint32_t>().swap(m_slots), m_count = 0, ++m_changes; }

private:
    static constexpr std::uint32_t Empty = ~std::uint32_t(0);
    static constexpr std::size_t NoSlot = ~std::size_t(0);
    std::uint32_t hashAt(std::size_t slot) const { return m_entries.at(m_slots[slot])->m_keyHash; }
    void resize(std::size_t size);
    const EntryPool &m_entries;
    std::vector<std::uint32_t> m_slots; // a power of two, or none
    std::size_t m_count = 0;
    std::uint64_t m_changes = 0; // insertions, removals and resizes
};

// The pending entries in list order. A list's entries become pending in
// order and get their results from the top, so most of them sit in a sorted
// array appended at its end and read from a front that moves on; one queued
// again among earlier ones waits in a small map until the array is packed.
class PendingEntries {
public:
    bool empty() const { return m_live == 0; }
    void insert(FileEntry *e);
    void erase(const FileEntry *e);
    // The first and the last in list order; null when none is pending.
    FileEntry *first() const;
    FileEntry *last() const;
    bool contains(std::uint64_t order) const;
    // f(entry) for each pending entry after order in list order, for as long
    // as f returns true.
    template <typename F> void forEachAfter(std::uint64_t order, F &&f) const;
    // Those of orders (fastest ascending) not pending, in their order.
    std::vector<std::uint64_t> notPending(std::span<const std::uint64_t> orders) const;

private:
    // entry is null once its entry is pending no more.
    struct Slot {
        std::uint64_t order;
        FileEntry *entry;
    };
    std::size_t sortedFind(std::uint64_t order) const;
    void trim();
    void pack();
    // Sorted by order; m_sorted[m_head] and the last slot are live unless
    // there is none from m_head on.
    std::vector<Slot> m_sorted;
    std::size_t m_head = 0;
    std::size_t m_holes = 0; // null slots from m_head on
    std::map<std::uint64_t, FileEntry *> m_between;
    std::size_t m_live = 0;
};

template <typename F> void PendingEntries::forEachAfter(std::uint64_t order, F &&f) const {
    auto i =
        std::upper_bound(m_sorted.begin() + static_cast<std::ptrdiff_t>(m_head), m_sorted.end(),
                         order, [](std::uint64_t o, const Slot &s) { return o < s.order; });
    auto j = m_between.upper_bound(order);
    for (;;) {
        while (i != m_sorted.end() && i->entry == nullptr)
            ++i;
        const bool fromSorted = i != m_sorted.end();
        const bool fromBetween = j != m_between.end();
        if (!fromSorted && !fromBetween)
            return;
        if (fromSorted && (!fromBetween || i->order < j->first)) {
            if (!f(*i->entry))
                return;
            ++i;
        } else {
            if (!f(*j->second))
                return;
            ++j;
        }
    }
}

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
    // The entry whose key is path's, its key's hash.
    FileEntry *lookUp(QByteArrayView path, std::uint32_t *hash = nullptr,
                      std::size_t *freeSlot = nullptr) const;
    std::uint32_t keyHash(QByteArrayView path) const;
    void setPath(FileEntry &e, QByteArrayView path);
    // Copies the listed paths into blocks of their own, leaving the removed
    // ones' bytes behind.
    void packPaths();

    PathSyntax m_syntax;
    // Before the rows, which it outlives.
    EntryPool m_entries;
    PathStore m_paths;
    // Rows hold pointers, so that a removal moves pointers only, and the
    // index below never has to be rebuilt.
    std::vector<FileEntry *> m_rows;
    mutable std::size_t m_rowHint = 0; // the row rowOf() found last
    // Added within a batch, not yet rows.
    std::vector<FileEntry *> m_staged;
    bool m_batching = false;
    FileEntry *m_lastUpdated = nullptr;
    // Between beginChanges() and endChanges(): the rows changed, as runs
    // [first, last] in the order they came, and whether a count changed.
    int m_gathering = 0; // depth
    bool m_countsChanged = false;
    std::vector<std::pair<int, int>> m_changedRows;
    EntryIndex m_index{m_entries};
    // The last findEntry() that found nothing: its path, its key's hash and
    // the slot of the index its entry would take, so that a list's line
    // looked up and then added costs one probe of the index.
    struct Miss {
        QByteArray path;
        std::uint32_t hash = 0;
        std::size_t slot = 0;
        std::uint64_t changes = ~std::uint64_t(0);
    };
    mutable Miss m_miss;
    // The pending entries by their order, which is also list order.
    PendingEntries m_pending;
    std::array<int, StatusCount> m_statusCounts{};
    std::array<int, KindCount> m_kindCounts{};
    int m_otherKinds = 0; // entries of another kind than MD5
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_nextStamp = 0;
    QList<QIcon> m_icons;
    QIcon m_notComparedIcon;
    FailureTexts m_messages;
};

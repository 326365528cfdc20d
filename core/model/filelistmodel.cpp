/*
 * Holds a list of files with their digests, references and status, and serves it as a table. A
 * result enters through an UpdateFileEntry() overload and ends in updateFound(), which fills or
 * creates an entry, derives its status and keeps the hash index, the pending set, the counts and
 * the signals in step. Entries live in a pool, paths in shared blocks, and failure messages are
 * stored once for entries that failed alike. Row look-up and the pending order both rest on order
 * numbers that ascend with the rows. Batches hold back new rows, and gathering holds back signals,
 * until the matching end call.
 */
#include "model/filelistmodel.h"

#include <QCoreApplication>

#include "base/filepath.h"

#include <algorithm>
#include <new>

namespace {

// The tooltip of a row that was hashed with nothing to compare the digest to.
const QString NotComparedNote = QStringLiteral("No reference to compare with");

// Put in front by digestText() and taken off by setDigestText(), so a failure's text can be read
// back as a failure.
const QString ErrorPrefix = QStringLiteral("error: ");
// Stands for the entry's path in a failure's text kept by an entry: a
// noncharacter, which no translation and no file name shown holds.
constexpr char16_t PathMark = u'\uFFFF';

} // namespace

// Frees by kind: Text owns a QString, digests longer than InlineBytes own an array, and Shared
// merely points at a string held elsewhere. Ending as Empty makes a second call harmless.
void CompactDigestText::release() {
    if (m_kind == Text)
        delete pointer<QString>();
    else if (m_kind != Shared && m_length > InlineBytes)
        delete[] pointer<std::uint8_t>();
    m_data = {};
    m_kind = Empty;
    m_length = 0;
}

void CompactDigestText::setShared(const QString *text) {
    release();
    m_kind = Shared;
    setPointer(text);
}

void CompactDigestText::set(const QString &text) {
    release();
    if (text.isEmpty())
        return;
    // The digits of a digest in one letter case (digits alone count as
    // lower case) become bytes, in one pass; anything else stays text.
    const qsizetype digits = text.size();
    // The upper bound keeps the digits within the array on the stack, and an odd count can make no
    // whole bytes.
    if (digits % 2 == 0 && digits <= 2 * MaxBytes) {
        const char16_t *c = reinterpret_cast<const char16_t *>(text.utf16());
        std::array<std::uint8_t, MaxBytes> bytes;
        unsigned cases = 0; // 1: a lower-case letter met, 2: an upper-case one
        const auto digit = [&cases](char16_t d) {
            if (static_cast<unsigned>(d - u'0') < 10u)
                return d - u'0';
            // Setting bit 0x20 turns a capital into its small letter, 'A' (0x41) into 'a' (0x61),
            // so both cases share one range test; the bit in d itself then tells which case it
            // was.
            const unsigned letter = static_cast<unsigned>((d | 0x20) - u'a');
            if (letter >= 6u)
                return -1;
            cases |= (d & 0x20) != 0 ? 1u : 2u;
            return static_cast<int>(letter) + 10;
        };
        qsizetype i = 0;
        for (; i < digits; i += 2) {
            const int high = digit(c[i]);
            const int low = digit(c[i + 1]);
            if (high < 0 || low < 0)
                break;
            bytes[static_cast<std::size_t>(i / 2)] = static_cast<std::uint8_t>(high << 4 | low);
        }
        // Both cases met means text, since one flag for the whole digest could not give "aB" back
        // as written. "9F" becomes the byte 0x9F marked UpperHex, and "12" counts as LowerHex.
        if (i == digits && cases != 3) {
            m_kind = cases == 2 ? UpperHex : LowerHex;
            m_length = static_cast<std::uint8_t>(digits / 2);
            std::uint8_t *to = m_data.data();
            if (m_length > InlineBytes)
                setPointer(to = new std::uint8_t[m_length]);
            std::copy_n(bytes.data(), m_length, to);
            return;
        }
    }
    m_kind = Text;
    setPointer(new QString(text));
}

void CompactDigestText::setBytes(std::span<const unsigned char> bytes) {
    release();
    if (bytes.empty() || bytes.size() > MaxBytes)
        return;
    m_kind = LowerHex;
    m_length = static_cast<std::uint8_t>(bytes.size());
    std::uint8_t *to = m_data.data();
    if (m_length > InlineBytes)
        setPointer(to = new std::uint8_t[m_length]);
    std::copy(bytes.begin(), bytes.end(), to);
}

// The span looks into this object's storage, so it ends with the next set or release. Text and
// Shared give an empty one, which derivedStatus() takes as no digest bytes.
std::span<const std::uint8_t> CompactDigestText::hexBytes() const {
    if (m_kind != LowerHex && m_kind != UpperHex)
        return {};
    return {digestBytes(), m_length};
}

QString CompactDigestText::text() const {
    switch (m_kind) {
    case Empty:
        return {};
    case Text:
        return *pointer<QString>();
    case Shared:
        return *pointer<const QString>();
    case LowerHex:
    case UpperHex:
        break;
    }
    const char *const digitsOf = m_kind == UpperHex ? "0123456789ABCDEF" : "0123456789abcdef";
    const std::uint8_t *bytes = digestBytes();
    QString text(2 * m_length, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < m_length; ++i) {
        *out++ = QLatin1Char(digitsOf[bytes[i] >> 4]);
        *out++ = QLatin1Char(digitsOf[bytes[i] & 15]);
    }
    return text;
}

// Adds the text when it is new. The index and the entries keep the address of the stored string,
// so m_texts must not move or drop its strings while either is in use.
const QString *FailureTexts::find(const QString &text) {
    if (const QString *found = m_index.value(text))
        return found;
    m_texts.push_back(text);
    m_index.insert(text, &m_texts.back());
    return &m_texts.back();
}

FileEntry *EntryPool::create() {
    Slot *slot = m_free;
    std::uint32_t id = 0;
    if (slot != nullptr) {
        m_free = slot->free.next;
        id = slot->free.id;
    } else {
        if (m_usedInLast == BlockEntries) {
            m_blocks.push_back(std::make_unique_for_overwrite<Slot[]>(BlockEntries));
            m_usedInLast = 0;
        }
        // The id encodes the place: slot 5 of the third block is 2 * BlockEntries + 5. EntryIndex
        // stores these ids and turns them back into entries.
        id = static_cast<std::uint32_t>((m_blocks.size() - 1) * BlockEntries + m_usedInLast);
        slot = &m_blocks.back()[m_usedInLast++];
    }
    ++m_live;
    auto *e = new (slot->storage) FileEntry;
    e->m_id = id;
    return e;
}

void EntryPool::destroy(FileEntry *e) {
    // Saved before the destructor runs, since the free-list link takes over the storage. The id
    // goes to the next entry made here, so the index must have let go of it by now.
    const std::uint32_t id = e->m_id;
    e->~FileEntry();
    Slot *slot = reinterpret_cast<Slot *>(e);
    slot->free.next = m_free;
    slot->free.id = id;
    m_free = slot;
    // The last one gone, the blocks go back.
    if (--m_live == 0) {
        m_blocks.clear();
        m_free = nullptr;
        m_usedInLast = BlockEntries;
    }
}

// Copies the bytes into a block and returns their address, to be given back to release() with the
// same size. An empty path takes no space and gets null.
const char *PathStore::add(QByteArrayView bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size == 0)
        return nullptr;
    if (m_current == nullptr || m_current->size - m_current->used < size) {
        // A long path takes a block of its own; the current one stays open
        // for the next short ones.
        const std::size_t blockSize = std::max(BlockBytes, size);
        Block block{std::make_unique_for_overwrite<char[]>(blockSize), blockSize, 0, 0};
        const char *start = block.bytes.get();
        Block &placed = m_blocks.emplace(start, std::move(block)).first->second;
        m_held += blockSize;
        // A path of up to a quarter block makes the new block the current one. The rest of the old
        // block was smaller than that path, so under a quarter of an ordinary block is left
        // unused.
        if (size <= BlockBytes / 4 || m_current == nullptr)
            m_current = &placed;
        if (m_current != &placed) {
            std::copy_n(bytes.data(), size, placed.bytes.get());
            placed.used = size;
            ++placed.live;
            m_liveBytes += size;
            return placed.bytes.get();
        }
    }
    char *to = m_current->bytes.get() + m_current->used;
    std::copy_n(bytes.data(), size, to);
    m_current->used += size;
    ++m_current->live;
    m_liveBytes += size;
    return to;
}

void PathStore::release(const char *data, std::size_t size) {
    if (data == nullptr)
        return;
    // Blocks are keyed by their start address, so the one holding data is the last that starts at
    // or before it, one step back from upper_bound().
    auto it = m_blocks.upper_bound(data);
    Q_ASSERT(it != m_blocks.begin());
    --it;
    Block &block = it->second;
    m_liveBytes -= size;
    if (--block.live > 0)
        return;
    // The current block is kept and filled from its start again; the other blocks are freed with
    // their last path. Space of single paths in a block still in use is not reclaimed here.
    if (&block == m_current) {
        block.used = 0;
        return;
    }
    m_held -= block.size;
    m_blocks.erase(it);
}

void EntryIndex::insert(const FileEntry *e) {
    // At most half full: a key not listed (every line of a new list) ends its
    // probe within a few slots, each of which reads an entry.
    if ((m_count + 1) * 2 > m_slots.size())
        resize(std::max<std::size_t>(64, m_slots.size() * 2));
    // Sizes are powers of two, so the mask does the work of a modulo, and with half the slots free
    // the probe is sure to end. Duplicates are not looked for: the caller has to know that the key
    // is new.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = e->m_keyHash & mask;
    while (m_slots[i] != Empty)
        i = (i + 1) & mask;
    m_slots[i] = e->m_id;
    ++m_count;
    ++m_changes;
}

// Spares a second probe by using the slot where a failed look-up ended. The slot is right only
// while the table is unchanged, which updateFound() checks through changes(); a slot that is taken
// or would overfill the table goes to insert().
void EntryIndex::insertAt(const FileEntry *e, std::size_t slot) {
    if ((m_count + 1) * 2 > m_slots.size() || slot >= m_slots.size() || m_slots[slot] != Empty) {
        insert(e);
        return;
    }
    m_slots[slot] = e->m_id;
    ++m_count;
    ++m_changes;
}

void EntryIndex::remove(const FileEntry *e) {
    if (m_slots.empty())
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = e->m_keyHash & mask;
    while (m_slots[i] != e->m_id) {
        if (m_slots[i] == Empty)
            return;
        i = (i + 1) & mask;
    }
    // Entries after the gap that would no longer be reached move into it.
    for (std::size_t j = (i + 1) & mask; m_slots[j] != Empty; j = (j + 1) & mask) {
        const std::size_t home = hashAt(j) & mask;
        // Linear probing stops at an empty slot, so each following entry whose home is not between
        // the gap and its place has to fill the gap. With the gap at 5, an entry at 7 with home 4
        // moves down, one with home 6 stays. The second form covers a run that wraps past the
        // table's end: with the gap at 62, an entry at 1 with home 63 stays.
        const bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!reachable) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Empty;
    --m_count;
    ++m_changes;
    // Under an eighth full the table shrinks to a quarter, which leaves it at most half full: 31
    // entries in 256 slots go to 64.
    if (m_count == 0)
        clear();
    else if (m_slots.size() > 64 && m_count * 8 < m_slots.size())
        resize(m_slots.size() / 4);
}

// Every id is placed anew, because the mask decides its home. The hashes are read from the
// entries, so each id in the table must belong to a live entry.
void EntryIndex::resize(std::size_t size) {
    ++m_changes;
    std::vector<std::uint32_t> old =
        std::exchange(m_slots, std::vector<std::uint32_t>(size, Empty));
    const std::size_t mask = size - 1;
    for (const std::uint32_t id : old) {
        if (id == Empty)
            continue;
        std::size_t i = m_entries.at(id)->m_keyHash & mask;
        while (m_slots[i] != Empty)
            i = (i + 1) & mask;
        m_slots[i] = id;
    }
}

// Emptied slots keep their order number, so the array stays sorted for the bisection. The quick
// test needs no null check because trim() leaves no empty slot at the head. Not found is
// m_sorted.size().
std::size_t PendingEntries::sortedFind(std::uint64_t order) const {
    // Results come from the top: mostly the front itself.
    if (m_head < m_sorted.size() && m_sorted[m_head].order == order)
        return m_head;
    const auto it =
        std::lower_bound(m_sorted.begin() + static_cast<std::ptrdiff_t>(m_head), m_sorted.end(),
                         order, [](const Slot &s, std::uint64_t o) { return s.order < o; });
    if (it == m_sorted.end() || it->order != order || it->entry == nullptr)
        return m_sorted.size();
    return static_cast<std::size_t>(it - m_sorted.begin());
}

// New entries have the highest order and go on the end of the array. An older entry that turns
// pending again belongs further up, and waits in the m_between map so that the array need not
// shift.
void PendingEntries::insert(FileEntry *e) {
    ++m_live;
    if (m_head == m_sorted.size() || e->order() > m_sorted.back().order) {
        m_sorted.push_back({e->order(), e});
        return;
    }
    m_between.emplace(e->order(), e);
    // Merged in once they are many, so that a walk stays mostly a scan.
    if (m_between.size() > 64 && m_between.size() * 4 > m_sorted.size() - m_head)
        pack();
}

// m_between is asked first, since an entry queued again may have left an empty slot with its order
// number in the array.
void PendingEntries::erase(const FileEntry *e) {
    if (!m_between.empty()) {
        const auto it = m_between.find(e->order());
        if (it != m_between.end() && it->second == e) {
            m_between.erase(it);
            --m_live;
            return;
        }
    }
    const std::size_t at = sortedFind(e->order());
    if (at == m_sorted.size() || m_sorted[at].entry != e)
        return;
    m_sorted[at].entry = nullptr;
    ++m_holes;
    --m_live;
    trim();
}

// Restores what first() and last() rely on: a live entry at the head and at the back of the array.
// If the array runs out, the entries in m_between become the new array.
void PendingEntries::trim() {
    while (m_head < m_sorted.size() && m_sorted[m_head].entry == nullptr)
        ++m_head, --m_holes;
    while (m_sorted.size() > m_head && m_sorted.back().entry == nullptr)
        m_sorted.pop_back(), --m_holes;
    if (m_head == m_sorted.size()) {
        m_sorted.clear();
        m_head = 0;
        m_holes = 0;
        if (m_sorted.capacity() > 4096)
            std::vector<Slot>().swap(m_sorted);
        if (!m_between.empty())
            pack();
        return;
    }
    // The slots passed over or emptied are dropped once they are most of the
    // array, so that each is moved a few times at most.
    const std::size_t dead = m_head + m_holes;
    if (dead > 1024 && dead * 2 > m_sorted.size())
        pack();
}

void PendingEntries::pack() {
    std::vector<Slot> packed;
    packed.reserve(m_live);
    auto j = m_between.begin();
    for (auto i = m_sorted.begin() + static_cast<std::ptrdiff_t>(m_head); i != m_sorted.end();
         ++i) {
        if (i->entry == nullptr)
            continue;
        for (; j != m_between.end() && j->first < i->order; ++j)
            packed.push_back({j->first, j->second});
        packed.push_back(*i);
    }
    for (; j != m_between.end(); ++j)
        packed.push_back({j->first, j->second});
    m_sorted = std::move(packed);
    m_between.clear();
    m_head = 0;
    m_holes = 0;
}

FileEntry *PendingEntries::first() const {
    FileEntry *sorted = m_head < m_sorted.size() ? m_sorted[m_head].entry : nullptr;
    if (m_between.empty())
        return sorted;
    FileEntry *between = m_between.begin()->second;
    return sorted != nullptr && sorted->order() < between->order() ? sorted : between;
}

FileEntry *PendingEntries::last() const {
    FileEntry *sorted = m_head < m_sorted.size() ? m_sorted.back().entry : nullptr;
    if (m_between.empty())
        return sorted;
    FileEntry *between = m_between.rbegin()->second;
    return sorted != nullptr && sorted->order() > between->order() ? sorted : between;
}

bool PendingEntries::contains(std::uint64_t order) const {
    return sortedFind(order) != m_sorted.size() || m_between.contains(order);
}

// Returns the given orders that no pending entry has, in the order given. Ascending input lets one
// iterator sweep the array: eight single steps, then a bisection for a longer jump. A number
// smaller than the one before starts a new bisection from the head.
std::vector<std::uint64_t> PendingEntries::notPending(std::span<const std::uint64_t> orders) const {
    std::vector<std::uint64_t> found;
    const auto less = [](const Slot &s, std::uint64_t o) { return s.order < o; };
    const auto begin = m_sorted.begin() + static_cast<std::ptrdiff_t>(m_head);
    auto it = begin;
    std::uint64_t previous = 0;
    for (const std::uint64_t order : orders) {
        // A few steps along the array, which a list's own orders mostly
        // are; a bisection where they skip far or go back.
        if (order < previous)
            it = std::lower_bound(begin, m_sorted.end(), order, less);
        previous = order;
        for (int steps = 0; it != m_sorted.end() && it->order < order && steps < 8; ++steps)
            ++it;
        if (it != m_sorted.end() && it->order < order)
            it = std::lower_bound(it, m_sorted.end(), order, less);
        const bool inSorted = it != m_sorted.end() && it->order == order && it->entry != nullptr;
        if (!inSorted && !m_between.contains(order))
            found.push_back(order);
    }
    return found;
}

QString FileEntry::displayPath() const {
    return pathDisplayText(pathView());
}

QString FileEntry::name() const {
    return displayPath().mid(m_nameStart);
}

QString FileEntry::fullPath() const {
    return pathDisplayText(absolutePath(path()));
}

QString FileEntry::folderText(PathSyntax syntax) const {
    const QString full = fullPath();
    QString folder = folderPart(full, syntax);
    // "/data/sub/" reads "/data/sub"; "/" and "C:\" stay.
    if (folder.size() > 1 && isPathSeparator(folder.back(), syntax) &&
        !isPathSeparator(folder.at(folder.size() - 2), syntax) &&
        !(syntax == PathSyntax::Windows && folder.at(folder.size() - 2) == u':'))
        folder.chop(1);
    return folder;
}

QString FileEntry::digestText() const {
    if (!m_failed)
        return m_digest.text();
    const QString message = m_digest.text();
    if (!m_pathInError)
        return ErrorPrefix + message;
    // Puts the path where setFailure() took it out, as it reads now, so a path replaced later
    // shows in old messages too.
    const qsizetype mark = message.indexOf(QChar(PathMark));
    return ErrorPrefix + message.left(mark) + displayPath() + message.mid(mark + 1);
}

void FileEntry::setDigestText(const QString &text, FailureTexts &messages) {
    if (text.startsWith(ErrorPrefix)) {
        setFailure(text.mid(ErrorPrefix.size()), messages);
        m_canceled = isCanceledMessage(text.mid(ErrorPrefix.size()));
        return;
    }
    m_failed = false;
    m_pathInError = false;
    m_canceled = false;
    m_digest.set(text);
}

void FileEntry::setResult(const FileHashResult &result, FailureTexts &messages) {
    if (result.failed()) {
        setFailure(result.message, messages);
        m_canceled = result.failure == RunFailure::Canceled;
        return;
    }
    // The flags go with the old failure; left set, digestText() would present the digest as an
    // error.
    m_failed = false;
    m_pathInError = false;
    m_canceled = false;
    m_digest.setBytes(result.bytes());
}

void FileEntry::setFailure(QString message, FailureTexts &messages) {
    m_failed = true;
    m_pathInError = false;
    // A failure's text names the entry's own path ("Cannot open file"): with
    // the path taken out, the rest is shared by every entry that failed
    // alike, whatever the language of the text.
    const QString shown = displayPath();
    // For the path /a/b, "Cannot open /a/b" is stored with the mark in place of the path, and the
    // same string then serves /c. A message that holds the mark already is kept whole, since
    // digestText() replaces the first mark it finds.
    const qsizetype at = shown.isEmpty() ? -1 : message.indexOf(shown);
    if (at >= 0 && !message.contains(QChar(PathMark))) {
        m_pathInError = true;
        message.replace(at, shown.size(), QChar(PathMark));
    }
    m_digest.setShared(messages.find(message));
}

// The order of the tests matters: a failure has text in m_digest too, and would otherwise be
// compared with the reference.
int FileEntry::derivedStatus() const {
    if (m_failed)
        return StatusError;
    if (m_digest.isEmpty())
        return StatusPending;
    const std::span<const std::uint8_t> digest = m_digest.hexBytes();
    if (!digest.empty()) {
        // A digest without a reference counts as no match; kindOfEntry() passes hasReference() on
        // so that the two can be told apart.
        if (m_reference.isEmpty())
            return StatusNoMatch;
        const std::span<const std::uint8_t> reference = m_reference.hexBytes();
        if (!reference.empty())
            return std::ranges::equal(digest, reference) ? StatusMatch : StatusNoMatch;
    }
    // A text that is no digest, or a reference in mixed letter case.
    return StatusIndex(m_digest.text(), m_reference.text());
}

FileListModel::FileListModel(PathSyntax syntax, QObject *parent)
    : QAbstractTableModel(parent), m_syntax(syntax) {}

FileListModel::~FileListModel() {
    // The entries were built inside the pool's storage, so each is destroyed by hand, those of an
    // unfinished batch included.
    for (FileEntry *e : m_rows)
        m_entries.destroy(e);
    for (FileEntry *e : m_staged)
        m_entries.destroy(e);
}

// Has to agree with the comparison in lookUp(): paths that count as equal must hash alike, so with
// Windows syntax the key is hashed, and otherwise the raw bytes without a copy.
std::uint32_t FileListModel::keyHash(QByteArrayView path) const {
    const QByteArray key = m_syntax == PathSyntax::Windows
                               ? pathKey(path.toByteArray(), m_syntax)
                               : QByteArray::fromRawData(path.data(), path.size());
    return static_cast<std::uint32_t>(qHash(QByteArrayView(key), QHashSeed::globalSeed()));
}

FileEntry *FileListModel::lookUp(QByteArrayView path, std::uint32_t *hash,
                                 std::size_t *freeSlot) const {
    const std::uint32_t h = keyHash(path);
    if (hash != nullptr)
        *hash = h;
    if (m_syntax != PathSyntax::Windows) {
        return m_index.find(
            h, [path](const FileEntry &e) { return e.pathView() == path; }, freeSlot);
    }
    const QByteArray key = pathKey(path.toByteArray(), m_syntax);
    return m_index.find(
        h, [&](const FileEntry &e) { return pathKey(e.path(), m_syntax) == key; }, freeSlot);
}

void FileListModel::setPath(FileEntry &e, QByteArrayView path) {
    // Copied before the old one goes, which the new one may be a view of.
    const char *old = std::exchange(e.m_pathData, m_paths.add(path));
    m_paths.release(old, e.m_pathSize);
    e.m_pathSize = static_cast<std::uint32_t>(path.size());
    e.m_nameStart = static_cast<int>(fileNameStart(QStringView(e.displayPath()), m_syntax));
}

// Copies each live path into a fresh store and then drops the old blocks. Staged entries have to
// be included, or their paths would point into freed memory; views of a path taken earlier end
// here.
void FileListModel::packPaths() {
    PathStore packed;
    const auto move = [&packed](FileEntry *e) { e->m_pathData = packed.add(e->pathView()); };
    std::ranges::for_each(m_rows, move);
    std::ranges::for_each(m_staged, move);
    m_paths = std::move(packed);
}

QModelIndex FileListModel::UpdateFileEntry(const QByteArray &path, const QString &digestText,
                                           const QString &reference, DigestKind kind) {
    return update(path, DigestUpdate{&digestText, nullptr}, reference, kind);
}

QModelIndex FileListModel::UpdateFileEntry(const QByteArray &path, const FileHashResult &result) {
    return update(path, DigestUpdate{nullptr, &result}, QString(), result.kind);
}

// found is the caller's findEntry() result for path. Null means not listed and creates an entry
// without another look-up, so null for a listed path would list it twice.
QModelIndex FileListModel::UpdateFileEntry(const FileEntry *found, const QByteArray &path,
                                           const QString &digestText, const QString &reference,
                                           DigestKind kind) {
    return updateFound(const_cast<FileEntry *>(found), path, DigestUpdate{&digestText, nullptr},
                       reference, kind);
}

QModelIndex FileListModel::UpdateFileEntry(const FileEntry *found, const QByteArray &path,
                                           const FileHashResult &result) {
    return updateFound(const_cast<FileEntry *>(found), path, DigestUpdate{nullptr, &result},
                       QString(), result.kind);
}

DigestKind FileListModel::digestKindOf(const QByteArray &path) const {
    const FileEntry *e = findEntry(path);
    return e != nullptr ? e->kind() : Md5Kind;
}

void FileListModel::DigestUpdate::applyTo(FileEntry &e, FailureTexts &messages) const {
    if (result != nullptr)
        e.setResult(*result, messages);
    else
        e.setDigestText(*text, messages);
}

QModelIndex FileListModel::update(const QByteArray &path, const DigestUpdate &digest,
                                  const QString &reference, DigestKind kind) {
    if (path.isEmpty()) {
        m_lastUpdated = nullptr;
        return {};
    }
    return updateFound(const_cast<FileEntry *>(findEntry(path)), path, digest, reference, kind);
}

// Changes the found entry in place or, given null, creates one. m_lastUpdated names the entry
// either way, also where the returned index is invalid because a batch still holds the entry
// without a row.
QModelIndex FileListModel::updateFound(FileEntry *found, const QByteArray &path,
                                       const DigestUpdate &digest, const QString &reference,
                                       DigestKind kind) {
    m_lastUpdated = nullptr;
    if (path.isEmpty())
        return {};
    if (found != nullptr) {
        FileEntry &e = *found;
        m_lastUpdated = found;
        if (kind != e.m_kind) {
            // A result of another kind than the reference it would meet
            // (the file was queued again from a list of that kind meanwhile)
            // is dropped: the entry waits for its run in its own kind.
            if (reference.isEmpty() && e.hasReference() && !digest.pending()) {
                const int row = rowOf(e);
                return row < 0 ? QModelIndex() : index(row, 0);
            }
            countOtherKind(e, -1);
            e.m_kind = kind;
            countOtherKind(e, +1);
        }
        const int oldKind = kindOfEntry(e);
        // The kind is worked out from the fields, not stored, so the entry is counted out before
        // they change and in again after; a return in between would leave the count wrong.
        countKind(e, -1);
        if (e.pathView() != path) {
            // A path that differs only in letter case replaces the old one;
            // the key stays the same.
            setPath(e, path);
        }
        digest.applyTo(e, m_messages);
        if (!reference.isEmpty())
            e.m_reference.set(reference);
        bool countsChanged = setStatus(e, e.derivedStatus());
        countKind(e, +1);
        // The status may stay while the kind changes: a digest that first had no reference and now
        // has a differing one is StatusNoMatch both times.
        countsChanged = countsChanged || oldKind != kindOfEntry(e);
        // A new stamp tells this wait from an earlier one, so pendingFilesAfter() refuses a caller
        // that holds the old stamp.
        if (digest.pending())
            e.m_stamp = ++m_nextStamp;
        const int row = rowOf(e);
        if (row >= 0)
            rowChanged(row);
        // A batch tells once, at its end, rather than once per line.
        if (countsChanged && m_gathering > 0)
            m_countsChanged = true;
        else if (countsChanged && !m_batching)
            emit statusCountsChanged();
        if (digest.pending())
            emit pendingChanged();
        return row < 0 ? QModelIndex() : index(row, 0);
    }

    FileEntry *created = m_entries.create();
    FileEntry &e = *created;
    m_lastUpdated = &e;
    // Copied into the list's own blocks: a path shared with a list's line
    // lives in the reading thread's heap, among what that thread freed, and
    // would keep that heap from being given back.
    setPath(e, path);
    digest.applyTo(e, m_messages);
    e.m_reference.set(reference);
    e.m_kind = kind;
    countOtherKind(e, +1);
    // Set before setStatus(), which files a pending entry in m_pending under this number. The
    // numbers rise with each new entry, which keeps m_rows sorted for rowOf().
    e.m_order = ++m_nextOrder;
    e.m_stamp = ++m_nextStamp;
    // Marks the entry as not counted yet, so setStatus() takes nothing off the counts.
    e.m_status = -1;
    // Where the look-up that found no entry for it ended, if nothing moved since.
    if (m_miss.changes == m_index.changes() && m_miss.path == path) {
        e.m_keyHash = m_miss.hash;
        m_index.insertAt(&e, m_miss.slot);
    } else {
        e.m_keyHash = keyHash(path);
        m_index.insert(&e);
    }
    m_miss = Miss();
    // In a batch the entry is findable, counted and pending at once, but it has no row until
    // flushBatch().
    if (m_batching) {
        setStatus(e, e.derivedStatus());
        countKind(e, +1);
        m_staged.push_back(created);
        return {};
    }
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.push_back(created);
    // Filled in before endInsertRows(), because listeners read the new row's kind in answer to
    // that signal, as FileListFilter does.
    setStatus(e, e.derivedStatus());
    countKind(e, +1);
    endInsertRows();
    if (m_gathering > 0)
        m_countsChanged = true;
    else
        emit statusCountsChanged();
    return index(row, 0);
}

// While changes are gathered, a row joins the run noted last if it lies in it or next to it: rows
// 3, 4 and 5 become one run, 3 to 5. The seventeenth separate run folds them into one span, which
// may cover rows that did not change.
void FileListModel::rowChanged(int row) {
    if (m_gathering == 0) {
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    if (!m_changedRows.empty()) {
        auto &[first, last] = m_changedRows.back();
        if (row >= first && row <= last + 1) {
            last = std::max(last, row);
            return;
        }
        if (row == first - 1) {
            first = row;
            return;
        }
    }
    // A queue's results come from the top, after the one it started on: a
    // few runs at most. Many scattered rows become one span.
    constexpr std::size_t MaxRuns = 16;
    if (m_changedRows.size() >= MaxRuns) {
        int first = row;
        int last = row;
        for (const auto &[a, b] : m_changedRows) {
            first = std::min(first, a);
            last = std::max(last, b);
        }
        m_changedRows.assign(1, {first, last});
        return;
    }
    m_changedRows.emplace_back(row, row);
}

void FileListModel::beginChanges() {
    ++m_gathering;
}

void FileListModel::endChanges() {
    // Calls nest; the outermost one sends the signals, and one without a matching begin does
    // nothing.
    if (m_gathering == 0 || --m_gathering > 0)
        return;
    flushChanges();
    if (std::exchange(m_countsChanged, false))
        emit statusCountsChanged();
}

void FileListModel::flushChanges() {
    const std::vector<std::pair<int, int>> rows = std::exchange(m_changedRows, {});
    for (const auto &[first, last] : rows) {
        if (last < count())
            emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    }
}

// Until endBatch(), new entries are staged and come in as one insertion; changes to listed entries
// still announce their rows.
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
    // Staged entries have higher order numbers than the listed ones, so appending keeps the rows
    // ascending.
    m_rows.insert(m_rows.end(), m_staged.begin(), m_staged.end());
    std::vector<FileEntry *>().swap(m_staged);
    endInsertRows();
}

// Moves the entry between the status counts and in or out of m_pending, and says whether anything
// changed. The status -1 belongs to no count: new entries start from it and removed ones end at
// it.
bool FileListModel::setStatus(FileEntry &e, int status) {
    if (e.m_status == status)
        return false;
    if (e.m_status >= 0 && e.m_status < StatusCount)
        --m_statusCounts[static_cast<size_t>(e.m_status)];
    if (e.m_status == StatusPending)
        m_pending.erase(&e);
    e.m_status = static_cast<std::int8_t>(status);
    if (status >= 0 && status < StatusCount)
        ++m_statusCounts[static_cast<size_t>(status)];
    if (status == StatusPending)
        m_pending.insert(&e);
    return true;
}

void FileListModel::countOtherKind(const FileEntry &e, int delta) {
    if (e.m_kind == Md5Kind)
        return;
    // The signal goes out only as the number leaves or reaches zero: the first SHA-256 entry
    // changes the caption, a second does not.
    const bool before = m_otherKinds > 0;
    m_otherKinds += delta;
    // The digest column's caption follows: "MD5" or "Digest".
    if (before != (m_otherKinds > 0))
        emit headerDataChanged(Qt::Horizontal, ColumnMD5, ColumnMD5);
}

int FileListModel::kindOfEntry(const FileEntry &e) {
    return entryKind(e.status(), e.hasReference(), e.m_canceled);
}

void FileListModel::countKind(const FileEntry &e, int delta) {
    const int kind = kindOfEntry(e);
    // An entry with status -1 is not counted, so countKind() has to run after setStatus() for a
    // new entry and before it for a removed one.
    if (e.status() >= 0 && kind >= 0 && kind < KindCount)
        m_kindCounts[static_cast<size_t>(kind)] += delta;
}

int FileListModel::kindOf(int row) const {
    return kindOfEntry(entry(row));
}

int FileListModel::kindCount(int kind) const {
    if (kind == KindFailures)
        return m_kindCounts[KindNoMatch] + m_kindCounts[KindError] + m_kindCounts[KindCanceled];
    return kind >= 0 && kind < KindCount ? m_kindCounts[static_cast<size_t>(kind)] : 0;
}

// Rows are in order of their entries' order numbers, so a row is found by
// bisection; an entry still staged in a batch has none. A list's lines and a
// queue's results come in row order: the row found last and the one after it
// are looked at first.
int FileListModel::rowOf(const FileEntry &e) const {
    const std::size_t rows = m_rows.size();
    // The hint is checked against the entry itself, so an outdated one costs two comparisons and
    // nothing more.
    for (const std::size_t guess : {m_rowHint + 1, m_rowHint}) {
        if (guess < rows && m_rows[guess] == &e) {
            m_rowHint = guess;
            return static_cast<int>(guess);
        }
    }
    const auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), e.order(),
        [](const FileEntry *row, std::uint64_t order) { return row->order() < order; });
    if (it == m_rows.end() || *it != &e)
        return -1;
    m_rowHint = static_cast<std::size_t>(it - m_rows.begin());
    return static_cast<int>(m_rowHint);
}

int FileListModel::firstPendingRow() const {
    const FileEntry *first = m_pending.first();
    return first != nullptr ? rowOf(*first) : -1;
}

const FileEntry *FileListModel::firstPendingEntry() const {
    return m_pending.first();
}

// Remembers a miss, with the hash and the free slot, so that an update that follows for the same
// path can insert directly. The change counter stored along tells whether the slot is still good.
const FileEntry *FileListModel::findEntry(const QByteArray &path) const {
    std::uint32_t hash = 0;
    std::size_t slot = 0;
    FileEntry *found = lookUp(path, &hash, &slot);
    if (found == nullptr && !path.isEmpty())
        m_miss = Miss{path, hash, slot, m_index.changes()};
    return found;
}

const FileEntry *FileListModel::findRunEntry(const QByteArray &path, std::uint64_t stamp) const {
    // Stamps are never given twice, so the stamp alone names the entry.
    const FileEntry *first = m_pending.first();
    // Spares the path look-up for the entry at the front. The fallback goes by path alone, so its
    // stamp may differ from the one asked for.
    if (stamp != 0 && first != nullptr && first->stamp() == stamp)
        return first;
    return findEntry(path);
}

int FileListModel::rowOfPath(const QByteArray &path) const {
    const FileEntry *e = findEntry(path);
    return e ? rowOf(*e) : -1;
}

QList<PendingFile> FileListModel::pendingFiles(const QByteArray &skip, qsizetype max) const {
    QList<PendingFile> files;
    const FileEntry *skipped = skip.isEmpty() ? nullptr : findEntry(skip);
    if (max <= 0)
        return files;
    m_pending.forEachAfter(0, [&](const FileEntry &e) {
        if (&e != skipped)
            files.append(PendingFile{e.path(), e.stamp(), e.kind()});
        return files.size() < max;
    });
    return files;
}

std::optional<QList<PendingFile>>
FileListModel::pendingFilesAfter(const QByteArray &path, std::uint64_t stamp, qsizetype max) const {
    const FileEntry *last = findEntry(path);
    // No value means that the caller's place is gone: the entry was removed, is no longer pending
    // or was queued again. An empty list, in contrast, means that the place holds but nothing
    // follows or max allows none.
    if (last == nullptr || last->status() != StatusPending || last->stamp() != stamp)
        return std::nullopt;
    QList<PendingFile> files;
    if (max <= 0)
        return files;
    m_pending.forEachAfter(last->order(), [&](const FileEntry &e) {
        files.append(PendingFile{e.path(), e.stamp(), e.kind()});
        return files.size() < max;
    });
    return files;
}

const FileEntry *FileListModel::lastPendingEntry() const {
    return m_pending.last();
}

std::vector<std::uint64_t> FileListModel::notPending(std::span<const std::uint64_t> orders) const {
    return m_pending.notPending(orders);
}

void FileListModel::setStatusIcons(const QList<QIcon> &icons) {
    m_icons = icons;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DecorationRole});
}

void FileListModel::setNotComparedIcon(const QIcon &icon) {
    m_notComparedIcon = icon;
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
            return e.digestText();
        case ColumnCompare:
            return e.reference();
        case ColumnFolder:
            return e.folderText(m_syntax);
        default:
            return {};
        }
    case Qt::AccessibleDescriptionRole:
        if (index.column() != ColumnFile)
            return {};
        // Asked before the status, which is StatusNoMatch here and would read as a mismatch.
        if (kindOfEntry(e) == KindNotCompared)
            return QString(QStringLiteral("Not compared: ") + NotComparedNote.toLower());
        return statusDescription(e.status());
    case Qt::ToolTipRole: {
        // Two entries of the same name from different folders look alike;
        // the full path tells them apart.
        const bool notCompared = kindOfEntry(e) == KindNotCompared;
        if (index.column() == ColumnFile || index.column() == ColumnFolder)
            return notCompared ? QString(e.fullPath() + QLatin1Char('\n') + NotComparedNote)
                               : e.fullPath();
        return notCompared ? QVariant(NotComparedNote) : QVariant();
    }
    case Qt::DecorationRole:
        if (index.column() != ColumnFile)
            return {};
        // An entry with nothing to compare with would otherwise get the no-match icon; that one is
        // still used while no separate icon is set.
        if (!m_notComparedIcon.isNull() && kindOfEntry(e) == KindNotCompared)
            return m_notComparedIcon;
        if (e.status() >= 0 && e.status() < m_icons.size())
            return m_icons.at(e.status());
        return {};
    case PathRole:
        return e.displayPath();
    case PathBytesRole:
        return e.path();
    case StatusRole:
        return e.status();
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
        return m_otherKinds > 0 ? QCoreApplication::translate("FileListModel", "Digest")
                                : QCoreApplication::translate("FileListModel", "MD5");
    case ColumnCompare:
        return QCoreApplication::translate("FileListModel", "Compare");
    case ColumnFolder:
        return QCoreApplication::translate("FileListModel", "Folder");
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
    // What gathered names rows that are about to move.
    flushChanges();
    beginRemoveRows({}, row, row + count - 1);
    const auto first = m_rows.begin() + row;
    for (auto it = first; it != first + count; ++it) {
        FileEntry &e = **it;
        // The order is fixed: the counts need the old status and kind, setStatus() needs the order
        // number, and m_index.remove() reads the hash, so all come before destroy(), after which
        // the id can be given away again.
        countKind(e, -1);
        countOtherKind(e, -1);
        setStatus(e, -1);
        m_index.remove(&e);
        if (&e == m_lastUpdated)
            m_lastUpdated = nullptr;
        m_paths.release(e.m_pathData, e.m_pathSize);
        m_entries.destroy(&e);
    }
    // Up to here m_rows still points at destroyed entries, so packPaths(), which walks it, has to
    // come after.
    m_rows.erase(first, first + count);
    if (m_rows.capacity() > 4096 && m_rows.size() < m_rows.capacity() / 4)
        m_rows.shrink_to_fit();
    // The blocks that still hold a listed path keep the removed ones' bytes
    // too: once those are most of what is held, the rest moves together.
    constexpr std::size_t PackAbove = 4 * 1024 * 1024;
    // Ten megabytes held for four of live paths are packed; three for one are not, being under the
    // limit.
    if (m_paths.heldBytes() > PackAbove && m_paths.heldBytes() > 2 * m_paths.liveBytes())
        packPaths();
    endRemoveRows();
    if (m_gathering > 0)
        m_countsChanged = true;
    else
        emit statusCountsChanged();
    return true;
}

#include "hashing/blake3threads.h"

#include "base/filepath.h"
#include "base/sysfile.h"

#include <algorithm>
#include <bit>
#include <cerrno>

namespace {

// Buffers start a few cache lines into a page: the cached pages copied into
// them start on a page boundary, and a copy between the same offsets of two
// pages runs slower (4 KiB aliasing).
constexpr std::size_t BufferSkew = 5 * 64;

std::size_t wholeGroupBytes(std::size_t bytes) {
    const std::size_t chunks = std::max<std::size_t>(bytes / Blake3ChunkBytes, 1);
    return std::bit_floor(chunks) * Blake3ChunkBytes;
}

// Reads the whole group at offset, or less where the file ends. Groups are
// read out of order, so only a read that gives nothing says the end here.
qint64 readGroup(int fd, unsigned char *buffer, qint64 bytes, qint64 offset) {
    qint64 total = 0;
    while (total < bytes) {
        const qint64 n = readAt(fd, buffer + total, bytes - total, offset + total);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

// A group is read and hashed a piece at a time, so that each piece is still
// in the L2 cache when the lanes read it after the kernel's copy: a whole
// group of 2 MiB went out to the L3 cache and came back.
constexpr std::size_t PieceBytes = 256 * 1024;

// Reads group bytes at offset into buffer a piece at a time, each piece
// hashed as the chunks from firstChunk on; the group's chaining value goes
// to value when any byte was read. Returns the bytes read, -1 on an error.
qint64 readAndHashGroup(int fd, unsigned char *buffer, std::size_t pieceBytes, qint64 bytes,
                        qint64 offset, std::uint64_t firstChunk, Blake3 &hasher,
                        std::uint32_t value[8]) {
    hasher.resetAt(firstChunk);
    qint64 total = 0;
    while (total < bytes) {
        const qint64 want = std::min<qint64>(qint64(pieceBytes), bytes - total);
        const qint64 got = readGroup(fd, buffer, want, offset + total);
        if (got < 0)
            return -1;
        hasher.update(buffer, std::size_t(got));
        total += got;
        if (got < want)
            break;
    }
    if (total > 0)
        hasher.finishSubtree(value);
    return total;
}

} // namespace

Blake3FileThreads::Blake3FileThreads(int threads, std::size_t groupBytes, LaneVariant variant)
    : m_groupBytes(wholeGroupBytes(groupBytes)), m_variant(variant) {
    threads = std::max(threads, 1);
    // Enough room that a thread slowed by other work holds nobody up (on a
    // busy machine a thread waits out others' time slices): a slot is a few
    // words, the buffers do not grow with it.
    m_window.resize(std::size_t(16 * threads));
    m_firstGroup = std::make_unique_for_overwrite<unsigned char[]>(m_groupBytes + BufferSkew);
    for (int i = 0; i < threads; ++i)
        m_buffers.push_back(std::make_unique_for_overwrite<unsigned char[]>(
            std::min(m_groupBytes, PieceBytes) + BufferSkew));
    m_helpers.reserve(std::size_t(threads - 1));
    for (int i = 1; i < threads; ++i)
        m_helpers.emplace_back([this, i] { helperLoop(std::size_t(i)); });
}

Blake3FileThreads::~Blake3FileThreads() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &helper : m_helpers)
        helper.join();
}

void Blake3FileThreads::helperLoop(std::size_t index) {
    unsigned char *const buffer = m_buffers[index].get() + BufferSkew;
    std::unique_lock lock(m_mutex);
    std::uint64_t seen = m_generation;
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        work(lock, buffer);
    }
}

bool Blake3FileThreads::finished() const {
    return m_readError != 0 || m_canceled || m_merged == m_endGroup;
}

void Blake3FileThreads::work(std::unique_lock<std::mutex> &lock, unsigned char *buffer,
                             const std::function<void()> *afterGroup) {
    if (!m_active)
        return;
    ++m_working;
    const auto window = std::uint64_t(m_window.size());
    Blake3 hasher(m_variant);
    for (;;) {
        // A group only as far ahead of the merged ones as the window holds.
        const auto mayClaim = [&] {
            return finished() || m_nextGroup >= m_endGroup || m_nextGroup < m_merged + window;
        };
        if (!mayClaim()) {
            ++m_roomWaiters;
            m_room.wait(lock, mayClaim);
            --m_roomWaiters;
        }
        if (finished() || m_nextGroup >= m_endGroup)
            break;
        const std::uint64_t group = m_nextGroup++;
        const int fd = m_fd;
        const FileHashControl &control = *m_control;
        lock.unlock();

        // Group 0 is kept whole: when it is the file's only one, it is hashed
        // again as the root.
        const std::uint64_t firstChunk = group * (m_fileGroupBytes / Blake3ChunkBytes);
        const auto offset = qint64(group * m_fileGroupBytes);
        Slot slot;
        qint64 read = 0;
        if (group == 0) {
            unsigned char *const bytes = m_firstGroup.get() + BufferSkew;
            read = readGroup(fd, bytes, qint64(m_fileGroupBytes), offset);
            if (read > 0)
                blake3GroupValue(bytes, std::size_t(read), firstChunk, slot.value, m_variant);
        } else {
            read = readAndHashGroup(fd, buffer, PieceBytes, qint64(m_fileGroupBytes), offset,
                                    firstChunk, hasher, slot.value);
        }
        const int error = read < 0 ? errno : 0;
        slot.bytes = read;
        const bool canceled = control.canceled();
        if (afterGroup != nullptr && *afterGroup)
            (*afterGroup)();

        lock.lock();
        if (error != 0) {
            m_readError = error;
        } else {
            if (canceled)
                m_canceled = true;
            if (read < qint64(m_fileGroupBytes))
                m_endGroup = std::min(m_endGroup, read == 0 ? group : group + 1);
            if (group == 0)
                m_firstGroupBytes = read;
            if (group < m_endGroup) {
                slot.ready = true;
                m_window[group % window] = slot;
            }
            // In file order: the tree, and the bytes a display shows.
            while (m_merged < m_endGroup && m_window[m_merged % window].ready) {
                Slot &next = m_window[m_merged % window];
                m_tree.add(next.value);
                m_total += next.bytes;
                next.ready = false;
                ++m_merged;
            }
            if (control.bytesRead)
                control.bytesRead->store(m_total, std::memory_order_relaxed);
        }
        // Only the threads held by the window wait here, rarely: waking all
        // of them at every group cost a fifth of a 15-thread run in futex
        // calls and task switches.
        if (m_roomWaiters > 0)
            m_room.notify_all();
    }
    --m_working;
    if (m_working == 0)
        m_done.notify_one();
}

std::size_t Blake3FileThreads::groupBytesFor(qint64 size) const {
    // Four groups a thread at least, so that all have work to the end; each
    // as large as allowed, since every read costs the kernel more than its
    // bytes (with many threads reading one file, much more).
    const auto share = std::size_t(std::max<qint64>(size / (4 * threads()), 1));
    const std::size_t least = std::min<std::size_t>(64 * 1024, m_groupBytes);
    return std::clamp(wholeGroupBytes(share), least, m_groupBytes);
}

FileHashResult Blake3FileThreads::hash(int fd, const FileHashControl &control,
                                       const std::function<void()> &afterGroup, qint64 size) {
    std::unique_lock lock(m_mutex);
    m_fileGroupBytes = size < 0 ? m_groupBytes : groupBytesFor(size);
    m_active = true;
    m_fd = fd;
    m_control = &control;
    m_nextGroup = 0;
    m_merged = 0;
    m_endGroup = UINT64_MAX;
    m_readError = 0;
    m_canceled = false;
    m_firstGroupBytes = 0;
    m_total = 0;
    for (Slot &slot : m_window)
        slot.ready = false;
    m_tree.reset();
    ++m_generation;
    m_changed.notify_all();

    work(lock, m_buffers[0].get() + BufferSkew, &afterGroup);
    // Nobody may still read fd or write here once the run has returned.
    m_done.wait(lock, [this] { return finished() && m_working == 0; });
    m_active = false;
    m_control = nullptr;
    m_fd = -1;

    if (m_readError != 0)
        return FileHashResult::failedWith(RunFailure::Read, systemErrorText(m_readError));
    if (m_canceled)
        return FileHashResult::canceled();
    unsigned char digest[Blake3DigestBytes];
    if (m_tree.groups() >= 2) {
        m_tree.finish(digest);
    } else {
        // One group or none: that group is the whole tree, its value the root.
        Blake3 single(m_variant);
        single.update(m_firstGroup.get() + BufferSkew, std::size_t(m_firstGroupBytes));
        single.finish(digest);
    }
    return FileHashResult::digestOf(DigestKind::of(DigestAlgorithm::Blake3), digest);
}

Blake3ThreadsLease leaseBlake3Threads(int threads, std::size_t groupBytes) {
    static std::mutex lent;
    // Never destroyed: its helpers wait for work until the process ends.
    static Blake3FileThreads *pool = nullptr;
    Blake3ThreadsLease lease{std::unique_lock<std::mutex>(lent, std::try_to_lock)};
    if (!lease.hold.owns_lock())
        return lease;
    if (pool == nullptr || pool->threads() != threads || pool->groupBytes() != groupBytes) {
        delete pool; // its helpers end before others start
        pool = nullptr;
        pool = new Blake3FileThreads(threads, groupBytes);
    }
    lease.threads = pool;
    return lease;
}

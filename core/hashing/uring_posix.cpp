/*
 * Drives an io_uring by hand: setUp() has the kernel create the ring, checks its features and
 * operations, then maps its memory and keeps pointers into it. The queueing methods go through
 * next(), which fills a free slot and counts it in m_queued alone; the kernel learns of it only
 * when submit() publishes that count as the tail. Results come back in the completion ring, which
 * reap() in the header walks. Queueing needs a setUp() that returned true, since next() and
 * submit() follow the mapped pointers unchecked.
 */
#include "hashing/uring.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void *mapRing(int fd, std::size_t size, off_t offset) {
    // MAP_FAILED is not null, so it is turned into nullptr here: the destructor takes any non-null
    // pointer for a live mapping.
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, offset);
    return p == MAP_FAILED ? nullptr : p;
}

const UringFaults *faults = nullptr;

// Whether the kernel has every operation used here; kernels and security
// policies can refuse single operations while the ring itself works. statx
// is optional (hasStatx).
bool hasOperations(int fd, const UringFaults &pretend, bool &hasStatx) {
    // An opcode is one byte, so 256 slots cover every value it can have.
    constexpr unsigned Ops = 256;
    const std::size_t size = sizeof(io_uring_probe) + Ops * sizeof(io_uring_probe_op);
    const auto buffer = std::make_unique<unsigned char[]>(size); // zeroed, as the kernel asks
    auto *probe = reinterpret_cast<io_uring_probe *>(buffer.get());
    if (::syscall(__NR_io_uring_register, fd, IORING_REGISTER_PROBE, probe, Ops) < 0)
        return false;
    const auto has = [&](std::uint8_t op) {
        // Entries past last_op are not filled in by the kernel. The default missingOperation,
        // IORING_OP_LAST, equals none of the opcodes asked for below, so it hides nothing.
        return op != pretend.missingOperation && op <= probe->last_op &&
               (probe->ops[op].flags & IO_URING_OP_SUPPORTED) != 0;
    };
    hasStatx = has(IORING_OP_STATX);
    return has(IORING_OP_OPENAT) && has(IORING_OP_READ) && has(IORING_OP_CLOSE);
}

template <typename T> T *at(void *base, std::uint32_t offset) {
    return reinterpret_cast<T *>(static_cast<char *>(base) + offset);
}

} // namespace

void setUringFaults(const UringFaults *pretend) {
    faults = pretend;
}

Uring::~Uring() {
    if (m_sqes != nullptr)
        ::munmap(m_sqes, m_sqesSize);
    // setUp() points both rings at one mapping; without this comparison the same range would be
    // unmapped twice.
    if (m_cqRing != nullptr && m_cqRing != m_sqRing)
        ::munmap(m_cqRing, m_cqRingSize);
    if (m_sqRing != nullptr)
        ::munmap(m_sqRing, m_sqRingSize);
    // Closing the ring cancels and waits for what it still has in hand.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Uring::setUp(unsigned entries) {
    io_uring_params params{};
    const long fd = ::syscall(__NR_io_uring_setup, entries, &params);
    if (fd < 0)
        return false;
    // Stored before the checks below, so that each early return leaves the descriptor for the
    // destructor to close.
    m_fd = static_cast<int>(fd);
    // One mapping for both rings (Linux 5.4) and reads at the file's own
    // position (5.6, which also brought the opens and closes used here).
    constexpr unsigned needed = IORING_FEAT_SINGLE_MMAP | IORING_FEAT_RW_CUR_POS;
    if ((params.features & needed) != needed)
        return false;
    if (faults != nullptr)
        m_faults = *faults;
    if (!hasOperations(m_fd, m_faults, m_hasStatx))
        return false;

    m_sqRingSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    m_cqRingSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    // The single mapping must reach the end of whichever ring lies further out: with ends at 400
    // and 600 bytes, 600 are mapped.
    m_sqRingSize = m_cqRingSize = std::max(m_sqRingSize, m_cqRingSize);
    m_sqRing = mapRing(m_fd, m_sqRingSize, IORING_OFF_SQ_RING);
    if (m_sqRing == nullptr)
        return false;
    m_cqRing = m_sqRing;
    m_sqesSize = params.sq_entries * sizeof(io_uring_sqe);
    m_sqes = static_cast<io_uring_sqe *>(mapRing(m_fd, m_sqesSize, IORING_OFF_SQES));
    if (m_sqes == nullptr)
        return false;

    m_sqHead = at<unsigned>(m_sqRing, params.sq_off.head);
    m_sqTail = at<unsigned>(m_sqRing, params.sq_off.tail);
    m_sqMask = at<unsigned>(m_sqRing, params.sq_off.ring_mask);
    m_sqArray = at<unsigned>(m_sqRing, params.sq_off.array);
    m_sqEntries = params.sq_entries;
    m_queued = *m_sqTail;
    m_cqHead = at<unsigned>(m_cqRing, params.cq_off.head);
    m_cqTail = at<unsigned>(m_cqRing, params.cq_off.tail);
    m_cqMask = at<unsigned>(m_cqRing, params.cq_off.ring_mask);
    m_cqes = at<io_uring_cqe>(m_cqRing, params.cq_off.cqes);
    return true;
}

io_uring_sqe *Uring::next(std::uint8_t opcode, int fd, std::uint64_t tag) {
    const unsigned head = __atomic_load_n(m_sqHead, __ATOMIC_ACQUIRE);
    // Both counters run on and wrap at 32 bits, so their unsigned difference is the number of
    // slots in use: m_queued 2 and head 4294967294 give 4. The mask is applied only to pick a
    // slot.
    if (m_queued - head >= m_sqEntries)
        return nullptr;
    const unsigned index = m_queued & *m_sqMask;
    io_uring_sqe *sqe = &m_sqes[index];
    // Slots are reused, so fields left by an earlier operation must not leak into this one;
    // callers set only the fields they need.
    std::memset(sqe, 0, sizeof *sqe);
    sqe->opcode = opcode;
    sqe->fd = fd;
    sqe->user_data = tag;
    m_sqArray[index] = index;
    ++m_queued;
    return sqe;
}

bool Uring::openAt(const char *path, int flags, std::uint64_t tag) {
    io_uring_sqe *sqe = next(IORING_OP_OPENAT, AT_FDCWD, tag);
    if (sqe == nullptr)
        return false;
    // Only the pointer is queued, so the path must outlive this call and still be there when
    // submit() hands the entry over.
    sqe->addr = reinterpret_cast<std::uintptr_t>(path);
    sqe->open_flags = static_cast<std::uint32_t>(flags);
    return true;
}

bool Uring::read(int fd, void *buffer, unsigned length, std::uint64_t tag) {
    io_uring_sqe *sqe = next(IORING_OP_READ, fd, tag);
    if (sqe == nullptr)
        return false;
    // The kernel writes here later, so the buffer must stay in place until the completion for tag
    // is reaped.
    sqe->addr = reinterpret_cast<std::uintptr_t>(buffer);
    sqe->len = length;
    sqe->off = ~std::uint64_t(0); // the file's position, which the read moves on
    return true;
}

bool Uring::statusOf(int fd, unsigned mask, struct statx *status, std::uint64_t tag) {
    io_uring_sqe *sqe = next(IORING_OP_STATX, fd, tag);
    if (sqe == nullptr)
        return false;
    // Static, because the kernel reads it at submit(), after this function has returned.
    static const char emptyPath[] = "";
    sqe->addr = reinterpret_cast<std::uintptr_t>(emptyPath);
    sqe->len = mask;
    sqe->addr2 = reinterpret_cast<std::uintptr_t>(status);
    sqe->statx_flags = AT_EMPTY_PATH;
    return true;
}

bool Uring::close(int fd, std::uint64_t tag) {
    return next(IORING_OP_CLOSE, fd, tag) != nullptr;
}

int Uring::submit(unsigned wait) {
    // The kernel reads the entries once it sees the new tail.
    __atomic_store_n(m_sqTail, m_queued, __ATOMIC_RELEASE);
    // With failSubmitsAfter 2, m_submits is 0 and 1 for the first two calls, which go through; the
    // third returns -EIO before the system call, so the head stays put and visitUntaken() still
    // finds the entries.
    if (m_faults.failSubmitsAfter >= 0 && m_submits++ >= m_faults.failSubmitsAfter)
        return -EIO;
    // Counted from the kernel's head rather than from the last call, so entries left over from a
    // failed submit are offered again.
    const unsigned pending = m_queued - __atomic_load_n(m_sqHead, __ATOMIC_ACQUIRE);
    const long done = ::syscall(__NR_io_uring_enter, m_fd, pending, wait,
                                wait > 0 ? IORING_ENTER_GETEVENTS : 0u, nullptr, 0);
    return done < 0 ? -errno : 0;
}

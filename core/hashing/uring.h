// A minimal io_uring on the raw system calls (io_uring_setup, mmap,
// io_uring_enter), so that opening files in batches needs no library at run
// time. Only what BatchOpener uses: opens, the status of an open file,
// reads at the file's position, closes. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <linux/io_uring.h>

struct statx;

// For tests: what the rings set up from now on pretend. Operations the
// probe reports as missing, and submissions that fail (without reaching the
// kernel) once this many have gone through; -1 never.
struct UringFaults {
    std::uint8_t missingOperation = IORING_OP_LAST; // IORING_OP_LAST: none missing
    int failSubmitsAfter = -1;
};
// Null for none. The faults must outlive the rings set up meanwhile.
void setUringFaults(const UringFaults *faults);

class Uring {
public:
    Uring() = default;
    ~Uring();
    Uring(const Uring &) = delete;
    Uring &operator=(const Uring &) = delete;

    // Sets the ring up with room for entries operations. False when the
    // system has no io_uring, refuses one, or lacks an operation used here
    // (open, read, close: each asked of the kernel, which may have them
    // switched off one by one).
    bool setUp(unsigned entries);
    // Whether the kernel takes statx through the ring (Linux 5.6, and not
    // switched off); without it the caller asks fstat.
    bool hasStatx() const { return m_hasStatx; }

    // Queues an operation; false when the ring is full (submit first).
    bool openAt(const char *path, int flags, std::uint64_t tag);
    bool read(int fd, void *buffer, unsigned length, std::uint64_t tag);
    // The status of the open file fd (statx with AT_EMPTY_PATH).
    bool statusOf(int fd, unsigned mask, struct statx *status, std::uint64_t tag);
    bool close(int fd, std::uint64_t tag);

    // Hands what is queued to the kernel and, with wait > 0, waits until at
    // least that many completions are there. 0, or minus the error.
    int submit(unsigned wait);

    // Calls visit(opcode, fd, tag) for every operation queued that the kernel
    // has not taken (after a failed submit: none of the failed call's).
    template <typename Visit> void visitUntaken(Visit &&visit) const {
        for (unsigned i = __atomic_load_n(m_sqHead, __ATOMIC_ACQUIRE); i != m_queued; ++i) {
            const io_uring_sqe &sqe = m_sqes[m_sqArray[i & *m_sqMask]];
            visit(sqe.opcode, sqe.fd, sqe.user_data);
        }
    }

    // Calls take(tag, result) for every completion there, in order.
    template <typename Take> void reap(Take &&take) {
        unsigned head = *m_cqHead;
        const unsigned tail = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
        for (; head != tail; ++head) {
            const io_uring_cqe &cqe = m_cqes[head & *m_cqMask];
            take(cqe.user_data, cqe.res);
        }
        __atomic_store_n(m_cqHead, head, __ATOMIC_RELEASE);
    }

private:
    io_uring_sqe *next(std::uint8_t opcode, int fd, std::uint64_t tag);

    int m_fd = -1;
    void *m_sqRing = nullptr;
    std::size_t m_sqRingSize = 0;
    void *m_cqRing = nullptr; // the same mapping as m_sqRing on most kernels
    std::size_t m_cqRingSize = 0;
    io_uring_sqe *m_sqes = nullptr;
    std::size_t m_sqesSize = 0;
    unsigned *m_sqHead = nullptr, *m_sqTail = nullptr, *m_sqMask = nullptr, *m_sqArray = nullptr;
    unsigned m_sqEntries = 0;
    unsigned m_queued = 0; // our tail: entries filled in, not yet published
    unsigned *m_cqHead = nullptr, *m_cqTail = nullptr, *m_cqMask = nullptr;
    io_uring_cqe *m_cqes = nullptr;
    UringFaults m_faults;
    int m_submits = 0;
    bool m_hasStatx = false;
};

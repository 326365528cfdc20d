#include "hashing/batchopener.h"

#include "base/filepath.h"
#include "base/sysfile.h"
#include "hashing/descriptors.h"
#include "hashing/uring.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a completion is for: the kind in the upper half, the path's index
// (or the descriptor a close is for) in the lower one.
enum Kind : std::uint64_t { OpenKind = 1, ReadKind = 2, CloseKind = 3, StatusKind = 4 };

std::uint64_t tagOf(Kind kind, std::size_t index) {
    return (std::uint64_t(kind) << 32) | std::uint64_t(index);
}

// An open or read handed to the ring whose completion has not come.
constexpr int NotDone = INT_MIN;

} // namespace

struct BatchOpener::Ring {
    Uring ring;
    unsigned closesInFlight = 0;
    std::vector<int> results;         // per path: the result of its open, then of its read
    std::vector<struct statx> status; // per path, with statx through the ring

    // Runs queue(); when the ring is full, what is queued goes to the
    // kernel first and queue() is tried once more.
    template <typename Queue> bool add(Queue &&queue) {
        if (queue())
            return true;
        if (ring.submit(0) != 0)
            return false;
        return queue();
    }
};

BatchOpener::BatchOpener(std::size_t chunk, int batch)
    : m_chunk(chunk), m_batch(batch < 1 ? 1 : batch) {
    auto ring = std::make_unique<Ring>();
    // Room for a batch of opens or reads and the closes of two batches.
    if (!ring->ring.setUp(4 * static_cast<unsigned>(m_batch)))
        return;
    ring->results.resize(static_cast<std::size_t>(m_batch));
    if (ring->ring.hasStatx())
        ring->status.resize(static_cast<std::size_t>(m_batch));
    m_buffers = std::make_unique_for_overwrite<unsigned char[]>(m_chunk * std::size_t(m_batch));
    m_ring = std::move(ring);
}

BatchOpener::~BatchOpener() {
    flush();
}

void BatchOpener::flush() {
    if (!m_ring || (m_closing.empty() && m_ring->closesInFlight == 0))
        return;
    queueCloses();
    if (!submitAndReap(0, true)) {
        std::vector<Opened> none;
        fail(none, {});
    }
}

void BatchOpener::queueCloses() {
    for (const int fd : m_closing) {
        if (m_ring->add([&] {
                return m_ring->ring.close(fd, tagOf(CloseKind, static_cast<unsigned>(fd)));
            }))
            ++m_ring->closesInFlight;
        else
            ::close(fd);
    }
    m_closing.clear();
}

void BatchOpener::close(int fd) {
    if (fd < 0)
        return;
    if (!m_ring) {
        ::close(fd);
        return;
    }
    m_closing.push_back(fd);
}

void BatchOpener::reap(std::size_t *done) {
    Ring &ring = *m_ring;
    ring.ring.reap([&](std::uint64_t tag, int res) {
        if ((tag >> 32) == CloseKind) {
            --ring.closesInFlight;
            return;
        }
        ring.results[static_cast<std::size_t>(tag & 0xffffffffu)] = res;
        if (done != nullptr)
            ++*done;
    });
}

bool BatchOpener::submitAndReap(std::size_t awaited, bool untilClosed) {
    Ring &ring = *m_ring;
    std::size_t done = 0;
    const auto waiting = [&] { return done < awaited || (untilClosed && ring.closesInFlight > 0); };
    const auto usable = [](int status) {
        return status == 0 || status == -EINTR || status == -EAGAIN || status == -EBUSY;
    };
    if (!waiting())
        return usable(ring.ring.submit(0));
    // Closes are collected whenever they come. One wait for everything
    // still to come that is awaited (completions there count, so no more
    // than that many are asked for): one system call, not one a completion.
    while (waiting()) {
        std::size_t wanted = awaited > done ? awaited - done : 0;
        if (untilClosed)
            wanted += ring.closesInFlight;
        if (!usable(ring.ring.submit(static_cast<unsigned>(std::max<std::size_t>(wanted, 1)))))
            return false;
        reap(&done);
    }
    return true;
}

void BatchOpener::openOneByOne(const std::vector<QByteArray> &paths, std::vector<Opened> &results) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        opened = Opened();
        const int error = FileHasher::openOnce(paths[i], opened.fd, opened.size, opened.failed);
        opened.noDescriptor = descriptors::exhausted(error);
    }
}

void BatchOpener::fail(std::vector<Opened> &results, const std::vector<QByteArray> &paths) {
    Ring &ring = *m_ring;
    // What came back meanwhile; opens that came back own a descriptor.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (results[i].fd < 0)
            ring.results[i] = NotDone;
    }
    reap(nullptr);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (results[i].fd >= 0)
            ::close(results[i].fd);
        else if (ring.results[i] >= 0)
            ::close(ring.results[i]);
    }
    // Closes handed to the ring that the kernel never took are still ours;
    // those it took it has done.
    ring.ring.visitUntaken([](std::uint8_t opcode, int fd, std::uint64_t) {
        if (opcode == IORING_OP_CLOSE)
            ::close(fd);
    });
    for (const int fd : m_closing)
        ::close(fd);
    m_closing.clear();
    // Closing the ring cancels what it still had in hand. Later batches
    // are opened one by one; this one too, since no file of it is at fault.
    m_ring.reset();
    openOneByOne(paths, results);
}

void BatchOpener::failWithOpened(std::vector<Opened> &results,
                                 const std::vector<QByteArray> &paths) {
    // The files opened are the batch's until checked: fail() closes them.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (m_descriptors[i] >= 0)
            results[i].fd = m_descriptors[i];
    }
    fail(results, paths);
}

void BatchOpener::open(const std::vector<QByteArray> &paths, std::vector<Opened> &results) {
    results.assign(paths.size(), Opened());
    if (!m_ring || paths.size() > static_cast<std::size_t>(m_batch)) {
        openOneByOne(paths, results);
        return;
    }
    Ring &ring = *m_ring;

    // The closes queued since the last batch first, so that their
    // descriptors are free for the opens; then the opens of the whole batch.
    queueCloses();
    std::size_t awaited = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ring.results[i] = -ENOENT;
        // The system would stop at an embedded zero and open another file.
        if (paths[i].contains('\0'))
            continue;
        ring.results[i] = NotDone;
        if (!ring.add([&] {
                return ring.ring.openAt(paths[i].constData(), ReadOpenFlags, tagOf(OpenKind, i));
            }))
            return fail(results, paths);
        ++awaited;
    }
    if (!submitAndReap(awaited, false))
        return fail(results, paths);

    // The status of every opened file, in one go where the ring takes statx.
    std::vector<int> &descriptor = m_descriptors;
    descriptor.assign(paths.size(), -1);
    awaited = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        const int res = ring.results[i];
        if (res < 0) {
            opened.failed = FileHasher::openFailure(paths[i], -res);
            opened.noDescriptor = descriptors::exhausted(-res);
            continue;
        }
        descriptor[i] = res;
        if (ring.status.empty())
            continue;
        ring.results[i] = NotDone;
        if (!ring.add([&] {
                return ring.ring.statusOf(res, STATX_TYPE | STATX_SIZE, &ring.status[i],
                                          tagOf(StatusKind, i));
            }))
            return failWithOpened(results, paths);
        ++awaited;
    }
    if (awaited > 0 && !submitAndReap(awaited, false))
        return failWithOpened(results, paths);

    // Each opened file is checked as a single open checks it; the small
    // regular ones are read from their start, all in one go.
    awaited = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        const int res = descriptor[i];
        if (res < 0)
            continue;
        bool regular;
        if (ring.status.empty()) {
            regular = FileHasher::checkOpened(paths[i], res, opened.size, opened.failed);
        } else {
            const struct statx &status = ring.status[i];
            const int error = ring.results[i] < 0 ? -ring.results[i] : 0;
            regular = FileHasher::checkStatus(paths[i], error, status.stx_mode,
                                              static_cast<qint64>(status.stx_size), opened.size,
                                              opened.failed);
        }
        if (!regular) {
            close(res);
            continue;
        }
        opened.fd = res;
        if (opened.size > static_cast<qint64>(m_chunk))
            continue;
        unsigned char *buffer = m_buffers.get() + i * m_chunk;
        if (!ring.add([&] {
                return ring.ring.read(res, buffer, static_cast<unsigned>(m_chunk),
                                      tagOf(ReadKind, i));
            }))
            return fail(results, paths);
        ring.results[i] = -EAGAIN;
        opened.data = buffer;
        ++awaited;
    }
    if (!submitAndReap(awaited, false))
        return fail(results, paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        if (opened.data == nullptr)
            continue;
        const int res = ring.results[i];
        if (res >= 0) {
            opened.read = static_cast<std::size_t>(res);
        } else if (res == -EAGAIN || res == -EINTR) {
            // Not in memory yet (the file is open without blocking): the
            // caller's own read waits for it.
            opened.data = nullptr;
        } else {
            opened.readError = -res;
        }
    }
}

void BatchOpener::dropRing() {
    m_ring->ring.visitUntaken([](std::uint8_t opcode, int fd, std::uint64_t) {
        if (opcode == IORING_OP_CLOSE)
            ::close(fd);
    });
    for (const int fd : m_closing)
        ::close(fd);
    m_closing.clear();
    m_ring.reset();
}

void BatchOpener::readChunks(std::vector<ChunkRead> &reads) {
    const auto readNow = [](ChunkRead &read) {
        const long n = static_cast<long>(readRetried(read.fd, read.buffer, qint64(read.length)));
        read.result = n;
        read.error = n < 0 ? errno : 0;
    };
    if (!m_ring || reads.size() < 2) {
        for (ChunkRead &read : reads)
            readNow(read);
        return;
    }
    Ring &ring = *m_ring;
    if (ring.results.size() < reads.size())
        ring.results.resize(reads.size());
    // What a read came back with; a read the kernel never took is made here.
    constexpr int Untaken = INT_MIN + 1;
    std::size_t awaited = 0;
    bool failed = false;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        ChunkRead &read = reads[i];
        ring.results[i] = NotDone;
        if (!ring.add([&] {
                return ring.ring.read(read.fd, read.buffer, static_cast<unsigned>(read.length),
                                      tagOf(ReadKind, i));
            })) {
            failed = true;
            for (std::size_t j = i; j < reads.size(); ++j)
                ring.results[j] = Untaken;
            break;
        }
        ++awaited;
    }
    if (!failed && !submitAndReap(awaited, false))
        failed = true;
    if (failed) {
        reap(nullptr);
        ring.ring.visitUntaken([&](std::uint8_t opcode, int, std::uint64_t tag) {
            if (opcode == IORING_OP_READ && (tag >> 32) == ReadKind)
                ring.results[static_cast<std::size_t>(tag & 0xffffffffu)] = Untaken;
        });
    }
    for (std::size_t i = 0; i < reads.size(); ++i) {
        ChunkRead &read = reads[i];
        const int res = ring.results[i];
        if (res == Untaken || res == -EAGAIN || res == -EINTR) {
            readNow(read);
        } else if (res == NotDone) {
            // Taken by a ring that failed before it answered: where the
            // file stands is not known.
            read.result = -1;
            read.error = EIO;
        } else {
            read.result = res;
            read.error = res < 0 ? -res : 0;
        }
    }
    if (failed)
        dropRing();
}

void BatchOpener::blockingReads(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); // failure is harmless: read(2) then
}

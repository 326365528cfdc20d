#include "batchopener.h"

#include "filepath.h"

#include <cerrno>
#include <cstdint>

#include <liburing.h>
#include <unistd.h>

namespace {

// What a completion is for: the kind in the upper half, the path's index in
// the lower one.
enum Kind : std::uint64_t { OpenKind = 1, ReadKind = 2, CloseKind = 3 };

std::uint64_t tagOf(Kind kind, std::size_t index) {
    return (std::uint64_t(kind) << 32) | std::uint64_t(index);
}

} // namespace

struct BatchOpener::Ring {
    io_uring ring{};
    unsigned closesInFlight = 0;
    std::vector<int> results; // per path: the result of its open, then of its read

    ~Ring() { io_uring_queue_exit(&ring); }

    io_uring_sqe *sqe() {
        io_uring_sqe *entry = io_uring_get_sqe(&ring);
        if (entry == nullptr) {
            // Full: what is queued goes to the kernel first.
            io_uring_submit(&ring);
            entry = io_uring_get_sqe(&ring);
        }
        return entry;
    }
};

BatchOpener::BatchOpener(std::size_t chunk, int batch)
    : m_chunk(chunk), m_batch(batch < 1 ? 1 : batch) {
    auto ring = std::make_unique<Ring>();
    io_uring_params params{};
    // Room for a batch of opens or reads and the closes of two batches.
    const unsigned entries = 4 * static_cast<unsigned>(m_batch);
    if (io_uring_queue_init_params(entries, &ring->ring, &params) < 0)
        return;
    // Reads at the file's own position (Linux 5.6), which also brought the
    // opens and closes used here.
    if ((params.features & IORING_FEAT_RW_CUR_POS) == 0)
        return;
    ring->results.resize(static_cast<std::size_t>(m_batch));
    m_buffers = std::make_unique_for_overwrite<unsigned char[]>(m_chunk * std::size_t(m_batch));
    m_ring = std::move(ring);
}

BatchOpener::~BatchOpener() {
    if (!m_ring)
        return;
    queueCloses();
    submitAndReap(0, true);
}

void BatchOpener::queueCloses() {
    for (const int fd : m_closing) {
        io_uring_sqe *entry = m_ring->sqe();
        if (entry == nullptr) {
            ::close(fd);
            continue;
        }
        io_uring_prep_close(entry, fd);
        io_uring_sqe_set_data64(entry, tagOf(CloseKind, 0));
        ++m_ring->closesInFlight;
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

bool BatchOpener::submitAndReap(std::size_t awaited, bool untilClosed) {
    Ring &ring = *m_ring;
    std::size_t done = 0;
    const auto waiting = [&] { return done < awaited || (untilClosed && ring.closesInFlight > 0); };
    if (!waiting()) {
        const int submitted = io_uring_submit(&ring.ring);
        return submitted >= 0 || submitted == -EINTR || submitted == -EAGAIN || submitted == -EBUSY;
    }
    // Closes are collected whenever they come.
    while (waiting()) {
        const int submitted = io_uring_submit_and_wait(&ring.ring, 1);
        if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY)
            return false;
        io_uring_cqe *cqe = nullptr;
        unsigned head = 0;
        unsigned seen = 0;
        io_uring_for_each_cqe(&ring.ring, head, cqe) {
            ++seen;
            const std::uint64_t tag = io_uring_cqe_get_data64(cqe);
            if ((tag >> 32) == CloseKind) {
                --ring.closesInFlight;
                continue;
            }
            ring.results[static_cast<std::size_t>(tag & 0xffffffffu)] = cqe->res;
            ++done;
        }
        io_uring_cq_advance(&ring.ring, seen);
    }
    return true;
}

void BatchOpener::fail(std::vector<Opened> &results, const std::vector<QByteArray> &paths,
                       int error) {
    // The ring cannot be used any more: the files of this batch end with the
    // error, later ones are opened one by one.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].fd >= 0)
            ::close(results[i].fd);
        results[i] = Opened();
        results[i].failed = FileHasher::openFailure(paths[i], error);
    }
    for (const int fd : m_closing)
        ::close(fd);
    m_closing.clear();
    m_ring.reset();
}

void BatchOpener::open(const std::vector<QByteArray> &paths, std::vector<Opened> &results) {
    results.assign(paths.size(), Opened());
    if (!m_ring || paths.size() > static_cast<std::size_t>(m_batch)) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            FileHasher::openFile(paths[i], results[i].fd, results[i].size, results[i].failed);
        return;
    }
    Ring &ring = *m_ring;

    // The opens of the whole batch, and the closes queued since the last one.
    std::size_t awaited = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ring.results[i] = -ENOENT;
        // The system would stop at an embedded zero and open another file.
        if (paths[i].contains('\0'))
            continue;
        io_uring_sqe *entry = ring.sqe();
        if (entry == nullptr)
            return fail(results, paths, EAGAIN);
        io_uring_prep_openat(entry, AT_FDCWD, paths[i].constData(), FileHasher::OpenFlags, 0);
        io_uring_sqe_set_data64(entry, tagOf(OpenKind, i));
        ++awaited;
    }
    queueCloses();
    if (!submitAndReap(awaited, false))
        return fail(results, paths, EIO);

    // Each opened file is checked as a single open checks it; the small
    // regular ones are read from their start, all in one go.
    awaited = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        const int res = ring.results[i];
        if (res < 0) {
            opened.failed = FileHasher::openFailure(paths[i], -res);
            continue;
        }
        if (!FileHasher::checkOpened(paths[i], res, opened.size, opened.failed)) {
            close(res);
            continue;
        }
        opened.fd = res;
        if (opened.size > static_cast<qint64>(m_chunk))
            continue;
        io_uring_sqe *entry = ring.sqe();
        if (entry == nullptr)
            continue; // read by the caller
        ring.results[i] = -EAGAIN;
        unsigned char *buffer = m_buffers.get() + i * m_chunk;
        io_uring_prep_read(entry, res, buffer, static_cast<unsigned>(m_chunk), std::uint64_t(-1));
        io_uring_sqe_set_data64(entry, tagOf(ReadKind, i));
        opened.data = buffer;
        ++awaited;
    }
    queueCloses();
    if (!submitAndReap(awaited, false))
        return fail(results, paths, EIO);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        if (opened.data == nullptr)
            continue;
        const int res = ring.results[i];
        if (res >= 0) {
            opened.readAhead = true;
            opened.read = static_cast<std::size_t>(res);
        } else if (res == -EAGAIN || res == -EINTR) {
            // Not in memory yet (the file is open without blocking): the
            // caller's own read waits for it.
            opened.data = nullptr;
        } else {
            opened.readAhead = true;
            opened.readError = -res;
        }
    }
}

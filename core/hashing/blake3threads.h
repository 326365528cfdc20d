// One big BLAKE3 file across cores, as b3sum splits it: the file is cut into
// groups of chunks (a complete subtree each), and a small pool of threads
// (the run's own among them) each reads a group at its offset, a piece at a
// time into a buffer of its own, and hashes it to a chaining value; the tree
// above the groups is built in file order as they come in. Streaming: memory
// is a buffer a thread, group 0 and a window of chaining values, whatever
// the file's size. Plain threads, no Qt: the pool waits on a condition
// variable between files.
#pragma once

#include "base/runresult.h"
#include "blake3.h"
#include "hashing/filehasher.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Blake3FileThreads {
public:
    // The most a thread reads and hashes at a time. Reads of many threads on
    // one file cost the kernel far more per call than their bytes (4 GiB on
    // 15 threads: 64 KiB reads took 10 s of system time, 2 MiB reads 1.3 s),
    // so groups are large where the file allows.
    static constexpr std::size_t DefaultGroupBytes = 2 * 1024 * 1024;

    // threads: how many hash at once, the caller of hash() included (at
    // least 1). groupBytes: rounded down to a power of two of whole chunks.
    explicit Blake3FileThreads(int threads, std::size_t groupBytes = DefaultGroupBytes,
                               LaneVariant variant = bestLaneVariant());
    // Stops the helpers and waits for them.
    ~Blake3FileThreads();
    Blake3FileThreads(const Blake3FileThreads &) = delete;
    Blake3FileThreads &operator=(const Blake3FileThreads &) = delete;

    int threads() const { return int(m_helpers.size()) + 1; }
    std::size_t groupBytes() const { return m_groupBytes; }

    // Hashes the open file fd from offset 0 up to the first read that gives
    // no byte, as a run does; progress and cancel as FileHashControl says
    // (`begin` is the caller's). One file at a time; blocks until every
    // helper has let go of fd. afterGroup, if given, is called on this
    // thread after each group it hashed itself. size, the file's size at the
    // open, chooses the groups' size (groupBytesFor); -1: groupBytes().
    FileHashResult hash(int fd, const FileHashControl &control,
                        const std::function<void()> &afterGroup = {}, qint64 size = -1);
    // The groups a file of that size is cut into: a power of two of chunks,
    // small enough that every thread gets a few, at most groupBytes().
    std::size_t groupBytesFor(qint64 size) const;

private:
    struct Slot {
        std::uint32_t value[8];
        qint64 bytes = 0;
        bool ready = false;
    };

    void helperLoop(std::size_t index);
    // Claims groups of the current file and hashes them until none is left;
    // called with m_mutex held, returns with it held.
    void work(std::unique_lock<std::mutex> &lock, unsigned char *buffer,
              const std::function<void()> *afterGroup = nullptr);
    bool finished() const;

    const std::size_t m_groupBytes;
    std::size_t m_fileGroupBytes = 0; // the current file's
    const LaneVariant m_variant;
    std::vector<std::thread> m_helpers;
    std::vector<std::unique_ptr<unsigned char[]>> m_buffers; // one a thread, the caller's first
    std::unique_ptr<unsigned char[]>
        m_firstGroup; // group 0's bytes: a file of one group is its root

    std::mutex m_mutex;
    std::condition_variable m_changed; // a file posted, or the pool stopping
    std::condition_variable m_room;    // a group merged while m_roomWaiters wait for the window
    std::condition_variable m_done;    // the last thread left work()
    int m_roomWaiters = 0;
    bool m_stopping = false;
    std::uint64_t m_generation = 0; // counts the files posted

    // The file in progress, under m_mutex.
    bool m_active = false;
    int m_fd = -1;
    const FileHashControl *m_control = nullptr;
    std::uint64_t m_nextGroup = 0;
    std::uint64_t m_merged = 0;
    std::uint64_t m_endGroup = UINT64_MAX; // one past the last group with bytes, once known
    int m_readError = 0;
    bool m_canceled = false;
    int m_working = 0; // threads inside work()
    qint64 m_firstGroupBytes = 0;
    qint64 m_total = 0;
    std::vector<Slot> m_window; // group g's value waits in m_window[g % size] until merged
    Blake3GroupTree m_tree;
};

// One pool for the whole process, lent to one big file at a time: the
// hashing threads that meet a second big BLAKE3 file meanwhile hash it on
// their own, since the first keeps every CPU busy, and the helpers and
// their buffers exist once, not once a hashing thread.
struct Blake3ThreadsLease {
    std::unique_lock<std::mutex> hold;
    Blake3FileThreads *threads = nullptr;
    explicit operator bool() const { return threads != nullptr; }
};
// The pool made for these parameters (made again when they differ), or an
// empty lease while another file holds it.
Blake3ThreadsLease
leaseBlake3Threads(int threads, std::size_t groupBytes = Blake3FileThreads::DefaultGroupBytes);

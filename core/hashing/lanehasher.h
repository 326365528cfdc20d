// Hashing several files at once in the lanes of the multi-lane MD5 engine:
// up to one file per lane is open, each read in chunks into its lane's
// buffer, and all lanes advance together by the whole blocks they have. A
// lane whose file has ended takes the next file while the others go on. A
// file left alone in the lanes goes on with the one-stream engine, which
// hashes one message faster than a lane does; the last two to four MD5 files
// go on together through the interleaved engine (md5multi.h) where that
// beats their lanes, and a few MD5 files left in the high lanes are moved
// to the low ones, which narrow registers serve faster.
//
// Every file gets exactly the result FileHasher would give it: the digest, a
// "Cannot open file" failure, a read failure, or "User canceled" when its
// cancel flag is seen (after the chunk being read). No Qt threads, no
// widgets: the caller decides which thread runs it.
#pragma once

#include "alllanes.h"
#include "digest.h"
#include "hashing/batchopener.h"
#include "hashing/descriptors.h"
#include "hashing/filehasher.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One file for the lanes; the hasher only reads and updates what is here.
struct LaneJob {
    QByteArray path;
    FileHashControl control;
    void *tag = nullptr; // the caller's, handed back with the result
};

class LaneHasher {
public:
    // Per lane: small enough that the lanes' buffers stay in the core's
    // cache together, large enough that reads cost little.
    static constexpr std::size_t DefaultChunk = 64 * 1024;
    // A file past its first chunk is read this many chunks at a time: a read
    // from the page cache costs a fixed part besides the copy (here 64 KiB
    // came at 9.6 GB/s, 256 KiB at 11.1), a fair part of a lane's step when
    // few lanes are busy. The first chunk stays small: it is read for every
    // file of a batch ahead.
    static constexpr std::size_t RefillChunks = 4;

    // How many files are opened together when the system allows it (see
    // BatchOpener); 0 opens one file at a time.
    static constexpr int DefaultOpenBatch = 32;
    explicit LaneHasher(LaneVariant variant = bestLaneVariant(), std::size_t chunk = DefaultChunk,
                        int openBatch = DefaultOpenBatch);
    ~LaneHasher();
    LaneHasher(const LaneHasher &) = delete;
    LaneHasher &operator=(const LaneHasher &) = delete;

    int laneCount() const { return std::get<0>(m_engines).laneCount(); }
    // Files are opened in batches (the system has io_uring and allows it).
    bool opensInBatches() const { return m_opener && m_opener->available(); }
    LaneVariant variant() const { return std::get<0>(m_engines).variant(); }

    // Whether files of kind go faster in lanes of variant than one after
    // another: MD5 always, SHA-256 where its lanes beat the one-stream engine
    // on this processor (with SHA instructions only the AVX-512 ones do);
    // BLAKE3 always: its small files are hashed whole side by side
    // (blake3Many), a file larger than a lane's buffer across cores.
    static bool hasLanes(DigestKind kind, LaneVariant variant);
    // From how many files of kind at once those lanes beat hashing them one
    // after another with the one-stream engine; 0 never (see hasLanes).
    static int lanesPayFrom(DigestKind kind, LaneVariant variant);

    // Asks next() for a file whenever a lane is free; next() fills in the job
    // and returns true, or returns false when it has none now. Each file's
    // result goes to finished() as soon as the file has ended, in whatever
    // order the files end. Returns once next() has nothing and every lane
    // has ended. Never throws.
    using Next = std::function<bool(LaneJob &job)>;
    using Finished = std::function<void(void *tag, FileHashResult &&result)>;
    // tick, when given, is called after every step of the lanes (a chunk or
    // less of each file), so that the caller can look at the time.
    // Every file of one run is hashed in kind (one that hasLanes).
    void run(const Next &next, const Finished &finished, const std::function<void()> &tick = {},
             DigestKind kind = Md5Kind);

private:
    struct Lane {
        LaneJob job;
        int fd = -1;
        qint64 size = 0;
        qint64 total = 0;       // bytes read from the file
        std::size_t filled = 0; // bytes in the buffer
        std::size_t used = 0;   // bytes of the buffer absorbed
        bool atEnd = false;     // every byte of the file is in the buffer
        bool busy = false;
    };

    // BLAKE3's run: each lane holds a whole small file, and the full lanes
    // are hashed together; a larger file is hashed alone.
    void runBlake3(const Next &next, const Finished &finished, const std::function<void()> &tick);
    // Reads more of the lane's file behind what it holds. False when the
    // file's run has ended (its result delivered).
    bool readWhole(Lane &lane, int index, const Finished &finished);
    // A BLAKE3 file too large for a lane, from its start to its end.
    void hashBlake3Alone(Lane &lane, int index, const Finished &finished,
                         const std::function<void()> &tick);

    // Gives a free lane its next file. False when there is none now: next()
    // has none, or the process has no descriptor to spare while other
    // lanes hold some (they free theirs as they end).
    bool startLane(Lane &lane, int index, const Next &next, const Finished &finished);
    // The next file opened in a batch, with what was read ahead of it; asks
    // next() for a new batch, as large as the free descriptors allow, when
    // the last one is used up. False when there is none now.
    bool takeOpened(const Next &next, LaneJob &job, BatchOpener::Opened &opened);
    // Opens again a file that found no descriptor, once what waits to be
    // closed is closed. While other lanes hold files it keeps the job for
    // later (false); with none, it waits for a descriptor. True when the
    // file is open or its run has ended.
    bool reopen(LaneJob &job, BatchOpener::Opened &opened, const Finished &finished);
    int busyLanes() const;
    // Puts what was read ahead of a lane's file into its buffer. False when
    // that ended the file's run (a failed read, a cancel).
    bool takeReadAhead(Lane &lane, int index, const BatchOpener::Opened &opened,
                       const Finished &finished);
    // Reads the lane's next m_refill bytes behind what it has not absorbed. False
    // when the file's run has ended (its result delivered).
    bool refill(Lane &lane, int index, const Finished &finished);
    // refill() in two halves, so that the reads of several lanes can be in
    // flight together: the room for the chunk, and what it brought (n
    // bytes, or -1 with error).
    BatchOpener::ChunkRead roomForChunk(Lane &lane, int index);
    bool tookChunk(Lane &lane, long n, int error, const Finished &finished);
    void endLane(Lane &lane, const Finished &finished, FileHashResult &&result);
    // Ends every file in hand, in the lanes or opened in a batch, with text.
    void endEverything(const Finished &finished, const QString &text);
    void finishLane(Lane &lane, int index, const Finished &finished);
    // The last busy lane goes on with the one-stream engine to its end.
    void finishAlone(Lane &lane, int index, const Finished &finished,
                     const std::function<void()> &tick);

    // The last few busy MD5 lanes, where Md5LaneTraits::interleaveBeatsLanes
    // says so, go on together through the interleaved engine, each read in
    // turn; a file that ends drops out and the others go on.
    void finishTogether(const int *indices, int count, const Finished &finished,
                        const std::function<void()> &tick);

    // Moves the busy MD5 lanes at or above width (at most width lanes are
    // busy) into the free ones below it, their unabsorbed bytes with them.
    void gatherLanes(int width);

    // Calls f with the engine of this run's algorithm.
    template <class F> void withRunLanes(F &&f) { withLanesOf(m_algorithm, m_engines, f); }

    AllLanes m_engines;                                 // one engine per algorithm with lanes
    DigestAlgorithm m_algorithm = DigestAlgorithm::Md5; // this run's files' algorithm
    std::size_t m_chunk;
    std::size_t m_refill; // bytes asked by each later read of a file
    // A first chunk and the bytes of a block left over: what BLAKE3 holds of
    // a small file in a lane (the buffers are larger, for the later reads).
    std::size_t firstChunkRoom() const { return m_chunk + 64; }
    LaneBuffers m_buffers;
    std::array<Lane, MaxLanes> m_lanes;
    std::unique_ptr<BatchOpener> m_opener;
    std::vector<LaneJob> m_batchJobs;
    std::vector<QByteArray> m_batchPaths;
    std::vector<BatchOpener::Opened> m_batchOpened;
    std::size_t m_batchNext = 0;
    DescriptorBudget m_budget;
    // A file that found no descriptor, to open once a lane has let one go.
    std::optional<LaneJob> m_held;
    // A lane was left free this step for want of a descriptor.
    bool m_deferred = false;
    // The lanes whose chunks are read together this step.
    std::vector<int> m_refills;
    std::vector<BatchOpener::ChunkRead> m_chunkReads;
};

/*
 * Feeds many files at once through a multi-lane digest engine, one file to a lane, and delivers a
 * result for each file as it ends. run() repeats one step: free lanes take files, lanes short of a
 * 64-byte block read more, and then the busy lanes absorb the same number of blocks together. When
 * no file waits, the last file, or the last few MD5 ones, leave the lanes for an engine that suits
 * so few. A file in hand is in a lane, in the untaken rest of a batch, or in m_held; error
 * handling has to cover all three. BLAKE3 runs branch off at the start of run().
 */
#include "hashing/lanehasher.h"

#include "hashing/blake3threads.h"

#include <QCoreApplication>

#include "base/filepath.h"
#include "base/sysfile.h"
#include "md5.h"
#include "md5multi.h"
#include "sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>

#include <unistd.h>

namespace {

// MD5 and SHA-256 both consume messages in blocks of 64 bytes. Lanes absorb whole blocks only, so
// the 0 to 63 bytes after a file's last whole block go to the engine's finish step.
constexpr std::size_t Block = 64;

} // namespace

// The chunk is rounded down to whole blocks, but never below one: 1000 becomes 960 and 10 becomes
// 64. The default 65536 stays, which makes m_refill 262144 and each lane's buffer 262208 bytes.
// m_chunk, m_refill and m_buffers are each computed from the one before, so their declaration
// order in the class matters.
LaneHasher::LaneHasher(LaneVariant variant, std::size_t chunk, int openBatch)
    : m_engines(makeAllLanes(variant)), m_chunk(std::max(Block, chunk / Block * Block)),
      m_refill(m_chunk * RefillChunks),
      // Room for the bytes of a block that a read left over, ahead of the next read.
      m_buffers(MaxLanes, m_refill + Block) {
    if (openBatch > 0) {
        m_opener = std::make_unique<BatchOpener>(m_chunk, openBatch);
        // A null m_opener is what the other methods take as the sign to open files one at a time
        // and close them directly.
        if (!m_opener->available())
            m_opener.reset();
    }
}

LaneHasher::~LaneHasher() {
    for (Lane &lane : m_lanes) {
        if (lane.busy)
            ::close(lane.fd);
    }
    // Files opened in a batch that no lane took (a run that stopped early).
    for (std::size_t i = m_batchNext; i < m_batchOpened.size(); ++i) {
        // A file whose open failed has a negative descriptor here and needs no close.
        if (m_batchOpened[i].fd >= 0)
            ::close(m_batchOpened[i].fd);
    }
}

int LaneHasher::busyLanes() const {
    int busy = 0;
    for (int i = 0; i < laneCount(); ++i)
        busy += m_lanes[static_cast<std::size_t>(i)].busy ? 1 : 0;
    return busy;
}

// m_batchJobs and m_batchOpened run in parallel, and m_batchNext is the first entry not yet taken
// in both. A new batch is asked for only when that index reaches the end. With a batch size of 32
// but room for 5 descriptors, at most 5 jobs are drawn from next(), so none is taken that the
// budget has no room for.
bool LaneHasher::takeOpened(const Next &next, LaneJob &job, BatchOpener::Opened &opened) {
    if (m_batchNext == m_batchOpened.size()) {
        int room = m_budget.room(m_opener->batch());
        if (room == 0) {
            // Lanes that end give theirs back; with none busy, one more
            // file is always tried.
            if (busyLanes() > 0) {
                m_deferred = true;
                return false;
            }
            room = 1;
        }
        m_batchJobs.clear();
        m_batchPaths.clear();
        LaneJob asked;
        while (static_cast<int>(m_batchJobs.size()) < room && next(asked)) {
            m_batchPaths.push_back(asked.path);
            m_batchJobs.push_back(std::move(asked));
            // A move leaves the raw pointers in the job as they were. Without this reset, the next
            // job would start with the last one's tag and cancel flag wherever next() leaves them
            // unset.
            asked = LaneJob();
        }
        m_batchNext = 0;
        // Emptied along with the index even when no job came, so that the next call finds 0 == 0
        // and asks next() again.
        m_batchOpened.clear();
        if (m_batchJobs.empty())
            return false;
        m_opener->open(m_batchPaths, m_batchOpened);
    }
    job = std::move(m_batchJobs[m_batchNext]);
    opened = std::move(m_batchOpened[m_batchNext]);
    // From here the descriptor belongs to the caller. Advancing the index takes the entry out of
    // the range that endEverything() and the destructor close.
    ++m_batchNext;
    return true;
}

// A true return covers three cases for startLane() to tell apart: the file is open, it failed with
// opened.failed set, or it was canceled and its result has already gone out.
bool LaneHasher::reopen(LaneJob &job, BatchOpener::Opened &opened, const Finished &finished) {
    if (m_opener)
        m_opener->flush();
    DescriptorWait wait;
    for (;;) {
        opened = BatchOpener::Opened();
        const int error = FileHasher::openOnce(job.path, opened.fd, opened.size, opened.failed);
        if (!descriptors::exhausted(error))
            return true;
        if (busyLanes() > 0) {
            // Waiting here would stall the very lanes whose ending frees a descriptor, so the job
            // is parked instead. startLane() looks at m_held before it asks for any new file.
            m_held = std::move(job);
            return false;
        }
        if (job.control.canceled()) {
            finished(job.tag, FileHashResult::canceled());
            // Clearing the failure keeps startLane() from delivering a second result for the same
            // file.
            opened.failed = {};
            return true;
        }
        if (!wait.wait())
            return true; // given up: the open's own failure
    }
}

bool LaneHasher::hasLanes(DigestKind kind, LaneVariant variant) {
    if (kind == DigestKind::of(DigestAlgorithm::Blake3))
        return true;
    return lanesBeatOneStream(kind, variant);
}

int LaneHasher::lanesPayFrom(DigestKind kind, LaneVariant variant) {
    // Two BLAKE3 files already share the batch opener and the lanes' pass.
    if (kind == DigestKind::of(DigestAlgorithm::Blake3))
        return 2;
    // The leading colons reach the free function; without them the name would find this member and
    // call itself without end.
    return ::lanesPayFrom(kind, variant);
}

void LaneHasher::run(const Next &next, const Finished &finished, const std::function<void()> &tick,
                     DigestKind kind) {
    // Set before any use of an engine, because withRunLanes() picks the engine by it.
    m_algorithm = kind.algorithm;
    if (kind == DigestKind::of(DigestAlgorithm::Blake3)) {
        runBlake3(next, finished, tick);
        return;
    }
    try {
        int lanes = 0;
        // The count comes from this run's engine, whereas laneCount() asks the first engine in the
        // tuple.
        withRunLanes([&](auto &engine) { lanes = engine.laneCount(); });
        for (;;) {
            // Every lane either holds a whole block to absorb, or is free
            // because no file is waiting.
            bool noMore = false;
            // Cleared at each step so that only a shortage met in this step counts. Left set, it
            // would keep the loop below spinning once the lanes were empty and next() had no more
            // files.
            m_deferred = false;
            // Through the ring, the lanes that need a chunk read it
            // together, all in flight at once (a cold disk serves many
            // reads at once about as fast as one); then those that ended
            // take their next files and, if need be, read again.
            const bool together = m_opener && m_opener->available();
            // Each round leaves a lane with a whole block ready, listed for a read, or free. The
            // rounds go on until no lane is listed, since a read can be short, end its file or
            // fail, and the lane then needs another look.
            for (;;) {
                m_refills.clear();
                for (int i = 0; i < lanes; ++i) {
                    Lane &lane = m_lanes[static_cast<std::size_t>(i)];
                    for (;;) {
                        // Once one lane gets no file, the other free lanes do not ask again in
                        // this step. The flag starts afresh with the next step, so next() may
                        // still offer files later, and it is also true when descriptors rather
                        // than files ran out.
                        if (!lane.busy && (noMore || !startLane(lane, i, next, finished))) {
                            noMore = true;
                            break;
                        }
                        if (lane.filled - lane.used >= Block)
                            break;
                        if (lane.atEnd) {
                            // Fewer than 64 bytes are left and no more will come. The lane is free
                            // afterwards, and the loop goes round to give it another file.
                            finishLane(lane, i, finished);
                        } else if (together) {
                            m_refills.push_back(i);
                            break;
                        } else {
                            // The result can be ignored: if the read ended the run, the lane is no
                            // longer busy and the next pass starts a new file in it.
                            refill(lane, i, finished);
                        }
                    }
                }
                if (m_refills.empty())
                    break;
                m_chunkReads.clear();
                for (const int i : m_refills)
                    m_chunkReads.push_back(roomForChunk(m_lanes[static_cast<std::size_t>(i)], i));
                m_opener->readChunks(m_chunkReads);
                for (std::size_t k = 0; k < m_refills.size(); ++k) {
                    const BatchOpener::ChunkRead &read = m_chunkReads[k];
                    // Entry k of m_chunkReads belongs to lane m_refills[k]; both lists were built
                    // in the same order.
                    tookChunk(m_lanes[static_cast<std::size_t>(m_refills[k])], read.result,
                              read.error, finished);
                }
            }
            int busy = 0;
            int last = -1;
            for (int i = 0; i < lanes; ++i) {
                if (m_lanes[static_cast<std::size_t>(i)].busy) {
                    ++busy;
                    last = i;
                }
            }
            // Files put off for want of a descriptor go on now that every
            // lane has let its file go.
            if (busy == 0 && (m_deferred || m_held))
                continue;
            if (busy == 0) {
                if (m_opener)
                    m_opener->flush();
                return;
            }
            if (busy == 1 && noMore) {
                // The lane's file runs to its end before next() is asked again. The loop then goes
                // on rather than returning, because the descriptor it freed may let a deferred or
                // held file open.
                finishAlone(m_lanes[static_cast<std::size_t>(last)], last, finished, tick);
                continue;
            }
            if (noMore && m_algorithm == DigestAlgorithm::Md5 &&
                Md5LaneTraits::interleaveBeatsLanes(variant(), busy)) {
                // The busy lanes need not be adjacent, so their indices are collected. If more
                // were busy than the array holds, the rest would stay in their lanes for the
                // following steps.
                int indices[MD5MultiMax];
                int count = 0;
                for (int i = 0; i < lanes && count < MD5MultiMax; ++i) {
                    if (m_lanes[static_cast<std::size_t>(i)].busy)
                        indices[count++] = i;
                }
                finishTogether(indices, count, finished, tick);
                continue;
            }

            // With no file waiting, a few busy lanes left among the high ones
            // are gathered into the low ones, which a narrow kernel serves.
            if (noMore && m_algorithm == DigestAlgorithm::Md5 && busy <= 8 &&
                last >= (busy <= 4 ? 4 : 8) && Md5LaneTraits::narrowLanes(variant()))
                gatherLanes(busy <= 4 ? 4 : 8);

            // The lanes advance in lockstep, so the one with the fewest whole blocks sets the
            // step: with 1024, 10 and 1024 blocks held, all three absorb 10 and move on by 640
            // bytes. The filling above leaves each busy lane at least one block, so a step always
            // makes progress. Idle lanes keep a null data pointer.
            std::size_t blocks = SIZE_MAX;
            const unsigned char *data[MaxLanes] = {};
            for (int i = 0; i < lanes; ++i) {
                const Lane &lane = m_lanes[static_cast<std::size_t>(i)];
                if (!lane.busy)
                    continue;
                data[i] = m_buffers.lane(i) + lane.used;
                blocks = std::min(blocks, (lane.filled - lane.used) / Block);
            }
            withRunLanes([&](auto &engine) { engine.absorb(data, blocks); });
            for (Lane &lane : m_lanes) {
                if (lane.busy)
                    lane.used += blocks * Block;
            }
            if (tick)
                tick();
        }
    } catch (const std::exception &e) {
        // Whatever went wrong ends the files in hand with an error text; it
        // must never take the caller's thread down.
        endEverything(finished, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        endEverything(finished, QCoreApplication::translate("FileHasher", "Unknown error"));
    }
    // Closes handed to the opener may still be waiting, also after an error.
    if (m_opener)
        m_opener->flush();
}

// With lanes 2, 9 and 14 busy, the width is 4: lane 2 stays, 9 moves to 0 and 14 to 1. The search
// for a free lane only goes upward and stops below width, because no more than width lanes are
// busy.
void LaneHasher::gatherLanes(int width) {
    auto &engine = std::get<MD5Lanes>(m_engines);
    int to = 0;
    for (int from = width; from < laneCount(); ++from) {
        Lane &lane = m_lanes[static_cast<std::size_t>(from)];
        if (!lane.busy)
            continue;
        while (m_lanes[static_cast<std::size_t>(to)].busy)
            ++to;
        const std::size_t left = lane.filled - lane.used;
        std::memcpy(m_buffers.lane(to), m_buffers.lane(from) + lane.used, left);
        // The digest state has to travel with the unabsorbed bytes; either one alone would give a
        // wrong digest.
        engine.moveLane(from, to);
        Lane &target = m_lanes[static_cast<std::size_t>(to)];
        target = std::move(lane);
        target.used = 0;
        target.filled = left;
        // Moving copies fd and busy, so without this reset two lanes would own one descriptor, and
        // the file would be hashed and closed twice.
        lane = Lane();
    }
}

void LaneHasher::endEverything(const Finished &finished, const QString &text) {
    for (Lane &lane : m_lanes) {
        if (lane.busy)
            endLane(lane, finished, FileHashResult::failedWith(RunFailure::Other, text));
    }
    // The member index itself advances, which leaves nothing for the destructor to close again.
    // Files whose open had failed get this text too.
    for (; m_batchNext < m_batchOpened.size(); ++m_batchNext) {
        if (m_batchOpened[m_batchNext].fd >= 0)
            ::close(m_batchOpened[m_batchNext].fd);
        finished(m_batchJobs[m_batchNext].tag, FileHashResult::failedWith(RunFailure::Other, text));
    }
    if (m_held) {
        finished(m_held->tag, FileHashResult::failedWith(RunFailure::Other, text));
        m_held.reset();
    }
}

bool LaneHasher::startLane(Lane &lane, int index, const Next &next, const Finished &finished) {
    LaneJob job;
    BatchOpener::Opened opened;
    for (;;) {
        // A parked job goes first. Marking it as lacking a descriptor sends it straight to
        // reopen(), which opens it or parks it again.
        if (m_held) {
            job = std::move(*m_held);
            m_held.reset();
            opened = BatchOpener::Opened();
            opened.noDescriptor = true;
        } else if (m_opener) {
            if (!takeOpened(next, job, opened))
                return false;
        } else {
            if (m_budget.room(1) == 0 && busyLanes() > 0) {
                m_deferred = true;
                return false;
            }
            if (!next(job))
                return false;
            opened = BatchOpener::Opened();
            const int error = FileHasher::openOnce(job.path, opened.fd, opened.size, opened.failed);
            opened.noDescriptor = descriptors::exhausted(error);
        }
        if (opened.noDescriptor && !reopen(job, opened, finished))
            return false;
        if (opened.fd < 0) {
            // An empty failure with no descriptor means that reopen() has already reported a
            // cancel. In both cases the loop tries another file for this lane.
            if (opened.failed.failed())
                finished(job.tag, std::move(opened.failed));
            job = LaneJob();
            continue;
        }
        // With the default chunk, a file of 65536 bytes skips these calls and one of 65537 gets
        // them.
        if (opened.size > static_cast<qint64>(m_chunk)) {
            adviseSequential(opened.fd);
            if (m_opener)
                BatchOpener::blockingReads(opened.fd);
        }
        // Clears what the last file left behind; an atEnd still set would end the new file before
        // it was read.
        lane = Lane();
        lane.job = std::move(job);
        job = LaneJob();
        lane.fd = opened.fd;
        lane.size = opened.size;
        lane.busy = true;
        if (lane.job.control.bytesRead)
            lane.job.control.bytesRead->store(0, std::memory_order_relaxed);
        if (lane.job.control.begin)
            lane.job.control.begin(opened.size);
        // Restarts the lane's digest state, which otherwise would continue the previous file's
        // message.
        withRunLanes([&](auto &engine) { engine.begin(index); });
        // Without bytes read ahead the lane starts empty, and run() does the first read. When the
        // bytes read ahead ended the file's run, its result is out and the lane takes another
        // file.
        if (opened.readAhead() && !takeReadAhead(lane, index, opened, finished))
            continue;
        return true;
    }
}

bool LaneHasher::takeReadAhead(Lane &lane, int index, const BatchOpener::Opened &opened,
                               const Finished &finished) {
    // As refill() would have read it.
    if (opened.readError != 0) {
        endLane(lane, finished,
                FileHashResult::failedWith(RunFailure::Read, systemErrorText(opened.readError)));
        return false;
    }
    std::memcpy(m_buffers.lane(index), opened.data, opened.read);
    lane.filled = opened.read;
    lane.total = static_cast<qint64>(opened.read);
    if (lane.job.control.bytesRead)
        lane.job.control.bytesRead->store(lane.total, std::memory_order_relaxed);
    if (lane.job.control.canceled()) {
        endLane(lane, finished, FileHashResult::canceled());
        return false;
    }
    // The read ahead asked for m_chunk bytes, not m_refill, so shortness is measured against that.
    // With the default chunk, a 10000-byte file is known to have ended here, while one of exactly
    // 65536 bytes filled the read and needs a later read of 0 bytes to show its end.
    lane.atEnd = readAtEndOfFile(static_cast<ssize_t>(opened.read), m_chunk, lane.total, lane.size);
    return true;
}

// Called by run() when the lane holds less than one block. At most 63 bytes move to the front and
// m_refill more follow, which fits the buffer's m_refill + 64. When nothing was absorbed, source
// and target are the same bytes, which memmove allows.
BatchOpener::ChunkRead LaneHasher::roomForChunk(Lane &lane, int index) {
    unsigned char *buffer = m_buffers.lane(index);
    const std::size_t left = lane.filled - lane.used;
    std::memmove(buffer, buffer + lane.used, left);
    lane.filled = left;
    lane.used = 0;
    BatchOpener::ChunkRead read;
    read.fd = lane.fd;
    read.buffer = buffer + left;
    read.length = m_refill;
    return read;
}

bool LaneHasher::refill(Lane &lane, int index, const Finished &finished) {
    const BatchOpener::ChunkRead read = roomForChunk(lane, index);
    const ssize_t n = readRetried(read.fd, read.buffer, read.length);
    return tookChunk(lane, static_cast<long>(n), n < 0 ? errno : 0, finished);
}

bool LaneHasher::tookChunk(Lane &lane, long n, int error, const Finished &finished) {
    // A failed read is not the end of the file: the digest of the bytes
    // read so far would be reported as the file's.
    if (n < 0) {
        endLane(lane, finished,
                FileHashResult::failedWith(RunFailure::Read, systemErrorText(error)));
        return false;
    }
    lane.filled += static_cast<std::size_t>(n);
    lane.total += n;
    if (lane.job.control.bytesRead)
        lane.job.control.bytesRead->store(lane.total, std::memory_order_relaxed);
    // Looked at after the count is stored, so a canceled file's progress includes its last chunk.
    if (lane.job.control.canceled()) {
        endLane(lane, finished, FileHashResult::canceled());
        return false;
    }
    // For a 300000-byte file read 262144 bytes at a time, the first read is whole, and the second
    // brings 37856, short and with the total at the size taken at the open, so no further read is
    // made.
    lane.atEnd = readAtEndOfFile(n, m_refill, lane.total, lane.size);
    return true;
}

// Every lane's file ends here, whatever its result. The lane is freed and its descriptor given up
// before finished() is called, so if the callback throws, endEverything() neither reports this
// file twice nor closes it again.
void LaneHasher::endLane(Lane &lane, const Finished &finished, FileHashResult &&result) {
    if (m_opener)
        m_opener->close(lane.fd);
    else
        ::close(lane.fd);
    lane.fd = -1;
    lane.busy = false;
    // Saved first, because clearing the job wipes it.
    void *tag = lane.job.tag;
    lane.job = LaneJob();
    finished(tag, std::move(result));
}

// Run once the file has ended and less than a block remains. A 300000-byte file leaves a tail of
// 32 bytes after 4687 blocks; an empty file leaves 0, and finish() still produces its digest.
void LaneHasher::finishLane(Lane &lane, int index, const Finished &finished) {
    const unsigned char *tail = m_buffers.lane(index) + lane.used;
    const std::size_t tailLength = lane.filled - lane.used;
    withRunLanes([&](auto &engine) {
        using Traits = typename std::decay_t<decltype(engine)>::Traits;
        unsigned char digest[Traits::DigestBytes];
        engine.finish(index, tail, tailLength, digest);
        endLane(lane, finished,
                FileHashResult::digestOf(DigestKind::of(Traits::Algorithm), digest));
    });
}

void LaneHasher::finishAlone(Lane &lane, int index, const Finished &finished,
                             const std::function<void()> &tick) {
    withRunLanes([&](auto &engine) {
        // The one-stream engine goes on from where the lane left the message.
        using Traits = typename std::decay_t<decltype(engine)>::Traits;
        typename Traits::Context context;
        engine.takeContext(index, context);
        unsigned char *buffer = m_buffers.lane(index);
        Traits::update(context, buffer + lane.used, lane.filled - lane.used);
        // The one-stream context keeps any partial block itself, so later reads can start at the
        // front of the buffer with nothing carried over.
        lane.used = lane.filled = 0;
        // Skipped when the lane already holds the end of its file; the digest then follows
        // directly.
        while (!lane.atEnd) {
            const ssize_t n = readRetried(lane.fd, buffer, m_refill);
            if (n < 0) {
                endLane(lane, finished,
                        FileHashResult::failedWith(RunFailure::Read, systemErrorText(errno)));
                // Leaves the lambda, and with it the method: the lane has ended, and no digest may
                // be delivered after the failure.
                return;
            }
            lane.total += n;
            Traits::update(context, buffer, static_cast<std::size_t>(n));
            if (lane.job.control.bytesRead)
                lane.job.control.bytesRead->store(lane.total, std::memory_order_relaxed);
            if (lane.job.control.canceled()) {
                endLane(lane, finished, FileHashResult::canceled());
                return;
            }
            lane.atEnd = readAtEndOfFile(n, m_refill, lane.total, lane.size);
            if (tick)
                tick();
        }
        unsigned char digest[Traits::DigestBytes];
        Traits::final(context, digest);
        endLane(lane, finished,
                FileHashResult::digestOf(DigestKind::of(Traits::Algorithm), digest));
    });
}

void LaneHasher::finishTogether(const int *indices, int count, const Finished &finished,
                                const std::function<void()> &tick) {
    auto &engine = std::get<MD5Lanes>(m_engines);
    TMD5Context contexts[MD5MultiMax];
    int held[MD5MultiMax];
    // The lanes' digest states move into contexts of their own; from here the lanes serve only as
    // buffers and file records.
    for (int j = 0; j < count; ++j) {
        held[j] = indices[j];
        engine.takeContext(held[j], contexts[j]);
    }
    while (count != 0) {
        // Rebuilt each round, because files that drop out shift the contexts after them.
        TMD5Context *group[MD5MultiMax] = {};
        const unsigned char *inputs[MD5MultiMax] = {};
        std::size_t lengths[MD5MultiMax] = {};
        for (int j = 0; j < count; ++j) {
            Lane &lane = m_lanes[static_cast<std::size_t>(held[j])];
            group[j] = &contexts[j];
            inputs[j] = m_buffers.lane(held[j]) + lane.used;
            lengths[j] = lane.filled - lane.used;
            // Emptied so that tookChunk(), which adds to filled, counts the next read from the
            // front of the buffer. The pointers and lengths are already noted, and the update
            // below consumes the bytes before any read overwrites them.
            lane.used = lane.filled = 0;
        }
        MD5UpdateMulti(group, inputs, lengths, count);

        // Each file reads its next chunk; one that has ended, or whose read
        // ended its run, drops out.
        int kept = 0;
        for (int j = 0; j < count; ++j) {
            Lane &lane = m_lanes[static_cast<std::size_t>(held[j])];
            bool goesOn = false;
            // Tested after the update, so the file's last bytes are already in its context. A read
            // of 0 bytes only sets atEnd, and the file is finished one round later with an empty
            // update.
            if (lane.atEnd) {
                unsigned char digest[16];
                MD5Final(digest, contexts[j]);
                endLane(lane, finished, FileHashResult::digestOf(Md5Kind, digest));
            } else {
                const ssize_t n = readRetried(lane.fd, m_buffers.lane(held[j]), m_refill);
                goesOn = tookChunk(lane, static_cast<long>(n), n < 0 ? errno : 0, finished);
            }
            if (goesOn) {
                // Survivors close ranks, lane index and context together: if the middle one of
                // lanes 4, 5 and 6 ends, held becomes 4, 6, and the context of lane 6 moves to
                // slot 1.
                held[kept] = held[j];
                contexts[kept] = contexts[j];
                ++kept;
            }
        }
        count = kept;
        if (tick)
            tick();
    }
}

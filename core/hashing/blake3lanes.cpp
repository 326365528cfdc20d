// BLAKE3's run of the lane hasher. Its tree does not fit the lanes' block
// by block absorb, so a lane holds a whole small file instead, and the full
// lanes are hashed side by side by blake3Many; a file larger than a lane's
// buffer is hashed alone, across cores where it is large.
#include "hashing/lanehasher.h"

#include <QCoreApplication>

#include "base/filepath.h"
#include "base/sysfile.h"
#include "blake3.h"
#include "hashing/blake3threads.h"

#include <cerrno>
#include <exception>

#include <unistd.h>

namespace {

constexpr DigestKind Blake3Kind = DigestKind::of(DigestAlgorithm::Blake3);
// Below this a file is hashed on this thread: waking the pool costs more.
constexpr qint64 SplitFrom = qint64(1) << 20;

} // namespace

bool LaneHasher::readWhole(Lane &lane, int index, const Finished &finished) {
    unsigned char *buffer = m_buffers.lane(index);
    const std::size_t asked = firstChunkRoom() - lane.filled;
    const ssize_t n = readRetried(lane.fd, buffer + lane.filled, asked);
    if (n < 0) {
        endLane(lane, finished,
                FileHashResult::failedWith(RunFailure::Read, systemErrorText(errno)));
        return false;
    }
    lane.filled += std::size_t(n);
    lane.total += n;
    if (lane.job.control.bytesRead)
        lane.job.control.bytesRead->store(lane.total, std::memory_order_relaxed);
    if (lane.job.control.canceled()) {
        endLane(lane, finished, FileHashResult::canceled());
        return false;
    }
    lane.atEnd = readAtEndOfFile(n, asked, lane.total, lane.size);
    return true;
}

void LaneHasher::hashBlake3Alone(Lane &lane, int index, const Finished &finished,
                                 const std::function<void()> &tick) {
    const int cpus = lane.size >= SplitFrom ? allowedCpuCount() : 1;
    if (cpus > 1) {
        if (const Blake3ThreadsLease threads = leaseBlake3Threads(cpus)) {
            // It reads the file from its start, whatever the lane holds.
            endLane(lane, finished,
                    threads.threads->hash(lane.fd, lane.job.control, tick, lane.size));
            return;
        }
    }
    Blake3 hasher(variant());
    unsigned char *buffer = m_buffers.lane(index);
    hasher.update(buffer, lane.filled);
    lane.filled = 0;
    while (!lane.atEnd) {
        const ssize_t n = readRetried(lane.fd, buffer, m_chunk);
        if (n < 0) {
            endLane(lane, finished,
                    FileHashResult::failedWith(RunFailure::Read, systemErrorText(errno)));
            return;
        }
        lane.total += n;
        hasher.update(buffer, std::size_t(n));
        if (lane.job.control.bytesRead)
            lane.job.control.bytesRead->store(lane.total, std::memory_order_relaxed);
        if (lane.job.control.canceled()) {
            endLane(lane, finished, FileHashResult::canceled());
            return;
        }
        lane.atEnd = readAtEndOfFile(n, m_chunk, lane.total, lane.size);
        if (tick)
            tick();
    }
    unsigned char digest[Blake3DigestBytes];
    hasher.finish(digest);
    endLane(lane, finished, FileHashResult::digestOf(Blake3Kind, digest));
}

void LaneHasher::runBlake3(const Next &next, const Finished &finished,
                           const std::function<void()> &tick) {
    try {
        const int lanes = laneCount();
        const std::size_t room = firstChunkRoom();
        for (;;) {
            bool noMore = false;
            m_deferred = false;
            const unsigned char *messages[MaxLanes];
            std::size_t lengths[MaxLanes];
            int whole[MaxLanes];
            int held = 0;
            // Every lane holds a whole file, or is free because none waits.
            for (int i = 0; i < lanes; ++i) {
                Lane &lane = m_lanes[std::size_t(i)];
                for (;;) {
                    if (!lane.busy && (noMore || !startLane(lane, i, next, finished))) {
                        noMore = true;
                        break;
                    }
                    if (lane.atEnd)
                        break;
                    if (lane.size >= qint64(room) || lane.filled == room)
                        hashBlake3Alone(lane, i, finished, tick);
                    else
                        readWhole(lane, i, finished);
                }
                if (lane.busy) {
                    messages[held] = m_buffers.lane(i);
                    lengths[held] = lane.filled;
                    whole[held++] = i;
                }
            }
            if (held == 0) {
                // Files put off for want of a descriptor go on now that
                // every lane has let its file go.
                if (m_deferred || m_held)
                    continue;
                break;
            }
            unsigned char digests[MaxLanes * Blake3DigestBytes];
            blake3Many(messages, lengths, std::size_t(held), digests, variant());
            for (int q = 0; q < held; ++q)
                endLane(m_lanes[std::size_t(whole[q])], finished,
                        FileHashResult::digestOf(Blake3Kind, digests + Blake3DigestBytes * q));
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
    if (m_opener)
        m_opener->flush();
}

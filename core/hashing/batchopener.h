// Opening many files at once. A queue of small files spends most of its time
// entering and leaving the kernel: open, fstat, read and close for every
// file. Through an io_uring, the opens of a whole batch go to the kernel in
// one system call, their status (statx) in another, the first chunks of its
// small files in a third, and the closes ride along with the next batch;
// the later chunks of larger files come through the ring too, those of
// several files at once (readChunks). Where the system has no io_uring (or
// refuses one), available() is false and the caller opens files one by one;
// where it has no statx in the ring, each file is asked with fstat.
//
// Every file gets what FileHasher::openFile would give it: the same flags,
// the same checks, the same failure texts. One thread at a time.
#pragma once

#include "hashing/filehasher.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

class BatchOpener {
public:
    // What became of one path.
    struct Opened {
        int fd = -1; // an open regular file, owned by the caller; -1 when failed
        qint64 size = 0;
        FileHashResult failed;
        // The file's first bytes, read from its start when it is no larger
        // than a chunk; valid until the next open(). Null when nothing was
        // read ahead (a larger file, or pages not in memory): the caller
        // then reads the file from its start itself.
        const unsigned char *data = nullptr;
        std::size_t read = 0;
        int readError = 0; // the read ahead failed with this error
        // The process had no descriptor free: no fault of the file's. The
        // caller closes what it can and opens it again (failed holds the
        // text for when it gives up).
        bool noDescriptor = false;
        bool readAhead() const { return data != nullptr; }
    };

    // At most batch paths per open(); chunk bytes are read ahead at most.
    BatchOpener(std::size_t chunk, int batch);
    // Waits for the closes still on their way.
    ~BatchOpener();
    BatchOpener(const BatchOpener &) = delete;
    BatchOpener &operator=(const BatchOpener &) = delete;

    bool available() const { return m_ring != nullptr; }
    int batch() const { return m_batch; }

    // Opens every path (at most batch()) and reads ahead the small ones;
    // results[i] is for paths[i]. Never throws for a file's failure. The
    // closes that wait go to the kernel ahead of the opens. Should the ring
    // fail, every descriptor it had in hand is closed and the batch is
    // opened one by one.
    void open(const std::vector<QByteArray> &paths, std::vector<Opened> &results);
    // One read of readChunks: up to length bytes into buffer from the
    // file's position. result: the bytes read, or -1 with error set.
    struct ChunkRead {
        int fd = -1;
        unsigned char *buffer = nullptr;
        std::size_t length = 0;
        long result = 0;
        int error = 0;
    };
    // Does every read, all of them in flight together where the ring allows
    // (else one after the other). A file read here must not be open without
    // blocking, or a read of pages not in memory comes back at once and is
    // made again with read(2). Interrupted reads are made again.
    void readChunks(std::vector<ChunkRead> &reads);
    // Lets the reads of an open file wait for the disk (it was opened
    // without blocking, for a FIFO's sake), so that readChunks can keep
    // them in flight.
    static void blockingReads(int fd);

    // Closes an open descriptor with the next batch, or at flush().
    void close(int fd);
    // Closes now what waits for the next batch, so that no file stays open
    // while nothing is hashed (a USB stick could not be unmounted).
    void flush();

private:
    struct Ring;
    // Hands the queued closes to the ring.
    void queueCloses();
    // Submits what is queued and collects completions until awaited opens or
    // reads have come, and with untilClosed every close too. False when the
    // ring failed.
    bool submitAndReap(std::size_t awaited, bool untilClosed);
    // Takes the completions that are there.
    void reap(std::size_t *done);
    // The ring failed: closes every descriptor the opener and this batch
    // hold (opens that came back, files of the batch, closes the kernel did
    // not take) and opens the batch one by one.
    void fail(std::vector<Opened> &results, const std::vector<QByteArray> &paths);
    // fail() once the batch's opens have come back (m_descriptors).
    void failWithOpened(std::vector<Opened> &results, const std::vector<QByteArray> &paths);
    // Closes the ring after a failure outside a batch's opens, with every
    // descriptor of a close it was given or was to be given.
    void dropRing();
    static void openOneByOne(const std::vector<QByteArray> &paths, std::vector<Opened> &results);

    std::size_t m_chunk;
    int m_batch;
    std::unique_ptr<Ring> m_ring;
    std::unique_ptr<unsigned char[]> m_buffers; // batch chunks, one per path
    std::vector<int> m_closing;                 // closes not yet submitted
    std::vector<int> m_descriptors;             // per path of a batch: its open file
};

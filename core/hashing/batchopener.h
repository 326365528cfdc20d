// Opening many files at once. A queue of small files spends most of its time
// entering and leaving the kernel: open, fstat, read and close for every
// file. Through an io_uring, the opens of a whole batch go to the kernel in
// one system call, the first chunks of its small files in another, and the
// closes ride along with the next batch; only the fstat stays one call per
// file. Where the system has no io_uring (or refuses one), available() is
// false and the caller opens files one by one.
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
    static void openOneByOne(const std::vector<QByteArray> &paths, std::vector<Opened> &results);

    std::size_t m_chunk;
    int m_batch;
    std::unique_ptr<Ring> m_ring;
    std::unique_ptr<unsigned char[]> m_buffers; // batch chunks, one per path
    std::vector<int> m_closing;                 // closes not yet submitted
};

// Hashing one file: open, read in blocks into a digest engine, cancel, publish
// progress, and the run's result text. No Qt threads and no widgets, so the
// caller decides which thread runs it and how progress reaches the screen.
#pragma once

#include "base/runresult.h"
#include "digest.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLatin1StringView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// The read step of a run. Tests put a reader in its place that fails part-way
// or acts at a chosen block; the default is read(2).
class BlockReader {
public:
    virtual ~BlockReader() = default;
    // Same contract as read(2): the bytes delivered, 0 at the end of the file,
    // or -1 with errno set.
    virtual ssize_t read(int fd, void *buffer, std::size_t count) = 0;
    // Whether a run may instead read the file at offsets on several threads
    // (a big BLAKE3 file, blake3threads.h): not for readers that script reads.
    virtual bool allowsSplitReads() const { return false; }
    // Called on the run's thread after each part it reads of such a run, as
    // read() would be.
    virtual void afterSplitRead() {}
};

// How a caller on another thread follows and steers a run. Every member is
// optional. Nothing here is waited on by the run except `begin`.
struct FileHashControl {
    // One-way request to stop, read once after every block.
    const std::atomic_bool *cancel = nullptr;
    // Bytes read so far; stored after every block (and 0 before the first
    // read) so that a display can poll it at its own rate.
    std::atomic<qint64> *bytesRead = nullptr;
    // Called once with the file's size after a successful open, before the
    // first read. A run whose file cannot be opened never calls it.
    std::function<void(qint64 size)> begin;

    bool canceled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Where every run ends, on either engine: where md5sum's does, at the file's
// end as the reads find it, whatever size the file had at the open. A read
// that gives no byte is the end. So is a read that gives fewer bytes than
// asked once total has reached the size taken at the open: a regular file
// gives a short read only at its end, and the read of 0 bytes after it would
// cost a system call per small file to say the same. A file that grows while
// it is read is read on (its reads are whole, or total is past the size);
// one that shrinks ends at its new end, at a read of 0 bytes. Taking the
// size at the open as the end would report a digest of neither. A size of 0
// says nothing: procfs and sysfs files report it and give short reads
// mid-file (/proc/cpuinfo a page at a time), so those end at a read of 0.
constexpr bool readAtEndOfFile(ssize_t bytesRead, std::size_t asked, qint64 total,
                               qint64 sizeAtOpen) {
    return bytesRead == 0 || (bytesRead > 0 && static_cast<std::size_t>(bytesRead) < asked &&
                              sizeAtOpen > 0 && total >= sizeAtOpen);
}

struct Blake3ThreadsLease;

// When a BLAKE3 file is split across cores (blake3threads.h).
struct Blake3Split {
    int threads = 0;            // how many hash it, the run's own included; 0: the allowed CPUs
    std::size_t groupBytes = 0; // 0: Blake3FileThreads' default
    qint64 fromBytes = 1 << 20; // files of at least this size at the open
};

class FileHasher {
public:
    // Large enough that the system calls cost little next to the digest,
    // small enough to stay in the core's L2 cache, where the engine reads
    // what the kernel has just copied, and to keep a cancel quick. The
    // engines faster than that copy (CRC32, xxHash) are bound by it and by
    // the call around it: on a cached 4 GiB file 1 MiB reads took a quarter
    // less time than 64 KiB ones, and 2 MiB ones (past L2) more. The slower
    // engines measure alike from 256 KiB to 1 MiB, BLAKE3 a tenth faster.
    static constexpr std::size_t DefaultBlockSize = 1024 * 1024;

    // reader: null for read(2). It must outlive the hasher.
    explicit FileHasher(std::size_t blockSize = DefaultBlockSize, BlockReader *reader = nullptr);
    ~FileHasher();
    FileHasher(const FileHasher &) = delete;
    FileHasher &operator=(const FileHasher &) = delete;

    std::size_t blockSize() const { return m_blockSize; }

    // A big BLAKE3 file is hashed across cores where more than one is
    // allowed (and the reader is read(2)); tests choose the split.
    void setBlake3Split(const Blake3Split &split);

    // Hashes the file at path (the system's bytes). Blocks until the run has ended: at the end of
    // the file, on a cancel, or on a failure. Never throws.
    // The digest is of kind: MD5 unless told.
    FileHashResult hash(const QByteArray &path, const FileHashControl &control = {},
                        DigestKind kind = Md5Kind);

    // Opens path for a run: read-only, denying nobody, a regular file only.
    // On success the caller owns fd (blocking reads) and has the size taken
    // at the open; else `failed` holds the run's result ("Cannot open file").
    // While the process has no descriptor free, it waits for one (until
    // cancel is set, or for DescriptorWait's while): that is no fault of the
    // file's.
    static bool openFile(const QByteArray &path, int &fd, qint64 &size, FileHashResult &failed,
                         const std::atomic_bool *cancel = nullptr);
    // One attempt of openFile, never waiting: 0 when the file is open, else
    // the open's error (also when only the checks after it failed), with
    // `failed` set.
    static int openOnce(const QByteArray &path, int &fd, qint64 &size, FileHashResult &failed);
    // The two halves of openFile, for callers that open many files at once:
    // the result of an open that failed with error (the flags of the open
    // are ReadOpenFlags), and the check of an opened descriptor (which the
    // caller still owns and closes when this fails).
    static FileHashResult openFailure(const QByteArray &path, int error);
    static bool checkOpened(const QByteArray &path, int fd, qint64 &size, FileHashResult &failed);
    // The same check on a status taken otherwise (statx through a ring):
    // statusError is the error of taking it, or 0 with mode and fileSize.
    static bool checkStatus(const QByteArray &path, int statusError, unsigned mode, qint64 fileSize,
                            qint64 &size, FileHashResult &failed);

private:
    FileHashResult run(const QByteArray &path, const FileHashControl &control, DigestKind kind);
    // The pool for a BLAKE3 file of that size, or null when it is hashed here.
    Blake3ThreadsLease blake3Threads(qint64 size);

    std::size_t m_blockSize;
    BlockReader *m_reader;
    // Allocated by the first run and reused by later ones; never per block.
    std::unique_ptr<unsigned char[]> m_buffer;
    DigestEngine m_engine;
    Blake3Split m_blake3Split;
};

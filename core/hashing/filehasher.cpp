#include "hashing/filehasher.h"

#include <QCoreApplication>

#include "base/filepath.h"
#include "base/sysfile.h"
#include "hashing/blake3threads.h"
#include "hashing/descriptors.h"
#include "md5.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// MD5Update takes a 32-bit length.
constexpr std::size_t MaxBlockSize = std::size_t{1} << 30;

// A large buffer starts on a page boundary, as do the cached pages the kernel
// copies into it; source and destination at the same offset in their pages
// slow that copy (4 KiB aliasing), so reads land a few cache lines in.
constexpr std::size_t BufferSkew = 5 * 64;

class SystemReader final : public BlockReader {
public:
    ssize_t read(int fd, void *buffer, std::size_t count) override {
        return ::read(fd, buffer, count);
    }
    bool allowsSplitReads() const override { return true; }
};

SystemReader systemReader;

FileHashResult failure(const QString &message) {
    return FileHashResult::failedWith(RunFailure::Other, message);
}

QString cannotOpenText(const QByteArray &path, const QString &reason) {
    return QCoreApplication::translate("FileHasher", "Cannot open file \"%1\". %2")
        .arg(pathDisplayText(path), reason);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    // close(2) is not retried on EINTR: on Linux the descriptor is gone anyway.
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

FileHasher::FileHasher(std::size_t blockSize, BlockReader *reader)
    : m_blockSize(std::clamp<std::size_t>(blockSize, 1, MaxBlockSize)),
      m_reader(reader ? reader : &systemReader) {}

FileHasher::~FileHasher() = default;

void FileHasher::setBlake3Split(const Blake3Split &split) {
    m_blake3Split = split;
}

Blake3ThreadsLease FileHasher::blake3Threads(qint64 size) {
    if (size < m_blake3Split.fromBytes || !m_reader->allowsSplitReads())
        return {};
    const int threads = m_blake3Split.threads > 0 ? m_blake3Split.threads : allowedCpuCount();
    if (threads <= 1)
        return {};
    return leaseBlake3Threads(threads, m_blake3Split.groupBytes > 0
                                           ? m_blake3Split.groupBytes
                                           : Blake3FileThreads::DefaultGroupBytes);
}

FileHashResult FileHasher::hash(const QByteArray &path, const FileHashControl &control,
                                DigestKind kind) {
    // Whatever goes wrong inside a run ends that run with an error text; it
    // must never take the caller's thread down.
    try {
        return run(path, control, kind);
    } catch (const std::exception &e) {
        return failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return failure(QCoreApplication::translate("FileHasher", "Unknown error"));
    }
}

FileHashResult FileHasher::openFailure(const QByteArray &path, int error) {
    return FileHashResult::failedWith(RunFailure::Open,
                                      cannotOpenText(path, systemErrorText(error)));
}

bool FileHasher::checkOpened(const QByteArray &path, int fd, qint64 &size, FileHashResult &failed) {
    struct stat status {};
    const int error = ::fstat(fd, &status) != 0 ? errno : 0;
    return checkStatus(path, error, status.st_mode, status.st_size, size, failed);
}

bool FileHasher::checkStatus(const QByteArray &path, int statusError, unsigned mode,
                             qint64 fileSize, qint64 &size, FileHashResult &failed) {
    // Only a regular file has an end that a run can rely on: a FIFO or a
    // device such as /dev/zero could keep it going forever.
    QString reason;
    if (statusError != 0)
        reason = systemErrorText(statusError);
    else if (S_ISDIR(mode))
        reason = systemErrorText(EISDIR);
    else if (!S_ISREG(mode))
        reason = QCoreApplication::translate("FileHasher", "Not a regular file");
    if (!reason.isEmpty()) {
        failed = FileHashResult::failedWith(RunFailure::Open, cannotOpenText(path, reason));
        return false;
    }
    size = fileSize;
    return true;
}

int FileHasher::openOnce(const QByteArray &path, int &fd, qint64 &size, FileHashResult &failed) {
    fd = -1;
    // The system would stop at an embedded zero and open another file.
    if (path.contains('\0')) {
        failed = openFailure(path, ENOENT);
        return ENOENT;
    }
    // Not blocking, so that a FIFO without a writer cannot hold the run at
    // the open; plain open(2) denies nobody else reading or writing.
    // O_NONBLOCK stays: it has no effect on a regular file's reads, and a
    // system call per file is worth saving in a queue of small files.
    const int opened = openForReading(path);
    if (opened < 0) {
        const int error = errno;
        failed = openFailure(path, error);
        return error;
    }
    Descriptor file(opened);
    if (!checkOpened(path, opened, size, failed))
        return EINVAL;
    fd = file.release();
    return 0;
}

bool FileHasher::openFile(const QByteArray &path, int &fd, qint64 &size, FileHashResult &failed,
                          const std::atomic_bool *cancel) {
    DescriptorWait wait;
    for (;;) {
        const int error = openOnce(path, fd, size, failed);
        if (error == 0)
            return true;
        if (!descriptors::exhausted(error))
            return false;
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            failed = failure(QStringLiteral("User canceled"));
            return false;
        }
        if (!wait.wait())
            return false;
    }
}

FileHashResult FileHasher::run(const QByteArray &path, const FileHashControl &control,
                               DigestKind kind) {
    int fd = -1;
    qint64 size = 0;
    FileHashResult failed;
    if (!openFile(path, fd, size, failed, control.cancel))
        return failed;
    const Descriptor file(fd);

    if (size > static_cast<qint64>(m_blockSize))
        adviseSequential(fd);

    if (kind.algorithm == DigestAlgorithm::Blake3 && kind.bytes == Blake3DigestBytes) {
        if (const Blake3ThreadsLease threads = blake3Threads(size)) {
            if (control.bytesRead)
                control.bytesRead->store(0, std::memory_order_relaxed);
            if (control.begin)
                control.begin(size);
            return threads.threads->hash(
                fd, control, [this] { m_reader->afterSplitRead(); }, size);
        }
    }

    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<unsigned char[]>(m_blockSize + BufferSkew);
    unsigned char *const buffer = m_buffer.get() + BufferSkew;

    if (control.bytesRead)
        control.bytesRead->store(0, std::memory_order_relaxed);
    if (control.begin)
        control.begin(size);

    m_engine.begin(kind);
    qint64 total = 0;
    for (;;) {
        ssize_t n;
        do {
            n = m_reader->read(fd, buffer, m_blockSize);
        } while (n < 0 && errno == EINTR);
        // A failed read is not the end of the file: the digest of the bytes
        // read so far would be reported as the file's.
        if (n < 0)
            return FileHashResult::failedWith(RunFailure::Read, systemErrorText(errno));

        total += n;
        m_engine.update(buffer, static_cast<std::size_t>(n));
        if (control.bytesRead)
            control.bytesRead->store(total, std::memory_order_relaxed);

        // The cancel comes first, so that one arriving with the last block
        // still cancels the run.
        if (control.canceled())
            return FileHashResult::canceled();
        if (readAtEndOfFile(n, m_blockSize, total, size))
            break;
    }

    unsigned char digest[MaxDigestBytes];
    m_engine.finish(digest);
    return FileHashResult::digestOf(kind, digest);
}

/*
 * Looks up, opens and reads files through POSIX and Linux calls, keeping no state of its own.
 * Opening and both kinds of read repeat a call that a signal interrupted, so callers see only
 * lasting errors in errno.
 */
#include "base/sysfile.h"

#include <algorithm>
#include <cerrno>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

FileStatus fileStatus(const QByteArray &path, bool followLinks) {
    FileStatus status;
    struct stat info {};
    // Only lstat can report a link, so the S_ISLNK case below is reached only when followLinks is
    // false.
    if ((followLinks ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0) {
        status.error = errno;
        return status;
    }
    status.size = info.st_size;
    status.type = S_ISREG(info.st_mode)   ? FileType::Regular
                  : S_ISDIR(info.st_mode) ? FileType::Folder
                  : S_ISLNK(info.st_mode) ? FileType::Link
                                          : FileType::Other;
    return status;
}

int openForReading(const QByteArray &path) {
    int fd;
    do {
        fd = ::open(path.constData(), ReadOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void adviseSequential(int fd) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // failure is harmless
}

qint64 readRetried(int fd, void *buffer, qint64 count) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, std::size_t(count));
    } while (n < 0 && errno == EINTR);
    return n;
}

qint64 readAt(int fd, void *buffer, qint64 count, qint64 offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, std::size_t(count), off_t(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

int allowedCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call also fails when the kernel's CPU mask does not fit in cpu_set_t; the answer is then
    // 1.
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(CPU_COUNT(&set), 1);
}

// Two failed stamps compare equal, so a caller must check known before taking equality to mean an
// unchanged file.
FileStamp fileStamp(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {};
    return {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

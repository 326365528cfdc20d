#include "base/sysfile.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

FileStatus fileStatus(const QByteArray &path, bool followLinks) {
    FileStatus status;
    struct stat info {};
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

FileStamp fileStamp(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {};
    return {true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

#include "instancelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `path` as the user's private folder, creating it if missing. Only a
// real folder of ours that nobody else can enter is accepted: anyone who
// could write there could take the lock, or later the hand-off socket, from
// us. Returns a descriptor of the folder, or -1.
int openPrivateFolder(const QByteArray &path) {
    bool created = false;
    if (::mkdir(path.constData(), 0700) == 0)
        created = true;
    else if (errno != EEXIST)
        return -1;

    // O_NOFOLLOW refuses a symbolic link; checking the opened descriptor
    // leaves no gap between the check and the use.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    bool accepted = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (accepted && (info.st_mode & 0777) != 0700) {
        // A folder we made ourselves may be tightened; one we found is refused.
        accepted = created && ::fchmod(fd, 0700) == 0;
    }
    if (!accepted) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

InstanceLock::~InstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::tryAcquire(const QString &runtimeFolder) {
    if (m_fd >= 0)
        return true;
    m_folder.clear();
    if (runtimeFolder.isEmpty())
        return true;

    const QString folderPath = runtimeFolder + u'/' + folderName();
    const int folderFd = openPrivateFolder(QFile::encodeName(folderPath));
    if (folderFd < 0)
        return true;
    m_folder = folderPath;

    const int fd = ::openat(folderFd, QFile::encodeName(lockFileName()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(folderFd);
    if (fd < 0)
        return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return true;
    }

    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_fd = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    // Any other failure is not ours to report: we run as the first instance.
    return error != EWOULDBLOCK;
}

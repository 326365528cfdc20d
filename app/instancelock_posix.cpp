#include "instancelock.h"

#include "base/filepath.h"
#include "base/logging.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString modeText(mode_t mode) {
    return u"0"_s + QString::number(mode & 07777, 8);
}

// Why a path that could not be opened as a folder was refused.
QString whyNotFolder(const QByteArray &path, int error) {
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return u"it is a symbolic link"_s;
        if (!S_ISDIR(info.st_mode))
            return u"it is not a folder"_s;
    }
    return systemErrorText(error);
}

// Opens `path` as the user's private folder, creating it if missing. Only a
// real folder of ours that nobody else can write into is accepted: anyone
// who could write there could take the lock, or later the hand-off socket,
// from us. One that others may only read or enter is closed to them. Returns
// a descriptor of the folder, or -1 with the reason in `why`.
int openPrivateFolder(const QByteArray &path, QString &why) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        why = u"it cannot be made: %1"_s.arg(systemErrorText(errno));
        return -1;
    }
    // O_NOFOLLOW refuses a symbolic link; checking the opened descriptor
    // leaves no gap between the check and the use.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = whyNotFolder(path, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = systemErrorText(errno);
    } else if (info.st_uid != ::geteuid()) {
        why = u"it belongs to another user"_s;
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // Whatever others may have put there already cannot be trusted.
        why = u"others can write into it (mode %1)"_s.arg(modeText(info.st_mode));
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        why = u"its mode %1 cannot be set to 0700: %2"_s.arg(modeText(info.st_mode),
                                                             systemErrorText(errno));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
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
    m_whyAlone.clear();
    const auto alone = [this](const QString &why) {
        m_whyAlone = why;
        qCWarning(lcInstance).noquote() << u"%1; this window runs alone: later launches will not "
                                           u"reach it and open windows of their own"_s.arg(why);
        return true;
    };
    if (runtimeFolder.isEmpty())
        return alone(u"there is no runtime folder for the single-instance lock"_s);

    const QString folderPath = runtimeFolder + u'/' + folderName();
    QString why;
    const int folderFd = openPrivateFolder(QFile::encodeName(folderPath), why);
    if (folderFd < 0)
        return alone(u"the folder %1 is refused: %2"_s.arg(folderPath, why));
    m_folder = folderPath;

    const QString lockPath = folderPath + u'/' + lockFileName();
    const int fd = ::openat(folderFd, QFile::encodeName(lockFileName()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int openError = errno;
    ::close(folderFd);
    if (fd < 0)
        return alone(u"the lock %1 cannot be opened: %2"_s.arg(
            lockPath,
            openError == ELOOP ? u"it is a symbolic link"_s : systemErrorText(openError)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return alone(u"the lock %1 is not a file of this user"_s.arg(lockPath));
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
    if (error == EWOULDBLOCK)
        return false;
    return alone(u"the lock %1 cannot be taken: %2"_s.arg(lockPath, systemErrorText(error)));
}

bool InstanceLock::keepAcrossExec() {
    if (m_fd < 0)
        return false;
    const int flags = ::fcntl(m_fd, F_GETFD);
    if (flags < 0 || ::fcntl(m_fd, F_SETFD, flags & ~FD_CLOEXEC) != 0)
        return false;
    return ::setenv(InheritedVariable, QByteArray::number(m_fd).constData(), 1) == 0;
}

bool InstanceLock::adoptInherited(const QString &runtimeFolder) {
    const QByteArray value = qgetenv(InheritedVariable);
    if (value.isNull())
        return false;
    ::unsetenv(InheritedVariable);
    bool isNumber = false;
    const int fd = value.toInt(&isNumber);
    if (!isNumber || fd < 0 || m_fd >= 0 || runtimeFolder.isEmpty())
        return false;
    const QString folderPath = runtimeFolder + u'/' + folderName();
    QString why;
    const int folderFd = openPrivateFolder(QFile::encodeName(folderPath), why);
    if (folderFd < 0)
        return false;
    struct stat held {};
    struct stat named {};
    const bool same = ::fstatat(folderFd, QFile::encodeName(lockFileName()).constData(), &named,
                                AT_SYMLINK_NOFOLLOW) == 0 &&
                      ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                      held.st_uid == ::geteuid() && held.st_dev == named.st_dev &&
                      held.st_ino == named.st_ino;
    ::close(folderFd);
    // Any other descriptor is left as it is.
    if (!same)
        return false;
    // Nothing this window starts inherits it.
    const int flags = ::fcntl(fd, F_GETFD);
    // Held by this process already, so taking it again cannot fail unless
    // the descriptor is not the one that holds it.
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0 ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_folder = folderPath;
    m_whyAlone.clear();
    return true;
}

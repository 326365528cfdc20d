#include "lists/listfile.h"

#include "base/filepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shownPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString saveListFile(const QByteArray &path, QByteArrayView bytes) {
    const QString shown = shownPath(pathDisplayText(path));
    if (path.isEmpty() || path.contains('\0'))
        return QCoreApplication::translate("ListFile", "Cannot create file \"%1\". %2")
            .arg(shown, systemErrorText(ENOENT));
    // Renaming over a device or a FIFO would replace it (as root even /dev
    // nodes); writing into it is not saving a list either.
    struct stat target {};
    const bool exists = ::stat(path.constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode))
        return QCoreApplication::translate(
                   "ListFile", "Cannot create file \"%1\". It exists and is not a regular file.")
            .arg(shown);

    // Written beside the target under a temporary name and renamed over it
    // only once complete, so that a failure leaves an earlier file as it was.
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QCoreApplication::translate("ListFile", "Cannot create file \"%1\". %2")
            .arg(shown, systemErrorText(errno));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return QCoreApplication::translate("ListFile", "Cannot write file \"%1\". %2")
            .arg(shown, systemErrorText(error));
    };
    // The mode a new file would get, or the one the replaced file had.
    mode_t mode = exists ? (target.st_mode & 07777) : 0666;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    // A short write is retried with the rest: only a write that stores
    // nothing reports the system's reason (a full disk, the size limit).
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return QCoreApplication::translate("ListFile", "Cannot write file \"%1\". %2")
            .arg(shown, systemErrorText(error));
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return QCoreApplication::translate("ListFile", "Cannot create file \"%1\". %2")
            .arg(shown, systemErrorText(error));
    }
    return {};
}

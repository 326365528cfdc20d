#include "lists/listfile.h"

#include "lists/kindprobe.h"

#include "base/filepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString shownPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString readChecksumListFile(const QByteArray &path, const ChecksumEntrySink &take,
                             ChecksumListReport &report) {
    report = {};
    const QString shown = shownPath(pathDisplayText(path));
    const auto tooLarge = [&shown](qint64 size) {
        const QLocale locale;
        return QCoreApplication::translate(
                   "ListFile",
                   "Cannot read file \"%1\". It is too large for a checksum list (%2 bytes; the "
                   "limit is %3).")
            .arg(shown, locale.toString(size), locale.formattedDataSize(ChecksumListSizeLimit, 0));
    };
    // "B2SUMS.sha512" names two kinds: its lines' digests tell which.
    ChecksumListReader reader(take, isBlake2bListOnly(path));
    const std::unique_ptr<char[]> buffer(new char[ChecksumListPieceSize]);
    qint64 total = 0;
    // Without O_NONBLOCK a FIFO would block the window until a writer comes;
    // it, a device or a folder is refused once open, from what was opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QCoreApplication::translate("ListFile", "Cannot open file \"%1\". %2")
            .arg(shown, systemErrorText(errno));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return QCoreApplication::translate("ListFile", "Cannot open file \"%1\". %2")
            .arg(shown, systemErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return QCoreApplication::translate("ListFile",
                                           "Cannot open file \"%1\". Not a regular file")
            .arg(shown);
    if (info.st_size > ChecksumListSizeLimit)
        return tooLarge(info.st_size);
    // A list still being written (say `yes LINE > list`) would otherwise be
    // read for as long as it grows, its entries piling up: it is read no
    // further than its size at open, and refused as soon as its size or time
    // of change moves, since what was read of it is no list anyone made.
    const auto changed = [&shown] {
        return u"Cannot read file \"%1\". It changed while it was read; try again once it is "
               u"complete."_s.arg(shown);
    };
    const qint64 sizeAtOpen = info.st_size;
    const auto stillAsOpened = [fd, &info] {
        struct stat now {};
        return ::fstat(fd, &now) == 0 && now.st_size == info.st_size &&
               now.st_mtim.tv_sec == info.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == info.st_mtim.tv_nsec;
    };
    for (;;) {
        // One byte past the size at open tells growth from the end.
        const qint64 wanted = std::min<qint64>(ChecksumListPieceSize, sizeAtOpen - total + 1);
        const ssize_t n = ::read(fd, buffer.get(), static_cast<size_t>(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QCoreApplication::translate("ListFile", "Cannot read file \"%1\". %2")
                .arg(shown, systemErrorText(errno));
        if (n == 0)
            break;
        total += n;
        if (total > sizeAtOpen || !stillAsOpened())
            return changed();
        // Past a NUL the lines are only counted.
        reader.feed(QByteArrayView(buffer.get(), n));
    }
    if (total < sizeAtOpen)
        return changed();
    reader.finish();
    report = reader.report();
    return {};
}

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

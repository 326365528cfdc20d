#include "lists/listfile.h"

#include "base/filepath.h"
#include "base/sysfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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
    ChecksumListReader reader(take, path);
    const std::unique_ptr<char[]> buffer(new char[ChecksumListPieceSize]);
    qint64 total = 0;
    // Without O_NONBLOCK a FIFO would block the window until a writer comes;
    // it, a device or a folder is refused once open, from what was opened.
    const int fd = openForReading(path);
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
    const FileStamp atOpen = fileStamp(fd);
    const auto stillAsOpened = [fd, &atOpen] {
        const FileStamp now = fileStamp(fd);
        return now.known && now == atOpen;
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

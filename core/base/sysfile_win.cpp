/*
 * Provides the same file calls through the Win32 API, wrapping each opened handle in a C runtime
 * descriptor. openForReading creates that descriptor, and readAt and fileStamp fetch the handle
 * back from it. Paths go through nativePath first, and system errors are translated by
 * errnoOfSystemError so that callers deal only in errno values.
 */
#include "base/sysfile.h"

#include "base/nativepath_win.h"

#include <algorithm>
#include <bit>
#include <cerrno>

#include <io.h>
#include <share.h>
#include <windows.h>

FileStatus fileStatus(const QByteArray &path, bool followLinks) {
    FileStatus status;
    const std::wstring native = nativePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // This call describes a link itself, not its target, which is why reparse points need the
    // second look below.
    if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
        status.error = errnoOfSystemError(GetLastError());
        return status;
    }
    const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (reparse && !followLinks) {
        status.type = FileType::Link;
        return status;
    }
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened here. Without
    // FILE_FLAG_OPEN_REPARSE_POINT the open follows the link.
    if (reparse) {
        // What the link leads to: the attributes of the target, opened.
        const HANDLE file =
            CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            status.error = errnoOfSystemError(GetLastError());
            return status;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        if (!known) {
            status.error = EIO;
            return status;
        }
        // The target's values replace the link's, so the classification below serves both cases.
        data.dwFileAttributes = info.dwFileAttributes;
        data.nFileSizeHigh = info.nFileSizeHigh;
        data.nFileSizeLow = info.nFileSizeLow;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.type = FileType::Folder;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        status.type = FileType::Other;
    } else {
        status.type = FileType::Regular;
        // The high half is widened before the shift, or its bits would be lost: high 1 and low 0
        // give 4,294,967,296 bytes.
        status.size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
    return status;
}

int openForReading(const QByteArray &path) {
    // The open of the original: reading, and denying nobody else reading,
    // writing or deleting the file meanwhile (FILE_SHARE_* all set).
    const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The error is saved first because GetFileAttributesW may overwrite it. Opening a folder
        // this way fails with access denied, and the attributes tell that case apart as EISDIR.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
        errno = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? EISDIR
                    : errnoOfSystemError(error);
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both. On
    // failure the handle is still ours to close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

void adviseSequential(int) {
    // FILE_FLAG_SEQUENTIAL_SCAN at the open says it.
}

// A request is capped at 1 GiB because _read returns an int, so a larger one comes back short and
// the caller has to read on.
qint64 readRetried(int fd, void *buffer, qint64 count) {
    // The C runtime's read has no signals to break it off.
    return ::_read(fd, buffer, unsigned(std::min<qint64>(count, 1 << 30)));
}

qint64 readAt(int fd, void *buffer, qint64 count, qint64 offset) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // The offset travels with the call instead of coming from the current position. An offset of 5
    // GiB splits into high 1 and low 1,073,741,824.
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD read = 0;
    if (!ReadFile(file, buffer, DWORD(std::min<qint64>(count, 1 << 30)), &read, &at)) {
        const DWORD error = GetLastError();
        // With an explicit offset, a read at or past the end fails with this error, so it is
        // turned into the 0 that means end of file.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        errno = errnoOfSystemError(error);
        return -1;
    }
    return read;
}

int allowedCpuCount() {
    DWORD_PTR process = 0, system = 0;
    // The mask can be 0 when the process has threads in several processor groups; 1 is then
    // returned.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return std::popcount(quint64(process));
}

// Seconds count from 1601, the start of Windows file time, so stamps are comparable only with each
// other. 25,000,003 ticks give 2 seconds and 500,000,300 nanoseconds.
FileStamp fileStamp(int fd) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileSizeEx(file, &size))
        return {};
    // 100-nanosecond ticks.
    return {true, size.QuadPart, basic.LastWriteTime.QuadPart / 10000000,
            (basic.LastWriteTime.QuadPart % 10000000) * 100};
}

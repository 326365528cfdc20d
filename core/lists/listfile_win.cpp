/*
 * Writes a list's bytes to disk on Windows and returns an empty string on success, else a
 * translated message for the user. The path is checked first, then the bytes go to a temporary
 * file next to the target, and the target itself is touched in the last step alone.
 */
#include "lists/listfile.h"

#include "base/filepath.h"
#include "base/nativepath_win.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <windows.h>

namespace {

QString shownPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString saveListFile(const QByteArray &path, QByteArrayView bytes) {
    const QString shown = shownPath(pathDisplayText(path));
    // Takes an errno value, so Windows error codes go through errnoOfSystemError first.
    const auto cannot = [&shown](const char *what, int error) {
        return QCoreApplication::translate("ListFile", what).arg(shown, systemErrorText(error));
    };
    // The wide name is passed on as a C string, so an embedded zero would cut it short and name
    // another file.
    if (path.isEmpty() || path.contains('\0'))
        return cannot(QT_TRANSLATE_NOOP("ListFile", "Cannot create file \"%1\". %2"), ENOENT);
    const std::wstring target = nativePath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass for a folder, hence the test of
    // exists first.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return QCoreApplication::translate(
                   "ListFile", "Cannot create file \"%1\". It exists and is not a regular file.")
            .arg(shown);

    // Written beside the target under a name of its own, made whole on the
    // disk (write-through), and only then put in the old file's place, so
    // that a failure leaves an earlier file as it was.
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW refuses a name already taken, and only that error leads to another try. With
    // process 812 and tick count 5000, "a.md5" is first tried as "a.md5.812-5000.tmp".
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount() + attempt) + L".tmp";
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return cannot(QT_TRANSLATE_NOOP("ListFile", "Cannot create file \"%1\". %2"),
                      errnoOfSystemError(GetLastError()));
    // The caller reads GetLastError() before this runs, as closing and deleting may overwrite it.
    const auto fail = [&](DWORD error) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return cannot(QT_TRANSLATE_NOOP("ListFile", "Cannot write file \"%1\". %2"),
                      errnoOfSystemError(error));
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD piece = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr))
            return fail(GetLastError());
        // Without this, a write that succeeds with no bytes would repeat forever.
        if (written == 0)
            return fail(ERROR_DISK_FULL);
        done += written;
    }
    if (!FlushFileBuffers(file))
        return fail(GetLastError());
    // The file was opened with no sharing, so it must be closed before it can be renamed.
    CloseHandle(file);
    // ReplaceFileW keeps the old file's attributes and security; a new name
    // is a plain move. Both are one step on the disk.
    bool placed = false;
    if (exists)
        placed = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // Reached for a new name and also when ReplaceFileW failed, hence MOVEFILE_REPLACE_EXISTING.
    if (!placed)
        placed = MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return cannot(QT_TRANSLATE_NOOP("ListFile", "Cannot create file \"%1\". %2"),
                      errnoOfSystemError(error));
    }
    return {};
}

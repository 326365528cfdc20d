/*
 * Converts between file URLs and carried paths on Windows, and lists folders for the drop walk.
 * enterFolder() reads one folder completely, sorts its names and pushes them as a frame that
 * DropWalker::walk() then consumes. A folder that cannot be searched, or has nothing to offer,
 * pushes no frame, and the walk moves on.
 */
#include "desktop/droplist.h"

#include "base/filepath.h"
#include "base/nativepath_win.h"
#include "base/sysfile.h"

#include <QDir>

#include <algorithm>

#include <windows.h>

QByteArray localPathOfUrl(const QUrl &url) {
    if (!url.isValid() || !url.isLocalFile())
        return {};
    // "file:///C:/x" and "file://server/share/x" alike; the system's
    // separators, every character of the name kept.
    const QString local = QDir::toNativeSeparators(url.toLocalFile());
    // A zero character would end the name early in calls that take zero-ended strings.
    if (local.isEmpty() || local.contains(QChar(0)))
        return {};
    return pathFromText(local);
}

QUrl containingFolderUrl(const QByteArray &path) {
    const QString shown = pathDisplayText(path);
    // Either separator may end the folder part. Without one, cut is -1, the part is empty and the
    // current folder is the answer.
    const qsizetype cut = std::max(shown.lastIndexOf(u'\\'), shown.lastIndexOf(u'/'));
    const QString folder =
        QDir(QDir::current().absoluteFilePath(shown.left(cut + 1))).absolutePath();
    return QUrl::fromLocalFile(folder + u'/');
}

const char DropWalker::folderEnd = '\\';

QByteArray DropWalker::droppedFolder(QByteArray item) {
    while (item.size() > 1 && (item.endsWith('\\') || item.endsWith('/')))
        item.chop(1);
    if (!item.endsWith(':'))
        item.append('\\');
    return item;
}

void DropWalker::enterFolder(const QByteArray &folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = nativePath(folder) + L"*";
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return;
    Frame frame;
    frame.folder = folder;
    // The search call has already filled in the first entry, so the body runs before the next one
    // is fetched.
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        const QByteArray carried = carriedPath(found.cFileName);
        const DWORD attributes = found.dwFileAttributes;
        // A link or junction to a folder is not followed, which keeps loops
        // out; one to a file counts when it leads to a regular file.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                fileStatus(folder + carried).type == FileType::Regular)
                frame.children.push_back(carried);
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The separator tells walk() that this is a folder and takes part in the sort: "a\"
            // comes after "a.txt", because "\" is 0x5C and "." is 0x2E.
            frame.children.push_back(carried + '\\');
        } else if (!(attributes & FILE_ATTRIBUTE_DEVICE)) {
            frame.children.push_back(carried);
        }
    } while (FindNextFileW(search, &found));
    // Closed before the return for an empty folder, so that the handle is not leaked.
    FindClose(search);
    if (frame.children.empty())
        return;
    std::sort(frame.children.begin(), frame.children.end());
    m_stack.push_back(std::move(frame));
}

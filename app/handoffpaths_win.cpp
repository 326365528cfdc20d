// Paths as a later launch hands them over: made whole against its own
// folder by the system's own rule (drive letters, UNC names, "\" and "/").
#include "handoff.h"

#include "base/nativepath_win.h"
#include "base/sysfile.h"

#include <string>

#include <windows.h>

namespace {

std::wstring fullPathOf(const std::wstring &path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

QByteArray currentFolderPath() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return {};
    std::wstring folder(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, folder.data());
    if (written == 0 || written >= length)
        return {};
    return carriedPath(folder.c_str(), written);
}

QByteArray handoffPath(const QByteArray &argument, const QByteArray &currentFolder) {
    if (currentFolder.isEmpty() || argument.isEmpty())
        return argument;
    const std::wstring name = nativePath(argument);
    // "C:\x", "\\server\share\x", "\\?\..." are whole already. "\x" and
    // "C:x" depend on this process's drive and folder: the system resolves
    // them as it would open them.
    const bool whole = name.size() >= 3 && name[1] == L':' && (name[2] == L'\\' || name[2] == L'/');
    const bool unc = name.size() >= 2 && (name[0] == L'\\' || name[0] == L'/') &&
                     (name[1] == L'\\' || name[1] == L'/');
    if (whole || unc)
        return argument;
    if (name.size() >= 2 && name[1] == L':') {
        const std::wstring full = fullPathOf(name);
        return full.empty() ? argument : carriedPath(full.c_str(), qsizetype(full.size()));
    }
    QByteArray joined = currentFolder;
    if (!joined.endsWith('\\') && !joined.endsWith('/'))
        joined += '\\';
    if (argument.startsWith('\\') || argument.startsWith('/'))
        return joined.left(2) + argument; // the current drive's root
    return joined + argument;
}

struct OwnProcessNames::Walker {};

OwnProcessNames::OwnProcessNames() = default;
OwnProcessNames::~OwnProcessNames() = default;

bool OwnProcessNames::operator()(const QByteArray &path, const QByteArray &currentFolder) {
    return namesOwnProcess(path, currentFolder);
}

bool namesOwnProcess(const QByteArray &, const QByteArray &) {
    // No name here means one thing in this process and another elsewhere
    // (there is no /proc/self or /dev/fd).
    return false;
}

QByteArray sharedNameOf(const QByteArray &path) {
    if (!isRegularFile(path))
        return {};
    const std::wstring full = fullPathOf(nativePath(path));
    return full.empty() ? QByteArray() : carriedPath(full.c_str(), qsizetype(full.size()));
}

bool seesSameFiles(qintptr) {
    // One tree of files for every process of a session.
    return true;
}

#include "lists/existingfiles.h"

#include "base/sysfile.h"

namespace {

// What a folder's entry proves about its name.
enum : unsigned char { NotAFile = 0, AFile = 1, AskStat = 2 };

} // namespace

ExistingFileCache::ExistingFileCache(qsizetype entryBudget) : m_budget(entryBudget) {}

bool ExistingFileCache::statFile(const QByteArray &path) {
    ++m_statCalls;
    return isRegularFile(path);
}

bool ExistingFileCache::operator()(const QByteArray &path) {
    // An embedded zero would name another file.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    // A name that is no folder entry of its own ("dir/", "x/.", "x/..").
    if (name.isEmpty() || name == "." || name == "..")
        return statFile(path);

    const QByteArray folderPath = path.left(slash + 1);
    Folder &folder = m_folders[folderPath];
    if (!folder.read && !folder.useStat && ++folder.asked >= ReadAfter)
        readFolder(folderPath, folder);
    if (!folder.read)
        return statFile(path);
    const auto it = folder.names.constFind(name);
    if (it == folder.names.cend())
        return false;
    return *it == AskStat ? statFile(path) : *it == AFile;
}

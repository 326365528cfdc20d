#include "lists/listnames.h"

#include "lists/checksumlist.h"

#include "base/sysfile.h"

bool isExistingFile(const QByteArray &path) {
    // One stat(2) and no allocation: an import tests every name of a list
    // this way, often twice. An embedded zero would name another file.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    return isRegularFile(path);
}

namespace {

// The name as the current folder sees it: unchanged for this process's own
// folder or an absolute name, else joined to the folder given.
QByteArray inCurrentFolder(const QByteArray &name, const QByteArray &currentFolder,
                           PathSyntax syntax) {
    const bool windows = syntax == PathSyntax::Windows;
    const bool absolute =
        name.startsWith(windows ? '\\' : '/') || (windows && name.size() > 1 && name.at(1) == ':');
    if (currentFolder.isEmpty() || name.isEmpty() || absolute)
        return name;
    const char separator = windows ? '\\' : '/';
    QByteArray joined = currentFolder;
    if (!joined.endsWith(separator))
        joined += separator;
    return joined + name;
}

// The name as it is, or the list's folder followed by it, whichever is an
// existing file first; empty when neither is.
QByteArray findListName(const QByteArray &name, const QByteArray &listFolder,
                        const QByteArray &currentFolder, PathSyntax syntax,
                        const FileExistsTest &exists) {
    const QByteArray here = inCurrentFolder(name, currentFolder, syntax);
    if (exists(here))
        return here;
    const QByteArray beside = listFolder + name;
    if (exists(beside))
        return beside;
    return {};
}

QByteArray folderOf(const QByteArray &path, PathSyntax syntax) {
    return path.left(fileNameStart(QByteArrayView(path), syntax));
}

QByteArray resolveName(const QByteArray &name, const QByteArray &listPath,
                       const QByteArray &currentFolder, PathSyntax syntax,
                       const FileExistsTest &exists) {
    const QByteArray listFolder = folderOf(listPath, syntax);
    QByteArray found = findListName(name, listFolder, currentFolder, syntax, exists);
    if (found.isEmpty() && name.startsWith('*'))
        found = findListName(name.mid(1), listFolder, currentFolder, syntax, exists);
    // Not found anywhere: the run reports it missing where it was meant.
    return found.isEmpty() ? inCurrentFolder(name, currentFolder, syntax) : found;
}

} // namespace

QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath, PathSyntax syntax,
                           const FileExistsTest &exists) {
    return resolveName(name, listPath, {}, syntax, exists);
}

QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath) {
    return resolveListName(name, listPath, hostPathSyntax(), isExistingFile);
}

QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            const QByteArray &currentFolder, PathSyntax syntax,
                            const FileExistsTest &exists) {
    if (entry.md5sumName.isEmpty())
        return resolveName(entry.name, listPath, currentFolder, syntax, exists);
    // The name md5sum reads first: where it names a file, that file is the
    // one the line is about, even when the lenient name names another
    // ("f " beside "f", "g" beside "*g"). The lenient name only where md5sum's
    // names nothing, and a name found nowhere is reported as md5sum would.
    const QByteArray listFolder = folderOf(listPath, syntax);
    QByteArray found = findListName(entry.md5sumName, listFolder, currentFolder, syntax, exists);
    if (found.isEmpty() && !entry.name.isEmpty())
        found = findListName(entry.name, listFolder, currentFolder, syntax, exists);
    if (found.isEmpty() && entry.name.startsWith('*'))
        found = findListName(entry.name.mid(1), listFolder, currentFolder, syntax, exists);
    return found.isEmpty() ? inCurrentFolder(entry.md5sumName, currentFolder, syntax) : found;
}

QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            PathSyntax syntax, const FileExistsTest &exists) {
    return resolveListEntry(entry, listPath, {}, syntax, exists);
}

QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath) {
    return resolveListEntry(entry, listPath, hostPathSyntax(), isExistingFile);
}

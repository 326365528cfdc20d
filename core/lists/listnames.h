// Where a list's names lead on this file system: the paths its entries are
// queued under. Apart from the formats, which read names but never look
// them up.
#pragma once

#include "base/pathsyntax.h"

#include <QByteArray>

#include <functional>

struct ChecksumEntry;

// True for an existing file; a folder or a missing name gives false.
bool isExistingFile(const QByteArray &path);

using FileExistsTest = std::function<bool(const QByteArray &)>;

// The path under which a name read from the list at listPath is queued: the
// name itself when it is an existing file (relative names are tried against
// the current folder first), else the list's folder followed by the name when
// that is one. A name that begins with "*" (md5sum's binary mode) and is found
// neither way is tried the same way without its "*". Otherwise the name is
// returned unchanged, so that its run reports the missing file.
QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath, PathSyntax syntax,
                           const FileExistsTest &exists);
QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath);

// The path under which an entry is queued: its md5sum name when that finds a
// file as above, else its name resolved as above when that finds one; found
// nowhere, its md5sum name, as md5sum reports it missing.
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            PathSyntax syntax, const FileExistsTest &exists);
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath);

// The same for a list that another process names: currentFolder stands for
// the current folder (a relative name found there comes back joined to it),
// so that the list means what it means where it was given. An empty folder
// is this process's own.
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            const QByteArray &currentFolder, PathSyntax syntax,
                            const FileExistsTest &exists);

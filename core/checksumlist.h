// Checksum list files (".md5sum"): one line per file, the digest, a blank and
// the file's name. The writer is strict, the reader lenient. Both work on
// bytes: names are UTF-8 bytes, positions are counted in bytes.
#pragma once

#include "pathsyntax.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

struct ChecksumEntry {
    QByteArray digest; // any 32 bytes as they stand in the line
    QByteArray name;   // without leading and trailing bytes 0x00-0x20
    friend bool operator==(const ChecksumEntry &, const ChecksumEntry &) = default;
};

// Digest bytes at the start of every accepted line; a blank follows them.
inline constexpr qsizetype ChecksumDigestLength = 32;

// Every accepted line of a list, in file order. CR LF, a lone CR and a lone
// LF each end a line; a NUL byte ends the text; a UTF-8 byte-order mark at
// the very start is skipped. A line is accepted when its 33rd byte is a
// space or a tab; all other lines are skipped without a word.
QList<ChecksumEntry> readChecksumList(QByteArrayView bytes);

// One line as the writer writes it: digest, one space, name, CR LF.
QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name);
QByteArray writeChecksumList(const QList<ChecksumEntry> &entries);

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

/*
 * Turns the bytes of a checksum list into entries and back, and finds the file a listed name
 * stands for. The reader cuts the text into lines and leaves each to acceptLine, which adds one
 * entry or nothing. The general resolveListName asks about files only through the test it is
 * given; the short one passes isExistingFile.
 */
#include "checksumlist.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <cstring>

namespace {

// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would be
// trimmed off names as blanks.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

void acceptLine(const char *begin, const char *end, QList<ChecksumEntry> &entries) {
    if (end - begin <= ChecksumDigestLength)
        return;
    const char separator = begin[ChecksumDigestLength];
    if (separator != ' ' && separator != '\t')
        return;
    const char *nameBegin = begin + ChecksumDigestLength;
    while (nameBegin < end && isBlank(*nameBegin))
        ++nameBegin;
    const char *nameEnd = end;
    // When only blanks follow the digest, both pointers meet at the end and the entry is added
    // with an empty name.
    while (nameEnd > nameBegin && isBlank(nameEnd[-1]))
        --nameEnd;
    entries.append(
        {QByteArray(begin, ChecksumDigestLength), QByteArray(nameBegin, nameEnd - nameBegin)});
}

} // namespace

QList<ChecksumEntry> readChecksumList(QByteArrayView bytes) {
    QList<ChecksumEntry> entries;
    const char *p = bytes.data();
    qsizetype size = bytes.size();
    if (size <= 0)
        return entries;

    // Editors on Windows like to put a byte-order mark in front; without this
    // the first line would be silently skipped and its file never checked.
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
        size -= 3;
    }
    if (const void *nul = std::memchr(p, 0, static_cast<size_t>(size)))
        size = static_cast<const char *>(nul) - p;

    const char *const end = p + size;
    while (p < end) {
        const char *eol = p;
        while (eol < end && *eol != '\r' && *eol != '\n')
            ++eol;
        acceptLine(p, eol, entries);
        // The last line may lack a line end; leaving here keeps the code below from reading the
        // byte at end.
        if (eol == end)
            break;
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
    return entries;
}

QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name) {
    QByteArray line;
    line.reserve(digest.size() + name.size() + 3);
    line.append(digest).append(' ').append(name).append("\r\n");
    return line;
}

QByteArray writeChecksumList(const QList<ChecksumEntry> &entries) {
    QByteArray text;
    for (const ChecksumEntry &entry : entries)
        text.append(checksumListLine(entry.digest, entry.name));
    return text;
}

bool isExistingFile(const QByteArray &path) {
    // One stat(2) and no allocation: an import tests every name of a list
    // this way, often twice. An embedded zero would name another file.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // stat follows symbolic links, so a link to a regular file passes and a dangling one does not.
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath, PathSyntax syntax,
                           const FileExistsTest &exists) {
    const QByteArray listFolder = listPath.left(fileNameStart(QByteArrayView(listPath), syntax));
    const auto find = [&](const QByteArray &candidate) -> QByteArray {
        if (exists(candidate))
            return candidate;
        const QByteArray beside = listFolder + candidate;
        if (exists(beside))
            return beside;
        return {};
    };

    QByteArray found = find(name);
    // Both places are tried with the star first, so a "*a" beside the list wins over an "a" in the
    // current folder.
    if (found.isEmpty() && name.startsWith('*'))
        found = find(name.mid(1));
    return found.isEmpty() ? name : found;
}

QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath) {
    return resolveListName(name, listPath, hostPathSyntax(), isExistingFile);
}

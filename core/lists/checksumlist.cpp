#include "lists/checksumlist.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isSeparator(char c) {
    return c == ' ' || c == '\t';
}

bool allBlank(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), isBlank);
}

QByteArrayView trimmed(QByteArrayView bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin);
}

// md5sum's escapes; false for any other "\" sequence, as md5sum refuses those.
bool unescape(QByteArrayView escaped, QByteArray &name) {
    name.clear();
    name.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '\\') {
            if (++i == escaped.size())
                return false;
            switch (escaped[i]) {
            case '\\':
                c = '\\';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            default:
                return false;
            }
        }
        name.append(c);
    }
    return true;
}

// Where a tag line's "MD5" stands, past blanks and md5sum's escape mark.
struct TagStart {
    qsizetype at = -1; // -1: no tag line
    bool escaped = false;
};

TagStart tagStart(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    TagStart start;
    if (i < line.size() && line[i] == '\\') {
        start.escaped = true;
        ++i;
    }
    if (!line.sliced(i).startsWith("MD5"))
        return {};
    qsizetype open = i + 3;
    if (open < line.size() && line[open] == ' ')
        ++open;
    if (open >= line.size() || line[open] != '(')
        return {};
    start.at = open + 1;
    return start;
}

enum class LineKind { Blank, Entry, NameTooLong, NotUnderstood };

// "MD5 (name) = digest": the digest is the 32 bytes after the last "=", so
// that the name may hold "=" and parentheses itself.
LineKind readTagLine(QByteArrayView line, ChecksumEntry &entry) {
    const TagStart start = tagStart(line);
    if (start.at < 0)
        return LineKind::NotUnderstood;
    qsizetype end = line.size();
    while (end > start.at && isBlank(line[end - 1]))
        --end;
    const qsizetype equals = line.sliced(start.at, end - start.at).lastIndexOf('=');
    if (equals < 0)
        return LineKind::NotUnderstood;
    qsizetype digestAt = start.at + equals + 1;
    while (digestAt < end && isBlank(line[digestAt]))
        ++digestAt;
    if (end - digestAt != ChecksumDigestLength)
        return LineKind::NotUnderstood;
    qsizetype close = start.at + equals;
    while (close > start.at && isBlank(line[close - 1]))
        --close;
    if (close == start.at || line[close - 1] != ')')
        return LineKind::NotUnderstood;
    const QByteArrayView name = line.sliced(start.at, close - 1 - start.at);
    if (start.escaped) {
        if (!unescape(name, entry.name))
            return LineKind::NotUnderstood;
    } else {
        entry.name = name.toByteArray();
    }
    entry.digest = line.sliced(digestAt, ChecksumDigestLength).toByteArray();
    entry.md5sumName.clear();
    return entry.name.size() > ChecksumNameMax ? LineKind::NameTooLong : LineKind::Entry;
}

// A digest, a blank, a name; escaped when the line began with "\".
LineKind readPlainLine(QByteArrayView line, bool escaped, ChecksumEntry &entry) {
    const QByteArrayView rest = line.sliced(ChecksumDigestLength + 1);
    const QByteArrayView name = trimmed(rest);
    // md5sum keeps every byte after the blank and one mode mark ("*" or " ").
    QByteArrayView exact = rest;
    if (!exact.isEmpty() && (exact.front() == '*' || exact.front() == ' '))
        exact = exact.sliced(1);
    entry.md5sumName.clear();
    if (escaped) {
        if (!unescape(name, entry.name))
            return LineKind::NotUnderstood;
        if (!unescape(exact, entry.md5sumName) || entry.md5sumName == entry.name)
            entry.md5sumName.clear();
    } else {
        entry.name = name.toByteArray();
        // Both lie in rest and end at or before its end: equal bytes only
        // where they are the same bytes.
        if (exact.data() != name.data() || exact.size() != name.size())
            entry.md5sumName = exact.toByteArray();
    }
    // An empty name makes no entry, whatever md5sum would make of the blanks.
    if (entry.name.isEmpty() || entry.md5sumName.size() > ChecksumNameMax)
        entry.md5sumName.clear();
    entry.digest = line.first(ChecksumDigestLength).toByteArray();
    return entry.name.size() > ChecksumNameMax ? LineKind::NameTooLong : LineKind::Entry;
}

bool isPlainLine(QByteArrayView line) {
    return line.size() > ChecksumDigestLength && isSeparator(line[ChecksumDigestLength]);
}

bool isEscapedPlainLine(QByteArrayView line) {
    return line.size() > ChecksumDigestLength + 1 && line.front() == '\\' &&
           isSeparator(line[ChecksumDigestLength + 1]);
}

LineKind readLine(QByteArrayView line, ChecksumEntry &entry) {
    // A tag line first: its 33rd byte is often a blank inside the name.
    if (tagStart(line).at >= 0) {
        const LineKind kind = readTagLine(line, entry);
        if (kind != LineKind::NotUnderstood)
            return kind;
    }
    if (isPlainLine(line))
        return readPlainLine(line, false, entry);
    if (isEscapedPlainLine(line))
        return readPlainLine(line.sliced(1), true, entry);
    return allBlank(line) ? LineKind::Blank : LineKind::NotUnderstood;
}

// A line too long to hold, judged by its start: a checksum line whose name
// no file can bear, or something else.
bool startsLikeChecksumLine(QByteArrayView start) {
    return tagStart(start).at >= 0 || isPlainLine(start) || isEscapedPlainLine(start);
}

} // namespace

ChecksumListReader::ChecksumListReader(ChecksumEntrySink take) : m_take(std::move(take)) {}

void ChecksumListReader::takeLine(QByteArrayView line) {
    if (!m_started) {
        m_started = true;
        // Editors on Windows like to put a byte-order mark in front; without
        // this the first line would be skipped and its file never checked.
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
    }
    ChecksumEntry entry;
    switch (readLine(line, entry)) {
    case LineKind::Blank:
        break;
    case LineKind::Entry:
        ++m_report.accepted;
        m_take(std::move(entry));
        break;
    case LineKind::NameTooLong:
        ++m_report.nameTooLong;
        break;
    case LineKind::NotUnderstood:
        ++m_report.notUnderstood;
        break;
    }
}

void ChecksumListReader::takeOverlongLine() {
    // Blanks past the held start change nothing: they are trimmed anyway.
    if (m_overlongBlank) {
        takeLine(m_partial);
        return;
    }
    QByteArrayView start = m_partial;
    if (!m_started) {
        m_started = true;
        if (start.startsWith("\xEF\xBB\xBF"))
            start = start.sliced(3);
    }
    if (startsLikeChecksumLine(start))
        ++m_report.nameTooLong;
    else
        ++m_report.notUnderstood;
}

void ChecksumListReader::countAfterNul(const char *from, const char *to) {
    // Every line end closes a line; blank lines count nowhere, as before it.
    for (; from < to; ++from) {
        const char c = *from;
        if (c == '\r' || c == '\n') {
            if (m_textAfterNul)
                ++m_report.afterNul;
            m_textAfterNul = false;
        } else if (!isBlank(c)) {
            m_textAfterNul = true;
        }
    }
}

bool ChecksumListReader::feed(QByteArrayView piece) {
    if (m_ended) {
        countAfterNul(piece.data(), piece.data() + piece.size());
        return false;
    }
    if (piece.isEmpty())
        return true;
    const char *p = piece.data();
    const char *end = p + piece.size();
    if (const void *nul = std::memchr(p, 0, static_cast<size_t>(piece.size()))) {
        end = static_cast<const char *>(nul);
        m_ended = true;
    }
    if (m_afterCr && p < end) {
        if (*p == '\n')
            ++p;
        m_afterCr = false;
    }

    // Holds the bytes of a line that did not end in its piece, up to the limit.
    const auto hold = [this](const char *from, const char *to) {
        if (!m_overlong) {
            const qsizetype room = ChecksumLineMax - m_partial.size();
            if (to - from <= room) {
                m_partial.append(from, to - from);
                return;
            }
            m_partial.append(from, room);
            from += room;
            m_overlong = true;
        }
        if (m_overlongBlank)
            m_overlongBlank = std::all_of(from, to, isBlank);
    };

    while (p < end) {
        const char *eol = p;
        while (eol < end && *eol != '\r' && *eol != '\n')
            ++eol;
        if (eol == end) {
            hold(p, end);
            break;
        }
        if (m_partial.isEmpty() && eol - p <= ChecksumLineMax) {
            // The usual case: a whole line inside the piece, read in place.
            takeLine(QByteArrayView(p, eol - p));
        } else {
            hold(p, eol);
            finish();
        }
        p = eol + 1;
        if (*eol == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
    }
    if (m_ended) {
        finish();
        // The rest of the NUL's line and every line after it go unchecked,
        // but not unsaid.
        countAfterNul(end + 1, piece.data() + piece.size());
    }
    return !m_ended;
}

void ChecksumListReader::finish() {
    if (m_textAfterNul) {
        ++m_report.afterNul;
        m_textAfterNul = false;
    }
    if (m_overlong)
        takeOverlongLine();
    else if (!m_partial.isEmpty())
        takeLine(m_partial);
    m_partial.clear();
    m_overlong = false;
    m_overlongBlank = true;
}

QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report) {
    QList<ChecksumEntry> entries;
    ChecksumListReader reader(
        [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); });
    reader.feed(bytes);
    reader.finish();
    if (report != nullptr)
        *report = reader.report();
    return entries;
}

namespace {

void appendChecksumLine(QByteArray &text, QByteArrayView digest, QByteArrayView name) {
    const bool lineEnd = name.contains('\n') || name.contains('\r');
    const bool misread =
        !name.isEmpty() && (name.front() == '*' || isBlank(name.front()) || isBlank(name.back()));
    if (!lineEnd && !misread) {
        text.append(digest).append(' ').append(name).append("\r\n");
        return;
    }
    // md5sum takes "digest *name" as "name" or "*name", and "digest  name" as
    // "name" or " name", by the form of the lines before it; a tag line it
    // reads the same anywhere, and this reader keeps its name as it stands.
    if (lineEnd)
        text.append('\\');
    text.append("MD5 (");
    if (lineEnd) {
        for (const char c : name) {
            if (c == '\\')
                text.append("\\\\");
            else if (c == '\n')
                text.append("\\n");
            else if (c == '\r')
                text.append("\\r");
            else
                text.append(c);
        }
    } else {
        text.append(name);
    }
    text.append(") = ").append(digest).append("\r\n");
}

} // namespace

QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name) {
    QByteArray line;
    line.reserve(digest.size() + name.size() + 3);
    appendChecksumLine(line, digest, name);
    return line;
}

QByteArray writeChecksumList(const QList<ChecksumEntry> &entries) {
    // One allocation for the usual lines; only escapes and tags grow it.
    qsizetype size = 0;
    for (const ChecksumEntry &entry : entries)
        size += entry.digest.size() + entry.name.size() + 3;
    QByteArray text;
    text.reserve(size);
    for (const ChecksumEntry &entry : entries)
        appendChecksumLine(text, entry.digest, entry.name);
    return text;
}

bool isExistingFile(const QByteArray &path) {
    // One stat(2) and no allocation: an import tests every name of a list
    // this way, often twice. An embedded zero would name another file.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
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
    // md5sum's reading before the "*" is dropped from the lenient one: for
    // "digest *trail " it is "trail ", where "trail" may be another file.
    const QByteArray listFolder = folderOf(listPath, syntax);
    QByteArray found = findListName(entry.name, listFolder, currentFolder, syntax, exists);
    if (found.isEmpty())
        found = findListName(entry.md5sumName, listFolder, currentFolder, syntax, exists);
    return found.isEmpty() ? resolveName(entry.name, listPath, currentFolder, syntax, exists)
                           : found;
}

QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            PathSyntax syntax, const FileExistsTest &exists) {
    return resolveListEntry(entry, listPath, {}, syntax, exists);
}

QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath) {
    return resolveListEntry(entry, listPath, hostPathSyntax(), isExistingFile);
}

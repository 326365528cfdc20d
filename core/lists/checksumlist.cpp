#include "lists/checksumlist.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>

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

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allHex(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), isHexDigit);
}

bool isTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '/';
}

// Where a tag line's name stands, past blanks, md5sum's escape mark and the
// tag itself.
struct TagStart {
    qsizetype at = -1; // -1: no tag line
    bool escaped = false;
    QByteArrayView tag;
    std::optional<DigestKind> kind; // none: a kind not hashed here
    bool known = false;             // the tag names a kind hashed here, if oddly spelled
};

constexpr qsizetype TagMax = 32;

TagStart tagStart(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    TagStart start;
    if (i < line.size() && line[i] == '\\') {
        start.escaped = true;
        ++i;
    }
    const qsizetype tagAt = i;
    while (i < line.size() && i - tagAt <= TagMax && isTagChar(line[i]))
        ++i;
    if (i == tagAt || i - tagAt > TagMax)
        return {};
    start.tag = line.sliced(tagAt, i - tagAt);
    qsizetype open = i;
    if (open < line.size() && line[open] == ' ')
        ++open;
    if (open >= line.size() || line[open] != '(')
        return {};
    start.kind = digestKindOfTag(std::string_view(start.tag.data(), size_t(start.tag.size())));
    start.known = start.kind.has_value();
    // md5sum writes "MD5" only; other spellings were never read as MD5.
    if (start.kind == Md5Kind && start.tag != "MD5")
        start.kind.reset();
    start.at = open + 1;
    return start;
}

enum class LineKind { Blank, Entry, NameTooLong, NotUnderstood };

// "TAG (name) = digest": the digest is the bytes after the last "=", so that
// the name may hold "=" and parentheses itself. With tagOnly, only checks the
// shape of the line (for a kind not hashed here).
LineKind readTagLine(QByteArrayView line, const TagStart &start, ChecksumEntry &entry,
                     bool shapeOnly = false) {
    qsizetype end = line.size();
    while (end > start.at && isBlank(line[end - 1]))
        --end;
    const qsizetype equals = line.sliced(start.at, end - start.at).lastIndexOf('=');
    if (equals < 0)
        return LineKind::NotUnderstood;
    qsizetype digestAt = start.at + equals + 1;
    while (digestAt < end && isBlank(line[digestAt]))
        ++digestAt;
    qsizetype close = start.at + equals;
    while (close > start.at && isBlank(line[close - 1]))
        --close;
    if (close == start.at || line[close - 1] != ')')
        return LineKind::NotUnderstood;
    if (shapeOnly)
        return digestAt < end ? LineKind::Entry : LineKind::NotUnderstood;
    const DigestKind kind = *start.kind;
    const QByteArrayView digest = line.sliced(digestAt, end - digestAt);
    if (digest.size() != kind.hexLength() || (kind != Md5Kind && !allHex(digest)))
        return LineKind::NotUnderstood;
    const QByteArrayView name = line.sliced(start.at, close - 1 - start.at);
    if (start.escaped) {
        if (!unescape(name, entry.name))
            return LineKind::NotUnderstood;
    } else {
        entry.name = name.toByteArray();
    }
    entry.digest = digest.toByteArray();
    entry.kind = kind;
    entry.kindByLength = false;
    entry.md5sumName.clear();
    return entry.name.size() > ChecksumNameMax ? LineKind::NameTooLong : LineKind::Entry;
}

// A digest of digestLength bytes, a blank, a name; escaped when the line
// began with "\".
LineKind readPlainLine(QByteArrayView line, qsizetype digestLength, DigestKind kind, bool escaped,
                       bool byLength, ChecksumEntry &entry) {
    const QByteArrayView rest = line.sliced(digestLength + 1);
    const QByteArrayView name = trimmed(rest);
    // md5sum keeps every byte after the blank and one mode mark ("*" or " ").
    QByteArrayView exact = rest;
    const bool marked = !exact.isEmpty() && (exact.front() == '*' || exact.front() == ' ');
    if (marked)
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
    // A name of blanks only after the mode mark is still md5sum's name: its
    // line is judged and counted, as md5sum reports it missing. Without the
    // mark md5sum may not read the line at all: then it makes no entry.
    if ((entry.name.isEmpty() && !marked) || entry.md5sumName.size() > ChecksumNameMax)
        entry.md5sumName.clear();
    entry.digest = line.first(digestLength).toByteArray();
    entry.kind = kind;
    entry.kindByLength = byLength && allHex(entry.digest);
    return entry.name.size() > ChecksumNameMax ? LineKind::NameTooLong : LineKind::Entry;
}

bool isPlainLine(QByteArrayView line) {
    return line.size() > ChecksumDigestLength && isSeparator(line[ChecksumDigestLength]);
}

bool isEscapedPlainLine(QByteArrayView line) {
    return line.size() > ChecksumDigestLength + 1 && line.front() == '\\' &&
           isSeparator(line[ChecksumDigestLength + 1]);
}

// The kind of a plain line of another length than MD5's, by the number of
// hexadecimal digits it begins with; none when no kind has that length.
std::optional<DigestKind> hexLineKind(QByteArrayView line, bool blake2bList) {
    qsizetype digits = 0;
    const qsizetype most = std::min<qsizetype>(line.size(), 2 * MaxDigestBytes + 1);
    while (digits < most && isHexDigit(line[digits]))
        ++digits;
    if (digits == line.size() || !isSeparator(line[digits]) || digits % 2 != 0)
        return std::nullopt;
    // b2sum -l 128 writes digests as long as MD5's; in a list named for
    // BLAKE2b they are BLAKE2b-128, as b2sum -c reads them.
    if (blake2bList)
        return DigestKind::blake2b(int(digits / 2));
    if (digits == ChecksumDigestLength)
        return std::nullopt;
    for (const DigestAlgorithm algorithm :
         {DigestAlgorithm::Sha1, DigestAlgorithm::Sha224, DigestAlgorithm::Sha256,
          DigestAlgorithm::Sha384, DigestAlgorithm::Sha512}) {
        if (DigestKind::of(algorithm).hexLength() == digits)
            return DigestKind::of(algorithm);
    }
    return std::nullopt;
}

LineKind readLine(QByteArrayView line, bool blake2bList, ChecksumEntry &entry,
                  QByteArrayView *uncheckedTag) {
    // A tag line first: its 33rd byte is often a blank inside the name.
    const TagStart start = tagStart(line);
    if (start.at >= 0 && start.kind) {
        const LineKind kind = readTagLine(line, start, entry);
        if (kind != LineKind::NotUnderstood)
            return kind;
    }
    // Outside a BLAKE2b list a plain line's kind is a guess by its length.
    const bool byLength = !blake2bList;
    if (isPlainLine(line) && !(blake2bList && hexLineKind(line, true)))
        return readPlainLine(line, ChecksumDigestLength, Md5Kind, false, byLength, entry);
    if (const auto kind = hexLineKind(line, blake2bList))
        return readPlainLine(line, kind->hexLength(), *kind, false, byLength, entry);
    if (isEscapedPlainLine(line) && !(blake2bList && hexLineKind(line.sliced(1), true)))
        return readPlainLine(line.sliced(1), ChecksumDigestLength, Md5Kind, true, byLength, entry);
    if (!line.isEmpty() && line.front() == '\\') {
        if (const auto kind = hexLineKind(line.sliced(1), blake2bList))
            return readPlainLine(line.sliced(1), kind->hexLength(), *kind, true, byLength, entry);
    }
    if (allBlank(line))
        return LineKind::Blank;
    // A tag line of a kind not hashed here: the summary can name it.
    if (start.at >= 0 && !start.known && readTagLine(line, start, entry, true) == LineKind::Entry)
        *uncheckedTag = start.tag;
    return LineKind::NotUnderstood;
}

// A line too long to hold, judged by its start: a checksum line whose name
// no file can bear, or something else.
bool startsLikeChecksumLine(QByteArrayView start, bool blake2bList) {
    if (const TagStart tag = tagStart(start); tag.at >= 0 && tag.kind)
        return true;
    if (isPlainLine(start) || hexLineKind(start, blake2bList) || isEscapedPlainLine(start))
        return true;
    return start.startsWith('\\') && hexLineKind(start.sliced(1), blake2bList);
}

} // namespace

ChecksumListReader::ChecksumListReader(ChecksumEntrySink take, bool blake2bList)
    : m_take(std::move(take)), m_blake2bList(blake2bList) {}

void ChecksumListReader::takeLine(QByteArrayView line) {
    if (!m_started) {
        m_started = true;
        // Editors on Windows like to put a byte-order mark in front; without
        // this the first line would be skipped and its file never checked.
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
    }
    ChecksumEntry entry;
    QByteArrayView uncheckedTag;
    switch (readLine(line, m_blake2bList, entry, &uncheckedTag)) {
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
        if (!uncheckedTag.isEmpty() && m_report.uncheckedKinds.size() < UncheckedKindsMax &&
            !m_report.uncheckedKinds.contains(uncheckedTag))
            m_report.uncheckedKinds.append(uncheckedTag.toByteArray());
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
    if (startsLikeChecksumLine(start, m_blake2bList))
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

QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report,
                                      bool blake2bList) {
    QList<ChecksumEntry> entries;
    ChecksumListReader reader(
        [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); }, blake2bList);
    reader.feed(bytes);
    reader.finish();
    if (report != nullptr)
        *report = reader.report();
    return entries;
}

namespace {

// A name as md5sum escapes it, in a line that begins with "\\".
void appendEscapedName(QByteArray &text, QByteArrayView name) {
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
}

void appendChecksumLine(QByteArray &text, QByteArrayView digest, QByteArrayView name,
                        DigestKind kind, Md5LineForm md5Form) {
    const bool lineEnd = name.contains('\n') || name.contains('\r');
    const bool misread =
        !name.isEmpty() && (name.front() == '*' || isBlank(name.front()) || isBlank(name.back()));
    // A plain line's length says many kinds (64 digits: SHA-256, BLAKE2b-256,
    // SHA3-256, BLAKE3); only the tag says which.
    const bool tagged = kind != Md5Kind || md5Form == Md5LineForm::Tagged;
    if (!lineEnd && !misread && !tagged) {
        text.append(digest).append(' ').append(name).append("\r\n");
        return;
    }
    // md5sum takes "digest *name" as "name" or "*name", and "digest  name" as
    // "name" or " name", by the form of the lines before it; a tag line it
    // reads the same anywhere, and this reader keeps its name as it stands.
    if (lineEnd)
        text.append('\\');
    text.append(QByteArrayView(digestTag(kind))).append(" (");
    if (lineEnd)
        appendEscapedName(text, name);
    else
        text.append(name);
    text.append(") = ").append(digest).append("\r\n");
}

} // namespace

QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name, DigestKind kind,
                            Md5LineForm md5Form) {
    QByteArray line;
    line.reserve(digest.size() + name.size() + 3);
    appendChecksumLine(line, digest, name, kind, md5Form);
    return line;
}

Md5LineForm md5LineFormFor(const QList<DigestKind> &kinds) {
    return std::all_of(kinds.cbegin(), kinds.cend(), [](DigestKind k) { return k == Md5Kind; })
               ? Md5LineForm::Plain
               : Md5LineForm::Tagged;
}

QByteArray md5sumLine(QByteArrayView digest, QByteArrayView name) {
    QByteArray line;
    line.reserve(digest.size() + name.size() + 4);
    const bool escaped = name.contains('\\') || name.contains('\n') || name.contains('\r');
    if (escaped)
        line.append('\\');
    line.append(digest).append("  ");
    if (escaped)
        appendEscapedName(line, name);
    else
        line.append(name);
    line.append('\n');
    return line;
}

QByteArray writeChecksumList(const QList<ChecksumEntry> &entries) {
    // One allocation for the usual lines; only escapes and tags grow it.
    qsizetype size = 0;
    for (const ChecksumEntry &entry : entries)
        size += entry.digest.size() + entry.name.size() + 3;
    QList<DigestKind> kinds;
    kinds.reserve(entries.size());
    for (const ChecksumEntry &entry : entries)
        kinds.append(entry.kind);
    const Md5LineForm md5Form = md5LineFormFor(kinds);
    QByteArray text;
    text.reserve(size);
    for (const ChecksumEntry &entry : entries)
        appendChecksumLine(text, entry.digest, entry.name, entry.kind, md5Form);
    return text;
}

bool isBlake2bListName(QByteArrayView path) {
    const QByteArrayView name = path.sliced(path.lastIndexOf('/') + 1);
    const auto endsWith = [name](QByteArrayView suffix) {
        return name.size() >= suffix.size() &&
               name.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0;
    };
    return name.first(std::min<qsizetype>(6, name.size())).compare("B2SUMS", Qt::CaseInsensitive) ==
               0 ||
           endsWith(".b2") || endsWith(".b2sum") || endsWith(".blake2b");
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

#include "lists/md5sumformat.h"

#include "lists/checksumlist.h"
#include "lists/kindprobe.h"

#include <algorithm>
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

// "TAG (name) = digest": the digest is the bytes after the last "=", so that
// the name may hold "=" and parentheses itself. With tagOnly, only checks the
// shape of the line (for a kind not hashed here).
ListLine readTagLine(QByteArrayView line, const TagStart &start, ChecksumEntry &entry,
                     bool shapeOnly = false) {
    qsizetype end = line.size();
    while (end > start.at && isBlank(line[end - 1]))
        --end;
    const qsizetype equals = line.sliced(start.at, end - start.at).lastIndexOf('=');
    if (equals < 0)
        return ListLine::NotUnderstood;
    qsizetype digestAt = start.at + equals + 1;
    while (digestAt < end && isBlank(line[digestAt]))
        ++digestAt;
    qsizetype close = start.at + equals;
    while (close > start.at && isBlank(line[close - 1]))
        --close;
    if (close == start.at || line[close - 1] != ')')
        return ListLine::NotUnderstood;
    if (shapeOnly)
        return digestAt < end ? ListLine::Entry : ListLine::NotUnderstood;
    const DigestKind kind = *start.kind;
    const QByteArrayView digest = line.sliced(digestAt, end - digestAt);
    if (digest.size() != kind.hexLength() || (kind != Md5Kind && !allHex(digest)))
        return ListLine::NotUnderstood;
    const QByteArrayView name = line.sliced(start.at, close - 1 - start.at);
    if (start.escaped) {
        if (!unescape(name, entry.name))
            return ListLine::NotUnderstood;
    } else {
        entry.name = name.toByteArray();
    }
    entry.digest = digest.toByteArray();
    entry.kind = kind;
    entry.kindByLength = false;
    entry.md5sumName.clear();
    return entry.name.size() > ChecksumNameMax ? ListLine::NameTooLong : ListLine::Entry;
}

// A digest of digestLength bytes, a blank, a name; escaped when the line
// began with "\".
ListLine readPlainLine(QByteArrayView line, qsizetype digestLength, DigestKind kind, bool escaped,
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
            return ListLine::NotUnderstood;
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
    return entry.name.size() > ChecksumNameMax ? ListLine::NameTooLong : ListLine::Entry;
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
std::optional<DigestKind> hexLineKind(QByteArrayView line,
                                      std::optional<DigestAlgorithm> lengthAlgorithm) {
    qsizetype digits = 0;
    const qsizetype most = std::min<qsizetype>(line.size(), 2 * MaxDigestBytes + 1);
    while (digits < most && isHexDigit(line[digits]))
        ++digits;
    if (digits == line.size() || !isSeparator(line[digits]) || digits % 2 != 0)
        return std::nullopt;
    // b2sum -l 128 writes digests as long as MD5's; in a list named for
    // BLAKE2b they are BLAKE2b-128, as b2sum -c reads them. In a B3SUMS the
    // 64 digits are BLAKE3's; lengths the named algorithm has not keep the
    // rule of any list.
    if (lengthAlgorithm) {
        if (const auto kind = DigestKind::withLength(*lengthAlgorithm, int(digits / 2)))
            return kind;
    }
    return digestKindOfPlainLength(int(digits));
}

ListLine readAnyLine(QByteArrayView line, std::optional<DigestAlgorithm> lengthAlgorithm,
                     ChecksumEntry &entry, QByteArrayView *uncheckedTag) {
    // A tag line first: its 33rd byte is often a blank inside the name.
    const TagStart start = tagStart(line);
    if (start.at >= 0 && start.kind) {
        const ListLine kind = readTagLine(line, start, entry);
        if (kind != ListLine::NotUnderstood)
            return kind;
    }
    // Where the list's name does not say the algorithm, a plain line's kind
    // is a guess by its length (kindprobe.h settles it).
    const bool byLength = !lengthAlgorithm;
    if (isPlainLine(line) && !(lengthAlgorithm && hexLineKind(line, lengthAlgorithm)))
        return readPlainLine(line, ChecksumDigestLength, Md5Kind, false, byLength, entry);
    if (const auto kind = hexLineKind(line, lengthAlgorithm))
        return readPlainLine(line, kind->hexLength(), *kind, false, byLength, entry);
    if (isEscapedPlainLine(line) &&
        !(lengthAlgorithm && hexLineKind(line.sliced(1), lengthAlgorithm)))
        return readPlainLine(line.sliced(1), ChecksumDigestLength, Md5Kind, true, byLength, entry);
    if (!line.isEmpty() && line.front() == '\\') {
        if (const auto kind = hexLineKind(line.sliced(1), lengthAlgorithm))
            return readPlainLine(line.sliced(1), kind->hexLength(), *kind, true, byLength, entry);
    }
    if (allBlank(line))
        return ListLine::Blank;
    // md5sum skips blanks before the digest, where the rule of the 33rd
    // byte sees no line.
    if (isSeparator(line.front())) {
        qsizetype digestAt = 1;
        while (isSeparator(line[digestAt]))
            ++digestAt;
        const ListLine kind =
            readAnyLine(line.sliced(digestAt), lengthAlgorithm, entry, uncheckedTag);
        if (kind != ListLine::NotUnderstood && kind != ListLine::Blank)
            return kind;
    }
    // A tag line of a kind not hashed here: the summary can name it.
    if (start.at >= 0 && !start.known && readTagLine(line, start, entry, true) == ListLine::Entry)
        *uncheckedTag = start.tag;
    return ListLine::NotUnderstood;
}

// A line too long to hold, judged by its start: a checksum line whose name
// no file can bear, or something else.
bool startsLikeChecksumLine(QByteArrayView start, std::optional<DigestAlgorithm> lengthAlgorithm) {
    if (const TagStart tag = tagStart(start); tag.at >= 0 && tag.kind)
        return true;
    if (isPlainLine(start) || hexLineKind(start, lengthAlgorithm) || isEscapedPlainLine(start))
        return true;
    return start.startsWith('\\') && hexLineKind(start.sliced(1), lengthAlgorithm);
}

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
                        DigestKind kind, ListLineForm form) {
    const bool lineEnd = name.contains('\n') || name.contains('\r');
    const bool misread =
        !name.isEmpty() && (name.front() == '*' || isBlank(name.front()) || isBlank(name.back()));
    // A plain line's length says several kinds (64 digits: SHA-256,
    // BLAKE2b-256, SHA3-256, BLAKE3); only a tag says which. MD5's plain
    // lines stay where the list is all MD5.
    const bool tagged = kind != Md5Kind || form == ListLineForm::Tagged;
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

class Md5sumFormat final : public ChecksumListFormat {
public:
    explicit Md5sumFormat(QByteArrayView fileName)
        : m_lengthAlgorithm(lengthAlgorithmSaidByListName(fileName)) {}

    ListLine readLine(QByteArrayView line, ChecksumEntry &entry,
                      QByteArrayView *uncheckedTag) const override {
        return readAnyLine(line, m_lengthAlgorithm, entry, uncheckedTag);
    }

    bool startsLikeEntry(QByteArrayView start) const override {
        return startsLikeChecksumLine(start, m_lengthAlgorithm);
    }

    void writeEntry(QByteArray &text, QByteArrayView digest, QByteArrayView name, DigestKind kind,
                    ListLineForm form) const override {
        appendChecksumLine(text, digest, name, kind, form);
    }

private:
    // The algorithm of several lengths the list's name names, if any.
    std::optional<DigestAlgorithm> m_lengthAlgorithm;
};

} // namespace

bool md5sumFormatReads(QByteArrayView, QByteArrayView) {
    return true;
}

std::unique_ptr<ChecksumListFormat> makeMd5sumFormat(QByteArrayView fileName) {
    return std::make_unique<Md5sumFormat>(fileName);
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

/*
 * Turns the bytes of a checksum list into entries, and entries back into text. feed() takes the
 * list in pieces cut anywhere, finds the line ends and passes each line to takeLine(), which lets
 * the chosen format read it and either hands the entry to the sink or counts the line in the
 * report. A line split between pieces gathers in m_partial until its end arrives. Callers end with
 * finish(), without which a last line lacking a line end would be lost. The writing functions
 * settle one line form for the whole list first.
 */
#include "lists/checksumlist.h"

#include "lists/listformat.h"

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) {
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and pass for a
    // blank.
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

ChecksumListReader::ChecksumListReader(ChecksumEntrySink take, QByteArrayView listPath)
    : m_take(std::move(take)), m_listPath(listPath.toByteArray()) {}

ChecksumListReader::~ChecksumListReader() = default;

const ChecksumListFormat &ChecksumListReader::formatFor(QByteArrayView firstLine) {
    // Chosen once, from the list's path and the first line to arrive, then kept for all later
    // lines.
    if (!m_format)
        m_format = checksumListFormatFor(m_listPath, firstLine);
    return *m_format;
}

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
    switch (formatFor(line).readLine(line, entry, &uncheckedTag)) {
    case ListLine::Blank:
        break;
    case ListLine::Entry:
        ++m_report.accepted;
        m_take(std::move(entry));
        break;
    case ListLine::NameTooLong:
        ++m_report.nameTooLong;
        break;
    case ListLine::NotUnderstood:
        ++m_report.notUnderstood;
        // Each tag is kept once and at most UncheckedKindsMax of them, so a long list of unknown
        // kinds cannot swell the report.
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
    // Only the start of the line was kept, so it is never read as an entry, just judged by how it
    // begins. takeLine() is not reached on this path, so the byte-order mark is dropped here too.
    QByteArrayView start = m_partial;
    if (!m_started) {
        m_started = true;
        if (start.startsWith("\xEF\xBB\xBF"))
            start = start.sliced(3);
    }
    if (formatFor(start).startsLikeEntry(start))
        ++m_report.nameTooLong;
    else
        ++m_report.notUnderstood;
}

void ChecksumListReader::countAfterNul(const char *from, const char *to) {
    // Every line end closes a line; blank lines count nowhere, as before it.
    for (; from < to; ++from) {
        // In "ab\r\n\r\ncd" the first \r counts one line and the next three line ends find no
        // text; "cd" stays pending in m_textAfterNul, across pieces if need be, until a line end
        // or finish() counts it.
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
    // A NUL ends the list: what stands before it is still read as a line, and m_ended keeps later
    // pieces from being parsed.
    if (const void *nul = std::memchr(p, 0, static_cast<size_t>(piece.size()))) {
        end = static_cast<const char *>(nul);
        m_ended = true;
    }
    // The last piece ended in \r, so a \n at the start of this one belongs to the same line end.
    if (m_afterCr && p < end) {
        if (*p == '\n')
            ++p;
        m_afterCr = false;
    }

    // Holds the bytes of a line that did not end in its piece, up to the limit.
    const auto hold = [this](const char *from, const char *to) {
        if (!m_overlong) {
            // With room for 100 bytes and 130 given, 100 are kept and the other 30 only tested for
            // blanks. Once m_overlong is set nothing more is stored, so m_partial never grows past
            // ChecksumLineMax.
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
            // A line "abc" cut before its \n comes here: the earlier piece left "abc" in
            // m_partial, this call adds nothing, and finish() takes the line and resets the state
            // for the next.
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
        // Must come before countAfterNul(): finish() also closes pending text after the NUL, and
        // would count a line that may still go on in the next piece.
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
    // Cleared only now, as the line just taken was a view into m_partial.
    m_partial.clear();
    m_overlong = false;
    m_overlongBlank = true;
}

QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report,
                                      QByteArrayView listPath) {
    QList<ChecksumEntry> entries;
    ChecksumListReader reader(
        [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); }, listPath);
    reader.feed(bytes);
    reader.finish();
    if (report != nullptr)
        *report = reader.report();
    return entries;
}

QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name, DigestKind kind,
                            ListLineForm form) {
    QByteArray line;
    line.reserve(digest.size() + name.size() + 3);
    writtenListFormat().writeEntry(line, digest, name, kind, form);
    return line;
}

ListLineForm listLineFormFor(const QList<DigestKind> &kinds) {
    // Kinds A, A give Own and A, B, A give Tagged. An empty list gives Own, and the lambda with
    // its first() is then never called.
    return std::all_of(kinds.cbegin(), kinds.cend(),
                       [&kinds](DigestKind k) { return k == kinds.first(); })
               ? ListLineForm::Own
               : ListLineForm::Tagged;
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
    // Decided over the whole list, so one differing kind makes every line tagged rather than only
    // its own.
    const ListLineForm form = listLineFormFor(kinds);
    QByteArray text;
    text.reserve(size);
    const ChecksumListFormat &format = writtenListFormat();
    for (const ChecksumEntry &entry : entries)
        format.writeEntry(text, entry.digest, entry.name, entry.kind, form);
    return text;
}

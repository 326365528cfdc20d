/*
 * Reads and writes list lines that hold a file name followed by its CRC32. A line is taken apart
 * from its right end, because the name may hold blanks itself and the checksum's width is fixed.
 */
#include "lists/sfvformat.h"

#include "lists/checksumlist.h"

#include <algorithm>

namespace {

constexpr DigestKind Crc32Kind = DigestKind::of(DigestAlgorithm::Crc32);

bool isBlank(char c) {
    // Without the cast, bytes of 0x80 and up, common in UTF-8 names, would be negative where char
    // is signed and count as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class SfvFormat final : public ChecksumListFormat {
public:
    ListLine readLine(QByteArrayView line, ChecksumEntry &entry, QByteArrayView *) const override {
        qsizetype end = line.size();
        while (end > 0 && isBlank(line[end - 1]))
            --end;
        qsizetype begin = 0;
        while (begin < end && isBlank(line[begin]))
            ++begin;
        if (begin == end || line[begin] == ';')
            return ListLine::Blank; // a comment counts nowhere, as a blank line
        const QByteArrayView text = line.sliced(begin, end - begin);
        const qsizetype digits = Crc32Kind.hexLength();
        // With eight digits the shortest line is ten characters, as in "a 1234ABCD". The size test
        // comes first because it keeps the index of the blank in front of the digits from going
        // negative.
        if (text.size() < digits + 2 || !isBlank(text[text.size() - digits - 1]) ||
            !std::all_of(text.end() - digits, text.end(), isHexDigit))
            return ListLine::NotUnderstood;
        qsizetype nameEnd = text.size() - digits - 1;
        while (nameEnd > 0 && isBlank(text[nameEnd - 1]))
            --nameEnd;
        if (nameEnd == 0)
            return ListLine::NotUnderstood;
        entry.kind = Crc32Kind;
        entry.digest = text.last(digits).toByteArray();
        entry.name = text.first(nameEnd).toByteArray();
        entry.md5sumName.clear();
        // The entry is filled in by now, so a caller told NameTooLong still has the name and
        // digest.
        return entry.name.size() > ChecksumNameMax ? ListLine::NameTooLong : ListLine::Entry;
    }

    bool startsLikeEntry(QByteArrayView start) const override {
        // A line too long to hold is a name no file can bear, unless it is a
        // comment.
        const auto first = std::find_if_not(start.begin(), start.end(), isBlank);
        return first != start.end() && *first != ';';
    }

    // .sfv holds CRC32 alone: one form whatever the list.
    void writeEntry(QByteArray &text, QByteArrayView digest, QByteArrayView name, DigestKind,
                    ListLineForm) const override {
        text.append(name).append(' ').append(digest.toByteArray().toUpper()).append("\r\n");
    }
};

} // namespace

bool sfvFormatReads(QByteArrayView fileName, QByteArrayView) {
    // A bare ".sfv" is refused, "a.sfv" is taken, and last(4) stays in range.
    return fileName.size() > 4 &&
           fileName.last(4).toByteArray().toLower() == QByteArrayView(".sfv");
}

std::unique_ptr<ChecksumListFormat> makeSfvFormat(QByteArrayView) {
    return std::make_unique<SfvFormat>();
}

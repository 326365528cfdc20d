// The checksum-list reader over any bytes: every entry it gives has a digest
// of its kind's length (hexadecimal but for MD5) and a name a file can bear; reading in pieces
// gives what reading whole gives; and what the writer writes from its entries reads back to the
// same entries.
#include "lists/checksumlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool isHex(const QByteArray &digest) {
    for (const char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The shortest tag line of any kind in the table: its shortest tag, "(",
// a one-byte name, ")=" and its shortest digest ("CRC32(x)=352441c2").
qsizetype shortestTagLine() {
    qsizetype shortest = 33; // a plain MD5 line
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        qsizetype tag = qsizetype(row.tag.size());
        for (const std::string_view other : row.otherTags)
            tag = std::min(tag, qsizetype(other.size()));
        if (!row.lengthTag.empty())
            tag = std::min(tag, qsizetype(row.lengthTag.size()) + 1);
        shortest = std::min(shortest, tag + 4 + 2 * qsizetype(row.minBytes));
    }
    return shortest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte also picks whether the list is read as a BLAKE2b list.
    const bool blake2bList = size > 0 && (data[0] & 0x80) != 0;
    ChecksumListReport report;
    const QList<ChecksumEntry> entries =
        readChecksumList(bytes, &report, blake2bList ? "B2SUMS" : "");

    check(report.accepted == entries.size());
    // Each entry or skipped line needs a line of a few bytes (a BLAKE2b-8
    // line is "5e x"); without a BLAKE2b list at least a tag line's.
    check((report.accepted + report.nameTooLong) * (blake2bList ? 4 : shortestTagLine()) <=
          qsizetype(size));
    check(report.uncheckedKinds.size() <= UncheckedKindsMax);
    check(report.notUnderstood <= qsizetype(size));
    for (const ChecksumEntry &entry : entries) {
        check(entry.digest.size() == entry.kind.hexLength());
        check(entry.kind == Md5Kind || isHex(entry.digest));
        check(!entry.digest.contains('\r') && !entry.digest.contains('\n'));
        check(!entry.digest.contains('\0'));
        check(!entry.name.contains('\0') && !entry.md5sumName.contains('\0'));
        check(entry.name.size() <= ChecksumNameMax && entry.md5sumName.size() <= ChecksumNameMax);
        check(entry.md5sumName.isEmpty() || entry.md5sumName != entry.name);
        // An empty name has md5sum's name only where that is blanks alone.
        check(!entry.name.isEmpty() ||
              std::all_of(entry.md5sumName.cbegin(), entry.md5sumName.cend(),
                          [](char c) { return static_cast<unsigned char>(c) <= 0x20; }));
    }

    // In pieces whose size the first byte picks: lines, line ends, escapes
    // and the byte-order mark cut anywhere.
    if (size > 0) {
        const qsizetype pieceSize = 1 + data[0] % 64;
        QList<ChecksumEntry> streamed;
        ChecksumListReader reader(
            [&streamed](ChecksumEntry &&entry) { streamed.append(std::move(entry)); },
            blake2bList ? "B2SUMS" : "");
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            reader.feed(bytes.sliced(at, std::min(pieceSize, bytes.size() - at)));
        reader.finish();
        check(streamed == entries);
        check(reader.report() == report);
    }

    // The writer is given the digests of runs: hex digits. Its lines read
    // back to the same names, whatever bytes they hold.
    QList<ChecksumEntry> hexEntries;
    for (const ChecksumEntry &entry : entries) {
        if (isHex(entry.digest))
            hexEntries.append({entry.digest, entry.name, {}, entry.kind});
    }
    ChecksumListReport again;
    QList<ChecksumEntry> readBack = readChecksumList(writeChecksumList(hexEntries), &again);
    check(again.notUnderstood == 0 && again.nameTooLong == 0);
    check(readBack.size() == hexEntries.size());
    for (qsizetype i = 0; i < readBack.size(); ++i) {
        check(readBack[i].digest == hexEntries[i].digest);
        check(readBack[i].name == hexEntries[i].name);
        check(readBack[i].kind == hexEntries[i].kind);
    }
    return 0;
}

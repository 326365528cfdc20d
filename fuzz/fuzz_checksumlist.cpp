// The checksum-list reader over any bytes: every entry it gives has a 32-byte
// digest and a name without line ends, NUL or outer blanks, and what the
// writer writes from its entries reads back to the same entries.
#include "checksumlist.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<ChecksumEntry> entries = readChecksumList(bytes);

    // Each entry needs a line of at least 33 bytes.
    check(entries.size() * 33 <= qsizetype(size));
    for (const ChecksumEntry &entry : entries) {
        check(entry.digest.size() == ChecksumDigestLength);
        check(!entry.digest.contains('\r') && !entry.digest.contains('\n'));
        check(!entry.digest.contains('\0'));
        check(!entry.name.contains('\r') && !entry.name.contains('\n'));
        check(!entry.name.contains('\0'));
        if (!entry.name.isEmpty()) {
            check(!isBlank(entry.name.front()));
            check(!isBlank(entry.name.back()));
        }
    }

    // A first digest that itself begins with a byte-order mark cannot come
    // back: the reader skips the mark. The writer only writes hex digests.
    if (!entries.isEmpty() && entries.front().digest.startsWith("\xEF\xBB\xBF"))
        return 0;
    const QByteArray written = writeChecksumList(entries);
    check(readChecksumList(written) == entries);
    return 0;
}

// The CRC32 folding paths against the tables: every variant this processor
// runs, fed in pieces the input chooses and starting at any alignment, must
// give the tables' CRC of the same bytes.
//
// Input: 1 byte of start offset, 4 bytes of piece sizes; the rest is the
// message.
#include "crc32.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr std::size_t header = 5;
    if (size < header)
        return 0;
    const std::size_t offset = std::min<std::size_t>(data[0] % 64, size - header);
    const unsigned char *message = data + header + offset;
    const std::size_t length = size - header - offset;
    const std::uint32_t expected = crc32Update(0, message, length, Crc32Variant::Table);
    for (const Crc32Variant variant : {Crc32Variant::Pclmul, Crc32Variant::Vpclmul}) {
        if (!crc32VariantSupported(variant))
            continue;
        if (crc32Update(0, message, length, variant) != expected)
            std::abort();
        std::uint32_t crc = 0;
        std::size_t at = 0;
        for (unsigned round = 0; at < length; ++round) {
            const std::size_t piece = std::size_t(data[1 + round % 4]) * 5 + 1;
            const std::size_t n = piece < length - at ? piece : length - at;
            crc = crc32Update(crc, message + at, n, variant);
            at += n;
        }
        if (crc != expected)
            std::abort();
    }
    return 0;
}

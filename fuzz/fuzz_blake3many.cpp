// blake3Many, many short messages side by side in the lanes, against the
// portable one-stream engine: every variant this processor runs must give
// each message the portable digest of its bytes, and write nothing past the
// last digest.
//
// Input: 1 byte of message count (1 to 64), then 2 bytes of length for each
// (up to 20 KiB, so that messages of one chunk, a few and a lane group's
// worth meet in one call); the rest is the pool the messages are cut from.
#include "blake3.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::size_t MaxMessages = 64;
constexpr std::size_t MaxLength = 20 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const std::size_t n = 1 + data[0] % MaxMessages;
    const std::size_t header = 1 + 2 * n;
    if (size < header)
        return 0;
    const unsigned char *pool = data + header;
    const std::size_t poolSize = size - header;

    std::vector<std::vector<unsigned char>> messages(n);
    std::vector<const unsigned char *> pointers(n);
    std::vector<std::size_t> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length =
            (data[1 + 2 * i] | std::size_t(data[2 + 2 * i]) << 8) % (MaxLength + 1);
        // Each message its own bytes, so that a lane given another's row
        // shows: the pool from a different start, mixed with the index.
        messages[i].resize(length);
        for (std::size_t b = 0; b < length; ++b)
            messages[i][b] = static_cast<unsigned char>(
                (poolSize == 0 ? 0 : pool[(b + 131 * i) % poolSize]) ^ (b / 1021) ^ (i * 37));
        pointers[i] = messages[i].data();
        lengths[i] = length;
    }

    std::vector<unsigned char> expected(32 * n);
    Blake3 portable(LaneVariant::Portable);
    for (std::size_t i = 0; i < n; ++i) {
        portable.reset();
        portable.update(messages[i].data(), messages[i].size());
        portable.finish(&expected[32 * i]);
    }

    for (const LaneVariant variant :
         {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512}) {
        if (!laneVariantSupported(variant))
            continue;
        std::vector<unsigned char> digests(32 * n + 1, 0xa5);
        blake3Many(pointers.data(), lengths.data(), n, digests.data(), variant);
        check(std::memcmp(digests.data(), expected.data(), 32 * n) == 0);
        check(digests[32 * n] == 0xa5);
    }
    return 0;
}

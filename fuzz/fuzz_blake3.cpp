// The BLAKE3 lanes, subtrees and threads against the portable one-stream
// path: every variant this processor runs, fed in pieces the input chooses
// and split across threads, must give the portable digest of the same bytes.
//
// Input: 2 bytes of length (the message repeats the pool up to 2 MiB + 1 KiB,
// so that the threads' groups and the subtrees' edges are reached), 1 byte of
// threads, 6 bytes of piece sizes; the rest is the pool.
#include "blake3.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr std::size_t header = 9;
    if (size < header)
        return 0;
    const std::size_t scale = data[0] | std::size_t(data[1]) << 8;
    const int threads = 1 + data[2] % 8;
    const unsigned char *pieces = data + 3;
    const unsigned char *pool = data + header;
    const std::size_t poolSize = size - header;
    // Up to 2 MiB + 1 KiB in steps that land on and beside chunk edges.
    const std::size_t length =
        poolSize == 0 ? 0
                      : std::max(poolSize, std::min<std::size_t>(scale * 33, (2u << 20) + 1024));
    std::vector<unsigned char> message(length);
    for (std::size_t i = 0; i < length; ++i)
        message[i] = static_cast<unsigned char>(pool[i % poolSize] ^ (i / 1021));

    unsigned char expected[32];
    Blake3 portable(LaneVariant::Portable);
    portable.update(message.data(), message.size());
    portable.finish(expected);

    for (const LaneVariant variant :
         {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512}) {
        if (!laneVariantSupported(variant))
            continue;
        unsigned char digest[32];
        Blake3 hasher(variant);
        std::size_t at = 0;
        for (unsigned round = 0; at < message.size(); ++round) {
            const unsigned char p = pieces[round % 6];
            // Pieces from a byte to many chunks.
            const std::size_t piece =
                p < 128 ? std::size_t(p) + 1 : std::size_t(p - 127) * 1024 + (p & 3);
            const std::size_t n = std::min(piece, message.size() - at);
            hasher.update(message.data() + at, n);
            at += n;
        }
        hasher.finish(digest);
        check(std::memcmp(digest, expected, 32) == 0);

        blake3Parallel(message.data(), message.size(), threads, digest, variant);
        check(std::memcmp(digest, expected, 32) == 0);
    }
    return 0;
}

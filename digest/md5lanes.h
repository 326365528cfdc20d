// Many independent MD5 messages at once (DigestLanes, lanes.h): every lane
// yields exactly the digest of MD5Init/MD5Update/MD5Final over the same
// bytes; a lane's message handed over with takeContext() goes on with
// MD5Update and ends with MD5Final. Plain C++, no Qt.
#pragma once

#include "algorithms.h"
#include "lanes.h"
#include "md5.h"

#include <cstddef>
#include <cstdint>

struct Md5LaneTraits {
    using Context = TMD5Context;
    static constexpr DigestAlgorithm Algorithm = DigestAlgorithm::Md5;
    static constexpr int StateWords = 4;
    static constexpr int DigestBytes = 16;

    static bool beatsOneStream(LaneVariant) { return true; }
    // From how many messages at once the lanes beat one stream hashing them
    // one after another. A step costs the same with any number of lanes
    // busy; 16 busy lanes measured about 10 (AVX-512), 7.7 (AVX2) and 2.3
    // (portable) times the one-stream speed.
    static int lanesPayFrom(LaneVariant variant) {
        return variant == LaneVariant::Avx512 ? 2 : variant == LaneVariant::Avx2 ? 3 : 8;
    }
    // Whether few busy lanes of variant run in a narrower register (8 lanes
    // in 256 bits, 4 in 128: AVX-512VL), each then faster than in 16 lanes.
    static bool narrowLanes(LaneVariant variant);
    // Whether `files` messages, too few to fill the lanes, go faster through
    // the interleaved one-core engine (md5multi.h) than in lanes of variant.
    // Measured with bench_lanes pinned to one CPU (AVX-512 machine, 5
    // rounds, GB/s in all): interleaved 2 / 3 / 4 messages 1.05 / 1.13 /
    // 1.08 (one stream 0.77); AVX-512 lanes with 2 / 3 / 4 busy 1.37 / 1.84 /
    // 2.76 in their narrow registers (16 busy lanes 7.11, 0.44 a lane, which
    // is what 2 busy lanes get without them); AVX2 lanes, 16 wide whatever
    // the busy ones, 0.81 / 1.07 / 1.59. So the narrow AVX-512 lanes always
    // win, the wide ones lose at two; AVX2 lanes lose at two and three; the
    // portable ones (0.12 a lane) lose below eight.
    static bool interleaveBeatsLanes(LaneVariant variant, int files) {
        if (files < 2 || files > 4)
            return false;
        switch (variant) {
        case LaneVariant::Avx512:
            return files == 2 && !narrowLanes(variant);
        case LaneVariant::Avx2:
            return files <= 3;
        case LaneVariant::Portable:
            break;
        }
        return true;
    }
    static void initial(std::uint32_t words[StateWords]);
    static void absorb(LaneVariant variant, std::uint32_t state[StateWords][MaxLanes],
                       const unsigned char *const rows[], unsigned active, std::size_t blocks);
    static void resume(TMD5Context &context, const std::uint32_t words[StateWords],
                       std::uint64_t bytes);
    static void update(TMD5Context &context, const unsigned char *data, std::size_t length);
    static void final(TMD5Context &context, unsigned char digest[DigestBytes]);
};

// The table says which algorithms have lanes; these are they.
static_assert(algorithmInfo(Md5LaneTraits::Algorithm).lanes &&
              algorithmInfo(Md5LaneTraits::Algorithm).bytes == Md5LaneTraits::DigestBytes);

extern template class DigestLanes<Md5LaneTraits>;
using MD5Lanes = DigestLanes<Md5LaneTraits>;

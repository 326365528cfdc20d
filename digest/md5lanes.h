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
    // Whether `files` messages, too few to fill the lanes, go faster through
    // the interleaved one-core engine (md5multi.h) than in lanes of variant.
    // Measured with bench_lanes pinned to one CPU (AVX-512 machine): two
    // interleaved messages run 1.47 times one stream in all, three 1.40,
    // four 1.26; one message in a lane runs at 0.53 (AVX-512), 0.82 (AVX2)
    // and 0.15 (portable) of one stream, whatever the busy lanes. So two
    // files go faster interleaved than in AVX-512 lanes (1.47 against
    // 1.06), three do not (1.40 against 1.58); AVX2 lanes always win, and
    // the portable lanes never do below eight.
    static bool interleaveBeatsLanes(LaneVariant variant, int files) {
        if (files < 2 || files > 4)
            return false;
        return variant == LaneVariant::Avx512 ? files == 2 : variant == LaneVariant::Portable;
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

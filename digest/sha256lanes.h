// Many independent SHA-256 messages at once (DigestLanes, lanes.h): every
// lane yields exactly the SHA-256 digest (FIPS 180-4) of the same bytes; a
// lane's message handed over with takeContext() goes on in Sha256Context.
// Plain C++, no Qt.
#pragma once

#include "algorithms.h"
#include "lanes.h"
#include "sha256.h"

#include <cstddef>
#include <cstdint>

// Whether lanes of the variant hash many messages faster than the one-stream
// engine hashes them one after another, on this processor. Not so where it
// has SHA instructions and the variant is not AVX-512: there the AVX2 lanes
// measured about 0.6 to 0.8 times and the portable ones 0.2 times the
// one-stream speed, where the AVX-512 lanes reach about twice it.
bool sha256LanesBeatOneStream(LaneVariant variant);
// From how many messages at once those lanes beat it; 0 never. With SHA
// instructions 16 busy AVX-512 lanes measured about 1.8 times the one
// stream; without them AVX-512, AVX2 and portable lanes about 14, 6 and 1.4
// times.
int sha256LanesPayFrom(LaneVariant variant);

struct Sha256LaneTraits {
    using Context = Sha256Context;
    static constexpr DigestAlgorithm Algorithm = DigestAlgorithm::Sha256;
    static constexpr int StateWords = 8;
    static constexpr int DigestBytes = 32;

    static bool beatsOneStream(LaneVariant variant) { return sha256LanesBeatOneStream(variant); }
    static int lanesPayFrom(LaneVariant variant) { return sha256LanesPayFrom(variant); }
    static void initial(std::uint32_t words[StateWords]);
    static void absorb(LaneVariant variant, std::uint32_t state[StateWords][MaxLanes],
                       const unsigned char *const rows[], unsigned active, std::size_t blocks);
    static void resume(Sha256Context &context, const std::uint32_t words[StateWords],
                       std::uint64_t bytes);
    static void update(Sha256Context &context, const unsigned char *data, std::size_t length);
    static void final(Sha256Context &context, unsigned char digest[DigestBytes]);
};

// The table says which algorithms have lanes; these are they.
static_assert(algorithmInfo(Sha256LaneTraits::Algorithm).lanes &&
              algorithmInfo(Sha256LaneTraits::Algorithm).bytes == Sha256LaneTraits::DigestBytes);

extern template class DigestLanes<Sha256LaneTraits>;
using Sha256Lanes = DigestLanes<Sha256LaneTraits>;

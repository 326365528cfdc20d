// Many independent SHA-256 messages at once, in lanes as MD5Lanes does for
// MD5: each lane of a SIMD register carries its own message. Every lane
// yields exactly the SHA-256 digest (FIPS 180-4) of the same bytes.
// Plain C++, no Qt.
//
// Use exactly as MD5Lanes: begin(lane) starts a message in a lane; absorb()
// advances all busy lanes by the same number of whole 64-byte blocks, each
// from its own pointer; finish(lane, ...) ends a lane's message with whatever
// bytes are left and yields its digest; a finished lane may begin the next
// message while the others go on. A message left alone in the lanes is
// better handed to the one-stream engine with takeContext().
//
// A Sha256Lanes object is used by one thread at a time; it allocates nothing.
#pragma once

#include "lanes.h"

#include <cstddef>
#include <cstdint>

class Sha256Context;

// Whether lanes of the variant hash many messages faster than the one-stream
// engine hashes them one after another, on this processor. Not so where it
// has SHA instructions and the variant is not AVX-512: there the AVX2 lanes
// measured about 0.6 to 0.8 times and the portable ones 0.2 times the
// one-stream speed, where the AVX-512 lanes reach about twice it.
bool sha256LanesBeatOneStream(LaneVariant variant);

class Sha256Lanes {
public:
    // The variant must be supported (laneVariantSupported); an unsupported
    // one falls back to the portable variant rather than fault.
    explicit Sha256Lanes(LaneVariant variant = bestLaneVariant());

    LaneVariant variant() const { return variant_; }
    int laneCount() const { return lanes_; }

    // The lane starts a new message: SHA-256's initial words, nothing absorbed.
    void begin(int lane);

    // Absorbs `blocks` whole 64-byte blocks for every lane i < laneCount()
    // with data[i] != nullptr, all lanes together; data[i] must hold
    // blocks * 64 readable bytes. Lanes given nullptr are idle: unchanged.
    void absorb(const unsigned char *const data[], std::size_t blocks);

    // Ends the lane's message with its remaining bytes (any length, also
    // whole blocks) and writes the 32-byte digest. The lane then needs a new
    // begin() before it absorbs again.
    void finish(int lane, const unsigned char *tail, std::size_t tailLength,
                unsigned char digest[32]);

    // Hands the lane's message so far to a one-stream context, which goes
    // on with update() and ends with final(). The lane then needs a new
    // begin().
    void takeContext(int lane, Sha256Context &context);

private:
    // Word-major, so that one register load takes a chaining word of every lane.
    alignas(64) std::uint32_t state_[8][MaxLanes];
    std::uint64_t bytes_[MaxLanes]; // message bytes absorbed per lane
    LaneVariant variant_;
    int lanes_;
};

// Many independent MD5 messages at once: each lane of a SIMD register carries
// its own message, so that several files are hashed in the time of a few.
// Every lane yields exactly the digest of MD5Init/MD5Update/MD5Final over the
// same bytes. Plain C++, no Qt.
//
// Use: begin(lane) starts a message in a lane; absorb() advances all busy
// lanes by the same number of whole 64-byte blocks, each from its own
// pointer; finish(lane, ...) ends a lane's message with whatever bytes are
// left (any number) and yields its digest. A lane that has finished may
// begin the next message at once while the others go on, so messages of
// different lengths share the registers. A caller reading files typically
// keeps one chunk buffer per lane (see LaneBuffers), absorbs the whole blocks
// that all busy lanes have, refills a lane whose chunk is used up, and
// finishes a lane at the end of its file.
//
// An MD5Lanes object is used by one thread at a time; it allocates nothing.
#pragma once

#include "lanes.h"

#include <cstddef>
#include <cstdint>

struct TMD5Context;

class MD5Lanes {
public:
    // The variant must be supported (laneVariantSupported); an unsupported
    // one falls back to the portable variant rather than fault.
    explicit MD5Lanes(LaneVariant variant = bestLaneVariant());

    LaneVariant variant() const { return variant_; }
    int laneCount() const { return lanes_; }

    // The lane starts a new message: MD5's initial words, nothing absorbed.
    void begin(int lane);

    // Absorbs `blocks` whole 64-byte blocks for every lane i < laneCount()
    // with data[i] != nullptr, all lanes together; data[i] must hold
    // blocks * 64 readable bytes. Lanes given nullptr are idle: unchanged.
    void absorb(const unsigned char *const data[], std::size_t blocks);

    // Ends the lane's message with its remaining bytes (any length, also
    // whole blocks) and writes the 16-byte digest. The lane then needs a new
    // begin() before it absorbs again.
    void finish(int lane, const unsigned char *tail, std::size_t tailLength,
                unsigned char digest[16]);

    // Hands the lane's message so far to a one-stream context, which goes
    // on with MD5Update and ends with MD5Final: a message left alone in the
    // lanes runs faster there. The lane then needs a new begin().
    void takeContext(int lane, TMD5Context &context);

private:
    // Word-major, so that one register load takes a chaining word of every lane.
    alignas(64) std::uint32_t state_[4][MaxLanes];
    std::uint64_t bytes_[MaxLanes]; // message bytes absorbed per lane
    LaneVariant variant_;
    int lanes_;
};

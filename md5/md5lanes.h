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

#include <cstddef>
#include <cstdint>

struct TMD5Context;

enum class LaneVariant {
    Portable, // plain C++, any processor: 16 lanes
    Avx2,     // 16 lanes: two 256-bit registers of 8 per word
    Avx512,   // 16 lanes in 512-bit registers (AVX-512F)
};

// The most lanes any variant has: arrays indexed by lane may use this size.
inline constexpr int MaxLanes = 16;

// The fastest variant this processor runs, decided once from its features.
LaneVariant bestLaneVariant();

// Whether this processor (and its operating system) can run the variant.
bool laneVariantSupported(LaneVariant variant);

// Lanes of the variant (16 for each today; callers should not rely on it).
int laneCountOf(LaneVariant variant);

// "portable", "avx2" or "avx512", for benchmarks and logs.
const char *laneVariantName(LaneVariant variant);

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

// Read buffers for the lanes in one allocation, each lane's buffer aligned to
// a cache line. Buffers at a power-of-two stride would put the blocks that
// the lanes load together into the same cache sets, where they can evict one
// another before use (with gather loads that halved the lanes' speed); so
// every lane's buffer starts a few cache lines further into its page than the
// one before.
class LaneBuffers {
public:
    LaneBuffers(int lanes, std::size_t bytesPerLane);
    ~LaneBuffers();
    LaneBuffers(const LaneBuffers &) = delete;
    LaneBuffers &operator=(const LaneBuffers &) = delete;

    int laneCount() const { return lanes_; }
    std::size_t bytesPerLane() const { return bytesPerLane_; }
    unsigned char *lane(int i) const { return storage_ + std::size_t(i) * stride_; }

private:
    unsigned char *storage_;
    std::size_t stride_;
    std::size_t bytesPerLane_;
    int lanes_;
};

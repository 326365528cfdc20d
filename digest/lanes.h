// What every lane engine shares: the variants the processor may run, how one
// is chosen at run time, and the read buffers a caller keeps per lane.
// Plain C++, no Qt.
#pragma once

#include <cstddef>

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

// Read buffers for the lanes in one allocation, each lane's buffer aligned to
// a cache line. Buffers at a power-of-two stride would put the blocks that
// the lanes load together into the same cache sets, where they can evict one
// another before use (with gather loads that halved the lanes' speed); so
// every lane's buffer starts a few cache lines further into its page than the
// one before.
// The rows a lane engine's absorb step loads: data[i] for a busy lane, and a
// busy lane's bytes for an idle one (its result is dropped). Returns the busy
// lanes as a bit mask, 0 when none is.
unsigned laneRows(const unsigned char *const data[], int lanes,
                  const unsigned char *rows[MaxLanes]);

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

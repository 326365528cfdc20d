// What every lane engine shares: the variants the processor may run, how one
// is chosen at run time, and the read buffers a caller keeps per lane.
// Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Many independent messages of one algorithm at once: each lane of a SIMD
// register carries its own message, so that several files are hashed in the
// time of a few. Every lane yields exactly the digest of the algorithm's
// one-stream engine over the same bytes.
//
// Use: begin(lane) starts a message in a lane; absorb() advances all busy
// lanes by the same number of whole 64-byte blocks, each from its own
// pointer; finish(lane, ...) ends a lane's message with whatever bytes are
// left (any number) and yields its digest. A lane that has finished may
// begin the next message at once while the others go on, so messages of
// different lengths share the registers. A caller reading files typically
// keeps one chunk buffer per lane (see LaneBuffers), absorbs the whole blocks
// that all busy lanes have, refills a lane whose chunk is used up, and
// finishes a lane at the end of its file. A message left alone in the lanes
// runs faster in the one-stream engine: takeContext() hands it over.
//
// The algorithm comes as its traits (md5lanes.h, sha256lanes.h):
//   Context           its one-stream context
//   StateWords        32-bit chaining words; DigestBytes
//   initial(words)    the chaining words of a new message
//   absorb(variant, state, rows, active, blocks)
//                     the variant's kernel over the busy lanes' rows
//   resume(context, words, bytes)
//                     a one-stream context that goes on from the words after
//                     bytes (whole blocks)
//   update(context, data, length), final(context, digest)
//                     the one-stream context's steps
//   beatsOneStream(variant)
//                     whether the variant's lanes beat the one-stream engine
//                     on this processor
//   Algorithm         its row in the digest table
// An object is used by one thread at a time; it allocates nothing.
template <class TraitsType> class DigestLanes {
public:
    using Traits = TraitsType;
    using Context = typename Traits::Context;
    static constexpr int StateWords = Traits::StateWords;
    static constexpr int DigestBytes = Traits::DigestBytes;

    // The variant must be supported (laneVariantSupported); an unsupported
    // one falls back to the portable variant rather than fault.
    explicit DigestLanes(LaneVariant variant = bestLaneVariant());

    LaneVariant variant() const { return variant_; }
    int laneCount() const { return lanes_; }

    // The lane starts a new message: the initial words, nothing absorbed.
    void begin(int lane);

    // Absorbs `blocks` whole 64-byte blocks for every lane i < laneCount()
    // with data[i] != nullptr, all lanes together; data[i] must hold
    // blocks * 64 readable bytes. Lanes given nullptr are idle: unchanged.
    void absorb(const unsigned char *const data[], std::size_t blocks);

    // Ends the lane's message with its remaining bytes (any length, also
    // whole blocks) and writes the digest. The lane then needs a new begin()
    // before it absorbs again.
    void finish(int lane, const unsigned char *tail, std::size_t tailLength,
                unsigned char digest[DigestBytes]);

    // Hands the lane's message so far to a one-stream context, which goes
    // on with it. The lane then needs a new begin().
    void takeContext(int lane, Context &context);

    // Moves the message in lane `from` to lane `to`, which must be free (not
    // begun, or finished); `from` then needs a new begin(). Lets a caller
    // gather a few busy lanes into the low ones that a narrow kernel serves.
    void moveLane(int from, int to);

private:
    // Word-major, so that one register load takes a chaining word of every lane.
    alignas(64) std::uint32_t state_[StateWords][MaxLanes];
    std::uint64_t bytes_[MaxLanes]; // message bytes absorbed per lane
    LaneVariant variant_;
    int lanes_;
};

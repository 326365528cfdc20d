#include "lanes.h"

#include <algorithm>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#define LANES_X86 1
#else
#define LANES_X86 0
#endif

namespace {

LaneVariant detectBestVariant() {
    if (laneVariantSupported(LaneVariant::Avx512))
        return LaneVariant::Avx512;
    if (laneVariantSupported(LaneVariant::Avx2))
        return LaneVariant::Avx2;
    return LaneVariant::Portable;
}

} // namespace

bool laneVariantSupported(LaneVariant variant) {
    switch (variant) {
    case LaneVariant::Portable:
        return true;
#if LANES_X86
    // These also check that the operating system saves the wide registers.
    case LaneVariant::Avx2:
        return __builtin_cpu_supports("avx2");
    case LaneVariant::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    case LaneVariant::Avx2:
    case LaneVariant::Avx512:
        return false;
#endif
    }
    return false;
}

LaneVariant bestLaneVariant() {
    static const LaneVariant best = detectBestVariant();
    return best;
}

int laneCountOf(LaneVariant) {
    // Every engine's kernels of every variant work on 16 lanes; each checks
    // its own widths against this.
    return MaxLanes;
}

const char *laneVariantName(LaneVariant variant) {
    switch (variant) {
    case LaneVariant::Avx512:
        return "avx512";
    case LaneVariant::Avx2:
        return "avx2";
    case LaneVariant::Portable:
        break;
    }
    return "portable";
}

namespace {

constexpr std::size_t PageSize = 4096;
// One page divided among the 16 lanes plus one cache line: consecutive lanes'
// buffers start 5 lines apart within a page, so the same offset in up to 64
// lanes' buffers falls into 64 different cache sets.
constexpr std::size_t StaggerBytes = PageSize / MaxLanes + 64;

} // namespace

LaneBuffers::LaneBuffers(int lanes, std::size_t bytesPerLane)
    : stride_((bytesPerLane + PageSize - 1) / PageSize * PageSize + StaggerBytes),
      bytesPerLane_(bytesPerLane), lanes_(lanes) {
    storage_ = static_cast<unsigned char *>(
        ::operator new(stride_ *std::size_t(std::max(lanes, 1)), std::align_val_t(PageSize)));
}

LaneBuffers::~LaneBuffers() {
    ::operator delete(storage_, std::align_val_t(PageSize));
}

unsigned laneRows(const unsigned char *const data[], int lanes,
                  const unsigned char *rows[MaxLanes]) {
    unsigned active = 0;
    const unsigned char *busy = nullptr;
    for (int i = 0; i < lanes; ++i) {
        if (data[i]) {
            active |= 1u << i;
            busy = data[i];
        }
    }
    for (int i = 0; i < lanes; ++i)
        rows[i] = data[i] ? data[i] : busy;
    return active;
}

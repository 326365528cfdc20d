// Every lane engine against its one-stream engine: messages, their lengths
// and the order of absorbs, pauses, finishes and hand-overs all come from the
// input, and every lane variant this processor runs, of every algorithm with
// lanes, must give each message the digest of the one-stream engine
// (our MD5, libcrypto's SHA-256: DigestEngine) over the same bytes.
//
// Input: a count byte (1 to 40 messages); per message its length (2 bytes,
// below 8 KiB), its start in the pool (2 bytes) and how it ends (1 byte: the
// lane is finished once at most 8 x that many bytes are left, so tails run
// from 0 to over 2 KiB; an odd byte hands the lane to a context that takes
// the tail in two pieces instead); 8 bytes that steer the rounds (blocks per
// absorb, lanes left out); the rest is the pool of message bytes.
#include "alllanes.h"
#include "digest.h"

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

struct Message {
    std::vector<unsigned char> bytes;
    std::size_t finishAt = 0;
    bool handOver = false;
    unsigned char digest[MaxDigestBytes] = {};
};

template <class Traits>
void runLanes(LaneVariant variant, const std::vector<Message> &messages,
              const unsigned char steer[8]) {
    DigestLanes<Traits> lanes(variant);
    const int n = lanes.laneCount();
    int lane[MaxLanes];
    std::size_t position[MaxLanes] = {};
    std::size_t next = 0;
    const auto start = [&](int i) {
        lane[i] = next < messages.size() ? int(next++) : -1;
        position[i] = 0;
        if (lane[i] >= 0)
            lanes.begin(i);
    };
    for (int i = 0; i < n; ++i)
        start(i);

    for (unsigned round = 0;; ++round) {
        for (int i = 0; i < n; ++i) {
            while (lane[i] >= 0) {
                const Message &m = messages[std::size_t(lane[i])];
                const std::size_t left = m.bytes.size() - position[i];
                if (left >= 64 && left > m.finishAt)
                    break;
                unsigned char digest[Traits::DigestBytes];
                const unsigned char *tail = m.bytes.data() + position[i];
                if (m.handOver) {
                    typename Traits::Context context;
                    lanes.takeContext(i, context);
                    const std::size_t first = left * (round % 5) / 4 % (left + 1);
                    Traits::update(context, tail, first);
                    Traits::update(context, tail + first, left - first);
                    Traits::final(context, digest);
                } else {
                    lanes.finish(i, tail, left, digest);
                }
                check(std::memcmp(digest, m.digest, Traits::DigestBytes) == 0);
                start(i);
            }
        }
        const unsigned char s = steer[round % 8];
        const std::size_t cap = 1 + (s & 7);
        const unsigned leftOut = unsigned(s >> 3) | unsigned(s) << 5;
        const unsigned char *data[MaxLanes] = {};
        std::size_t common = 0;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (lane[i] < 0)
                continue;
            if (any && (leftOut >> (i % 8) & 1))
                continue;
            const Message &m = messages[std::size_t(lane[i])];
            data[i] = m.bytes.data() + position[i];
            const std::size_t blocks = (m.bytes.size() - position[i]) / 64;
            common = any ? std::min(common, blocks) : std::min(cap, blocks);
            any = true;
        }
        if (!any)
            break;
        lanes.absorb(data, common);
        for (int i = 0; i < n; ++i)
            if (data[i])
                position[i] += common * 64;
    }
}

// Every message's one-stream digest, then every variant's lanes.
template <class Traits> void runAll(std::vector<Message> messages, const unsigned char steer[8]) {
    DigestEngine reference;
    for (Message &m : messages) {
        reference.begin(DigestKind::of(Traits::Algorithm));
        reference.update(m.bytes.data(), m.bytes.size());
        reference.finish(m.digest);
    }
    for (const LaneVariant variant :
         {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512})
        if (laneVariantSupported(variant))
            runLanes<Traits>(variant, messages, steer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const std::size_t count = 1 + data[0] % 40;
    const std::size_t header = 1 + count * 5 + 8;
    if (size < header)
        return 0;
    const unsigned char *steer = data + 1 + count * 5;
    const unsigned char *pool = data + header;
    const std::size_t poolSize = size - header;

    std::vector<Message> messages(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char *entry = data + 1 + i * 5;
        const std::size_t length = (entry[0] | std::size_t(entry[1]) << 8) % 8192;
        const std::size_t offset = entry[2] | std::size_t(entry[3]) << 8;
        Message &m = messages[i];
        m.finishAt = std::size_t(entry[4]) * 8;
        m.handOver = entry[4] & 1;
        m.bytes.resize(length);
        // Each message differs from the others even when the pool is small.
        for (std::size_t j = 0; j < length; ++j)
            m.bytes[j] = static_cast<unsigned char>(
                (poolSize ? pool[(offset + j) % poolSize] : j * 31) ^ (i * 0x9d));
    }
    forEveryLaneTraits([&](auto traits) { runAll<decltype(traits)>(messages, steer); });
    return 0;
}

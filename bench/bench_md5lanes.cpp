// The lane engine in memory: 16 messages of 64 MiB hashed by each lane
// variant, against the one-stream engine hashing the same messages one after
// the other, in the same run. Each round times every side once, in an order
// that alternates from round to round; the figures are the ratios
// one-stream time / lane time of each round: min / median / max.
//
//   bench_md5lanes [--rounds N] [--size MiB] [--aligned]
//
// --aligned puts the messages at a power-of-two stride (64 MiB apart)
// instead of LaneBuffers' staggered one, to show what the stagger is for.
#include "md5.h"
#include "md5lanes.h"
#include "median.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int Messages = 16;
// The hashing thread reads its files in chunks of this size; the lanes absorb
// one chunk of every lane per call, as there.
constexpr std::size_t ChunkBytes = 64 * 1024;

using Digest = std::array<unsigned char, 16>;
using Digests = std::vector<Digest>;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void fill(unsigned char *p, std::size_t size, std::uint64_t seed) {
    std::uint64_t s = 0x9e3779b97f4a7c15u * (seed + 1);
    for (std::size_t i = 0; i < size; i += 8) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        std::memcpy(p + i, &s, 8);
    }
}

Digests oneStream(const std::vector<unsigned char *> &messages, std::size_t size) {
    Digests digests(messages.size());
    for (std::size_t m = 0; m < messages.size(); ++m) {
        TMD5Context context;
        MD5Init(context);
        MD5Update(context, messages[m], static_cast<std::uint32_t>(size));
        MD5Final(digests[m].data(), context);
    }
    return digests;
}

// Messages go to the lanes in groups of laneCount; the group's lanes absorb
// one chunk each per call.
Digests inLanes(LaneVariant variant, const std::vector<unsigned char *> &messages,
                std::size_t size) {
    MD5Lanes lanes(variant);
    const int n = lanes.laneCount();
    Digests digests(messages.size());
    for (std::size_t first = 0; first < messages.size(); first += std::size_t(n)) {
        const int busy = int(std::min<std::size_t>(std::size_t(n), messages.size() - first));
        const unsigned char *data[MaxLanes] = {};
        for (int i = 0; i < busy; ++i)
            lanes.begin(i);
        std::size_t at = 0;
        for (; at + ChunkBytes <= size; at += ChunkBytes) {
            for (int i = 0; i < busy; ++i)
                data[i] = messages[first + std::size_t(i)] + at;
            lanes.absorb(data, ChunkBytes / 64);
        }
        for (int i = 0; i < busy; ++i)
            lanes.finish(i, messages[first + std::size_t(i)] + at, size - at,
                         digests[first + std::size_t(i)].data());
    }
    return digests;
}

struct Side {
    std::string name;
    bool lanes;
    LaneVariant variant;
    std::vector<double> times;
};

} // namespace

int main(int argc, char **argv) {
    int rounds = 7;
    std::size_t size = std::size_t(64) << 20;
    bool aligned = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--size" && i + 1 < argc) {
            size = std::size_t(std::max(1, std::atoi(argv[++i]))) << 20;
        } else if (arg == "--aligned") {
            aligned = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--size MiB] [--aligned]\n", argv[0]);
            return 2;
        }
    }

    // Aligned: one allocation, messages exactly `size` apart (a power of two).
    std::unique_ptr<LaneBuffers> staggered;
    std::unique_ptr<unsigned char[]> plainStorage;
    unsigned char *plain = nullptr;
    std::vector<unsigned char *> messages(Messages);
    if (aligned) {
        plainStorage.reset(new unsigned char[size * Messages + size]);
        const auto base = reinterpret_cast<std::uintptr_t>(plainStorage.get());
        plain = plainStorage.get() + ((size - base % size) % size);
        for (int m = 0; m < Messages; ++m)
            messages[std::size_t(m)] = plain + std::size_t(m) * size;
    } else {
        staggered = std::make_unique<LaneBuffers>(Messages, size);
        for (int m = 0; m < Messages; ++m)
            messages[std::size_t(m)] = staggered->lane(m);
    }
    for (int m = 0; m < Messages; ++m)
        fill(messages[std::size_t(m)], size, std::uint64_t(m));

    std::vector<Side> sides{{"one-stream", false, LaneVariant::Portable, {}}};
    for (LaneVariant v : {LaneVariant::Avx512, LaneVariant::Avx2, LaneVariant::Portable})
        if (laneVariantSupported(v))
            sides.push_back({laneVariantName(v), true, v, {}});

    // Every side must agree before its speed means anything.
    const Digests reference = oneStream(messages, size);
    for (const Side &side : sides)
        if (side.lanes && inLanes(side.variant, messages, size) != reference) {
            std::fprintf(stderr, "%s lanes give other digests than the one-stream engine\n",
                         side.name.c_str());
            return 1;
        }

    const std::string loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::size_t> order(sides.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        if (round % 2)
            std::reverse(order.begin(), order.end());
        for (std::size_t i : order) {
            Side &side = sides[i];
            const auto start = std::chrono::steady_clock::now();
            const Digests digests =
                side.lanes ? inLanes(side.variant, messages, size) : oneStream(messages, size);
            side.times.push_back(seconds(std::chrono::steady_clock::now() - start));
            if (digests != reference)
                return 1;
        }
    }
    const std::string loadAfter = loadAverage();

    const double total = double(size) * Messages;
    std::printf("%d messages x %zu MiB (%s), %d rounds, order alternating; best variant here: %s\n",
                Messages, size >> 20, aligned ? "64 MiB apart" : "staggered LaneBuffers", rounds,
                laneVariantName(bestLaneVariant()));
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-11s %6s  %10s   %-30s\n", "side", "lanes", "GB/s (med)",
                "one-stream time / side time: min / median / max");
    const std::vector<double> &one = sides[0].times;
    for (const Side &side : sides) {
        const double rate = total / median(side.times) / 1e9;
        if (!side.lanes) {
            std::printf("%-11s %6d  %10.2f\n", side.name.c_str(), 1, rate);
            continue;
        }
        std::vector<double> ratios;
        for (std::size_t r = 0; r < one.size(); ++r)
            ratios.push_back(one[r] / side.times[r]);
        std::printf("%-11s %6d  %10.2f   %.2f / %.2f / %.2f\n", side.name.c_str(),
                    laneCountOf(side.variant), rate,
                    *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    return 0;
}

// The SHA-256 lane engine in memory: 16 messages of 64 MiB hashed by each
// lane variant, against OpenSSL's one-stream SHA-256 (EVP) hashing the same
// messages one after the other, in the same run; our own one-stream engine
// (the one a lane's last message is handed to) runs beside them. Each round
// times every side once, in an order that alternates from round to round;
// the figures are the ratios OpenSSL time / side time of each round:
// min / median / max.
//
//   bench_sha256lanes [--rounds N] [--size MiB]
#include "median.h"
#include "sha256.h"
#include "sha256lanes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Messages = 16;
// The hashing thread reads its files in chunks of this size; the lanes absorb
// one chunk of every lane per call, as there.
constexpr std::size_t ChunkBytes = 64 * 1024;

using Digest = std::array<unsigned char, 32>;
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

std::string processorOffers() {
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("flags", 0) == 0) {
            std::string offers;
            for (const char *flag : {" sha_ni", " avx2", " avx512f", " avx512bw"})
                if ((line + " ").find(std::string(flag) + " ") != std::string::npos)
                    offers += flag;
            return offers.empty() ? " none of sha_ni avx2 avx512f" : offers;
        }
    return " (unknown)";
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

// OpenSSL through EVP, as the one-stream engines of the other digests run:
// it picks its fastest code for this processor (SHA instructions, AVX2).
Digests openSsl(const std::vector<unsigned char *> &messages, std::size_t size) {
    Digests digests(messages.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    for (std::size_t m = 0; m < messages.size(); ++m) {
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        for (std::size_t at = 0; at < size; at += ChunkBytes)
            EVP_DigestUpdate(context, messages[m] + at, std::min(ChunkBytes, size - at));
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digests[m].data(), &length);
    }
    EVP_MD_CTX_free(context);
    return digests;
}

Digests ownOneStream(Sha256Code code, const std::vector<unsigned char *> &messages,
                     std::size_t size) {
    Digests digests(messages.size());
    for (std::size_t m = 0; m < messages.size(); ++m) {
        Sha256Context context(code);
        for (std::size_t at = 0; at < size; at += ChunkBytes)
            context.update(messages[m] + at, std::min(ChunkBytes, size - at));
        context.final(digests[m].data());
    }
    return digests;
}

// Messages go to the lanes in groups of laneCount; the group's lanes absorb
// one chunk each per call.
Digests inLanes(LaneVariant variant, const std::vector<unsigned char *> &messages,
                std::size_t size) {
    Sha256Lanes lanes(variant);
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

enum class Kind { OpenSsl, OwnOneStream, OwnPlain, Lanes };

struct Side {
    std::string name;
    Kind kind;
    LaneVariant variant;
    std::vector<double> times;
};

Digests run(const Side &side, const std::vector<unsigned char *> &messages, std::size_t size) {
    switch (side.kind) {
    case Kind::OpenSsl:
        return openSsl(messages, size);
    case Kind::OwnOneStream:
        return ownOneStream(Sha256Code::Best, messages, size);
    case Kind::OwnPlain:
        return ownOneStream(Sha256Code::Plain, messages, size);
    case Kind::Lanes:
        break;
    }
    return inLanes(side.variant, messages, size);
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 7;
    std::size_t size = std::size_t(64) << 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--size" && i + 1 < argc) {
            size = std::size_t(std::max(1, std::atoi(argv[++i]))) << 20;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--size MiB]\n", argv[0]);
            return 2;
        }
    }

    const LaneBuffers buffers(Messages, size);
    std::vector<unsigned char *> messages(Messages);
    for (int m = 0; m < Messages; ++m) {
        messages[std::size_t(m)] = buffers.lane(m);
        fill(messages[std::size_t(m)], size, std::uint64_t(m));
    }

    // Our one-stream engine as it runs here, and, where that is on the SHA
    // instructions, the plain code of processors without them.
    const bool shaInstructions = Sha256Context().usesShaInstructions();
    std::vector<Side> sides{{"openssl", Kind::OpenSsl, LaneVariant::Portable, {}}};
    sides.push_back({shaInstructions ? "own-sha-ni" : "own-plain",
                     Kind::OwnOneStream,
                     LaneVariant::Portable,
                     {}});
    if (shaInstructions)
        sides.push_back({"own-plain", Kind::OwnPlain, LaneVariant::Portable, {}});
    for (LaneVariant v : {LaneVariant::Avx512, LaneVariant::Avx2, LaneVariant::Portable})
        if (laneVariantSupported(v))
            sides.push_back({laneVariantName(v), Kind::Lanes, v, {}});

    // Every side must agree before its speed means anything.
    const Digests reference = openSsl(messages, size);
    for (const Side &side : sides)
        if (run(side, messages, size) != reference) {
            std::fprintf(stderr, "%s gives other digests than OpenSSL\n", side.name.c_str());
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
            const Digests digests = run(side, messages, size);
            side.times.push_back(seconds(std::chrono::steady_clock::now() - start));
            if (digests != reference)
                return 1;
        }
    }
    const std::string loadAfter = loadAverage();

    const double total = double(size) * Messages;
    std::printf("%d messages x %zu MiB, %d rounds, order alternating; processor offers:%s; "
                "best variant here: %s\n",
                Messages, size >> 20, rounds, processorOffers().c_str(),
                laneVariantName(bestLaneVariant()));
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-11s %6s  %10s   %-46s %s\n", "side", "lanes", "GB/s (med)",
                "OpenSSL time / side time: min / median / max", "lanes chosen here");
    const std::vector<double> &peer = sides[0].times;
    for (const Side &side : sides) {
        const double rate = total / median(side.times) / 1e9;
        if (side.kind == Kind::OpenSsl) {
            std::printf("%-11s %6d  %10.2f\n", side.name.c_str(), 1, rate);
            continue;
        }
        std::vector<double> ratios;
        for (std::size_t r = 0; r < peer.size(); ++r)
            ratios.push_back(peer[r] / side.times[r]);
        char figures[64];
        std::snprintf(figures, sizeof figures, "%.2f / %.2f / %.2f",
                      *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                      *std::max_element(ratios.begin(), ratios.end()));
        const char *chosen = side.kind != Kind::Lanes                 ? ""
                             : sha256LanesBeatOneStream(side.variant) ? "yes"
                                                                      : "no (one stream)";
        std::printf("%-11s %6d  %10.2f   %-46s %s\n", side.name.c_str(),
                    side.kind == Kind::Lanes ? laneCountOf(side.variant) : 1, rate, figures,
                    chosen);
    }
    return 0;
}

// Every lane engine in memory: 16 messages of 64 MiB hashed by each lane
// variant, against the algorithm's one-stream peer hashing the same messages
// one after the other, in the same run: our MD5 for MD5, OpenSSL's SHA-256
// (EVP) for SHA-256, with our own one-stream SHA-256 (the one a lane's last
// message is handed to) beside them. Each round times every side once, in
// an order that alternates from round to round; the figures are the ratios
// peer time / side time of each round: min / median / max.
//
//   bench_lanes [--algorithm md5|sha256] [--rounds N] [--size MiB] [--aligned]
//
// Without --algorithm every algorithm with lanes runs, one after the other.
// --aligned puts the messages at a power-of-two stride (64 MiB apart)
// instead of LaneBuffers' staggered one, to show what the stagger is for.
#include "alllanes.h"
#include "md5multi.h"
#include "median.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Messages = 16;
// The hashing thread reads its files in chunks of this size; the lanes absorb
// one chunk of every lane per call, as there.
constexpr std::size_t ChunkBytes = 64 * 1024;

using Digest = std::array<unsigned char, MaxDigestBytes>;
using Digests = std::vector<Digest>;
using Pointers = std::vector<unsigned char *>;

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

// Messages go to the lanes in groups of laneCount (or of `busy`, to time
// lanes that run partly idle, as a thread's last few files do); the group's
// lanes absorb one chunk each per call.
template <class Traits>
Digests inLanes(LaneVariant variant, const Pointers &messages, std::size_t size,
                int busyAtOnce = 0) {
    DigestLanes<Traits> lanes(variant);
    const int n = busyAtOnce > 0 ? std::min(busyAtOnce, lanes.laneCount()) : lanes.laneCount();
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

// One message after the other through the traits' one-stream context.
template <class Traits>
Digests traitsOneStream(const Pointers &messages, std::size_t size,
                        const std::function<void(typename Traits::Context &)> &start) {
    Digests digests(messages.size());
    for (std::size_t m = 0; m < messages.size(); ++m) {
        typename Traits::Context context;
        start(context);
        for (std::size_t at = 0; at < size; at += ChunkBytes)
            Traits::update(context, messages[m] + at, std::min(ChunkBytes, size - at));
        Traits::final(context, digests[m].data());
    }
    return digests;
}

// OpenSSL through EVP, as the one-stream engines of the other digests run:
// it picks its fastest code for this processor (SHA instructions, AVX2).
Digests openSslSha256(const Pointers &messages, std::size_t size) {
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

struct Side {
    std::string name;
    int lanes; // 1 for a one-stream side
    std::function<Digests(const Pointers &, std::size_t)> run;
    const char *chosen = ""; // whether the hashing thread uses these lanes here
    std::vector<double> times = {};
};

// The one-stream sides of each algorithm, the peer first.
// Messages in groups of `group` on one core through the interleaved engine,
// a chunk of each per call as the hashing thread feeds it.
Digests md5Interleaved(const Pointers &messages, std::size_t size, int group) {
    Digests digests(messages.size());
    for (std::size_t first = 0; first < messages.size(); first += std::size_t(group)) {
        const int busy = int(std::min<std::size_t>(std::size_t(group), messages.size() - first));
        TMD5Context contexts[MD5MultiMax];
        TMD5Context *each[MD5MultiMax];
        for (int i = 0; i < busy; ++i) {
            MD5Init(contexts[i]);
            each[i] = &contexts[i];
        }
        for (std::size_t at = 0; at < size; at += ChunkBytes) {
            const unsigned char *data[MD5MultiMax];
            std::size_t lengths[MD5MultiMax];
            for (int i = 0; i < busy; ++i) {
                data[i] = messages[first + std::size_t(i)] + at;
                lengths[i] = std::min(ChunkBytes, size - at);
            }
            MD5UpdateMulti(each, data, lengths, busy);
        }
        for (int i = 0; i < busy; ++i)
            MD5Final(digests[first + std::size_t(i)].data(), contexts[i]);
    }
    return digests;
}

// Our one stream, the peer, and the interleaved engine at 2 to 4 messages:
// all on one core, so "lanes" counts the messages in flight.
std::vector<Side> oneStreamSides(Md5LaneTraits) {
    std::vector<Side> sides{{"one-stream", 1, [](const Pointers &m, std::size_t s) {
                                 return traitsOneStream<Md5LaneTraits>(
                                     m, s, [](TMD5Context &c) { MD5Init(c); });
                             }}};
    for (int group = 2; group <= MD5MultiMax; ++group)
        sides.push_back(
            {"interleave" + std::to_string(group), group,
             [group](const Pointers &m, std::size_t s) { return md5Interleaved(m, s, group); }});
    return sides;
}

std::vector<Side> oneStreamSides(Sha256LaneTraits) {
    // Our one-stream engine as it runs here, and, where that is on the SHA
    // instructions, the plain code of processors without them.
    const auto own = [](Sha256Code code) {
        return [code](const Pointers &m, std::size_t s) {
            return traitsOneStream<Sha256LaneTraits>(
                m, s, [code](Sha256Context &c) { c = Sha256Context(code); });
        };
    };
    const bool shaInstructions = Sha256Context().usesShaInstructions();
    std::vector<Side> sides{
        {"openssl", 1, openSslSha256},
        {shaInstructions ? "own-sha-ni" : "own-plain", 1, own(Sha256Code::Best)}};
    if (shaInstructions)
        sides.push_back({"own-plain", 1, own(Sha256Code::Plain)});
    return sides;
}

template <class Traits> const char *chosenHere(Traits, LaneVariant variant) {
    return Traits::beatsOneStream(variant) ? "yes" : "no (one stream)";
}

template <class Traits>
int benchmark(const Pointers &messages, std::size_t size, int rounds, const char *layout) {
    const Traits traits;
    std::vector<Side> sides = oneStreamSides(traits);
    for (LaneVariant v : {LaneVariant::Avx512, LaneVariant::Avx2, LaneVariant::Portable})
        if (laneVariantSupported(v))
            sides.push_back(
                {laneVariantName(v), laneCountOf(v),
                 [v](const Pointers &m, std::size_t s) { return inLanes<Traits>(v, m, s); },
                 chosenHere(traits, v)});
    // The same lanes with only a few busy: "lanes" is the busy ones, whose
    // speed each is the side's over them.
    for (LaneVariant v : {LaneVariant::Avx512, LaneVariant::Avx2})
        if (laneVariantSupported(v))
            for (int busy : {8, 4, 3, 2})
                sides.push_back({std::string(laneVariantName(v)) + "/" + std::to_string(busy), busy,
                                 [v, busy](const Pointers &m, std::size_t s) {
                                     return inLanes<Traits>(v, m, s, busy);
                                 },
                                 ""});

    const std::string algorithm(algorithmInfo(Traits::Algorithm).name);
    // Every side must agree before its speed means anything.
    const Digests reference = sides[0].run(messages, size);
    for (const Side &side : sides)
        if (side.run(messages, size) != reference) {
            std::fprintf(stderr, "%s %s gives other digests than %s\n", algorithm.c_str(),
                         side.name.c_str(), sides[0].name.c_str());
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
            const Digests digests = side.run(messages, size);
            side.times.push_back(seconds(std::chrono::steady_clock::now() - start));
            if (digests != reference)
                return 1;
        }
    }
    const std::string loadAfter = loadAverage();

    const double total = double(size) * Messages;
    std::printf("%s: %d messages x %zu MiB (%s), %d rounds, order alternating; processor "
                "offers:%s; best variant here: %s\n",
                algorithm.c_str(), Messages, size >> 20, layout, rounds, processorOffers().c_str(),
                laneVariantName(bestLaneVariant()));
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    const std::string heading = sides[0].name + " time / side time: min / median / max";
    std::printf("%-11s %6s  %10s   %-46s %s\n", "side", "lanes", "GB/s (med)", heading.c_str(),
                "lanes chosen here");
    const std::vector<double> &peer = sides[0].times;
    for (std::size_t s = 0; s < sides.size(); ++s) {
        const Side &side = sides[s];
        const double rate = total / median(side.times) / 1e9;
        if (s == 0) {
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
        std::printf("%-11s %6d  %10.2f   %-46s %s\n", side.name.c_str(), side.lanes, rate, figures,
                    side.chosen);
    }
    std::printf("\n");
    return 0;
}

std::string shortName(DigestAlgorithm algorithm) {
    std::string name(algorithmInfo(algorithm).tag);
    for (char &c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name; // "md5", "sha256"
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 7;
    std::size_t size = std::size_t(64) << 20;
    bool aligned = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--size" && i + 1 < argc) {
            size = std::size_t(std::max(1, std::atoi(argv[++i]))) << 20;
        } else if (arg == "--algorithm" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--aligned") {
            aligned = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--algorithm md5|sha256] [--rounds N] [--size MiB] "
                         "[--aligned]\n",
                         argv[0]);
            return 2;
        }
    }

    // Aligned: one allocation, messages exactly `size` apart (a power of two).
    std::unique_ptr<LaneBuffers> staggered;
    std::unique_ptr<unsigned char[]> plainStorage;
    Pointers messages(Messages);
    if (aligned) {
        plainStorage.reset(new unsigned char[size * Messages + size]);
        const auto base = reinterpret_cast<std::uintptr_t>(plainStorage.get());
        unsigned char *plain = plainStorage.get() + ((size - base % size) % size);
        for (int m = 0; m < Messages; ++m)
            messages[std::size_t(m)] = plain + std::size_t(m) * size;
    } else {
        staggered = std::make_unique<LaneBuffers>(Messages, size);
        for (int m = 0; m < Messages; ++m)
            messages[std::size_t(m)] = staggered->lane(m);
    }
    for (int m = 0; m < Messages; ++m)
        fill(messages[std::size_t(m)], size, std::uint64_t(m));
    const char *layout = aligned ? "64 MiB apart" : "staggered LaneBuffers";

    int status = 0;
    bool ran = false;
    forEveryLaneTraits([&](auto traits) {
        using Traits = decltype(traits);
        if (status != 0 || (!only.empty() && only != shortName(Traits::Algorithm)))
            return;
        ran = true;
        status = benchmark<Traits>(messages, size, rounds, layout);
    });
    if (!ran) {
        std::fprintf(stderr, "no lanes for %s\n", only.c_str());
        return 2;
    }
    return status;
}

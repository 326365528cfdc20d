// In-memory MD5 throughput: our unit against OpenSSL's MD5() on the same
// 256 MiB buffer, in the same run, repetitions interleaved so that noise from
// other work on the machine falls on both sides alike.
#include "md5.h"
#include "median.h"
#include "runbenchmarks.h"

#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// This is 268,435,456 bytes. It must stay a multiple of 8, because the fill below writes eight
// bytes at a time, and below 4 GiB, because hashOurs narrows the size to 32 bits.
constexpr std::size_t BufferSize = std::size_t(256) << 20;

// The buffer is built on the first call and shared by reference afterwards. main makes that call
// for its digest check before any benchmark runs, so the fill never falls inside a timed loop.
const std::vector<unsigned char> &sharedBuffer() {
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(BufferSize);
        // xorshift64: cheap, deterministic, not all zero bytes.
        std::uint64_t s = 0x9e3779b97f4a7c15u;
        for (std::size_t i = 0; i < b.size(); i += 8) {
            // A zero state would stay zero under these steps. Each step can be undone, so the
            // non-zero seed never leads to zero.
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            std::memcpy(&b[i], &s, 8);
        }
        return b;
    }();
    return buffer;
}

void hashOurs(const unsigned char *data, std::size_t size, unsigned char digest[16]) {
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, static_cast<std::uint32_t>(size));
    MD5Final(digest, context);
}

void BM_Ours(benchmark::State &state) {
    const auto &buffer = sharedBuffer();
    unsigned char digest[16];
    for (auto _ : state) {
        hashOurs(buffer.data(), buffer.size(), digest);
        // The digest is used nowhere else, so this keeps the optimizer from dropping the hashing
        // as dead work.
        benchmark::DoNotOptimize(digest);
    }
    // The library derives the bytes_per_second counter from this total, and CollectingReporter
    // reads that counter by name.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
}

void BM_OpenSSL(benchmark::State &state) {
    const auto &buffer = sharedBuffer();
    unsigned char digest[16];
    for (auto _ : state) {
        MD5(buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
}

// One iteration is one pass over the whole buffer, so each repetition yields one sample. The
// function names are also the keys that main looks up in rates.
BENCHMARK(BM_Ours)->Iterations(1);
BENCHMARK(BM_OpenSSL)->Iterations(1);

// Prints as usual, and keeps each repetition's throughput for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> rates;

    void ReportRuns(const std::vector<Run> &reports) override {
        for (const Run &run : reports) {
            // Aggregate rows such as the mean would otherwise be counted as further samples.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                rates[run.run_name.function_name].push_back(it->second.value);
        }
        // The console output comes from the base class, so without this call nothing would be
        // printed per run.
        ConsoleReporter::ReportRuns(reports);
    }
};

} // namespace

int main(int argc, char **argv) {
    // Both must agree before their speeds mean anything.
    {
        const auto &buffer = sharedBuffer();
        unsigned char ours[16], theirs[16];
        hashOurs(buffer.data(), buffer.size(), ours);
        MD5(buffer.data(), buffer.size(), theirs);
        if (std::memcmp(ours, theirs, 16) != 0) {
            std::fprintf(stderr, "digests differ: ours %s, OpenSSL %s\n", DigestToHex(ours).c_str(),
                         DigestToHex(theirs).c_str());
            return 1;
        }
    }

    CollectingReporter reporter;
    if (!runBenchmarks(argc, argv,
                       {"--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=false"},
                       reporter))
        return 1;

    const auto ours = reporter.rates.find("BM_Ours");
    const auto theirs = reporter.rates.find("BM_OpenSSL");
    if (ours == reporter.rates.end() || theirs == reporter.rates.end())
        return 0; // a filter left one side out: nothing to compare
    // A key enters rates only together with a value, so neither vector is empty. With 15 samples
    // the median is values[7] after sorting, the eighth.
    const double o = median(ours->second), t = median(theirs->second);
    std::printf("\nmedian of %zu / %zu repetitions, 256 MiB buffer:\n", ours->second.size(),
                theirs->second.size());
    // These are decimal megabytes: 500,000,000 bytes per second prints as 500.0.
    std::printf("  ours     %8.1f MB/s\n", o / 1e6);
    std::printf("  OpenSSL  %8.1f MB/s\n", t / 1e6);
    std::printf("  ratio ours/OpenSSL  %.3f\n", o / t);
    return 0;
}

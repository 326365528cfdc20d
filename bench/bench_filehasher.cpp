// Hashing whole files with the core hasher against the bare engine on the same
// bytes, in the same run, repetitions interleaved so that noise from other
// work on the machine falls on every side alike.
//
//   big: a 1 GiB file in the page cache. The engine hashes the file's bytes
//        already in memory, the ceiling a file hasher can reach; the core
//        reads the file with several block sizes.
//   small: 10,000 files of 4 KiB one after another, a new hasher for each
//        file as every run of the window has; against opening, reading and
//        closing them alone, the floor any hasher pays.
//
// Fixtures go to $KELVR8_BENCH_DIR (default /tmp/kelvr8-bench-filehasher) and
// are made on the first run. bench/filehasher.sh adds the md5sum comparisons.
#include "hashing/filehasher.h"
#include "md5.h"
#include "median.h"
#include "runbenchmarks.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t BigSize = std::int64_t(1) << 30;
constexpr int SmallCount = 10000;
constexpr std::int64_t SmallSize = 4096;

std::filesystem::path fixtureDir() {
    const char *dir = std::getenv("KELVR8_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir) : "/tmp/kelvr8-bench-filehasher";
}

std::filesystem::path bigPath() {
    return fixtureDir() / "big.bin";
}

std::filesystem::path smallPath(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", i);
    return fixtureDir() / "small" / name;
}

// xorshift64: cheap, deterministic, not all zero bytes.
void fillRandom(std::vector<char> &bytes, std::uint64_t &s) {
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        std::memcpy(&bytes[i], &s, 8);
    }
}

bool writeIfMissing(const std::filesystem::path &path, std::int64_t size, std::uint64_t seed) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) == std::uintmax_t(size) && !error)
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(std::size_t(std::min<std::int64_t>(size, 1 << 20)));
    for (std::int64_t left = size; left > 0 && out;) {
        fillRandom(chunk, seed);
        const auto n = std::min<std::int64_t>(left, std::int64_t(chunk.size()));
        out.write(chunk.data(), n);
        left -= n;
    }
    return bool(out);
}

bool makeFixtures() {
    std::error_code error;
    std::filesystem::create_directories(fixtureDir() / "small", error);
    if (!writeIfMissing(fixtureDir() / "mid.bin", std::int64_t(16) << 20, 7) ||
        !writeIfMissing(bigPath(), BigSize, 1))
        return false;
    for (int i = 0; i < SmallCount; ++i)
        if (!writeIfMissing(smallPath(i), SmallSize, std::uint64_t(i) + 100))
            return false;
    return true;
}

// The big file read whole into memory once, so the engine's figure is the
// digest alone. (A mapping of the page cache was tried and is slower here:
// 4 KiB pages walked under a virtual machine's nested paging.)
struct Loaded {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

const Loaded &bigInMemory() {
    static const Loaded loaded = [] {
        Loaded l;
        const int fd = ::open(bigPath().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return l;
        l.data = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(BigSize));
        std::size_t done = 0;
        while (done < std::size_t(BigSize)) {
            const ssize_t n = ::read(fd, l.data.get() + done, std::size_t(BigSize) - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::close(fd);
        if (done == std::size_t(BigSize))
            l.size = done;
        return l;
    }();
    return loaded;
}

std::string engineHex(const unsigned char *data, std::size_t size) {
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, static_cast<std::uint32_t>(size));
    unsigned char digest[16];
    MD5Final(digest, context);
    return DigestToHex(digest);
}

const QByteArray &bigName() {
    static const QByteArray name(bigPath().c_str());
    return name;
}

void BM_Engine(benchmark::State &state) {
    const Loaded &big = bigInMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(engineHex(big.data.get(), big.size));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * BigSize);
}

void BM_Core(benchmark::State &state) {
    FileHasher hasher(std::size_t(state.range(0)));
    for (auto _ : state) {
        const FileHashResult result = hasher.hash(bigName());
        if (result.failed())
            state.SkipWithError(qPrintable(result.message));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * BigSize);
}

const std::vector<QByteArray> &smallNames() {
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> v;
        for (int i = 0; i < SmallCount; ++i)
            v.push_back(QByteArray(smallPath(i).c_str()));
        return v;
    }();
    return names;
}

const std::vector<std::string> &smallNativeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < SmallCount; ++i)
            v.push_back(smallPath(i).string());
        return v;
    }();
    return names;
}

void BM_SmallCore(benchmark::State &state) {
    const auto &names = smallNames();
    for (auto _ : state) {
        for (const QByteArray &name : names) {
            FileHasher hasher; // one per run, as each run of the window makes its own
            benchmark::DoNotOptimize(hasher.hash(name));
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * SmallCount);
}

void BM_SmallFloor(benchmark::State &state) {
    const auto &names = smallNativeNames();
    char buffer[SmallSize];
    for (auto _ : state) {
        for (const std::string &name : names) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * SmallCount);
}

BENCHMARK(BM_Engine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Core)
    ->ArgName("block")
    ->Arg(4096)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallCore)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints as usual, and keeps each repetition's wall and CPU time for the
// summary. CPU time is the steadier figure on a machine shared with other
// work; both are shown.
struct Times {
    std::vector<double> wall, cpu;
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Times> times;

    void ReportRuns(const std::vector<Run> &reports) override {
        for (const Run &run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Times &t = times[run.benchmark_name()];
            t.wall.push_back(run.real_accumulated_time / double(run.iterations));
            t.cpu.push_back(run.cpu_accumulated_time / double(run.iterations));
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (!makeFixtures()) {
        std::fprintf(stderr, "cannot write the fixtures in %s\n", fixtureDir().c_str());
        return 1;
    }
    // Both must agree before their speeds mean anything; this also puts the
    // big file in the page cache.
    {
        const Loaded &big = bigInMemory();
        if (big.size == 0) {
            std::fprintf(stderr, "cannot read %s\n", bigPath().c_str());
            return 1;
        }
        FileHasher hasher;
        const QString core = hasher.hash(bigName()).runResultText();
        const QString engine =
            QString::fromStdString(engineHex(big.data.get(), big.size)).toLower();
        if (core != engine) {
            std::fprintf(stderr, "digests differ: core %s, engine %s\n", qPrintable(core),
                         qPrintable(engine));
            return 1;
        }
    }

    CollectingReporter reporter;
    if (!runBenchmarks(argc, argv,
                       {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true"},
                       reporter))
        return 1;

    struct Medians {
        double wall = 0, cpu = 0;
    };
    const auto medians = [&](const std::string &prefix) {
        for (const auto &[name, t] : reporter.times)
            if (name.rfind(prefix, 0) == 0)
                return Medians{median(t.wall), median(t.cpu)};
        return Medians{};
    };
    std::printf("\nmedians, same run (ratios of times: below 1 is faster)\n");
    const Medians engine = medians("BM_Engine");
    if (engine.cpu > 0) {
        std::printf("  1 GiB, engine, file in memory %7.1f MB/s wall %7.1f MB/s CPU\n",
                    double(BigSize) / engine.wall / 1e6, double(BigSize) / engine.cpu / 1e6);
        for (const int block : {4096, 64 << 10, 256 << 10, 512 << 10, 1 << 20}) {
            const Medians core = medians("BM_Core/block:" + std::to_string(block) + "/");
            if (core.cpu > 0)
                std::printf("  1 GiB, core, block %7d   %7.1f MB/s wall %7.1f MB/s CPU   "
                            "core/engine %.3f wall %.3f CPU\n",
                            block, double(BigSize) / core.wall / 1e6,
                            double(BigSize) / core.cpu / 1e6, core.wall / engine.wall,
                            core.cpu / engine.cpu);
        }
    }
    const Medians small = medians("BM_SmallCore"), floor = medians("BM_SmallFloor");
    if (small.cpu > 0 && floor.cpu > 0)
        std::printf("  10,000 x 4 KiB: core %.2f us a file (CPU %.2f), open/read/close %.2f us "
                    "(CPU %.2f); core/floor %.2f wall %.2f CPU\n",
                    small.wall / SmallCount * 1e6, small.cpu / SmallCount * 1e6,
                    floor.wall / SmallCount * 1e6, floor.cpu / SmallCount * 1e6,
                    small.wall / floor.wall, small.cpu / floor.cpu);
    return 0;
}

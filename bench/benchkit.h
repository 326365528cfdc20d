// What the benchmarks of the main window share: options, pinning, the load,
// fixtures on disk, timing a child process, the idle wait, and the report of
// one side against its peer over alternating rounds.
//
// Every figure is a ratio to a peer measured in the same process run. Round r
// runs ours first when r is even and the peer first when it is odd, so that a
// warm or cold start falls on both sides alike; a floor or reference side, if
// any, runs last.
#pragma once

#include "benchproc.h"
#include "hashing/lanehasher.h"
#include "mainform.h"
#include "md5lanes.h"
#include "model/filelistmodel.h"
#include "progressform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

// Which engine the queue's hashing thread runs: the one that --engine chose.
inline std::optional<LaneVariant> &chosenEngine() {
    static std::optional<LaneVariant> engine = bestLaneVariant();
    return engine;
}

// How many files the lanes open together: what --open-batch chose.
inline int &chosenOpenBatch() {
    static int batch = LaneHasher::DefaultOpenBatch;
    return batch;
}

// ---- options ---------------------------------------------------------------

struct Options {
    int rounds = 5;
    bool pin = false;
    int files = 10000;
    // Only our side, no peer and no floor: for a profiler's view (--ours-only).
    bool oursOnly = false;
    std::vector<std::string> parts; // empty: every part
    // The queue's engine: the lanes of this variant, or none for the
    // one-stream engine alone (--engine onestream|portable|avx2|avx512).
    std::optional<LaneVariant> engine = bestLaneVariant();
    // Files the lanes open together (--open-batch N; 0: one at a time).
    int openBatch = LaneHasher::DefaultOpenBatch;
    bool wants(const char *part) const {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    }
};

// Takes --rounds N, --pin and --files N (where filesOption) and the names of
// parts out of argv, leaving the rest for Qt or Google Benchmark. Exits with
// the usage on a word it does not know when knownParts is given.
inline Options parseOptions(int &argc, char **argv, const std::vector<std::string> &knownParts,
                            bool filesOption, const char *usage) {
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--pin") {
            options.pin = true;
        } else if (arg == "--ours-only") {
            options.oursOnly = true;
        } else if (arg == "--open-batch" && i + 1 < argc) {
            options.openBatch = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--engine" && i + 1 < argc) {
            const std::string name = argv[++i];
            options.engine.reset();
            for (LaneVariant v : {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512}) {
                if (name == laneVariantName(v) && laneVariantSupported(v))
                    options.engine = v;
            }
            if (!options.engine && name != "onestream") {
                std::fprintf(stderr, "unknown or unsupported engine: %s\n", name.c_str());
                std::exit(2);
            }
        } else if (filesOption && arg == "--files" && i + 1 < argc) {
            options.files = std::max(1, std::atoi(argv[++i]));
        } else if (std::find(knownParts.begin(), knownParts.end(), arg) != knownParts.end()) {
            options.parts.push_back(arg);
        } else if (arg == "--help" || arg == "-h" || !knownParts.empty()) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
            std::exit(arg == "--help" || arg == "-h" ? 0 : 2);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    chosenEngine() = options.engine;
    chosenOpenBatch() = options.openBatch;
    return options;
}

// Pins the calling thread to the first CPU it may run on. Called before any
// other thread exists, so that every thread of the process, and every child
// (which inherits the mask), shares that one CPU. Returns the CPU, or -1.
inline int pinToOneCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &set))
        ++cpu;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

inline int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

inline std::string queueEngine() {
    const std::optional<LaneVariant> engine = chosenEngine();
    return engine ? std::string("lanes, ") + laneVariantName(*engine) + " (several files at once)"
                  : std::string("one stream (one file after the other)");
}

// The offscreen platform warns on every raise() of a dialog; the benchmarks'
// output is for figures.
inline void quietOffscreenWarnings() {
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.startsWith(QStringLiteral("This plugin does not support")))
                return;
            if (previous != nullptr)
                previous(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        });
}

inline void printHeader(const char *name, const Options &options, int pinnedCpu) {
    quietOffscreenWarnings();
    std::printf("%s: %d rounds%s\n", name, options.rounds,
                options.rounds < 5 ? " (fewer than 5: a sanity run only)" : "");
    if (options.pin)
        std::printf("pinned: the process and its children on CPU %d only\n", pinnedCpu);
    else
        std::printf("not pinned: %d CPUs allowed\n", allowedCpus());
    std::printf("queue engine: %s; files opened %s\n", queueEngine().c_str(),
                chosenOpenBatch() > 0 ? "in batches (io_uring where the system has it)"
                                      : "one by one");
    std::printf("load at start: %s\n", loadAverage().c_str());
    std::fflush(stdout);
}

inline void printFooter() {
    std::printf("\nload at end: %s\n", loadAverage().c_str());
}

// ---- timing ----------------------------------------------------------------

// CPU time so far of each thread of this process, in seconds, by thread id
// (from /proc: for --ours-only runs, to see which thread bounds a figure).
inline std::map<int, double> threadCpuSeconds() {
    std::map<int, double> times;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            times[tid.toInt()] = stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return times;
}

// Prints the CPU time per item of the threads that ran during a measurement.
inline void printThreadCpu(const std::map<int, double> &before, const std::map<int, double> &after,
                           double items) {
    std::printf("  CPU per item by thread:");
    for (const auto &[tid, seconds] : after) {
        const auto it = before.find(tid);
        const double used = seconds - (it == before.end() ? 0.0 : it->second);
        if (used > 1e-4)
            std::printf(" %s%d %.2f us", tid == getpid() ? "main " : "", tid, used / items * 1e6);
    }
    std::printf("\n");
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1.
inline long statusKiB(const char *field) {
    long value = -1;
    if (FILE *file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                value = std::atol(line + length + 1);
                break;
            }
        }
        std::fclose(file);
    }
    return value;
}

// Sets VmHWM back to the current resident size, so that it then shows the
// peak of what follows.
inline void resetPeakRss() {
    if (FILE *file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// Opens, reads to the end and closes each file, as any hasher must: the floor
// under a queue of them. The same reads also put the files in the page cache.
inline Times readLoop(const std::vector<QByteArray> &paths) {
    static std::vector<char> buffer(256 * 1024);
    return measure([&] {
        for (const QByteArray &path : paths) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                std::fprintf(stderr, "cannot open %s\n", path.constData());
                std::exit(1);
            }
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        }
    });
}

// ---- fixtures --------------------------------------------------------------

constexpr qint64 SmallSize = 4096;
constexpr qint64 LargeSize = qint64(128) << 20;
constexpr qint64 BigSize = qint64(1) << 30;

// $KELVR8_BENCH_DIR, default /tmp/kelvr8-bench; shared by the benchmarks.
inline QByteArray fixtureDir() {
    const QByteArray dir = qgetenv("KELVR8_BENCH_DIR");
    return dir.isEmpty() ? QByteArray("/tmp/kelvr8-bench") : dir;
}

inline void makeFolder(const QByteArray &path) {
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot make %s\n", path.constData());
        std::exit(1);
    }
}

// Random bytes of the given size, seeded by seed; kept when a file of that
// size is there already.
inline void writeIfMissing(const QByteArray &path, qint64 size, std::uint64_t seed) {
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && info.st_size == size)
        return;
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> chunk(std::size_t(std::min<qint64>(size, 1 << 20) + 7) / 8);
    FILE *file = std::fopen(path.constData(), "wb");
    bool ok = file != nullptr;
    for (qint64 left = size; ok && left > 0;) {
        for (auto &word : chunk)
            word = random();
        const std::size_t n = std::size_t(std::min<qint64>(left, qint64(chunk.size() * 8)));
        ok = std::fwrite(chunk.data(), 1, n, file) == n;
        left -= qint64(n);
    }
    if (file == nullptr || std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", path.constData());
        std::exit(1);
    }
}

// The folder of the small files and their names in it (f000000, ...).
inline QByteArray smallFolder() {
    return fixtureDir() + "/small";
}
inline QByteArray smallName(int i) {
    return QByteArray("f") + QByteArray::number(i).rightJustified(6, '0');
}
// The first count files of 4 KiB, made when missing.
inline std::vector<QByteArray> smallFiles(int count) {
    makeFolder(fixtureDir());
    makeFolder(smallFolder());
    std::vector<QByteArray> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(smallFolder() + '/' + smallName(i));
        writeIfMissing(paths.back(), SmallSize, std::uint64_t(i) + 1);
    }
    return paths;
}

inline QByteArray largeFolder() {
    return fixtureDir() + "/large";
}
inline QByteArray largeName(int i) {
    return QByteArray("l") + QByteArray::number(i).rightJustified(2, '0') + ".bin";
}
// The first count files of 128 MiB, made when missing.
inline std::vector<QByteArray> largeFiles(int count) {
    makeFolder(fixtureDir());
    makeFolder(largeFolder());
    std::vector<QByteArray> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(largeFolder() + '/' + largeName(i));
        writeIfMissing(paths.back(), LargeSize, std::uint64_t(i) + 1000);
    }
    return paths;
}

inline QByteArray bigFile() {
    makeFolder(fixtureDir());
    const QByteArray path = fixtureDir() + "/big.bin";
    writeIfMissing(path, BigSize, 77);
    return path;
}

// md5sum's digest of every file, by the name as given: what our results must
// equal. Run in folder when given (names relative to it).
inline QHash<QByteArray, QString> md5sumDigests(const std::vector<QByteArray> &names,
                                                const QByteArray &folder = {}) {
    QHash<QByteArray, QString> digests;
    for (std::size_t at = 0; at < names.size(); at += 1000) {
        QStringList arguments{QStringLiteral("--")};
        for (std::size_t i = at; i < std::min(names.size(), at + 1000); ++i)
            arguments.append(QString::fromLocal8Bit(names[i]));
        QProcess process;
        if (!folder.isEmpty())
            process.setWorkingDirectory(QString::fromLocal8Bit(folder));
        process.start(QStringLiteral("md5sum"), arguments);
        process.waitForFinished(-1);
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.size() > 34)
                digests.insert(line.mid(34), QString::fromLatin1(line.left(32)));
        }
    }
    if (digests.size() != qsizetype(names.size())) {
        std::fprintf(stderr, "md5sum gave %lld digests for %zu files\n",
                     static_cast<long long>(digests.size()), names.size());
        std::exit(1);
    }
    return digests;
}

// ---- the window ------------------------------------------------------------

// Runs the event loop until the last run has ended and its termination
// handler has run (the dialog is hidden by then). Exits when nothing moves
// for a minute: a queue that stops is a fault, not a slow figure.
inline void waitUntilIdle(TMainForm &form) {
    QTimer tick; // wakes the loop to check for a stall when nothing else does
    tick.start(250);
    QElapsedTimer still;
    still.start();
    int lastPending = -2;
    qsizetype lastDone = -1;
    while (form.Busy || form.files()->firstPendingRow() >= 0 ||
           (ProgressForm != nullptr && ProgressForm->isVisible())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int pending = form.files()->firstPendingRow();
        const qsizetype done = form.files()->count() - form.files()->statusCount(StatusPending);
        if (pending != lastPending || done != lastDone) {
            lastPending = pending;
            lastDone = done;
            still.restart();
        } else if (still.elapsed() > 60000) {
            std::fprintf(stderr, "the queue stopped at row %d\n", pending);
            std::exit(1);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Checks every entry's digest text against md5sum's, by the entry's path
// relative to folder (or whole when folder is empty); exits on a difference.
inline void checkDigests(const TMainForm &form, const QHash<QByteArray, QString> &expected,
                         const QByteArray &folder = {}) {
    const FileListModel &files = *form.files();
    if (files.count() != expected.size()) {
        std::fprintf(stderr, "the list has %d entries for %lld files\n", files.count(),
                     static_cast<long long>(expected.size()));
        std::exit(1);
    }
    for (int row = 0; row < files.count(); ++row) {
        QByteArray path = files.entry(row).path();
        if (!folder.isEmpty() && path.startsWith(QByteArray(folder + '/')))
            path = path.mid(folder.size() + 1);
        if (files.entry(row).digestText() != expected.value(path)) {
            std::fprintf(stderr, "wrong result for %s: %s\n", path.constData(),
                         qPrintable(files.entry(row).digestText()));
            std::exit(1);
        }
    }
}

inline void clearList(TMainForm &form) {
    form.files()->removeRows(0, form.files()->count());
    QCoreApplication::processEvents();
}

// ---- the report ------------------------------------------------------------

inline bool oursFirst(int round) {
    return round % 2 == 0;
}

struct Side {
    std::string name;
    std::vector<double> wall, cpu;
    void add(const Times &t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

inline std::vector<double> ratios(const std::vector<double> &ours,
                                  const std::vector<double> &peer) {
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(ours.size(), peer.size()); ++i)
        r.push_back(peer[i] > 0 ? ours[i] / peer[i] : 0);
    return r;
}

// Prints both sides (and references) as min / median / max of wall and CPU
// seconds, each side's median per unit, and the per-round ratios ours/peer
// with the round of the worst one.
inline void reportPair(const char *title, const Side &ours, const Side &peer,
                       const std::vector<const Side *> &references, double units,
                       const char *perUnit, const char *goal) {
    std::printf("\n== %s (%zu rounds)\n", title, ours.wall.size());
    std::printf("  %-24s %-30s %-30s %s\n", "", "wall s: min / median / max",
                "cpu s: min / median / max", perUnit);
    const auto row = [&](const Side &side) {
        const Spread w = spreadOf(side.wall), c = spreadOf(side.cpu);
        std::printf("  %-24s %8.4f / %8.4f / %8.4f   %8.4f / %8.4f / %8.4f   %9.2f\n",
                    side.name.c_str(), w.min, w.median, w.max, c.min, c.median, c.max,
                    w.median / units);
    };
    row(ours);
    row(peer);
    for (const Side *side : references)
        row(*side);
    const Spread w = spreadOf(ratios(ours.wall, peer.wall));
    const Spread c = spreadOf(ratios(ours.cpu, peer.cpu));
    std::printf("  ratio %s / %s per round: wall %.3f / %.3f / %.3f (worst: round %zu), "
                "cpu %.3f / %.3f / %.3f\n",
                ours.name.c_str(), peer.name.c_str(), w.min, w.median, w.max, w.worst + 1, c.min,
                c.median, c.max);
    for (const Side *side : references) {
        const Spread f = spreadOf(ratios(side->wall, peer.wall));
        std::printf("  ratio %s / %s per round: wall %.3f / %.3f / %.3f\n", side->name.c_str(),
                    peer.name.c_str(), f.min, f.median, f.max);
    }
    std::printf("  goal: %s\n", goal);
    std::fflush(stdout);
}

} // namespace bench

// Whole runs in the main window (offscreen) against their peers, measured in
// the same process run with the repetitions interleaved, so that noise from
// other work on the machine falls on every side alike.
//
//   big:   one run on a 1 GiB file in the page cache, from startRun to the
//          window being idle again; against the bare engine on the same
//          bytes (already in memory, and read with a plain read loop) and
//          against `md5sum FILE`.
//   queue: 10,000 files of 4 KiB entered with UpdateFileEntry and worked off
//          by the queue, one run each; against `md5sum FILES...`.
//
// Prints the median wall and CPU time of each side and the ratios. Fixtures
// go to $KELVR8_BENCH_DIR (default /tmp/kelvr8-bench-runs), made on the first
// run.   bench_runs [repetitions (default 7)] [big|queue (default both)]
#include "filelistmodel.h"
#include "mainform.h"
#include "md5.h"
#include "median.h"
#include "progressform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr qint64 BigSize = qint64(1) << 30;
constexpr int QueueCount = 10000;
constexpr qint64 QueueFileSize = 4096;

struct Times {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds, all threads (or the child)
};

double now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F> Times measure(F &&work) {
    const double wall = now(CLOCK_MONOTONIC);
    const double cpu = now(CLOCK_PROCESS_CPUTIME_ID);
    work();
    return {now(CLOCK_MONOTONIC) - wall, now(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

// Runs a program to the end with its output dropped; CPU time from wait4.
Times runProcess(const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double wall = now(CLOCK_MONOTONIC);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    const double elapsed = now(CLOCK_MONOTONIC) - wall;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return {elapsed, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

bool writeIfMissing(const QString &path, qint64 size, std::mt19937_64 &random) {
    if (QFileInfo(path).size() == size)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<std::uint64_t> chunk(std::size_t(std::min<qint64>(size, 1 << 20)) / 8 + 1);
    for (qint64 left = size; left > 0;) {
        for (auto &word : chunk)
            word = random();
        const qint64 n = std::min<qint64>(left, qint64(chunk.size() * 8));
        if (file.write(reinterpret_cast<const char *>(chunk.data()), n) != n)
            return false;
        left -= n;
    }
    return true;
}

std::string hex(const unsigned char digest[16]) {
    std::string text = DigestToHex(digest);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string engineInMemory(const std::vector<unsigned char> &bytes) {
    TMD5Context context;
    MD5Init(context);
    constexpr std::size_t Step = std::size_t(1) << 30; // MD5Update takes 32 bits
    for (std::size_t at = 0; at < bytes.size(); at += Step)
        MD5Update(context, bytes.data() + at,
                  static_cast<std::uint32_t>(std::min(Step, bytes.size() - at)));
    unsigned char digest[16];
    MD5Final(digest, context);
    return hex(digest);
}

std::string engineReadLoop(const std::string &path) {
    static std::vector<unsigned char> buffer(256 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    TMD5Context context;
    MD5Init(context);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        MD5Update(context, buffer.data(), static_cast<std::uint32_t>(n));
    }
    ::close(fd);
    unsigned char digest[16];
    MD5Final(digest, context);
    return hex(digest);
}

// Spins the event loop until the last run has ended and its termination
// handler has run (the dialog is hidden by then).
void waitUntilIdle(TMainForm &form) {
    while (form.Busy || form.files()->firstPendingRow() >= 0 || ProgressForm->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Side {
    const char *name;
    std::vector<double> wall, cpu;
    void add(const Times &t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

void report(const char *title, const std::vector<Side *> &sides, double perUnit, const char *unit) {
    std::printf("\n== %s: medians of %zu\n", title, sides.front()->wall.size());
    const Side &ours = *sides.front();
    for (const Side *side : sides) {
        std::printf("  %-22s wall %9.4f s  cpu %9.4f s  (%8.2f %s wall)", side->name,
                    median(side->wall), median(side->cpu), median(side->wall) / perUnit, unit);
        if (side != &ours)
            std::printf("   window/this: wall %.3f  cpu %.3f",
                        median(ours.wall) / median(side->wall),
                        median(ours.cpu) / median(side->cpu));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string only = argc > 2 ? argv[2] : "";

    const QByteArray dirEnv = qgetenv("KELVR8_BENCH_DIR");
    const QString dir = dirEnv.isEmpty() ? QStringLiteral("/tmp/kelvr8-bench-runs")
                                         : QString::fromLocal8Bit(dirEnv);
    QDir().mkpath(dir + QStringLiteral("/queue"));
    std::mt19937_64 random(4);
    const QString big = dir + QStringLiteral("/big.bin");
    QStringList queue;
    bool ok = writeIfMissing(big, BigSize, random);
    for (int i = 0; ok && i < QueueCount; ++i) {
        queue.append(QStringLiteral("%1/queue/f%2").arg(dir).arg(i, 5, 10, QLatin1Char('0')));
        ok = writeIfMissing(queue.last(), QueueFileSize, random);
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write the fixtures in %s\n", qPrintable(dir));
        return 1;
    }
    const std::string bigPath = QFile::encodeName(big).toStdString();

    TMainForm form{QList<QByteArray>()};
    new TProgressForm(&form);
    form.show();

    // The file's bytes in memory, for the engine's ceiling; reading them also
    // puts the file in the page cache.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(only == "queue" ? 0 : BigSize));
    if (only != "queue") {
        QFile file(big);
        if (!file.open(QIODevice::ReadOnly) ||
            file.read(reinterpret_cast<char *>(bytes.data()), BigSize) != BigSize)
            return 1;
    }
    const std::string expected = engineInMemory(bytes);
    if (only != "queue" && engineReadLoop(bigPath) != expected) {
        std::fprintf(stderr, "the read loop disagrees with the engine\n");
        return 1;
    }

    Side window{"window run", {}, {}};
    Side memory{"engine, in memory", {}, {}};
    Side loop{"engine, read loop", {}, {}};
    Side md5sum{"md5sum FILE", {}, {}};
    const std::vector<Side *> bigSides{&window, &memory, &loop, &md5sum};
    std::mt19937 shuffle(7);
    for (int r = 0; r < (only == "queue" ? 0 : repetitions); ++r) {
        std::vector<int> order{0, 1, 2, 3};
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const int side : order) {
            switch (side) {
            case 0:
                window.add(measure([&] {
                    form.startRun(QFile::encodeName(big));
                    waitUntilIdle(form);
                }));
                if (form.files()->entry(0).digestText.toStdString() != expected) {
                    std::fprintf(stderr, "the window's digest is wrong\n");
                    return 1;
                }
                break;
            case 1:
                memory.add(measure([&] { engineInMemory(bytes); }));
                break;
            case 2:
                loop.add(measure([&] { engineReadLoop(bigPath); }));
                break;
            default:
                md5sum.add(runProcess({"md5sum", bigPath}));
            }
        }
    }
    if (only != "queue")
        report("1 GiB in the page cache", bigSides, double(BigSize) / 1e9, "s/GB");
    bytes = {};

    std::vector<std::string> md5sumQueue{"md5sum", "--"};
    for (const QString &file : std::as_const(queue))
        md5sumQueue.push_back(QFile::encodeName(file).toStdString());
    Side windowQueue{"window queue", {}, {}};
    Side md5sumFiles{"md5sum FILES", {}, {}};
    for (int r = 0; r < (only == "big" ? 0 : repetitions); ++r) {
        // A fresh list each time: the same work for every repetition.
        form.files()->removeRows(0, form.files()->count());
        std::vector<int> order{0, 1};
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const int side : order) {
            if (side == 0) {
                windowQueue.add(measure([&] {
                    for (const QString &file : std::as_const(queue))
                        form.UpdateFileEntry(QFile::encodeName(file), QString(), QString());
                    form.StartNextPending();
                    waitUntilIdle(form);
                }));
                if (form.files()->count() != QueueCount) {
                    std::fprintf(stderr, "the queue lost files\n");
                    return 1;
                }
            } else {
                md5sumFiles.add(runProcess(md5sumQueue));
            }
        }
    }
    if (only != "big")
        report("10,000 files of 4 KiB", {&windowQueue, &md5sumFiles}, QueueCount / 1e6, "us/file");
    return 0;
}

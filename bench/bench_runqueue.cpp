// The run queue of the core alone (no windows) against md5sum, in the same
// process run, the two sides taking turns to go first.
//
//   hashed:  10,000 files of 4 KiB entered in the file list and worked off
//            through the window's queue (WindowQueue), one run each, the end
//            of each run recording its result and starting the next pending
//            entry; against `md5sum FILES...`.
//   missing: a checksum list of 10,000 files that do not exist, read and
//            queued as the import does, then verified through WindowQueue;
//            against `md5sum -c LIST`.
//
// Prints min / median / max of each side's wall and CPU time (all threads,
// or the child's) and of the per-round ratios ours/md5sum, with the load
// average before and after. Then samples the CPU the process uses for 5 s
// after its queue has ended. Run it under `taskset -c 0` for the one-CPU
// figures: md5sum inherits the affinity.
//
//   bench_runqueue [ROUNDS (default 11)] [hashed|missing (default both)]
//
// Fixtures go to $KELVR8_BENCH_DIR (default /tmp/kelvr8-bench-runqueue),
// made on the first run.
#include "benchproc.h"
#include "lists/checksumlist.h"
#include "lists/listfile.h"
#include "model/filelistmodel.h"
#include "session/windowqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::clockSeconds;
using bench::loadAverage;
using bench::runProcess;
using bench::Spread;
using bench::spreadOf;
using bench::Times;

constexpr int FileCount = 10000;
constexpr qint64 FileSize = 4096;

// The window's queue over a list, without the window: the loop ends when
// the queue does.
class Driver {
public:
    Driver() : queue(&model) {
        QObject::connect(&queue, &WindowQueue::busyChanged, &loop, [this](bool busy) {
            if (!busy)
                loop.quit();
        });
    }
    void startNextPending() { queue.startNextPending(); }
    void startRun(const QByteArray &path) { queue.startRun(path); }
    void workOff() {
        if (queue.busy())
            loop.exec();
    }

    FileListModel model;
    WindowQueue queue;
    QEventLoop loop;
};

// The files' entries queued and worked off; the number of wrong or missing
// results against expected, when given, so that no figure comes from wrong
// work.
int hashedRound(const QList<QByteArray> &paths, const QHash<QByteArray, QString> *expected) {
    Driver driver;
    driver.model.beginBatch();
    for (const QByteArray &path : paths)
        driver.model.UpdateFileEntry(path, QString(), QString(), Md5Kind);
    driver.model.endBatch();
    driver.startNextPending();
    driver.workOff();
    int wrong = 0;
    if (expected) {
        for (const QByteArray &path : paths)
            wrong += driver.model.findEntry(path)->digestText() != expected->value(path);
    }
    return wrong + driver.model.statusCount(StatusPending);
}

// As the checksum list import does: read the list, queue every line with
// its expected digest, start on the last, then the queue goes from the top.
int missingRound(const QString &listPath) {
    const QByteArray listBytes = QFile::encodeName(listPath);
    QList<ChecksumEntry> lines;
    ChecksumListReport report;
    if (!readChecksumListFile(
             listBytes, [&lines](ChecksumEntry &&line) { lines.append(std::move(line)); }, report)
             .isEmpty())
        return -1;
    Driver driver;
    QByteArray last;
    driver.model.beginBatch();
    for (const ChecksumEntry &line : std::as_const(lines)) {
        last = resolveListEntry(line, listBytes);
        driver.model.UpdateFileEntry(last, QString(), QString::fromLatin1(line.digest), Md5Kind);
    }
    driver.model.endBatch();
    driver.startRun(last);
    driver.workOff();
    return driver.model.statusCount(StatusError) == FileCount ? 0 : 1;
}

// The digests md5sum wrote when the fixtures were made, by name.
QHash<QByteArray, QString> md5sumDigests(const QString &dir) {
    QHash<QByteArray, QString> digests;
    QFile list(dir + QStringLiteral("/files.md5"));
    if (!list.open(QIODevice::ReadOnly))
        return digests;
    while (!list.atEnd()) {
        const QByteArray line = list.readLine().trimmed();
        if (line.size() > 34)
            digests.insert(line.mid(34), QString::fromLatin1(line.left(32)));
    }
    return digests;
}

template <typename Ours, typename Peer>
void compare(const char *title, const char *peerName, int rounds, Ours ours, Peer peer) {
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu, wallRatio, cpuRatio;
    const std::string loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        Times o, p;
        const auto runOurs = [&] {
            const double wall = clockSeconds(CLOCK_MONOTONIC);
            const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
            if (ours() != 0) {
                std::fprintf(stderr, "%s: wrong results\n", title);
                std::exit(1);
            }
            o = {clockSeconds(CLOCK_MONOTONIC) - wall,
                 clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
        };
        // Alternate which side goes first, so that a warm cache or a quiet
        // moment favours neither.
        if (round % 2 == 0) {
            runOurs();
            p = peer();
        } else {
            p = peer();
            runOurs();
        }
        oursWall.push_back(o.wall);
        oursCpu.push_back(o.cpu);
        peerWall.push_back(p.wall);
        peerCpu.push_back(p.cpu);
        wallRatio.push_back(o.wall / p.wall);
        cpuRatio.push_back(o.cpu / p.cpu);
    }
    const auto line = [](const char *name, const std::vector<double> &values, double scale,
                         const char *unit) {
        const Spread s = spreadOf(values);
        std::printf("  %-24s min %8.3f  median %8.3f  max %8.3f %s\n", name, s.min * scale,
                    s.median * scale, s.max * scale, unit);
    };
    std::printf("\n== %s, %d rounds (load before: %s, after: %s)\n", title, rounds,
                loadBefore.c_str(), loadAverage().c_str());
    const double perFile = 1e6 / FileCount;
    line("queue wall", oursWall, perFile, "us/file");
    line("queue cpu", oursCpu, perFile, "us/file");
    line((std::string(peerName) + " wall").c_str(), peerWall, perFile, "us/file");
    line((std::string(peerName) + " cpu").c_str(), peerCpu, perFile, "us/file");
    line("ratio wall", wallRatio, 1, "x");
    line("ratio cpu", cpuRatio, 1, "x");
}

bool makeFixtures(const QString &dir, QStringList &names) {
    if (!QDir().mkpath(dir + QStringLiteral("/files")) ||
        !QDir().mkpath(dir + QStringLiteral("/missing")))
        return false;
    std::mt19937_64 random(12);
    for (int i = 0; i < FileCount; ++i) {
        const QString name = dir + QStringLiteral("/files/f%1").arg(i, 5, 10, QLatin1Char('0'));
        names.append(name);
        if (QFileInfo(name).size() == FileSize)
            continue;
        QByteArray bytes(FileSize, Qt::Uninitialized);
        for (qint64 at = 0; at < FileSize; at += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + at, &word, 8);
        }
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != FileSize)
            return false;
    }
    // md5sum's own digests of the files, for the check of our results.
    std::vector<std::string> arguments{"sh", "-c", "cd \"$0\" && md5sum files/* > files.md5",
                                       dir.toStdString()};
    runProcess(arguments);
    QByteArray list;
    for (int i = 0; i < FileCount; ++i) {
        list += "0123456789abcdef0123456789abcdef ";
        list += QFile::encodeName(dir + QStringLiteral("/missing/gone%1").arg(i));
        list += '\n';
    }
    QFile file(dir + QStringLiteral("/missing.md5"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(list) == list.size();
}

// The process's CPU time over a few seconds of an idle event loop after a
// queue has ended: no timer may tick and no thread may spin.
void idleCpu() {
    {
        Driver driver;
        driver.model.UpdateFileEntry("/dev/null", QString(), QString(), Md5Kind);
        driver.startNextPending();
        driver.workOff();
        const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QTimer::singleShot(5000, &driver.loop, &QEventLoop::quit);
        driver.loop.exec();
        std::printf("\n== after a queue has ended: %.3f ms CPU in 5 s of an idle event loop\n",
                    (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e3);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string only = argc > 2 ? argv[2] : "";
    const QByteArray dirEnv = qgetenv("KELVR8_BENCH_DIR");
    const QString dir = dirEnv.isEmpty() ? QStringLiteral("/tmp/kelvr8-bench-runqueue")
                                         : QString::fromLocal8Bit(dirEnv);
    QStringList names;
    if (!makeFixtures(dir, names)) {
        std::fprintf(stderr, "cannot write the fixtures in %s\n", qPrintable(dir));
        return 1;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("bench_runqueue: %d files of %lld bytes, %d CPU(s) usable\n", FileCount,
                static_cast<long long>(FileSize), CPU_COUNT(&cpus));

    if (only.empty() || only == "hashed") {
        QList<QByteArray> paths;
        std::vector<std::string> md5sum{"md5sum"};
        for (const QString &name : std::as_const(names)) {
            paths.append(QFile::encodeName(name));
            md5sum.push_back(name.toStdString());
        }
        const auto expected = md5sumDigests(dir);
        QHash<QByteArray, QString> byPath;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            byPath.insert(QFile::encodeName(dir) + '/' + it.key(), it.value());
        if (hashedRound(paths, &byPath) != 0) {
            std::fprintf(stderr, "the queue's digests differ from md5sum's\n");
            return 1;
        }
        compare(
            "hashed: 10,000 x 4 KiB, queue vs md5sum FILES", "md5sum", rounds,
            [&] { return hashedRound(paths, nullptr); }, [&] { return runProcess(md5sum); });
    }
    if (only.empty() || only == "missing") {
        const QString list = dir + QStringLiteral("/missing.md5");
        compare(
            "missing: a list of 10,000 missing files, import + queue vs md5sum -c", "md5sum -c",
            rounds, [&] { return missingRound(list); },
            [&] {
                return runProcess({"md5sum", "-c", list.toStdString()}, nullptr, 1);
            });
    }
    idleCpu();
    return 0;
}

// Whole runs in the real main window (offscreen) against md5sum on the same
// files, in the same process run, rounds alternating which side goes first.
//
//   queue  10,000 files of 4 KiB queued as dropped files are (queueFile),
//          to the last icon; against `md5sum FILES...`. The floor beside it:
//          opening, reading and closing the same files in a plain loop.
//   big    one run on a 1 GiB file in the page cache, chosen in the box and
//          started with "md5"; against `md5sum FILE`, with our bare engine
//          over a plain read loop beside it, and the peak RSS growth of the
//          process across the run (also for one file of 128 MiB).
//   many   16 files of 128 MiB in the page cache queued, from the first run
//          to the last icon; against `md5sum FILES...`, the read loop beside.
//   idle   the process CPU time over the 5 s after a queue has ended.
//
//   bench_runs [--rounds N] [--pin] [queue] [big] [many] [idle]
#include "benchkit.h"
#include "md5.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>

using namespace bench;

namespace {

constexpr int QueueCount = 10000;
constexpr int ManyCount = 16;

// Hands every file to the window as a drop or a hand-off does, and waits for
// the last icon. Keeps the wall time of handing them over alone, to tell the
// list's share of a queue from the runs'.
std::vector<double> handOverTimes;
void queueAll(TMainForm &form, const std::vector<QByteArray> &paths) {
    handOverTimes.push_back(measure([&] {
                                for (const QByteArray &path : paths)
                                    form.queueFile(path);
                            }).wall);
    waitUntilIdle(form);
}

std::vector<std::string> md5sumCommand(const std::vector<QByteArray> &paths) {
    std::vector<std::string> command{"md5sum", "--"};
    for (const QByteArray &path : paths)
        command.push_back(path.toStdString());
    return command;
}

// A queue of files in the window against md5sum over them, the read loop as
// the floor.
void benchQueue(TMainForm &form, const Options &options, const std::vector<QByteArray> &paths,
                const char *title, const char *goal) {
    const QHash<QByteArray, QString> expected = md5sumDigests(paths);
    readLoop(paths);
    queueAll(form, paths); // warm-up, and the results checked once more
    checkDigests(form, expected);
    clearList(form);

    const std::vector<std::string> command = md5sumCommand(paths);
    handOverTimes.clear();
    Side ours{"window queue", {}, {}}, peer{"md5sum FILES", {}, {}};
    Side floor{"floor: open/read/close", {}, {}};
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == oursFirst(r)) {
                ours.add(measure([&] { queueAll(form, paths); }));
                checkDigests(form, expected);
                clearList(form);
            } else {
                peer.add(runProcess(command));
            }
        }
        floor.add(readLoop(paths));
    }
    reportPair(title, ours, peer, {&floor}, double(paths.size()) / 1e6, "us/file (wall)", goal);
    const Spread h = spreadOf(handOverTimes);
    std::printf("  of the window's wall time, handing the files over (queueFile): "
                "%.4f / %.4f / %.4f s\n",
                h.min, h.median, h.max);
}

std::string engineReadLoop(const QByteArray &path) {
    static std::vector<unsigned char> buffer(256 * 1024);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    TMD5Context context;
    MD5Init(context);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        MD5Update(context, buffer.data(), static_cast<std::uint32_t>(n));
    ::close(fd);
    unsigned char digest[16];
    MD5Final(digest, context);
    std::string text = DigestToHex(digest);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// One run as the user starts it: the path in the box, then "md5". Returns
// the growth of the peak RSS across the run, in KiB.
long runOne(TMainForm &form, const QByteArray &path) {
    const long before = statusKiB("VmRSS");
    resetPeakRss();
    form.txtFile->setText(QString::fromLocal8Bit(path));
    form.btnmd5->click();
    waitUntilIdle(form);
    return statusKiB("VmHWM") - before;
}

void benchBig(TMainForm &form, const Options &options) {
    const QByteArray path = bigFile();
    const QByteArray medium = largeFiles(1).front();
    const QHash<QByteArray, QString> expected = md5sumDigests({path, medium});
    if (engineReadLoop(path) != expected.value(path).toStdString()) {
        std::fprintf(stderr, "the engine disagrees with md5sum\n");
        std::exit(1);
    }
    const auto check = [&](const QByteArray &file) {
        if (form.files()->count() != 1 ||
            form.files()->entry(0).digestText() != expected.value(file)) {
            std::fprintf(stderr, "the window's digest of %s is wrong\n", file.constData());
            std::exit(1);
        }
        clearList(form);
    };
    runOne(form, path); // warm-up
    check(path);
    const long mediumGrowth = runOne(form, medium);
    check(medium);

    Side ours{"window run", {}, {}}, peer{"md5sum FILE", {}, {}};
    Side engine{"engine, read loop", {}, {}};
    std::vector<double> growth;
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == oursFirst(r)) {
                long kib = 0;
                ours.add(measure([&] { kib = runOne(form, path); }));
                growth.push_back(double(kib));
                check(path);
            } else {
                peer.add(runProcess({"md5sum", path.toStdString()}));
            }
        }
        engine.add(measure([&] { engineReadLoop(path); }));
    }
    reportPair("1 GiB in the page cache", ours, peer, {&engine}, double(BigSize) / 1e9,
               "s/GB (wall)", "window <= 0.95 x md5sum; within 5 % of the engine");
    const Spread g = spreadOf(growth);
    std::printf("  peak RSS growth across a run (VmHWM): 1 GiB %.0f / %.0f / %.0f KiB "
                "(min / median / max); 128 MiB %ld KiB; goal: the same for both\n",
                g.min, g.median, g.max, mediumGrowth);
}

void benchIdle(TMainForm &form, const std::vector<QByteArray> &paths) {
    queueAll(form, paths);
    const Times idle = measure([] {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    std::printf("\n== after a queue of %zu files has ended\n"
                "  process CPU time over %.2f s: %.2f ms; goal: ~0\n",
                paths.size(), idle.wall, idle.cpu * 1e3);
    clearList(form);
}

} // namespace

int main(int argc, char *argv[]) {
    const Options options = parseOptions(argc, argv, {"queue", "big", "many", "idle"}, false,
                                         "[--rounds N] [--pin] [queue] [big] [many] [idle]");
    // Before Qt starts any thread: they all inherit the one CPU.
    const int cpu = options.pin ? pinToOneCpu() : -1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    printHeader("bench_runs", options, cpu);

    TMainForm form{QList<QByteArray>()};
    form.runQueue()->setLaneVariant(bench::chosenEngine());
    form.runQueue()->setOpenBatch(bench::chosenOpenBatch());
    new TProgressForm(&form);
    form.show();
    QCoreApplication::processEvents();

    const std::vector<QByteArray> small = options.wants("queue") || options.wants("idle")
                                              ? smallFiles(QueueCount)
                                              : std::vector<QByteArray>();
    if (options.wants("queue"))
        benchQueue(form, options, small, "10,000 files of 4 KiB",
                   "<= 1.0 x md5sum wall, <= 1.3 x cpu; pinned <= 1.5 x; no round over 2 x "
                   "in 20 rounds (lanes: <= 0.5 x)");
    if (options.wants("idle"))
        benchIdle(form, small);
    if (options.wants("big"))
        benchBig(form, options);
    if (options.wants("many"))
        benchQueue(form, options, largeFiles(ManyCount), "16 files of 128 MiB",
                   "lanes: <= 0.25 x md5sum wall");
    printFooter();
    return 0;
}

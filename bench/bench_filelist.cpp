// The file list at scale: N entries are added as pending, then the queue
// takes them from the top and records a result for each, as the end of every
// run does. The time per entry must stay flat from N = 1,000 to N = 100,000;
// the figure to quote is the ratio of the two, printed at the end.
//
// Two levels: the model alone, and the main window with its list view shown
// (the view follows every change, and the event loop runs between results as
// it does between runs).
//
// Then Delete at the top of the list in the real window: row 0 selected, the
// Delete key sent to lvFiles, the window let catch up; the time per removal
// at 1,000 and 100,000 pending entries, sizes alternating from round to round.
//
// Then showing only the "no match" entries of 100,000 and all again: the
// list's filter against QSortFilterProxyModel, and in the window from the
// click on the count to the list painted.
//
// With --memory, only the memory of a million entries (100,000 files hashed
// and matching, 900,000 that could not be opened, each with its expected
// digest): the heap in use per entry, for the model alone and for the main
// window showing it, and the growth of the process's resident memory.
//
//   bench_filelist [--rounds N] [--pin] [--delete-only | --filter-only | --memory]
//                  [Google Benchmark flags]

#include "benchkit.h"

#include "model/filelistfilter.h"
#include "statusbar.h"
#include "statuscounts.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Digest = u"0cc175b9c0f1b6a831c399e269772661"_s;

const QList<QByteArray> &pathsFor(int n) {
    static std::map<int, QList<QByteArray>> cache;
    QList<QByteArray> &paths = cache[n];
    if (paths.isEmpty()) {
        paths.reserve(n);
        for (int i = 0; i < n; ++i)
            paths.append("/srv/archive/" + QByteArray::number(i % 97) + "/Disc Image " +
                         QByteArray::number(i) + ".iso");
    }
    return paths;
}

void addThenRecord(benchmark::State &state, PathSyntax syntax) {
    const int n = static_cast<int>(state.range(0));
    const QList<QByteArray> &paths = pathsFor(n);
    for (auto _ : state) {
        FileListModel model(syntax);
        for (const QByteArray &path : paths)
            model.UpdateFileEntry(path, QString(), QString(), Md5Kind);
        for (int i = 0; i < n; ++i) {
            const int row = model.firstPendingRow();
            const QByteArray path = model.entry(row).path();
            benchmark::DoNotOptimize(model.UpdateFileEntry(path, Digest, QString(), Md5Kind));
        }
        if (model.firstPendingRow() != -1)
            state.SkipWithError("entries left pending");
    }
    state.counters["entries"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ModelHostSyntax(benchmark::State &state) {
    addThenRecord(state, hostPathSyntax());
}

// Keys lower-cased with the full Unicode mapping.
void BM_ModelWindowsSyntax(benchmark::State &state) {
    addThenRecord(state, PathSyntax::Windows);
}

void BM_MainWindow(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const QList<QByteArray> &paths = pathsFor(n);
    for (auto _ : state) {
        TMainForm form{QList<QByteArray>()};
        form.show();
        QCoreApplication::processEvents();
        for (const QByteArray &path : paths)
            form.UpdateFileEntry(path, QString(), QString(), Md5Kind);
        QCoreApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            // What the main thread does per run: pick the next pending entry,
            // record its result and show it.
            const int row = form.files()->firstPendingRow();
            const QByteArray path = form.files()->entry(row).path();
            form.ShowEntry(form.UpdateFileEntry(path, Digest, QString(), Md5Kind));
            // Runs take far longer than this; let the window catch up now
            // and then, as it would between them.
            if (i % 64 == 63)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    state.counters["entries"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ModelHostSyntax)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWindowsSyntax)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then for each benchmark the time per entry at every
// N and its ratio to the smallest N. The machine is shared and noisy, so the
// ratio is taken on the least CPU time of the repetitions (the run least
// disturbed by others); the median and the wall-clock time are shown beside.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const auto entries = run.counters.find("entries");
            if (entries == run.counters.end() || entries->second.value <= 0)
                continue;
            const double scale = 1e9 / static_cast<double>(run.iterations) / entries->second.value;
            auto &samples =
                m_samples[run.run_name.function_name][static_cast<long>(entries->second.value)];
            samples.cpu.push_back(run.cpu_accumulated_time * scale);
            samples.real.push_back(run.real_accumulated_time * scale);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTime per entry in ns (CPU least / median, wall median); ratio of the "
                    "least CPU time to that at the smallest N:\n");
        for (auto &[name, byN] : m_samples) {
            double base = 0;
            for (auto &[n, samples] : byN) {
                std::sort(samples.cpu.begin(), samples.cpu.end());
                const double least = samples.cpu.front();
                if (base == 0)
                    base = least;
                std::printf("  %-22s N = %6ld  cpu %8.1f / %8.1f  wall %8.1f  ratio %.2f\n",
                            name.c_str(), n, least, median(samples.cpu), median(samples.real),
                            least / base);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Samples {
        std::vector<double> cpu;
        std::vector<double> real;
    };
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::map<long, Samples>> m_samples;
};

constexpr int Removals = 100;

// The key handler's share of each removal (without the repaint that follows),
// by list length.
std::vector<double> &handlerTimes(int n) {
    static std::map<int, std::vector<double>> times;
    return times[n];
}

// Per removal, seconds: Delete pressed Removals times at the top of a window
// holding n pending entries; then as many entries are added at the bottom
// (untimed), so that the list keeps its length.
std::vector<double> deleteAtTop(int n, int round) {
    TMainForm form{QList<QByteArray>()};
    form.show();
    QCoreApplication::processEvents();
    for (const QByteArray &path : pathsFor(n))
        form.UpdateFileEntry(path, QString(), QString(), Md5Kind);
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < Removals; ++i) {
        form.lvFiles->selectionModel()->select(form.lvFiles->model()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        double handler = 0;
        times.push_back(bench::measure([&] {
                            handler = bench::measure([&] {
                                          QApplication::sendEvent(form.lvFiles, &press);
                                      }).wall;
                            QCoreApplication::processEvents();
                        }).wall);
        handlerTimes(n).push_back(handler);
    }
    if (form.files()->count() != n - Removals ||
        form.files()->entry(0).path() != pathsFor(n).at(Removals)) {
        std::fprintf(stderr, "Delete did not remove the top entries\n");
        std::exit(1);
    }
    for (int i = 0; i < Removals; ++i)
        form.UpdateFileEntry("/srv/added/" + QByteArray::number(round) + '/' +
                                 QByteArray::number(i),
                             QString(), QString(), Md5Kind);
    return times;
}

void benchDelete(const bench::Options &options) {
    std::vector<double> small, large, roundRatios;
    for (int r = 0; r < options.rounds; ++r) {
        std::vector<double> a, b;
        if (bench::oursFirst(r)) {
            b = deleteAtTop(100000, r);
            a = deleteAtTop(1000, r);
        } else {
            a = deleteAtTop(1000, r);
            b = deleteAtTop(100000, r);
        }
        roundRatios.push_back(bench::spreadOf(b).median / bench::spreadOf(a).median);
        small.insert(small.end(), a.begin(), a.end());
        large.insert(large.end(), b.begin(), b.end());
    }
    const bench::Spread s = bench::spreadOf(small), l = bench::spreadOf(large);
    const bench::Spread q = bench::spreadOf(roundRatios);
    const bench::Spread h = bench::spreadOf(handlerTimes(100000));
    std::printf("\n== Delete at the top of the list, %d removals a round, %d rounds\n"
                "  per removal, ms: min / median / max\n"
                "    1,000 entries    %7.3f / %7.3f / %7.3f\n"
                "    100,000 entries  %7.3f / %7.3f / %7.3f\n"
                "  of which the key handler (no repaint), 100,000 entries: %7.3f / %7.3f / %7.3f\n"
                "  ratio 100,000 / 1,000 of the round's median: %.2f / %.2f / %.2f\n"
                "  goal: <= 1 ms a removal at 100,000 entries\n",
                Removals, options.rounds, s.min * 1e3, s.median * 1e3, s.max * 1e3, l.min * 1e3,
                l.median * 1e3, l.max * 1e3, h.min * 1e3, h.median * 1e3, h.max * 1e3, q.min,
                q.median, q.max);
}

// A list of 100,000 hashed entries, most of them matches, some not: what a
// verified list leaves.
constexpr int FilterEntries = 100000;

int mixedStatus(int i) {
    if (i % 97 == 5)
        return KindNoMatch;
    if (i % 211 == 7)
        return KindError;
    return KindMatch;
}

void fillMixed(FileListModel &files) {
    files.beginBatch();
    const QList<QByteArray> &paths = pathsFor(FilterEntries);
    for (int i = 0; i < FilterEntries; ++i) {
        switch (mixedStatus(i)) {
        case KindNoMatch:
            files.UpdateFileEntry(paths[i], Digest, QString(32, u'f'), Md5Kind);
            break;
        case KindError:
            files.UpdateFileEntry(paths[i], u"error: No such file or directory"_s, Digest, Md5Kind);
            break;
        default:
            files.UpdateFileEntry(paths[i], Digest, Digest, Md5Kind);
        }
    }
    files.endBatch();
}

// The peer: Qt's own filter proxy, asked the same question per row.
class KindSortFilter : public QSortFilterProxyModel {
public:
    explicit KindSortFilter(FileListModel *files) : m_files(files) { setSourceModel(files); }
    void setKind(int kind) {
        m_kind = kind;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override {
        return m_kind < 0 || m_files->kindOf(row) == m_kind;
    }

private:
    FileListModel *m_files;
    int m_kind = -1;
};

// Choosing "no match" and then all again at 100,000 entries: the filter alone
// against QSortFilterProxyModel, and in the window, from the click on the
// count to the list painted.
void benchFilter(const bench::Options &options) {
    FileListModel files(hostPathSyntax());
    fillMixed(files);
    FileListFilter ours(&files);
    KindSortFilter peer(&files);
    const int expected = files.kindCount(KindNoMatch);
    std::vector<double> oursOn, oursOff, peerOn, peerOff;
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == bench::oursFirst(r)) {
                // The count asked for inside: a proxy may put its work off until then.
                oursOn.push_back(bench::measure([&] {
                                     ours.setKind(KindNoMatch);
                                     benchmark::DoNotOptimize(ours.rowCount());
                                 }).wall);
                if (ours.rowCount() != expected)
                    std::exit(1);
                oursOff.push_back(bench::measure([&] {
                                      ours.setKind(FileListFilter::AllKinds);
                                      benchmark::DoNotOptimize(ours.rowCount());
                                  }).wall);
            } else {
                peerOn.push_back(bench::measure([&] {
                                     peer.setKind(KindNoMatch);
                                     benchmark::DoNotOptimize(peer.rowCount());
                                 }).wall);
                if (peer.rowCount() != expected)
                    std::exit(1);
                peerOff.push_back(bench::measure([&] {
                                      peer.setKind(-1);
                                      benchmark::DoNotOptimize(peer.rowCount());
                                  }).wall);
            }
        }
    }

    // In the window: the count's button clicked, then the window let paint.
    TMainForm form{QList<QByteArray>()};
    form.show();
    fillMixed(*form.files());
    QCoreApplication::processEvents();
    auto *counts = form.findChild<QueueStatusBar *>()->counts;
    counts->refresh();
    QToolButton *button = counts->button(KindNoMatch);
    std::vector<double> windowOn, windowOff;
    const auto clickAndPaint = [&] {
        return bench::measure([&] {
                   button->click();
                   QCoreApplication::processEvents();
               })
            .wall;
    };
    for (int r = 0; r < options.rounds; ++r) {
        windowOn.push_back(clickAndPaint());
        if (form.lvFiles->model()->rowCount() != expected)
            std::exit(1);
        windowOff.push_back(clickAndPaint());
        if (form.lvFiles->model()->rowCount() != FilterEntries)
            std::exit(1);
    }

    const auto line = [](const char *what, const std::vector<double> &times) {
        const bench::Spread t = bench::spreadOf(times);
        std::printf("    %-34s %7.2f / %7.2f / %7.2f\n", what, t.min * 1e3, t.median * 1e3,
                    t.max * 1e3);
    };
    std::printf("\n== Showing only \"no match\" (%d of %d entries) and all again, %d rounds\n"
                "  ms: min / median / max\n",
                expected, FilterEntries, options.rounds);
    line("filter, only no match", oursOn);
    line("filter, all", oursOff);
    line("QSortFilterProxyModel, only no match", peerOn);
    line("QSortFilterProxyModel, all", peerOff);
    line("window: click to painted, only", windowOn);
    line("window: click to painted, all", windowOff);
    const bench::Spread on = bench::spreadOf(bench::ratios(oursOn, peerOn));
    const bench::Spread off = bench::spreadOf(bench::ratios(oursOff, peerOff));
    std::printf("  ratio filter / QSortFilterProxyModel per round: only %.3f / %.3f / %.3f, "
                "all %.3f / %.3f / %.3f\n"
                "  goal: <= 50 ms from the click to the list painted, either way\n",
                on.min, on.median, on.max, off.min, off.median, off.max);
    std::fflush(stdout);
}

#ifdef __GLIBC__
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}
#else
std::size_t heapInUse() {
    return 0;
}
#endif

// Resident memory of the process in bytes.
std::size_t residentBytes() {
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    std::size_t kib = 0;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %zu kB", &kib) == 1)
            break;
    }
    if (status != nullptr)
        std::fclose(status);
    return kib * 1024;
}

// The million entries as a verified list leaves them; with the window, the
// event loop runs between pieces as it does during an import.
void fillMillion(FileListModel &model, bool window) {
    constexpr int Files = 100000, Missing = 900000, Piece = 4096;
    const QString reason = u"No such file or directory"_s;
    for (int i = 0; i < Files + Missing; i += Piece) {
        model.beginBatch();
        for (int j = i; j < std::min(i + Piece, Files + Missing); ++j) {
            const QByteArray path =
                j < Files ? QByteArray("/srv/archive/" + QByteArray::number(j % 97) +
                                       "/Disc Image " + QByteArray::number(j) + ".iso")
                          : QByteArray("/srv/archive/missing/" + QByteArray::number(j % 997) +
                                       "/IMG_" + QByteArray::number(j) + ".jpg");
            model.UpdateFileEntry(path, QString(), Digest, Md5Kind);
        }
        model.endBatch();
        if (window)
            QCoreApplication::processEvents();
    }
    for (int j = 0; j < Files + Missing; ++j) {
        const FileEntry &e = model.entry(j);
        const QString result =
            j < Files ? Digest
                      : u"error: Cannot open file \"%1\". %2"_s.arg(e.displayPath(), reason);
        model.UpdateFileEntry(e.path(), result, QString(), Md5Kind);
        if (window && j % Piece == 0)
            QCoreApplication::processEvents();
    }
    if (model.statusCount(StatusMatch) != Files || model.statusCount(StatusError) != Missing) {
        std::fprintf(stderr, "the list holds %d matches and %d errors\n",
                     model.statusCount(StatusMatch), model.statusCount(StatusError));
        std::exit(1);
    }
}

void benchMemory() {
    constexpr double Million = 1e6;
    std::printf("\n== Memory of 1,000,000 entries (100,000 hashed, 900,000 not opened)\n");
    {
        const std::size_t heap = heapInUse(), rss = residentBytes();
        {
            FileListModel model;
            fillMillion(model, false);
            std::printf("  model alone:  heap %.0f bytes an entry, resident +%.0f MiB\n",
                        double(heapInUse() - heap) / Million,
                        double(residentBytes() - rss) / (1 << 20));
        }
    }
    const std::size_t heap = heapInUse(), rss = residentBytes();
    TMainForm form{QList<QByteArray>()};
    form.show();
    QCoreApplication::processEvents();
    fillMillion(*form.files(), true);
    form.lvFiles->scrollToBottom();
    QCoreApplication::processEvents();
    std::printf("  main window:  heap %.0f bytes an entry, resident +%.0f MiB (%.0f MiB in all)\n"
                "  goal: <= 400 MiB for the million\n",
                double(heapInUse() - heap) / Million, double(residentBytes() - rss) / (1 << 20),
                double(residentBytes()) / (1 << 20));
}

} // namespace

int main(int argc, char **argv) {
    bool memoryOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--memory") == 0) {
            memoryOnly = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            argv[--argc] = nullptr;
            break;
        }
    }
    bool deleteOnly = false;
    bool filterOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--filter-only") == 0) {
            filterOnly = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            argv[--argc] = nullptr;
            break;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--delete-only") == 0) {
            deleteOnly = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            argv[--argc] = nullptr;
            break;
        }
    }
    const bench::Options options = bench::parseOptions(argc, argv, {}, false, "");
    const int cpu = options.pin ? bench::pinToOneCpu() : -1;
#ifdef __GLIBC__
    // Keep freed memory in the process. Otherwise the list of 100,000 entries,
    // built anew in every iteration, would get fresh pages from the kernel
    // each time while the small one reuses warm memory, and the comparison
    // would measure page faults rather than the list. Pass --fresh-memory to
    // see that figure.
    bool freshMemory = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--fresh-memory") == 0) {
            freshMemory = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            argv[--argc] = nullptr;
            break;
        }
    }
    if (!freshMemory) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::printHeader("bench_filelist", options, cpu);
    if (memoryOnly) {
        benchMemory();
        bench::printFooter();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!deleteOnly && !filterOnly) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    if (!filterOnly)
        benchDelete(options);
    if (!deleteOnly)
        benchFilter(options);
    bench::printFooter();
    return 0;
}

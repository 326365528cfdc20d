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
//   bench_filelist [--rounds N] [--pin] [--delete-only] [Google Benchmark flags]

#include "benchkit.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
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
            model.UpdateFileEntry(path, QString(), QString());
        for (int i = 0; i < n; ++i) {
            const int row = model.firstPendingRow();
            const QByteArray path = model.entry(row).path;
            benchmark::DoNotOptimize(model.UpdateFileEntry(path, Digest, QString()));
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
            form.UpdateFileEntry(path, QString(), QString());
        QCoreApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            // What the main thread does per run: pick the next pending entry,
            // record its result and show it.
            const int row = form.files()->firstPendingRow();
            const QByteArray path = form.files()->entry(row).path;
            form.ShowEntry(form.UpdateFileEntry(path, Digest, QString()));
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
        form.UpdateFileEntry(path, QString(), QString());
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
        form.files()->entry(0).path != pathsFor(n).at(Removals)) {
        std::fprintf(stderr, "Delete did not remove the top entries\n");
        std::exit(1);
    }
    for (int i = 0; i < Removals; ++i)
        form.UpdateFileEntry("/srv/added/" + QByteArray::number(round) + '/' +
                                 QByteArray::number(i),
                             QString(), QString());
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

} // namespace

int main(int argc, char **argv) {
    bool deleteOnly = false;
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!deleteOnly) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    benchDelete(options);
    bench::printFooter();
    return 0;
}

// The file list at scale: N entries are added as pending, then the queue
// takes them from the top and records a result for each, as the end of every
// run does. The time per entry must stay flat from N = 1,000 to N = 100,000;
// the figure to quote is the ratio of the two, printed at the end.
//
// Two levels: the model alone, and the main window with its list view shown
// (the view follows every change, and the event loop runs between results as
// it does between runs).

#include "filelistmodel.h"
#include "mainform.h"

#include <QApplication>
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

const QStringList &pathsFor(int n) {
    static std::map<int, QStringList> cache;
    QStringList &paths = cache[n];
    if (paths.isEmpty()) {
        paths.reserve(n);
        for (int i = 0; i < n; ++i)
            paths.append(u"/srv/archive/%1/Disc Image %2.iso"_s.arg(i % 97).arg(i));
    }
    return paths;
}

void addThenRecord(benchmark::State &state, PathSyntax syntax) {
    const int n = static_cast<int>(state.range(0));
    const QStringList &paths = pathsFor(n);
    for (auto _ : state) {
        FileListModel model(syntax);
        for (const QString &path : paths)
            model.UpdateFileEntry(path, QString(), QString());
        for (int i = 0; i < n; ++i) {
            const int row = model.firstPendingRow();
            const QString path = model.entry(row).path;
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
    const QStringList &paths = pathsFor(n);
    for (auto _ : state) {
        TMainForm form{QStringList()};
        form.show();
        QCoreApplication::processEvents();
        for (const QString &path : paths)
            form.UpdateFileEntry(path, QString(), QString());
        QCoreApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            // What the main thread does per run: pick the next pending entry,
            // record its result and show it.
            const int row = form.files()->firstPendingRow();
            const QString path = form.files()->entry(row).path;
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

} // namespace

int main(int argc, char **argv) {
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

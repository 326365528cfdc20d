// What the status bar costs a queue: 10,000 files of 4 KiB worked off by the
// main window (offscreen) with its status bar, against the same window with
// the status bar taken away, in the same process run. The two sides take
// turns, each going first in every other round.
//
//   bench_statusbar [rounds (default 7)]
//
// Prints the wall time of each side (min / median / max) and the ratio with /
// without per round (min / median / max). Fixtures go to $KELVR8_BENCH_DIR
// (default /tmp/kelvr8-bench-statusbar), made on the first run.
#include "mainform.h"
#include "median.h"
#include "model/filelistmodel.h"
#include "progressform.h"
#include "statusbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int FileCount = 10000;
constexpr qint64 FileSize = 4096;

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool writeIfMissing(const QString &path, std::mt19937_64 &random) {
    if (QFileInfo(path).size() == FileSize)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<std::uint64_t> words(FileSize / 8);
    for (auto &word : words)
        word = random();
    return file.write(reinterpret_cast<const char *>(words.data()), FileSize) == FileSize;
}

void waitUntilIdle(TMainForm &form) {
    while (form.Busy || form.files()->firstPendingRow() >= 0 || ProgressForm->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Lists every file pending again and times the queue until the window is idle.
double timeQueue(TMainForm &form, const QList<QByteArray> &files) {
    form.files()->beginBatch();
    for (const QByteArray &file : files)
        form.UpdateFileEntry(file, QString(), QString(), Md5Kind);
    form.files()->endBatch();
    const double start = now();
    form.queueFile(files.first());
    waitUntilIdle(form);
    return now() - start;
}

void print(const char *name, std::vector<double> values, const char *unit, double scale) {
    std::sort(values.begin(), values.end());
    std::printf("  %-26s min %8.3f  median %8.3f  max %8.3f %s\n", name, values.front() * scale,
                median(values) * scale, values.back() * scale, unit);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    const QByteArray dirEnv = qgetenv("KELVR8_BENCH_DIR");
    const QString dir = dirEnv.isEmpty() ? QStringLiteral("/tmp/kelvr8-bench-statusbar")
                                         : QString::fromLocal8Bit(dirEnv);
    QDir().mkpath(dir);
    std::mt19937_64 random(5);
    QList<QByteArray> files;
    for (int i = 0; i < FileCount; ++i) {
        const QString path = QStringLiteral("%1/f%2").arg(dir).arg(i, 5, 10, QLatin1Char('0'));
        if (!writeIfMissing(path, random)) {
            std::fprintf(stderr, "cannot write the fixtures in %s\n", qPrintable(dir));
            return 1;
        }
        files.append(QFile::encodeName(path));
    }

    TMainForm form;
    new TProgressForm(&form);
    form.show();
    // A warm-up round puts the files in the page cache and the list in shape.
    timeQueue(form, files);

    std::vector<double> with, without, ratio;
    for (int r = 0; r < rounds; ++r) {
        double withBar = 0;
        double withoutBar = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool barFirst = r % 2 == 0;
            if ((turn == 0) == barFirst) {
                if (form.findChild<QueueStatusBar *>() == nullptr)
                    form.setStatusBar(new QueueStatusBar(&form, form.session(), form.listFilter(),
                                                         form.listActions));
                withBar = timeQueue(form, files);
            } else {
                form.setStatusBar(nullptr);
                delete form.findChild<QueueStatusBar *>();
                withoutBar = timeQueue(form, files);
            }
        }
        if (form.files()->statusCount(StatusNoMatch) != FileCount) {
            std::fprintf(stderr, "not every file was hashed\n");
            return 1;
        }
        with.push_back(withBar);
        without.push_back(withoutBar);
        ratio.push_back(withBar / withoutBar);
    }

    std::printf("== a queue of %d files of %lld bytes, %d rounds\n", FileCount,
                static_cast<long long>(FileSize), rounds);
    print("with the status bar", with, "us a file", 1e6 / FileCount);
    print("without it", without, "us a file", 1e6 / FileCount);
    print("ratio with / without", ratio, "", 1.0);
    return 0;
}

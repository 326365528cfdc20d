// What a big clipboard costs the window: "Insert from Clipboard" with 100 MiB
// of text on the clipboard against the same click with one md5sum line on
// it, in the same process run, in turns (ours first in even rounds). Each
// side is timed from the click to the window's next turn of its event loop
// (when it answers again), and its memory is the growth of the process's
// peak resident set over the click (the peak is reset before each).
//
//   bench_paste [rounds (default 5)] [MiB (default 100)] [--xclip]
//
// With --xclip (on an X server) the clipboard is held by another program,
// xclip, as when a huge file is copied from a terminal: the window then
// asks that program for the text instead of finding it in its own memory.
//
// Prints per side min / median / max of the time and the peak growth, and
// the ratio big / small per round. Run it offscreen and on an X server
// (xvfb-run), and once with the accessibility bus on.
#include "mainform.h"
#include "median.h"
#include "progressform.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// The process's peak resident set (VmHWM), in KiB.
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Sets the peak back to what is resident now (Linux 4.0 and later).
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Sample {
    double ms = 0;
    double peakGrowthMiB = 0;
};

// The file that xclip holds the text of, or empty: the window's own.
Sample clickInsert(TMainForm &form, const QString &text, const QString &xclipFile = {}) {
    if (xclipFile.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    } else {
        // xclip serves the file from a process of its own until another
        // program takes the clipboard.
        QProcess::execute(QStringLiteral("xclip"),
                          {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                           QStringLiteral("-i"), xclipFile});
        QTest::qWait(300);
    }
    QCoreApplication::processEvents();
    resetPeak();
    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(form.btnInsert, Qt::LeftButton);
    // The window answers once its event loop turns again.
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Sample sample;
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.peakGrowthMiB = double(peakKiB() - before) / 1024.0;
    // Taking the clipboard back ends xclip.
    QGuiApplication::clipboard()->setText(QString());
    QCoreApplication::processEvents();
    return sample;
}

void report(const char *name, std::vector<double> values, const char *unit) {
    std::sort(values.begin(), values.end());
    std::printf("  %-28s min %9.2f  median %9.2f  max %9.2f %s\n", name, values.front(),
                median(values), values.back(), unit);
}

} // namespace

int main(int argc, char *argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const qsizetype mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    QApplication app(argc, argv);
    TMainForm form;
    new TProgressForm(&form);
    form.show();
    QCoreApplication::processEvents();

    const QString line = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e  empty.txt\n");
    // One md5sum line, then more of the same kind: what a whole list copied
    // from a terminal looks like.
    QString big;
    big.reserve(mib * 1024 * 1024);
    while (big.size() + line.size() <= mib * 1024 * 1024)
        big += line;

    const bool xclip = argc > 3 && qstrcmp(argv[3], "--xclip") == 0;
    QTemporaryDir files;
    QString bigFile, lineFile;
    if (xclip) {
        bigFile = files.filePath(QStringLiteral("big.txt"));
        lineFile = files.filePath(QStringLiteral("line.txt"));
        for (const auto &[path, text] : {std::pair<QString, const QString *>{bigFile, &big},
                                         std::pair<QString, const QString *>{lineFile, &line}}) {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(text->toUtf8()) < 0)
                return 1;
        }
        big.clear();
        big.squeeze();
    }

    std::vector<double> bigMs, smallMs, bigMiB, smallMiB, ratio;
    for (int r = 0; r < rounds; ++r) {
        Sample b, s;
        if (r % 2 == 0) {
            b = clickInsert(form, big, bigFile);
            s = clickInsert(form, line, lineFile);
        } else {
            s = clickInsert(form, line, lineFile);
            b = clickInsert(form, big, bigFile);
        }
        bigMs.push_back(b.ms);
        smallMs.push_back(s.ms);
        bigMiB.push_back(b.peakGrowthMiB);
        smallMiB.push_back(s.peakGrowthMiB);
        ratio.push_back(b.ms / std::max(s.ms, 1e-3));
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("bench_paste: \"I\" with %lld MiB against one line, %d rounds, %ld cores, "
                "load %.2f, platform %s, clipboard held by %s\n",
                static_cast<long long>(mib), rounds, sysconf(_SC_NPROCESSORS_ONLN), load[0],
                qPrintable(QGuiApplication::platformName()), xclip ? "xclip" : "the window");
    report("time, big", bigMs, "ms");
    report("time, one line", smallMs, "ms");
    report("time ratio big / line", ratio, "");
    report("peak growth, big", bigMiB, "MiB");
    report("peak growth, one line", smallMiB, "MiB");
    return 0;
}

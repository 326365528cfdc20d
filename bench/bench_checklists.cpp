// Checksum lists at scale, each figure next to a peer measured in the same run:
//
//  import   a list of 100,000 lines into an empty list, through "md5sum" with
//           the main window shown (target: under a second); the peer is the
//           bare reader on the same bytes, the floor of any import.
//  verify   a list of 10,000 files of 4 KiB written by md5sum, from "md5sum"
//           to the last icon, against `md5sum -c` on the same list run in the
//           same folder (target: at most 2 x its time).
//
// Usage: bench_checklists [--runs N] [--skip-verify]. Prints the median of N
// runs of each (default 5), interleaved, and the ratios.

#include "checksumlist.h"
#include "filelistmodel.h"
#include "mainform.h"
#include "md5thread.h"
#include "median.h"
#include "progressform.h"
#include "prompts.h"
#include "status.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Imports the list at listPath into a fresh main window; seconds.
double timeImport(const QString &listPath, bool busy, int *entries) {
    TMainForm form{QStringList()};
    form.show();
    QCoreApplication::processEvents();
    form.Busy = busy;
    promptHooks().chooseFile = [&](QFileDialog *) { return listPath; };
    QElapsedTimer timer;
    timer.start();
    form.btnmd5sum->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *entries = form.files()->count();
    return seconds;
}

double timeReader(const QString &listPath) {
    QElapsedTimer timer;
    timer.start();
    const QList<ChecksumEntry> entries = readChecksumList(readFile(listPath));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (entries.size() != 100000)
        std::fprintf(stderr, "reader: %lld lines\n", static_cast<long long>(entries.size()));
    return seconds;
}

void benchImport(int runs) {
    QTemporaryDir dir;
    const QString listPath = dir.filePath(u"big.md5sum"_s);
    QByteArray list;
    list.reserve(100000 * 64);
    for (int i = 0; i < 100000; ++i) {
        list += "0123456789abcdef0123456789abcdef  ";
        list += u"photos/%1/IMG_%2.jpg\r\n"_s.arg(i % 100).arg(i, 6, 10, QChar(u'0')).toUtf8();
    }
    writeFile(listPath, list);

    std::vector<double> ours, reader;
    int entries = 0;
    for (int r = 0; r < runs; ++r) {
        // Busy: the import alone, no run started at its end.
        ours.push_back(timeImport(listPath, true, &entries));
        reader.push_back(timeReader(listPath));
    }
    std::printf("import 100,000 lines: %.3f s (%d entries), bare reader %.3f s, ratio %.1f; "
                "target < 1 s\n",
                median(ours), entries, median(reader), median(ours) / median(reader));
}

// Runs "md5sum" on the list and waits for the last icon; seconds, or a
// negative value when no run ever finished (runs not available).
double timeVerify(const QString &listPath, int files, int *matches) {
    TMainForm form{QStringList()};
    new TProgressForm(&form);
    form.show();
    QCoreApplication::processEvents();
    promptHooks().chooseFile = [&](QFileDialog *) { return listPath; };
    QElapsedTimer timer;
    timer.start();
    form.btnmd5sum->click();
    QElapsedTimer idle;
    idle.start();
    QTimer wakeUp; // for the check below when nothing happens at all
    wakeUp.start(200);
    int lastPending = -2;
    while (form.files()->firstPendingRow() >= 0 || form.Busy ||
           !form.findChildren<TMD5Thread *>().isEmpty()) {
        // Sleeps until the runs post their steps, as the program's own loop
        // does; a busy poll here would take the core the runs need.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int pending = form.files()->firstPendingRow();
        if (pending != lastPending) {
            lastPending = pending;
            idle.restart();
        } else if (idle.elapsed() > 10000) {
            return -1.0;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    *matches = 0;
    for (int row = 0; row < form.files()->count(); ++row)
        *matches += form.files()->entry(row).status == StatusMatch ? 1 : 0;
    if (*matches != files)
        std::fprintf(stderr, "verify: %d of %d match\n", *matches, files);
    return seconds;
}

double timeMd5sumCheck(const QString &folder, const QString &listPath) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(u"md5sum"_s, {u"-c"_s, u"--quiet"_s, listPath});
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (process.exitCode() != 0)
        std::fprintf(stderr, "md5sum -c failed\n");
    return seconds;
}

void benchVerify(int runs) {
    constexpr int Files = 10000;
    QTemporaryDir dir;
    QStringList names;
    QRandomGenerator random(1);
    QByteArray block(4096, '\0');
    for (int i = 0; i < Files; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), 1024);
        names.append(u"f%1.bin"_s.arg(i, 5, 10, QChar(u'0')));
        writeFile(dir.filePath(names.last()), block);
    }
    // The list as md5sum writes it, in the same folder.
    QByteArray list;
    for (qsizetype i = 0; i < names.size(); i += 1000) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(u"md5sum"_s, names.mid(i, 1000));
        process.waitForFinished(-1);
        list += process.readAllStandardOutput();
    }
    const QString listPath = dir.filePath(u"files.md5sum"_s);
    writeFile(listPath, list);

    std::vector<double> ours, peer;
    int matches = 0;
    for (int r = 0; r < runs; ++r) {
        const double t = timeVerify(listPath, Files, &matches);
        if (t < 0) {
            std::printf("verify 10,000 files: no run finished; the runs are not wired yet\n");
            return;
        }
        ours.push_back(t);
        peer.push_back(timeMd5sumCheck(dir.path(), listPath));
    }
    std::printf("verify 10,000 files of 4 KiB: %.3f s (%d match), md5sum -c %.3f s, "
                "ratio %.2f; target <= 2\n",
                median(ours), matches, median(peer), median(ours) / median(peer));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    bool verify = true;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--runs" && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == u"--skip-verify")
            verify = false;
    }
    // Answers no error box; a failure shows up as a wrong count instead.
    promptHooks().critical = [](QWidget *, const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    };
    benchImport(runs);
    if (verify)
        benchVerify(runs);
    return 0;
}

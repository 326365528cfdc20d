// Checksum lists in the real main window (offscreen) against their peers, in
// the same process run, rounds alternating which side goes first.
//
//   verify   a list of N files of 4 KiB (--files, default 10,000) written by
//            md5sum, chosen through "md5sum", to the last icon; against
//            `md5sum -c` on the same list in its folder. The floor beside it:
//            opening, reading and closing the same files in a plain loop.
//   missing  a list of N files that do not exist, to the last icon; against
//            `md5sum -c` on it.
//   large    a list of 8 files of 128 MiB in the page cache; against
//            `md5sum -c`.
//   import   a list of 100,000 lines through "md5sum" into an empty list
//            (no run started); against the bare list reader on the same
//            bytes. Also the time per line at 1,000 lines, imported 100 times.
//   sha256   a SHA256SUMS of N files of 4 KiB written by sha256sum, to the
//            last icon; against `sha256sum -c`.
//   sha256large  a SHA256SUMS of 8 files of 128 MiB; against `sha256sum -c`.
//   gib      one file of 1 GiB in a SHA-256, SHA-1, SHA-512 and BLAKE2b
//            list; against `sha256sum -c`, `sha1sum -c`, `sha512sum -c`,
//            `b2sum -c`.
//
//   filtered the verify list with the list showing only its pending entries
//            (each result takes a row out of the view), and only its no-match
//            entries (none), against the list showing all.
//
//   bench_checklists [--rounds N] [--pin] [--ours-only] [--files N]
//                    [verify] [missing] [large] [import] [sha256] [sha256large]
//                    [gib] [filtered]
#include "benchkit.h"
#include "listactions.h"
#include "lists/checksumlist.h"
#include "model/filelistfilter.h"
#include "model/status.h"
#include "prompts.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>

using namespace bench;

namespace {

constexpr int LargeCount = 8;
constexpr int ImportLines = 100000;
constexpr int SmallImportLines = 1000;

void writeBytes(const QByteArray &path, const QByteArray &bytes) {
    FILE *file = std::fopen(path.constData(), "wb");
    const bool ok = file != nullptr && std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()),
                                                   file) == std::size_t(bytes.size());
    if (file == nullptr || std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", path.constData());
        std::exit(1);
    }
}

// The list md5sum writes for the names in folder, saved there as listName.
QByteArray md5sumList(const QByteArray &folder, const std::vector<QByteArray> &names,
                      const QByteArray &listName) {
    const QHash<QByteArray, QString> digests = md5sumDigests(names, folder);
    QByteArray list;
    for (const QByteArray &name : names)
        list += digests.value(name).toLatin1() + "  " + name + '\n';
    const QByteArray path = folder + '/' + listName;
    writeBytes(path, list);
    return path;
}

// The list a checksum tool (sha256sum, b2sum, ...) writes for the names in
// folder, saved there as listName.
QByteArray toolList(const QString &tool, const QByteArray &folder,
                    const std::vector<QByteArray> &names, const QByteArray &listName) {
    QByteArray list;
    for (std::size_t at = 0; at < names.size(); at += 1000) {
        QStringList arguments{QStringLiteral("--")};
        for (std::size_t i = at; i < std::min(names.size(), at + 1000); ++i)
            arguments.append(QString::fromLocal8Bit(names[i]));
        QProcess process;
        process.setWorkingDirectory(QString::fromLocal8Bit(folder));
        process.start(tool, arguments);
        process.waitForFinished(-1);
        list += process.readAllStandardOutput();
    }
    if (list.count('\n') != qsizetype(names.size())) {
        std::fprintf(stderr, "%s gave no list\n", qPrintable(tool));
        std::exit(1);
    }
    const QByteArray path = folder + '/' + listName;
    writeBytes(path, list);
    return path;
}

// Chooses the list through "md5sum" and waits for the last icon.
void verifyInWindow(TMainForm &form, const QByteArray &listPath) {
    promptHooks().chooseFile = [&](QFileDialog *) { return QString::fromLocal8Bit(listPath); };
    form.btnmd5sum->click();
    waitUntilIdle(form);
}

// Exits unless every entry has the status.
void checkStatuses(TMainForm &form, int count, int status) {
    if (form.files()->count() != count || form.files()->statusCount(status) != count) {
        std::fprintf(stderr, "%d of %d entries have status %d (of %d entries)\n",
                     form.files()->statusCount(status), count, status, form.files()->count());
        std::exit(1);
    }
    clearList(form);
}

// A list in folder against `md5sum -c` on it; floorPaths, when given, read
// in a plain loop beside.
void benchList(TMainForm &form, const Options &options, const QByteArray &folder,
               const QByteArray &listPath, int count, int status, int peerStatus,
               const std::vector<QByteArray> &floorPaths, const char *title, const char *goal,
               const char *peerTool = "md5sum") {
    if (!floorPaths.empty())
        readLoop(floorPaths);
    verifyInWindow(form, listPath); // warm-up
    checkStatuses(form, count, status);
    const std::vector<std::string> command{peerTool, "-c", "--quiet", listPath.toStdString()};
    const std::string peerName = std::string(peerTool) + " -c";
    Side ours{"window, \"md5sum\"", {}, {}}, peer{peerName.c_str(), {}, {}};
    Side floor{"floor: open/read/close", {}, {}};
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == oursFirst(r)) {
                const auto threadsBefore = threadCpuSeconds();
                ours.add(measure([&] { verifyInWindow(form, listPath); }));
                if (options.oursOnly)
                    printThreadCpu(threadsBefore, threadCpuSeconds(), count);
                checkStatuses(form, count, status);
            } else if (options.oursOnly) {
                peer.add(Times{1.0, 1.0}); // no peer run: its ratios mean nothing
            } else {
                peer.add(runProcess(command, folder.constData(), peerStatus));
            }
        }
        if (!floorPaths.empty() && !options.oursOnly)
            floor.add(readLoop(floorPaths));
    }
    std::vector<const Side *> references;
    if (!floorPaths.empty() && !options.oursOnly)
        references.push_back(&floor);
    reportPair(title, ours, peer, references, double(count) / 1e6, "us/file (wall)", goal);
}

QByteArray importList(int lines) {
    QByteArray list;
    list.reserve(qsizetype(lines) * 64);
    for (int i = 0; i < lines; ++i) {
        list += "0123456789abcdef0123456789abcdef  photos/" + QByteArray::number(i % 100) +
                "/IMG_" + QByteArray::number(i).rightJustified(6, '0') + ".jpg\n";
    }
    const QByteArray path = fixtureDir() + "/import-" + QByteArray::number(lines) + ".md5sum";
    writeBytes(path, list);
    return path;
}

// One import through "md5sum" with a run reported in progress, so that the
// import alone is timed; the list is emptied afterwards, untimed.
Times timeImport(TMainForm &form, const QByteArray &listPath, int lines) {
    form.Busy = true;
    promptHooks().chooseFile = [&](QFileDialog *) { return QString::fromLocal8Bit(listPath); };
    const Times t = measure([&] { form.btnmd5sum->click(); });
    form.Busy = false;
    if (form.files()->count() != lines) {
        std::fprintf(stderr, "the import made %d entries of %d lines\n", form.files()->count(),
                     lines);
        std::exit(1);
    }
    clearList(form);
    return t;
}

void benchImport(TMainForm &form, const Options &options) {
    const QByteArray big = importList(ImportLines);
    const QByteArray small = importList(SmallImportLines);
    QByteArray bytes;
    {
        FILE *file = std::fopen(big.constData(), "rb");
        char chunk[65536];
        for (std::size_t n; file != nullptr && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.append(chunk, qsizetype(n));
        if (file != nullptr)
            std::fclose(file);
    }
    timeImport(form, big, ImportLines); // warm-up
    Side ours{"import 100,000 lines", {}, {}}, peer{"bare reader", {}, {}};
    std::vector<double> perLineSmall, perLineBig;
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == oursFirst(r)) {
                const Times t = timeImport(form, big, ImportLines);
                ours.add(t);
                perLineBig.push_back(t.wall / ImportLines * 1e6);
            } else {
                peer.add(measure([&] {
                    if (readChecksumList(bytes).size() != ImportLines)
                        std::exit(1);
                }));
            }
        }
        double small100 = 0;
        for (int i = 0; i < ImportLines / SmallImportLines; ++i)
            small100 += timeImport(form, small, SmallImportLines).wall;
        perLineSmall.push_back(small100 / ImportLines * 1e6);
    }
    reportPair("import of 100,000 lines", ours, peer, {}, ImportLines / 1e6, "us/line (wall)",
               "under 1 s; the time per line flat from 1,000 to 100,000");
    const Spread s = spreadOf(perLineSmall), b = spreadOf(perLineBig);
    const Spread flat = spreadOf(ratios(perLineBig, perLineSmall));
    std::printf("  per line: 1,000 lines %.3f / %.3f / %.3f us, 100,000 lines %.3f / %.3f / %.3f "
                "us; ratio per round %.2f / %.2f / %.2f\n",
                s.min, s.median, s.max, b.min, b.median, b.max, flat.min, flat.median, flat.max);
}

// The same list verified while the list shows only some of its entries,
// against the list showing all, in alternating rounds. With the pending
// entries shown, every result takes a row out of the view.
void benchFiltered(TMainForm &form, const Options &options, const QByteArray &listPath, int count,
                   int kind, const char *title) {
    verifyInWindow(form, listPath); // warm-up
    checkStatuses(form, count, StatusMatch);
    Side ours{"filtered", {}, {}}, peer{"all shown", {}, {}};
    for (int r = 0; r < options.rounds; ++r) {
        for (int step = 0; step < 2; ++step) {
            const bool filtered = (step == 0) == oursFirst(r);
            form.listActions->showOnly(filtered ? kind : FileListFilter::AllKinds);
            (filtered ? ours : peer).add(measure([&] { verifyInWindow(form, listPath); }));
            checkStatuses(form, count, StatusMatch);
        }
    }
    form.listActions->showOnly(FileListFilter::AllKinds);
    reportPair(title, ours, peer, {}, double(count) / 1e6, "us/file (wall)",
               "filtered <= 1.0 x all shown");
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parseOptions(
        argc, argv,
        {"verify", "missing", "large", "import", "sha256", "sha256large", "gib", "filtered"}, true,
        "[--rounds N] [--pin] [--ours-only] [--files N] [verify] [missing] [large] "
        "[import] [sha256] [sha256large] [gib] [filtered]");
    // Before Qt starts any thread: they all inherit the one CPU.
    const int cpu = options.pin ? pinToOneCpu() : -1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    printHeader("bench_checklists", options, cpu);
    // No error box: a failure shows as a wrong count instead.
    promptHooks().critical = [](QWidget *, const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    };

    TMainForm form{QList<QByteArray>()};
    form.runQueue()->setLaneVariant(bench::chosenEngine());
    form.runQueue()->setOpenBatch(bench::chosenOpenBatch());
    new TProgressForm(&form);
    form.show();
    form.openDialogMD5sum(); // built once, as the first click would
    QCoreApplication::processEvents();

    const QByteArray count = QByteArray::number(options.files);
    if (options.wants("verify")) {
        const std::vector<QByteArray> paths = smallFiles(options.files);
        std::vector<QByteArray> names;
        for (int i = 0; i < options.files; ++i)
            names.push_back(smallName(i));
        const QByteArray list =
            md5sumList(smallFolder(), names, QByteArray("list-" + count + ".md5sum"));
        benchList(form, options, smallFolder(), list, options.files, StatusMatch, 0, paths,
                  QByteArray("a list of " + count + " files of 4 KiB").constData(),
                  "<= 1.1 x md5sum -c (lanes, at 50,000 files: <= 0.5 x)");
    }
    if (options.wants("missing")) {
        QByteArray list;
        for (int i = 0; i < options.files; ++i)
            list += "0123456789abcdef0123456789abcdef  missing/" + smallName(i) + '\n';
        makeFolder(smallFolder());
        const QByteArray path = smallFolder() + "/missing-" + count + ".md5sum";
        writeBytes(path, list);
        benchList(form, options, smallFolder(), path, options.files, StatusError, 1, {},
                  QByteArray("a list of " + count + " missing files").constData(),
                  "<= 1.1 x md5sum -c");
    }
    if (options.wants("large")) {
        const std::vector<QByteArray> paths = largeFiles(LargeCount);
        std::vector<QByteArray> names;
        for (int i = 0; i < LargeCount; ++i)
            names.push_back(largeName(i));
        const QByteArray list = md5sumList(largeFolder(), names, "list-8.md5sum");
        benchList(form, options, largeFolder(), list, LargeCount, StatusMatch, 0, paths,
                  "a list of 8 files of 128 MiB", "lanes: <= 0.35 x md5sum -c");
    }
    if (options.wants("import"))
        benchImport(form, options);
    std::printf("lanes: %s\n", form.runQueue()->laneVariant()
                                   ? laneVariantName(*form.runQueue()->laneVariant())
                                   : "none (one-stream engines)");
    if (options.wants("filtered")) {
        smallFiles(options.files);
        std::vector<QByteArray> names;
        for (int i = 0; i < options.files; ++i)
            names.push_back(smallName(i));
        const QByteArray list =
            md5sumList(smallFolder(), names, QByteArray("list-" + count + ".md5sum"));
        benchFiltered(form, options, list, options.files, KindPending,
                      QByteArray("a list of " + count + " files, only pending shown").constData());
        benchFiltered(form, options, list, options.files, KindNoMatch,
                      QByteArray("a list of " + count + " files, only no match shown").constData());
    }
    if (options.wants("sha256")) {
        const std::vector<QByteArray> paths = smallFiles(options.files);
        std::vector<QByteArray> names;
        for (int i = 0; i < options.files; ++i)
            names.push_back(smallName(i));
        const QByteArray list =
            toolList(QStringLiteral("sha256sum"), smallFolder(), names, "SHA256SUMS-" + count);
        benchList(form, options, smallFolder(), list, options.files, StatusMatch, 0, paths,
                  QByteArray("a SHA256SUMS of " + count + " files of 4 KiB").constData(),
                  "<= 0.35 x sha256sum -c", "sha256sum");
    }
    if (options.wants("sha256large")) {
        const std::vector<QByteArray> paths = largeFiles(LargeCount);
        std::vector<QByteArray> names;
        for (int i = 0; i < LargeCount; ++i)
            names.push_back(largeName(i));
        const QByteArray list =
            toolList(QStringLiteral("sha256sum"), largeFolder(), names, "SHA256SUMS-8");
        benchList(form, options, largeFolder(), list, LargeCount, StatusMatch, 0, paths,
                  "a SHA256SUMS of 8 files of 128 MiB", "<= 0.25 x sha256sum -c", "sha256sum");
    }
    if (options.wants("gib")) {
        const QByteArray folder = fixtureDir() + "/gib";
        makeFolder(fixtureDir());
        makeFolder(folder);
        const QByteArray path = folder + "/one.bin";
        writeIfMissing(path, qint64(1) << 30, 77);
        const std::vector<QByteArray> names{"one.bin"};
        struct Peer {
            const char *tool;
            const char *listName;
            const char *goal;
        };
        for (const Peer &peer : {Peer{"sha256sum", "SHA256SUMS", "<= 0.6 x sha256sum -c"},
                                 Peer{"sha1sum", "SHA1SUMS", "<= 1.0 x sha1sum -c"},
                                 Peer{"sha512sum", "SHA512SUMS", "<= 1.0 x sha512sum -c"},
                                 Peer{"b2sum", "B2SUMS", "<= 1.0 x b2sum -c"}}) {
            const QByteArray list =
                toolList(QString::fromLatin1(peer.tool), folder, names, peer.listName);
            benchList(form, options, folder, list, 1, StatusMatch, 0, {path},
                      QByteArray(QByteArray("one file of 1 GiB in a ") + peer.listName).constData(),
                      peer.goal, peer.tool);
        }
    }
    printFooter();
    return 0;
}

// The window's run queue without windows, over real files: a small driver
// follows what it reports; expected digests come from md5sum.
#include "model/filelistmodel.h"
#include "session/windowqueue.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace {

using RunPtr = RunQueue::RunPtr;

constexpr int Long = 120000; // ms; generous for ThreadSanitizer on a busy machine
constexpr qint64 Huge = qint64(64) << 30;
const QString Canceled = QStringLiteral("error: User canceled");

QByteArray patterned(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The digests md5sum gives, by path; none for a file it cannot read.
QHash<QByteArray, QString> md5sums(const QList<QByteArray> &paths) {
    QStringList arguments;
    for (const QByteArray &path : paths)
        arguments.append(QString::fromLocal8Bit(path));
    QProcess process;
    process.start(QStringLiteral("md5sum"), arguments);
    process.waitForFinished(Long);
    QHash<QByteArray, QString> sums;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.size() > 34)
            sums.insert(line.mid(34), QString::fromLatin1(line.left(32)));
    }
    return sums;
}

// Waits without running the event loop, so that no drain can happen.
bool waitUnprocessed(const std::function<bool()> &done) {
    for (int i = 0; i < Long; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

struct End {
    QByteArray path;
    QString text;
};

// The engine every queue of a pass uses: the lanes of the processor's best
// variant, or the one-stream engine alone.
std::optional<LaneVariant> engineOfThisPass = bestLaneVariant();
// And how many hashing threads it runs.
int threadsOfThisPass = 1;

// The window's queue over a list, without the window: it records each run's
// result and starts the first pending entry itself. The driver follows its
// signals and notes every step that comes out of turn.
class Driver {
public:
    explicit Driver(qsizetype depth = RunQueue::DefaultDepth)
        : queue(std::make_unique<WindowQueue>(&model)) {
        queue->runQueue().setThreadCount(threadsOfThisPass);
        queue->runQueue().setLaneVariant(engineOfThisPass);
        queue->runQueue().setDepth(depth);
        QObject::connect(queue.get(), &WindowQueue::runStarted, [this](const QByteArray &path) {
            worker = queue->current();
            if (!worker || worker->path() != path || !queue->busy())
                faults.append(QStringLiteral("a start without its run"));
            started.push_back(worker);
        });
        QObject::connect(
            queue.get(), &WindowQueue::runBegun, [this](const QByteArray &path, qint64 size) {
                const RunPtr run = started.empty() ? nullptr : started.front();
                if (run != worker || !queue->busy() || run->path() != path || run->size() != size)
                    faults.append(QStringLiteral("begin for a run that is not current"));
                begins.append(run);
            });
        QObject::connect(queue.get(), &WindowQueue::runFinished,
                         [this](const QByteArray &path, const FileHashResult &result, qint64 bytes,
                                const QModelIndex &) {
                             if (inEnd)
                                 faults.append(QStringLiteral("nested end"));
                             const RunPtr run = started.empty() ? nullptr : started.front();
                             if (!started.empty())
                                 started.pop_front();
                             if (run != worker || queue->busy() || run->path() != path ||
                                 run->bytesRead() != bytes)
                                 faults.append(QStringLiteral("end of a run that is not current"));
                             if (queue->current())
                                 faults.append(QStringLiteral("a run current during the end"));
                             inEnd = true;
                             const QString text = result.runResultText();
                             ends.append({path, text});
                             endedRuns.append(run);
                             inEnd = false;
                         });
    }

    bool busy() const { return queue->busy(); }

    void startNextPending() { queue->startNextPending(); }

    void startRun(const QByteArray &path) {
        const int endsBefore = int(ends.size());
        queue->startRun(path);
        if (ends.size() != endsBefore)
            faults.append(QStringLiteral("an end inside start()"));
    }

    // Adds a pending entry, as the command line or an import does.
    void add(const QByteArray &path) { model.UpdateFileEntry(path, QString(), QString(), Md5Kind); }

    // The "md5" button: queues the file, and starts it when idle.
    void request(const QByteArray &path) { queue->queueFile(path); }

    void remove(const QByteArray &path) {
        const int row = model.rowOfPath(path);
        if (row >= 0)
            model.removeRows(row, 1);
    }

    // The list dialog or a window closing: no end comes for what was started.
    void stop() {
        queue->stop();
        started.clear();
    }

    bool idle() const { return !busy() && model.firstPendingRow() < 0 && !queue->current(); }

    QList<QByteArray> endedPaths() const {
        QList<QByteArray> paths;
        for (const End &end : ends)
            paths.append(end.path);
        return paths;
    }

    QString digestOf(const QByteArray &path) const {
        const FileEntry *entry = model.findEntry(path);
        return entry ? entry->digestText() : QStringLiteral("(no entry)");
    }

    FileListModel model;
    std::unique_ptr<WindowQueue> queue;
    RunPtr worker;
    std::deque<RunPtr> started; // started, end not seen yet
    bool inEnd = false;
    QList<End> ends;
    QList<RunPtr> endedRuns;
    QList<RunPtr> begins;
    QStringList faults;
};

} // namespace

class TestRunQueue : public QObject {
    Q_OBJECT

private:
    QByteArray pathOf(const QString &name) const { return QFile::encodeName(m_dir.filePath(name)); }
    // A file of patterned bytes; seed makes it differ from the others.
    QByteArray makeFile(const QString &name, qint64 size, quint32 seed) {
        const QByteArray path = pathOf(name);
        if (!writeFile(QFile::decodeName(path), patterned(size, seed)))
            qFatal("cannot write %s", path.constData());
        return path;
    }
    QByteArray makeHuge(const QString &name) {
        const QByteArray path = pathOf(name);
        if (!makeSparseFile(QFile::decodeName(path), Huge))
            qFatal("cannot write %s", path.constData());
        return path;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void resultsInListOrder_data() {
        QTest::addColumn<qsizetype>("depth");
        QTest::addColumn<bool>("startLast");
        QTest::newRow("hand-ahead of 1") << qsizetype(1) << false;
        QTest::newRow("hand-ahead of 3") << qsizetype(3) << false;
        QTest::newRow("default") << RunQueue::DefaultDepth << false;
        // An imported list starts on its last file, then goes from the top.
        QTest::newRow("started on the last") << RunQueue::DefaultDepth << true;
        QTest::newRow("started on the last, hand-ahead of 2") << qsizetype(2) << true;
    }
    void resultsInListOrder() {
        QFETCH(qsizetype, depth);
        QFETCH(bool, startLast);
        const qint64 block = FileHasher::DefaultBlockSize;
        QList<qint64> sizes{0, 1, 4095, 4096, 4097, block - 1, block, block + 1, 3 * block + 7};
        for (int i = 0; i < 150; ++i)
            sizes.append((i * 977) % 9000);
        QList<QByteArray> paths;
        for (int i = 0; i < sizes.size(); ++i)
            paths.append(makeFile(QStringLiteral("order-%1").arg(i), sizes[i], quint32(i)));
        const auto sums = md5sums(paths);

        Driver driver(depth);
        driver.model.beginBatch();
        for (const QByteArray &path : paths)
            driver.add(path);
        driver.model.endBatch();
        driver.startRun(startLast ? paths.last() : paths.first());
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QList<QByteArray> expectedOrder = paths;
        if (startLast)
            expectedOrder.move(expectedOrder.size() - 1, 0);
        QCOMPARE(driver.endedPaths(), expectedOrder);
        for (const End &end : std::as_const(driver.ends))
            QCOMPARE(end.text, sums.value(end.path));
        for (const QByteArray &path : paths)
            QCOMPARE(driver.digestOf(path), sums.value(path));
        QCOMPARE(driver.faults, QStringList());
        // Nothing stays handed ahead once the queue has ended.
        QVERIFY(driver.queue->runQueue().handedAhead().empty());
    }

    // The dialog's steps: a run that lasts is shown once it has opened its
    // file; a run that failed to open never is, and a short run tells at its
    // end whether it opened and what size it found.
    void beginOnlyForRunsThatOpenAndLast() {
        const QByteArray small = makeFile(QStringLiteral("begin-small"), 5000, 1);
        const QByteArray missing = pathOf(QStringLiteral("begin-missing"));
        const QByteArray huge = makeHuge(QStringLiteral("begin-huge"));
        Driver driver;
        for (const QByteArray &path : {small, missing, huge})
            driver.add(path);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.begins.isEmpty(), Long);
        const RunPtr run = driver.begins.first();
        QCOMPARE(run->path(), huge);
        QVERIFY(run == driver.worker);
        QVERIFY(run->opened());
        QCOMPARE(run->size(), Huge);
        QVERIFY(run->begun());
        run->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QCOMPARE(driver.begins.size(), 1);
        QCOMPARE(driver.endedRuns.size(), 3);
        const RunPtr smallRun = driver.endedRuns[0];
        QVERIFY(smallRun->ended());
        QVERIFY(smallRun->opened());
        QCOMPARE(smallRun->size(), qint64(5000));
        QCOMPARE(smallRun->bytesRead(), qint64(5000));
        const RunPtr missingRun = driver.endedRuns[1];
        QVERIFY(!missingRun->opened());
        QVERIFY(!missingRun->begun());
        QCOMPARE(missingRun->size(), qint64(-1));
        QVERIFY(missingRun->result().failed());
        QCOMPARE(driver.ends[2].text, Canceled);
        QCOMPARE(driver.faults, QStringList());
    }

    // A run started on a list hands the files after it ahead in the same
    // step, so that the hashing thread finds them together and reads them in
    // the lanes, not the first one alone to its end.
    void startHandsTheRestAheadAtOnce() {
        const QByteArray first = makeHuge(QStringLiteral("together-first"));
        const QByteArray second = makeFile(QStringLiteral("together-second"), 3000, 51);
        const QByteArray third = makeFile(QStringLiteral("together-third"), 5000, 52);
        Driver driver;
        for (const QByteArray &path : {first, second, third})
            driver.add(path);
        driver.startNextPending();
        // No turn of the event loop yet.
        QCOMPARE(driver.queue->runQueue().handedAhead().size(), std::size_t(2));
        QCOMPARE(driver.queue->runQueue().handedAhead().front()->path(), second);
        QCOMPARE(driver.queue->runQueue().handedAhead().back()->path(), third);
        // In the lanes the small files end while the huge one still runs;
        // one after the other they wait for it.
        if (engineOfThisPass)
            QTRY_VERIFY_WITH_TIMEOUT(driver.queue->runQueue().handedAhead().back()->finished(),
                                     Long);
        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        QCOMPARE(driver.endedPaths(), (QList<QByteArray>{first, second, third}));
        QCOMPARE(driver.faults, QStringList());
    }

    // With several hashing threads the small files after a huge one are read
    // beside it, one stream each, not after it; their results still wait for
    // its end, which comes first.
    void smallFilesBesideAHugeOne() {
        if (threadsOfThisPass < 2)
            QSKIP("one hashing thread reads one file at a time");
        const QByteArray huge = makeHuge(QStringLiteral("beside-huge"));
        QList<QByteArray> small;
        for (int i = 0; i < 5; ++i)
            small.append(makeFile(QStringLiteral("beside-%1").arg(i), 7000 + i, quint32(300 + i)));
        const auto sums = md5sums(small);
        Driver driver;
        driver.queue->runQueue().setLaneVariant(std::nullopt);
        driver.add(huge);
        for (const QByteArray &path : small)
            driver.add(path);
        driver.startNextPending();
        QVERIFY(waitUnprocessed([&driver] {
            const auto &ahead = driver.queue->runQueue().handedAhead();
            return ahead.size() == 5 &&
                   std::all_of(ahead.begin(), ahead.end(),
                               [](const RunPtr &run) { return run->finished(); });
        }));
        QVERIFY(!driver.worker->finished());
        QVERIFY(driver.ends.isEmpty());
        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        QCOMPARE(driver.endedPaths(), QList<QByteArray>{huge} + small);
        QCOMPARE(driver.digestOf(huge), Canceled);
        for (const QByteArray &path : small)
            QCOMPARE(driver.digestOf(path), sums.value(path));
        QCOMPARE(driver.faults, QStringList());
    }

    // The ends of runs are not held back while the file after them, a large
    // one, is read ahead.
    void endNotHeldBackByReadAhead() {
        const QByteArray first = makeHuge(QStringLiteral("held-first"));
        const QByteArray small = makeFile(QStringLiteral("held-small"), 3000, 50);
        const QByteArray huge = makeHuge(QStringLiteral("held-huge"));
        Driver driver;
        for (const QByteArray &path : {first, small, huge})
            driver.add(path);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(driver.queue->runQueue().handedAhead().size() == 2, Long);
        // From here on only the hashing thread can wake the main thread: it
        // ends the first file, reads the small one and goes on to the huge one.
        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.ends.isEmpty(), Long);
        QTRY_COMPARE_WITH_TIMEOUT(driver.endedPaths(), (QList<QByteArray>{first, small}), Long);
        QCOMPARE(driver.worker->path(), huge);
        QVERIFY(!driver.worker->finished());
        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        QCOMPARE(driver.digestOf(huge), Canceled);
        QCOMPARE(driver.faults, QStringList());
    }

    // A cancel ends only the current file, within a block; the queue goes on.
    void cancel_data() {
        QTest::addColumn<int>("hugeAt");
        QTest::addColumn<int>("cancels");
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("amid small files") << 3 << 1;
        QTest::newRow("last") << 6 << 1;
        QTest::newRow("cancel pressed twice") << 3 << 2;
    }
    void cancel() {
        QFETCH(int, hugeAt);
        QFETCH(int, cancels);
        QList<QByteArray> paths;
        for (int i = 0; i < 6; ++i)
            paths.append(makeFile(QStringLiteral("cancel-%1").arg(i), 3000 + i, quint32(100 + i)));
        const QByteArray huge = makeHuge(QStringLiteral("cancel-huge"));
        paths.insert(hugeAt, huge);
        const auto sums = md5sums(paths.mid(0, hugeAt) + paths.mid(hugeAt + 1));

        Driver driver;
        for (const QByteArray &path : paths)
            driver.add(path);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(driver.worker->path() == huge && driver.worker->bytesRead() > 0,
                                 Long);
        for (int i = 0; i < cancels; ++i)
            driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QCOMPARE(driver.endedPaths(), paths);
        QCOMPARE(driver.digestOf(huge), Canceled);
        QCOMPARE(driver.model.entry(hugeAt).status(), int(StatusError));
        for (const QByteArray &path : paths) {
            if (path != huge)
                QCOMPARE(driver.digestOf(path), sums.value(path));
        }
        QCOMPARE(driver.faults, QStringList());
    }

    // A cancel that comes after the last block was read, before the run's end
    // was handled, still cancels the run; the files after it are not touched.
    void cancelWithLastBlock_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("one block") << qint64(4096);
        QTest::newRow("several blocks") << qint64(FileHasher::DefaultBlockSize * 2 + 5);
    }
    void cancelWithLastBlock() {
        QFETCH(qint64, size);
        const QByteArray first = makeFile(QStringLiteral("last-block"), size, 7);
        const QByteArray next = makeFile(QStringLiteral("last-block-next"), 4000, 8);
        const QByteArray after = makeFile(QStringLiteral("last-block-after"), 6000, 9);
        const auto sums = md5sums({next, after});
        Driver driver;
        for (const QByteArray &path : {first, next, after})
            driver.add(path);
        driver.startNextPending();
        const RunPtr run = driver.worker;
        QVERIFY(waitUnprocessed([&] { return run->finished(); }));
        QCOMPARE(run->bytesRead(), size);
        run->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QCOMPARE(driver.endedPaths(), (QList<QByteArray>{first, next, after}));
        QCOMPARE(driver.digestOf(first), Canceled);
        QCOMPARE(driver.digestOf(next), sums.value(next));
        QCOMPARE(driver.digestOf(after), sums.value(after));
        QCOMPARE(driver.faults, QStringList());
    }

    // A result read ahead is dropped when its entry was removed or queued
    // again, or the list changed above it, also when the windows do not say
    // so: the file is read again in its turn, with its new contents.
    void readAheadDroppedWhenListChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("told");
        for (const bool told : {true, false}) {
            const char *suffix = told ? "" : ", not told";
            for (const char *change : {"remove", "requeue", "requeue above"}) {
                QTest::newRow(qPrintable(QString::fromLatin1(change) + QLatin1String(suffix)))
                    << QString::fromLatin1(change) << told;
            }
        }
    }
    void readAheadDroppedWhenListChanges() {
        QFETCH(QString, change);
        QFETCH(bool, told);
        const QByteArray above = makeFile(QStringLiteral("change-above"), 2000, 20);
        const QByteArray huge = makeHuge(QStringLiteral("change-huge"));
        const QByteArray x = makeFile(QStringLiteral("change-x"), 5000, 21);
        const QByteArray y = makeFile(QStringLiteral("change-y"), 7000, 22);

        Driver driver;
        // Hashed long ago: not pending.
        driver.model.UpdateFileEntry(above, QStringLiteral("error: stale"), QString(), Md5Kind);
        for (const QByteArray &path : {huge, x, y})
            driver.add(path);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(driver.queue->runQueue().handedAhead().size() == 2, Long);
        const RunPtr readAhead = driver.queue->runQueue().handedAhead().front();
        QCOMPARE(readAhead->path(), x);
        // The hashing thread goes on to the files handed ahead; no drain runs
        // until both are read.
        driver.worker->cancel();
        QVERIFY(waitUnprocessed([&] {
            return driver.queue->runQueue().handedAhead().front()->finished() &&
                   driver.queue->runQueue().handedAhead().back()->finished();
        }));
        QVERIFY(writeFile(QFile::decodeName(x), patterned(9000, 23)));

        {
            // Not told: the queue does not hear of the change.
            const QSignalBlocker silence(told ? nullptr : &driver.model);
            if (change == QLatin1String("remove"))
                driver.model.removeRows(driver.model.rowOfPath(x), 1);
            else if (change == QLatin1String("requeue"))
                driver.model.UpdateFileEntry(x, QString(), QString(), Md5Kind);
            else
                driver.model.UpdateFileEntry(above, QString(), QString(), Md5Kind);
        }
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        const auto sums = md5sums({above, x, y});
        QList<QByteArray> expected{huge, x, y};
        if (change == QLatin1String("remove"))
            expected = {huge, y};
        else if (change == QLatin1String("requeue above"))
            expected = {huge, above, x, y};
        QCOMPARE(driver.endedPaths(), expected);
        QCOMPARE(driver.digestOf(huge), Canceled);
        if (change != QLatin1String("remove"))
            QCOMPARE(driver.digestOf(x), sums.value(x));
        else
            QCOMPARE(driver.model.rowOfPath(x), -1);
        QCOMPARE(driver.digestOf(y), sums.value(y));
        if (change == QLatin1String("requeue above"))
            QCOMPARE(driver.digestOf(above), sums.value(above));
        QCOMPARE(driver.faults, QStringList());
    }

    // What is handed ahead follows the list from the top, no further than
    // the hand-ahead's depth: runs below a change are dropped, those above
    // it kept, and files added at the bottom only add runs.
    void handAheadFollowsTheList() {
        const QByteArray huge = makeHuge(QStringLiteral("follow-huge"));
        QList<QByteArray> files;
        for (int i = 0; i < 6; ++i)
            files.append(makeFile(QStringLiteral("follow-%1").arg(i), 100 + i, quint32(60 + i)));
        Driver driver(4);
        driver.add(huge);
        for (int i = 0; i < 5; ++i)
            driver.add(files[i]);
        driver.startNextPending();
        const auto handed = [&] {
            QList<PendingFile> ahead;
            for (const RunPtr &run : driver.queue->runQueue().handedAhead())
                ahead.append({run->path(), run->stamp()});
            return ahead;
        };
        const auto pending = [&] { return driver.model.pendingFiles(huge, 4); };
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        QCOMPARE(handed().size(), 4);
        const std::deque<RunPtr> before = driver.queue->runQueue().handedAhead();

        driver.remove(files[2]);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        const std::deque<RunPtr> &after = driver.queue->runQueue().handedAhead();
        QVERIFY(after[0] == before[0] && after[1] == before[1]);
        QVERIFY(after[2] != before[3]);

        driver.add(files[5]);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);

        const RunPtr second = driver.queue->runQueue().handedAhead()[1];
        driver.model.UpdateFileEntry(files[0], QString(), QString(), Md5Kind);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        QVERIFY(driver.queue->runQueue().handedAhead()[1] != second);

        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        QCOMPARE(driver.faults, QStringList());
    }

    // Files queued below every pending one are handed after those handed
    // already, which stay; the last one queued again (a new stamp) is
    // handed anew, and so is one queued again above it.
    void handAheadGrowsAtTheBottom() {
        const QByteArray huge = makeHuge(QStringLiteral("grow-huge"));
        QList<QByteArray> files;
        for (int i = 0; i < 5; ++i)
            files.append(makeFile(QStringLiteral("grow-%1").arg(i), 200 + i, quint32(80 + i)));
        Driver driver(8);
        driver.add(huge);
        driver.add(files[0]);
        driver.add(files[1]);
        driver.startNextPending();
        const auto handed = [&] {
            QList<PendingFile> ahead;
            for (const RunPtr &run : driver.queue->runQueue().handedAhead())
                ahead.append({run->path(), run->stamp()});
            return ahead;
        };
        const auto pending = [&] { return driver.model.pendingFiles(huge, 8); };
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        const RunPtr first = driver.queue->runQueue().handedAhead().front();

        driver.add(files[2]);
        driver.add(files[3]);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        QCOMPARE(handed().size(), 4);
        QVERIFY(driver.queue->runQueue().handedAhead().front() == first);

        const RunPtr last = driver.queue->runQueue().handedAhead().back();
        driver.model.UpdateFileEntry(files[3], QString(), QString(), Md5Kind);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);
        QVERIFY(driver.queue->runQueue().handedAhead().back() != last);
        QVERIFY(driver.queue->runQueue().handedAhead().front() == first);

        driver.model.UpdateFileEntry(files[1], QString(), QString(), Md5Kind);
        driver.add(files[4]);
        QTRY_COMPARE_WITH_TIMEOUT(handed(), pending(), Long);

        driver.worker->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        const auto sums = md5sums(files);
        for (const QByteArray &path : std::as_const(files))
            QCOMPARE(driver.digestOf(path), sums.value(path));
        QCOMPARE(driver.endedPaths(),
                 (QList<QByteArray>{huge, files[0], files[1], files[2], files[3], files[4]}));
        QCOMPARE(driver.faults, QStringList());
    }

    // Closing the window: the current run is stopped and waited for, and no
    // end is handled after that.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }
    void closeDuringRun() {
        QFETCH(bool, destroy);
        const QByteArray huge = makeHuge(QStringLiteral("close-huge"));
        const QByteArray next = makeFile(QStringLiteral("close-next"), 3000, 30);
        Driver driver;
        for (const QByteArray &path : {huge, next})
            driver.add(path);
        driver.startNextPending();
        const RunPtr run = driver.worker;
        QTRY_VERIFY_WITH_TIMEOUT(
            run->bytesRead() > 0 && !driver.queue->runQueue().handedAhead().empty(), Long);
        const RunPtr readAhead = driver.queue->runQueue().handedAhead().front();
        if (destroy)
            driver.queue.reset();
        else
            driver.stop();
        // The hashing thread has left both before stop() returned.
        QVERIFY(run->finished());
        QVERIFY(!run->ended());
        QCOMPARE(readAhead.use_count(), 1L);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(driver.ends.isEmpty());
        if (destroy)
            return;

        // The queue is still usable after a stop.
        QVERIFY(driver.queue->current() == nullptr);
        QVERIFY(driver.queue->runQueue().handedAhead().empty());
        QVERIFY(!driver.busy());
        driver.model.UpdateFileEntry(huge, Canceled, QString(), Md5Kind);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);
        QCOMPARE(driver.endedPaths(), QList<QByteArray>{next});
        QCOMPARE(driver.digestOf(next), md5sums({next}).value(next));
        QCOMPARE(driver.faults, QStringList());
    }

    // Files that fail to open take the same road as the others, in order.
    void failedOpensAmidSmallFiles() {
        QList<QByteArray> paths;
        QList<QByteArray> files;
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 1) {
                paths.append(pathOf(QStringLiteral("gone-%1").arg(i)));
            } else if (i == 150) {
                QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a-folder")));
                paths.append(pathOf(QStringLiteral("a-folder")));
            } else {
                files.append(makeFile(QStringLiteral("there-%1").arg(i), (i * 131) % 6000, 40 + i));
                paths.append(files.last());
            }
        }
        const auto sums = md5sums(files);
        Driver driver;
        for (const QByteArray &path : paths)
            driver.add(path);
        driver.startNextPending();
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QCOMPARE(driver.endedPaths(), paths);
        for (const RunPtr &run : std::as_const(driver.endedRuns)) {
            const QString text = run->result().runResultText();
            if (files.contains(run->path())) {
                QCOMPARE(text, sums.value(run->path()));
                continue;
            }
            const QString reason = run->path().endsWith("a-folder")
                                       ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                       : QString::fromLocal8Bit(std::strerror(ENOENT));
            QCOMPARE(text, QStringLiteral("error: Cannot open file \"%1\". %2")
                               .arg(QFile::decodeName(run->path()), reason));
            QVERIFY(!run->opened());
            QVERIFY(!run->begun());
        }
        QCOMPARE(driver.faults, QStringList());
    }

    // Thousands of small files while entries are added, removed and queued
    // again and runs are cancelled, at random moments: the queue always ends
    // with every entry resolved.
    void stress_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<qsizetype>("depth");
        QTest::newRow("seed 1") << 1u << RunQueue::DefaultDepth;
        QTest::newRow("seed 2, hand-ahead of 4") << 2u << qsizetype(4);
        QTest::newRow("seed 3, hand-ahead of 1") << 3u << qsizetype(1);
        QTest::newRow("seed 4") << 4u << RunQueue::DefaultDepth;
    }
    void stress() {
        QFETCH(quint32, seed);
        QFETCH(qsizetype, depth);
        constexpr int FileCount = 2500;
        constexpr int Steps = 6000;
        std::mt19937 random(seed);
        const auto below = [&](int n) { return int(random() % unsigned(n)); };

        QList<QByteArray> files;
        for (int i = 0; i < FileCount; ++i)
            files.append(makeFile(QStringLiteral("stress-%1-%2").arg(seed).arg(i), below(9000),
                                  seed * 10000 + quint32(i)));
        const auto sums = md5sums(files);
        QCOMPARE(sums.size(), files.size());

        Driver driver(depth);
        int nextFile = 0;
        const auto addSome = [&](int count) {
            for (int i = 0; i < count && nextFile < FileCount; ++i)
                driver.add(files[nextFile++]);
            if (!driver.busy())
                driver.startNextPending();
        };
        const auto someEntry = [&]() -> QByteArray {
            if (driver.model.count() == 0)
                return {};
            return driver.model.entry(below(driver.model.count())).path();
        };
        addSome(FileCount / 2);
        for (int step = 0; step < Steps; ++step) {
            const int action = below(100);
            if (action < 40) {
                QCoreApplication::processEvents();
            } else if (action < 50) {
                addSome(1 + below(20));
            } else if (action < 62) {
                driver.remove(someEntry());
            } else if (action < 80) {
                const QByteArray path = someEntry();
                if (!path.isEmpty())
                    driver.request(path);
            } else if (action < 88) {
                if (driver.busy())
                    driver.worker->cancel();
            } else if (action < 89) {
                // The list dialog or a window closing and opening again.
                driver.stop();
                driver.startNextPending();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(below(300)));
            }
        }
        addSome(FileCount);
        QTRY_VERIFY_WITH_TIMEOUT(driver.idle(), Long);

        QCOMPARE(driver.faults, QStringList());
        QCOMPARE(driver.model.statusCount(StatusPending), 0);
        QVERIFY(driver.queue->runQueue().handedAhead().empty());
        int hashed = 0;
        for (int row = 0; row < driver.model.count(); ++row) {
            const FileEntry &entry = driver.model.entry(row);
            if (entry.digestText() == Canceled)
                continue;
            QCOMPARE(entry.digestText(), sums.value(entry.path()));
            ++hashed;
        }
        // The cancels hit a few files only: most ran to their end.
        QVERIFY(hashed > driver.model.count() / 2);
    }
};

// Every case runs with files hashed together in lanes and one after the
// other with the one-stream engine, each with one hashing thread and with
// three.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    TestRunQueue test;
    int failures = 0;
    for (const int threads : {1, 3}) {
        threadsOfThisPass = threads;
        engineOfThisPass = bestLaneVariant();
        failures += QTest::qExec(&test, argc, argv);
        engineOfThisPass.reset();
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
#include "tst_runqueue.moc"

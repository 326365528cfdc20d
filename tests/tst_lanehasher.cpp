#include "hashing/lanehasher.h"
#include "hashing/uring.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    FileHashResult result;
    int calls = 0;
    qint64 begunSize = -1;
};

// Feeds the hasher from a list of paths, a few at a time when asked to, so
// that lanes run dry and fill up again.
class Feeder {
public:
    explicit Feeder(const QStringList &paths, int burst = 0) : m_burst(burst) {
        for (const QString &path : paths)
            m_waiting.push_back(path);
    }
    std::map<QString, Outcome> outcomes;
    std::map<QString, std::unique_ptr<std::atomic_bool>> cancels;
    std::map<QString, std::unique_ptr<std::atomic<qint64>>> progress;
    QString cancelFirst; // a file whose cancel is set before the hasher sees it

    void run(LaneHasher &hasher, DigestKind kind = Md5Kind) {
        do {
            m_given = 0;
            hasher.run([this](LaneJob &job) { return next(job); },
                       [this](void *tag, FileHashResult &&result) {
                           Outcome &outcome = outcomes[*static_cast<QString *>(tag)];
                           outcome.result = std::move(result);
                           ++outcome.calls;
                       },
                       {}, kind);
        } while (!m_waiting.empty());
    }

private:
    bool next(LaneJob &job) {
        if (m_waiting.empty() || (m_burst > 0 && m_given == m_burst))
            return false;
        ++m_given;
        m_names.push_back(m_waiting.front());
        m_waiting.pop_front();
        QString *name = &m_names.back();
        job.path = name->toUtf8();
        job.tag = name;
        auto &cancel = cancels[*name];
        cancel = std::make_unique<std::atomic_bool>(*name == cancelFirst);
        auto &bytes = progress[*name];
        bytes = std::make_unique<std::atomic<qint64>>(0);
        job.control.cancel = cancel.get();
        job.control.bytesRead = bytes.get();
        job.control.begin = [this, name](qint64 size) { outcomes[*name].begunSize = size; };
        return true;
    }

    std::deque<QString> m_waiting;
    std::deque<QString> m_names; // stable addresses for the tags
    int m_burst;
    int m_given = 0;
};

qsizetype openDescriptors() {
    return QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// Lowers the process's limit on open descriptors for a test, as
// `prlimit --nofile=N` does for a whole program, and puts it back.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

// Descriptors that some other part of the process holds.
class HeldDescriptors {
public:
    // count of them, or with -1 every one that is free.
    explicit HeldDescriptors(int count) {
        for (int i = 0; count < 0 || i < count; ++i) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            m_fds.push_back(fd);
        }
    }
    ~HeldDescriptors() { release(); }
    void release() {
        for (const int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }
    int count() const { return int(m_fds.size()); }

private:
    std::vector<int> m_fds;
};

// Lets the rings set up within a scope pretend faults.
class PretendedFaults {
public:
    explicit PretendedFaults(const UringFaults &faults) : m_faults(faults) {
        setUringFaults(&m_faults);
    }
    ~PretendedFaults() { setUringFaults(nullptr); }

private:
    UringFaults m_faults;
};

QList<LaneVariant> variantsHere() {
    QList<LaneVariant> variants;
    for (LaneVariant v : {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512}) {
        if (laneVariantSupported(v))
            variants.append(v);
    }
    return variants;
}

} // namespace

class TestLaneHasher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void digestsMatchMd5sum_data();
    void digestsMatchMd5sum();
    void failuresTakeTheirOwnLane_data();
    void failuresTakeTheirOwnLane();
    void cancelEndsOnlyThatFile();
    void descriptorsRunShort_data();
    void descriptorsRunShort();
    void missingRingOperation_data();
    void missingRingOperation();
    void ringFailsMidBatch_data();
    void ringFailsMidBatch();
    void endOfFileAsMd5sum_data();
    void endOfFileAsMd5sum();
    void procFile_data();
    void procFile();
    void filesNotInMemory_data();
    void filesNotInMemory();
    void sha256InLanes_data();
    void sha256InLanes();
    void blake3InLanes_data();
    void blake3InLanes();
    void fewFilesTogether_data();
    void fewFilesTogether();
    void fewLeftInHighLanes_data();
    void fewLeftInHighLanes();

private:
    // Files of mixed sizes, some beyond a chunk, with md5sum's digests.
    QStringList mixedFiles(const QString &prefix, int count, QMap<QString, QString> &expected);
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLaneHasher::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestLaneHasher::digestsMatchMd5sum_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("openBatch");
    for (LaneVariant v : variantsHere()) {
        for (const int batch : {LaneHasher::DefaultOpenBatch, 0}) {
            const QByteArray name = QByteArray(laneVariantName(v)) +
                                    (batch > 0 ? ", opened in batches" : ", opened one by one");
            // Every file at once; a few at a time, so that lanes run dry and
            // the last one left goes on alone; small chunks, so that files
            // span many.
            QTest::newRow(QByteArray(name + ", all at once").constData())
                << int(v) << 0 << int(LaneHasher::DefaultChunk) << batch;
            QTest::newRow(QByteArray(name + ", three at a time").constData())
                << int(v) << 3 << int(LaneHasher::DefaultChunk) << batch;
            QTest::newRow(QByteArray(name + ", small chunks").constData())
                << int(v) << 0 << 128 << batch;
            QTest::newRow(QByteArray(name + ", one at a time").constData())
                << int(v) << 1 << 4096 << batch;
        }
    }
}

// Files of lengths around the block and chunk edges, more of them than
// lanes, each with the digest md5sum gives.
void TestLaneHasher::digestsMatchMd5sum() {
    QFETCH(int, variant);
    QFETCH(int, burst);
    QFETCH(int, chunk);
    QFETCH(int, openBatch);
    const QList<qint64> sizes{0,    1,     55,     56,     63,     64,      65,    127,    128,
                              4095, 4096,  4097,   65535,  65536,  65537,   65600, 200000, 3,
                              130,  70000, 131072, 262151, 999999, 1 << 20, 17};
    QStringList files;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        files.append(path(u"f%1-%2.bin"_s.arg(i).arg(sizes[i])));
        if (!QFile::exists(files.last()))
            QVERIFY(writeFile(files.last(), sizes[i], int(i)));
    }
    const QMap<QString, QString> expected = md5sumsOf(files);
    QCOMPARE(expected.size(), files.size());

    // Half of them out of the page cache, so that reading ahead without
    // blocking finds nothing and the lane reads them itself.
    for (qsizetype i = 0; i < files.size(); i += 2)
        QVERIFY(dropFromPageCache(files[i]));
    LaneHasher hasher{static_cast<LaneVariant>(variant), static_cast<std::size_t>(chunk),
                      openBatch};
    if (openBatch > 0 && !hasher.opensInBatches())
        QSKIP("This system gives no io_uring to open files in batches.");
    Feeder feeder(files, burst);
    feeder.run(hasher);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Outcome &outcome = feeder.outcomes[files[i]];
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.result.runResultText(), expected.value(files[i]));
        QCOMPARE(outcome.begunSize, sizes[i]);
        QCOMPARE(feeder.progress[files[i]]->load(), sizes[i]);
    }
}

void TestLaneHasher::failuresTakeTheirOwnLane_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("openBatch");
    for (LaneVariant v : variantsHere()) {
        QTest::addRow("%s, opened in batches", laneVariantName(v))
            << int(v) << LaneHasher::DefaultOpenBatch;
        QTest::addRow("%s, opened one by one", laneVariantName(v)) << int(v) << 0;
    }
}

// A file that cannot be opened, or is no regular file, ends at once with
// the text a single run gives, never shows a begin, and the files around it
// are hashed; more files than a batch, with failures in each.
void TestLaneHasher::failuresTakeTheirOwnLane() {
    QFETCH(int, variant);
    QFETCH(int, openBatch);
    QDir(m_dir.path()).mkdir(u"folder"_s);
    const QString fifo = path(u"fifo"_s);
    if (!QFile::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList failing{path(u"missing.bin"_s), path(u"folder"_s), fifo,
                              path(u"zero\0byte"_s), u"/dev/null"_s};
    QStringList files;
    for (int i = 0; i < 100; ++i) {
        if (i % 20 < failing.size() && i % 20 == i / 20)
            files.append(failing[i % 20]);
        else {
            files.append(path(u"mix-%1.bin"_s.arg(i)));
            QVERIFY(writeFile(files.last(), (i * 997) % 9000, i));
        }
    }
    QStringList hashable = files;
    for (const QString &file : failing) {
        QVERIFY(files.contains(file));
        hashable.removeAll(file);
    }
    const QMap<QString, QString> expected = md5sumsOf(hashable);

    LaneHasher hasher{static_cast<LaneVariant>(variant), LaneHasher::DefaultChunk, openBatch};
    if (openBatch > 0 && !hasher.opensInBatches())
        QSKIP("This system gives no io_uring to open files in batches.");
    const qsizetype openBefore = openDescriptors();
    Feeder feeder(files);
    feeder.run(hasher);
    // Once the run is over no file stays open, also none whose close waited
    // for a batch that never came.
    QCOMPARE(openDescriptors(), openBefore);
    FileHasher single;
    for (const QString &file : std::as_const(files)) {
        const Outcome &outcome = feeder.outcomes[file];
        QCOMPARE(outcome.calls, 1);
        if (hashable.contains(file)) {
            QCOMPARE(outcome.result.runResultText(), expected.value(file));
        } else {
            QCOMPARE(outcome.result.runResultText(), single.hash(file.toUtf8()).runResultText());
            QCOMPARE(outcome.begunSize, qint64(-1));
        }
    }
}

// A cancel ends its own file with "User canceled" after the chunk being
// read, while the others sharing the lanes still get their digests.
void TestLaneHasher::cancelEndsOnlyThatFile() {
    const QString large = path(u"large.bin"_s);
    QFile sparse(large);
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(64) << 30));
    sparse.close();
    QStringList files{large};
    for (int i = 0; i < 30; ++i) {
        files.append(path(u"c-%1.bin"_s.arg(i)));
        QVERIFY(writeFile(files.last(), 70000 + i, i));
    }
    const QMap<QString, QString> expected = md5sumsOf(files.mid(1));

    LaneHasher hasher;
    Feeder feeder(files);
    // Cancelled once it has read a little: without the cancel the run would
    // read 64 GiB, far beyond the test's time.
    std::atomic<qint64> *largeRead = nullptr;
    std::atomic_bool *largeCancel = nullptr;
    int polls = 0;
    hasher.run(
        [&](LaneJob &job) {
            static int given = 0;
            if (given >= files.size())
                return false;
            const QString name = files[given++];
            job.path = name.toUtf8();
            job.tag = new QString(name);
            feeder.cancels[name] = std::make_unique<std::atomic_bool>(false);
            feeder.progress[name] = std::make_unique<std::atomic<qint64>>(0);
            job.control.cancel = feeder.cancels[name].get();
            job.control.bytesRead = feeder.progress[name].get();
            if (name == large) {
                largeRead = feeder.progress[name].get();
                largeCancel = feeder.cancels[name].get();
            }
            return true;
        },
        [&](void *tag, FileHashResult &&result) {
            std::unique_ptr<QString> name(static_cast<QString *>(tag));
            feeder.outcomes[*name].result = std::move(result);
            ++feeder.outcomes[*name].calls;
            // The small files end first; then the large one is cancelled.
            if (++polls == 30 && largeCancel)
                largeCancel->store(true);
        });
    QVERIFY(largeRead != nullptr);
    QCOMPARE(feeder.outcomes[large].result.runResultText(), u"error: User canceled"_s);
    QVERIFY(largeRead->load() < (qint64(1) << 30));
    for (const QString &file : files.mid(1))
        QCOMPARE(feeder.outcomes[file].result.runResultText(), expected.value(file));
}

QStringList TestLaneHasher::mixedFiles(const QString &prefix, int count,
                                       QMap<QString, QString> &expected) {
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files.append(path(u"%1-%2.bin"_s.arg(prefix).arg(i)));
        // Every seventh file spans several chunks and holds its lane a while.
        const qint64 size = i % 7 == 3 ? 300000 + i : (qint64(i) * 997) % 9000;
        if (!QFile::exists(files.last()) && !writeFile(files.last(), size, i))
            return {};
    }
    expected = md5sumsOf(files);
    return files;
}

void TestLaneHasher::descriptorsRunShort_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("openBatch");
    for (const int batch : {LaneHasher::DefaultOpenBatch, 0}) {
        const QByteArray how = batch > 0 ? ", in batches" : ", one by one";
        QTest::newRow(QByteArray("limit 64" + how).constData()) << 64 << 0 << batch;
        QTest::newRow(QByteArray("limit 40" + how).constData()) << 40 << 0 << batch;
        QTest::newRow(QByteArray("limit 40, most held elsewhere" + how).constData())
            << 40 << 24 << batch;
        // Every descriptor taken for a moment: the opens wait, they do not fail.
        QTest::newRow(QByteArray("none free for a moment" + how).constData()) << 64 << -1 << batch;
    }
}

// A list of 208 files under a low descriptor limit gives md5sum's digest
// for every file: a lack of descriptors is waited out, never a file's error,
// and the hashing leaves descriptors for the rest of the process.
void TestLaneHasher::descriptorsRunShort() {
    QFETCH(int, limit);
    QFETCH(int, held);
    QFETCH(int, openBatch);
    QMap<QString, QString> expected;
    const QStringList files = mixedFiles(u"lane"_s, 208, expected);
    QCOMPARE(expected.size(), files.size());
    const qsizetype openBefore = openDescriptors();

    std::map<QString, Outcome> outcomes;
    {
        const DescriptorLimit lowered{rlim_t(limit)};
        QVERIFY(lowered.active());
        LaneHasher hasher{bestLaneVariant(), LaneHasher::DefaultChunk, openBatch};
        // The releaser starts while descriptors are free: the sanitizers
        // check a new thread's first call through a pipe, which they could
        // not make with none left.
        std::mutex handOver;
        std::condition_variable changed;
        bool running = false;
        HeldDescriptors *toRelease = nullptr;
        std::thread releaser;
        if (held < 0) {
            releaser = std::thread([&] {
                std::unique_lock lock(handOver);
                running = true;
                changed.notify_all();
                changed.wait(lock, [&] { return toRelease != nullptr; });
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                toRelease->release();
            });
            std::unique_lock lock(handOver);
            changed.wait(lock, [&] { return running; });
        }
        HeldDescriptors others(held);
        if (held < 0) {
            {
                const std::lock_guard lock(handOver);
                toRelease = &others;
            }
            changed.notify_all();
        }
        if (held < 0 && others.count() == 0) {
            releaser.join();
            QFAIL("no descriptor was held");
        }
        Feeder feeder(files);
        feeder.run(hasher);
        if (releaser.joinable())
            releaser.join();
        outcomes = feeder.outcomes;
    }
    QCOMPARE(openDescriptors(), openBefore);
    for (const QString &file : files) {
        QCOMPARE(outcomes[file].calls, 1);
        QCOMPARE(outcomes[file].result.runResultText(), expected.value(file));
    }
}

void TestLaneHasher::missingRingOperation_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("inBatches");
    QTest::newRow("open") << int(IORING_OP_OPENAT) << false;
    QTest::newRow("read") << int(IORING_OP_READ) << false;
    QTest::newRow("close") << int(IORING_OP_CLOSE) << false;
    // The status is then asked with fstat, file by file.
    QTest::newRow("statx") << int(IORING_OP_STATX) << true;
}

// A kernel that has io_uring but not one of the operations the batches need
// gets its files opened one by one, with the same digests; one without
// statx in the ring still opens them in batches.
void TestLaneHasher::missingRingOperation() {
    QFETCH(int, operation);
    QFETCH(bool, inBatches);
    if (!LaneHasher().opensInBatches())
        QSKIP("This system gives no io_uring to open files in batches.");
    QMap<QString, QString> expected;
    const QStringList files = mixedFiles(u"probe"_s, 40, expected);
    UringFaults faults;
    faults.missingOperation = std::uint8_t(operation);
    const PretendedFaults pretend(faults);
    LaneHasher hasher;
    QCOMPARE(hasher.opensInBatches(), inBatches);
    Feeder feeder(files);
    feeder.run(hasher);
    for (const QString &file : files)
        QCOMPARE(feeder.outcomes[file].result.runResultText(), expected.value(file));
    QCOMPARE(hasher.opensInBatches(), inBatches);
}

void TestLaneHasher::ringFailsMidBatch_data() {
    QTest::addColumn<int>("submits");
    // Submissions go: closes and opens, the files' status, the first
    // chunks of the small ones, the next chunks of the lanes together, then
    // the next batch; a failure anywhere among them.
    for (const int n : {0, 1, 2, 3, 4, 5, 6, 7, 9, 12})
        QTest::addRow("fails after %d submissions", n) << n;
}

// When the ring fails part-way, no descriptor it had in hand stays open
// (opens that came back, files of the batch, closes it was given), and the
// files still get their own results.
void TestLaneHasher::ringFailsMidBatch() {
    QFETCH(int, submits);
    if (!LaneHasher().opensInBatches())
        QSKIP("This system gives no io_uring to open files in batches.");
    QMap<QString, QString> expected;
    QStringList files = mixedFiles(u"ring"_s, 120, expected);
    files.insert(5, path(u"missing.bin"_s));
    files.insert(50, u"/dev/null"_s);
    const qsizetype openBefore = openDescriptors();
    FileHasher single;
    {
        UringFaults faults;
        faults.failSubmitsAfter = submits;
        const PretendedFaults pretend(faults);
        LaneHasher hasher;
        QVERIFY(hasher.opensInBatches());
        Feeder feeder(files);
        feeder.run(hasher);
        // The ring failed and went, its own descriptor with it.
        QVERIFY(!hasher.opensInBatches());
        QCOMPARE(openDescriptors(), openBefore);
        for (const QString &file : std::as_const(files)) {
            QCOMPARE(feeder.outcomes[file].calls, 1);
            const QString want = expected.contains(file)
                                     ? expected.value(file)
                                     : single.hash(file.toUtf8()).runResultText();
            QCOMPARE(feeder.outcomes[file].result.runResultText(), want);
        }
    }
    QCOMPARE(openDescriptors(), openBefore);
}

void TestLaneHasher::endOfFileAsMd5sum_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("truncateTo"); // -1: grows by `grow` bytes
    QTest::addColumn<qint64>("grow");
    const qint64 chunk = qint64(LaneHasher::DefaultChunk);
    for (const char *engine : {"one stream", "lanes", "lanes, opened in batches"}) {
        const QString name = QString::fromLatin1(engine);
        // A size the reads meet exactly: stopping there would miss the rest.
        QTest::newRow(qPrintable(name + u", grows"_s))
            << name << 4 * chunk << qint64(-1) << 10007LL;
        QTest::newRow(qPrintable(name + u", grows, one chunk"_s))
            << name << chunk << qint64(-1) << 3 * chunk + 5;
        QTest::newRow(qPrintable(name + u", shrinks"_s))
            << name << 4 * chunk + 100 << chunk + 33 << 0LL;
        QTest::newRow(qPrintable(name + u", emptied"_s)) << name << 2 * chunk << 0LL << 0LL;
    }
}

// A file that grows or shrinks after the open (its size taken there no
// longer holds) gets md5sum's digest of the bytes it holds when read, on
// either engine: the end is a read of 0 bytes.
void TestLaneHasher::endOfFileAsMd5sum() {
    QFETCH(QString, engine);
    QFETCH(qint64, size);
    QFETCH(qint64, truncateTo);
    QFETCH(qint64, grow);
    const QString changing = path(u"changing.bin"_s);
    const QString other = path(u"steady.bin"_s);
    QVERIFY(writeFile(changing, size, 3));
    QVERIFY(writeFile(other, 3 * qint64(LaneHasher::DefaultChunk) + 9, 4));
    bool changed = false;
    const auto change = [&](qint64) {
        if (truncateTo >= 0) {
            changed = ::truncate(QFile::encodeName(changing).constData(), truncateTo) == 0;
            return;
        }
        QFile file(changing);
        changed = file.open(QIODevice::Append) && file.write(QByteArray(grow, 'g')) == grow;
    };

    QString digest;
    QString otherDigest;
    if (engine == u"one stream"_s) {
        FileHasher hasher(LaneHasher::DefaultChunk);
        FileHashControl control;
        control.begin = change;
        digest = hasher.hash(changing.toUtf8(), control).runResultText();
        otherDigest = hasher.hash(other.toUtf8()).runResultText();
    } else {
        const QList<LaneVariant> variants = variantsHere();
        QVERIFY(!variants.isEmpty());
        const int batch = engine.endsWith(u"batches"_s) ? LaneHasher::DefaultOpenBatch : 0;
        LaneHasher hasher(variants.last(), LaneHasher::DefaultChunk, batch);
        QStringList waiting{changing, other};
        std::deque<QString> names;
        std::map<QString, QString> results;
        hasher.run(
            [&](LaneJob &job) {
                if (waiting.isEmpty())
                    return false;
                names.push_back(waiting.takeFirst());
                job.path = names.back().toUtf8();
                job.tag = &names.back();
                if (names.back() == changing)
                    job.control.begin = change;
                return true;
            },
            [&](void *tag, FileHashResult &&result) {
                results[*static_cast<QString *>(tag)] = result.runResultText();
            });
        digest = results[changing];
        otherDigest = results[other];
    }
    QVERIFY(changed);
    QCOMPARE(QFileInfo(changing).size(), truncateTo >= 0 ? truncateTo : size + grow);
    QCOMPARE(digest, md5sumOf(changing));
    QCOMPARE(otherDigest, md5sumOf(other));
}

void TestLaneHasher::procFile_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    for (const char *engine : {"lanes", "lanes, opened in batches"}) {
        const QString name = QString::fromLatin1(engine);
        // Smaller than the file beside it: read in a lane to its end.
        QTest::newRow(qPrintable(name + u", /proc/cpuinfo"_s)) << name << u"/proc/cpuinfo"_s;
        // Larger: goes on alone once the other has ended.
        QTest::newRow(qPrintable(name + u", /proc/kallsyms"_s)) << name << u"/proc/kallsyms"_s;
    }
}

// A procfs file reports a size of 0 at the open and gives short reads
// mid-file; in the lanes too it ends at the read of 0 bytes, with md5sum's
// digest, beside a file whose size holds.
void TestLaneHasher::procFile() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    if (!QFileInfo(file).isReadable())
        QSKIP("not readable here");
    const QString other = path(u"steady.bin"_s);
    QVERIFY(writeFile(other, 3 * qint64(LaneHasher::DefaultChunk) + 9, 4));
    const QList<LaneVariant> variants = variantsHere();
    QVERIFY(!variants.isEmpty());
    const int batch = engine.endsWith(u"batches"_s) ? LaneHasher::DefaultOpenBatch : 0;
    LaneHasher hasher(variants.last(), LaneHasher::DefaultChunk, batch);
    std::map<QString, QString> results;
    QString ours;
    QString theirs;
    const bool steady = hashedBetweenSteadyReads(
        file,
        [&] {
            results.clear();
            QStringList waiting{file, other};
            std::deque<QString> names;
            hasher.run(
                [&](LaneJob &job) {
                    if (waiting.isEmpty())
                        return false;
                    names.push_back(waiting.takeFirst());
                    job.path = QFile::encodeName(names.back());
                    job.tag = &names.back();
                    return true;
                },
                [&](void *tag, FileHashResult &&result) {
                    results[*static_cast<QString *>(tag)] = result.runResultText();
                });
            return results[file];
        },
        ours, theirs);
    if (!steady)
        QSKIP("its bytes change from read to read here");
    QCOMPARE(ours, theirs);
    QCOMPARE(results[other], md5sumOf(other));
}

void TestLaneHasher::filesNotInMemory_data() {
    QTest::addColumn<int>("openBatch");
    QTest::newRow("opened in batches") << LaneHasher::DefaultOpenBatch;
    QTest::newRow("opened one by one") << 0;
}

// Files whose pages the system has to read from the disk, their chunks read
// together through the ring or one by one: every file gets md5sum's digest
// (kernels that answer a ring's read of a file open without blocking at
// once, for want of the pages, have it made again).
void TestLaneHasher::filesNotInMemory() {
    QFETCH(int, openBatch);
    const qint64 chunk = qint64(LaneHasher::DefaultChunk);
    QStringList files;
    QMap<QString, QString> expected;
    for (int i = 0; i < 6; ++i) {
        const QString file = path(u"cold-%1.bin"_s.arg(i));
        QVERIFY(writeFile(file, (3 + i) * chunk + 17 * i + 1, 20 + i));
        expected.insert(file, md5sumOf(file));
        files << file;
    }
    for (const QString &file : std::as_const(files)) {
        if (!dropFromPageCache(file))
            QSKIP("The system keeps these files' pages.");
    }
    const QList<LaneVariant> variants = variantsHere();
    QVERIFY(!variants.isEmpty());
    LaneHasher hasher(variants.last(), LaneHasher::DefaultChunk, openBatch);
    Feeder feeder(files);
    feeder.run(hasher);
    for (const QString &file : std::as_const(files)) {
        QCOMPARE(feeder.outcomes[file].calls, 1);
        QCOMPARE(feeder.outcomes[file].result.runResultText(), expected.value(file));
    }
}

void TestLaneHasher::sha256InLanes_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("burst");
    for (LaneVariant v : variantsHere()) {
        QTest::addRow("%s, all at once", laneVariantName(v)) << int(v) << 0;
        // Lanes run dry and are refilled, the last file goes on alone.
        QTest::addRow("%s, three at a time", laneVariantName(v)) << int(v) << 3;
    }
}

// SHA-256 files of unequal lengths in the lanes, refilled as files end, give
// sha256sum's digests, as the one-stream engine does.
void TestLaneHasher::sha256InLanes() {
    QFETCH(int, variant);
    QFETCH(int, burst);
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files.append(path(u"sha-%1.bin"_s.arg(i)));
        const qint64 size = i % 7 == 3 ? 300000 + i : (qint64(i) * 997) % 9000;
        QVERIFY(writeFile(files.last(), size, i));
    }
    files.insert(9, path(u"missing.bin"_s));
    QProcess tool;
    tool.start(u"sha256sum"_s, QStringList{u"--"_s} + files.filter(u"sha-"_s));
    QVERIFY(tool.waitForFinished(60000));
    QMap<QString, QString> expected;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (line.size() > 66)
            expected.insert(QString::fromUtf8(line.mid(66)), QString::fromLatin1(line.left(64)));
    }
    QCOMPARE(expected.size(), 40);
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    LaneHasher hasher{LaneVariant(variant)};
    Feeder feeder(files, burst);
    feeder.run(hasher, sha256);
    FileHasher single;
    for (const QString &file : std::as_const(files)) {
        QCOMPARE(feeder.outcomes[file].calls, 1);
        const QString want = expected.contains(file)
                                 ? expected.value(file)
                                 : single.hash(file.toUtf8(), {}, sha256).runResultText();
        QCOMPARE(feeder.outcomes[file].result.runResultText(), want);
    }
}

void TestLaneHasher::blake3InLanes_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("burst");
    for (LaneVariant v : variantsHere()) {
        QTest::addRow("%s, all at once", laneVariantName(v)) << int(v) << 0;
        QTest::addRow("%s, three at a time", laneVariantName(v)) << int(v) << 3;
    }
}

// BLAKE3 files of every size class side by side: one chunk or less, a few
// chunks, exactly a lane's buffer and around it (hashed alone), and large
// enough to be split across cores; a missing file and a cancelled one among
// them. Each gets b3sum's digest, as the one-stream engine gives it.
void TestLaneHasher::blake3InLanes() {
    QFETCH(int, variant);
    QFETCH(int, burst);
    const qint64 room = qint64(LaneHasher::DefaultChunk) + 64;
    const QList<qint64> sizes{0,    1,       1024,          1025, 4096,     4097,
                              8192, 20000,   room - 1,      room, room + 1, 3 * room,
                              4096, 1 << 20, (3 << 20) + 7, 4096, 100,      63};
    QStringList files;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        files.append(path(u"b3-%1.bin"_s.arg(i)));
        QVERIFY(writeFile(files.last(), sizes[i], int(i)));
    }
    QProcess tool;
    tool.start(u"b3sum"_s, QStringList{u"--"_s} + files);
    if (!tool.waitForStarted())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");
    QVERIFY(tool.waitForFinished(60000));
    QMap<QString, QString> expected;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (line.size() > 66)
            expected.insert(QString::fromUtf8(line.mid(66)), QString::fromLatin1(line.left(64)));
    }
    QCOMPARE(expected.size(), sizes.size());
    files.insert(5, path(u"missing.bin"_s));
    const QString cancelled = path(u"cancelled.bin"_s);
    QVERIFY(writeFile(cancelled, 5000, 99));
    files.insert(9, cancelled);

    const DigestKind blake3 = DigestKind::of(DigestAlgorithm::Blake3);
    QVERIFY(LaneHasher::hasLanes(blake3, LaneVariant(variant)));
    QVERIFY(LaneHasher::lanesPayFrom(blake3, LaneVariant(variant)) > 0); // the queue uses them
    LaneHasher hasher{LaneVariant(variant)};
    Feeder feeder(files, burst);
    feeder.cancelFirst = cancelled;
    feeder.run(hasher, blake3);
    for (const QString &file : std::as_const(files)) {
        QCOMPARE(feeder.outcomes[file].calls, 1);
        if (file == cancelled) {
            QCOMPARE(feeder.outcomes[file].result.runResultText(), u"error: User canceled"_s);
        } else if (!expected.contains(file)) {
            QVERIFY(
                feeder.outcomes[file].result.runResultText().startsWith(u"error: Cannot open"_s));
        } else {
            QCOMPARE(feeder.outcomes[file].result.runResultText(), expected.value(file));
            QCOMPARE(feeder.outcomes[file].begunSize, QFileInfo(file).size());
            QCOMPARE(feeder.progress[file]->load(), QFileInfo(file).size());
        }
    }
}

void TestLaneHasher::fewLeftInHighLanes_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("large");
    for (LaneVariant v : variantsHere())
        for (const auto &[small, large] : {std::pair{6, 6}, {10, 5}, {12, 3}, {3, 13}})
            QTest::addRow("%s, %d small then %d large", laneVariantName(v), small, large)
                << int(v) << small << large;
}

// Small files in the low lanes end first and nothing more waits: the large
// ones left in the high lanes go on (gathered into the low lanes where a
// narrow kernel serves them) and each gets md5sum's digest and its progress.
void TestLaneHasher::fewLeftInHighLanes() {
    QFETCH(int, variant);
    QFETCH(int, small);
    QFETCH(int, large);
    QStringList files;
    for (int i = 0; i < small + large; ++i) {
        const qint64 size = i < small ? 100 + 37 * i : 150000 + 9001 * (i - small);
        files.append(path(u"high-%1.bin"_s.arg(i)));
        QVERIFY(writeFile(files.last(), size, 70 + i));
    }
    const QMap<QString, QString> expected = md5sumsOf(files);
    QCOMPARE(expected.size(), files.size());
    LaneHasher hasher{static_cast<LaneVariant>(variant), 4096, LaneHasher::DefaultOpenBatch};
    Feeder feeder(files);
    feeder.run(hasher);
    for (const QString &file : std::as_const(files)) {
        QCOMPARE(feeder.outcomes[file].calls, 1);
        QCOMPARE(feeder.outcomes[file].result.runResultText(), expected.value(file));
        QCOMPARE(feeder.progress[file]->load(), QFileInfo(file).size());
    }
}

void TestLaneHasher::fewFilesTogether_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("fault"); // of the second file: "", "missing", "emptied"
    for (LaneVariant v : variantsHere())
        for (int count = 2; count <= 8; ++count)
            for (const QString &fault : {QString(), u"missing"_s, u"emptied"_s})
                QTest::addRow("%s, %d files%s", laneVariantName(v), count,
                              fault.isEmpty() ? "" : qPrintable(u", one "_s + fault))
                    << int(v) << count << fault;
}

// Two to eight files of different sizes, the last ones in the lanes, so that
// where the interleaved engine beats the lanes it finishes them, and where
// narrow registers serve few busy lanes (AVX-512VL: 4 or 8) they do: each gets
// md5sum's digest; a missing one its failure; one emptied while it is read
// the digest of the bytes read before (as md5sum reading it would).
void TestLaneHasher::fewFilesTogether() {
    QFETCH(int, variant);
    QFETCH(int, count);
    QFETCH(QString, fault);
    const std::size_t chunk = 4096;
    const QList<qint64> sizes{300000, 4096 * 20 + 55, 70001, 129, 200003, 4096 * 7, 150017, 65536};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files.append(path(u"together-%1-%2.bin"_s.arg(i).arg(sizes[i])));
        QVERIFY(writeFile(files.last(), sizes[i], 40 + i));
    }
    QMap<QString, QString> expected = md5sumsOf(files);
    QCOMPARE(expected.size(), files.size());
    const QString faulty = files[1];
    QByteArray faultyBytes;
    {
        QFile file(faulty);
        QVERIFY(file.open(QIODevice::ReadOnly));
        faultyBytes = file.readAll();
    }
    if (fault == u"missing"_s)
        QVERIFY(QFile::remove(faulty));

    LaneHasher hasher{static_cast<LaneVariant>(variant), chunk, LaneHasher::DefaultOpenBatch};
    QStringList waiting = files;
    std::deque<QString> names;
    std::map<QString, FileHashResult> results;
    std::map<QString, int> calls;
    std::deque<std::atomic<qint64>> progress;
    std::atomic<qint64> *faultyProgress = nullptr;
    bool emptied = false;
    hasher.run(
        [&](LaneJob &job) {
            if (waiting.isEmpty())
                return false;
            names.push_back(waiting.takeFirst());
            progress.emplace_back(0);
            job.path = names.back().toUtf8();
            job.tag = &names.back();
            job.control.bytesRead = &progress.back();
            if (names.back() == faulty)
                faultyProgress = &progress.back();
            return true;
        },
        [&](void *tag, FileHashResult &&result) {
            const QString &name = *static_cast<QString *>(tag);
            results[name] = std::move(result);
            ++calls[name];
        },
        [&] {
            if (fault == u"emptied"_s && !emptied && faultyProgress &&
                faultyProgress->load() >= qint64(2 * chunk))
                emptied = ::truncate(QFile::encodeName(faulty).constData(), 0) == 0;
        });

    for (const QString &file : std::as_const(files)) {
        QCOMPARE(calls[file], 1);
        const FileHashResult &result = results[file];
        if (file == faulty && fault == u"missing"_s) {
            QVERIFY(result.failed());
            QCOMPARE(result.runResultText(), FileHasher().hash(file.toUtf8()).runResultText());
        } else if (file == faulty && fault == u"emptied"_s) {
            QVERIFY(emptied);
            QVERIFY(faultyProgress);
            const qint64 read = faultyProgress->load();
            QVERIFY(read >= qint64(2 * chunk) && read < faultyBytes.size());
            QCOMPARE(result.runResultText(), md5sumOfBytes(faultyBytes.left(read)));
        } else {
            QCOMPARE(result.runResultText(), expected.value(file));
        }
    }
}

QTEST_MAIN(TestLaneHasher)
#include "tst_lanehasher.moc"

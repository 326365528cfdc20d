#include "md5.h"
#include "md5lanes.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(LaneVariant)

using namespace Qt::StringLiterals;

namespace {

const LaneVariant allVariants[] = {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512};

QByteArray hexOf(const unsigned char digest[16]) {
    return QByteArray::fromStdString(DigestToHex(digest)).toLower();
}

// The one-stream engine, the reference every lane must match.
QByteArray oneStreamHex(const QByteArray &message) {
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const unsigned char *>(message.constData()),
              static_cast<std::uint32_t>(message.size()));
    unsigned char digest[16];
    MD5Final(digest, context);
    return hexOf(digest);
}

// Bytes that differ from message to message, so that a lane reading its
// neighbour's bytes or words cannot go unnoticed.
QByteArray messageBytes(int seed, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t s = 0x9e3779b9u * std::uint32_t(seed + 1);
    for (qsizetype i = 0; i < size; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        bytes[i] = static_cast<char>(s >> 24);
    }
    return bytes;
}

struct LaneRun {
    LaneVariant variant = LaneVariant::Portable;
    qsizetype chunk = 4096; // bytes read into a lane's buffer at a time, whole blocks
    bool longTails = false; // finish as soon as a message is read to its end
    bool pausing = false;   // leave some busy lanes out of some absorbs
};

// Hashes the sources as the hashing thread will: every lane reads its source
// in chunks into its own buffer, all busy lanes absorb the whole blocks they
// have in common, a lane whose chunk is used up is refilled, and a lane whose
// source has ended is finished and takes the next source while the others
// go on. Returns the digests in the sources' order.
QList<QByteArray> hashInLanes(const LaneRun &run, const QList<QIODevice *> &sources) {
    MD5Lanes lanes(run.variant);
    const int n = lanes.laneCount();
    LaneBuffers buffers(n, std::size_t(run.chunk));
    struct Lane {
        int source = -1;
        qsizetype fill = 0;
        qsizetype used = 0;
        bool atEnd = false;
    };
    std::vector<Lane> lane(static_cast<std::size_t>(n));
    QList<QByteArray> digests(sources.size());
    int next = 0;

    const auto refill = [&](int i) {
        QIODevice *source = sources[lane[i].source];
        const qint64 got = source->read(reinterpret_cast<char *>(buffers.lane(i)), run.chunk);
        lane[i].fill = std::max<qint64>(got, 0);
        lane[i].used = 0;
        lane[i].atEnd = source->atEnd();
    };
    const auto start = [&](int i) {
        lane[i].source = next < sources.size() ? next++ : -1;
        if (lane[i].source >= 0) {
            lanes.begin(i);
            refill(i);
        }
    };
    for (int i = 0; i < n; ++i)
        start(i);

    for (int round = 0;; ++round) {
        for (int i = 0; i < n; ++i) {
            while (lane[i].source >= 0) {
                const qsizetype left = lane[i].fill - lane[i].used;
                if (left >= 64 && !(run.longTails && lane[i].atEnd))
                    break;
                if (!lane[i].atEnd) {
                    refill(i); // chunks are whole blocks, so nothing is left over
                    continue;
                }
                unsigned char digest[16];
                lanes.finish(i, buffers.lane(i) + lane[i].used, std::size_t(left), digest);
                digests[lane[i].source] = hexOf(digest);
                start(i);
            }
        }
        qsizetype common = -1;
        const unsigned char *data[MaxLanes] = {};
        int first = -1;
        for (int i = 0; i < n; ++i) {
            if (lane[i].source < 0)
                continue;
            if (first < 0)
                first = i;
            else if (run.pausing && (round + i) % 3 == 0)
                continue;
            data[i] = buffers.lane(i) + lane[i].used;
            const qsizetype blocks = (lane[i].fill - lane[i].used) / 64;
            common = common < 0 ? blocks : std::min(common, blocks);
        }
        if (first < 0)
            break;
        lanes.absorb(data, std::size_t(common));
        for (int i = 0; i < n; ++i)
            if (data[i])
                lane[i].used += common * 64;
    }
    return digests;
}

QList<QByteArray> hashMessagesInLanes(const LaneRun &run, const QList<QByteArray> &messages) {
    std::vector<std::unique_ptr<QBuffer>> buffers;
    QList<QIODevice *> sources;
    for (const QByteArray &message : messages) {
        buffers.push_back(std::make_unique<QBuffer>());
        buffers.back()->setData(message);
        buffers.back()->open(QIODevice::ReadOnly);
        sources.append(buffers.back().get());
    }
    return hashInLanes(run, sources);
}

QList<qsizetype> lengthsUpTo(qsizetype last) {
    QList<qsizetype> lengths;
    for (qsizetype length = 0; length <= last; ++length)
        lengths.append(length);
    return lengths;
}

// Where a message ends against a block: 55 bytes pad with 0x80 alone, 56 to
// 63 need a second padding block, and multiples of the block end on one.
QList<qsizetype> blockEdgeLengths() {
    QList<qsizetype> lengths;
    for (qsizetype blocks : {0, 1, 2, 3, 7, 16, 33, 100})
        for (qsizetype rest : {0, 1, 55, 56, 57, 63})
            lengths.append(blocks * 64 + rest);
    for (qsizetype blocks : {1, 2, 64, 65})
        lengths.append(blocks * 64 - 1);
    return lengths;
}

// One long message and many short ones: the short lanes end and are refilled
// again and again while the long one runs.
QList<qsizetype> oneLongManyShort() {
    QList<qsizetype> lengths{300000};
    for (int i = 0; i < 60; ++i)
        lengths.append((i * 977) % 6000);
    return lengths;
}

// Fewer messages than lanes, of very unequal lengths: the lanes without a
// message stay idle throughout.
QList<qsizetype> fewerThanLanes() {
    return {100000, 3, 64 * 50, 0, 4096};
}

QStringList cpuFlags() {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("flags"))
            return QString::fromLatin1(line.mid(line.indexOf(':') + 1))
                .split(u' ', Qt::SkipEmptyParts);
    return {};
}

} // namespace

class TestMd5Lanes : public QObject {
    Q_OBJECT
private slots:
    void variantFromCpu();
    void againstOneStream_data();
    void againstOneStream();
    void filesAgainstMd5sum_data();
    void filesAgainstMd5sum();
    void bitCountBeyond32Bits();
    void buffersInDistinctCacheSets();
};

// The variant and lane counts follow the processor's own flags.
void TestMd5Lanes::variantFromCpu() {
    const QStringList flags = cpuFlags();
#if defined(__x86_64__) || defined(__i386__)
    QVERIFY2(!flags.isEmpty(), "/proc/cpuinfo lists the processor's flags");
#endif
    QCOMPARE(laneVariantSupported(LaneVariant::Avx512), flags.contains(u"avx512f"_s));
    QCOMPARE(laneVariantSupported(LaneVariant::Avx2), flags.contains(u"avx2"_s));
    QVERIFY(laneVariantSupported(LaneVariant::Portable));
    const LaneVariant expected = flags.contains(u"avx512f"_s) ? LaneVariant::Avx512
                                 : flags.contains(u"avx2"_s)  ? LaneVariant::Avx2
                                                              : LaneVariant::Portable;
    QCOMPARE(bestLaneVariant(), expected);
    QCOMPARE(MD5Lanes().variant(), expected);
    // A variant the processor lacks falls back to the portable one.
    for (const LaneVariant variant : allVariants) {
        const MD5Lanes lanes(variant);
        const LaneVariant runs = laneVariantSupported(variant) ? variant : LaneVariant::Portable;
        QCOMPARE(lanes.variant(), runs);
        QCOMPARE(lanes.laneCount(), laneCountOf(runs));
        QVERIFY(lanes.laneCount() >= 1 && lanes.laneCount() <= MaxLanes);
    }
}

void TestMd5Lanes::againstOneStream_data() {
    QTest::addColumn<LaneVariant>("variant");
    QTest::addColumn<QList<qsizetype>>("lengths");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<bool>("longTails");
    QTest::addColumn<bool>("pausing");
    struct Case {
        const char *name;
        QList<qsizetype> lengths;
        qsizetype chunk;
        bool longTails;
        bool pausing;
    };
    const Case cases[] = {
        {"0 to 300 bytes", lengthsUpTo(300), 128, false, false},
        {"0 to 300 bytes, whole tails", lengthsUpTo(300), 256, true, false},
        {"block edges, refilled every block", blockEdgeLengths(), 64, false, false},
        {"block edges, whole tails", blockEdgeLengths(), 1024, true, false},
        {"one long, many short", oneLongManyShort(), 4096, false, false},
        {"fewer than lanes", fewerThanLanes(), 1024, false, false},
        {"lanes left out of some absorbs", oneLongManyShort(), 512, false, true},
        {"whole tails, lanes left out", blockEdgeLengths(), 192, true, true},
    };
    for (const LaneVariant variant : allVariants) {
        if (!laneVariantSupported(variant))
            continue;
        for (const Case &c : cases)
            QTest::addRow("%s: %s", laneVariantName(variant), c.name)
                << variant << c.lengths << c.chunk << c.longTails << c.pausing;
    }
}

void TestMd5Lanes::againstOneStream() {
    QFETCH(LaneVariant, variant);
    QFETCH(QList<qsizetype>, lengths);
    QFETCH(qsizetype, chunk);
    QFETCH(bool, longTails);
    QFETCH(bool, pausing);

    QList<QByteArray> messages;
    for (int i = 0; i < lengths.size(); ++i)
        messages.append(messageBytes(i, lengths[i]));
    const QList<QByteArray> digests =
        hashMessagesInLanes({variant, chunk, longTails, pausing}, messages);
    QCOMPARE(digests.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        if (digests[i] != oneStreamHex(messages[i]))
            qWarning("message %d of %lld bytes", i, static_cast<long long>(lengths[i]));
        QCOMPARE(digests[i], oneStreamHex(messages[i]));
    }
}

void TestMd5Lanes::filesAgainstMd5sum_data() {
    QTest::addColumn<LaneVariant>("variant");
    for (const LaneVariant variant : allVariants)
        if (laneVariantSupported(variant))
            QTest::newRow(laneVariantName(variant)) << variant;
}

// Real files read in 64 KiB chunks, more files than lanes, against md5sum.
void TestMd5Lanes::filesAgainstMd5sum() {
    QFETCH(LaneVariant, variant);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qsizetype sizes[] = {0,     1,     55,     56,      63,           64,
                               65,    4095,  65535,  65536,   65537,        200001,
                               12345, 98304, 131072, 1 << 20, (1 << 20) + 7};
    QStringList paths;
    int seed = 0;
    for (const qsizetype size : sizes) {
        const QString path = dir.filePath(QStringLiteral("file%1").arg(seed));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(messageBytes(seed++, size)), qint64(size));
        paths.append(path);
    }

    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), paths);
    QVERIFY2(md5sum.waitForFinished(60000) && md5sum.exitCode() == 0,
             "md5sum is needed as the independent source");
    const QList<QByteArray> lines = md5sum.readAllStandardOutput().split('\n');

    std::vector<std::unique_ptr<QFile>> files;
    QList<QIODevice *> sources;
    for (const QString &path : paths) {
        files.push_back(std::make_unique<QFile>(path));
        QVERIFY(files.back()->open(QIODevice::ReadOnly));
        sources.append(files.back().get());
    }
    const QList<QByteArray> digests = hashInLanes({variant, 64 * 1024, false, false}, sources);
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(digests[i], lines[i].left(32));
}

// Past 2^29 bytes the bit count needs its high word: every lane absorbs that
// much (zeros, so that md5sum can be fed from /dev/zero) and ends on a tail
// longer than a block. The count is kept beside the kernels, the same for
// every variant, so the fastest one does.
void TestMd5Lanes::bitCountBeyond32Bits() {
    const LaneVariant variant = bestLaneVariant();
    const qint64 size = (qint64(1) << 29) + 3 * 64 + 17;
    QProcess md5sum;
    md5sum.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | md5sum").arg(size)});
    QVERIFY2(md5sum.waitForFinished(120000) && md5sum.exitCode() == 0,
             "md5sum is needed as the independent source");
    const QByteArray expected = md5sum.readAllStandardOutput().left(32);

    MD5Lanes lanes(variant);
    const std::vector<unsigned char> zeros(std::size_t(1) << 20, 0);
    const unsigned char *data[MaxLanes];
    for (int i = 0; i < lanes.laneCount(); ++i) {
        lanes.begin(i);
        data[i] = zeros.data();
    }
    const std::size_t blocksPerCall = zeros.size() / 64;
    for (qint64 at = 0; at + qint64(zeros.size()) <= size; at += qint64(zeros.size()))
        lanes.absorb(data, blocksPerCall);
    const std::size_t tail = std::size_t(size % qint64(zeros.size()));
    for (int i = 0; i < lanes.laneCount(); ++i) {
        unsigned char digest[16];
        lanes.finish(i, zeros.data(), tail, digest);
        QCOMPARE(hexOf(digest), expected);
    }
}

// Lanes load the same offset of their buffers together: the buffers must
// not overlap, and those loads must land in different cache sets.
void TestMd5Lanes::buffersInDistinctCacheSets() {
    const std::size_t size = 64 * 1024;
    const LaneBuffers buffers(MaxLanes, size);
    QCOMPARE(buffers.laneCount(), MaxLanes);
    QCOMPARE(buffers.bytesPerLane(), size);
    QList<std::uintptr_t> sets;
    for (int i = 0; i < MaxLanes; ++i) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffers.lane(i));
        QCOMPARE(start % 64, std::uintptr_t(0));
        if (i > 0)
            QVERIFY(start >= reinterpret_cast<std::uintptr_t>(buffers.lane(i - 1)) + size);
        const std::uintptr_t set = (start / 64) % 64; // a 32 KiB, 8-way first-level cache
        QVERIFY2(!sets.contains(set), qPrintable(QStringLiteral("lane %1").arg(i)));
        sets.append(set);
        // Writable to its last byte.
        std::memset(buffers.lane(i), i, size);
    }
    for (int i = 0; i < MaxLanes; ++i)
        QCOMPARE(int(buffers.lane(i)[size - 1]), i);
}

QTEST_GUILESS_MAIN(TestMd5Lanes)
#include "tst_md5lanes.moc"

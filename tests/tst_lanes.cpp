// The lane engines, one typed test over every algorithm's traits: each lane
// against the one-stream engines and the coreutils tools, in every variant
// this processor runs.
#include "alllanes.h"
#include "digest.h"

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
Q_DECLARE_METATYPE(DigestAlgorithm)

using namespace Qt::StringLiterals;

namespace {

// Calls f with the traits of the algorithm.
template <class F> void withTraits(DigestAlgorithm algorithm, F &&f) {
    forEveryLaneTraits([&](auto traits) {
        if (decltype(traits)::Algorithm == algorithm)
            f(traits);
    });
}

template <class F> void forEveryTraits(F &&f) {
    forEveryLaneTraits(f);
}

const LaneVariant allVariants[] = {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512};

QByteArray hexOf(const unsigned char *digest, int bytes) {
    return QByteArray(reinterpret_cast<const char *>(digest), bytes).toHex();
}

const unsigned char *bytesOf(const QByteArray &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// The one-stream engine (our MD5, libcrypto's SHA-256), the reference every
// lane must match.
QByteArray oneStreamHex(DigestAlgorithm algorithm, const QByteArray &message) {
    return QByteArray::fromStdString(
        digestHexOf(DigestKind::of(algorithm), message.constData(), std::size_t(message.size())));
}

// md5sum, sha256sum: the coreutils tool of the algorithm, the independent
// source.
QString toolOf(DigestAlgorithm algorithm) {
    return QString::fromLatin1(algorithmInfo(algorithm).tag).toLower() + u"sum"_s;
}

QString nameOf(DigestAlgorithm algorithm) {
    return QString::fromLatin1(algorithmInfo(algorithm).name);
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
    bool handOver = false;  // finish a message through takeContext and update
};

// Hashes the sources as the hashing thread will: every lane reads its source
// in chunks into its own buffer, all busy lanes absorb the whole blocks they
// have in common, a lane whose chunk is used up is refilled, and a lane whose
// source has ended is finished and takes the next source while the others
// go on. Returns the digests in the sources' order.
template <class Traits>
QList<QByteArray> hashInLanes(const LaneRun &run, const QList<QIODevice *> &sources) {
    DigestLanes<Traits> lanes(run.variant);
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
                unsigned char digest[Traits::DigestBytes];
                const unsigned char *tail = buffers.lane(i) + lane[i].used;
                if (run.handOver) {
                    // In two pieces, so that the context's buffer is used.
                    typename Traits::Context context;
                    lanes.takeContext(i, context);
                    Traits::update(context, tail, std::size_t(left / 2));
                    Traits::update(context, tail + left / 2, std::size_t(left - left / 2));
                    Traits::final(context, digest);
                } else {
                    lanes.finish(i, tail, std::size_t(left), digest);
                }
                digests[lane[i].source] = hexOf(digest, Traits::DigestBytes);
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

template <class Traits>
QList<QByteArray> hashMessagesInLanes(const LaneRun &run, const QList<QByteArray> &messages) {
    std::vector<std::unique_ptr<QBuffer>> buffers;
    QList<QIODevice *> sources;
    for (const QByteArray &message : messages) {
        buffers.push_back(std::make_unique<QBuffer>());
        buffers.back()->setData(message);
        buffers.back()->open(QIODevice::ReadOnly);
        sources.append(buffers.back().get());
    }
    return hashInLanes<Traits>(run, sources);
}

QList<qsizetype> lengthsUpTo(qsizetype last) {
    QList<qsizetype> lengths;
    for (qsizetype length = 0; length <= last; ++length)
        lengths.append(length);
    return lengths;
}

// Where a message ends against a block: up to 55 bytes the padding and the
// length fit the last block, 56 to 63 need another one, and multiples of the
// block end on one.
QList<qsizetype> blockEdgeLengths() {
    QList<qsizetype> lengths;
    for (qsizetype blocks : {0, 1, 2, 3, 7, 16, 33, 100})
        for (qsizetype rest : {0, 1, 47, 48, 55, 56, 57, 63})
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

class TestLanes : public QObject {
    Q_OBJECT
private slots:
    void everyLaneAlgorithmHasTraits();
    void variantFromCpu();
    void fallsBackToPortable_data();
    void fallsBackToPortable();
    void standardExamples_data();
    void standardExamples();
    void againstOneStream_data();
    void againstOneStream();
    void filesAgainstTool_data();
    void filesAgainstTool();
    void handedOverMidMessage_data();
    void handedOverMidMessage();
    void bitCountBeyond32Bits_data();
    void bitCountBeyond32Bits();
    void messageOver4GiB_data();
    void messageOver4GiB();
    void busyLaneSets_data();
    void busyLaneSets();
    void buffersInDistinctCacheSets();
};

// The table's rows with lanes and the lane engines are the same algorithms.
void TestLanes::everyLaneAlgorithmHasTraits() {
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        int traitsOf = 0;
        forEveryTraits(
            [&](auto traits) { traitsOf += decltype(traits)::Algorithm == row.algorithm; });
        QCOMPARE(traitsOf, row.lanes ? 1 : 0);
    }
}

// The variant and lane counts follow the processor's own flags.
void TestLanes::variantFromCpu() {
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
}

void TestLanes::fallsBackToPortable_data() {
    QTest::addColumn<DigestAlgorithm>("algorithm");
    forEveryTraits([](auto traits) {
        const DigestAlgorithm algorithm = decltype(traits)::Algorithm;
        QTest::newRow(qPrintable(nameOf(algorithm))) << algorithm;
    });
}

// The best variant by default; a variant the processor lacks falls back to
// the portable one.
void TestLanes::fallsBackToPortable() {
    QFETCH(DigestAlgorithm, algorithm);
    withTraits(algorithm, [](auto traits) {
        using Lanes = DigestLanes<decltype(traits)>;
        QCOMPARE(Lanes().variant(), bestLaneVariant());
        for (const LaneVariant variant : allVariants) {
            const Lanes lanes(variant);
            const LaneVariant runs =
                laneVariantSupported(variant) ? variant : LaneVariant::Portable;
            QCOMPARE(lanes.variant(), runs);
            QCOMPARE(lanes.laneCount(), laneCountOf(runs));
            QVERIFY(lanes.laneCount() >= 1 && lanes.laneCount() <= MaxLanes);
        }
    });
}

void TestLanes::standardExamples_data() {
    QTest::addColumn<DigestAlgorithm>("algorithm");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    const DigestAlgorithm md5 = DigestAlgorithm::Md5;
    // RFC 1321's test suite.
    QTest::newRow("MD5 empty") << md5 << QByteArray()
                               << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("MD5 abc") << md5 << QByteArray("abc")
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("MD5 message digest")
        << md5 << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("MD5 a to z") << md5 << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("MD5 80 digits")
        << md5
        << QByteArray(
               "12345678901234567890123456789012345678901234567890123456789012345678901234567890")
        << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    // The examples published with SHA-256's standard.
    const DigestAlgorithm sha256 = DigestAlgorithm::Sha256;
    QTest::newRow("SHA-256 abc")
        << sha256 << QByteArray("abc")
        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("SHA-256 448 bits")
        << sha256 << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("SHA-256 896 bits")
        << sha256
        << QByteArray("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnop"
                      "jklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")
        << QByteArray("cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    QTest::newRow("SHA-256 a million a")
        << sha256 << QByteArray(1000000, 'a')
        << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e04"
                      "6d39ccc7112cd0");
    QTest::newRow("SHA-256 empty")
        << sha256 << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Every variant, each lane holding the message.
void TestLanes::standardExamples() {
    QFETCH(DigestAlgorithm, algorithm);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(oneStreamHex(algorithm, message), digest);
    withTraits(algorithm, [&](auto traits) {
        for (const LaneVariant variant : allVariants) {
            if (!laneVariantSupported(variant))
                continue;
            const QList<QByteArray> digests =
                hashMessagesInLanes<decltype(traits)>({variant, 64 * 1024, false, false, false},
                                                      QList<QByteArray>(MaxLanes + 3, message));
            for (const QByteArray &got : digests)
                QCOMPARE(got, digest);
        }
    });
}

void TestLanes::againstOneStream_data() {
    QTest::addColumn<DigestAlgorithm>("algorithm");
    QTest::addColumn<LaneVariant>("variant");
    QTest::addColumn<QList<qsizetype>>("lengths");
    QTest::addColumn<qsizetype>("chunk");
    QTest::addColumn<bool>("longTails");
    QTest::addColumn<bool>("pausing");
    QTest::addColumn<bool>("handOver");
    struct Case {
        const char *name;
        QList<qsizetype> lengths;
        qsizetype chunk;
        bool longTails;
        bool pausing;
        bool handOver;
    };
    const Case cases[] = {
        {"0 to 300 bytes", lengthsUpTo(300), 128, false, false, false},
        {"0 to 300 bytes, whole tails", lengthsUpTo(300), 256, true, false, false},
        {"block edges, refilled every block", blockEdgeLengths(), 64, false, false, false},
        {"block edges, whole tails", blockEdgeLengths(), 1024, true, false, false},
        {"block edges, whole tails handed over", blockEdgeLengths(), 1024, true, false, true},
        {"one long, many short", oneLongManyShort(), 4096, false, false, false},
        {"fewer than lanes", fewerThanLanes(), 1024, false, false, false},
        {"lanes left out of some absorbs", oneLongManyShort(), 512, false, true, false},
        {"whole tails, lanes left out", blockEdgeLengths(), 192, true, true, false},
        {"whole tails, lanes left out, handed over", blockEdgeLengths(), 192, true, true, true},
    };
    forEveryTraits([&](auto traits) {
        const DigestAlgorithm algorithm = decltype(traits)::Algorithm;
        for (const LaneVariant variant : allVariants) {
            if (!laneVariantSupported(variant))
                continue;
            for (const Case &c : cases)
                QTest::addRow("%s %s: %s", qPrintable(nameOf(algorithm)), laneVariantName(variant),
                              c.name)
                    << algorithm << variant << c.lengths << c.chunk << c.longTails << c.pausing
                    << c.handOver;
        }
    });
}

void TestLanes::againstOneStream() {
    QFETCH(DigestAlgorithm, algorithm);
    QFETCH(LaneVariant, variant);
    QFETCH(QList<qsizetype>, lengths);
    QFETCH(qsizetype, chunk);
    QFETCH(bool, longTails);
    QFETCH(bool, pausing);
    QFETCH(bool, handOver);

    QList<QByteArray> messages;
    for (int i = 0; i < lengths.size(); ++i)
        messages.append(messageBytes(i, lengths[i]));
    QList<QByteArray> digests;
    withTraits(algorithm, [&](auto traits) {
        digests = hashMessagesInLanes<decltype(traits)>(
            {variant, chunk, longTails, pausing, handOver}, messages);
    });
    QCOMPARE(digests.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        const QByteArray expected = oneStreamHex(algorithm, messages[i]);
        if (digests[i] != expected)
            qWarning("message %d of %lld bytes", i, static_cast<long long>(lengths[i]));
        QCOMPARE(digests[i], expected);
    }
}

void TestLanes::filesAgainstTool_data() {
    QTest::addColumn<DigestAlgorithm>("algorithm");
    QTest::addColumn<LaneVariant>("variant");
    forEveryTraits([](auto traits) {
        const DigestAlgorithm algorithm = decltype(traits)::Algorithm;
        for (const LaneVariant variant : allVariants)
            if (laneVariantSupported(variant))
                QTest::addRow("%s %s", qPrintable(nameOf(algorithm)), laneVariantName(variant))
                    << algorithm << variant;
    });
}

// Real files read in 64 KiB chunks, more files than lanes, against md5sum
// and sha256sum.
void TestLanes::filesAgainstTool() {
    QFETCH(DigestAlgorithm, algorithm);
    QFETCH(LaneVariant, variant);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qsizetype sizes[] = {0,     1,     55,    56,     63,     64,      65,
                               111,   112,   127,   128,    4095,   65535,   65536,
                               65537, 12345, 98304, 131072, 200001, 1 << 20, (1 << 20) + 7};
    QStringList paths;
    int seed = 0;
    for (const qsizetype size : sizes) {
        const QString path = dir.filePath(QStringLiteral("file%1").arg(seed));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(messageBytes(seed++, size)), qint64(size));
        paths.append(path);
    }

    QProcess tool;
    tool.start(toolOf(algorithm), paths);
    QVERIFY2(tool.waitForFinished(60000) && tool.exitCode() == 0,
             qPrintable(toolOf(algorithm) + u" is needed as the independent source"_s));
    const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');

    std::vector<std::unique_ptr<QFile>> files;
    QList<QIODevice *> sources;
    for (const QString &path : paths) {
        files.push_back(std::make_unique<QFile>(path));
        QVERIFY(files.back()->open(QIODevice::ReadOnly));
        sources.append(files.back().get());
    }
    QList<QByteArray> digests;
    withTraits(algorithm, [&](auto traits) {
        digests = hashInLanes<decltype(traits)>({variant, 64 * 1024, false, false, false}, sources);
    });
    const int hexLength = DigestKind::of(algorithm).hexLength();
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(digests[i], lines[i].left(hexLength));
}

void TestLanes::handedOverMidMessage_data() {
    filesAgainstTool_data();
}

// A message left alone goes on in a one-stream context from the lane's
// words, while the lane begins another message at once: neither disturbs
// the other, nor the lanes still busy.
void TestLanes::handedOverMidMessage() {
    QFETCH(DigestAlgorithm, algorithm);
    QFETCH(LaneVariant, variant);
    withTraits(algorithm, [&](auto traits) {
        using Traits = decltype(traits);
        DigestLanes<Traits> lanes(variant);
        const int n = lanes.laneCount();
        QList<QByteArray> messages;
        for (int i = 0; i < n; ++i)
            messages.append(messageBytes(100 + i, 64 * 40 + i));
        const QByteArray next = messageBytes(7, 64 * 10 + 5);

        const unsigned char *data[MaxLanes] = {};
        for (int i = 0; i < n; ++i) {
            lanes.begin(i);
            data[i] = bytesOf(messages[i]);
        }
        lanes.absorb(data, 13);
        typename Traits::Context handed;
        lanes.takeContext(3, handed);
        lanes.begin(3);
        for (int i = 0; i < n; ++i)
            data[i] = i == 3 ? bytesOf(next) : bytesOf(messages[i]) + 13 * 64;
        lanes.absorb(data, 10);

        Traits::update(handed, bytesOf(messages[3]) + 13 * 64,
                       std::size_t(messages[3].size() - 13 * 64));
        unsigned char digest[Traits::DigestBytes];
        Traits::final(handed, digest);
        QCOMPARE(hexOf(digest, Traits::DigestBytes), oneStreamHex(algorithm, messages[3]));

        lanes.finish(3, bytesOf(next) + 640, 5, digest);
        QCOMPARE(hexOf(digest, Traits::DigestBytes), oneStreamHex(algorithm, next));
        for (int i = 0; i < n; ++i) {
            if (i == 3)
                continue;
            lanes.finish(i, bytesOf(messages[i]) + 23 * 64,
                         std::size_t(messages[i].size() - 23 * 64), digest);
            QCOMPARE(hexOf(digest, Traits::DigestBytes), oneStreamHex(algorithm, messages[i]));
        }
    });
}

void TestLanes::bitCountBeyond32Bits_data() {
    fallsBackToPortable_data();
}

// Past 2^29 bytes the bit count needs its high word: every lane absorbs that
// much (zeros, so that the tool can be fed from /dev/zero) and ends on a
// tail longer than a block. The count is kept beside the kernels, the same
// for every variant, so the fastest one does.
void TestLanes::bitCountBeyond32Bits() {
    QFETCH(DigestAlgorithm, algorithm);
    const qint64 size = (qint64(1) << 29) + 3 * 64 + 17;
    QProcess tool;
    tool.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("head -c %1 /dev/zero | %2").arg(size).arg(toolOf(algorithm))});
    QVERIFY2(tool.waitForFinished(120000) && tool.exitCode() == 0,
             qPrintable(toolOf(algorithm) + u" is needed as the independent source"_s));
    const QByteArray expected =
        tool.readAllStandardOutput().left(DigestKind::of(algorithm).hexLength());

    withTraits(algorithm, [&](auto traits) {
        using Traits = decltype(traits);
        DigestLanes<Traits> lanes(bestLaneVariant());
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
            unsigned char digest[Traits::DigestBytes];
            lanes.finish(i, zeros.data(), tail, digest);
            QCOMPARE(hexOf(digest, Traits::DigestBytes), expected);
        }
    });
}

void TestLanes::messageOver4GiB_data() {
    fallsBackToPortable_data();
}

// The bit length takes more than 32 bits past 2^29 bytes and the byte count
// more than 32 bits past 4 GiB: every lane absorbs more than 2^29 bytes of a
// generated stream and ends there; one is handed to a context that goes on
// past 4 GiB. The stream repeats a few distinct chunks, so no 4 GiB sit in
// memory, and the one-stream engine hashes the same stream.
void TestLanes::messageOver4GiB() {
    QFETCH(DigestAlgorithm, algorithm);
    constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    std::vector<QByteArray> chunks;
    for (int i = 0; i < 5; ++i)
        chunks.push_back(messageBytes(1000 + i, qsizetype(chunkBytes)));
    const auto chunk = [&](std::uint64_t i) { return bytesOf(chunks[i % chunks.size()]); };
    const std::uint64_t lanePart = (std::uint64_t(1) << 29) + chunkBytes; // whole chunks
    const std::uint64_t total = (std::uint64_t(1) << 32) + 3 * 64 + 17;
    const DigestKind kind = DigestKind::of(algorithm);

    withTraits(algorithm, [&](auto traits) {
        using Traits = decltype(traits);
        DigestLanes<Traits> lanes(bestLaneVariant());
        const int n = lanes.laneCount();
        const unsigned char *data[MaxLanes];
        for (int i = 0; i < n; ++i)
            lanes.begin(i);
        for (std::uint64_t c = 0; c < lanePart / chunkBytes; ++c) {
            std::fill(data, data + n, chunk(c));
            lanes.absorb(data, chunkBytes / 64);
        }
        const std::size_t lanesTail = 100;
        unsigned char digest[MaxDigestBytes];
        DigestEngine short1(kind);
        for (std::uint64_t c = 0; c < lanePart / chunkBytes; ++c)
            short1.update(chunk(c), chunkBytes);
        short1.update(chunk(lanePart / chunkBytes), lanesTail);
        short1.finish(digest);
        const QByteArray shortExpected = hexOf(digest, kind.bytes);

        typename Traits::Context context;
        lanes.takeContext(0, context);
        for (int i = 1; i < n; ++i) {
            lanes.finish(i, chunk(lanePart / chunkBytes), lanesTail, digest);
            QCOMPARE(hexOf(digest, kind.bytes), shortExpected);
        }

        DigestEngine reference(kind);
        for (std::uint64_t at = 0; at < total; at += chunkBytes) {
            const std::size_t size = std::size_t(std::min<std::uint64_t>(chunkBytes, total - at));
            reference.update(chunk(at / chunkBytes), size);
            if (at >= lanePart)
                Traits::update(context, chunk(at / chunkBytes), size);
        }
        Traits::final(context, digest);
        unsigned char expected[MaxDigestBytes];
        reference.finish(expected);
        QCOMPARE(hexOf(digest, kind.bytes), hexOf(expected, kind.bytes));
    });
}

void TestLanes::busyLaneSets_data() {
    QTest::addColumn<DigestAlgorithm>("algorithm");
    QTest::addColumn<LaneVariant>("variant");
    QTest::addColumn<unsigned>("busy");
    // Sets that fit 4, 8 or 16 lanes, from the low lanes and elsewhere: a
    // kernel narrower than 16 lanes serves a few busy lanes.
    const unsigned sets[] = {0x1,  0x8,   0x6,    0xf,    0x10,   0x81,  0xf0,
                             0xff, 0x100, 0x8000, 0x8001, 0x7ffe, 0xffff};
    forEveryTraits([&](auto traits) {
        const DigestAlgorithm algorithm = decltype(traits)::Algorithm;
        for (const LaneVariant variant : allVariants) {
            if (!laneVariantSupported(variant))
                continue;
            for (const unsigned set : sets)
                QTest::addRow("%s %s: lanes %04x", qPrintable(nameOf(algorithm)),
                              laneVariantName(variant), set)
                    << algorithm << variant << set;
        }
    });
}

// Every lane starts a message and absorbs some blocks with all lanes busy;
// then only the lanes of the set absorb, then all again: the busy lanes'
// digests and the idle lanes' ones are each their message's.
void TestLanes::busyLaneSets() {
    QFETCH(DigestAlgorithm, algorithm);
    QFETCH(LaneVariant, variant);
    QFETCH(unsigned, busy);
    withTraits(algorithm, [&](auto traits) {
        using Traits = decltype(traits);
        DigestLanes<Traits> lanes(variant);
        const int n = lanes.laneCount();
        QList<QByteArray> messages;
        for (int i = 0; i < n; ++i)
            messages.append(messageBytes(200 + i, 64 * ((busy >> i & 1) ? 12 : 5) + i));
        const unsigned char *data[MaxLanes] = {};
        for (int i = 0; i < n; ++i) {
            lanes.begin(i);
            data[i] = bytesOf(messages[i]);
        }
        lanes.absorb(data, 2);
        for (int i = 0; i < n; ++i)
            data[i] = (busy >> i & 1) ? bytesOf(messages[i]) + 2 * 64 : nullptr;
        lanes.absorb(data, 7);
        for (int i = 0; i < n; ++i)
            data[i] = bytesOf(messages[i]) + ((busy >> i & 1) ? 9 : 2) * 64;
        lanes.absorb(data, 3);
        for (int i = 0; i < n; ++i) {
            const std::size_t done = ((busy >> i & 1) ? 12 : 5) * 64;
            unsigned char digest[Traits::DigestBytes];
            lanes.finish(i, bytesOf(messages[i]) + done, std::size_t(messages[i].size()) - done,
                         digest);
            QCOMPARE(hexOf(digest, Traits::DigestBytes), oneStreamHex(algorithm, messages[i]));
        }
    });
}

// Lanes load the same offset of their buffers together: the buffers must
// not overlap, and those loads must land in different cache sets.
void TestLanes::buffersInDistinctCacheSets() {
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

QTEST_GUILESS_MAIN(TestLanes)
#include "tst_lanes.moc"

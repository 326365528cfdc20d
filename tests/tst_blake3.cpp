#include "blake3.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(LaneVariant)

namespace {

const LaneVariant allVariants[] = {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512};

// The official test vectors' input: 0, 1, ..., 250, 0, 1, ...
QByteArray vectorInput(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// Bytes without a short period, so that a chunk hashed with another's
// counter or a lane reading its neighbour's row changes the digest.
QByteArray messageBytes(qsizetype length, std::uint32_t seed = 1) {
    QByteArray bytes(length, Qt::Uninitialized);
    std::uint32_t s = 0x9e3779b9u * seed;
    for (qsizetype i = 0; i < length; ++i) {
        s = s * 1664525u + 1013904223u;
        bytes[i] = char(s >> 24);
    }
    return bytes;
}

QByteArray hexOf(const unsigned char *digest, int length = 32) {
    return QByteArray(reinterpret_cast<const char *>(digest), length).toHex();
}

// The message fed to a Blake3 in pieces of `piece` bytes (0: at once).
QByteArray streamed(LaneVariant variant, const QByteArray &message, qsizetype piece) {
    Blake3 hasher(variant);
    if (piece == 0)
        piece = std::max<qsizetype>(message.size(), 1);
    for (qsizetype at = 0; at < message.size(); at += piece)
        hasher.update(message.constData() + at, std::size_t(std::min(piece, message.size() - at)));
    unsigned char digest[32];
    hasher.finish(digest);
    return hexOf(digest);
}

QByteArray parallel(LaneVariant variant, const QByteArray &message, int threads) {
    unsigned char digest[32];
    blake3Parallel(reinterpret_cast<const unsigned char *>(message.constData()),
                   std::size_t(message.size()), threads, digest, variant);
    return hexOf(digest);
}

} // namespace

class TestBlake3 : public QObject {
    Q_OBJECT

private slots:
    void officialVectors_data();
    void officialVectors();
    void lanesMatchPortable_data();
    void lanesMatchPortable();
    void threadsMatchOneStream_data();
    void threadsMatchOneStream();
    void groupValuesMatchPortable_data();
    void groupValuesMatchPortable();
    void manyMatchOneStream_data();
    void manyMatchOneStream();
    void matchesB3sum_data();
    void matchesB3sum();
};

void TestBlake3::officialVectors_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("hash");
    // The first 32 bytes of each "hash" of the BLAKE3 team's
    // test_vectors/test_vectors.json: around the block and chunk edges.
    const struct {
        int length;
        const char *hash;
    } cases[] = {
        {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
        {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
        {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
        {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
        {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
        {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
        {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
        {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
        {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
        {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
        {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
        {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
        {5121, "628bd2cb2004694adaab7bbd778a25df25c47b9d4155a55f8fbd79f2fe154cff"},
        {6144, "3e2e5b74e048f3add6d21faab3f83aa44d3b2278afb83b80b3c35164ebeca205"},
        {6145, "f1323a8631446cc50536a9f705ee5cb619424d46887f3c376c695b70e0f0507f"},
        {7168, "61da957ec2499a95d6b8023e2b0e604ec7f6b50e80a9678b89d2628e99ada77a"},
        {7169, "a003fc7a51754a9b3c7fae0367ab3d782dccf28855a03d435f8cfe74605e7817"},
        {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
        {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
        {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
        {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
        {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
    };
    for (const auto &c : cases)
        QTest::addRow("%d bytes", c.length) << c.length << QByteArray(c.hash);
}

void TestBlake3::officialVectors() {
    QFETCH(int, length);
    QFETCH(QByteArray, hash);
    const QByteArray message = vectorInput(length);
    // Every variant, at once and in pieces that end inside blocks, on block
    // edges and on chunk edges; and the threaded form.
    for (LaneVariant variant : allVariants) {
        if (!laneVariantSupported(variant))
            continue;
        for (qsizetype piece :
             {qsizetype(0), qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(1024),
              qsizetype(1025), qsizetype(2048), qsizetype(4095), qsizetype(32768)}) {
            if (piece == 1 && length > 8192)
                continue; // a byte at a time says nothing more there
            QCOMPARE(streamed(variant, message, piece), hash);
        }
        QCOMPARE(parallel(variant, message, 4), hash);
    }
}

void TestBlake3::lanesMatchPortable_data() {
    QTest::addColumn<LaneVariant>("variant");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<quint64>("counter");
    // Input counts below, at and above the lanes' width; counters that carry
    // into the high word inside one call.
    for (LaneVariant variant : {LaneVariant::Avx2, LaneVariant::Avx512}) {
        const char *name = laneVariantName(variant);
        QTest::addRow("%s one chunk", name) << variant << 1 << 16 << quint64(0);
        QTest::addRow("%s 7 chunks", name) << variant << 7 << 16 << quint64(5);
        QTest::addRow("%s 16 chunks", name) << variant << 16 << 16 << quint64(16);
        QTest::addRow("%s 33 chunks", name) << variant << 33 << 16 << quint64(64);
        QTest::addRow("%s counter carries", name) << variant << 16 << 16 << quint64(0xfffffff8u);
        QTest::addRow("%s high counter", name) << variant << 9 << 16 << (quint64(3) << 40);
        QTest::addRow("%s 15 parents", name) << variant << 15 << 1 << quint64(0);
        QTest::addRow("%s 3 blocks", name) << variant << 20 << 3 << quint64(1);
    }
}

void TestBlake3::lanesMatchPortable() {
    QFETCH(LaneVariant, variant);
    QFETCH(int, inputs);
    QFETCH(int, blocks);
    QFETCH(quint64, counter);
    if (!laneVariantSupported(variant))
        QSKIP("this processor does not run the variant");
    // Inputs spread out of order in one buffer, each its own bytes.
    const std::size_t bytes = std::size_t(blocks) * 64;
    const QByteArray pool = messageBytes(qsizetype(bytes) * inputs * 2, 7);
    std::vector<const unsigned char *> rows;
    for (int i = 0; i < inputs; ++i)
        rows.push_back(reinterpret_cast<const unsigned char *>(pool.constData()) +
                       bytes * std::size_t((i * 7) % (2 * inputs)));
    const bool parent = blocks == 1;
    const unsigned flags = parent ? 4 : 0, start = parent ? 0 : 1, end = parent ? 0 : 2;
    std::vector<unsigned char> expected(32 * std::size_t(inputs)), actual(expected.size());
    blake3HashMany(LaneVariant::Portable, rows.data(), rows.size(), std::size_t(blocks), counter,
                   !parent, flags, start, end, expected.data());
    blake3HashMany(variant, rows.data(), rows.size(), std::size_t(blocks), counter, !parent, flags,
                   start, end, actual.data());
    for (int i = 0; i < inputs; ++i)
        QCOMPARE(hexOf(actual.data() + 32 * i), hexOf(expected.data() + 32 * i));
}

void TestBlake3::threadsMatchOneStream_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<int>("threads");
    // The threads take groups of at least 1 MiB: one group, groups that end
    // on the message's end, a last group of one byte or of part of a chunk,
    // and odd group counts whose last one rises alone through the tree.
    constexpr qsizetype MiB = 1 << 20;
    QTest::addRow("one group") << MiB << 8;
    QTest::addRow("two whole groups") << 2 * MiB << 2;
    QTest::addRow("one byte over") << 2 * MiB + 1 << 3;
    QTest::addRow("half a chunk over") << 3 * MiB + 512 << 3;
    QTest::addRow("five groups and a chunk") << 5 * MiB + 1024 << 4;
    QTest::addRow("seven and a bit") << 7 * MiB - 1 << 16;
    QTest::addRow("more threads than groups") << 3 * MiB << 64;
    QTest::addRow("one thread") << 3 * MiB + 1 << 1;
}

void TestBlake3::threadsMatchOneStream() {
    QFETCH(qsizetype, length);
    QFETCH(int, threads);
    const QByteArray message = messageBytes(length, 3);
    // The portable one-stream path is the reference: it shares neither the
    // lanes nor the split with what is checked.
    const QByteArray expected = streamed(LaneVariant::Portable, message, 65536 + 64);
    for (LaneVariant variant : allVariants) {
        if (laneVariantSupported(variant))
            QCOMPARE(parallel(variant, message, threads), expected);
    }
}

void TestBlake3::groupValuesMatchPortable_data() {
    QTest::addColumn<int>("chunks");
    QTest::addColumn<quint64>("firstChunk");
    // Subtrees from one lane group of 16 chunks up to many, whose parents
    // pair in the lanes (at a multiple of their size, as groups lie);
    // counters up to the low word's end and past it; a part group that
    // takes the stream's path.
    QTest::addRow("16 chunks") << 16 << quint64(0);
    QTest::addRow("32 chunks at 32") << 32 << quint64(32);
    QTest::addRow("256 chunks") << 256 << quint64(256);
    QTest::addRow("2048 chunks") << 2048 << quint64(2048);
    QTest::addRow("low word's end") << 64 << quint64(0x100000000) - 64;
    QTest::addRow("past the low word") << 64 << quint64(0x100000000);
    QTest::addRow("high counter") << 512 << (quint64(3) << 40);
    QTest::addRow("17 chunks") << 17 << quint64(32);
}

// A group's chaining value, as the threads hash groups apart, in the lanes
// against the portable compression.
void TestBlake3::groupValuesMatchPortable() {
    QFETCH(int, chunks);
    QFETCH(quint64, firstChunk);
    const QByteArray bytes = messageBytes(qsizetype(chunks) * 1024, 5);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    std::uint32_t expected[8], actual[8];
    blake3GroupValue(data, std::size_t(bytes.size()), firstChunk, expected, LaneVariant::Portable);
    for (LaneVariant variant : {LaneVariant::Avx2, LaneVariant::Avx512}) {
        if (!laneVariantSupported(variant))
            continue;
        blake3GroupValue(data, std::size_t(bytes.size()), firstChunk, actual, variant);
        QCOMPARE(hexOf(reinterpret_cast<const unsigned char *>(actual)),
                 hexOf(reinterpret_cast<const unsigned char *>(expected)));
    }
}

void TestBlake3::manyMatchOneStream_data() {
    QTest::addColumn<QList<qsizetype>>("lengths");
    // Small files side by side: one chunk or less (their own root), whole
    // chunks, short last chunks, counts of chunks whose trees differ in shape,
    // and more messages than a register has lanes.
    QTest::addRow("none") << QList<qsizetype>{};
    QTest::addRow("empty and one chunk") << QList<qsizetype>{0, 1, 1023, 1024};
    QTest::addRow("4 KiB each") << QList<qsizetype>(20, 4096);
    QTest::addRow("chunk edges") << QList<qsizetype>{1025, 2047, 2048, 2049, 3072, 4095, 4097};
    QTest::addRow("tree shapes") << QList<qsizetype>{3 * 1024,  5 * 1024,     6 * 1024 + 1,
                                                     7 * 1024,  8 * 1024,     9 * 1024 - 1,
                                                     17 * 1024, 33 * 1024 + 5};
    QList<qsizetype> mixed;
    for (int i = 0; i < 37; ++i)
        mixed.append(qsizetype(i * 997 % 20000));
    QTest::addRow("37 mixed") << mixed;
}

// Each message's digest is the one-stream digest of it, in every variant.
void TestBlake3::manyMatchOneStream() {
    QFETCH(QList<qsizetype>, lengths);
    std::vector<QByteArray> messages;
    std::vector<const unsigned char *> pointers;
    std::vector<std::size_t> sizes;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        messages.push_back(messageBytes(lengths[i], std::uint32_t(i + 7)));
        sizes.push_back(std::size_t(lengths[i]));
    }
    for (const QByteArray &m : messages)
        pointers.push_back(reinterpret_cast<const unsigned char *>(m.constData()));
    for (LaneVariant variant : allVariants) {
        if (!laneVariantSupported(variant))
            continue;
        std::vector<unsigned char> digests(32 * messages.size() + 1, 0xee);
        blake3Many(pointers.data(), sizes.data(), messages.size(), digests.data(), variant);
        for (std::size_t i = 0; i < messages.size(); ++i)
            QCOMPARE(hexOf(&digests[32 * i]), streamed(LaneVariant::Portable, messages[i], 0));
        QCOMPARE(digests.back(), 0xee); // nothing written past the last
    }
}

void TestBlake3::matchesB3sum_data() {
    QTest::addColumn<qsizetype>("length");
    // Every size class: empty, below a block, one chunk, a few, a lane
    // group's worth, many subtrees, and one large enough for threads; and
    // around the edges of the lanes' groups of 16 chunks and their pairs.
    for (qsizetype length :
         {qsizetype(0), qsizetype(3), qsizetype(1023), qsizetype(1024), qsizetype(1025),
          qsizetype(16 * 1024 - 1), qsizetype(16 * 1024), qsizetype(16 * 1024 + 1),
          qsizetype(31 * 1024), qsizetype(32 * 1024 + 1024), qsizetype(256 * 1024),
          qsizetype(256 * 1024 + 1), qsizetype(300 * 1024 + 7), qsizetype(4 << 20),
          qsizetype((24 << 20) + 4097)})
        QTest::addRow("%lld bytes", qlonglong(length)) << length;
}

void TestBlake3::matchesB3sum() {
    QFETCH(qsizetype, length);
    const QString b3sum = QStandardPaths::findExecutable(QStringLiteral("b3sum"));
    if (b3sum.isEmpty())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray message = messageBytes(length, 11);
    QFile file(folder.filePath(QStringLiteral("message")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(message), length);
    file.close();
    QProcess tool;
    tool.start(b3sum, {QStringLiteral("--no-names"), file.fileName()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray expected = tool.readAllStandardOutput().trimmed();
    QCOMPARE(expected.size(), 64);
    QCOMPARE(parallel(bestLaneVariant(), message, int(std::thread::hardware_concurrency())),
             expected);
    // As a file reader would feed it: blocks of 1 MiB, and of 256 KiB as the
    // window's file hasher reads.
    QCOMPARE(streamed(bestLaneVariant(), message, 1 << 20), expected);
    QCOMPARE(streamed(bestLaneVariant(), message, 256 << 10), expected);
    // And in pieces of one lane group and of a few.
    QCOMPARE(streamed(bestLaneVariant(), message, 16 << 10), expected);
    QCOMPARE(streamed(bestLaneVariant(), message, 64 << 10), expected);
}

QTEST_APPLESS_MAIN(TestBlake3)
#include "tst_blake3.moc"

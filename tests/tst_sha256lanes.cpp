#include "sha256.h"
#include "sha256lanes.h"

#include <openssl/evp.h>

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
Q_DECLARE_METATYPE(Sha256Code)

namespace {

const LaneVariant allVariants[] = {LaneVariant::Portable, LaneVariant::Avx2, LaneVariant::Avx512};

QByteArray hexOf(const unsigned char digest[32]) {
    return QByteArray(reinterpret_cast<const char *>(digest), 32).toHex();
}

// OpenSSL, the independent reference every engine must match.
class OpenSslSha256 {
public:
    OpenSslSha256() : context_(EVP_MD_CTX_new()) {
        EVP_DigestInit_ex(context_, EVP_sha256(), nullptr);
    }
    ~OpenSslSha256() { EVP_MD_CTX_free(context_); }
    OpenSslSha256(const OpenSslSha256 &) = delete;
    OpenSslSha256 &operator=(const OpenSslSha256 &) = delete;
    void update(const void *data, std::size_t size) { EVP_DigestUpdate(context_, data, size); }
    QByteArray hex() {
        unsigned char digest[32];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest, &length);
        return hexOf(digest);
    }

private:
    EVP_MD_CTX *context_;
};

QByteArray openSslHex(const QByteArray &message) {
    OpenSslSha256 reference;
    reference.update(message.constData(), std::size_t(message.size()));
    return reference.hex();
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

const unsigned char *bytesOf(const QByteArray &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.constData());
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
QList<QByteArray> hashInLanes(const LaneRun &run, const QList<QIODevice *> &sources) {
    Sha256Lanes lanes(run.variant);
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
                unsigned char digest[32];
                const unsigned char *tail = buffers.lane(i) + lane[i].used;
                if (run.handOver) {
                    // In two pieces, so that the context's buffer is used.
                    Sha256Context context;
                    lanes.takeContext(i, context);
                    context.update(tail, std::size_t(left / 2));
                    context.update(tail + left / 2, std::size_t(left - left / 2));
                    context.final(digest);
                } else {
                    lanes.finish(i, tail, std::size_t(left), digest);
                }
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

} // namespace

class TestSha256Lanes : public QObject {
    Q_OBJECT
private slots:
    void fallsBackToPortable();
    void standardExamples_data();
    void standardExamples();
    void oneStreamAgainstOpenSsl_data();
    void oneStreamAgainstOpenSsl();
    void againstOpenSsl_data();
    void againstOpenSsl();
    void filesAgainstSha256sum_data();
    void filesAgainstSha256sum();
    void handedOverMidMessage_data();
    void handedOverMidMessage();
    void messageOver4GiB();
};

// A variant the processor lacks falls back to the portable one.
void TestSha256Lanes::fallsBackToPortable() {
    QCOMPARE(Sha256Lanes().variant(), bestLaneVariant());
    for (const LaneVariant variant : allVariants) {
        const Sha256Lanes lanes(variant);
        const LaneVariant runs = laneVariantSupported(variant) ? variant : LaneVariant::Portable;
        QCOMPARE(lanes.variant(), runs);
        QCOMPARE(lanes.laneCount(), laneCountOf(runs));
        QVERIFY(lanes.laneCount() >= 1 && lanes.laneCount() <= MaxLanes);
    }
}

void TestSha256Lanes::standardExamples_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    // The examples published with the standard.
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray(
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("448 bits")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("896 bits")
        << QByteArray("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnop"
                      "jklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")
        << QByteArray("cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e04"
                                               "6d39ccc7112cd0");
    QTest::newRow("empty")
        << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Every engine in every variant, each lane holding the message.
void TestSha256Lanes::standardExamples() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(openSslHex(message), digest);

    for (const Sha256Code code : {Sha256Code::Best, Sha256Code::Plain}) {
        Sha256Context context(code);
        context.update(bytesOf(message), std::size_t(message.size()));
        unsigned char out[32];
        context.final(out);
        QCOMPARE(hexOf(out), digest);
    }

    for (const LaneVariant variant : allVariants) {
        if (!laneVariantSupported(variant))
            continue;
        const QList<QByteArray> digests = hashMessagesInLanes(
            {variant, 64 * 1024, false, false, false}, QList<QByteArray>(MaxLanes + 3, message));
        for (const QByteArray &got : digests)
            QCOMPARE(got, digest);
    }
}

void TestSha256Lanes::oneStreamAgainstOpenSsl_data() {
    QTest::addColumn<Sha256Code>("code");
    QTest::newRow(Sha256Context().usesShaInstructions() ? "SHA instructions" : "plain (best here)")
        << Sha256Code::Best;
    // What processors without SHA instructions run, also on one that has them.
    QTest::newRow("plain") << Sha256Code::Plain;
}

// Lengths around the block edges, fed in pieces of every size up to two
// blocks, so that the context's buffer meets every fill.
void TestSha256Lanes::oneStreamAgainstOpenSsl() {
    QFETCH(Sha256Code, code);
    QVERIFY(!Sha256Context(Sha256Code::Plain).usesShaInstructions());
    for (qsizetype length = 0; length <= 300; ++length) {
        const QByteArray message = messageBytes(int(length), length);
        const QByteArray expected = openSslHex(message);
        for (qsizetype piece : {1, 3, 55, 63, 64, 65, 128, 301}) {
            Sha256Context context(code);
            for (qsizetype at = 0; at < length; at += piece)
                context.update(bytesOf(message) + at, std::size_t(std::min(piece, length - at)));
            unsigned char digest[32];
            context.final(digest);
            if (hexOf(digest) != expected)
                qWarning("%lld bytes in pieces of %lld", static_cast<long long>(length),
                         static_cast<long long>(piece));
            QCOMPARE(hexOf(digest), expected);
        }
    }
    // A context is reset by final() and hashes the next message from scratch.
    Sha256Context context(code);
    context.update(bytesOf("abc"), 3);
    unsigned char digest[32];
    context.final(digest);
    context.update(bytesOf("abc"), 3);
    context.final(digest);
    QCOMPARE(hexOf(digest), openSslHex("abc"));
}

void TestSha256Lanes::againstOpenSsl_data() {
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
        {"block edges, whole tails handed over", blockEdgeLengths(), 1024, true, false, true},
        {"one long, many short", oneLongManyShort(), 4096, false, false, false},
        {"fewer than lanes", fewerThanLanes(), 1024, false, false, false},
        {"lanes left out of some absorbs", oneLongManyShort(), 512, false, true, false},
        {"whole tails, lanes left out, handed over", blockEdgeLengths(), 192, true, true, true},
    };
    for (const LaneVariant variant : allVariants) {
        if (!laneVariantSupported(variant))
            continue;
        for (const Case &c : cases)
            QTest::addRow("%s: %s", laneVariantName(variant), c.name)
                << variant << c.lengths << c.chunk << c.longTails << c.pausing << c.handOver;
    }
}

void TestSha256Lanes::againstOpenSsl() {
    QFETCH(LaneVariant, variant);
    QFETCH(QList<qsizetype>, lengths);
    QFETCH(qsizetype, chunk);
    QFETCH(bool, longTails);
    QFETCH(bool, pausing);
    QFETCH(bool, handOver);

    QList<QByteArray> messages;
    for (int i = 0; i < lengths.size(); ++i)
        messages.append(messageBytes(i, lengths[i]));
    const QList<QByteArray> digests =
        hashMessagesInLanes({variant, chunk, longTails, pausing, handOver}, messages);
    QCOMPARE(digests.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        if (digests[i] != openSslHex(messages[i]))
            qWarning("message %d of %lld bytes", i, static_cast<long long>(lengths[i]));
        QCOMPARE(digests[i], openSslHex(messages[i]));
    }
}

void TestSha256Lanes::filesAgainstSha256sum_data() {
    QTest::addColumn<LaneVariant>("variant");
    for (const LaneVariant variant : allVariants)
        if (laneVariantSupported(variant))
            QTest::newRow(laneVariantName(variant)) << variant;
}

// Real files read in 64 KiB chunks, more files than lanes, against sha256sum.
void TestSha256Lanes::filesAgainstSha256sum() {
    QFETCH(LaneVariant, variant);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qsizetype sizes[] = {0,     1,     55,     56,      63,           64,    65,
                               111,   112,   127,    128,     4095,         65535, 65536,
                               65537, 12345, 200001, 1 << 20, (1 << 20) + 7};
    QStringList paths;
    int seed = 0;
    for (const qsizetype size : sizes) {
        const QString path = dir.filePath(QStringLiteral("file%1").arg(seed));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(messageBytes(seed++, size)), qint64(size));
        paths.append(path);
    }

    QProcess sha256sum;
    sha256sum.start(QStringLiteral("sha256sum"), paths);
    QVERIFY2(sha256sum.waitForFinished(60000) && sha256sum.exitCode() == 0,
             "sha256sum is needed as the independent source");
    const QList<QByteArray> lines = sha256sum.readAllStandardOutput().split('\n');

    std::vector<std::unique_ptr<QFile>> files;
    QList<QIODevice *> sources;
    for (const QString &path : paths) {
        files.push_back(std::make_unique<QFile>(path));
        QVERIFY(files.back()->open(QIODevice::ReadOnly));
        sources.append(files.back().get());
    }
    const QList<QByteArray> digests =
        hashInLanes({variant, 64 * 1024, false, false, false}, sources);
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(digests[i], lines[i].left(64));
}

void TestSha256Lanes::handedOverMidMessage_data() {
    filesAgainstSha256sum_data();
}

// A message left alone goes on in a one-stream context from the lane's
// words, while the lane begins another message at once: neither disturbs
// the other, nor the lanes still busy.
void TestSha256Lanes::handedOverMidMessage() {
    QFETCH(LaneVariant, variant);
    Sha256Lanes lanes(variant);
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
    Sha256Context handed;
    lanes.takeContext(3, handed);
    lanes.begin(3);
    for (int i = 0; i < n; ++i)
        data[i] = i == 3 ? bytesOf(next) : bytesOf(messages[i]) + 13 * 64;
    lanes.absorb(data, 10);

    handed.update(bytesOf(messages[3]) + 13 * 64, std::size_t(messages[3].size() - 13 * 64));
    unsigned char digest[32];
    handed.final(digest);
    QCOMPARE(hexOf(digest), openSslHex(messages[3]));

    lanes.finish(3, bytesOf(next) + 640, 5, digest);
    QCOMPARE(hexOf(digest), openSslHex(next));
    for (int i = 0; i < n; ++i) {
        if (i == 3)
            continue;
        lanes.finish(i, bytesOf(messages[i]) + 23 * 64, std::size_t(messages[i].size() - 23 * 64),
                     digest);
        QCOMPARE(hexOf(digest), openSslHex(messages[i]));
    }
}

// The bit length takes more than 32 bits past 2^29 bytes and the byte count
// more than 32 bits past 4 GiB: every lane absorbs more than 2^29 bytes of a
// generated stream and ends there; one is handed to a context that goes on
// past 4 GiB. The stream repeats a few distinct chunks, so no 4 GiB sit in
// memory, and OpenSSL hashes the same stream.
void TestSha256Lanes::messageOver4GiB() {
    constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    std::vector<QByteArray> chunks;
    for (int i = 0; i < 5; ++i)
        chunks.push_back(messageBytes(1000 + i, qsizetype(chunkBytes)));
    const auto chunk = [&](std::uint64_t i) { return bytesOf(chunks[i % chunks.size()]); };
    const std::uint64_t lanePart = (std::uint64_t(1) << 29) + chunkBytes; // whole chunks
    const std::uint64_t total = (std::uint64_t(1) << 32) + 3 * 64 + 17;

    Sha256Lanes lanes(bestLaneVariant());
    const int n = lanes.laneCount();
    const unsigned char *data[MaxLanes];
    for (int i = 0; i < n; ++i)
        lanes.begin(i);
    for (std::uint64_t c = 0; c < lanePart / chunkBytes; ++c) {
        std::fill(data, data + n, chunk(c));
        lanes.absorb(data, chunkBytes / 64);
    }
    const std::size_t lanesTail = 100;
    OpenSslSha256 short1;
    for (std::uint64_t c = 0; c < lanePart / chunkBytes; ++c)
        short1.update(chunk(c), chunkBytes);
    short1.update(chunk(lanePart / chunkBytes), lanesTail);
    const QByteArray shortExpected = short1.hex();

    Sha256Context context;
    lanes.takeContext(0, context);
    unsigned char digest[32];
    for (int i = 1; i < n; ++i) {
        lanes.finish(i, chunk(lanePart / chunkBytes), lanesTail, digest);
        QCOMPARE(hexOf(digest), shortExpected);
    }

    OpenSslSha256 reference;
    for (std::uint64_t at = 0; at < total; at += chunkBytes) {
        const std::size_t size = std::size_t(std::min<std::uint64_t>(chunkBytes, total - at));
        reference.update(chunk(at / chunkBytes), size);
        if (at >= lanePart)
            context.update(chunk(at / chunkBytes), size);
    }
    context.final(digest);
    QCOMPARE(hexOf(digest), reference.hex());
}

QTEST_GUILESS_MAIN(TestSha256Lanes)
#include "tst_sha256lanes.moc"

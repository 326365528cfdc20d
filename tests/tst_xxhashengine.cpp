/*
 * Checks XxHash against digests from two sources: a fixed table, and the xxhsum program run on the
 * same bytes. Both tests hash through xxhHex, which resets the object, feeds it the message in
 * pieces and returns the digest as lowercase hex. Varying the piece size checks that the digest
 * doesn't depend on how the input is split.
 */
#include "xxhashengine.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// QTest stores column values by meta-type, so this must precede the addColumn and QFETCH uses of
// XxhVariant.
Q_DECLARE_METATYPE(XxhVariant)

namespace {

// Fills the buffer from a linear congruential generator with a fixed seed, so a given length
// yields the same bytes on every run. The 32-bit state wraps by design.
QByteArray messageBytes(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    std::uint32_t s = 0x1b873593u;
    for (qsizetype i = 0; i < length; ++i) {
        s = s * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        bytes[i] = char(s >> 24);
    }
    return bytes;
}

// A piece of 0 means the whole message in one update. An empty message skips the loop, so finish
// directly follows reset.
QByteArray xxhHex(XxHash &xxh, const QByteArray &message, qsizetype piece = 0) {
    xxh.reset();
    if (piece == 0)
        piece = std::max<qsizetype>(message.size(), 1);
    for (qsizetype at = 0; at < message.size(); at += piece)
        xxh.update(message.constData() + at, std::size_t(std::min(piece, message.size() - at)));
    // Sized for the 128-bit variant; bytes() trims the result, so XXH32 yields 4 bytes, or 8 hex
    // digits.
    unsigned char digest[16];
    xxh.finish(digest);
    return QByteArray(reinterpret_cast<const char *>(digest), xxh.bytes()).toHex();
}

} // namespace

class TestXxHashEngine : public QObject {
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void matchesXxhsum_data();
    void matchesXxhsum();
};

void TestXxHashEngine::knownValues_data() {
    QTest::addColumn<XxhVariant>("variant");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    // Empty-input values of the xxHash documentation; "abc" as xxhsum 0.8
    // prints it.
    QTest::newRow("XXH32 empty") << XxhVariant::Xxh32 << QByteArray() << QByteArray("02cc5d05");
    QTest::newRow("XXH64 empty") << XxhVariant::Xxh64 << QByteArray()
                                 << QByteArray("ef46db3751d8e999");
    QTest::newRow("XXH32 abc") << XxhVariant::Xxh32 << QByteArray("abc") << QByteArray("32d153ff");
    QTest::newRow("XXH64 abc") << XxhVariant::Xxh64 << QByteArray("abc")
                               << QByteArray("44bc2cf5ad770999");
    QTest::newRow("XXH3 abc") << XxhVariant::Xxh3 << QByteArray("abc")
                              << QByteArray("78af5f94892f3950");
    QTest::newRow("XXH128 abc") << XxhVariant::Xxh128 << QByteArray("abc")
                                << QByteArray("06b05ab6733a618578af5f94892f3950");
}

void TestXxHashEngine::knownValues() {
    QFETCH(XxhVariant, variant);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    XxHash xxh(variant);
    QCOMPARE(xxhHex(xxh, message), digest);
    QCOMPARE(xxhHex(xxh, message, 1), digest);
    // The object switches and comes back.
    xxh.reset(variant == XxhVariant::Xxh32 ? XxhVariant::Xxh128 : XxhVariant::Xxh32);
    // The digest is dropped; this run only leaves state of another variant and digest size behind.
    xxhHex(xxh, "other");
    xxh.reset(variant);
    QCOMPARE(xxhHex(xxh, message), digest);
}

void TestXxHashEngine::matchesXxhsum_data() {
    QTest::addColumn<XxhVariant>("variant");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<qsizetype>("length");
    // algorithm is the number passed to xxhsum after -H, where 2 is XXH128 and 3 is XXH3.
    const struct {
        XxhVariant variant;
        int algorithm;
        const char *name;
    } kinds[] = {{XxhVariant::Xxh32, 0, "XXH32"},
                 {XxhVariant::Xxh64, 1, "XXH64"},
                 {XxhVariant::Xxh128, 2, "XXH128"},
                 {XxhVariant::Xxh3, 3, "XXH3"}};
    // Short-input paths (to 16, 128, 240 bytes) and long ones.
    for (const auto &k : kinds)
        for (qsizetype length :
             {qsizetype(9), qsizetype(129), qsizetype(241), qsizetype(1 << 20) + 7})
            QTest::addRow("%s, %lld bytes", k.name, qlonglong(length))
                << k.variant << k.algorithm << length;
}

void TestXxHashEngine::matchesXxhsum() {
    QFETCH(XxhVariant, variant);
    QFETCH(int, algorithm);
    QFETCH(qsizetype, length);
    const QString xxhsum = QStandardPaths::findExecutable(QStringLiteral("xxhsum"));
    if (xxhsum.isEmpty())
        QSKIP("xxhsum is not installed (scripts/install-deps.sh test)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray message = messageBytes(length);
    QFile file(folder.filePath(QStringLiteral("m")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(message), length);
    // Closing flushes buffered data, so xxhsum reads the complete file.
    file.close();
    QProcess tool;
    // The BSD-tag form for all: xxhsum 0.8.1 writes XXH3 in it only.
    tool.start(xxhsum,
               {QStringLiteral("--tag"), QStringLiteral("-H%1").arg(algorithm), file.fileName()});
    // Also false if the program couldn't be started.
    QVERIFY(tool.waitForFinished(60000));
    const QByteArray line = tool.readAllStandardOutput().trimmed();
    XxHash xxh(variant);
    // Pieces of 65537 bytes split the 1048583-byte message into 15 full updates and one of 65528.
    // The digest follows the last space of the tag line, so spaces in the path do no harm.
    QCOMPARE(xxhHex(xxh, message, 65536 + 1), line.mid(line.lastIndexOf(' ') + 1));
}

QTEST_APPLESS_MAIN(TestXxHashEngine)
#include "tst_xxhashengine.moc"

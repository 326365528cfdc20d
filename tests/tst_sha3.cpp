/*
 * Runs the SHA-3 kinds through the digest engine and compares the hex results with fixed examples,
 * with a reused engine and with what the openssl program prints. A bit count is the key
 * throughout: it becomes a tag, the tag a kind, and the kind sets up the engine. The hashing tests
 * share one helper that can cut the message into pieces, so they also check that the digest
 * doesn't depend on how the input is split.
 */
#include "digest.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

// The bytes depend on the length alone, so a failing row fails the same way each time, and a
// shorter message is a prefix of a longer one.
QByteArray messageBytes(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    std::uint32_t s = 0x2545f491u;
    for (qsizetype i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of
        // such a generator repeat after short periods.
        s = s * 1664525u + 1013904223u;
        bytes[i] = char(s >> 24);
    }
    return bytes;
}

DigestKind sha3Kind(int bits) {
    const auto kind = digestKindOfTag("SHA3-" + std::to_string(bits));
    // An unknown tag gives the MD5 kind, so a missing SHA-3 kind shows up as a digest mismatch
    // instead of a read from an empty optional.
    return kind ? *kind : Md5Kind;
}

// Through the engine the table names for the kind, as a run hashes a file.
QByteArray sha3Hex(int bits, const QByteArray &message, qsizetype piece = 0) {
    DigestEngine engine(sha3Kind(bits));
    if (piece == 0)
        piece = std::max<qsizetype>(message.size(), 1);
    // The last piece may be short: 3145728 bytes in pieces of 4099 make 767 full updates and one
    // of 1795. An empty message gets no update, so finish follows construction directly.
    for (qsizetype at = 0; at < message.size(); at += piece)
        engine.update(reinterpret_cast<const unsigned char *>(message.constData()) + at,
                      std::size_t(std::min(piece, message.size() - at)));
    // Room for the longest kind, SHA3-512; the kind's own length decides how much of it is
    // returned.
    unsigned char digest[64];
    engine.finish(digest);
    return QByteArray(reinterpret_cast<const char *>(digest), engine.kind().bytes).toHex();
}

} // namespace

class TestSha3 : public QObject {
    Q_OBJECT

private slots:
    void fips202Examples_data();
    void fips202Examples();
    void kinds_data();
    void kinds();
    void reuse();
    void matchesOpenssl_data();
    void matchesOpenssl();
};

void TestSha3::fips202Examples_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("224 abc") << 224 << QByteArray("abc")
                             << QByteArray(
                                    "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf");
    QTest::newRow("256 abc") << 256 << QByteArray("abc")
                             << QByteArray("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24"
                                           "511431532");
    QTest::newRow("256 empty") << 256 << QByteArray()
                               << QByteArray(
                                      "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a"
                                      "4b80f8434a");
    QTest::newRow("384 abc") << 384 << QByteArray("abc")
                             << QByteArray("ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf"
                                           "0e49be4b298d88cea927ac7f539f1edf228376d25");
    QTest::newRow("512 abc") << 512 << QByteArray("abc")
                             << QByteArray(
                                    "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0"
                                    "240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a"
                                    "56592f8274eec53f0");
}

void TestSha3::fips202Examples() {
    QFETCH(int, bits);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(sha3Hex(bits, message), digest);
    // Fed one byte at a time, "abc" takes three updates and must still give the same digest.
    QCOMPARE(sha3Hex(bits, message, 1), digest);
}

void TestSha3::kinds_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("tag");
    for (int bits : {224, 256, 384, 512}) {
        QTest::addRow("SHA3-%d", bits) << bits << QStringLiteral("SHA3-%1").arg(bits);
        QTest::addRow("sha3-%d", bits) << bits << QStringLiteral("sha3-%1").arg(bits);
    }
}

void TestSha3::kinds() {
    // The tags rhash --bsd and openssl write name the kinds, in any case,
    // each its own algorithm and length.
    QFETCH(int, bits);
    QFETCH(QString, tag);
    const auto kind = digestKindOfTag(tag.toStdString());
    // Ends the test here when the tag is unknown, before the optional is dereferenced below.
    QVERIFY(kind);
    QCOMPARE(int(kind->bytes) * 8, bits);
    QCOMPARE(QString::fromStdString(digestName(*kind)), QStringLiteral("SHA3-%1").arg(bits));
    QCOMPARE(QString::fromStdString(digestTag(*kind)), QStringLiteral("SHA3-%1").arg(bits));
}

void TestSha3::reuse() {
    // One engine for several messages and kinds, as a file list uses it.
    DigestEngine engine(sha3Kind(512));
    unsigned char digest[64];
    engine.update(reinterpret_cast<const unsigned char *>("x"), 1);
    engine.finish(digest);
    // Anything left over from "x" or from the 512-bit kind would change the next digest. The
    // buffer still holds 64 older bytes, hence only the first 32 are compared.
    engine.begin(sha3Kind(256));
    engine.update(reinterpret_cast<const unsigned char *>("abc"), 3);
    engine.finish(digest);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 32).toHex(), sha3Hex(256, "abc"));
}

// 71 is one byte short of the smallest rate, 136 fills a SHA3-256 block exactly, and 145 is one
// past the largest rate.
void TestSha3::matchesOpenssl_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<qsizetype>("length");
    // Around the rates (144, 136, 104, 72 bytes) and a file of megabytes.
    for (int bits : {224, 256, 384, 512})
        for (qsizetype length : {qsizetype(71), qsizetype(136), qsizetype(145), qsizetype(3 << 20)})
            QTest::addRow("%d, %lld bytes", bits, qlonglong(length)) << bits << length;
}

void TestSha3::matchesOpenssl() {
    QFETCH(int, bits);
    QFETCH(qsizetype, length);
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is not installed (scripts/install-deps.sh test)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray message = messageBytes(length);
    QFile file(folder.filePath(QStringLiteral("m")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(message), length);
    // Closing flushes the buffered bytes, so openssl reads the complete message.
    file.close();
    QProcess tool;
    tool.start(openssl, {QStringLiteral("dgst"), QStringLiteral("-sha3-%1").arg(bits),
                         QStringLiteral("-r"), file.fileName()});
    QVERIFY(tool.waitForFinished(60000));
    const QByteArray line = tool.readAllStandardOutput();
    // With -r the digest comes first on the line, up to the first space. 4099 is no multiple of
    // any of the four rates, so pieces straddle block boundaries.
    QCOMPARE(sha3Hex(bits, message, 4096 + 3), line.left(line.indexOf(' ')));
}

// No application object is needed: waitForFinished blocks without an event loop.
QTEST_APPLESS_MAIN(TestSha3)
#include "tst_sha3.moc"

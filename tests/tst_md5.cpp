/*
 * Checks the MD5 routines in three ways: against fixed digests, by feeding the same message whole
 * and in pieces, and against the md5sum program. The helpers take a message through MD5Init,
 * MD5Update and MD5Final, in that order, and return the digest as upper-case hex, so results
 * compare as plain byte strings. The data slots fill tables of rows, and the test slots of the
 * same name fetch one row per run. Later tests cover message bytes at odd offsets, bit counts past
 * 32 bits, the wiping of the context, and several streams advanced together through
 * MD5UpdateMulti.
 */
#include "md5.h"
#include "md5multi.h"
#include "testutil.h"

#include <QProcess>
#include <QTest>

#include <cstring>
#include <vector>

namespace {

QByteArray hexOf(const QByteArray &message) {
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const unsigned char *>(message.constData()),
              static_cast<std::uint32_t>(message.size()));
    unsigned char digest[16];
    MD5Final(digest, context);
    return QByteArray::fromStdString(DigestToHex(digest));
}

// Feeds the message in pieces of `piece` bytes.
QByteArray hexOfPieces(const QByteArray &message, int piece) {
    TMD5Context context;
    MD5Init(context);
    // An empty message skips the loop, so MD5Final then follows MD5Init directly. The piece must
    // be positive or the position would not advance. With 129 bytes and pieces of 64 the calls get
    // 64, 64 and 1 bytes.
    for (qsizetype at = 0; at < message.size(); at += piece) {
        const auto n = std::min<qsizetype>(piece, message.size() - at);
        MD5Update(context, reinterpret_cast<const unsigned char *>(message.constData() + at),
                  static_cast<std::uint32_t>(n));
    }
    unsigned char digest[16];
    MD5Final(digest, context);
    return QByteArray::fromStdString(DigestToHex(digest));
}

// The product alone repeats after 256 bytes, since 256 * 131 is a multiple of 256. The shifted
// term breaks that: byte 0 is 0 but byte 256 is 2, so nearby blocks differ and a block read from
// the wrong place changes the digest.
QByteArray patterned(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + (i >> 7)) & 0xff);
    return bytes;
}

// The digest of a byte string from coreutils md5sum, an independent source.
QByteArray md5sumOfZeros(qint64 count) {
    QProcess process;
    process.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | md5sum").arg(count)});
    // A timeout, a failed start or a non-zero exit gives an empty array. Callers must check for 32
    // characters before they compare.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    // md5sum prints 32 lower-case hex digits and then a file name. The digits are cut off and
    // raised to the upper case that DigestToHex produces.
    return process.readAllStandardOutput().left(32).toUpper();
}

} // namespace

class TestMd5 : public QObject {
    Q_OBJECT
private slots:
    void rfcSuite_data();
    void rfcSuite();
    void pieces_data();
    void pieces();
    void pendingAtFinal_data();
    void pendingAtFinal();
    void manyBlocks_data();
    void manyBlocks();
    void longerThan2To29Bytes();
    void finalWipesContext();
    void digestToHex();
    void interleaved_data();
    void interleaved();
};

void TestMd5::rfcSuite_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QByteArray() << QByteArray("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0CC175B9C0F1B6A831C399E269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983CD24FB0D6963F7D28E17F72");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("F96B697D7CB7938D525A2F31AAF161D0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("C3FCD3D76192E4007DFB496CCA67E13B");
    // These 62 bytes leave no room in their block for the 0x80 byte and the 8-byte length (62 + 1
    // + 8 = 71), so padding runs into a second block.
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("D174AB98D277D9F5A5611C2C9F419D9F");
    QTest::newRow("digits") << QByteArray("1234567890123456789012345678901234567890"
                                          "1234567890123456789012345678901234567890")
                            << QByteArray("57EDF4A22BE3C955AC49DA2E2107B67A");
}

void TestMd5::rfcSuite() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, hex);
    QCOMPARE(hexOf(message), hex);
}

void TestMd5::pieces_data() {
    // Pieces of 63 and 65 bytes make the fill level of the pending block drift from call to call,
    // while 64 keeps it at zero. A piece of 4096 splits just the longest message, into 4096 and 1.
    QTest::addColumn<int>("piece");
    for (int piece : {1, 63, 64, 65, 4096})
        QTest::newRow(qPrintable(QString::number(piece))) << piece;
}

void TestMd5::pieces() {
    QFETCH(int, piece);
    // Lengths around block boundaries, so that head, whole blocks and tail all occur.
    for (int size : {0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 1000, 4097}) {
        const QByteArray message = patterned(size);
        // This shows that splitting does not change the result; that the result itself is right
        // rests on the tests with known digests.
        QCOMPARE(hexOfPieces(message, piece), hexOf(message));
    }
}

void TestMd5::pendingAtFinal_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("hex"); // from md5sum
    // 55 bytes waiting: padding is 0x80 alone; 56: a whole extra block; 63: 57 bytes of padding.
    QTest::newRow("55") << 55 << QByteArray("EF1772B6DFF9A122358552954AD0DF65");
    QTest::newRow("56") << 56 << QByteArray("3B0C8AC703F828B04C6C197006D17218");
    QTest::newRow("63") << 63 << QByteArray("B06521F39153D618550606BE297466D5");
    // 119 bytes are one whole block plus 55 pending, so the tail is padded after the state has
    // already been through a block.
    QTest::newRow("64+55") << 119 << QByteArray("8A7BD0732ED6A28CE75F6DABC90E1613");
}

void TestMd5::pendingAtFinal() {
    QFETCH(int, size);
    QFETCH(QByteArray, hex);
    QCOMPARE(hexOf(QByteArray(size, 'a')), hex);
}

void TestMd5::manyBlocks_data() {
    QTest::addColumn<int>("offset");
    // Whole blocks run straight from the caller's bytes, whatever their alignment.
    for (int offset : {0, 1, 3})
        QTest::newRow(qPrintable(QStringLiteral("offset %1").arg(offset))) << offset;
}

void TestMd5::manyBlocks() {
    QFETCH(int, offset);
    // Varied bytes over many consecutive blocks: every message word of every
    // step must be read from the right place, block after block.
    const QByteArray message = patterned((1 << 20) + 17);
    const QByteArray expected = md5sumOfBytes(message).toUpper().toLatin1();
    QVERIFY2(expected.size() == 32, "md5sum is needed as the independent source");

    // The filler bytes are skipped again when the pointer is passed, so the message is unchanged
    // and just its start address moves. The same expected digest therefore holds for each offset.
    const QByteArray shifted = QByteArray(offset, '\0') + message;
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const unsigned char *>(shifted.constData()) + offset,
              static_cast<std::uint32_t>(message.size()));
    unsigned char digest[16];
    MD5Final(digest, context);
    QCOMPARE(QByteArray::fromStdString(DigestToHex(digest)), expected);
    // 1000 is 15 * 64 + 40, so blocks also have to be completed from bytes left by the previous
    // call.
    QCOMPARE(hexOfPieces(message, 1000), expected);
}

void TestMd5::longerThan2To29Bytes() {
    // Over 2^29 bytes the bit count no longer fits in Count[0]: one call
    // exercises the inputLen >> 29 term, pieces exercise the carry.
    const qint64 size = (qint64(1) << 29) + 100;
    const QByteArray expected = md5sumOfZeros(size);
    QVERIFY2(expected.size() == 32, "md5sum is needed as the independent source");

    std::vector<unsigned char> zeros(static_cast<std::size_t>(size), 0);
    TMD5Context context;
    unsigned char digest[16];

    MD5Init(context);
    MD5Update(context, zeros.data(), static_cast<std::uint32_t>(size));
    MD5Final(digest, context);
    QCOMPARE(QByteArray::fromStdString(DigestToHex(digest)), expected);

    MD5Init(context);
    // A piece is 8000024 bits, far below 2^32, so the high word can become 1 only through the
    // carry. As 1000003 is 15625 * 64 + 3, successive calls start 3 bytes further into a block.
    constexpr std::uint32_t piece = 1000003; // odd, so blocks straddle calls
    for (qint64 at = 0; at < size; at += piece)
        MD5Update(context, zeros.data() + at,
                  static_cast<std::uint32_t>(std::min<qint64>(piece, size - at)));
    MD5Final(digest, context);
    QCOMPARE(QByteArray::fromStdString(DigestToHex(digest)), expected);
}

void TestMd5::finalWipesContext() {
    TMD5Context context;
    MD5Init(context);
    const QByteArray message = patterned(100); // leaves 36 bytes in Buffer
    MD5Update(context, reinterpret_cast<const unsigned char *>(message.constData()), 100);
    unsigned char digest[16];
    MD5Final(digest, context);
    // The object is read as raw bytes, so a remnant in any field, buffered message bytes included,
    // fails the test.
    const auto *bytes = reinterpret_cast<const unsigned char *>(&context);
    for (std::size_t i = 0; i < sizeof context; ++i)
        QCOMPARE(int(bytes[i]), 0);
}

void TestMd5::digestToHex() {
    unsigned char digest[16] = {};
    QCOMPARE(DigestToHex(digest), std::string(32, '0'));
    // 10 must come out as "0A", which checks both the leading zero and the upper case. Byte 15
    // fills characters 30 and 31, the last two.
    digest[0] = 10;
    digest[15] = 0xff;
    QCOMPARE(DigestToHex(digest),
             std::string("0A000000000000000000000000000000").replace(30, 2, "FF"));
}

// Messages of a group differ in length and bytes; each is fed in pieces of
// its own size, so heads, whole blocks and tails fall at different places.
void TestMd5::interleaved_data() {
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("piece");
    // A group may hold at most MD5MultiMax messages, because the test's arrays have that size.
    // Zero lengths put streams in the group that have nothing to hash from the start.
    const QList<QList<int>> groups = {{55, 56},
                                      {55, 56, 63},
                                      {63, 64, 65, 0},
                                      {119, 120, 127, 128},
                                      {129, 191, 192, 1},
                                      {64 * 40 + 55, 64 * 40 + 56, 64 * 3},
                                      {100000, 4096, 4095, 65},
                                      {70000, 130000},
                                      {0, 0, 64},
                                      {64 * 1024 + 56, 64 * 1024 - 1, 64 * 1024 + 64}};
    for (const QList<int> &lengths : groups)
        for (int piece : {1, 13, 64, 4096, 1 << 30}) {
            QStringList name;
            for (int length : lengths)
                name << QString::number(length);
            QTest::addRow("%s by %d", qPrintable(name.join(QLatin1Char(','))), piece)
                << lengths << piece;
        }
}

void TestMd5::interleaved() {
    QFETCH(QList<int>, lengths);
    QFETCH(int, piece);
    const int count = int(lengths.size());
    QList<QByteArray> messages;
    QList<TMD5Context> contexts(count);
    for (int i = 0; i < count; ++i) {
        QByteArray message = patterned(lengths[i]);
        // Each stream gets its own mask, cut to the low byte: 0x5a, 0xb4, 0x0e, 0x68. Equal
        // positions then hold different bytes, so mixing up two streams shows in the digests.
        for (char &c : message)
            c = static_cast<char>(c ^ (0x5a * (i + 1)));
        messages << message;
        MD5Init(contexts[i]);
    }

    std::vector<qsizetype> at(count, 0);
    // The body runs at least once. It goes on until the longest-running stream is used up, and
    // streams that ended earlier stay in the group with size 0, which must leave their contexts
    // unchanged.
    for (bool more = true; more;) {
        more = false;
        TMD5Context *group[MD5MultiMax];
        const unsigned char *inputs[MD5MultiMax];
        std::size_t sizes[MD5MultiMax];
        for (int i = 0; i < count; ++i) {
            // The extra 7 bytes per stream put the streams out of step: for a piece of 64 they get
            // 64, 71, 78 and 85 bytes. A piece of 1 << 30 hands over whole messages in one call.
            const qsizetype size =
                std::min<qsizetype>(qsizetype(piece) + 7 * i, messages[i].size() - at[i]);
            group[i] = &contexts[i];
            inputs[i] = reinterpret_cast<const unsigned char *>(messages[i].constData() + at[i]);
            sizes[i] = std::size_t(size);
            at[i] += size;
            more = more || at[i] < messages[i].size();
        }
        MD5UpdateMulti(group, inputs, sizes, count);
    }

    for (int i = 0; i < count; ++i) {
        unsigned char digest[16];
        MD5Final(digest, contexts[i]);
        const QString expected = md5sumOfBytes(messages[i]);
        QVERIFY2(expected.size() == 32, "md5sum is needed as the independent source");
        QCOMPARE(QByteArray::fromStdString(DigestToHex(digest)), expected.toUpper().toLatin1());
    }
}

// No application object is created, so there is no event loop; md5sumOfZeros manages without one
// by blocking in waitForFinished.
QTEST_APPLESS_MAIN(TestMd5)
#include "tst_md5.moc"

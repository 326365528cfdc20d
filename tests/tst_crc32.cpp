#include "crc32.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

Q_DECLARE_METATYPE(Crc32Variant)

namespace {

const Crc32Variant allVariants[] = {Crc32Variant::Table, Crc32Variant::Pclmul,
                                    Crc32Variant::Vpclmul};

QByteArray messageBytes(qsizetype length, std::uint32_t seed = 1) {
    QByteArray bytes(length, Qt::Uninitialized);
    std::uint32_t s = 0x9e3779b9u * seed;
    for (qsizetype i = 0; i < length; ++i) {
        s = s * 1664525u + 1013904223u;
        bytes[i] = char(s >> 24);
    }
    return bytes;
}

// The CRC a bit at a time, straight from the polynomial: shares no table and
// no folding constant with the engine.
std::uint32_t bitwiseCrc(const QByteArray &bytes) {
    std::uint32_t r = 0xffffffffu;
    for (char c : bytes) {
        r ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
    }
    return ~r;
}

std::uint32_t crcOf(const QByteArray &bytes, Crc32Variant variant) {
    return crc32Update(0, bytes.constData(), std::size_t(bytes.size()), variant);
}

QByteArray hex8(std::uint32_t crc) {
    return QByteArray::number(crc, 16).rightJustified(8, '0');
}

} // namespace

class TestCrc32 : public QObject {
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void variantsAgree_data();
    void variantsAgree();
    void piecesChain();
    void digestBytes();
    void matchesTools_data();
    void matchesTools();
};

void TestCrc32::knownValues_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<quint32>("crc");
    QTest::newRow("empty") << QByteArray() << quint32(0);
    QTest::newRow("a") << QByteArray("a") << quint32(0xe8b7be43);
    // The check value of CRC-32/ISO-HDLC in every catalogue.
    QTest::newRow("123456789") << QByteArray("123456789") << quint32(0xcbf43926);
    QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                         << quint32(0x414fa339);
}

void TestCrc32::knownValues() {
    QFETCH(QByteArray, message);
    QFETCH(quint32, crc);
    for (Crc32Variant variant : allVariants)
        QCOMPARE(crcOf(message, variant), crc);
}

void TestCrc32::variantsAgree_data() {
    QTest::addColumn<Crc32Variant>("variant");
    for (Crc32Variant variant : allVariants)
        QTest::newRow(crc32VariantName(variant)) << variant;
}

void TestCrc32::variantsAgree() {
    QFETCH(Crc32Variant, variant);
    if (!crc32VariantSupported(variant))
        QSKIP("this processor does not run the variant");
    // Every length up to past the widest fold's 256-byte step twice, and
    // around it at larger sizes; every start within a cache line, so that
    // unaligned loads and each way out of the folding loops are taken.
    const QByteArray pool = messageBytes(70000, 5);
    for (int length = 0; length <= 600; ++length) {
        const QByteArray m = pool.mid(length % 64, length);
        QCOMPARE(hex8(crcOf(m, variant)), hex8(bitwiseCrc(m)));
    }
    for (int length : {1023, 1024, 1025, 4096 + 15, 65536, 65536 + 255, 65536 + 257}) {
        for (int offset : {0, 1, 17, 63}) {
            const QByteArray m = pool.mid(offset, length);
            QCOMPARE(hex8(crcOf(m, variant)), hex8(bitwiseCrc(m)));
        }
    }
}

void TestCrc32::piecesChain() {
    // A CRC carried from one call to the next is the CRC of the whole, in
    // pieces that start the folding over again at odd places.
    const QByteArray message = messageBytes(1 << 20, 9);
    const std::uint32_t whole = bitwiseCrc(message);
    for (Crc32Variant variant : allVariants) {
        for (qsizetype piece :
             {qsizetype(1), qsizetype(17), qsizetype(255), qsizetype(4099), qsizetype(65536)}) {
            Crc32 crc(variant);
            const qsizetype end = piece == 1 ? 4096 : message.size();
            for (qsizetype at = 0; at < end; at += piece)
                crc.update(message.constData() + at, std::size_t(std::min(piece, end - at)));
            QCOMPARE(hex8(crc.value()), hex8(piece == 1 ? bitwiseCrc(message.left(4096)) : whole));
        }
    }
}

void TestCrc32::digestBytes() {
    // The eight digits a .sfv line carries: the value, most significant first.
    Crc32 crc;
    crc.update("123456789", 9);
    unsigned char digest[4];
    crc.finish(digest);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 4).toHex(), QByteArray("cbf43926"));
}

void TestCrc32::matchesTools_data() {
    QTest::addColumn<qsizetype>("length");
    for (qsizetype length :
         {qsizetype(0), qsizetype(5), qsizetype(300), qsizetype(64 * 1024 + 3), qsizetype(9 << 20)})
        QTest::addRow("%lld bytes", qlonglong(length)) << length;
}

void TestCrc32::matchesTools() {
    QFETCH(qsizetype, length);
    const QString rhash = QStandardPaths::findExecutable(QStringLiteral("rhash"));
    const QString cksfv = QStandardPaths::findExecutable(QStringLiteral("cksfv"));
    if (rhash.isEmpty() || cksfv.isEmpty())
        QSKIP("rhash or cksfv is not installed (scripts/install-deps.sh test)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray message = messageBytes(length, 13);
    QFile file(folder.filePath(QStringLiteral("file name.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(message), length);
    file.close();
    const QByteArray ours = hex8(crcOf(message, bestCrc32Variant()));

    QProcess tool;
    tool.start(rhash, {QStringLiteral("--crc32"), QStringLiteral("--printf=%c"), file.fileName()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.readAllStandardOutput().trimmed().toLower(), ours);
    // cksfv writes an .sfv line: "name CRC", after its ';' comments.
    tool.setWorkingDirectory(folder.path());
    tool.start(cksfv, {QStringLiteral("-b"), QStringLiteral("file name.bin")});
    QVERIFY(tool.waitForFinished(60000));
    const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
    QByteArray line;
    for (const QByteArray &l : lines)
        if (!l.isEmpty() && !l.startsWith(';'))
            line = l;
    QCOMPARE(line.toLower(), "file name.bin " + ours);
}

QTEST_APPLESS_MAIN(TestCrc32)
#include "tst_crc32.moc"

// The one-stream engines of every kind against the published examples and
// against coreutils and openssl, which are independent of our code.
#include "digest.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <string>

using namespace Qt::StringLiterals;

// Lets the data tables carry a DigestKind to QFETCH.
Q_DECLARE_METATYPE(DigestKind)

namespace {

// The length is passed along with the pointer because messages may hold zero bytes: those from
// patterned() begin with one. For an empty QByteArray, constData() still gives a valid pointer,
// with length 0.
QByteArray hexOf(DigestKind kind, const QByteArray &bytes) {
    return QByteArray::fromStdString(digestHexOf(kind, bytes.constData(), size_t(bytes.size())));
}

// Fills a message that is the same on every run. A byte depends on its index alone, so a shorter
// message is the beginning of a longer one, and a file written in one place can be rebuilt in
// another.
QByteArray patterned(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The factor 131 is odd, so the low byte takes all 256 values before it repeats, and i >> 7
    // shifts the pattern every 128 bytes: index 0 gives 0, index 128 gives 129. Neighbouring
    // blocks therefore differ, and an engine that swaps or repeats one is noticed. The product
    // stays within an int up to about 16 million bytes.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + (i >> 7)) & 0xff);
    return bytes;
}

// The tool's digests of every file given, in order (the first field of
// each line).
QList<QByteArray> toolDigests(const QString &program, const QStringList &arguments,
                              const QString &folder) {
    // The tool runs inside the folder, so the arguments can be bare file names and the command
    // line stays short.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A tool that does not start, takes over two minutes or reports an error gives an empty list,
    // which the caller has to tell from a result by its size.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    QList<QByteArray> digests;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // The output ends with a newline, so the last piece of the split is empty and must not
        // count as a digest.
        if (!line.isEmpty())
            digests.append(line.left(line.indexOf(' ')));
    }
    return digests;
}

// The kind at its full length: for BLAKE2b that is 64 bytes, and shorter ones come from
// DigestKind::blake2b().
DigestKind kindOf(DigestAlgorithm algorithm) {
    return DigestKind::of(algorithm);
}

} // namespace

// Besides the outside references, the engines are checked against themselves: one call against
// many pieces, a fresh engine against a reused one, and the table of algorithms against its names,
// tags and lengths.
class TestDigest : public QObject {
    Q_OBJECT
private slots:
    void everyRowHasItsEngines();
    void publishedExamples_data();
    void publishedExamples();
    void piecesGiveTheSameDigest_data();
    void piecesGiveTheSameDigest();
    void lengthsAgainstCoreutils_data();
    void lengthsAgainstCoreutils();
    void lengthsAgainstOpenssl_data();
    void lengthsAgainstOpenssl();
    void tags_data();
    void tags();
    void names();
    void engineReusedAcrossKinds();
    void everyRowOfTheTable();
};

void TestDigest::everyRowHasItsEngines() {
    // An engine for each row; one for the other lengths exactly where a row
    // has other lengths; libcrypto's where the row names libcrypto's digest.
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        const DigestStreamMakers &makers = streamMakersOf(row.algorithm);
        QVERIFY2(makers.engine != nullptr, row.name.data());
        // Comparing two truth values makes the rule hold both ways: BLAKE2b, with its range of
        // lengths, must have the second maker, and a row with a single length must not.
        QCOMPARE(makers.otherLengthsEngine != nullptr, row.minBytes != row.bytes);
        // The same holds here: a row with an evpName must use makeEvpStream, and a row without one
        // must have another maker.
        QCOMPARE(makers.engine == makeEvpStream, !row.evpName.empty());
    }
}

void TestDigest::publishedExamples_data() {
    QTest::addColumn<DigestKind>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("hex");
    const QByteArray abc = "abc";
    // 56 bytes. With the padding's 0x80 byte and the 8-byte length that makes 65, one more than a
    // 64-byte block, so a second block is needed.
    const QByteArray two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The same edge for 128-byte blocks: 112 bytes, the 0x80 byte and a 16-byte length make 129.
    const QByteArray four = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                            "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    // FIPS 180-4's examples (NIST's example values).
    QTest::newRow("SHA-1 abc") << kindOf(DigestAlgorithm::Sha1) << abc
                               << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("SHA-1 two blocks") << kindOf(DigestAlgorithm::Sha1) << two
                                      << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    QTest::newRow("SHA-224 abc") << kindOf(DigestAlgorithm::Sha224) << abc
                                 << QByteArray(
                                        "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
    QTest::newRow("SHA-256 abc")
        << kindOf(DigestAlgorithm::Sha256) << abc
        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("SHA-256 two blocks")
        << kindOf(DigestAlgorithm::Sha256) << two
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // No message byte at all: the digest comes from the padding block alone.
    QTest::newRow("SHA-256 empty")
        << kindOf(DigestAlgorithm::Sha256) << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("SHA-384 abc") << kindOf(DigestAlgorithm::Sha384) << abc
                                 << QByteArray("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
                                               "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
    QTest::newRow("SHA-384 two blocks")
        << kindOf(DigestAlgorithm::Sha384) << four
        << QByteArray("09330c33f71147e83d192fc782cd1b4753111b173b3b05d2"
                      "2fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039");
    QTest::newRow("SHA-512 abc")
        << kindOf(DigestAlgorithm::Sha512) << abc
        << QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    QTest::newRow("SHA-512 two blocks")
        << kindOf(DigestAlgorithm::Sha512) << four
        << QByteArray("8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                      "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    // RFC 7693, appendix A.
    QTest::newRow("BLAKE2b-512 abc")
        << kindOf(DigestAlgorithm::Blake2b) << abc
        << QByteArray("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                      "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
    // The digest length is part of BLAKE2b's starting state, so this is no cut of the 64-byte
    // digest above: it starts with bddd, the other with ba80.
    QTest::newRow("BLAKE2b-256 abc")
        << *DigestKind::blake2b(32) << abc
        << QByteArray("bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
    // Even an empty message takes one compression in BLAKE2b, of a block of zeros marked as the
    // last.
    QTest::newRow("BLAKE2b-512 empty")
        << kindOf(DigestAlgorithm::Blake2b) << QByteArray()
        << QByteArray("786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
                      "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");
    QTest::newRow("MD5 abc") << Md5Kind << abc << QByteArray("900150983cd24fb0d6963f7d28e17f72");
}

void TestDigest::publishedExamples() {
    QFETCH(DigestKind, kind);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, hex);
    QCOMPARE(hexOf(kind, message), hex);
}

void TestDigest::piecesGiveTheSameDigest_data() {
    QTest::addColumn<DigestKind>("kind");
    QTest::newRow("SHA-256") << kindOf(DigestAlgorithm::Sha256);
    QTest::newRow("SHA-512") << kindOf(DigestAlgorithm::Sha512);
    QTest::newRow("BLAKE2b-512") << kindOf(DigestAlgorithm::Blake2b);
    QTest::newRow("BLAKE2b-160") << *DigestKind::blake2b(20);
    QTest::newRow("MD5") << Md5Kind;
}

void TestDigest::piecesGiveTheSameDigest() {
    QFETCH(DigestKind, kind);
    const QByteArray message = patterned(1000);
    // The digest from a single call is the reference; that it is right is shown by the other
    // tests.
    const QByteArray whole = hexOf(kind, message);
    // Pieces around the 64- and 128-byte blocks, and a full buffer that must
    // wait for more before it is compressed.
    for (const int piece : {1, 63, 64, 65, 127, 128, 129, 500}) {
        // A new engine for each piece size, so that a fault at one size cannot carry over to the
        // next.
        DigestEngine engine(kind);
        for (qsizetype at = 0; at < message.size(); at += piece) {
            // The last piece is whatever remains: pieces of 63 bytes end with one of 55, since 15
            // * 63 = 945, while pieces of 500 come out even.
            const auto n = std::min<qsizetype>(piece, message.size() - at);
            engine.update(reinterpret_cast<const unsigned char *>(message.constData() + at),
                          size_t(n));
        }
        // The buffer has room for the longest digest; only the first kind.bytes bytes of it are
        // turned into hex.
        unsigned char digest[MaxDigestBytes];
        engine.finish(digest);
        QCOMPARE(QByteArray::fromStdString(digestHex(digest, kind.bytes)), whole);
    }
}

void TestDigest::lengthsAgainstCoreutils_data() {
    QTest::addColumn<DigestKind>("kind");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("sha1sum") << kindOf(DigestAlgorithm::Sha1) << u"sha1sum"_s << QStringList();
    QTest::newRow("sha224sum") << kindOf(DigestAlgorithm::Sha224) << u"sha224sum"_s
                               << QStringList();
    QTest::newRow("sha256sum") << kindOf(DigestAlgorithm::Sha256) << u"sha256sum"_s
                               << QStringList();
    QTest::newRow("sha384sum") << kindOf(DigestAlgorithm::Sha384) << u"sha384sum"_s
                               << QStringList();
    QTest::newRow("sha512sum") << kindOf(DigestAlgorithm::Sha512) << u"sha512sum"_s
                               << QStringList();
    QTest::newRow("b2sum") << kindOf(DigestAlgorithm::Blake2b) << u"b2sum"_s << QStringList();
    // b2sum -l counts in bits and blake2b() in bytes, so the values must be multiples of 8. 8 and
    // 504 are the ends of the range below the full length, 1 and 63 bytes.
    for (const int bits : {8, 128, 160, 256, 384, 504})
        QTest::addRow("b2sum -l %d", bits) << *DigestKind::blake2b(bits / 8) << u"b2sum"_s
                                           << QStringList{u"-l"_s, QString::number(bits)};
}

// Every length from 0 to 300 bytes: the padding's edges of both block sizes
// (55/56/63/64 and 111/112/127/128) and a few blocks more.
void TestDigest::lengthsAgainstCoreutils() {
    QFETCH(DigestKind, kind);
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QStringList names;
    for (int length = 0; length <= 300; ++length) {
        // The name is the length itself. Plain digits need no escaping, so the tool's lines start
        // with the digest.
        const QString name = QString::number(length);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and its data written out, when it goes out of scope at the end of
        // each round, before the tool reads it.
        file.write(patterned(length));
        names.append(name);
    }
    // One process hashes all 301 files and prints them in the order of its arguments, so index and
    // length are the same number below.
    const QList<QByteArray> expected = toolDigests(program, options + names, dir.path());
    // This has to come before the at() calls, which need an entry for every length. It is also
    // where a missing tool shows: it fails the test, as the empty list has no 301 entries.
    QCOMPARE(expected.size(), names.size());
    for (int length = 0; length <= 300; ++length)
        QCOMPARE(hexOf(kind, patterned(length)), expected.at(length));
}

void TestDigest::lengthsAgainstOpenssl_data() {
    QTest::addColumn<DigestKind>("kind");
    QTest::addColumn<QString>("option");
    QTest::newRow("sha1") << kindOf(DigestAlgorithm::Sha1) << u"-sha1"_s;
    QTest::newRow("sha256") << kindOf(DigestAlgorithm::Sha256) << u"-sha256"_s;
    QTest::newRow("sha512") << kindOf(DigestAlgorithm::Sha512) << u"-sha512"_s;
    QTest::newRow("blake2b512") << kindOf(DigestAlgorithm::Blake2b) << u"-blake2b512"_s;
}

// The openssl tool over a few larger messages, fed to us in odd pieces.
void TestDigest::lengthsAgainstOpenssl() {
    QFETCH(DigestKind, kind);
    QFETCH(QString, option);
    QTemporaryDir dir;
    QStringList names;
    // The values below 1 << 20 include one just past 64 KiB, and 1 << 20 is one MiB; all are well
    // beyond the 300 bytes of the coreutils test.
    const QList<int> lengths{1000, 4096, 65537, 1 << 20};
    for (const int length : lengths) {
        const QString name = QString::number(length);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(patterned(length));
        names.append(name);
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // With -r openssl prints the digest first and the name after a space, as coreutils does.
    process.start(u"openssl"_s, QStringList{u"dgst"_s, u"-r"_s, option} + names);
    QVERIFY(process.waitForFinished(60000));
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        const QByteArray message = patterned(lengths.at(i));
        DigestEngine engine(kind);
        // 999 is no multiple of 64 or 128, so the pieces keep crossing block edges at changing
        // places. 1000 bytes arrive as 999 and 1, 4096 as four pieces and a rest of 100.
        for (qsizetype at = 0; at < message.size(); at += 999)
            engine.update(reinterpret_cast<const unsigned char *>(message.constData() + at),
                          size_t(std::min<qsizetype>(999, message.size() - at)));
        unsigned char digest[MaxDigestBytes];
        engine.finish(digest);
        // value() gives an empty array for a line that is not there, so a failed or short run of
        // openssl ends in a mismatch here and not in an index out of range.
        QCOMPARE(QByteArray::fromStdString(digestHex(digest, kind.bytes)),
                 lines.value(i).left(lines.value(i).indexOf(' ')));
    }
}

void TestDigest::tags_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("algorithm"); // -1: not a kind hashed here
    QTest::addColumn<int>("bytes");
    QTest::newRow("MD5") << u"MD5"_s << int(DigestAlgorithm::Md5) << 16;
    QTest::newRow("SHA1") << u"SHA1"_s << int(DigestAlgorithm::Sha1) << 20;
    QTest::newRow("SHA224") << u"SHA224"_s << int(DigestAlgorithm::Sha224) << 28;
    // openssl's spelling leads to the same kind as the plain SHA256 of the BSD-style lines.
    QTest::newRow("openssl SHA2-256") << u"SHA2-256"_s << int(DigestAlgorithm::Sha256) << 32;
    QTest::newRow("SHA384") << u"SHA384"_s << int(DigestAlgorithm::Sha384) << 48;
    QTest::newRow("SHA512") << u"SHA512"_s << int(DigestAlgorithm::Sha512) << 64;
    QTest::newRow("BLAKE2b") << u"BLAKE2b"_s << int(DigestAlgorithm::Blake2b) << 64;
    QTest::newRow("openssl BLAKE2B-512") << u"BLAKE2B-512"_s << int(DigestAlgorithm::Blake2b) << 64;
    // The number after BLAKE2b is in bits: 256 means 32 bytes, and no number means the full 64.
    QTest::newRow("BLAKE2b-256") << u"BLAKE2b-256"_s << int(DigestAlgorithm::Blake2b) << 32;
    QTest::newRow("BLAKE2b-8") << u"BLAKE2b-8"_s << int(DigestAlgorithm::Blake2b) << 1;
    // 12 bits would be one and a half bytes, and the 520 of the next row would be 65 bytes, one
    // over the limit.
    QTest::newRow("BLAKE2b-12: not whole bytes") << u"BLAKE2b-12"_s << -1 << 0;
    QTest::newRow("BLAKE2b-520: too long") << u"BLAKE2b-520"_s << -1 << 0;
    // A leading zero is refused, although 256 alone is a valid length.
    QTest::newRow("BLAKE2b-0256") << u"BLAKE2b-0256"_s << -1 << 0;
    QTest::newRow("SHA3-256") << u"SHA3-256"_s << int(DigestAlgorithm::Sha3_256) << 32;
    // Case does not matter when a tag is read.
    QTest::newRow("sha3-512") << u"sha3-512"_s << int(DigestAlgorithm::Sha3_512) << 64;
    QTest::newRow("BLAKE3") << u"BLAKE3"_s << int(DigestAlgorithm::Blake3) << 32;
    QTest::newRow("CRC32") << u"CRC32"_s << int(DigestAlgorithm::Crc32) << 4;
    QTest::newRow("XXH32") << u"XXH32"_s << int(DigestAlgorithm::Xxh32) << 4;
    QTest::newRow("XXH64") << u"XXH64"_s << int(DigestAlgorithm::Xxh64) << 8;
    QTest::newRow("XXH3") << u"XXH3"_s << int(DigestAlgorithm::Xxh3) << 8;
    QTest::newRow("XXH128") << u"XXH128"_s << int(DigestAlgorithm::Xxh128) << 16;
    QTest::newRow("SM3: not hashed here") << u"SM3"_s << -1 << 0;
    // The table has SHA-3 at more than one length, so the bare name does not settle on a row.
    QTest::newRow("SHA3: no length") << u"SHA3"_s << -1 << 0;
}

void TestDigest::tags() {
    QFETCH(QString, tag);
    QFETCH(int, algorithm);
    QFETCH(int, bytes);
    const std::optional<DigestKind> kind = digestKindOfTag(tag.toStdString());
    // -1 lies below any algorithm in the table, so the sign tells whether a kind is expected.
    QCOMPARE(kind.has_value(), algorithm >= 0);
    // The rows for refused tags end here; kind must not be dereferenced for them.
    if (!kind)
        return;
    QCOMPARE(int(kind->algorithm), algorithm);
    QCOMPARE(int(kind->bytes), bytes);
    // What the tools write reads back as the same kind.
    QCOMPARE(digestKindOfTag(digestTag(*kind)), kind);
}

// digestName() gives the form for reading, with a hyphen as in SHA-256, and digestTag() the form
// the tools write. Both put BLAKE2b's length in bits, but the tag leaves it out at the full 64
// bytes.
void TestDigest::names() {
    QCOMPARE(digestName(Md5Kind), std::string("MD5"));
    QCOMPARE(digestName(kindOf(DigestAlgorithm::Sha256)), std::string("SHA-256"));
    QCOMPARE(digestName(*DigestKind::blake2b(32)), std::string("BLAKE2b-256"));
    QCOMPARE(digestTag(kindOf(DigestAlgorithm::Blake2b)), std::string("BLAKE2b"));
    QCOMPARE(digestTag(*DigestKind::blake2b(48)), std::string("BLAKE2b-384"));
    // The first lengths outside the range of 1 to 64 bytes on either side.
    QVERIFY(!DigestKind::blake2b(0));
    QVERIFY(!DigestKind::blake2b(65));
}

// One engine for a queue of files of several kinds: a message of one kind
// leaves nothing behind for the next.
void TestDigest::engineReusedAcrossKinds() {
    // Made without a kind, so begin() has to come before the first update().
    DigestEngine engine;
    const QByteArray message = patterned(300);
    // The order matters. BLAKE2b-160 stands once after MD5 and once after BLAKE2b at full length,
    // so both a change of algorithm and a change of length alone are covered, and SHA-256 returns
    // at the end after all the others.
    for (const DigestKind kind :
         {kindOf(DigestAlgorithm::Sha256), *DigestKind::blake2b(20), Md5Kind,
          kindOf(DigestAlgorithm::Blake2b), *DigestKind::blake2b(20), kindOf(DigestAlgorithm::Sha1),
          kindOf(DigestAlgorithm::Sha256)}) {
        engine.begin(kind);
        // 100 bytes leave the engine in the middle of a block: with 64-byte blocks one is complete
        // and 36 bytes wait, with BLAKE2b's 128 all 100 wait. begin() must forget both the waiting
        // bytes and the state so far.
        engine.update(reinterpret_cast<const unsigned char *>(message.constData()), 100);
        engine.begin(kind); // a message dropped part-way
        engine.update(reinterpret_cast<const unsigned char *>(message.constData()),
                      size_t(message.size()));
        unsigned char digest[MaxDigestBytes];
        engine.finish(digest);
        // hexOf() hashes the message apart from this engine, so anything left over from the
        // dropped part would show as a difference.
        QCOMPARE(QByteArray::fromStdString(digestHex(digest, kind.bytes)), hexOf(kind, message));
    }
}

// Every row at every length it allows: its engine hashes it, the tag the
// tools write for it reads back as it, and no two rows share a name or tag.
void TestDigest::everyRowOfTheTable() {
    std::set<std::string> names;
    std::set<std::string> tags;
    // At a length of one byte, about one message in 256 gives a digest equal to the first byte of
    // the full one. Changing this message or patterned() can therefore trip the startsWith() check
    // below without any change in an engine.
    const QByteArray message = patterned(1000);
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        // insert() reports false in second when the string is already there, which is how a shared
        // name is found.
        QVERIFY(names.insert(digestName(DigestKind::of(row.algorithm))).second);
        QVERIFY(tags.insert(digestTag(DigestKind::of(row.algorithm))).second);
        // Both neighbours of the allowed range must be refused: for BLAKE2b these are 0 and 65
        // bytes.
        QVERIFY(!DigestKind::withLength(row.algorithm, row.minBytes - 1));
        QVERIFY(!DigestKind::withLength(row.algorithm, row.bytes + 1));
        // A row with a single length goes round once, BLAKE2b 64 times.
        for (int bytes = row.minBytes; bytes <= row.bytes; ++bytes) {
            const std::optional<DigestKind> kind = DigestKind::withLength(row.algorithm, bytes);
            QVERIFY(kind);
            QCOMPARE(digestKindOfTag(digestTag(*kind)), kind);
            const QByteArray hex = hexOf(*kind, message);
            // Two hex digits for each byte, so a digest of 20 bytes has 40.
            QCOMPARE(hex.size(), kind->hexLength());
            // Not a cut of another length: each length is a digest of its own.
            if (bytes < row.bytes)
                QVERIFY(!hexOf(DigestKind::of(row.algorithm), message).startsWith(hex));
        }
    }
}

// No application object is made: the QProcess calls wait in waitForFinished(), which needs no
// event loop.
QTEST_APPLESS_MAIN(TestDigest)
#include "tst_digest.moc"

// SHA-256 over one stream, in both its codes (the SHA instructions where the
// processor has them, and the plain code), against OpenSSL.
#include "sha256.h"

#include <openssl/evp.h>

#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(Sha256Code)

namespace {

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

} // namespace

class TestSha256 : public QObject {
    Q_OBJECT
private slots:
    void standardExamples_data();
    void standardExamples();
    void oneStreamAgainstOpenSsl_data();
    void oneStreamAgainstOpenSsl();
};

void TestSha256::standardExamples_data() {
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

// Both codes against the standard's examples.
void TestSha256::standardExamples() {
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
}

void TestSha256::oneStreamAgainstOpenSsl_data() {
    QTest::addColumn<Sha256Code>("code");
    QTest::newRow(Sha256Context().usesShaInstructions() ? "SHA instructions" : "plain (best here)")
        << Sha256Code::Best;
    // What processors without SHA instructions run, also on one that has them.
    QTest::newRow("plain") << Sha256Code::Plain;
}

// Lengths around the block edges, fed in pieces of every size up to two
// blocks, so that the context's buffer meets every fill.
void TestSha256::oneStreamAgainstOpenSsl() {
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

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"

#include "handoffframe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// version, kind (LE), length (LE); written out byte by byte on purpose.
QByteArray header(int kind, quint32 length) {
    return bytes({1, kind, 0, 0, 0, int(length & 0xff), int((length >> 8) & 0xff),
                  int((length >> 16) & 0xff), int(length >> 24)});
}

} // namespace

class TestHandoffFrame : public QObject {
    Q_OBJECT
private slots:
    void encode();
    void encodeRefuses_data();
    void encodeRefuses();
    void decode_data();
    void decode();
    void stream();
    void reply_data();
    void reply();
};

void TestHandoffFrame::encode() {
    QCOMPARE(encodeHandoffFile(u"/tmp/a b"_s),
             bytes({1, 0, 0, 0, 0, 9, 0, 0, 0}) + "/tmp/a b" + bytes({0}));
    QCOMPARE(encodeHandoffFile(u"/\u00e4"_s),
             bytes({1, 0, 0, 0, 0, 4, 0, 0, 0, '/', 0xc3, 0xa4, 0}));
    QCOMPARE(encodeHandoffActivate(), bytes({1, 1, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(encodeHandoffReply(), bytes({0, 0, 0, 0}));

    // The longest path that fits: 65535 bytes and the zero.
    const QString longest(65535, u'a');
    const QByteArray frame = encodeHandoffFile(longest);
    QCOMPARE(frame.left(9), header(0, 65536));
    QCOMPARE(frame.size(), 9 + 65536);
}

void TestHandoffFrame::encodeRefuses_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("zero inside") << u"/tmp/a\u0000b"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u"x"_s;
    QTest::newRow("one byte too long") << QString(65536, u'a');
    QTest::newRow("too long in UTF-8") << QString(40000, QChar(0xe4));
}

void TestHandoffFrame::encodeRefuses() {
    QFETCH(QString, path);
    QVERIFY(encodeHandoffFile(path).isEmpty());
}

void TestHandoffFrame::decode_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<HandoffStatus>("status");
    // Bytes after which, fed one at a time, the decoder first decides.
    QTest::addColumn<int>("decidedAt");
    QTest::addColumn<HandoffKind>("kind");
    QTest::addColumn<QString>("path");

    const auto frame = HandoffStatus::Frame;
    const auto bad = HandoffStatus::Malformed;
    const auto more = HandoffStatus::NeedMore;
    const auto file = HandoffKind::File;
    const auto activate = HandoffKind::Activate;

    QTest::newRow("empty") << QByteArray() << more << -1 << file << QString();
    QTest::newRow("header in part") << header(0, 5).left(7) << more << -1 << file << QString();
    QTest::newRow("data in part") << header(0, 5) + "/ab" << more << -1 << file << QString();

    QTest::newRow("file") << header(0, 5) + "/a b" + bytes({0}) << frame << 14 << file << u"/a b"_s;
    QTest::newRow("file, UTF-8") << header(0, 7) + "/\xe2\x82\xac.x" + bytes({0}) << frame << 16
                                 << file << u"/\u20ac.x"_s;
    QTest::newRow("file, followed by the next frame")
        << header(0, 3) + "/a" + bytes({0}) + header(1, 0) << frame << 12 << file << u"/a"_s;
    QTest::newRow("activation") << header(1, 0) << frame << 9 << activate << QString();
    QTest::newRow("activation, followed by more")
        << header(1, 0) + header(1, 0) << frame << 9 << activate << QString();
    const QByteArray longest(65535, 'p');
    QTest::newRow("file at the length limit") << header(0, 65536) + longest + bytes({0}) << frame
                                              << 9 + 65536 << file << QString::fromLatin1(longest);

    QTest::newRow("version 0") << bytes({0, 0, 0, 0, 0}) << bad << 1 << file << QString();
    QTest::newRow("version 2") << bytes({2}) + header(0, 3).mid(1) + "/a" + bytes({0}) << bad << 1
                               << file << QString();
    QTest::newRow("kind 2") << bytes({1, 2, 0, 0, 0}) << bad << 5 << file << QString();
    QTest::newRow("kind in high byte") << bytes({1, 0, 0, 0, 1}) << bad << 5 << file << QString();
    QTest::newRow("length over the limit") << header(0, 65537) << bad << 9 << file << QString();
    QTest::newRow("length big-endian")
        << bytes({1, 0, 0, 0, 0, 0, 0, 0, 5}) << bad << 9 << file << QString();
    QTest::newRow("file without data") << header(0, 0) << bad << 9 << file << QString();
    QTest::newRow("file with an empty path")
        << header(0, 1) + bytes({0}) << bad << 9 << file << QString();
    QTest::newRow("file without its final zero")
        << header(0, 3) + "/ab" << bad << 12 << file << QString();
    QTest::newRow("file with a zero inside")
        << header(0, 4) + "/a" + bytes({0, 0}) << bad << 13 << file << QString();
    QTest::newRow("file, invalid UTF-8")
        << header(0, 4) + "/\xc3(" + bytes({0}) << bad << 13 << file << QString();
    QTest::newRow("file, overlong UTF-8")
        << header(0, 4) + "\xc0\xaf" + "a" + bytes({0}) << bad << 13 << file << QString();
    QTest::newRow("file, encoded surrogate")
        << header(0, 4) + "\xed\xa0\x80" + bytes({0}) << bad << 13 << file << QString();
    QTest::newRow("activation with data")
        << header(1, 1) + bytes({0}) << bad << 9 << file << QString();
}

// Fed one byte at a time, as a slow peer would send it, the decoder waits
// until it can decide, then decides as it does for the whole buffer.
void TestHandoffFrame::decode() {
    QFETCH(QByteArray, buffer);
    QFETCH(HandoffStatus, status);
    QFETCH(int, decidedAt);
    QFETCH(HandoffKind, kind);
    QFETCH(QString, path);

    const qsizetype undecided = decidedAt < 0 ? buffer.size() : decidedAt - 1;
    for (qsizetype n = 0; n <= undecided; ++n) {
        const HandoffDecoded partial = decodeHandoffFrame(QByteArrayView(buffer).first(n));
        QVERIFY2(partial.status == HandoffStatus::NeedMore, qPrintable(QString::number(n)));
    }

    const HandoffDecoded result = decodeHandoffFrame(buffer);
    QCOMPARE(result.status, status);
    if (decidedAt > 0)
        QCOMPARE(decodeHandoffFrame(QByteArrayView(buffer).first(decidedAt)).status, status);
    if (status == HandoffStatus::Malformed)
        QVERIFY(!result.error.isEmpty());
    if (status != HandoffStatus::Frame)
        return;
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.path, path);
    QCOMPARE(result.used, decidedAt);
    const QByteArray again =
        kind == HandoffKind::File ? encodeHandoffFile(path) : encodeHandoffActivate();
    QCOMPARE(again, buffer.left(result.used));
}

// Several frames through one growing buffer, one byte at a time.
void TestHandoffFrame::stream() {
    const QStringList paths = {u"/home/u/a.bin"_s, QString(), u"rel/\u00fc\u00df.txt"_s, u"/x"_s};
    QByteArray sent;
    for (const QString &path : paths)
        sent += path.isEmpty() ? encodeHandoffActivate() : encodeHandoffFile(path);

    QByteArray buffer;
    QStringList received;
    for (const char c : std::as_const(sent)) {
        buffer.append(c);
        for (;;) {
            const HandoffDecoded decoded = decodeHandoffFrame(buffer);
            QVERIFY(decoded.status != HandoffStatus::Malformed);
            if (decoded.status == HandoffStatus::NeedMore)
                break;
            received.append(decoded.kind == HandoffKind::File ? decoded.path : QString());
            buffer.remove(0, decoded.used);
        }
    }
    QCOMPARE(received, paths);
    QVERIFY(buffer.isEmpty());
}

void TestHandoffFrame::reply_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<HandoffStatus>("status");
    QTest::newRow("nothing yet") << QByteArray() << HandoffStatus::NeedMore;
    QTest::newRow("part") << bytes({0, 0, 0}) << HandoffStatus::NeedMore;
    QTest::newRow("zero") << bytes({0, 0, 0, 0}) << HandoffStatus::Frame;
    QTest::newRow("not zero") << bytes({0, 0, 0, 1}) << HandoffStatus::Malformed;
    QTest::newRow("garbage at once") << bytes({7}) << HandoffStatus::Malformed;
}

void TestHandoffFrame::reply() {
    QFETCH(QByteArray, buffer);
    QFETCH(HandoffStatus, status);
    QCOMPARE(decodeHandoffReply(buffer), status);
}

QTEST_GUILESS_MAIN(TestHandoffFrame)
#include "tst_handoffframe.moc"

/*
 * Pins down, byte by byte, the frames that hand a file, a list or a bare activation to another
 * process, and the short reply to them. The encoders are checked against bytes spelled out by
 * hand, and the decoder is fed growing prefixes as well as whole buffers, so both the verdict and
 * the moment it falls are fixed. Accepted frames are encoded again and must give the bytes they
 * came from. Paths are treated as raw bytes throughout, never as text. The last test holds a
 * second encoder, built on std::string, to the same output.
 */
#include "desktop/handoffframe.h"
#include "handoffwire.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes ints so that values above 127, such as 0xc3, can stand in a braced list without a
// narrowing error where char is signed.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// version, kind (LE), length (LE); written out byte by byte on purpose.
QByteArray header(int kind, quint32 length) {
    // Only the low byte of the kind is filled, so a kind above 255 has to be spelled out by hand.
    // The length goes lowest byte first: 65536 becomes 0, 0, 1, 0.
    return bytes({1, kind, 0, 0, 0, int(length & 0xff), int((length >> 8) & 0xff),
                  int((length >> 16) & 0xff), int(length >> 24)});
}

// Builds a frame from a kind and a path alone. The two kinds that carry a folder get the fixed
// "/f" and no names, so a caller that compares whole frames of those kinds must expect exactly
// that. Activate ignores the path and leaves the switch for the return below it.
QByteArray encodeFor(HandoffKind kind, QByteArrayView path) {
    switch (kind) {
    case HandoffKind::File:
        return encodeHandoffFile(path);
    case HandoffKind::List:
        return encodeHandoffList(path);
    case HandoffKind::ListInFolder:
        return encodeHandoffListInFolder(path, "/f");
    case HandoffKind::ListFromLaunch:
        return encodeHandoffListFromLaunch(path, "/f", {});
    case HandoffKind::Activate:
        break;
    }
    return encodeHandoffActivate();
}

} // namespace

// Qt Test runs the private slots as tests, and takes a slot named x_data() as the table of rows
// for x(). The two names must therefore be changed together, and each QFETCH must match a column
// in name and type.
class TestHandoffFrame : public QObject {
    Q_OBJECT
private slots:
    void encode();
    void encodeRefuses_data();
    void encodeRefuses();
    void decode_data();
    void decode();
    void listInFolder_data();
    void listInFolder();
    void listFromLaunch_data();
    void listFromLaunch();
    void listFromLaunchFits();
    void stream();
    void reply_data();
    void reply();
    void plainEncoderAgrees_data();
    void plainEncoderAgrees();
};

void TestHandoffFrame::encode() {
    // The length counts the closing zero: eight path bytes and one zero make 9.
    QCOMPARE(encodeHandoffFile("/tmp/a b"),
             bytes({1, 0, 0, 0, 0, 9, 0, 0, 0}) + "/tmp/a b" + bytes({0}));
    QCOMPARE(encodeHandoffFile("/\xc3\xa4"),
             bytes({1, 0, 0, 0, 0, 4, 0, 0, 0, '/', 0xc3, 0xa4, 0}));
    // A name that is not UTF-8 travels as the system's bytes.
    QCOMPARE(encodeHandoffFile("caf\xe9.txt"),
             bytes({1, 0, 0, 0, 0, 9, 0, 0, 0}) + "caf\xe9.txt" + bytes({0}));
    QCOMPARE(encodeHandoffList("/l/\xff.md5"),
             bytes({1, 2, 0, 0, 0, 9, 0, 0, 0}) + "/l/\xff.md5" + bytes({0}));
    // An activation is the header alone, with length 0 and not even a closing zero.
    QCOMPARE(encodeHandoffActivate(), bytes({1, 1, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(encodeHandoffReply(), bytes({0, 0, 0, 0}));

    // The longest path that fits: 65535 bytes and the zero.
    const QByteArray longest(65535, '\xe9');
    for (const HandoffKind kind : {HandoffKind::File, HandoffKind::List}) {
        // Filled with 0xe9, which is not UTF-8 in a row, so the limit is seen to count bytes and
        // not characters. Path and zero together make 65536, the largest length allowed.
        const QByteArray frame = encodeFor(kind, longest);
        QCOMPARE(frame.left(9), header(int(kind), 65536));
        QCOMPARE(frame.size(), 9 + 65536);
    }
}

void TestHandoffFrame::encodeRefuses_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("empty") << QByteArray();
    // The explicit size is needed: without it the array would end at the first zero and hold the
    // valid path "/tmp/a".
    QTest::newRow("zero inside") << QByteArray("/tmp/a\0b", 8);
    QTest::newRow("zero at the end") << QByteArray("/tmp/a\0", 7);
    // With its closing zero this would need a length of 65537, one over the limit.
    QTest::newRow("one byte too long") << QByteArray(65536, 'a');
}

void TestHandoffFrame::encodeRefuses() {
    QFETCH(QByteArray, path);
    // Refusal shows as an empty array, which cannot be confused with a frame, since even the
    // shortest one has nine bytes.
    QVERIFY(encodeHandoffFile(path).isEmpty());
    QVERIFY(encodeHandoffList(path).isEmpty());
    QVERIFY(encodeHandoffListInFolder(path, "/f").isEmpty());
    // The refused values are tried in the folder's place too, next to a valid list path; the empty
    // one is skipped here.
    if (!path.isEmpty())
        QVERIFY(encodeHandoffListInFolder("/l.md5", path).isEmpty());
}

// The header is judged in steps, which gives decidedAt its usual values: 1 for a bad version, 5
// for a bad kind, 9 for a length that cannot be right, and 9 plus the length once the data itself
// must be seen. It is -1 where the buffer never suffices.
void TestHandoffFrame::decode_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<HandoffStatus>("status");
    // Bytes after which, fed one at a time, the decoder first decides.
    QTest::addColumn<int>("decidedAt");
    // Kind and path are compared for complete frames only; in the other rows they just fill the
    // columns.
    QTest::addColumn<HandoffKind>("kind");
    QTest::addColumn<QByteArray>("path");

    const auto frame = HandoffStatus::Frame;
    const auto bad = HandoffStatus::Malformed;
    const auto more = HandoffStatus::NeedMore;
    const auto file = HandoffKind::File;
    const auto activate = HandoffKind::Activate;
    const auto list = HandoffKind::List;
    const QByteArray none;

    QTest::newRow("empty") << QByteArray() << more << -1 << file << none;
    QTest::newRow("header in part") << header(0, 5).left(7) << more << -1 << file << none;
    QTest::newRow("data in part") << header(0, 5) + "/ab" << more << -1 << file << none;

    QTest::newRow("file") << header(0, 5) + "/a b" + bytes({0}) << frame << 14 << file
                          << QByteArray("/a b");
    QTest::newRow("file, UTF-8") << header(0, 7) + "/\xe2\x82\xac.x" + bytes({0}) << frame << 16
                                 << file << QByteArray("/\xe2\x82\xac.x");
    // None of these is UTF-8, and each is a name the system allows.
    QTest::newRow("file, Latin-1")
        << header(0, 4) + "/\xe9x" + bytes({0}) << frame << 13 << file << QByteArray("/\xe9x");
    QTest::newRow("file, broken sequence")
        << header(0, 4) + "/\xc3(" + bytes({0}) << frame << 13 << file << QByteArray("/\xc3(");
    // The literal is split before the "a" because a hex escape takes every hex digit that follows,
    // and "\xafa" would be read as one escape.
    QTest::newRow("file, overlong sequence")
        << header(0, 4) + "\xc0\xaf" + "a" + bytes({0}) << frame << 13 << file
        << QByteArray("\xc0\xaf"
                      "a");
    QTest::newRow("file, encoded surrogate") << header(0, 4) + "\xed\xa0\x80" + bytes({0}) << frame
                                             << 13 << file << QByteArray("\xed\xa0\x80");
    // The buffer holds 21 bytes, but only the first 12 belong to this frame; the decoder must
    // report 12 as used so that the next frame stays intact.
    QTest::newRow("file, followed by the next frame")
        << header(0, 3) + "/a" + bytes({0}) + header(1, 0) << frame << 12 << file
        << QByteArray("/a");
    QTest::newRow("activation") << header(1, 0) << frame << 9 << activate << none;
    QTest::newRow("activation, followed by more")
        << header(1, 0) + header(1, 0) << frame << 9 << activate << none;
    QTest::newRow("list") << header(2, 8) + "/l.md5\xe9" + bytes({0}) << frame << 17 << list
                          << QByteArray("/l.md5\xe9");
    const QByteArray longest(65535, 'p');
    // The longest row by far: decode() tries about 65,000 prefixes of it.
    QTest::newRow("file at the length limit")
        << header(0, 65536) + longest + bytes({0}) << frame << 9 + 65536 << file << longest;

    QTest::newRow("version 0") << bytes({0, 0, 0, 0, 0}) << bad << 1 << file << none;
    // mid(1) drops the good version byte and keeps the rest, so the version is the only thing
    // wrong.
    QTest::newRow("version 2") << bytes({2}) + header(0, 3).mid(1) + "/a" + bytes({0}) << bad << 1
                               << file << none;
    // Kinds 0 to 4 are in use, so 5 is the first unknown one.
    QTest::newRow("kind 5") << bytes({1, 5, 0, 0, 0}) << bad << 5 << file << none;
    // Read in full the kind is 1 << 24. A decoder that looked at the low byte alone would take it
    // for a file.
    QTest::newRow("kind in high byte") << bytes({1, 0, 0, 0, 1}) << bad << 5 << file << none;
    // Refused from the header alone, so a receiver need not gather data for a length it will not
    // accept.
    QTest::newRow("length over the limit") << header(0, 65537) << bad << 9 << file << none;
    // Read lowest byte first, the 5 in the last place means 5 << 24, far over the limit.
    QTest::newRow("length big-endian")
        << bytes({1, 0, 0, 0, 0, 0, 0, 0, 5}) << bad << 9 << file << none;
    QTest::newRow("file without data") << header(0, 0) << bad << 9 << file << none;
    // A length of 1 leaves room for the closing zero and no path, so the header is enough to
    // refuse it.
    QTest::newRow("file with an empty path")
        << header(0, 1) + bytes({0}) << bad << 9 << file << none;
    QTest::newRow("list without data") << header(2, 0) << bad << 9 << file << none;
    QTest::newRow("list with an empty path")
        << header(2, 1) + bytes({0}) << bad << 9 << file << none;
    // The data has the length announced but ends in "b". That shows only when the last byte is
    // there, hence 9 + 3 = 12.
    QTest::newRow("file without its final zero")
        << header(0, 3) + "/ab" << bad << 12 << file << none;
    QTest::newRow("list without its final zero")
        << header(2, 3) + "/ab" << bad << 12 << file << none;
    // The first zero arrives as byte 12, yet the decoder must keep waiting until all four data
    // bytes are in and decide at 13.
    QTest::newRow("file with a zero inside")
        << header(0, 4) + "/a" + bytes({0, 0}) << bad << 13 << file << none;
    // An activation must have length 0, so the header settles this before any data comes.
    QTest::newRow("activation with data") << header(1, 1) + bytes({0}) << bad << 9 << file << none;
}

// Fed one byte at a time, as a slow peer would send it, the decoder waits
// until it can decide, then decides as it does for the whole buffer.
void TestHandoffFrame::decode() {
    QFETCH(QByteArray, buffer);
    QFETCH(HandoffStatus, status);
    QFETCH(int, decidedAt);
    QFETCH(HandoffKind, kind);
    QFETCH(QByteArray, path);

    // The longest prefix that must still give NeedMore. For the row "file", decided at 14,
    // prefixes of 0 to 13 bytes are tried; with -1 the whole buffer is among them.
    const qsizetype undecided = decidedAt < 0 ? buffer.size() : decidedAt - 1;
    for (qsizetype n = 0; n <= undecided; ++n) {
        const HandoffDecoded partial = decodeHandoffFrame(QByteArrayView(buffer).first(n));
        QVERIFY2(partial.status == HandoffStatus::NeedMore, qPrintable(QString::number(n)));
    }

    const HandoffDecoded result = decodeHandoffFrame(buffer);
    QCOMPARE(result.status, status);
    // The verdict must already stand at exactly decidedAt bytes, so whatever follows in the buffer
    // has no say in it.
    if (decidedAt > 0)
        QCOMPARE(decodeHandoffFrame(QByteArrayView(buffer).first(decidedAt)).status, status);
    if (status == HandoffStatus::Malformed)
        QVERIFY(!result.error.isEmpty());
    if (status != HandoffStatus::Frame)
        return;
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.path, path);
    // A good frame is decided by its own last byte, so decidedAt is also its size.
    QCOMPARE(result.used, decidedAt);
    // The way back must give the same bytes. This works through encodeFor() because the rows hold
    // only kinds without a folder.
    QCOMPARE(encodeFor(kind, path), buffer.left(result.used));
}

// The data is list, zero, folder, zero, and neither part may be empty.
void TestHandoffFrame::listInFolder_data() {
    QTest::addColumn<QByteArray>("data"); // after the header
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    // Made with a count because a plain "\0" literal would convert to an empty array.
    const QByteArray zero(1, '\0');
    QTest::newRow("list and folder") << "/l/x.md5" + zero + "/home/b" + zero << true
                                     << QByteArray("/l/x.md5") << QByteArray("/home/b");
    QTest::newRow("bytes that are not UTF-8")
        << "/l/\xe9.md5" + zero + "/h/caf\xe9" + zero << true << QByteArray("/l/\xe9.md5")
        << QByteArray("/h/caf\xe9");
    // Ten bytes, long enough for two parts, so the length cannot give it away; the empty folder
    // has to be noticed in the data.
    QTest::newRow("no folder") << "/l/x.md5" + zero + zero << false << QByteArray() << QByteArray();
    QTest::newRow("no list") << zero + "/home/b" + zero << false << QByteArray() << QByteArray();
    QTest::newRow("one zero only")
        << "/l/x.md5/home/b" + zero << false << QByteArray() << QByteArray();
    QTest::newRow("zero inside the folder")
        << "/l" + zero + "/h" + zero + "b" + zero << false << QByteArray() << QByteArray();
    // Two parts of one byte and their zeros need at least 4 bytes; this has 3.
    QTest::newRow("too short for both")
        << "/" + zero + zero << false << QByteArray() << QByteArray();
}

// The list frame that carries the sender's folder: both come back as sent,
// and anything short of both is refused.
void TestHandoffFrame::listInFolder() {
    QFETCH(QByteArray, data);
    QFETCH(bool, wellFormed);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    // The length is taken from the data, so in the malformed rows only the content is at fault.
    const QByteArray buffer = header(3, quint32(data.size())) + data;
    for (qsizetype n = 0; n < buffer.size(); ++n) {
        // Asks only that no frame is reported early. Malformed may come before the end, as some
        // rows can be refused by their length.
        const HandoffStatus early = decodeHandoffFrame(QByteArrayView(buffer).first(n)).status;
        QVERIFY2(early != HandoffStatus::Frame, qPrintable(QString::number(n)));
    }
    const HandoffDecoded result = decodeHandoffFrame(buffer);
    QCOMPARE(result.status, wellFormed ? HandoffStatus::Frame : HandoffStatus::Malformed);
    if (!wellFormed) {
        QVERIFY(!result.error.isEmpty());
        return;
    }
    QCOMPARE(result.kind, HandoffKind::ListInFolder);
    QCOMPARE(result.path, path);
    QCOMPARE(result.folder, folder);
    QCOMPARE(result.used, buffer.size());
    QCOMPARE(encodeHandoffListInFolder(path, folder), buffer);
}

using Names = QList<std::pair<QByteArray, QByteArray>>;

// After list and folder, each closed by a zero, come pairs of name and meaning, closed the same
// way. Unlike in the ListInFolder frame, the folder may be empty, but its zero must still be
// there.
void TestHandoffFrame::listFromLaunch_data() {
    QTest::addColumn<QByteArray>("data"); // after the header
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<Names>("names");
    const QByteArray zero(1, '\0');
    QTest::newRow("list and folder") << "/l/x.md5" + zero + "/home/b" + zero << true
                                     << QByteArray("/l/x.md5") << QByteArray("/home/b") << Names{};
    // A launch whose folder was removed has none to send.
    QTest::newRow("folder gone") << "/l/x.md5" + zero + zero << true << QByteArray("/l/x.md5")
                                 << QByteArray() << Names{};
    // The four strings after the folder make two pairs, in the order sent. A meaning need not be a
    // path.
    QTest::newRow("names and what they mean")
        << "/l/x.md5" + zero + "/b" + zero + "/dev/stdin" + zero + "/b/in\xe9.txt" + zero +
               "/dev/fd/0" + zero + "a pipe" + zero
        << true << QByteArray("/l/x.md5") << QByteArray("/b")
        << Names{{"/dev/stdin", "/b/in\xe9.txt"}, {"/dev/fd/0", "a pipe"}};
    QTest::newRow("no list") << zero + "/b" + zero << false << QByteArray() << QByteArray()
                             << Names{};
    // Differs from "folder gone" by one zero: there the folder is empty, here it is absent.
    QTest::newRow("no folder part")
        << "/l/x.md5" + zero << false << QByteArray() << QByteArray() << Names{};
    QTest::newRow("a name without its meaning")
        << "/l/x.md5" + zero + "/b" + zero + "/dev/stdin" + zero << false << QByteArray()
        << QByteArray() << Names{};
    // The strings pair up here, so counting them is not enough; the empty one must be refused for
    // itself.
    QTest::newRow("an empty meaning")
        << "/l/x.md5" + zero + "/b" + zero + "/dev/stdin" + zero + zero << false << QByteArray()
        << QByteArray() << Names{};
    QTest::newRow("no final zero")
        << "/l/x.md5" + zero + "/b" << false << QByteArray() << QByteArray() << Names{};
}

// The list frame from a launch: list, folder (maybe none) and names come back
// as sent; anything short of that is refused, and never read early.
void TestHandoffFrame::listFromLaunch() {
    QFETCH(QByteArray, data);
    QFETCH(bool, wellFormed);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    // The alias is needed here: QFETCH is a macro, and the comma inside the pair's type would
    // split its arguments.
    QFETCH(Names, names);
    const QByteArray buffer = header(4, quint32(data.size())) + data;
    for (qsizetype n = 0; n < buffer.size(); ++n) {
        const HandoffStatus early = decodeHandoffFrame(QByteArrayView(buffer).first(n)).status;
        QVERIFY2(early != HandoffStatus::Frame, qPrintable(QString::number(n)));
    }
    const HandoffDecoded result = decodeHandoffFrame(buffer);
    QCOMPARE(result.status, wellFormed ? HandoffStatus::Frame : HandoffStatus::Malformed);
    if (!wellFormed) {
        QVERIFY(!result.error.isEmpty());
        return;
    }
    QCOMPARE(result.kind, HandoffKind::ListFromLaunch);
    QCOMPARE(result.path, path);
    QCOMPARE(result.folder, folder);
    QCOMPARE(result.names, names);
    QCOMPARE(result.used, buffer.size());
    QCOMPARE(encodeHandoffListFromLaunch(path, folder, names), buffer);
}

// Names that would make the frame too long are left out, and said so.
void TestHandoffFrame::listFromLaunchFits() {
    Names names;
    // Each pair takes 111 to 113 bytes with its zeros, nearly 113,000 in all. After the 12 bytes
    // for list and folder, at most 580 pairs fit into 65536.
    for (int i = 0; i < 1000; ++i)
        names.append({"/dev/fd/" + QByteArray::number(i), QByteArray(100, 'x')});
    // Starts at -1 so that the check below fails if the encoder never sets it.
    qsizetype fitted = -1;
    const QByteArray frame = encodeHandoffListFromLaunch("/l/x.md5", "/b", names, &fitted);
    QVERIFY(fitted > 0 && fitted < names.size());
    // The limit covers the data only, so the header is added to it.
    QVERIFY(frame.size() <= HandoffHeaderSize + qsizetype(HandoffMaxLength));
    const HandoffDecoded result = decodeHandoffFrame(frame);
    QCOMPARE(result.status, HandoffStatus::Frame);
    // Names are dropped from the end and in whole pairs: what arrives is the first part of the
    // list, unchanged.
    QCOMPARE(result.names, names.first(fitted));
}

// Several frames through one growing buffer, one byte at a time.
void TestHandoffFrame::stream() {
    using Sent = std::pair<HandoffKind, QByteArray>;
    // Kinds with and without data are mixed so that a wrong count of used bytes would upset the
    // frames after it. The folder that encodeFor() adds is not compared here.
    const QList<Sent> frames = {
        {HandoffKind::File, "/home/u/a.bin"},       {HandoffKind::Activate, {}},
        {HandoffKind::File, "rel/\xfc\xdf.txt"},    {HandoffKind::List, "/l/x.md5sum"},
        {HandoffKind::ListInFolder, "/l/y.md5sum"}, {HandoffKind::File, "/x"}};
    QByteArray sent;
    for (const auto &[kind, path] : frames)
        sent += encodeFor(kind, path);

    QByteArray buffer;
    QList<Sent> received;
    for (const char c : std::as_const(sent)) {
        buffer.append(c);
        // Decodes until the rest is too short, as a receiver must when one read brings several
        // frames. It ends because an empty buffer gives NeedMore, and a failed QVERIFY leaves the
        // test.
        for (;;) {
            const HandoffDecoded decoded = decodeHandoffFrame(buffer);
            QVERIFY(decoded.status != HandoffStatus::Malformed);
            if (decoded.status == HandoffStatus::NeedMore)
                break;
            received.append({decoded.kind, decoded.path});
            // Removes just this frame; clearing the buffer would lose the start of a following
            // one.
            buffer.remove(0, decoded.used);
        }
    }
    QCOMPARE(received, frames);
    QVERIFY(buffer.isEmpty());
}

// The only good reply is four zero bytes. Fewer zeros leave it open, while a byte that is not zero
// settles it at once, even as the first.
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

// The command's own encoder, in plain C++, writes the very bytes of this one,
// and refuses the same paths.
void TestHandoffFrame::plainEncoderAgrees_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("spaces") << QByteArray("/tmp/a b");
    QTest::newRow("UTF-8") << QByteArray("/\xc3\xa4");
    QTest::newRow("not UTF-8") << QByteArray("/caf\xe9 \xff.txt");
    QTest::newRow("a newline") << QByteArray("/a\nb");
    QTest::newRow("the longest") << QByteArray(65535, '\xe9');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("zero inside") << QByteArray("/tmp/a\0b", 8);
    QTest::newRow("one byte too long") << QByteArray(65536, 'a');
}

void TestHandoffFrame::plainEncoderAgrees() {
    QFETCH(QByteArray, path);
    // The size is passed along so that a zero inside the path reaches the encoder; from the
    // pointer alone the view would end there.
    const std::string plain =
        handoffWire::fileFrame(std::string_view(path.constData(), path.size()));
    // For the refused paths both sides must be empty, so this row by row comparison covers refusal
    // as well.
    QCOMPARE(QByteArray::fromStdString(plain), encodeHandoffFile(path));
    QCOMPARE(QByteArray::fromStdString(handoffWire::activateFrame()), encodeHandoffActivate());
    QCOMPARE(handoffWire::replySize, std::size_t(HandoffReplySize));
}

// Starts the tests with a QCoreApplication, so they need no display. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHandoffFrame)
#include "tst_handoffframe.moc"

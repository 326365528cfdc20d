/*
 * Checks how checksum lists are read, written and resolved to file paths, first against rows of
 * hand-made bytes and then against md5sum, sha1sum, b2sum and their relatives. A slot with a
 * "_data" partner runs once per row of it, and the columns declared there are fetched by the same
 * names. Entries are turned into text by shown or shownWithKind, so that a whole list is compared
 * in one step. The reader is tried on complete input and on pieces fed one after another, which
 * must give the same result once finish() has been called. Tests that resolve names from a tool's
 * list first leave the folder of the files, so that those names must be found beside the list.
 */
#include "lists/checksumlist.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A list's name that makes its 32-digit lines BLAKE2b-128, or none.
QByteArrayView listNamed(bool blake2bList) {
    // The view points at a literal, which lives as long as the program, so a reader may go on
    // using it after this returns. The empty view stands for a list without a name.
    return blake2bList ? QByteArrayView("B2SUMS") : QByteArrayView();
}

// MD5 of the empty message (RFC 1321, appendix A.5) and of "abc" (A.5).
const QByteArray D = "d41d8cd98f00b204e9800998ecf8427e";
// Rows that need two entries pair D with one name and A with the other, so a digest that lands on
// the wrong name shows in the comparison.
const QByteArray A = "900150983cd24fb0d6963f7d28e17f72";

// Entries as "digest|name" or "digest|name|md5sum name", so that a failing row prints what it read.
QByteArrayList shown(const QList<ChecksumEntry> &entries) {
    // The kind is left out here, so tests that compare through this function say nothing about it;
    // shownWithKind covers that.
    QByteArrayList lines;
    for (const ChecksumEntry &entry : entries) {
        lines.append(entry.digest + '|' + entry.name);
        // The third field appears just for entries that carry a second name, so rows where md5sum
        // and the reader agree stay at two fields. D followed by three blanks and "lead" prints as
        // "digest|lead| lead".
        if (!entry.md5sumName.isEmpty())
            lines.last() += '|' + entry.md5sumName;
    }
    return lines;
}

// Runs md5sum, an independent implementation of the format, in folder.
QByteArray md5sum(const QString &folder, const QStringList &arguments, int *exitCode = nullptr) {
    // The arguments go to md5sum as text and without a shell, so there is no wildcard here, and a
    // name that is not text in the system's encoding needs the shell route of toolList.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("md5sum"), arguments);
    // This is also false when md5sum cannot be started. The exit code is then left as the caller
    // set it, which is why callers start with -1 and not with 0.
    if (!process.waitForFinished(60000))
        return {};
    // A caller that passes no pointer has to notice a failed run by the output, as
    // md5sumChecksWrittenList does by asking for 32 digits.
    if (exitCode)
        *exitCode = process.exitCode();
    // Standard error is not part of the result, so warnings of md5sum cannot be taken for lines of
    // a list.
    return process.readAllStandardOutput();
}

// Removes the files made by writeRawFile when a test leaves: QTemporaryDir
// cannot, as it takes names for text.
struct RawFiles {
    // The files to remove, in the order they were made. Paths are kept as bytes, because one of
    // the names has no faithful text form.
    QByteArrayList paths;
    // The cleaning is done in a destructor because a failing QVERIFY or QCOMPARE returns from the
    // test at once. An instance must be declared after the temporary folder it writes to: locals
    // go in reverse order, so the files are gone before the folder is removed.
    ~RawFiles() {
        for (const QByteArray &path : std::as_const(paths))
            ::unlink(path.constData());
    }
    // The path is noted before the file is written, so a file left half written by a failure is
    // removed too. Unlinking a path that was not created just fails, and that result is not looked
    // at.
    bool write(const QByteArray &path, const QByteArray &bytes) {
        paths.append(path);
        return writeFile(path, bytes);
    }
};

// Names that md5sum escapes, that it or a lenient reader could misread, and
// one that is not UTF-8.
const QByteArrayList SpecialNames = {"a\\b",   "n\nl",        "c\rr",        "*star",    " lead",
                                     "trail ", "\tx (1) = y", "caf\xe9.txt", "plain.bin"};

// Entries as "KIND|digest|name".
QByteArrayList shownWithKind(const QList<ChecksumEntry> &entries) {
    // The second name, md5sumName, is not printed, so these rows expect "KIND|digest|*c" for a
    // binary-mode line without adding what md5sum would make of the star.
    QByteArrayList lines;
    for (const ChecksumEntry &entry : entries)
        lines.append(QByteArray::fromStdString(digestName(entry.kind)) + '|' + entry.digest + '|' +
                     entry.name);
    return lines;
}

// Runs a checksum tool over the given names in folder through the shell, so
// that it gets the names as bytes.
QByteArray toolList(const QString &folder, const QString &command, int *exitCode) {
    // The command is put into the shell text unquoted, so that "b2sum -l 256 --tag" splits into
    // its words. The shell expands "*" in the working folder, in sorted order, and "--" keeps a
    // name from being taken for an option. With exec the tool replaces the shell, so the exit code
    // is the tool's own; a tool that crashed gives -1.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(u"sh"_s, {u"-c"_s, u"exec "_s + command + u" -- *"_s});
    // Waits up to a minute, as the other runs of tools in these tests do.
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new one has to be declared among the
// private slots to be run. A data function is tied to its test by name alone: "read_data" feeds
// "read".
class TestChecksumList : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void feedAfterNul();
    void countsLinesAfterNul_data();
    void countsLinesAfterNul();
    void writeLine_data();
    void writeLine();
    void writeList();
    void roundTrip_data();
    void roundTrip();
    void resolve_data();
    void resolve();
    void resolveEntry_data();
    void resolveEntry();
    void resolveOnDisk();
    void readsMd5sumLists_data();
    void readsMd5sumLists();
    void readsMd5sumSpecialNames_data();
    void readsMd5sumSpecialNames();
    void md5sumChecksWrittenSpecialNames_data();
    void md5sumChecksWrittenSpecialNames();
    void md5sumChecksWrittenList();
    void readsKinds_data();
    void readsKinds();
    void readsNewKinds_data();
    void readsNewKinds();
    void readsToolLists_data();
    void readsToolLists();
    void blake2bListNames_data();
    void blake2bListNames();
    void writesTagOfKind();
};

// The expected entries are written in the form shown() prints. The two counts are separate:
// notUnderstood is for lines without a usable form, nameTooLong for lines whose form was
// recognised but whose name exceeds the limit.
void TestChecksumList::read_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("notUnderstood");
    QTest::addColumn<int>("nameTooLong");

    // One blank between digest and name, the form writeChecksumList uses for plain MD5 entries.
    // Neither line has a line end, so that a row can add its own.
    const QByteArray ab = D + " a.bin";
    const QByteArray bb = A + " b.bin";
    const QByteArrayList both = {D + "|a.bin", A + "|b.bin"};

    QTest::newRow("empty file") << QByteArray() << QByteArrayList() << 0 << 0;
    // Control bytes below 0x20 count as blanks, so the last line, made of 0x01 and 0x1f, is as
    // blank as one of spaces and tabs.
    QTest::newRow("blank lines are not counted")
        << QByteArray("\r\n\n\r\r \t \r\n\x01\x1f\n") << QByteArrayList() << 0 << 0;
    // The second line has a digest behind its semicolon. That makes 33 bytes, the last of them a
    // digit where a blank would have to stand, so it must not pass for an entry.
    QTest::newRow("header and comment lines are counted")
        << QByteArray("# MD5 checksums\r\n;" + D + "\r\n") << QByteArrayList() << 2 << 0;

    QTest::newRow("CR LF") << ab + "\r\n" + bb + "\r\n" << both << 0 << 0;
    QTest::newRow("LF only") << ab + "\n" + bb + "\n" << both << 0 << 0;
    QTest::newRow("CR only") << ab + "\r" + bb + "\r" << both << 0 << 0;
    QTest::newRow("mixed line ends")
        << ab + "\n" + bb + "\r\n" + D + " c\r" + A + " d"
        << QByteArrayList{D + "|a.bin", A + "|b.bin", D + "|c", A + "|d"} << 0 << 0;
    // This line end differs from CR LF: the CR after the LF closes an empty line of its own. Blank
    // lines are not counted, so the row still expects two entries and no complaint.
    QTest::newRow("LF CR is two line ends") << ab + "\n\r" + bb << both << 0 << 0;
    QTest::newRow("no final line end") << ab + "\r\n" + bb << both << 0 << 0;

    // "name|md5sum name": the second only where md5sum would read another name.
    QTest::newRow("two spaces") << D + "  a.bin\n" << QByteArrayList{D + "|a.bin"} << 0 << 0;
    QTest::newRow("tab") << D + "\ta.bin\n" << QByteArrayList{D + "|a.bin"} << 0 << 0;
    // After the digest come a tab, two spaces and a tab. The reader strips them all, while md5sum
    // takes the first as separator and the second as its mode character and keeps " \t" in the
    // name, along with the blanks at the end.
    QTest::newRow("blanks around, inner spaces kept")
        << D + "\t  \tmy  file.bin \t\x01\n"
        << QByteArrayList{D + "|my  file.bin| \tmy  file.bin \t\x01"} << 0 << 0;
    // md5sum takes the star after the blank for its binary mark, so its name is "a.bin". The
    // reader can't tell that from a file really called "*a.bin", so it keeps both names and leaves
    // the choice to the lookup.
    QTest::newRow("asterisk stays in the name") << D + " *a.bin\n"
                                                << QByteArrayList{D + "|*a.bin|a.bin"} << 0 << 0;
    // Of the three blanks md5sum uses two, separator and mode, and the third belongs to its name.
    QTest::newRow("md5sum's leading blank") << D + "   lead\n"
                                            << QByteArrayList{D + "|lead| lead"} << 0 << 0;
    QTest::newRow("md5sum's trailing blank") << D + "  trail \n"
                                             << QByteArrayList{D + "|trail|trail "} << 0 << 0;
    QTest::newRow("upper case kept") << D.toUpper() + " a.bin\n"
                                     << QByteArrayList{D.toUpper() + "|a.bin"} << 0 << 0;
    // In a plain line the digest is taken by position, whatever its 32 bytes are. Tag lines are
    // stricter, see the row in readsKinds_data with a "g" among the digits.
    QTest::newRow("digest not validated")
        << QByteArray(32, 'z') + " a.bin" << QByteArrayList{QByteArray(32, 'z') + "|a.bin"} << 0
        << 0;
    // The end of the name tells the two classes apart: 0x1f is stripped as a blank, 0xa0 before it
    // is kept. Where char is signed, 0xa0 is negative, and a plain comparison with a space would
    // strip it too and damage UTF-8 names.
    QTest::newRow("bytes from 0x80 kept")
        << D + " \xc3\xa4.bin\xa0\x1f\n"
        << QByteArrayList{D + "|\xc3\xa4.bin\xa0|\xc3\xa4.bin\xa0\x1f"} << 0 << 0;
    QTest::newRow("latin-1 name") << D + "  caf\xe9.txt\n"
                                  << QByteArrayList{D + "|caf\xe9.txt"} << 0 << 0;

    // A digest with nothing behind it has no 33rd byte, so there is no separator and the line is
    // no entry. One blank more, as in the next row, makes it an entry with an empty name.
    QTest::newRow("32 bytes: not understood") << D + "\r\n" << QByteArrayList() << 1 << 0;
    QTest::newRow("33 bytes: empty name") << D + " \r\n" << QByteArrayList{D + "|"} << 0 << 0;
    // md5sum reads "\t " as the name, and reports it missing.
    QTest::newRow("empty name, more blanks") << D + "  \t \r\n"
                                             << QByteArrayList{D + "||\t "} << 0 << 0;
    // The line after the bad one is still read: a line that is not understood is counted and
    // skipped without ending the list.
    QTest::newRow("33rd byte not blank")
        << D + "x a.bin\n" + bb << QByteArrayList{A + "|b.bin"} << 1 << 0;
    // Digest and name are split at a fixed place and not at the first blank. Here 31 digits and a
    // blank fill the 32 bytes, the second blank is the separator, and the digest comes out with a
    // blank at its end.
    QTest::newRow("31-digit digest takes the blank as its 32nd byte")
        << D.left(31) + "  a.bin" << QByteArrayList{D.left(31) + " |a.bin"} << 0 << 0;

    // md5sum's escaped lines: a "\" in front, "\\", "\n" and "\r" in the name.
    QTest::newRow("escaped backslash") << "\\" + D + "  a\\\\b\n"
                                       << QByteArrayList{D + "|a\\b"} << 0 << 0;
    // The CR of the line end has to go before the escapes are undone, since an escaped "\r" in the
    // name yields a real CR that must stay. The second name becomes "c", CR, "r" and a single
    // backslash.
    QTest::newRow("escaped line ends") << "\\" + D + "  n\\nl\r\n\\" + A + "  c\\rr\\\\\r\n"
                                       << QByteArrayList{D + "|n\nl", A + "|c\rr\\"} << 0 << 0;
    // The escapes are undone in both names, the one with the star and the one md5sum reads.
    QTest::newRow("escaped, binary mode") << "\\" + D + " *a\\\\b\n"
                                          << QByteArrayList{D + "|*a\\b|a\\b"} << 0 << 0;
    QTest::newRow("escaped, one blank") << "\\" + D + " a\\nb\n"
                                        << QByteArrayList{D + "|a\nb"} << 0 << 0;
    // A backslash may be followed by a backslash, "n" or "r". With anything else the name would be
    // a guess, so the whole line is refused and counted.
    QTest::newRow("unknown escape")
        << "\\" + D + "  a\\tb\n" + bb << QByteArrayList{A + "|b.bin"} << 1 << 0;
    QTest::newRow("lone backslash at the end") << "\\" + D + "  a\\\n"
                                               << QByteArrayList() << 1 << 0;
    // Without the backslash in front of the digest nothing is unescaped. "sub\f.bin" would
    // otherwise be refused for its unknown escape.
    QTest::newRow("backslash in a plain line stays") << D + " sub\\f.bin\n"
                                                     << QByteArrayList{D + "|sub\\f.bin"} << 0 << 0;
    // The first byte alone does not make a line escaped, as 32 digits must follow it. Here the
    // backslash and 31 digits fill the 32 bytes of the digest, so the name is plain and keeps both
    // of its backslashes.
    QTest::newRow("backslash and a 31-byte digest: a plain line")
        << "\\" + D.left(31) + " a\\\\b\n"
        << QByteArrayList{"\\" + D.left(31) + "|a\\\\b"} << 0 << 0;

    // Tag lines: md5sum --tag and BSD md5, openssl md5.
    QTest::newRow("tag line") << "MD5 (a.bin) = " + D + "\n"
                              << QByteArrayList{D + "|a.bin"} << 0 << 0;
    QTest::newRow("tag line, openssl") << "MD5(a.bin)= " + D + "\r\n"
                                       << QByteArrayList{D + "|a.bin"} << 0 << 0;
    QTest::newRow("tag line, upper case")
        << "MD5 (a.bin) = " + D.toUpper() << QByteArrayList{D.toUpper() + "|a.bin"} << 0 << 0;
    // The name ends at the last ") = " and not at the first. Searched from the left, this line
    // would give the name "my (1" and leave "x).bin) = " in front of the digest.
    QTest::newRow("tag line, spaces, \" = \" and parentheses in the name")
        << "MD5 (my (1) = x).bin) = " + D + "\n"
        << QByteArrayList{D + "|my (1) = x).bin"} << 0 << 0;
    // The parentheses mark where the name begins and ends, so its outer blanks and its star belong
    // to it and no second name is needed. The blanks behind the digest are still dropped.
    QTest::newRow("tag line, blanks and a star kept")
        << "MD5 ( *lead trail ) = " + D + " \t\n"
        << QByteArrayList{D + "| *lead trail "} << 0 << 0;
    // "MD5 (" and the 27 characters after it make 32 bytes, and a blank follows. Split by
    // position, this would be an entry for "x.bin) = ...", so the tag form has to be tried before
    // the plain one.
    QTest::newRow("tag line whose 33rd byte is a blank")
        << "MD5 (abcdefghijklmnopqrstuvwxyz0 x.bin) = " + D
        << QByteArrayList{D + "|abcdefghijklmnopqrstuvwxyz0 x.bin"} << 0 << 0;
    QTest::newRow("tag line, escaped") << "\\MD5 (n\\nl\\\\) = " + D + "\n"
                                       << QByteArrayList{D + "|n\nl\\"} << 0 << 0;
    QTest::newRow("tag line, bad escape") << "\\MD5 (a\\x) = " + D + "\n"
                                          << QByteArrayList() << 1 << 0;
    QTest::newRow("tag line, empty name") << "MD5 () = " + D << QByteArrayList{D + "|"} << 0 << 0;
    // In a tag line the digest must have the length of the kind: 31 digits are refused here and 33
    // in the next but one row, instead of being cut or filled up.
    QTest::newRow("tag line, short digest")
        << "MD5 (a.bin) = " + D.left(31) + "\n" + bb << QByteArrayList{A + "|b.bin"} << 1 << 0;
    QTest::newRow("tag line, long digest") << "MD5 (a.bin) = " + D + "0\n"
                                           << QByteArrayList() << 1 << 0;
    QTest::newRow("tag line without parenthesis") << "MD5 (a.bin = " + D + "\n"
                                                  << QByteArrayList() << 1 << 0;
    // The tag itself is known, as readsKinds_data shows, but a SHA-1 digest has 40 digits and this
    // one has 32.
    QTest::newRow("other algorithm") << "SHA1 (a.bin) = " + D + "\n" << QByteArrayList() << 1 << 0;

    // The third line has the form of an entry but begins with a NUL, so nothing of it is read, and
    // neither it nor "junk" adds to the two counts compared here.
    QTest::newRow("NUL mid-file ends the text")
        << ab + "\n" + bb + "\n" + QByteArray(1, '\0') + D + " c\n" + "junk" << both << 0 << 0;
    // What stands before the NUL is treated as a finished line, hence the name "ab". The complete
    // line that follows is lost with the rest.
    QTest::newRow("NUL inside a line cuts it")
        << D + " ab" + QByteArray(1, '\0') + "cd\n" + bb << QByteArrayList{D + "|ab"} << 0 << 0;
    // Cut at the NUL, the line is a digest without a separator and counts as not understood, like
    // the 32-byte line above.
    QTest::newRow("NUL right after the digest")
        << D + QByteArray(1, '\0') + " a.bin\n" + bb << QByteArrayList() << 1 << 0;

    QTest::newRow("byte-order mark skipped") << "\xEF\xBB\xBF" + ab + "\r\n" + bb + "\r\n"
                                             << both << 0 << 0;
    // On a later line the three bytes are ordinary content. They shift the digest, a digit lands
    // on the 33rd byte, and the line is not understood.
    QTest::newRow("byte-order mark only at the very start")
        << ab + "\r\n\xEF\xBB\xBF" + bb + "\r\n"
        << QByteArrayList{D + "|a.bin"} << 1 << 0;
    // Two of the mark's three bytes are not skipped. The reader therefore has to hold them back
    // until it knows whether the third one follows, and then treat them as part of the line.
    QTest::newRow("half a byte-order mark") << "\xEF\xBB" + ab << QByteArrayList() << 1 << 0;

    // The longest name a file can have, and one byte more.
    const QByteArray longest(4095, 'n');
    // Lines before and after the long one show that it disturbs neither neighbour.
    QTest::newRow("name of 4095 bytes")
        << ab + "\n" + D + " " + longest + "\n" + bb
        << QByteArrayList{both[0], D + '|' + longest, both[1]} << 0 << 0;
    QTest::newRow("name of 4096 bytes skipped")
        << ab + "\n" + D + " " + longest + "n\n" + bb << both << 0 << 1;
    // The limit applies to the name after unescaping. These 4095 backslashes take 8190 bytes in
    // the line and are still accepted.
    QTest::newRow("escaped name of 4095 bytes")
        << "\\" + D + "  " + QByteArray("\\\\").repeated(4095)
        << QByteArrayList{D + '|' + QByteArray(4095, '\\')} << 0 << 0;
    // 8192 bytes in the line give 4096 line feeds in the name, one more than the limit.
    QTest::newRow("escaped name of 4096 bytes skipped")
        << "\\" + D + "  " + QByteArray("\\n").repeated(4096) + "\n" + bb
        << QByteArrayList{A + "|b.bin"} << 0 << 1;
    QTest::newRow("tag line, name of 4096 bytes skipped")
        << "MD5 (" + longest + "n) = " + D + "\n" + bb << QByteArrayList{A + "|b.bin"} << 0 << 1;
    // Far beyond the limit for a name, so these rows need the reader to find the end of a line
    // whose name it gives up.
    const QByteArray huge(1024 * 1024, 'n');
    QTest::newRow("line of 1 MiB skipped")
        << ab + "\r\n" + D + " " + huge + "\r\n" + bb << both << 0 << 1;
    // The tag's digest stands behind the mebibyte of name. The line must still be counted as an
    // entry with too long a name and not as one that was not understood.
    QTest::newRow("tag line of 1 MiB skipped")
        << ab + "\r\nMD5 (" + huge + ") = " + D + "\r\n" + bb << both << 0 << 1;
    // Without a blank as the 33rd byte this is no entry at all, so its length puts it under
    // notUnderstood and not under nameTooLong.
    QTest::newRow("other line of 1 MiB") << ab + "\r\n" + huge + "\r\n" + bb << both << 1 << 0;
    // Blanks at the end do not count towards the length of the name, so a line far longer than the
    // limit is still an entry for "a.bin". No second name is expected here, unlike for the short
    // lines with blanks at their end.
    QTest::newRow("long run of blanks after a name")
        << ab + QByteArray(100000, ' ') + "\n" + bb << both << 0 << 0;
    // The "x" at the end turns the 100000 blanks into inner ones. The name is then 100006 bytes
    // long and over the limit, so the reader can't settle the matter when it meets the first
    // blank.
    QTest::newRow("long run of blanks, then more name")
        << ab + QByteArray(100000, ' ') + "x\n" + bb << QByteArrayList{both[1]} << 0 << 1;
}

// The whole input is read first, as the simpler case; the pieces below are then held against the
// same expectations and against this report.
void TestChecksumList::read() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, notUnderstood);
    QFETCH(int, nameTooLong);

    ChecksumListReport report;
    QCOMPARE(shown(readChecksumList(bytes, &report)), expected);
    QCOMPARE(report.accepted, expected.size());
    QCOMPARE(report.notUnderstood, notUnderstood);
    QCOMPARE(report.nameTooLong, nameTooLong);

    // The same in pieces of any size: a line end, a byte-order mark or an
    // escape cut between two pieces reads the same.
    for (const qsizetype pieceSize : {1, 2, 3, 31, 4096}) {
        // The rows with a name or line of 1 MiB are left out for the three smallest sizes to save
        // time. Those with 100000 blanks stay below the limit and are run byte by byte.
        if (pieceSize < 31 && bytes.size() > 200000)
            continue; // a few such lines are covered at 31 bytes and up
        QList<ChecksumEntry> entries;
        // The reader hands over entries as it completes them, as rvalues that the callback may
        // move from.
        ChecksumListReader reader(
            [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); });
        // The last piece is shortened by qMin, since sliced() must not reach beyond the end.
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            reader.feed(QByteArrayView(bytes).sliced(at, qMin(pieceSize, bytes.size() - at)));
        // A last line without a line end is complete only now. Without this call the row "no final
        // line end" would lose its second entry.
        reader.finish();
        QCOMPARE(shown(entries), expected);
        // The reports are compared as a whole, so a counter that depends on how the input was cut
        // is caught even if no column names it.
        QCOMPARE(reader.report(), report);
    }
}

// Nothing after a NUL is read, however the pieces come.
void TestChecksumList::feedAfterNul() {
    // The entry is put together across two calls: " a" ends the first piece and "b" stands before
    // the NUL in the second.
    QList<ChecksumEntry> entries;
    ChecksumListReader reader(
        [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); });
    QVERIFY(reader.feed(QByteArray(D + " a")));
    // The size is given because the literal holds a NUL, at which a conversion from a plain C
    // string would stop. The return value turns false with the piece that contains the NUL and
    // stays so afterwards.
    QVERIFY(!reader.feed(QByteArray("b\0c\n", 4)));
    QVERIFY(!reader.feed(QByteArray(A + " later\n")));
    reader.finish();
    QCOMPARE(shown(entries), QByteArrayList{D + "|ab"});
    QCOMPARE(reader.report().accepted, 1);
    // Not read, but counted: the rest of the NUL's line and the line after.
    QCOMPARE(reader.report().afterNul, 2);
}

// The expected afterNul is the number of lines with something in them behind the first NUL;
// "accepted" is the number of entries before it.
void TestChecksumList::countsLinesAfterNul_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("afterNul");
    const QByteArray nul(1, '\0');
    const QByteArray ab = D + " a.bin";
    const QByteArray bb = A + " b.bin";
    QTest::newRow("lines after a NUL") << ab + "\n" + nul + D + " c\n" + "junk" << 1 << 2;
    QTest::newRow("the rest of the NUL's line") << D + " ab" + nul + "cd\n" + bb << 1 << 2;
    // The CR LF right after the NUL ends a line with nothing in it, which is not counted. The two
    // entries after it are, the last one closed by a lone CR.
    QTest::newRow("CR LF after the NUL")
        << ab + "\r\n" + nul + "\r\n" + bb + "\r\n" + bb + "\r" << 1 << 2;
    // More NULs are treated like blanks, so a file padded with zeros at its end does not look as
    // if it had lost lines.
    QTest::newRow("blank lines and padding after the NUL")
        << ab + "\n" + nul + nul + "\n\n \t\r\n" + QByteArray(5000, '\0') << 1 << 0;
    QTest::newRow("NUL as the last byte") << ab + "\n" + nul << 1 << 0;
    // Behind the NUL the length of a name no longer matters: the over-long line counts here like
    // any other.
    QTest::newRow("an over-long line after the NUL")
        << ab + "\n" + nul + D + ' ' + QByteArray(100000, 'n') + "\n" + bb << 1 << 2;
}

// Lines after a NUL are never checked, and every one of them is counted,
// however the pieces come.
void TestChecksumList::countsLinesAfterNul() {
    // The last piece size is the whole input in one call, the smaller ones cut line ends apart.
    QFETCH(QByteArray, bytes);
    QFETCH(int, accepted);
    QFETCH(int, afterNul);
    for (const qsizetype pieceSize : {qsizetype(1), qsizetype(2), qsizetype(7), bytes.size()}) {
        // The entries are thrown away, since only the counters matter in this test.
        ChecksumListReader reader([](ChecksumEntry &&) {});
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            reader.feed(QByteArrayView(bytes).sliced(at, qMin(pieceSize, bytes.size() - at)));
        reader.finish();
        QCOMPARE(reader.report().accepted, accepted);
        QCOMPARE(reader.report().afterNul, afterNul);
    }
}

// The writer uses the plain form unless a reader would lose something by it. A star or blank at
// the start or a blank at the end calls for a tag line, a line end in the name for an escaped tag
// line.
void TestChecksumList::writeLine_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << QByteArray("sub/my file.bin") << D + " sub/my file.bin\r\n";
    // A backslash alone needs no escaping, because a plain line is read as it stands. It is
    // doubled only in an escaped line, as in the last row, where the CR forces that form.
    QTest::newRow("backslash, as md5sum reads it too") << QByteArray("a\\b") << D + " a\\b\r\n";
    QTest::newRow("star inside") << QByteArray("a*b") << D + " a*b\r\n";
    // In the plain form md5sum would take this star for its binary mark and look for "star".
    QTest::newRow("leading star") << QByteArray("*star") << "MD5 (*star) = " + D + "\r\n";
    QTest::newRow("leading blank") << QByteArray(" lead") << "MD5 ( lead) = " + D + "\r\n";
    QTest::newRow("leading tab") << QByteArray("\tlead") << "MD5 (\tlead) = " + D + "\r\n";
    QTest::newRow("trailing blank") << QByteArray("trail ") << "MD5 (trail ) = " + D + "\r\n";
    QTest::newRow("newline") << QByteArray("n\nl") << "\\MD5 (n\\nl) = " + D + "\r\n";
    QTest::newRow("CR and backslash")
        << QByteArray("c\rr\\x") << "\\MD5 (c\\rr\\\\x) = " + D + "\r\n";
}

// The kind is passed explicitly, as the line's form depends on it; writesTagOfKind covers the
// other kinds.
void TestChecksumList::writeLine() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, line);
    QCOMPARE(checksumListLine(D, name, Md5Kind), line);
}

// An empty list gives no bytes at all, neither a header nor a line end. Entries that name no kind
// are written as MD5, and the case of the digits is left alone.
void TestChecksumList::writeList() {
    QCOMPARE(writeChecksumList({}), QByteArray());
    QCOMPARE(writeChecksumList({{D, "a"}, {A.toUpper(), "b"}}),
             D + " a\r\n" + A.toUpper() + " b\r\n");
}

// Names that the plain form cannot carry, mixed with ordinary ones. Whichever form the writer
// picks, the reader has to get back the same bytes.
void TestChecksumList::roundTrip_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("f.bin");
    QTest::newRow("inner spaces and tab") << QByteArray("my  dir/a\tb.bin");
    QTest::newRow("windows path") << QByteArray("C:\\data\\sub\\f.bin");
    QTest::newRow("asterisk") << QByteArray("*f.bin");
    QTest::newRow("utf-8") << QByteArray(
        "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b/\xe2\x82\xac.txt");
    QTest::newRow("single byte") << QByteArray("x");
    QTest::newRow("leading and trailing blanks") << QByteArray(" \tlead trail\x01 ");
    QTest::newRow("only a blank") << QByteArray(" ");
    QTest::newRow("star and blank") << QByteArray("* x");
    QTest::newRow("parentheses and \" = \"") << QByteArray("f (1)) = (2).bin");
    QTest::newRow("line ends and backslashes") << QByteArray("\\a\nb\r\\n\r");
    QTest::newRow("latin-1") << QByteArray("caf\xe9.txt");
}

// The entries after the name under test matter: if a line end in it got through unescaped, they
// would be the first to go wrong. The written entries have no md5sumName, so shown() also fails if
// a line comes back with a second reading, which means md5sum would see another name.
void TestChecksumList::roundTrip() {
    QFETCH(QByteArray, name);
    const QList<ChecksumEntry> written = {{D, name}, {A.toUpper(), name + ".2"}, {A, "last"}};
    QCOMPARE(shown(readChecksumList(writeChecksumList(written))), shown(written));
}

// The file system is replaced by the column "existing", the paths that count as files. That lets
// Windows paths be tested on any system.
void TestChecksumList::resolve_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listPath");
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    const auto posix = PathSyntax::Posix;
    const auto windows = PathSyntax::Windows;
    const QString list = QStringLiteral("/lists/l.md5sum");

    QTest::newRow("absolute, existing")
        << u"/data/f.bin"_s << list << posix << QStringList{u"/data/f.bin"_s} << u"/data/f.bin"_s;
    // Both candidates exist, so this row fixes the order: the name as given comes before the one
    // beside the list.
    QTest::newRow("relative, found from the current folder wins")
        << u"sub/f.bin"_s << list << posix << QStringList{u"sub/f.bin"_s, u"/lists/sub/f.bin"_s}
        << u"sub/f.bin"_s;
    QTest::newRow("relative, beside the list")
        << u"sub/f.bin"_s << list << posix << QStringList{u"/lists/sub/f.bin"_s}
        << u"/lists/sub/f.bin"_s;
    QTest::newRow("missing stays as it is")
        << u"f.bin"_s << list << posix << QStringList() << u"f.bin"_s;
    // Without a folder in the list's path there is nothing to put in front of the name, and it
    // comes back unchanged.
    QTest::newRow("list without folder")
        << u"f.bin"_s << u"l.md5sum"_s << posix << QStringList() << u"f.bin"_s;
    QTest::newRow("asterisk dropped, beside the list")
        << u"*f.bin"_s << list << posix << QStringList{u"/lists/f.bin"_s} << u"/lists/f.bin"_s;
    QTest::newRow("asterisk dropped, current folder")
        << u"*f.bin"_s << list << posix << QStringList{u"f.bin"_s, u"/lists/f.bin"_s} << u"f.bin"_s;
    QTest::newRow("real asterisk name beside the list wins")
        << u"*f.bin"_s << list << posix << QStringList{u"f.bin"_s, u"/lists/*f.bin"_s}
        << u"/lists/*f.bin"_s;
    QTest::newRow("asterisk, missing both ways")
        << u"*f.bin"_s << list << posix << QStringList() << u"*f.bin"_s;
    QTest::newRow("only an asterisk")
        << u"*"_s << list << posix << QStringList{u"/lists/*"_s} << u"/lists/*"_s;
    QTest::newRow("empty name") << QString() << list << posix << QStringList() << QString();

    QTest::newRow("windows, beside the list")
        << u"sub\\f.bin"_s << u"C:\\lists\\l.md5sum"_s << windows
        << QStringList{u"C:\\lists\\sub\\f.bin"_s} << u"C:\\lists\\sub\\f.bin"_s;
    // The folder part of "D:l.md5sum" is "D:", and no backslash may be added: "D:\f.bin" would be
    // in the root of the drive and not in its current folder.
    QTest::newRow("windows, drive-relative list")
        << u"f.bin"_s << u"D:l.md5sum"_s << windows << QStringList{u"D:f.bin"_s} << u"D:f.bin"_s;
    QTest::newRow("windows, asterisk")
        << u"*f.bin"_s << u"C:\\lists\\l.md5sum"_s << windows << QStringList{u"C:\\lists\\f.bin"_s}
        << u"C:\\lists\\f.bin"_s;
    // By Posix rules the whole list path is one file name without a folder, so the existing file
    // beside it must not be found.
    QTest::newRow("posix: backslash is no separator")
        << u"f.bin"_s << u"C:\\lists\\l.md5sum"_s << posix << QStringList{u"C:\\lists\\f.bin"_s}
        << u"f.bin"_s;
}

void TestChecksumList::resolve() {
    QFETCH(QString, name);
    QFETCH(QString, listPath);
    QFETCH(PathSyntax, syntax);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    // The callback notes what it is asked, so that the order of the attempts can be checked and
    // not just the result. Even the empty name is asked for once.
    const QSet<QString> files(existing.cbegin(), existing.cend());
    QStringList asked;
    const auto exists = [&](const QByteArray &path) {
        asked.append(QString::fromUtf8(path));
        return files.contains(QString::fromUtf8(path));
    };
    QCOMPARE(resolveListName(name.toUtf8(), listPath.toUtf8(), syntax, exists), expected.toUtf8());
    // The name as given is always tried first.
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first(), name);
}

// Each line is read by the real reader first, so these rows test the two names of an entry and the
// lookup together. Unlike in resolve_data, md5sum's name takes part here and goes first.
void TestChecksumList::resolveEntry_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    // A list handed over by another launch: that launch's current folder,
    // where relative names are read as it would read them.
    QTest::addColumn<QByteArray>("senderFolder");
    // The blank that separates digest and name is already included. A row with d and "  lead" thus
    // has three blanks in all, which reads as "lead" for the reader and as " lead" for md5sum.
    const QByteArray d = D + ' ';
    // md5sum reads " lead": that file is the line's, though "lead" is there.
    QTest::newRow("md5sum's name first")
        << d + "  lead" << QStringList{u"lead"_s, u" lead"_s} << u" lead"_s << QByteArray();
    QTest::newRow("the lenient name where md5sum's names no file")
        << d + "  lead" << QStringList{u"lead"_s} << u"lead"_s << QByteArray();
    // For a plain name the star would win, as in resolve_data. An entry that knows md5sum's
    // reading tries "g" before "*g".
    QTest::newRow("md5sum's name without its star, though the star's name is there")
        << d + "*g" << QStringList{u"*g"_s, u"g"_s} << u"g"_s << QByteArray();
    QTest::newRow("md5sum's name next")
        << d + "  lead" << QStringList{u"/lists/ lead"_s} << u"/lists/ lead"_s << QByteArray();
    // The reader's name is "*trail", md5sum's is "trail ". Dropping the star from the first gives
    // "trail", which exists too but comes last.
    QTest::newRow("md5sum's name before the star is dropped")
        << d + "*trail " << QStringList{u"/lists/trail"_s, u"/lists/trail "_s} << u"/lists/trail "_s
        << QByteArray();
    QTest::newRow("star dropped last")
        << d + "*trail " << QStringList{u"/lists/trail"_s} << u"/lists/trail"_s << QByteArray();
    QTest::newRow("found nowhere: md5sum's name, which md5sum reports missing")
        << d + "  lead" << QStringList() << u" lead"_s << QByteArray();
    // Four blanks follow the digest. The reader's name is empty, and md5sum's is the two blanks
    // left after separator and mode, so the entry must not end up at the folder or at a file in
    // it.
    QTest::newRow("a name of blanks only")
        << d + "   " << QStringList{u"/lists/a"_s} << u"  "_s << QByteArray();
    // A tag line has a single exact name, so "lead" in the current folder is no candidate, whereas
    // " lead" beside the list is.
    QTest::newRow("tag line: the name as written")
        << "MD5 ( lead) = " + D << QStringList{u"lead"_s, u"/lists/ lead"_s} << u"/lists/ lead"_s
        << QByteArray();
    // "a.txt" alone is the receiver's own file, which must never be taken.
    QTest::newRow("the sender's folder first")
        << d + "a.txt" << QStringList{u"a.txt"_s, u"/b/a.txt"_s, u"/lists/a.txt"_s} << u"/b/a.txt"_s
        << "/b"_ba;
    QTest::newRow("then beside the list")
        << d + "a.txt" << QStringList{u"a.txt"_s, u"/lists/a.txt"_s} << u"/lists/a.txt"_s
        << "/b"_ba;
    QTest::newRow("below the sender's folder")
        << d + "sub/a.txt" << QStringList{u"sub/a.txt"_s, u"/b/sub/a.txt"_s} << u"/b/sub/a.txt"_s
        << "/b"_ba;
    QTest::newRow("absolute names as they are")
        << d + "/data/a.txt" << QStringList{u"/data/a.txt"_s, u"/b/data/a.txt"_s}
        << u"/data/a.txt"_s << "/b"_ba;
    // The result is a path in the sender's folder even though no file is there. A bare "a.txt"
    // would be looked up in the receiver's folder and could hit the wrong file.
    QTest::newRow("missing: where the sender meant it")
        << d + "a.txt" << QStringList{u"a.txt"_s} << u"/b/a.txt"_s << "/b"_ba;
    QTest::newRow("asterisk dropped, the sender's folder")
        << d + "*a.txt" << QStringList{u"a.txt"_s, u"/b/a.txt"_s} << u"/b/a.txt"_s << "/b"_ba;
    QTest::newRow("md5sum's name in the sender's folder")
        << d + "  lead" << QStringList{u" lead"_s, u"/b/ lead"_s} << u"/b/ lead"_s << "/b"_ba;
}

void TestChecksumList::resolveEntry() {
    QFETCH(QByteArray, line);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QFETCH(QByteArray, senderFolder);
    const QList<ChecksumEntry> entries = readChecksumList(line);
    // Checked before entries.first() is used, which needs a list that is not empty.
    QCOMPARE(entries.size(), 1);
    const QSet<QString> files(existing.cbegin(), existing.cend());
    const auto exists = [&files](const QByteArray &path) {
        return files.contains(QString::fromUtf8(path));
    };
    // No sender means the overload without a folder, which tries relative names as they are.
    if (senderFolder.isEmpty()) {
        QCOMPARE(resolveListEntry(entries.first(), "/lists/l.md5sum"_ba, PathSyntax::Posix, exists),
                 expected.toUtf8());
        return;
    }
    // The folder may come with or without a slash at its end. Both must give "/b/a.txt" and not
    // "/b//a.txt", since the paths are compared as bytes.
    for (const QByteArray &folder : {senderFolder, QByteArray(senderFolder + '/')}) {
        QCOMPARE(resolveListEntry(entries.first(), "/lists/l.md5sum"_ba, folder, PathSyntax::Posix,
                                  exists),
                 expected.toUtf8());
    }
}

// The same rules against the real file system: folders do not count, and
// relative names are tried against the current folder.
void TestChecksumList::resolveOnDisk() {
    // Here resolveListName gets no callback and no syntax, so the defaults are tested: the real
    // file system and the rules of the running platform.
    TemporaryFolder root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(u"cwd/sub"_s) && dir.mkpath(u"lists/sub"_s) && dir.mkpath(u"lists/dir"_s));
    // The slash belongs to the string, because the file names are appended to it directly.
    const QString lists = root.filePath(u"lists/"_s);
    const QString listPath = lists + u"l.md5sum"_s;
    QVERIFY(writeFile(lists + u"sub/f.bin"_s, "beside"));
    QVERIFY(writeFile(root.filePath(u"cwd/here.bin"_s), "here"));
    QVERIFY(writeFile(lists + u"here.bin"_s, "there"));
    QVERIFY(writeFile(lists + u"plain.bin"_s, "p"));
    QVERIFY(writeFile(lists + u"*star.bin"_s, "real star"));
    QVERIFY(writeFile(lists + u"star.bin"_s, "star"));
    QVERIFY(dir.mkpath(u"cwd/dir"_s));

    // Declared after the temporary folder, so it is destroyed before it.
    CurrentFolder cwd(root.filePath(u"cwd"_s));
    const auto resolved = [&listPath](const QString &name) {
        return QString::fromUtf8(resolveListName(name.toUtf8(), listPath.toUtf8()));
    };
    // "here.bin" is in both folders. The unchanged relative name means that the one in the current
    // folder was chosen.
    QCOMPARE(resolved(u"here.bin"_s), u"here.bin"_s);
    QCOMPARE(resolved(u"sub/f.bin"_s), lists + u"sub/f.bin"_s);
    QCOMPARE(resolved(lists + u"sub/f.bin"_s), lists + u"sub/f.bin"_s);
    QCOMPARE(resolved(u"dir"_s), u"dir"_s);
    QCOMPARE(resolved(u"missing.bin"_s), u"missing.bin"_s);
    // No file has the star in its name here, so it is dropped and "plain.bin" is found beside the
    // list. In the next check both files exist and the one with the star wins.
    QCOMPARE(resolved(u"*plain.bin"_s), lists + u"plain.bin"_s);
    QCOMPARE(resolved(u"*star.bin"_s), lists + u"*star.bin"_s);
    QVERIFY(!isExistingFile(root.filePath(u"cwd"_s).toUtf8()));
    QVERIFY(!isExistingFile(QString().toUtf8()));
}

// The prefix is what the mode puts before a name and what the reader keeps of it: "*" in binary
// mode, nothing in text mode.
void TestChecksumList::readsMd5sumLists_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("text mode") << u"-t"_s << QByteArray();
    QTest::newRow("binary mode") << u"-b"_s << QByteArray("*");
}

// Lists that md5sum writes read back to its digests, and their names resolve
// beside the list from any current folder, also in binary mode's "*name" form.
void TestChecksumList::readsMd5sumLists() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, prefix);

    TemporaryFolder root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(u"files/sub"_s) && QDir(root.path()).mkpath(u"elsewhere"_s));
    const QString files = root.filePath(u"files"_s);
    QVERIFY(writeFile(files + u"/a.bin"_s, "abc"));
    QVERIFY(writeFile(files + u"/sub/my file.bin"_s, QByteArray(5000, 'x')));

    int exitCode = -1;
    // The names are passed relative to the folder, so the list holds them that way and says
    // nothing of where the files are.
    const QByteArray list = md5sum(files, {mode, u"a.bin"_s, u"sub/my file.bin"_s}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QByteArrayList lines = list.split('\n');
    // Two lines with a line end each split into three parts, the last of them empty.
    QCOMPARE(lines.size(), 3);

    const QList<ChecksumEntry> entries = readChecksumList(list);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].digest, lines[0].left(32));
    QCOMPARE(entries[0].name, prefix + "a.bin");
    QCOMPARE(entries[1].digest, lines[1].left(32));
    QCOMPARE(entries[1].name, prefix + "sub/my file.bin");

    // No list is written to this path. Its folder is all that the lookup needs from it.
    const QString listPath = files + u"/list.md5sum"_s;
    CurrentFolder cwd(root.filePath(u"elsewhere"_s));
    QCOMPARE(resolveListName(entries[0].name, listPath.toUtf8()), (files + u"/a.bin"_s).toUtf8());
    QCOMPARE(resolveListName(entries[1].name, listPath.toUtf8()),
             (files + u"/sub/my file.bin"_s).toUtf8());
}

void TestChecksumList::readsMd5sumSpecialNames_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("text mode") << u"-t"_s;
    QTest::newRow("binary mode") << u"-b"_s;
    QTest::newRow("tag lines") << u"--tag"_s;
}

// md5sum's lists of names with line ends, backslashes, outer blanks, a star
// and Latin-1 bytes: every line reads back to its own file and digest.
void TestChecksumList::readsMd5sumSpecialNames() {
    QFETCH(QString, mode);
    TemporaryFolder root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(u"files"_s) && QDir(root.path()).mkpath(u"elsewhere"_s));
    const QByteArray files = QFile::encodeName(root.filePath(u"files"_s)) + '/';
    RawFiles made;
    // From each name to the digest of its content, worked out apart from the list. As the content
    // contains the name, no two digests are alike.
    QHash<QByteArray, QByteArray> digests;
    for (const QByteArray &name : SpecialNames) {
        const QByteArray content = name + " content";
        QVERIFY(made.write(files + name, content));
        digests.insert(name, md5sumOfBytes(content).toLatin1());
        // Guards the comparison further down: two empty digests would be equal as well.
        QCOMPARE(digests.value(name).size(), 32);
    }
    // The shell hands md5sum the names as bytes.
    int exitCode = -1;
    // The mode arrives in the shell as "$0", the first argument after the command text, and so
    // needs no quoting of its own. The wildcard gives the names as the bytes found in the folder.
    const QByteArray list = [&] {
        QProcess process;
        process.setWorkingDirectory(QFile::decodeName(files));
        process.start(u"sh"_s, {u"-c"_s, u"exec md5sum \"$0\" -- *"_s, mode});
        process.waitForFinished(60000);
        exitCode = process.exitCode();
        return process.readAllStandardOutput();
    }();
    QCOMPARE(exitCode, 0);
    // Makes sure that md5sum did escape something; without an escaped line the test would prove
    // less than it claims.
    QVERIFY(list.contains("\\"));

    ChecksumListReport report;
    const QList<ChecksumEntry> entries = readChecksumList(list, &report);
    QCOMPARE(report.notUnderstood, 0);
    QCOMPARE(entries.size(), SpecialNames.size());

    const QByteArray listPath = files + "list.md5sum";
    CurrentFolder cwd(root.filePath(u"elsewhere"_s));
    QSet<QByteArray> seen;
    for (const ChecksumEntry &entry : entries) {
        // Every name, the Latin-1 one too, is found as the system's bytes.
        const QByteArray path = resolveListEntry(entry, listPath);
        QVERIFY2(isExistingFile(path), path.constData());
        // A name that was found nowhere would come back relative. The absolute path shows that the
        // file beside the list was meant.
        QVERIFY(path.startsWith(files));
        const QByteArray name = path.mid(files.size());
        QVERIFY2(digests.contains(name), name.constData());
        QCOMPARE(entry.digest, digests.value(name));
        seen.insert(name);
    }
    // A set, so two entries that resolve to the same file make it too small.
    QCOMPARE(seen.size(), SpecialNames.size());
}

void TestChecksumList::md5sumChecksWrittenSpecialNames_data() {
    QTest::addColumn<bool>("specialFirst");
    // md5sum reads a line by the form of those before it.
    QTest::newRow("an ordinary name first") << false;
    QTest::newRow("a special name first") << true;
}

// md5sum -c finds every file of a list the writer wrote with such names.
void TestChecksumList::md5sumChecksWrittenSpecialNames() {
    QFETCH(bool, specialFirst);
    TemporaryFolder root;
    QVERIFY(root.isValid());
    const QByteArray folder = QFile::encodeName(root.path()) + '/';
    RawFiles made;
    QList<ChecksumEntry> entries;
    for (const QByteArray &name : SpecialNames) {
        // The name is inside the content, so every file has a digest of its own and a line checked
        // against the wrong file fails.
        const QByteArray content = "<" + name + ">";
        QVERIFY(made.write(folder + name, content));
        entries.append({md5sumOfBytes(content).toLatin1(), name});
    }
    // An ordinary file of the same name as the one md5sum would misread.
    QVERIFY(writeFile(folder + "star", "not *star"));
    // These two decoys have other contents. If md5sum read "*star" as "star" or " lead" as "lead",
    // it would find a file and report a mismatch, not OK.
    QVERIFY(writeFile(folder + "lead", "not  lead"));
    // The last name in SpecialNames is "plain.bin"; it goes to the front for the ordinary case and
    // stays put otherwise. The positions used here and below depend on the order of that list, so
    // a new name must not be added at its end or before "*star" without a look at these lines.
    entries.move(entries.size() - 1, specialFirst ? entries.size() - 1 : 0);
    if (specialFirst)
        entries.move(3, 0); // *star
    // In both orders the entry at index 1 is now "a\b". Its digest in capitals shows that md5sum
    // accepts the case that the writer passes on.
    entries[1].digest = entries[1].digest.toUpper();
    const QByteArray written = writeChecksumList(entries);
    QVERIFY(writeFile(folder + "list.md5sum", written));

    int exitCode = -1;
    const QByteArray report = md5sum(root.path(), {u"-c"_s, u"list.md5sum"_s}, &exitCode);
    QVERIFY2(exitCode == 0, report.constData());
    // An exit code of 0 says that nothing failed, the count says that no line was skipped. Ending
    // the pattern with the line feed matches the end of a result and not a piece of a name.
    QCOMPARE(report.count(": OK\n"), SpecialNames.size());
    // And this reader reads back the very names.
    QCOMPARE(shown(readChecksumList(written)), shown(entries));
}

// md5sum -c accepts what the writer writes, CR LF line ends and all.
void TestChecksumList::md5sumChecksWrittenList() {
    TemporaryFolder root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(u"sub"_s));
    // A name in the folder itself, one with a space below it and one outside ASCII, all of which
    // the plain form can carry.
    const QStringList names = {u"a.bin"_s, u"sub/b c.bin"_s, u"\u00e9t\u00e9.txt"_s};
    QList<ChecksumEntry> entries;
    for (const QString &name : names) {
        QVERIFY(writeFile(root.filePath(name), name.toUtf8().repeated(100)));
        // The digest comes from md5sum and not from this program's own hashing, so just the form
        // of the list is on trial. If the run fails, the result is empty and the size check stops
        // the test.
        const QByteArray digest = md5sum(root.path(), {name}).left(32);
        QCOMPARE(digest.size(), 32);
        entries.append({digest, QFile::encodeName(name)});
    }
    entries[1].digest = entries[1].digest.toUpper();
    QVERIFY(writeFile(root.filePath(u"list.md5sum"_s), writeChecksumList(entries)));

    int exitCode = -1;
    const QByteArray report = md5sum(root.path(), {u"-c"_s, u"list.md5sum"_s}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(report.count(": OK\n"), 3);
}

// The kind of a plain line follows from the number of its digits, that of a tag line from its tag.
// The column blake2bList gives the list a name that changes the first rule.
void TestChecksumList::readsKinds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("blake2bList");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("notUnderstood");
    QTest::addColumn<QByteArrayList>("uncheckedKinds");

    const QByteArray s1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const QByteArray s224 = "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7";
    const QByteArray s256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const QByteArray s384 = "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
                            "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7";
    const QByteArray s512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    const QByteArray none;
    using L = QByteArrayList;

    // The digests have 40, 56, 64, 96 and 128 digits, and each length belongs to one kind as long
    // as the list's name says nothing else.
    QTest::newRow("plain lines by length")
        << s1 + "  a\n" + s224 + "  b\n" + s256 + " *c\n" + s384 + "\td\n" + s512 + "  e\n"
        << false
        << L{"SHA-1|" + s1 + "|a", "SHA-224|" + s224 + "|b", "SHA-256|" + s256 + "|*c",
             "SHA-384|" + s384 + "|d", "SHA-512|" + s512 + "|e"}
        << 0 << L{};
    // In such a list the length gives the size of the BLAKE2b digest at four bits a digit: 128
    // digits are 512 bits, 64 are 256.
    QTest::newRow("128 digits in a BLAKE2b list")
        << s512 + "  e\n" + s256 + "  c\n"
        << true << L{"BLAKE2b-512|" + s512 + "|e", "BLAKE2b-256|" + s256 + "|c"} << 0 << L{};
    QTest::newRow("32 digits stay MD5 in any other list")
        << D + "  m\n\\" + D + "  n\\\\o\n"
        << false << L{"MD5|" + D + "|m", "MD5|" + D + "|n\\o"} << 0 << L{};
    // What b2sum -l 128 writes: as long as MD5's, told apart by the list's name.
    QTest::newRow("32 digits in a BLAKE2b list")
        << D + "  m\n\\" + D + "  n\\\\o\n"
        << true << L{"BLAKE2b-128|" + D + "|m", "BLAKE2b-128|" + D + "|n\\o"} << 0 << L{};
    QTest::newRow("upper-case digits kept as they stand")
        << s256.toUpper() + "  u\n"
        << false << L{"SHA-256|" + s256.toUpper() + "|u"} << 0 << L{};
    // "BLAKE2b" without a number stands for the full 512 bits, so its digest must have 128 digits.
    // A shorter one names its size in the tag.
    QTest::newRow("tag lines of every tool")
        << "SHA1 (a) = " + s1 + "\nSHA224 (b) = " + s224 + "\nSHA256 (c d) = " + s256 +
               "\nSHA384 (e) = " + s384 + "\nSHA512 (f) = " + s512 + "\nBLAKE2b (g) = " + s512 +
               "\nBLAKE2b-256 (h) = " + s256 + "\nMD5 (i) = " + D + "\n"
        << false
        << L{"SHA-1|" + s1 + "|a",         "SHA-224|" + s224 + "|b", "SHA-256|" + s256 + "|c d",
             "SHA-384|" + s384 + "|e",     "SHA-512|" + s512 + "|f", "BLAKE2b-512|" + s512 + "|g",
             "BLAKE2b-256|" + s256 + "|h", "MD5|" + D + "|i"}
        << 0 << L{};
    // openssl spells some kinds in its own way: "SHA2-256" and "BLAKE2B-512" must end up as the
    // same kinds as "SHA256" and "BLAKE2b".
    QTest::newRow("openssl's lines") << "SHA2-256(a)= " + s256 + "\nSHA1(b)= " + s1 +
                                            "\nBLAKE2B-512(c)= " + s512 + "\nMD5(d)= " + D + "\n"
                                     << false
                                     << L{"SHA-256|" + s256 + "|a", "SHA-1|" + s1 + "|b",
                                          "BLAKE2b-512|" + s512 + "|c", "MD5|" + D + "|d"}
                                     << 0 << L{};
    QTest::newRow("escaped lines")
        << "\\" + s256 + "  a\\\\b\n\\SHA256 (n\\nl) = " + s256 + "\n"
        << false << L{"SHA-256|" + s256 + "|a\\b", "SHA-256|" + s256 + "|n\nl"} << 0 << L{};
    QTest::newRow("a mixed list") << D + "  a\n" + s256 + "  b\nSHA1 (c) = " + s1 + "\n"
                                  << false
                                  << L{"MD5|" + D + "|a", "SHA-256|" + s256 + "|b",
                                       "SHA-1|" + s1 + "|c"}
                                  << 0 << L{};
    // All three lines count as not understood, but "SM3" is listed once although it occurs twice,
    // and in two spellings. The names stand in the order in which they first appear.
    QTest::newRow("kinds not hashed here are named")
        << "SM3 (a) = " + s256 + "\nSM3(b)= " + s256 + "\nWHIRLPOOL (c) = " + s512 + "\n" + s256 +
               "  d\n"
        << false << L{"SHA-256|" + s256 + "|d"} << 3 << L{"SM3", "WHIRLPOOL"};
    // 48, 41 and 130 digits. A length that matches no kind makes the line unusable, and it is not
    // cut down to the nearest one.
    QTest::newRow("lengths no kind has")
        << s256.left(48) + "  a\n" + s1 + "0  b\n" + s512 + "00  c\n"
        << false << L{} << 3 << L{};
    // 63 digits would end in half a byte, which no digest size allows.
    QTest::newRow("odd length in a BLAKE2b list") << s256.left(63) + "  a\n"
                                                  << true << L{} << 1 << L{};
    // The tag decides and the length must agree with it. 40 digits do not turn "SHA256" into
    // SHA-1, and "BLAKE2b" with 64 digits is not taken as BLAKE2b-256.
    QTest::newRow("tag with a digest of the wrong length")
        << "SHA256 (a) = " + s1 + "\nBLAKE2b (b) = " + s256 + "\n"
        << false << L{} << 2 << L{};
    QTest::newRow("tag with a digest that is not hexadecimal")
        << "SHA1 (a) = " + s1.left(39) + "g\n"
        << false << L{} << 1 << L{};
    QTest::newRow("md5 spelled otherwise is no tag") << "md5 (a) = " + D + "\n"
                                                     << false << L{} << 1 << L{};
    // This looks like a tag line whose algorithm is called by the 32 digits. It has to be read as
    // a plain MD5 line, with everything behind the blank as its name.
    QTest::newRow("hexadecimal name after an MD5 digest")
        << D + " (x) = " + s256 + "\n"
        << false << L{"MD5|" + D + "|(x) = " + s256} << 0 << L{};
}

void TestChecksumList::readsKinds() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, blake2bList);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, notUnderstood);
    QFETCH(QByteArrayList, uncheckedKinds);
    ChecksumListReport report;
    QCOMPARE(shownWithKind(readChecksumList(bytes, &report, listNamed(blake2bList))), expected);
    QCOMPARE(report.notUnderstood, notUnderstood);
    QCOMPARE(report.uncheckedKinds, uncheckedKinds);
    // Byte by byte, the same.
    QList<ChecksumEntry> entries;
    // The name of the list is given to the constructor, since it must be known before the first
    // line is handed over.
    ChecksumListReader reader(
        [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); },
        listNamed(blake2bList));
    // The view covers the loop variable, which is gone after this round, so whatever the reader
    // needs later it has to copy during the call.
    for (const char c : std::as_const(bytes))
        reader.feed(QByteArrayView(&c, 1));
    reader.finish();
    QCOMPARE(shownWithKind(entries), expected);
    QCOMPARE(reader.report(), report);
}

// Kinds that share a length with others, so the name of the list decides or a tag does. In the
// ".sfv" row the digest comes last on the line and lines that start with a semicolon are comments
// that are not counted. The two lines not understood there are the one without a CRC and the one
// with seven digits instead of eight.
void TestChecksumList::readsNewKinds_data() {
    QTest::addColumn<QByteArray>("listName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("notUnderstood");
    // One digit repeated will do for a digest, as the reader looks at length and digits and hashes
    // nothing.
    const QByteArray b3 = QByteArray(64, 'b');
    const QByteArray s256 = QByteArray(64, 'c');
    using L = QByteArrayList;
    // b3sum writes SHA-256's length: only the list's name tells them apart.
    QTest::newRow("B3SUMS") << QByteArray("B3SUMS") << b3 + "  a\n" + b3 + "  b c\n"
                            << L{"BLAKE3|" + b3 + "|a", "BLAKE3|" + b3 + "|b c"} << 0;
    QTest::newRow("*.b3") << QByteArray("x.b3") << b3 + "  a\n" << L{"BLAKE3|" + b3 + "|a"} << 0;
    // The ending is compared without regard to case. It changes the meaning of 64 digits alone:
    // the line with 40 is still SHA-1.
    QTest::newRow("*.blake3, other lengths by their own rule")
        << QByteArray("x.BLAKE3") << b3 + "  a\n" + QByteArray(40, '1') + "  s\n"
        << L{"BLAKE3|" + b3 + "|a", "SHA-1|" + QByteArray(40, '1') + "|s"} << 0;
    QTest::newRow("b3sum's escaped name") << QByteArray("B3SUMS") << "\\" + b3 + "  a\\nb\n"
                                          << L{"BLAKE3|" + b3 + "|a\nb"} << 0;
    QTest::newRow("64 digits elsewhere stay SHA-256")
        << QByteArray("checksums.txt") << s256 + "  a\n"
        << L{"SHA-256|" + s256 + "|a"} << 0;
    QTest::newRow("BLAKE3 tag") << QByteArray("checksums.txt") << "BLAKE3 (a) = " + b3 + "\n"
                                << L{"BLAKE3|" + b3 + "|a"} << 0;
    // coreutils' and rhash --bsd's tag, openssl's, in any list.
    const QByteArray d224(56, '2'), d256(64, '5'), d384(96, '3'), d512(128, '4');
    QTest::newRow("SHA-3 tags") << QByteArray("list.txt")
                                << "SHA3-224 (a) = " + d224 + "\nSHA3-256(b)= " + d256 +
                                       "\nSHA3-384 (c) = " + d384 + "\nSHA3-512(d d)= " + d512 +
                                       "\n"
                                << L{"SHA3-224|" + d224 + "|a", "SHA3-256|" + d256 + "|b",
                                     "SHA3-384|" + d384 + "|c", "SHA3-512|" + d512 + "|d d"}
                                << 0;
    // 56 digits would fit SHA3-224, but the tag says SHA3-256, and the line is refused.
    QTest::newRow("SHA-3 tag of the wrong length")
        << QByteArray("list.txt") << "SHA3-256 (a) = " + d224 + "\n"
        << L{} << 1;
    QTest::newRow("*.sha3-256") << QByteArray("x.sha3-256") << d256 + "  a\n"
                                << L{"SHA3-256|" + d256 + "|a"} << 0;
    // xxhsum: plain lines by the list's name, tag lines anywhere.
    const QByteArray x32("32d153ff"), x64("44bc2cf5ad770999"),
        x128("06b05ab6733a618578af5f94892f3950");
    // XXH64 and XXH3 digests are both 16 digits long, so nothing but the tag tells these two lines
    // apart.
    QTest::newRow("xxhsum tags") << QByteArray("list.txt")
                                 << "XXH32 (a) = " + x32 + "\nXXH64 (b) = " + x64 +
                                        "\nXXH3 (c) = " + x64 + "\nXXH128 (d) = " + x128 + "\n"
                                 << L{"XXH32|" + x32 + "|a", "XXH64|" + x64 + "|b",
                                      "XXH3|" + x64 + "|c", "XXH128|" + x128 + "|d"}
                                 << 0;
    QTest::newRow("*.xxh64") << QByteArray("x.xxh64") << x64 + "  a\n"
                             << L{"XXH64|" + x64 + "|a"} << 0;
    QTest::newRow("*.xxh128 takes MD5's length") << QByteArray("x.xxh128") << x128 + "  a\n"
                                                 << L{"XXH128|" + x128 + "|a"} << 0;
    QTest::newRow("32 digits elsewhere stay MD5") << QByteArray("x.md5") << x128 + "  a\n"
                                                  << L{"MD5|" + x128 + "|a"} << 0;
    // No kind is assumed for 16 digits unless the list's name gives one, as ".xxh64" does above.
    QTest::newRow("16 digits elsewhere are not understood") << QByteArray("x.txt") << x64 + "  a\n"
                                                            << L{} << 1;
    // .sfv: names with blanks, capitals, comments, a line without a CRC.
    QTest::newRow(".sfv") << QByteArray("disk.SFV")
                          << QByteArray("; Generated by cksfv\n;\nfile one.bin 8CDC1683\r\n"
                                        "  b.bin\t352441c2  \nno crc here\nc.bin 1234567\n")
                          << L{"CRC32|8CDC1683|file one.bin", "CRC32|352441c2|b.bin"} << 2;
    QTest::newRow("CRC32 tag") << QByteArray("list.txt") << QByteArray("CRC32 (a) = 352441c2\n")
                               << L{"CRC32|352441c2|a"} << 0;
}

void TestChecksumList::readsNewKinds() {
    QFETCH(QByteArray, listName);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, notUnderstood);
    ChecksumListReport report;
    QCOMPARE(shownWithKind(readChecksumList(bytes, &report, listName)), expected);
    QCOMPARE(report.notUnderstood, notUnderstood);
    // A wrong length under a known tag is not a kind that can't be checked, so even the row with
    // the short SHA3-256 digest must leave this empty.
    QVERIFY(report.uncheckedKinds.isEmpty());
}

void TestChecksumList::readsToolLists_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("blake2bList");
    // The number after "-l" is in bits, so the last three give 64, 32 and 2 digits. The first two
    // of these lengths also belong to SHA-256 and MD5.
    const QList<std::pair<QString, QString>> tools{{u"sha1sum"_s, u"SHA-1"_s},
                                                   {u"sha224sum"_s, u"SHA-224"_s},
                                                   {u"sha256sum"_s, u"SHA-256"_s},
                                                   {u"sha384sum"_s, u"SHA-384"_s},
                                                   {u"sha512sum"_s, u"SHA-512"_s},
                                                   {u"b2sum"_s, u"BLAKE2b-512"_s},
                                                   {u"b2sum -l 256"_s, u"BLAKE2b-256"_s},
                                                   {u"b2sum -l 128"_s, u"BLAKE2b-128"_s},
                                                   {u"b2sum -l 8"_s, u"BLAKE2b-8"_s}};
    for (const auto &[tool, kind] : tools) {
        // The lists of b2sum are read under the name "B2SUMS". Without it the plain lines of
        // "b2sum -l 256" would come out as SHA-256.
        const bool b2 = tool.startsWith(u"b2sum"_s);
        // The mode is the last word of the command, which readsToolLists relies on to recognise
        // tag lines. Nine tools in three modes make 27 rows.
        for (const QString &mode : {u"-t"_s, u"-b"_s, u"--tag"_s})
            QTest::addRow("%s %s", qPrintable(tool), qPrintable(mode))
                << tool + u' ' + mode << kind << b2;
    }
}

// What the tools write, names with escapes, outer blanks and Latin-1 bytes
// among them, reads back to each tool's digest, kind and file.
void TestChecksumList::readsToolLists() {
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(bool, blake2bList);
    TemporaryFolder root;
    QVERIFY(QDir(root.path()).mkpath(u"files"_s) && QDir(root.path()).mkpath(u"elsewhere"_s));
    const QByteArray files = QFile::encodeName(root.filePath(u"files"_s)) + '/';
    RawFiles made;
    for (const QByteArray &name : SpecialNames)
        QVERIFY(made.write(files + name, name + " content"));
    int exitCode = -1;
    const QByteArray list = toolList(QFile::decodeName(files), command, &exitCode);
    QCOMPARE(exitCode, 0);
    // The plain lines' digests of the tool, by the order of the names.
    QByteArrayList digests;
    // Splitting at line feeds gives one line per file, because the tools escape a line feed inside
    // a name. The digests are cut out here without the reader, so that its result has something to
    // be measured against.
    for (const QByteArray &line : list.split('\n')) {
        if (line.isEmpty())
            continue;
        // One of the names contains " = " itself. In a tag line the last one is therefore the
        // divider, and in the other modes none is looked for, or part of a name would be taken for
        // a digest.
        const qsizetype equals = command.endsWith(u"--tag"_s) ? line.lastIndexOf(" = ") : -1;
        digests.append(equals >= 0 ? line.mid(equals + 3)
                                   : line.mid(line.startsWith('\\') ? 1 : 0).split(' ').first());
    }

    ChecksumListReport report;
    const QList<ChecksumEntry> entries = readChecksumList(list, &report, listNamed(blake2bList));
    QCOMPARE(report.notUnderstood, 0);
    QCOMPARE(entries.size(), SpecialNames.size());
    // Not a real file: the lookup needs just its folder. The reader was given another name above,
    // as that one decides about BLAKE2b.
    const QByteArray listPath = files + "LIST";
    CurrentFolder cwd(root.filePath(u"elsewhere"_s));
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ChecksumEntry &entry = entries.at(i);
        QCOMPARE(QString::fromStdString(digestName(entry.kind)), kind);
        // value() gives an empty digest beyond the end, so a list with too few lines fails here
        // instead of reading out of range.
        QCOMPARE(entry.digest, digests.value(i));
        const QByteArray path = resolveListEntry(entry, listPath);
        QVERIFY2(isExistingFile(path), path.constData());
        // The name as bytes: a Latin-1 name is no text.
        const QByteArray content = path.mid(files.size()) + " content";
        // The content is rebuilt from the resolved path and hashed with the entry's kind. This
        // ties digest, kind and file together: a right digest next to the wrong file would not
        // pass.
        QCOMPARE(QByteArray::fromStdString(
                     digestHexOf(entry.kind, content.constData(), size_t(content.size()))),
                 entry.digest);
        seen.insert(path);
    }
    QCOMPARE(seen.size(), SpecialNames.size());
}

// What counts is the last part of the path, compared without regard to case: "B2SUMS" with or
// without ".txt", or one of the endings. A folder of that name and a longer ending such as ".b2x"
// must not match.
void TestChecksumList::blake2bListNames_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("blake2b");
    QTest::newRow("B2SUMS") << QByteArray("/x/B2SUMS") << true;
    QTest::newRow("b2sums.txt") << QByteArray("b2sums.txt") << true;
    QTest::newRow("*.b2") << QByteArray("/x/image.iso.b2") << true;
    QTest::newRow("*.B2SUM") << QByteArray("list.B2SUM") << true;
    QTest::newRow("*.blake2b") << QByteArray("list.blake2b") << true;
    QTest::newRow("SHA512SUMS") << QByteArray("/x/SHA512SUMS") << false;
    QTest::newRow("folder named B2SUMS") << QByteArray("/B2SUMS/list.sha512") << false;
    QTest::newRow("*.b2x") << QByteArray("a.b2x") << false;
}

void TestChecksumList::blake2bListNames() {
    QFETCH(QByteArray, path);
    QFETCH(bool, blake2b);
    // 32 digits, which b2sum -l 128 writes and md5sum too: the name decides.
    const QByteArray line = "0123456789abcdef0123456789abcdef x\n";
    // The size is given in bytes, and 16 bytes are the 32 digits of the line. blake2b() is
    // dereferenced because it can also yield no kind.
    QCOMPARE(readChecksumList(line, nullptr, path).value(0).kind,
             blake2b ? *DigestKind::blake2b(16) : Md5Kind);
}

// Every digest of another kind than MD5 goes into a tag line of its own kind,
// whose length alone would say several kinds; an MD5 line too where other
// kinds stand beside it, so that cksum -c reads the list.
void TestChecksumList::writesTagOfKind() {
    const QByteArray s256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    // The leading blank would call for a tag line anyway; the "plain" name in the next check gets
    // one purely because of its kind.
    QCOMPARE(checksumListLine(s256, " lead", sha256), "SHA256 ( lead) = " + s256 + "\r\n");
    QCOMPARE(checksumListLine(s256, "plain", sha256), "SHA256 (plain) = " + s256 + "\r\n");
    QCOMPARE(checksumListLine(D, "plain", Md5Kind), D + " plain\r\n");
    // The form can be asked for, which overrides the plain line that an ordinary MD5 name would
    // get.
    QCOMPARE(checksumListLine(D, "plain", Md5Kind, ListLineForm::Tagged),
             "MD5 (plain) = " + D + "\r\n");
    // The SHA-256 entry changes the line of the MD5 entry before it, so the writer has to look
    // through the kinds of the whole list before it writes the first line.
    QCOMPARE(writeChecksumList({{D, "a", {}, Md5Kind}, {s256, "b", {}, sha256}}),
             "MD5 (a) = " + D + "\r\nSHA256 (b) = " + s256 + "\r\n");
    // Two digests of 64 digits, the same even, under two kinds: read back without a list name,
    // only their tags can tell SHA-256 from BLAKE2b-256.
    const QList<ChecksumEntry> entries{{s256, " lead", {}, sha256},
                                       {s256, "b", {}, *DigestKind::blake2b(32)},
                                       {D, "*star", {}, Md5Kind}};
    // Whole entries are compared, with their kinds and with the second name, which has to come
    // back empty even for " lead" and "*star".
    QCOMPARE(readChecksumList(writeChecksumList(entries)), entries);
}

// Makes a main() with a core application and no GUI, so the tests need no display. The moc output
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestChecksumList)
#include "tst_checksumlist.moc"

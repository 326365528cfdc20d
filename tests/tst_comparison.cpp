/*
 * Checks how text typed or pasted as a reference digest is filtered, compared with a second digest
 * and recognised by kind. The tables feed plain functions: compareDigests() gives the kept
 * reference, the lowered digest and a line of marks, filteredPosition() moves a caret along with
 * the filter, and pastedDigestWord() and pastedDigest() look for one clear digest in a paste. Two
 * rules run through the rows: the filter keeps 0-9 and a-f and stops at 32 digits, while a pasted
 * word counts only if it is the single one of a wanted length. The tests share nothing but the
 * constant digest.
 */
#include "model/comparison.h"

#include <QTest>

namespace {

// MD5 of the empty message (RFC 1321, appendix A.5).
const QString emptyDigest = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// Builds the expected row of marks: a dash for each position that agrees, then whatever follows. A
// mismatch in the middle takes two calls, as in marks(4, "x") + marks(27), which gives 4 + 1 + 27
// = 32 marks.
QString marks(qsizetype agree, const QString &rest = {}) {
    return QString(agree, u'-') + rest;
}

} // namespace

using namespace Qt::StringLiterals;

// Makes the optional known to Qt's meta-type system, so that a data column and QFETCH can carry
// it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<DigestKind>)

class TestComparison : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs the slots by name: compare_data() fills the table, then compare() runs once for
    // every row. Renaming one without the other breaks the pair.
    void compare_data();
    void compare();
    void caret_data();
    void caret();
    void pastedDigestWord_data();
    void pastedDigestWord();
    void pastedKind_data();
    void pastedKind();
};

void TestComparison::compare_data() {
    QTest::addColumn<QString>("referenceText");
    QTest::addColumn<QString>("digestText");
    // From here on the columns hold what must come out: the reference after the filter, then the
    // line of marks with its verdict.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("line");

    const QString ok = QStringLiteral(" (ok)");
    const QString wrong = QStringLiteral(" (wrong)");

    // Nothing to compare with: no line, rather than a " (wrong)" that reads
    // as a bad file.
    QTest::newRow("empty reference") << QString() << emptyDigest << QString() << QString();
    // The marks reach only as far as the shorter side, so an empty digest leaves none and the
    // verdict stands alone.
    QTest::newRow("empty digest") << emptyDigest << QString() << emptyDigest << wrong;
    QTest::newRow("both empty") << QString() << QString() << QString() << QString();
    QTest::newRow("equal") << emptyDigest << emptyDigest << emptyDigest << marks(32) + ok;
    // Agreement in every position is not enough: with 31 digits the reference is too short to be a
    // whole digest, and the verdict stays wrong.
    QTest::newRow("31 equal digits")
        << emptyDigest.left(31) << emptyDigest << emptyDigest.left(31) << marks(31) + wrong;
    // The position counts from one: the digit at index 4 is 9 here and 8 in the digest, hence four
    // dashes, one x and 27 dashes.
    QTest::newRow("difference at position 5")
        << QStringLiteral("d41d9cd98f00b204e9800998ecf8427e") << emptyDigest
        << QStringLiteral("d41d9cd98f00b204e9800998ecf8427e")
        << marks(4, QStringLiteral("x")) + marks(27) + wrong;

    // The box lowers what is pasted, so upper-case digits in groups survive.
    const QString grouped = QStringLiteral("D41D8CD9 8F00B204 E9800998 ECF8427E");
    QTest::newRow("upper case in groups, lowered by the box")
        << grouped.toLower() << emptyDigest << emptyDigest << marks(32) + ok;
    // The filter itself does not lower anything. Without D, F, B, E and C 21 digits remain, and
    // only the fifth, an 8, happens to meet the same digit in the digest.
    QTest::newRow("upper case not lowered is dropped")
        << grouped << emptyDigest << QStringLiteral("418980020498009988427")
        << QStringLiteral("xxxx-xxxxxxxxxxxxxxxx") + wrong;

    // Letters beyond f, line breaks, punctuation, a no-break space, a character outside the 16-bit
    // range and an Arabic-Indic digit two all go, and the digits around them close up.
    QTest::newRow("other characters dropped wherever they stand")
        << QStringLiteral(
               "zd4\r\n1d-8c\u00e4d9 8f\u00a0\u4e2d00b2g04e9.8\t009:98ec_f84\U0001F600\u0662"
               "27e!")
        << emptyDigest << emptyDigest << marks(32) + ok;
    // Only ASCII digits count, so a Unicode-wide digit test in the filter would fail here. Nothing
    // is left of the reference, and the line is empty as for an empty one.
    QTest::newRow("full-width digits are not digits")
        << QStringLiteral("\uff10\uff11") << emptyDigest << QString() << QString();
    // A name before the digest lends its hexadecimal letters to the reference.
    QTest::newRow("name before digest")
        << QStringLiteral("file.txt ") + emptyDigest << emptyDigest
        << QStringLiteral("fe") + emptyDigest.left(30)
        << QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx") + wrong;

    // 36 digits go in and the first 32 are kept, so the surplus affects neither the marks nor the
    // verdict.
    QTest::newRow("surplus at the end is cut")
        << emptyDigest + QStringLiteral("00ff") << emptyDigest << emptyDigest << marks(32) + ok;
    const QString counting = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The cut is made at the end, wherever the surplus was typed. The extra ff pushes the second
    // half along by two, so index 16 compares f with 0, index 18 compares 0 with 2, and all of the
    // last 16 positions differ.
    QTest::newRow("surplus typed in the middle")
        << QStringLiteral("0123456789abcdefff0123456789abcdef") << counting
        << QStringLiteral("0123456789abcdefff0123456789abcd")
        << marks(16) + QString(16, u'x') + wrong;

    // The digest side may hold a message instead of digits. Its 23 characters get 23 marks, and
    // the one dash is the e of "open" at index 16, where the reference has an e too.
    QTest::newRow("failure text against 32 digits")
        << emptyDigest << QStringLiteral("Error: Cannot open file") << emptyDigest
        << QString(16, u'x') + QStringLiteral("-") + QString(6, u'x') + wrong;
    // Digits past the 32 of the reference are neither marked nor held against it.
    QTest::newRow("digest longer than reference")
        << emptyDigest << emptyDigest + QStringLiteral("00") << emptyDigest << marks(32) + ok;
}

void TestComparison::compare() {
    QFETCH(QString, referenceText);
    QFETCH(QString, digestText);
    QFETCH(QString, reference);
    QFETCH(QString, line);

    const Comparison result = compareDigests(referenceText, digestText);
    QCOMPARE(result.reference, reference);
    // The digest is lowered but not filtered: a failure text keeps its spaces and colon.
    QCOMPARE(result.digest, digestText.toLower());
    QCOMPARE(result.line, line);

    // A second pass over its own output changes nothing: the box settles.
    QCOMPARE(compareDigests(result.reference, result.digest).reference, reference);
}

void TestComparison::caret_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    QTest::newRow("start") << QStringLiteral("ab cd") << 0 << 0;
    // The new position is the number of kept characters before the old one: of "ab " the filter
    // keeps two, so 3 becomes 2.
    QTest::newRow("after a dropped space") << QStringLiteral("ab cd") << 3 << 2;
    QTest::newRow("end") << QStringLiteral("ab cd") << 5 << 4;
    QTest::newRow("past the end") << QStringLiteral("ab") << 9 << 2;
    // 34 digits stand before the caret, but the filtered text ends at 32, and the caret must not
    // land beyond it.
    QTest::newRow("inside the cut surplus") << emptyDigest + QStringLiteral("abc") << 34 << 32;
}

void TestComparison::caret() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(filteredPosition(text, position), expected);
}

// QTEST_GUILESS_MAIN defines main() with a QCoreApplication, so the tests need no display. It can
// stand between the definitions because the class is already complete.
QTEST_GUILESS_MAIN(TestComparison)
void TestComparison::pastedDigestWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qsizetype>>("lengths");
    QTest::addColumn<QString>("word");

    const QList<qsizetype> md5{32};
    const QString upper = emptyDigest.toUpper();
    const QString sha1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The word comes back in the case it was pasted in; lowering it is left to others.
    QTest::newRow("BSD tag line") << QStringLiteral("MD5 (file.iso) = ") + upper << md5 << upper;
    QTest::newRow("label") << QStringLiteral("MD5: ") + emptyDigest << md5 << emptyDigest;
    QTest::newRow("md5sum line") << emptyDigest + QStringLiteral("  file.iso\n") << md5
                                 << emptyDigest;
    // md5sum puts a backslash before the digest when it had to escape the file name, so that
    // backslash must not count as part of the word.
    QTest::newRow("binary mode, escaped name")
        << QStringLiteral("\\") + emptyDigest + QStringLiteral(" *dir\\\\a.bin") << md5
        << emptyDigest;
    QTest::newRow("in quotes after a tab")
        << QStringLiteral("md5\t\"") + emptyDigest + QStringLiteral("\"") << md5 << emptyDigest;
    QTest::newRow("digest alone") << emptyDigest << md5 << emptyDigest;
    // Not one clear word: the filter decides.
    QTest::newRow("groups") << QStringLiteral("D41D8CD9 8F00B204 E9800998 ECF8427E") << md5
                            << QString();
    // With the space dropped, 31 digits and the f would make 32, but no single word has that
    // length.
    QTest::newRow("31 digits") << emptyDigest.left(31) + QStringLiteral(" f") << md5 << QString();
    QTest::newRow("33 digits") << emptyDigest + QStringLiteral("0 f") << md5 << QString();
    // Both words are the same digest in different case, and still two candidates mean no answer.
    QTest::newRow("two digests") << emptyDigest + QStringLiteral(" a\n") + upper +
                                        QStringLiteral(" b")
                                 << md5 << QString();
    // The underscore ties the digits to the name before them, so a file named after a digest is
    // not taken for one.
    QTest::newRow("inside a longer word")
        << QStringLiteral("backup_") + emptyDigest + QStringLiteral(".iso") << md5 << QString();
    QTest::newRow("a letter beyond f")
        << emptyDigest.left(31) + QStringLiteral("g  f.iso") << md5 << QString();
    QTest::newRow("empty") << QString() << md5 << QString();
    // Other lengths where a caller asks for them.
    QTest::newRow("40 digits, MD5 only") << QStringLiteral("SHA1: ") + sha1 << md5 << QString();
    QTest::newRow("40 digits among 32 and 40")
        << QStringLiteral("SHA1: ") + sha1 << QList<qsizetype>{32, 40} << sha1;
    // Each word fits one of the lengths asked for; since two fit, neither is chosen.
    QTest::newRow("32 and 40 digits both there")
        << emptyDigest + QStringLiteral(" ") + sha1 << QList<qsizetype>{32, 40} << QString();
}

void TestComparison::pastedDigestWord() {
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, lengths);
    QFETCH(QString, word);
    // The leading :: is needed, since the slot has the same name as the function under test and
    // would hide it.
    QCOMPARE(::pastedDigestWord(text, lengths), word);
    // What a paste puts in the box: the word, or the whole text.
    if (lengths == QList<qsizetype>{32})
        QCOMPARE(pastedReference(text), word.isEmpty() ? text : word);
}

void TestComparison::pastedKind_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<std::optional<DigestKind>>("kind");
    // Other kinds of its length may be meant: no tag says which.
    QTest::addColumn<bool>("byLength");
    const QString d32 = QString(32, u'a');
    const QString d40 = QString(40, u'b');
    // Upper and lower case are mixed so that the rows also show the digest coming back unchanged.
    const QString d64 = QString(32, u'C') + QString(32, u'd');
    const QString d128 = QString(128, u'e');
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    // The file name has parentheses of its own, so the tag's name does not end at the first
    // closing one.
    QTest::newRow("SHA256 tag line")
        << u"SHA256 (big (1).iso) = "_s + d64 << d64 << std::optional<DigestKind>(sha256) << false;
    // openssl writes no space before the parenthesis or the equals sign, and calls the algorithm
    // SHA2-256.
    QTest::newRow("openssl's tag")
        << u"SHA2-256(big.iso)= "_s + d64 << d64 << std::optional<DigestKind>(sha256) << false;
    QTest::newRow("BLAKE2b tag") << u"BLAKE2b (f) = "_s + d128 << d128
                                 << std::optional<DigestKind>(
                                        DigestKind::of(DigestAlgorithm::Blake2b))
                                 << false;
    QTest::newRow("MD5 tag") << u"MD5 (f) = "_s + d32 << d32 << std::optional<DigestKind>(Md5Kind)
                             << false;
    QTest::newRow("bare 64 digits")
        << d64 + u"  big.iso\n"_s << d64 << std::optional<DigestKind>(sha256) << true;
    QTest::newRow("bare 40 digits")
        << d40 << d40 << std::optional<DigestKind>(DigestKind::of(DigestAlgorithm::Sha1)) << true;
    // A label before a colon is not a tag: the kind comes from the 32 digits, and byLength says
    // so.
    QTest::newRow("bare 32 digits")
        << u"md5: "_s + d32 << d32 << std::optional<DigestKind>(Md5Kind) << true;
    // A tag whose length does not fit, or that is not hashed here: its digits
    // alone, by their length.
    QTest::newRow("tag of the wrong length")
        << u"SHA256 (f) = "_s + d40 << d40
        << std::optional<DigestKind>(DigestKind::of(DigestAlgorithm::Sha1)) << true;
    QTest::newRow("SHA3 tag") << u"SHA3-256 (f) = "_s + d64 << d64
                              << std::optional<DigestKind>(
                                     DigestKind::of(DigestAlgorithm::Sha3_256))
                              << false;
    QTest::newRow("tag not hashed here")
        << u"SM3 (f) = "_s + d64 << d64 << std::optional<DigestKind>(sha256) << true;
    // Without a digest the whole text comes back, with no kind, and byLength stays false because
    // no length decided anything.
    QTest::newRow("no digest") << u"hello world"_s << u"hello world"_s
                               << std::optional<DigestKind>() << false;
    QTest::newRow("bare 8 digits: CRC32")
        << u"crc "_s + QString(8, u'f') << QString(8, u'f')
        << std::optional<DigestKind>(DigestKind::of(DigestAlgorithm::Crc32)) << true;
    QTest::newRow("bare 16 digits: XXH64")
        << QString(16, u'9') + u"  f"_s << QString(16, u'9')
        << std::optional<DigestKind>(DigestKind::of(DigestAlgorithm::Xxh64)) << true;
    QTest::newRow("openssl's SHA3 tag")
        << u"SHA3-256(f)= "_s + d64 << d64
        << std::optional<DigestKind>(DigestKind::of(DigestAlgorithm::Sha3_256)) << false;
    QTest::newRow("two digests") << d32 + u" "_s + d32 << d32 + u" "_s + d32
                                 << std::optional<DigestKind>() << false;
}

// A pasted digest names its kind by its tag or, alone, by its length.
void TestComparison::pastedKind() {
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QFETCH(std::optional<DigestKind>, kind);
    QFETCH(bool, byLength);
    const PastedDigest pasted = pastedDigest(text);
    QCOMPARE(pasted.byLength, byLength);
    QCOMPARE(pasted.digest, digest);
    // QCOMPARE leaves the function when it fails, so past this line both optionals hold a kind or
    // neither does, and the dereference below is valid.
    QCOMPARE(pasted.kind.has_value(), kind.has_value());
    if (kind)
        QVERIFY(*pasted.kind == *kind);
}

#include "tst_comparison.moc"

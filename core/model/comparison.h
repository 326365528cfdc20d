// The reference box's filter and the comparison line under the two digests.
// Pure text rules; the pane writes the results back into its boxes.
#pragma once

#include "digest.h"

#include <QString>

#include <optional>

#include <span>

// An MD5 digest has 32 hexadecimal digits; the reference box keeps no more
// while it compares an MD5 digest. Other kinds pass their own length.
inline constexpr qsizetype ReferenceLength = 32;

struct Comparison {
    QString reference; // at most 32 characters of 0-9 and a-f
    QString digest;    // the digest text lower-cased
    QString line;      // one mark per compared position, then " (ok)" or " (wrong)";
                       // empty without a reference
};

// The lengths, in hexadecimal digits, of the digests that a pasted text is
// searched for.
inline constexpr qsizetype PastedDigestLengths[] = {ReferenceLength};

// The digest in a pasted text that carries a label or a name beside it
// ("MD5 (f.iso) = <digest>", "MD5: <digest>", "<digest>  f.iso"): the one
// word of the text made only of hexadecimal digits, either case, whose
// length is one of lengths. Words are runs of letters, digits and "_". Empty
// when the text holds no such word or more than one: that text is left to
// the filter.
QString pastedDigestWord(const QString &text,
                         std::span<const qsizetype> lengths = PastedDigestLengths);

// What a paste puts into the reference box: the digest word if there is
// one, else the text as it is.
QString pastedReference(const QString &text);

// A digest pasted from a download page or a list, with the kind it names:
// a tag line ("SHA256 (big.iso) = <64 digits>", openssl's "SHA2-256(f)= ")
// gives its tag's kind; a lone word of a length some kind has (8, 16, 32,
// 40, 56, 64, 96 or 128 digits) gives the likeliest kind of that length,
// and byLength says that other kinds of the length may be meant. kind is
// empty, and digest the text as it is, for anything else.
struct PastedDigest {
    QString digest;
    std::optional<DigestKind> kind;
    bool byLength = false;
};
PastedDigest pastedDigest(const QString &text);

// The kind a bare digest of hexLength digits most likely is: the kind plain
// list lines of that length are (SHA-1, SHA-2), MD5 for 32 digits, else the
// first kind whose own length it is (CRC32 for 8, XXH64 for 16); none for a
// length no kind has by default.
std::optional<DigestKind> likeliestKindOfLength(int hexLength);

// True for the characters the reference box keeps: 0-9 and lower-case a-f.
// Upper-case letters are not kept: the box lowers them before they get here.
bool isReferenceChar(QChar c);

// The first 32 characters of text that are 0-9 or a-f, in their order; every
// other character is dropped wherever it stands.
QString filterReference(const QString &text, qsizetype length = ReferenceLength);

// Where a caret at position in text stands once text has been filtered.
qsizetype filteredPosition(const QString &text, qsizetype position,
                           qsizetype length = ReferenceLength);

// "-" where the reference and the digest agree, "x" where they differ, over
// the shorter of the two, then " (ok)" when the reference is complete, the
// digest not empty and every compared position agrees, else " (wrong)".
QString comparisonLine(const QString &reference, const QString &digest,
                       qsizetype length = ReferenceLength);

// The whole comparison: filters and cuts the reference to length, lowers the
// digest text and draws the line between them; with no reference left the
// line is empty.
Comparison compareDigests(const QString &referenceText, const QString &digestText,
                          qsizetype length = ReferenceLength);

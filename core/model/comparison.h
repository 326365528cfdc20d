// The reference box's filter and the comparison line under the two digests.
// Pure text rules; the pane writes the results back into its boxes.
#pragma once

#include <QString>

// An MD5 digest has 32 hexadecimal digits; the reference box keeps no more
// while it compares an MD5 digest. Other kinds pass their own length.
inline constexpr qsizetype ReferenceLength = 32;

struct Comparison {
    QString reference; // at most 32 characters of 0-9 and a-f
    QString digest;    // the digest text lower-cased
    QString line;      // one mark per compared position, then " (ok)" or " (wrong)"
};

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
// digest text and draws the line between them.
Comparison compareDigests(const QString &referenceText, const QString &digestText,
                          qsizetype length = ReferenceLength);

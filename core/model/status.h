// The status of a file entry: the rule that derives it from the entry's texts,
// and the 16 x 16 icon that shows it in the list.
#pragma once

#include <QImage>
#include <QString>

enum StatusValue : int {
    StatusPending = 0, // no digest text yet: queued, or being hashed
    StatusNoMatch = 1, // a digest that differs from the reference, or no reference
    StatusMatch = 2,   // the digest equals the reference, ignoring case
    StatusError = 3,   // the run failed: its text begins with "error"
};

inline constexpr int StatusCount = 4;

// The status of an entry holding digestText and reference; the first rule
// that applies wins.
int StatusIndex(const QString &digestText, const QString &reference);

// The icon of a status, 16 x 16, transparent outside its shape. The black
// glyphs (? and E) carry a white halo, the discs a mark (a check for a
// match, a cross for a mismatch), so that none depends on its colour or on
// the list's background. A status outside 0..3 gives a null image.
QImage statusIconImage(int status);

// Words for a status, for assistive technology; the list shows it only as
// an icon.
QString statusDescription(int status);

// What the status bar counts and the list can be narrowed to: the four
// statuses, except that an entry hashed without a reference is counted
// apart from "no match" (it keeps that icon): nothing was compared.
enum EntryKind : int {
    KindPending = StatusPending,
    KindNoMatch = StatusNoMatch,
    KindMatch = StatusMatch,
    KindError = StatusError,
    KindNotCompared = StatusCount,
};

inline constexpr int KindCount = StatusCount + 1;

inline int entryKind(int status, bool hasReference) {
    return status == StatusNoMatch && !hasReference ? KindNotCompared : status;
}

// A kind as the status bar names it: "pending", "no match", "not compared"...
QString kindName(int kind);

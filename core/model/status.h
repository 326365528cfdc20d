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
// The icon of an entry hashed with no reference: a neutral grey disc with a
// dash, since nothing was compared, where the status's own would be the
// red no-match disc.
QImage notComparedIconImage();

// Words for a status, for assistive technology; the list shows it only as
// an icon.
QString statusDescription(int status);

// What the status bar counts and the list can be narrowed to: the four
// statuses, except that an entry hashed without a reference is counted
// apart from "no match" (nothing was compared), and a run the user
// cancelled apart from "error" (the file may well be sound); both keep
// their status and its icon.
enum EntryKind : int {
    KindPending = StatusPending,
    KindNoMatch = StatusNoMatch,
    KindMatch = StatusMatch,
    KindError = StatusError,
    KindNotCompared = StatusCount,
    KindCanceled,
};

inline constexpr int KindCount = KindCanceled + 1;

// Not a kind of its own but a view of several: what failed to verify (no
// match, errors, cancelled runs), for collecting them.
inline constexpr int KindFailures = KindCount;

inline int entryKind(int status, bool hasReference, bool canceled = false) {
    if (status == StatusNoMatch && !hasReference)
        return KindNotCompared;
    if (status == StatusError && canceled)
        return KindCanceled;
    return status;
}

// True for a kind that the failures view shows.
inline bool isFailureKind(int kind) {
    return kind == KindNoMatch || kind == KindError || kind == KindCanceled;
}

// True for the message of a cancelled run ("User canceled"), in English or
// in the window's language.
bool isCanceledMessage(const QString &message);

// A kind as the status bar names it: "pending", "no match", "not compared"...
// KindFailures too: "failures".
QString kindName(int kind);

// File-dialog filters are given as a caption and a pattern list in the form
// "*.zip;*.tar". The dialog's own matching needs the patterns one by one.
#pragma once

#include <QString>
#include <QStringList>

struct NameFilter {
    QString caption;  // shown as it stands, e.g. "All Files (*.*)"
    QString patterns; // ";"-separated, e.g. "*.zip;*.tar;*.gz;*.rar"
};

// The globs of a ";"-separated pattern list. "*.*" means every file, also one
// without a dot in its name, so it becomes "*".
QStringList nameFilterGlobs(const QString &patterns);

// The patterns of the lists of SHA-1, SHA-2 and BLAKE2b (MD5's lists have
// filters of their own): each claimed suffix ("*.sha256", "*.b2sum", ...),
// then the names download pages give ("*SUMS", "*SUMS.txt", B3SUMS too).
QString otherListPatterns();

// The filter as a platform's own file dialog takes it: Qt hands the globs
// in the last parentheses, separated by blanks, to GTK or the portal, which
// match letters by case. So the caption stays as it stands (the portal
// shows it whole; GTK shows what comes before its first parenthesis), and
// the globs follow in parentheses of their own, each letter matching either
// case as the built-in dialog's do: "md5sum (*.md5sum) (*.[mM][dD]5[sS][uU][mM])".
QString nativeNameFilter(const NameFilter &filter);

// The claimed suffixes of the later kinds' lists: BLAKE3, SHA-3, CRC32's
// .sfv and xxHash ("*.b3", "*.sha3-256", "*.sfv", "*.xxh64", ...).
QString newerListPatterns();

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
// The claimed suffixes of the later kinds' lists: BLAKE3, SHA-3, CRC32's
// .sfv and xxHash ("*.b3", "*.sha3-256", "*.sfv", "*.xxh64", ...).
QString newerListPatterns();

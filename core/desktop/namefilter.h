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

// The patterns of the lists of every algorithm but MD5, whose lists have
// filters of their own: each claimed suffix ("*.sha256", "*.b2sum", ...),
// then the names download pages give ("*SUMS", "*SUMS.txt").
QString otherListPatterns();

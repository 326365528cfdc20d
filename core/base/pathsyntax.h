// Path rules of the two syntaxes the program knows. The running program uses
// the host's syntax; the Windows one stays available for lists made there and
// for tests.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class PathSyntax {
    Windows, // folders end at "\" or ":"; names compare ignoring case
    Posix,   // folders end at "/"; names compare exactly
};

// The syntax of the machine the program runs on.
PathSyntax hostPathSyntax();

// True when c ends a folder in this syntax.
bool isPathSeparator(QChar c, PathSyntax syntax);

// The separator that the program appends to a folder ("\" or "/").
QChar folderSeparator(PathSyntax syntax);

// The path up to and including its last separator; empty when it has none.
QString folderPart(const QString &path, PathSyntax syntax);

// What follows the last separator; empty when the path ends in one.
QString fileNamePart(const QString &path, PathSyntax syntax);

// Where the file-name part begins: one past the last separator, or 0.
qsizetype fileNameStart(QStringView path, PathSyntax syntax);

// The text under which two paths name the same file: lower-cased for Windows
// (locale-aware, not ASCII-only), unchanged for POSIX.
QString pathKey(const QString &path, PathSyntax syntax);

// True when both paths name the same file by the syntax's rule.
bool samePath(const QString &a, const QString &b, PathSyntax syntax);

// The same rules on a path held as the system's bytes. Separators are ASCII,
// so the bytes of a UTF-8 character are never taken for one.
qsizetype fileNameStart(QByteArrayView path, PathSyntax syntax);
// Exact bytes for POSIX; for Windows the lower-cased text's UTF-8 bytes.
QByteArray pathKey(const QByteArray &path, PathSyntax syntax);

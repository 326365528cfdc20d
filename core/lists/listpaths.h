// Text rules of the checksum list dialog: the digest's letter case and the
// three ways of showing a file's path in a line of the list. The path rules
// work on the system's bytes; the text versions apply them to the path's
// bytes and show the result as the window shows paths.
#pragma once

#include "base/pathsyntax.h"

#include <QString>

enum class ListPathMode {
    NoPath,      // the file name alone
    LastFolder,  // the last folder and the file name
    BasedOnPath, // the path with the base path cut from its front
};

// The digest as a line shows it: upper case when asked for, else lower case.
QString entryDigestText(const QString &digest, bool upperCase);

// The path's last folder followed by its file name ("sub\f.bin" from
// "C:\data\sub\f.bin"). A file in a root folder keeps the separator
// ("\f.bin"); on a network share the share is the last folder.
QString lastFolderText(const QString &path, PathSyntax syntax);

// The path without base at its front when it starts with it (ignoring case
// on Windows, exactly on POSIX), else the whole path. This compares text, not
// folders: a base without a final separator also cuts into a longer folder
// name.
QString basedOnPathText(const QString &path, const QString &base, PathSyntax syntax);

// The name part of a line for an entry with this name (the file name that the
// list shows) and path.
QString entryPathText(ListPathMode mode, const QString &name, const QString &path,
                      const QString &base, PathSyntax syntax);

// The base path once the user leaves its box: with the folder separator
// appended unless it already ends with one; an empty text stays empty.
QString withFinalSeparator(const QString &base, PathSyntax syntax);

// The same rules on paths held as the system's bytes; a saved list carries
// these bytes unchanged.
QByteArray lastFolderText(const QByteArray &path, PathSyntax syntax);
QByteArray basedOnPathText(const QByteArray &path, const QByteArray &base, PathSyntax syntax);
QByteArray entryPathText(ListPathMode mode, const QByteArray &path, const QByteArray &base,
                         PathSyntax syntax);

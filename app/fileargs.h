// The files that the command line names: what the list takes, and a word on
// stderr for every argument that it leaves out.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <functional>

// Past this many files found in folders, -r asks before it takes them, as a
// drop does.
inline constexpr qsizetype RecursiveConfirmAbove = 1000;

// Takes the arguments in their order: an existing regular file (or a link to
// one) as it is; with recursive, a folder gives its regular files as a drop
// gives them (recursively, sorted by path, links to folders not followed).
// Every other argument is skipped with a line on err saying why: a folder
// without recursive, a name that is not there, anything but a regular
// file. When the folders hold more than RecursiveConfirmAbove files,
// confirmMany is asked first; false leaves the folders' files out. skipped,
// when given, counts the arguments left out for not being files to take
// (not those of a question answered no, nor empty folders).
QList<QByteArray> takeFileArguments(const QList<QByteArray> &arguments, bool recursive,
                                    const std::function<bool()> &confirmMany, std::FILE *err,
                                    qsizetype *skipped = nullptr);

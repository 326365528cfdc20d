// A checksum list's format: which lists it reads, how it reads a line and
// how it writes an entry. The reader (checksumlist.h) streams the lines and
// keeps the counts; a format sees one line at a time. Formats are asked in
// the order of their table (listformats.cpp): the first that reads a list
// reads all of it.
#pragma once

#include "algorithms.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct ChecksumEntry;

// What a format made of one line.
enum class ListLine { Blank, Entry, NameTooLong, NotUnderstood };

// How a list's lines are written: in the form of its kind's own tool, for a
// list whose entries are all of one kind; or each as a tag line, where kinds
// are mixed, so that one tool (cksum -c) reads them all.
enum class ListLineForm { Own, Tagged };

class ChecksumListFormat {
public:
    virtual ~ChecksumListFormat() = default;

    // Reads one line (without its line end) into entry. For a line not
    // understood that names a kind not hashed here ("SHA3-256"), points
    // uncheckedTag at that name, so that the summary can say it.
    virtual ListLine readLine(QByteArrayView line, ChecksumEntry &entry,
                              QByteArrayView *uncheckedTag) const = 0;
    // A line too long to hold, judged by its start: true for an entry whose
    // name no file can bear, false for a line not understood.
    virtual bool startsLikeEntry(QByteArrayView start) const = 0;
    // Appends the line of one entry, line end included.
    virtual void writeEntry(QByteArray &text, QByteArrayView digest, QByteArrayView name,
                            DigestKind kind, ListLineForm form) const = 0;
};

// One row of the formats' table.
struct ChecksumListFormatRow {
    // Whether the format reads the list of that file name (no folder) whose
    // first line is firstLine.
    bool (*reads)(QByteArrayView fileName, QByteArrayView firstLine);
    // The format, made for that list.
    std::unique_ptr<ChecksumListFormat> (*make)(QByteArrayView fileName);
};

// The format that reads the list at path (its file name decides, or its
// first line); md5sum's, which reads every list, when no other does.
std::unique_ptr<ChecksumListFormat> checksumListFormatFor(QByteArrayView path,
                                                          QByteArrayView firstLine);
// The format every list is written in.
const ChecksumListFormat &writtenListFormat();

// Checksum list files (".md5sum"): one line per file, the digest, a blank and
// the file's name. The writer is strict, the reader lenient. Both work on
// bytes: names are the file system's bytes, positions are counted in bytes.
#pragma once

#include "base/pathsyntax.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

struct ChecksumEntry {
    QByteArray digest; // any 32 bytes as they stand in the line
    QByteArray name;   // plain lines: without leading and trailing bytes 0x00-0x20
    // The name as md5sum -c takes the same line (blanks kept, one "*" or blank
    // after the digest's blank dropped), when that differs from name and name
    // is not empty; else empty. Tried when name finds no file, so that md5sum's
    // lists of names with outer blanks reach their files.
    QByteArray md5sumName = {};
    friend bool operator==(const ChecksumEntry &, const ChecksumEntry &) = default;
};
Q_DECLARE_TYPEINFO(ChecksumEntry, Q_RELOCATABLE_TYPE);

// What a reading made of the lines; blank lines count nowhere.
struct ChecksumListReport {
    qsizetype accepted = 0;      // entries handed on
    qsizetype notUnderstood = 0; // lines that are neither a checksum line nor blank
    qsizetype nameTooLong = 0;   // checksum lines skipped: no file can have that name
    qsizetype afterNul = 0;      // lines after a NUL byte, which ends what is checked
    friend bool operator==(const ChecksumListReport &, const ChecksumListReport &) = default;
};

// Digest bytes at the start of every plain line; a blank follows them.
inline constexpr qsizetype ChecksumDigestLength = 32;
// The longest name a line may give: the system's path limit (PATH_MAX, 4096
// bytes) counts the final zero byte, so no longer name can be opened.
inline constexpr qsizetype ChecksumNameMax = 4095;
// A line is held whole up to this length; an escaped name of ChecksumNameMax
// bytes takes twice that at most. Longer lines are skipped as they stream by.
inline constexpr qsizetype ChecksumLineMax = 16 * 1024;

using ChecksumEntrySink = std::function<void(ChecksumEntry &&)>;

// Reads a list handed over in pieces of any size, with memory bounded by
// ChecksumLineMax whatever the list's size or its lines' lengths.
//
// CR LF, a lone CR and a lone LF each end a line; a NUL byte ends the text,
// and the lines after it are only counted; a UTF-8 byte-order mark at the
// very start is skipped. A line is taken:
// - as a tag line "MD5 (name) = digest" (md5sum --tag, BSD md5; also
//   openssl's "MD5(name)= digest"): the digest is the 32 bytes after the last
//   "=", the name is everything between the first "(" and the ")" before
//   that "=", kept as it is;
// - else as a plain line when its 33rd byte is a space or a tab: the digest
//   is its first 32 bytes, the name the rest without outer bytes 0x00-0x20;
// - else, when it begins with "\" and its 34th byte is a blank, as md5sum's
//   escaped line: the plain line after the "\".
// A "\" before a tag line or a plain line marks md5sum's escapes in the name:
// "\\", "\n" and "\r" stand for a backslash, LF and CR; any other escape
// makes the line not understood.
class ChecksumListReader {
public:
    explicit ChecksumListReader(ChecksumEntrySink take);

    // Reads the next piece. False once a NUL has ended the text: later pieces
    // only have their lines counted.
    bool feed(QByteArrayView piece);
    // Reads a last line that has no line end.
    void finish();

    const ChecksumListReport &report() const { return m_report; }

private:
    void takeLine(QByteArrayView line);
    void takeOverlongLine();
    void countAfterNul(const char *from, const char *to);

    ChecksumEntrySink m_take;
    ChecksumListReport m_report;
    QByteArray m_partial;        // the start of a line cut by the end of a piece
    bool m_overlong = false;     // the current line went past ChecksumLineMax
    bool m_overlongBlank = true; // ... and all it had past that were blanks
    bool m_afterCr = false;      // the last line ended with CR: an LF now is its end
    bool m_started = false;      // the byte-order mark has had its chance
    bool m_ended = false;        // a NUL was read
    bool m_textAfterNul = false; // the line being counted after it is not blank
};

// Every entry of a list held in memory, in file order (see ChecksumListReader).
QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report = nullptr);

// One line as the writer writes it: digest, one space, name, CR LF. A name
// that md5sum or this reader would take otherwise (one that begins with "*"
// or a blank, ends with a blank, or holds a line end) is written as a tag
// line, which both read back exactly; one with a line end is escaped as md5sum
// escapes it.
QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name);
QByteArray writeChecksumList(const QList<ChecksumEntry> &entries);

// True for an existing file; a folder or a missing name gives false.
bool isExistingFile(const QByteArray &path);

using FileExistsTest = std::function<bool(const QByteArray &)>;

// The path under which a name read from the list at listPath is queued: the
// name itself when it is an existing file (relative names are tried against
// the current folder first), else the list's folder followed by the name when
// that is one. A name that begins with "*" (md5sum's binary mode) and is found
// neither way is tried the same way without its "*". Otherwise the name is
// returned unchanged, so that its run reports the missing file.
QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath, PathSyntax syntax,
                           const FileExistsTest &exists);
QByteArray resolveListName(const QByteArray &name, const QByteArray &listPath);

// The path under which an entry is queued: its name when that finds a file as
// above, else its md5sum name when that does, else its name resolved as above.
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            PathSyntax syntax, const FileExistsTest &exists);
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath);

// The same for a list that another process names: currentFolder stands for
// the current folder (a relative name found there comes back joined to it),
// so that the list means what it means where it was given. An empty folder
// is this process's own.
QByteArray resolveListEntry(const ChecksumEntry &entry, const QByteArray &listPath,
                            const QByteArray &currentFolder, PathSyntax syntax,
                            const FileExistsTest &exists);

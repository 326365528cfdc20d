// Checksum list files (".md5sum"): one line per file, the digest, a blank and
// the file's name. The writer is strict, the reader lenient. Both work on
// bytes: names are the file system's bytes, positions are counted in bytes.
#pragma once

#include "base/pathsyntax.h"
#include "digest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

struct ChecksumEntry {
    // MD5: any 32 bytes as they stand in the line; other kinds: their
    // hexadecimal digits as they stand.
    QByteArray digest;
    QByteArray name; // plain lines: without leading and trailing bytes 0x00-0x20
    // The name as md5sum -c takes the same line (blanks kept, one "*" or blank
    // after the digest's blank dropped), when that differs from name; else
    // empty. Tried first, so that a line verifies the file md5sum verifies;
    // name only where this one names no file.
    QByteArray md5sumName = {};
    DigestKind kind = Md5Kind; // what the digest is, by the line's tag or its length
    // The kind came from the digest's length alone (a plain line outside a
    // BLAKE2b list), which other kinds share: see kindprobe.h.
    bool kindByLength = false;
    friend bool operator==(const ChecksumEntry &, const ChecksumEntry &) = default;
};
Q_DECLARE_TYPEINFO(ChecksumEntry, Q_RELOCATABLE_TYPE);

// The kind that plain lines of one length were taken for, where several
// kinds have that length.
struct LengthKind {
    int hexLength = 0;
    DigestKind kind = Md5Kind;
    bool byDigests = false; // a file's digest said so; else the likeliest, no file matched any
    friend bool operator==(const LengthKind &, const LengthKind &) = default;
};

// What a reading made of the lines; blank lines count nowhere.
struct ChecksumListReport {
    qsizetype accepted = 0;      // entries handed on
    qsizetype notUnderstood = 0; // lines that are neither a checksum line nor blank
    qsizetype nameTooLong = 0;   // checksum lines skipped: no file can have that name
    qsizetype afterNul = 0;      // lines after a NUL byte, which ends what is checked
    // The tags of kinds not hashed here ("SHA3-256", "CRC32") that lines not
    // understood named, in the order first seen; a few at most.
    QList<QByteArray> uncheckedKinds = {};
    // Set by the import, not the reader: see kindprobe.h.
    QList<LengthKind> lengthKinds = {};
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

// The tags a reader keeps in ChecksumListReport::uncheckedKinds at most.
inline constexpr qsizetype UncheckedKindsMax = 4;

// Reads a list handed over in pieces of any size, with memory bounded by
// ChecksumLineMax whatever the list's size or its lines' lengths.
//
// CR LF, a lone CR and a lone LF each end a line; a NUL byte ends the text,
// and the lines after it are only counted; a UTF-8 byte-order mark at the
// very start is skipped. A line is taken:
// - as a tag line "TAG (name) = digest" (md5sum, sha256sum, b2sum --tag, BSD
//   md5; also openssl's "SHA2-256(name)= digest"), TAG naming a kind hashed
//   here (digestKindOfTag; MD5 only as "MD5"): the digest is the bytes after
//   the last "=" (for MD5 any 32 bytes, else the kind's hexadecimal digits),
//   the name is everything between the first "(" and the ")" before that "=",
//   kept as it is;
// - else as a plain MD5 line when its 33rd byte is a space or a tab: the
//   digest is its first 32 bytes, the name the rest without outer bytes
//   0x00-0x20;
// - else as a plain line of another kind when it begins with 40, 56, 64, 96
//   or 128 hexadecimal digits and a blank: SHA-1, SHA-224, SHA-256, SHA-384,
//   SHA-512 by that length. In a BLAKE2b list (see isBlake2bListName) any
//   even number of digits up to 128 is BLAKE2b of that length, 32 among
//   them (b2sum -l 128), before the plain MD5 line is tried.
// - else, when it begins with "\" and the rest is a plain line, as md5sum's
//   escaped line: the plain line after the "\".
// A "\" before a tag line or a plain line marks md5sum's escapes in the name:
// "\\", "\n" and "\r" stand for a backslash, LF and CR; any other escape
// makes the line not understood.
class ChecksumListReader {
public:
    explicit ChecksumListReader(ChecksumEntrySink take, bool blake2bList = false);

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
    bool m_blake2bList;
    QByteArray m_partial;        // the start of a line cut by the end of a piece
    bool m_overlong = false;     // the current line went past ChecksumLineMax
    bool m_overlongBlank = true; // ... and all it had past that were blanks
    bool m_afterCr = false;      // the last line ended with CR: an LF now is its end
    bool m_started = false;      // the byte-order mark has had its chance
    bool m_ended = false;        // a NUL was read
    bool m_textAfterNul = false; // the line being counted after it is not blank
};

// Every entry of a list held in memory, in file order (see ChecksumListReader).
QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report = nullptr,
                                      bool blake2bList = false);

// True for the names b2sum's lists go by: "B2SUMS" (also with something
// after it, "B2SUMS.txt"), "*.b2", "*.b2sum", "*.blake2b", in any letter
// case. Their 128-digit lines are BLAKE2b-512, not SHA-512.
bool isBlake2bListName(QByteArrayView path);

// How a list's MD5 lines are written: md5sum's plain form, where every entry
// of the list is MD5; tag lines, where other kinds stand beside them, so
// that cksum -c reads the whole list.
enum class Md5LineForm { Plain, Tagged };

// One line as the writer writes it: digest, one space, name, CR LF, for an
// MD5 digest whose name md5sum and this reader take as it stands. Every
// other line is a tag line of the digest's kind, which its own tool, cksum
// -c and this reader read back as that kind, whatever its length: a name
// that would be taken otherwise (one that begins with "*" or a blank, ends
// with a blank, or holds a line end), an MD5 line in Md5LineForm::Tagged,
// and every digest of another kind. A name with a line end is escaped as
// md5sum escapes it.
QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name, DigestKind kind = Md5Kind,
                            Md5LineForm md5Form = Md5LineForm::Plain);
// The form for a list of entries of these kinds.
Md5LineForm md5LineFormFor(const QList<DigestKind> &kinds);
QByteArray writeChecksumList(const QList<ChecksumEntry> &entries);
// One line as md5sum writes it: digest, two spaces, name, LF; a name with a
// backslash or a line end is escaped and the line begins with "\\", as
// md5sum does. For the clipboard, where a line is pasted into a terminal or
// beside md5sum's own output.
QByteArray md5sumLine(QByteArrayView digest, QByteArrayView name);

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

// The path under which an entry is queued: its md5sum name when that finds a
// file as above, else its name resolved as above when that finds one; found
// nowhere, its md5sum name, as md5sum reports it missing.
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

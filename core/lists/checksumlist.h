// Checksum list files (".md5sum"): one line per file, the digest, a blank and
// the file's name, in one of the list formats (listformat.h). The writer is
// strict, the reader lenient. Both work on bytes: names are the file
// system's bytes, positions are counted in bytes.
#pragma once

#include "base/pathsyntax.h"
#include "digest.h"
#include "lists/listformat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ChecksumListFormat;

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
    // The kind came from the digest's length alone (a plain line in a list
    // whose name does not say the kind), which other kinds share: see
    // kindprobe.h.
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
    // Memory ran out: the list was taken only as far as `accepted` says.
    bool outOfMemory = false;
    friend bool operator==(const ChecksumListReport &, const ChecksumListReport &) = default;
};

// Digest bytes at the start of every plain line; a blank follows them.
inline constexpr qsizetype ChecksumDigestLength = Md5Kind.hexLength();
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
// very start is skipped. What a line holds is the list's format's to say
// (listformat.h): the list's path and its first line choose it; md5sum's
// (md5sumformat.h) reads every list no other format reads.
class ChecksumListReader {
public:
    // listPath: the list's file name, with or without its folder; empty for
    // a list that has none.
    explicit ChecksumListReader(ChecksumEntrySink take, QByteArrayView listPath = {});
    ~ChecksumListReader();
    ChecksumListReader(const ChecksumListReader &) = delete;
    ChecksumListReader &operator=(const ChecksumListReader &) = delete;

    // Reads the next piece. False once a NUL has ended the text: later pieces
    // only have their lines counted.
    bool feed(QByteArrayView piece);
    // Reads a last line that has no line end.
    void finish();

    const ChecksumListReport &report() const { return m_report; }

private:
    const ChecksumListFormat &formatFor(QByteArrayView firstLine);
    void takeLine(QByteArrayView line);
    void takeOverlongLine();
    void countAfterNul(const char *from, const char *to);

    ChecksumEntrySink m_take;
    ChecksumListReport m_report;
    QByteArray m_listPath;
    std::unique_ptr<ChecksumListFormat> m_format; // chosen at the first line
    QByteArray m_partial;                         // the start of a line cut by the end of a piece
    bool m_overlong = false;                      // the current line went past ChecksumLineMax
    bool m_overlongBlank = true;                  // ... and all it had past that were blanks
    bool m_afterCr = false;      // the last line ended with CR: an LF now is its end
    bool m_started = false;      // the byte-order mark has had its chance
    bool m_ended = false;        // a NUL was read
    bool m_textAfterNul = false; // the line being counted after it is not blank
};

// Every entry of a list held in memory, in file order (see ChecksumListReader).
QList<ChecksumEntry> readChecksumList(QByteArrayView bytes, ChecksumListReport *report = nullptr,
                                      QByteArrayView listPath = {});

// One line as lists are written (writtenListFormat(): md5sum's, see
// md5sumformat.h), line end included, in the form of a list of entries of
// one kind (ListLineForm::Own) or of several (ListLineForm::Tagged).
QByteArray checksumListLine(QByteArrayView digest, QByteArrayView name, DigestKind kind,
                            ListLineForm form = ListLineForm::Own);
// The form of a list of entries of these kinds.
ListLineForm listLineFormFor(const QList<DigestKind> &kinds);
QByteArray writeChecksumList(const QList<ChecksumEntry> &entries);

// Name resolution and md5sum's clipboard line live beside the formats;
// included here for the callers of both.
#include "lists/listnames.h"
#include "lists/md5sumformat.h"

// The lists md5sum, sha*sum and b2sum write (plain and --tag lines), BSD
// md5's and openssl's tag lines: the first format, which reads any list.
//
// A line is taken:
// - as a tag line "TAG (name) = digest" (md5sum, sha256sum, b2sum --tag, BSD
//   md5; also openssl's "SHA2-256(name)= digest"), TAG naming a kind hashed
//   here (digestKindOfTag; MD5 only as "MD5"): the digest is the bytes after
//   the last "=" (for MD5 any 32 bytes, else the kind's hexadecimal digits),
//   the name is everything between the first "(" and the ")" before that "=",
//   kept as it is;
// - else as a plain MD5 line when its 33rd byte is a space or a tab: the
//   digest is its first 32 bytes, the name the rest without outer bytes
//   0x00-0x20;
// - else as a plain line of another kind when it begins with hexadecimal
//   digits and a blank, as many as the kind's digest has
//   (digestKindOfPlainLength: SHA-1, SHA-2). In a list whose name names an
//   algorithm of several lengths (lengthAlgorithmOfListName: b2sum's) any
//   even number of digits that algorithm allows is that algorithm of that
//   length, 32 among them (b2sum -l 128), before the plain MD5 line is tried.
// - else, when it begins with "\" and the rest is a plain line, as md5sum's
//   escaped line: the plain line after the "\".
// A "\" before a tag line or a plain line marks md5sum's escapes in the name:
// "\\", "\n" and "\r" stand for a backslash, LF and CR; any other escape
// makes the line not understood.
//
// Written: digest, one space, name, CR LF. A name that md5sum or this reader
// would take otherwise (one that begins with "*" or a blank, ends with a
// blank, or holds a line end), and every digest of a kind of several
// lengths, is written as a tag line of the digest's kind, which both read
// back exactly; one with a line end is escaped as md5sum escapes it.
#pragma once

#include "lists/listformat.h"

bool md5sumFormatReads(QByteArrayView fileName, QByteArrayView firstLine);
std::unique_ptr<ChecksumListFormat> makeMd5sumFormat(QByteArrayView fileName);

// One line as md5sum writes it: digest, two spaces, name, LF; a name with a
// backslash or a line end is escaped and the line begins with "\\", as
// md5sum does. For the clipboard, where a line is pasted into a terminal or
// beside md5sum's own output.
QByteArray md5sumLine(QByteArrayView digest, QByteArrayView name);

// .sfv lists as cksfv, QuickSFV and RapidCRC write them: "NAME CRC32", the
// CRC eight hexadecimal digits after the line's last blank, the name all
// before it (blanks inside kept); a line starting with ";" is a comment.
// Read for a list whose name ends in ".sfv", in any letter case.
//
// Written: a ';' comment line saying who wrote it, then per entry the name,
// one space, the CRC in capitals, CR LF, as those tools write it; for lists
// of CRC32 entries only.
#pragma once

#include "lists/listformat.h"

bool sfvFormatReads(QByteArrayView fileName, QByteArrayView firstLine);
std::unique_ptr<ChecksumListFormat> makeSfvFormat(QByteArrayView fileName);

// Whether an .sfv line gives this name back as it stands: no line end in
// it, no blank at either end (the readers trim them), no ';' in front.
bool sfvCarriesName(QByteArrayView name);
// The comment line a written .sfv starts with, line end included.
QByteArrayView sfvHeader();
// The format .sfv lists are written in.
const ChecksumListFormat &sfvListFormat();

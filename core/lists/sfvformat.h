// .sfv lists as cksfv, QuickSFV and RapidCRC write them: "NAME CRC32", the
// CRC eight hexadecimal digits after the line's last blank, the name all
// before it (blanks inside kept); a line starting with ";" is a comment.
// Read for a list whose name ends in ".sfv", in any letter case.
//
// Written: name, one space, the CRC in capitals, CR LF, as those tools
// write it; for CRC32 entries only.
#pragma once

#include "lists/listformat.h"

bool sfvFormatReads(QByteArrayView fileName, QByteArrayView firstLine);
std::unique_ptr<ChecksumListFormat> makeSfvFormat(QByteArrayView fileName);

// Reading and writing checksum list files, with the messages the user sees
// when that fails.
#pragma once

#include "lists/checksumlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The largest list that is read. A list of ten million files takes about
// 600 MB; anything larger is a file chosen by mistake (a disk image, a video),
// which would keep the window busy for minutes and fill the list with nonsense.
inline constexpr qint64 ChecksumListSizeLimit = qint64(1) << 30;
// Lists are read in pieces of this size, one buffer for the whole list.
inline constexpr qsizetype ChecksumListPieceSize = 1 << 20;

// Reads the checksum list at path (the system's bytes) in pieces and hands
// every entry to take, in file order; report gets the counts. Memory stays
// bounded whatever the file's size. Returns an empty text on success, else
// the message for the user ("Cannot open file ...", "Cannot read file ...")
// with the file's full path and the reason: a file that is not a regular
// one, or larger than ChecksumListSizeLimit, is refused before any entry; one
// whose size changes while it is read (still being written) is refused once
// that shows, having been read no further than its size at open.
QString readChecksumListFile(const QByteArray &path, const ChecksumEntrySink &take,
                             ChecksumListReport &report);

// Writes bytes as the whole content of the file at path, replacing a file of
// that name only once everything is written: a failure leaves an earlier file
// as it was. A target that exists but is not a regular file (a folder, a
// device, a FIFO) is refused. Returns an empty text on success, else the
// message for the user.
QString saveListFile(const QByteArray &path, QByteArrayView bytes);

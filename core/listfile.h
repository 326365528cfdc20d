// Reading and writing checksum list files as whole byte strings, with the
// messages the user sees when that fails.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads the file at path whole into bytes. Returns an empty text on success,
// else the message for the user ("Cannot open file ...") with the file's full
// path and the system's reason; bytes is then left empty.
QString readListFile(const QString &path, QByteArray &bytes);

// Writes bytes as the whole content of the file at path, replacing a file of
// that name only once everything is written: a failure leaves an earlier file
// as it was. A target that exists but is not a regular file (a folder, a
// device, a FIFO) is refused. Returns an empty text on success, else the
// message for the user.
QString saveListFile(const QByteArray &path, QByteArrayView bytes);

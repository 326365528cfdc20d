// The few file calls whose spelling differs between the systems, so that the
// rooms above open, test and read files the same way on both. A descriptor
// is a C runtime one on either system: read(), fstat() and close() take it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>

#ifndef _WIN32
// The flags of every open for a run: not blocking at a FIFO without a writer,
// not inherited, never the controlling terminal.
inline constexpr int ReadOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
#endif

// What a name is, following links unless told not to.
enum class FileType : unsigned char { Missing, Regular, Folder, Link, Other };

struct FileStatus {
    FileType type = FileType::Missing;
    qint64 size = 0;
    int error = 0; // errno of a failed look-up (type Missing)
};

// The status of path (the carried bytes); followLinks false reports a link
// as Link.
FileStatus fileStatus(const QByteArray &path, bool followLinks = true);

inline bool isRegularFile(const QByteArray &path) {
    return fileStatus(path).type == FileType::Regular;
}

// Opens an existing file for reading without denying others reading,
// writing or deleting it, and without blocking at a FIFO. -1 with errno set.
int openForReading(const QByteArray &path);

// The file is read from start to end: only a hint.
void adviseSequential(int fd);

// Reads up to count bytes at the file's position, again after a signal
// broke the call off. The bytes read, 0 at the end, or -1 with errno set.
qint64 readRetried(int fd, void *buffer, qint64 count);

// Reads up to count bytes at offset without moving any shared file
// position, so that several threads may read one descriptor at once. The
// bytes read, 0 at the end of the file, or -1 with errno set.
qint64 readAt(int fd, void *buffer, qint64 count, qint64 offset);

// The processors this process may run on (its affinity mask), at least 1.
int allowedCpuCount();

// A file's size and time of change, to tell whether it changed between two
// looks; known false when the system would not say.
struct FileStamp {
    bool known = false;
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(int fd);

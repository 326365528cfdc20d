#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class InstanceLock;

enum class HandoffOutcome {
    Finished,    // everything handed over (or nothing to hand over): end with 0
    Incomplete,  // something was not handed over, and stderr says what: end with 1
    BecameFirst, // the first instance went away and this launch took the lock
};

// A later launch hands its files to the running first instance, then the
// checksum lists to verify, all in one connection: the frames go out
// together and each is answered as soon as the first instance has taken it.
// With neither it asks the first instance to come to the front. While the
// first instance is still starting, or already closing, it keeps trying for
// a few seconds, and takes the lock itself if the holder has gone. Every
// wait is bounded, so the launch always ends; what it could not hand over,
// it names on stderr.
HandoffOutcome handOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QList<QByteArray> &files,
                                      const QList<QByteArray> &lists = {});

// The path that travels for an argument: an absolute one as it stands, a
// relative one joined to `currentFolder`, where the sender found the file.
// "." parts and doubled separators go; ".." parts stay, since after a
// symbolic link they do not mean the folder the text shows. Bytes in, bytes
// out: a file name need not be text.
QByteArray handoffPath(const QByteArray &argument, const QByteArray &currentFolder);

// True when the path leads, through any symbolic links, into this process's
// own /proc folder: /dev/stdin, /dev/fd/N, /proc/self/... and links to them.
// Such a path names another file in every other process.
bool namesOwnProcess(const QByteArray &path, const QByteArray &currentFolder);

// namesOwnProcess for the many paths of one launch: each real folder is
// walked once.
class OwnProcessNames {
public:
    OwnProcessNames();
    ~OwnProcessNames();
    OwnProcessNames(const OwnProcessNames &) = delete;
    OwnProcessNames &operator=(const OwnProcessNames &) = delete;
    bool operator()(const QByteArray &path, const QByteArray &currentFolder);

private:
    struct Walker;
    std::unique_ptr<Walker> m_walker;
};

// The name under which another process of this user reaches the file that
// such a path names here: its real path when that is the very same file,
// else empty (a pipe, a deleted file, a file out of reach by name).
QByteArray sharedNameOf(const QByteArray &path);

// False when the process at the other end of a connected local socket sees
// another tree of files than this one (another mount namespace): a name
// handed to it would mean another file. True when that cannot be told.
bool seesSameFiles(qintptr socketDescriptor);

// The process's current folder as the system's bytes; empty if unknown.
QByteArray currentFolderPath();

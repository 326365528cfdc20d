#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class InstanceLock;

enum class HandoffOutcome {
    Finished,    // handed over (or nothing to hand over): end the process
    BecameFirst, // the first instance went away and this launch took the lock
};

// A later launch hands its files to the running first instance, one frame
// per existing file in order, then one per checksum list to verify, each
// waiting for its answer; with neither it asks the first instance to come
// to the front. While the first instance is still starting, or already
// closing, it keeps trying for a few seconds, and takes the lock itself if
// the holder has gone. Every wait is bounded, so the launch always ends.
HandoffOutcome handOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QList<QByteArray> &files,
                                      const QList<QByteArray> &lists = {});

// The path that travels for an argument: an absolute one as it stands, a
// relative one joined to `currentFolder`, where the sender found the file.
// "." parts and doubled separators go; ".." parts stay, since after a
// symbolic link they do not mean the folder the text shows. Bytes in, bytes
// out: a file name need not be text.
QByteArray handoffPath(const QByteArray &argument, const QByteArray &currentFolder);

// The process's current folder as the system's bytes; empty if unknown.
QByteArray currentFolderPath();

#pragma once

#include <QString>
#include <QStringList>

class InstanceLock;

enum class HandoffOutcome {
    Finished,    // handed over (or nothing to hand over): end the process
    BecameFirst, // the first instance went away and this launch took the lock
};

// A later launch hands its file arguments to the running first instance, one
// frame per existing file in order, each waiting for its answer; without
// arguments it asks the first instance to come to the front. While the first
// instance is still starting, or already closing, it keeps trying for a few
// seconds, and takes the lock itself if the holder has gone. Every wait is
// bounded, so the launch always ends.
HandoffOutcome HandOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QStringList &arguments);

// The path that travels for an argument: an absolute one as it stands, a
// relative one joined to `currentFolder`, where the sender found the file.
// "." parts and doubled separators go; ".." parts stay, since after a
// symbolic link they do not mean the folder the text shows.
QString handoffPath(const QString &argument, const QString &currentFolder);

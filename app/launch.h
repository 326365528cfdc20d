// A launch before any window: the command line, the checksum lists it names,
// the single-instance lock, and the hand-off to a window that runs already.
// None of it needs the window system, so that a later launch reaches the
// running window without loading it.
#pragma once

#include "commandline.h"
#include "instancelock.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <functional>
#include <optional>

// One launch's state across the two branches: what the command line asks,
// the lock, and the files once the arguments have been walked.
struct Launch {
    CommandLine command;
    QList<QByteArray> lists;
    // Held for the whole run by the first instance: outlives both
    // application objects.
    InstanceLock lock;
    // Qt reads no option of ours: it sees the program's name only, so that a
    // file named like one of its options reaches the list.
    int qtArgc = 1;
    char *qtArgv[2] = {nullptr, nullptr};
    std::optional<QList<QByteArray>> files;
    // Arguments left out: a later launch did not hand them over.
    qsizetype skipped = 0;
    bool first = false;
};

// Returned when the question about many files must be asked, which needs
// the window system.
inline constexpr int MustAsk = -1;

// Everything a launch does before the window: the exit status when it is
// done (a message, an error, the hand-off), MustAsk when the question about
// many files must be asked first, none when this launch is the first
// instance and goes on to the window.
std::optional<int> launchWithoutWindow(Launch &launch, int argc, char *argv[]);

// Takes the lock, or hands the arguments to the instance that holds it: the
// exit status then, none when this launch is the first instance.
std::optional<int> takeLockOrHandOver(Launch &launch);

// Walks the file arguments; confirmMany asks whether to add a folder's many
// files.
void takeFiles(Launch &launch, const std::function<bool()> &confirmMany, std::FILE *err = stderr);

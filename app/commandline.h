// The program's command line: options first, then files to hash or, with
// --check, checksum lists to verify.
#pragma once

#include <QByteArray>
#include <QList>

struct CommandLine {
    enum class Action {
        Run,     // start, or hand over to the running instance
        Message, // print `text` on stdout and end with status 0
        Error,   // print `text` on stderr and end with status 2
    };
    Action action = Action::Run;
    // The plain arguments as the system gave them: with --check the lists to
    // verify, else the files to hash.
    QList<QByteArray> files;
    QList<QByteArray> lists;
    // -r: a folder among the files gives the files in it.
    bool recursive = false;
    QByteArray text;
};

// Reads the arguments after the program's own name. Needs no application
// object, so that --help and --version work without a display.
CommandLine parseCommandLine(const QList<QByteArray> &arguments);

// The version line that --version prints, e.g. "kelVR8 1.0.0.1".
QByteArray versionLine();

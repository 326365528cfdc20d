#pragma once

#include <functional>

// Makes SIGTERM, SIGINT and SIGHUP call close from the event loop instead of
// killing the process, so that the program can end as when the user closes
// its main window: a run in progress is stopped and waited for. Call once,
// after the application object exists and before a run can start.
void quitOnTerminationSignals(std::function<void()> close);

// The first of those signals that arrived, or 0. A program it ended exits
// with 128 + that number, as a shell reports a process that a signal killed,
// so that a script can tell it was stopped and not done.
int terminationSignal();

#pragma once

#include <functional>

// Makes SIGTERM, SIGINT and SIGHUP call close from the event loop instead of
// killing the process, so that the program can end as when the user closes
// its main window: a run in progress is stopped and waited for, and the exit
// status is 0. Call once, after the application object exists and before a
// run can start.
void quitOnTerminationSignals(std::function<void()> close);

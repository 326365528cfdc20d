#pragma once

class QWidget;

// Makes SIGTERM, SIGINT and SIGHUP close the main window, as the user would:
// the event loop returns, a run in progress is stopped and waited for, and
// the exit status is 0. Call once, after the application object exists; the
// window owns the watcher.
void QuitOnTerminationSignals(QWidget *mainWindow);

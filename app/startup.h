#pragma once

#include <QByteArray>
#include <QList>

class TMainForm;
class QWidget;

// The program body: the single-instance decision, the forms, the message
// loop. Returns the process's exit status.
int runKelvr8(int argc, char *argv[]);

// Creates the four forms in their fixed order: MainForm, ProgressForm,
// md5filelist, AboutForm. The dialogs belong to the main window, which the
// caller owns.
TMainForm *CreateForms(const QList<QByteArray> &commandLine = {});

// Places a window in the middle of the primary screen.
void CentreOnScreen(QWidget &window);

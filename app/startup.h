#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class TMainForm;
class QWidget;

// What a host program may change about the start; the shipped program
// takes the defaults.
struct StartOptions {
    // Shows the main window minimized instead of normal.
    bool minimized = false;
    // Called once the forms exist, before the window shows; what it returns
    // lives until the main window closes.
    std::function<std::unique_ptr<QObject>(TMainForm &)> formsCreated;
};

// The program body: the command line, the single-instance decision, the
// forms, the message loop. Returns the process's exit status.
int runKelvr8(int argc, char *argv[], const StartOptions &options = {});

// The application's name, window icon and desktop entry, set once the
// application object exists.
void setApplicationIdentity();

// The desktop entry's name without ".desktop", also the AppStream id.
inline constexpr char DesktopEntryName[] = "org.kelvr8.kelvr8";

// Creates the four forms in their fixed order: MainForm, ProgressForm,
// md5filelist, AboutForm. The dialogs belong to the main window, which the
// caller owns.
TMainForm *createForms(const QList<QByteArray> &commandLine = {});

// Places a window in the middle of the primary screen.
void centreOnScreen(QWidget &window);

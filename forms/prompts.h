// The modal questions that handlers put to the user: the error box, the file
// dialogs, the folder chooser and a yes-or-no question; and the hand-over of
// an address to the desktop. Each goes through a hook, so that tests can
// answer it without a modal loop or another program; by default the real
// dialog is shown.
#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QUrl;
class QWidget;

struct PromptHooks {
    // Shows an error message; the program goes on afterwards.
    std::function<void(QWidget *parent, const QString &message)> critical;
    // Runs a prepared file dialog; the chosen path, or empty when cancelled.
    std::function<QString(QFileDialog *dialog)> chooseFile;
    // Asks for a folder; its path, or empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption)> chooseDirectory;
    // Asks a yes-or-no question; true for yes.
    std::function<bool(QWidget *parent, const QString &question)> confirm;
    // Opens an address with the desktop's handler (a folder in the file
    // manager); false when none would take it.
    std::function<bool(const QUrl &url)> openUrl;
};

// The hooks in force; a test replaces members and restores them afterwards.
PromptHooks &promptHooks();

void showCriticalError(QWidget *parent, const QString &message);
QString chooseFile(QFileDialog *dialog);
QString chooseDirectory(QWidget *parent, const QString &caption);
bool confirm(QWidget *parent, const QString &question);
bool openExternalUrl(const QUrl &url);

// Answers the program's modal questions in tests: the file dialogs give a
// chosen path, the folder chooser a chosen folder, and error boxes are
// recorded instead of shown. The hooks in force before are put back at the end.
#pragma once

#include "prompts.h"

#include <QFileDialog>
#include <QStringList>

class PromptAnswers {
public:
    PromptAnswers() : m_saved(promptHooks()) {
        promptHooks().critical = [this](QWidget *, const QString &message) {
            errors.append(message);
        };
        promptHooks().chooseFile = [this](QFileDialog *dialog) {
            shownFileDialogs.append(dialog);
            return chosenFile;
        };
        promptHooks().chooseDirectory = [this](QWidget *, const QString &caption) {
            chooserCaptions.append(caption);
            return chosenFolder;
        };
    }
    ~PromptAnswers() { promptHooks() = m_saved; }
    PromptAnswers(const PromptAnswers &) = delete;
    PromptAnswers &operator=(const PromptAnswers &) = delete;

    QString chosenFile;   // empty: the dialog is cancelled
    QString chosenFolder; // empty: the chooser is cancelled
    QStringList errors;
    QList<QFileDialog *> shownFileDialogs;
    QStringList chooserCaptions;

private:
    PromptHooks m_saved;
};

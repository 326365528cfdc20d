/*
 * Puts modal questions through one table of replaceable functions, filled with the real dialogs at
 * first use. The wrappers look the table up on each call, so a replaced member takes effect at
 * once. A member left empty gives the negative answer: no box, an empty string or false.
 */
#include "prompts.h"

#include "filedialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace {

PromptHooks defaultHooks() {
    PromptHooks hooks;
    hooks.critical = [](QWidget *parent, const QString &message) {
        QMessageBox::critical(parent, QApplication::applicationName(), message);
    };
    hooks.chooseFile = [](QFileDialog *dialog) -> QString {
        if (dialog->exec() != QDialog::Accepted)
            return {};
        // value(0) yields an empty string if nothing is selected, the same answer as a cancel.
        return dialog->selectedFiles().value(0);
    };
    hooks.chooseDirectory = [](QWidget *parent, const QString &caption) {
        // exec() runs an event loop in which the dialog may be destroyed; the QPointer then turns
        // null, so the selection is not read and the delete does nothing.
        QPointer<QFileDialog> dialog =
            makeFolderDialog(parent, QStringLiteral("folderChooser"), caption);
        const bool chosen = dialog->exec() == QDialog::Accepted && dialog != nullptr;
        const QString folder = chosen ? dialog->selectedFiles().value(0) : QString();
        delete dialog;
        return folder;
    };
    hooks.confirm = [](QWidget *parent, const QString &question) {
        // No is the default button, so Enter declines.
        return QMessageBox::question(parent, QApplication::applicationName(), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    hooks.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

} // namespace

PromptHooks &promptHooks() {
    static PromptHooks hooks = defaultHooks();
    return hooks;
}

void showCriticalError(QWidget *parent, const QString &message) {
    if (promptHooks().critical)
        promptHooks().critical(parent, message);
}

QString chooseFile(QFileDialog *dialog) {
    return promptHooks().chooseFile ? promptHooks().chooseFile(dialog) : QString();
}

QString chooseDirectory(QWidget *parent, const QString &caption) {
    return promptHooks().chooseDirectory ? promptHooks().chooseDirectory(parent, caption)
                                         : QString();
}

bool confirm(QWidget *parent, const QString &question) {
    // Calling an empty std::function would throw, hence the test first.
    return promptHooks().confirm && promptHooks().confirm(parent, question);
}

bool openExternalUrl(const QUrl &url) {
    return promptHooks().openUrl && promptHooks().openUrl(url);
}

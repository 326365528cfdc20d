// File dialogs that list what their filters promise, and that leave the
// window ready for the next click when they close.
#pragma once

#include "desktop/namefilter.h"

#include <QFileDialog>
#include <QList>

// A file-open or file-save dialog with these filters, the first one chosen.
// The dialog's own parser would take "*.*" literally and would not split
// "a;b" lists, so the globs come from nameFilterGlobs. An open dialog accepts
// only an existing file.
QFileDialog *makeFileDialog(QWidget *parent, const QString &objectName, const QString &title,
                            QFileDialog::AcceptMode mode, const QList<NameFilter> &filters);

// A folder chooser with this caption: folders only, starting in the
// current folder.
QFileDialog *makeFolderDialog(QWidget *parent, const QString &objectName, const QString &caption);

// Closes the name completer's popup together with the dialog: left open, it
// would swallow the first click in the window.
void guardCompleterPopups(QFileDialog *dialog);

// File dialogs that list what their filters promise, and that leave the
// window ready for the next click when they close.
#pragma once

#include "desktop/namefilter.h"

#include <QFileDialog>
#include <QList>

// Whether the platform theme offers the desktop's own file dialog (GTK's
// through qt6-gtk-platformtheme, the portal's through
// qt6-xdgdesktopportal-platformtheme), and it is not turned off
// (Qt::AA_DontUseNativeDialogs, as the window tests do).
bool desktopFileDialogOffered();

// A file-open or file-save dialog with these filters, the first one chosen.
// Where the desktop offers its own dialog, that one, given the filters in
// the form it reads (nativeNameFilter). Otherwise Qt's built-in dialog: its
// own parser would take "*.*" literally and would not split "a;b" lists, so
// the globs come from nameFilterGlobs. An open dialog accepts only an
// existing file.
QFileDialog *makeFileDialog(QWidget *parent, const QString &objectName, const QString &title,
                            QFileDialog::AcceptMode mode, const QList<NameFilter> &filters);

// A folder chooser with this caption: folders only, starting in the
// current folder.
QFileDialog *makeFolderDialog(QWidget *parent, const QString &objectName, const QString &caption);

// Closes the name completer's popup together with the dialog: left open, it
// would swallow the first click in the window.
void guardCompleterPopups(QFileDialog *dialog);

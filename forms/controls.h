// Small pieces that more than one window builds the same way.
#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QWidget;

// A push button with its object name and accessible name. It never becomes
// the default button on focus, so that Enter in an edit box presses nothing.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &accessibleName);

// For a dialog's setVisible override: shows or hides it, and after the first
// showing keeps it where the user left it.
void setVisibleInPlace(QDialog *dialog, bool visible);

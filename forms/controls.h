// Small pieces that more than one window builds the same way.
#pragma once

#include <QFont>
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

// The font of the digest boxes, the comparison line and the lists: the
// system's fixed font, unless its digits, a-f, "x", "-" and the space do not
// advance equally (then the comparison's marks would not stand under the
// digits); then the first monospaced family that does. A font need not be
// fixed-pitch as a whole for that: Noto Sans Mono is not.
QFont digestFont();

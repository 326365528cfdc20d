// The start of the clipboard's text, read without taking the whole of it
// over from the program that holds it.
#pragma once

#include <QClipboard>
#include <QString>

// At most `limit` characters from the start of the text on the clipboard
// (or X11's selection, for the middle button); a null string when it holds
// no text. On X11 only the first of the owner's pieces are asked for, so a
// clipboard of a gigabyte costs what the limit costs; elsewhere the system's
// whole text is taken and cut.
QString clipboardTextPrefix(QClipboard::Mode mode, qsizetype limit);

// File names on this system are bytes, not text: a path is carried as the
// bytes the system gives and takes, and turned into text only to be shown.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text a window shows for a path: UTF-8, with a replacement character
// for every byte that is not. Only for showing; never opened.
QString pathDisplayText(QByteArrayView path);

// The bytes of a path that the user typed or that came as text (UTF-8).
QByteArray pathFromText(const QString &text);

// The bytes of a path that a file dialog gave as text. Qt's dialogs show a
// name that is not UTF-8 with replacement characters, which name no file:
// such a name is looked up among its folder's entries, and the one entry
// that shows the same is taken. A path without replacement characters is
// taken as it is.
QByteArray pathFromDialog(const QString &chosen);

// The path made absolute against this process's current folder, as the
// system's bytes; an absolute path comes back as it is. Nothing is resolved
// beyond a leading "./": the result names the file the path named.
QByteArray absolutePath(const QByteArray &path);

// The system's description of an error number; safe on any thread.
QString systemErrorText(int error);

// Windows: a path is the system's UTF-16. The program carries it in a
// QByteArray like on POSIX, as WTF-8 (UTF-8 that also spells an unpaired
// surrogate), so that every name the system can give survives the trip to
// the open call unchanged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// The system's UTF-16 for a carried path.
std::wstring nativePath(QByteArrayView path);
// The carried form of the system's UTF-16.
QByteArray carriedPath(const wchar_t *native, qsizetype length = -1);

// errno for the system's last error of a file call.
int errnoOfSystemError(unsigned long error);

/*
 * Converts paths between Windows' UTF-16 and the byte form that the program carries, and maps
 * system errors to errno values and text. encode and decode do the conversion, and the functions
 * for native, shown and typed paths are thin wrappers around them. absolutePath and pathFromDialog
 * first settle the separators or the folder and then use the same wrappers. No state is kept
 * between calls.
 */
#include "base/filepath.h"

#include "base/nativepath_win.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <windows.h>

namespace {

// UTF-16 code units in, WTF-8 out: a surrogate pair is one character of
// four bytes; an unpaired surrogate keeps its own three bytes.
QByteArray encode(const char16_t *units, qsizetype length) {
    QByteArray out;
    // Three bytes per unit is the worst case, since a surrogate pair spends two units on four
    // bytes.
    out.reserve(length * 3);
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = units[i];
        // The length test comes before the look at the next unit, so a high surrogate at the end
        // is not paired with anything. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, written as F0 9F 98 80.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < length && units[i + 1] >= 0xdc00 &&
            units[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            ++i;
        }
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xc0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            // Unpaired surrogates land here too: D800 becomes ED A0 80, which decode turns back
            // into D800.
            out.append(char(0xe0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        } else {
            out.append(char(0xf0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3f)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

// WTF-8 in, UTF-16 out. A byte that starts no sequence (from a list written
// elsewhere) becomes U+FFFD: such a name cannot be a Windows one.
std::u16string decode(QByteArrayView bytes) {
    std::u16string out;
    out.reserve(std::size_t(bytes.size()));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        // The lead byte's high bits give the number of continuation bytes. A stray continuation
        // byte, or one from F8 up, gives -1 and is rejected below.
        int extra = b < 0x80             ? 0
                    : (b & 0xe0) == 0xc0 ? 1
                    : (b & 0xf0) == 0xe0 ? 2
                    : (b & 0xf8) == 0xf0 ? 3
                                         : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1f)
                     : extra == 2 ? (b & 0x0f)
                                  : (b & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xc0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3f);
        }
        if (!ok) {
            out.push_back(u'\xfffd');
            // Only one byte is skipped, so the bytes after a broken lead are examined afresh: 41
            // FF 42 gives "A", U+FFFD, "B", and a cut-off E2 82 at the end gives two U+FFFD.
            ++i;
            continue;
        }
        i += extra + 1;
        // Splits the character back into a pair: 0x1F600 less 0x10000 is 0xF600, giving D83D and
        // DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xd800 + (c >> 10)));
            out.push_back(char16_t(0xdc00 + (c & 0x3ff)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace

std::wstring nativePath(QByteArrayView path) {
    const std::u16string units = decode(path);
    // wchar_t is 16 bits wide on Windows, so the units are copied one for one.
    return std::wstring(units.begin(), units.end());
}

// A negative length means that the text ends at its terminating zero, which is not converted.
QByteArray carriedPath(const wchar_t *native, qsizetype length) {
    if (length < 0)
        length = qsizetype(std::wcslen(native));
    return encode(reinterpret_cast<const char16_t *>(native), length);
}

// Several system errors share one errno, so the original cannot be recovered from the result. A
// sharing violation, for instance, reads as EACCES, and an unlisted error as EIO.
int errnoOfSystemError(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

QString systemErrorText(int error) {
    // strerror_s is the C runtime's thread-safe form.
    char buffer[256] = {};
    if (strerror_s(buffer, sizeof buffer, error) != 0)
        return QStringLiteral("Unknown error");
    return QString::fromLocal8Bit(buffer);
}

QString pathDisplayText(QByteArrayView path) {
    const std::u16string units = decode(path);
    return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}

QByteArray pathFromText(const QString &text) {
    return encode(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

QByteArray absolutePath(const QByteArray &path) {
    // An empty path stays empty instead of turning into the current folder.
    if (path.isEmpty() || QDir::isAbsolutePath(pathDisplayText(path)))
        return path;
    QByteArrayView rest(path);
    // ".\.\a.txt" becomes "a.txt", while "..\a.txt" does not match and keeps its dots after the
    // folder.
    while (rest.startsWith(".\\") || rest.startsWith("./"))
        rest = rest.sliced(2);
    QByteArray folder = pathFromText(QDir::toNativeSeparators(QDir::currentPath()));
    // A drive root such as "C:\" already ends in its separator.
    if (!folder.endsWith('\\'))
        folder += '\\';
    return folder + rest.toByteArray();
}

// A Windows dialog gives the name's UTF-16 as it is, in "/" form: every
// character is kept; the separators become the system's own.
QByteArray pathFromDialog(const QString &chosen) {
    QString native = chosen;
    // A Windows name cannot contain "/", so each one found is a separator.
    native.replace(u'/', u'\\');
    return pathFromText(native);
}

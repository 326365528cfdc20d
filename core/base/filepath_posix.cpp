#include "base/filepath.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <dirent.h>

#include <memory>

namespace {

// strerror_r comes in two shapes (XSI returns int, GNU returns the text);
// overloads pick whichever this C library declares. strerror itself is not
// safe to call from a worker thread.
[[maybe_unused]] const char *errorText(int result, const char *buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char *errorText(const char *result, const char *) {
    return result;
}

} // namespace

QString systemErrorText(int error) {
    char buffer[256] = {};
    return QString::fromLocal8Bit(errorText(strerror_r(error, buffer, sizeof buffer), buffer));
}

QString pathDisplayText(QByteArrayView path) {
    return QString::fromUtf8(path);
}

QByteArray pathFromText(const QString &text) {
    return text.toUtf8();
}

QByteArray absolutePath(const QByteArray &path) {
    if (path.isEmpty() || QDir::isAbsolutePath(pathDisplayText(path)))
        return path;
    QByteArrayView rest(path);
    while (rest.startsWith("./"))
        rest = rest.sliced(2);
    QByteArray folder = QFile::encodeName(QDir::currentPath());
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + rest.toByteArray();
}

QByteArray pathFromDialog(const QString &chosen) {
    QByteArray bytes = pathFromText(chosen);
    if (!chosen.contains(QChar::ReplacementCharacter))
        return bytes;
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : bytes.left(slash + 1);
    const QString shownName = chosen.mid(chosen.lastIndexOf(u'/') + 1);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return bytes;
    QByteArray found;
    int matches = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (pathDisplayText(name) == shownName) {
            found = name.toByteArray();
            ++matches;
        }
    }
    // Two names that show alike cannot be told apart here; the text is then
    // kept, and its run reports the file as missing rather than hash another.
    if (matches != 1)
        return bytes;
    return (slash < 0 ? QByteArray() : folder) + found;
}

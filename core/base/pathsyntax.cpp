/*
 * Splits paths into folder and file name, and builds the keys by which they are compared, for
 * either syntax on any host. The text functions share one backward search for the last separator,
 * while the byte versions follow the same rules without converting the path just to split it.
 */
#include "base/pathsyntax.h"

PathSyntax hostPathSyntax() {
#ifdef Q_OS_WIN
    return PathSyntax::Windows;
#else
    return PathSyntax::Posix;
#endif
}

bool isPathSeparator(QChar c, PathSyntax syntax) {
    if (syntax == PathSyntax::Windows)
        return c == u'\\' || c == u':';
    return c == u'/';
}

QChar folderSeparator(PathSyntax syntax) {
    return syntax == PathSyntax::Windows ? QChar(u'\\') : QChar(u'/');
}

// The -1 for no separator lets callers add 1 and get 0, making the whole path the file name. In
// "C:\dir\a.txt" the result is 6, so the folder is the first seven characters and the name starts
// at 7.
static qsizetype lastSeparator(QStringView path, PathSyntax syntax) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path.at(i), syntax))
            return i;
    }
    return -1;
}

QString folderPart(const QString &path, PathSyntax syntax) {
    return path.left(lastSeparator(path, syntax) + 1);
}

QString fileNamePart(const QString &path, PathSyntax syntax) {
    return path.mid(lastSeparator(path, syntax) + 1);
}

qsizetype fileNameStart(QStringView path, PathSyntax syntax) {
    return lastSeparator(path, syntax) + 1;
}

QString pathKey(const QString &path, PathSyntax syntax) {
    return syntax == PathSyntax::Windows ? path.toLower() : path;
}

bool samePath(const QString &a, const QString &b, PathSyntax syntax) {
    return pathKey(a, syntax) == pathKey(b, syntax);
}

qsizetype fileNameStart(QByteArrayView path, PathSyntax syntax) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const char c = path.at(i);
        if (syntax == PathSyntax::Windows ? (c == '\\' || c == ':') : c == '/')
            return i + 1;
    }
    return 0;
}

QByteArray pathKey(const QByteArray &path, PathSyntax syntax) {
    return syntax == PathSyntax::Windows ? QString::fromUtf8(path).toLower().toUtf8() : path;
}

#include "lists/listpaths.h"

#include "base/filepath.h"

namespace {

// The three rules, once, over the path's bytes: where the part of the path
// that a line shows begins.

qsizetype lastFolderStart(QByteArrayView path, PathSyntax syntax) {
    QByteArrayView parent = path.first(fileNameStart(path, syntax));
    // Only the separator proper is dropped, never a drive's ":", so that a
    // file in a root folder keeps its leading separator.
    if (parent.endsWith(syntax == PathSyntax::Windows ? '\\' : '/'))
        parent.chop(1);
    return fileNameStart(parent, syntax);
}

// Compares text, not folders: a base without a final separator also cuts
// into a longer folder name. Letter case counts on POSIX only.
qsizetype basedOnPathStart(const QByteArray &path, const QByteArray &base, PathSyntax syntax) {
    if (base.isEmpty() || path.size() < base.size() ||
        pathKey(path.left(base.size()), syntax) != pathKey(base, syntax))
        return 0;
    return base.size();
}

qsizetype entryPathStart(ListPathMode mode, const QByteArray &path, const QByteArray &base,
                         PathSyntax syntax) {
    switch (mode) {
    case ListPathMode::NoPath:
        return fileNameStart(QByteArrayView(path), syntax);
    case ListPathMode::LastFolder:
        return lastFolderStart(path, syntax);
    case ListPathMode::BasedOnPath:
        return basedOnPathStart(path, base, syntax);
    }
    return 0;
}

// The text a line shows for a path given as text: the same rule on its
// bytes, shown as the window shows paths.
QString shownFrom(const QByteArray &path, qsizetype start) {
    return pathDisplayText(QByteArrayView(path).sliced(start));
}

} // namespace

QString entryDigestText(const QString &digest, bool upperCase) {
    return upperCase ? digest.toUpper() : digest.toLower();
}

QString lastFolderText(const QString &path, PathSyntax syntax) {
    const QByteArray bytes = pathFromText(path);
    return shownFrom(bytes, lastFolderStart(bytes, syntax));
}

QString basedOnPathText(const QString &path, const QString &base, PathSyntax syntax) {
    const QByteArray bytes = pathFromText(path);
    return shownFrom(bytes, basedOnPathStart(bytes, pathFromText(base), syntax));
}

QString entryPathText(ListPathMode mode, const QString &name, const QString &path,
                      const QString &base, PathSyntax syntax) {
    if (mode == ListPathMode::NoPath)
        return name;
    const QByteArray bytes = pathFromText(path);
    return shownFrom(bytes, entryPathStart(mode, bytes, pathFromText(base), syntax));
}

QString withFinalSeparator(const QString &base, PathSyntax syntax) {
    const QChar separator = folderSeparator(syntax);
    if (base.isEmpty() || base.endsWith(separator))
        return base;
    return base + separator;
}

QByteArray lastFolderText(const QByteArray &path, PathSyntax syntax) {
    return path.mid(lastFolderStart(path, syntax));
}

QByteArray basedOnPathText(const QByteArray &path, const QByteArray &base, PathSyntax syntax) {
    return path.mid(basedOnPathStart(path, base, syntax));
}

QByteArray entryPathText(ListPathMode mode, const QByteArray &path, const QByteArray &base,
                         PathSyntax syntax) {
    return path.mid(entryPathStart(mode, path, base, syntax));
}

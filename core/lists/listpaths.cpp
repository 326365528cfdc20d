#include "lists/listpaths.h"

QString entryDigestText(const QString &digest, bool upperCase) {
    return upperCase ? digest.toUpper() : digest.toLower();
}

QString lastFolderText(const QString &path, PathSyntax syntax) {
    const QString folder = folderPart(path, syntax);
    // Only the separator proper is dropped, never a drive's ":", so that a
    // file in a root folder keeps its leading separator.
    QString parent = folder;
    if (parent.endsWith(folderSeparator(syntax)))
        parent.chop(1);
    return path.mid(folderPart(parent, syntax).size());
}

QString basedOnPathText(const QString &path, const QString &base, PathSyntax syntax) {
    if (base.isEmpty() || path.size() < base.size() ||
        !samePath(path.left(base.size()), base, syntax))
        return path;
    return path.mid(base.size());
}

QString entryPathText(ListPathMode mode, const QString &name, const QString &path,
                      const QString &base, PathSyntax syntax) {
    switch (mode) {
    case ListPathMode::NoPath:
        return name;
    case ListPathMode::LastFolder:
        return lastFolderText(path, syntax);
    case ListPathMode::BasedOnPath:
        return basedOnPathText(path, base, syntax);
    }
    return name;
}

QString withFinalSeparator(const QString &base, PathSyntax syntax) {
    const QChar separator = folderSeparator(syntax);
    if (base.isEmpty() || base.endsWith(separator))
        return base;
    return base + separator;
}

QByteArray lastFolderText(const QByteArray &path, PathSyntax syntax) {
    const QByteArray folder = path.left(fileNameStart(QByteArrayView(path), syntax));
    // Only the separator proper is dropped, never a drive's ":", so that a
    // file in a root folder keeps its leading separator.
    QByteArray parent = folder;
    if (parent.endsWith(syntax == PathSyntax::Windows ? '\\' : '/'))
        parent.chop(1);
    return path.mid(fileNameStart(QByteArrayView(parent), syntax));
}

QByteArray basedOnPathText(const QByteArray &path, const QByteArray &base, PathSyntax syntax) {
    if (base.isEmpty() || path.size() < base.size() ||
        pathKey(path.left(base.size()), syntax) != pathKey(base, syntax))
        return path;
    return path.mid(base.size());
}

QByteArray entryPathText(ListPathMode mode, const QByteArray &path, const QByteArray &base,
                         PathSyntax syntax) {
    switch (mode) {
    case ListPathMode::NoPath:
        return path.mid(fileNameStart(QByteArrayView(path), syntax));
    case ListPathMode::LastFolder:
        return lastFolderText(path, syntax);
    case ListPathMode::BasedOnPath:
        return basedOnPathText(path, base, syntax);
    }
    return path;
}

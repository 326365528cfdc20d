#include "lists/listtext.h"

#include "algorithms.h"

#include "base/filepath.h"
#include "lists/checksumlist.h"
#include "model/filelistmodel.h"
#include "model/status.h"

#include <optional>

QString listDigestText(const FileListModel &files, int row, const ListTextOptions &options) {
    return entryDigestText(files.entry(row).digestText(), options.upperCase);
}

QByteArray listPathBytes(const FileListModel &files, int row, const ListTextOptions &options) {
    return entryPathText(options.mode, files.entry(row).path(), options.base, files.pathSyntax());
}

QString listPathText(const FileListModel &files, int row, const ListTextOptions &options) {
    return pathDisplayText(listPathBytes(files, row, options));
}

QByteArray checksumListText(const FileListModel &files, const ListTextOptions &options) {
    QList<int> rows;
    QList<DigestKind> kinds;
    const int count = files.count();
    for (int row = 0; row < count; ++row) {
        const int status = files.entry(row).status();
        if (status != StatusMatch && status != StatusNoMatch)
            continue;
        rows.append(row);
        kinds.append(files.entry(row).kind());
    }
    // Each line in its entry's kind, so that the tool of that kind reads it.
    const ListLineForm form = listLineFormFor(kinds);
    QByteArray text;
    for (const int row : std::as_const(rows))
        text.append(checksumListLine(listDigestText(files, row, options).toUtf8(),
                                     listPathBytes(files, row, options), files.entry(row).kind(),
                                     form));
    return text;
}

QString chosenFolderText(const QString &folder, PathSyntax syntax) {
    QString text = folder;
    while (!text.isEmpty() && isPathSeparator(text.back(), syntax) && text.back() != u':') {
        QStringView rest = QStringView(text).chopped(1);
        // A root keeps its separator: "/", "\" and "C:\".
        if (rest.isEmpty() || (syntax == PathSyntax::Windows && rest.endsWith(u':')))
            break;
        text.chop(1);
    }
    return text;
}

SuggestedListName suggestedListName(const FileListModel &files) {
    std::optional<DigestKind> kind;
    for (int row = 0; row < files.count(); ++row) {
        const FileEntry &e = files.entry(row);
        if (e.status() != StatusMatch && e.status() != StatusNoMatch)
            continue;
        if (kind && *kind != e.kind())
            return {QStringLiteral("CHECKSUMS"), false};
        kind = e.kind();
    }
    const DigestKind listed = kind.value_or(Md5Kind);
    // The table's list name, whatever the length (b2sum's are all B2SUMS).
    const auto &names = algorithmInfo(listed.algorithm).listNames;
    const QString name = names.empty() ? QString::fromStdString(digestTag(listed)) + u"SUMS"_qs
                                       : QString::fromUtf8(names.front().name.data(),
                                                           qsizetype(names.front().name.size()));
    return {name, listed == Md5Kind};
}

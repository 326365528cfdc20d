/*
 * Turns the rows of a file list model into the text of a checksum list and proposes a name to save
 * it under. Both jobs first pick the rows that give a line, in model order, then decide whether
 * those rows go out as .sfv or as md5sum's and tag lines. The offered name therefore fits the text
 * only when both calls get the same options and the model has not changed between them. Nothing is
 * kept from one call to the next.
 */
#include "lists/listtext.h"

#include "algorithms.h"

#include "base/filepath.h"
#include "lists/checksumlist.h"
#include "lists/sfvformat.h"
#include "model/filelistmodel.h"
#include "model/status.h"

#include <algorithm>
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

namespace {

constexpr DigestKind Crc32Kind = DigestKind::of(DigestAlgorithm::Crc32);

// The rows that give a line: status match or no match.
QList<int> listedRows(const FileListModel &files) {
    QList<int> rows;
    const int count = files.count();
    for (int row = 0; row < count; ++row) {
        const int status = files.entry(row).status();
        if (status == StatusMatch || status == StatusNoMatch)
            rows.append(row);
    }
    return rows;
}

// A list of CRC32 entries alone is written as .sfv, which cksfv and rhash
// read, as long as every name survives that form; else as tag lines.
bool writtenAsSfv(const FileListModel &files, const QList<int> &rows,
                  const ListTextOptions &options) {
    // all_of is true for no rows at all, so without the first test an empty list would become an
    // .sfv holding only its header. The names tested are the bytes that get written, so the path
    // mode can change the answer.
    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [&](int row) {
        return files.entry(row).kind() == Crc32Kind &&
               sfvCarriesName(listPathBytes(files, row, options));
    });
}

} // namespace

QByteArray checksumListText(const FileListModel &files, const ListTextOptions &options) {
    const QList<int> rows = listedRows(files);
    QByteArray text;
    if (writtenAsSfv(files, rows, options)) {
        text.append(sfvHeader());
        const ChecksumListFormat &sfv = sfvListFormat();
        for (const int row : rows)
            sfv.writeEntry(text, listDigestText(files, row, options).toUtf8(),
                           listPathBytes(files, row, options), Crc32Kind, ListLineForm::Own);
        return text;
    }
    // The form is chosen once from the kinds of all listed rows, before the first line is written,
    // so one entry's kind can affect how the others are written.
    QList<DigestKind> kinds;
    kinds.reserve(rows.size());
    for (const int row : rows)
        kinds.append(files.entry(row).kind());
    // Each line in its entry's kind, so that the tool of that kind reads it.
    const ListLineForm form = listLineFormFor(kinds);
    for (const int row : rows)
        text.append(checksumListLine(listDigestText(files, row, options).toUtf8(),
                                     listPathBytes(files, row, options), files.entry(row).kind(),
                                     form));
    return text;
}

QString chosenFolderText(const QString &folder, PathSyntax syntax) {
    QString text = folder;
    // A drive's ":" is never cut. On Windows "C:\data\\" loses both final separators, while "C:\\"
    // stops at "C:\" because the rest would be "C:".
    while (!text.isEmpty() && isPathSeparator(text.back(), syntax) && text.back() != u':') {
        QStringView rest = QStringView(text).chopped(1);
        // A root keeps its separator: "/", "\" and "C:\".
        if (rest.isEmpty() || (syntax == PathSyntax::Windows && rest.endsWith(u':')))
            break;
        text.chop(1);
    }
    return text;
}

SuggestedListName suggestedListName(const FileListModel &files, const ListTextOptions &options) {
    const QList<int> rows = listedRows(files);
    std::optional<DigestKind> kind;
    for (const int row : rows) {
        const FileEntry &e = files.entry(row);
        // The first row sets the kind; one differing row is enough to settle the name.
        if (kind && *kind != e.kind())
            return {QStringLiteral("CHECKSUMS"), false, QString()};
        kind = e.kind();
    }
    if (writtenAsSfv(files, rows, options))
        return {QStringLiteral("CHECKSUMS.sfv"), false, QStringLiteral("sfv")};
    // With no listed rows kind is still unset, and the name falls back to the one for MD5.
    const DigestKind listed = kind.value_or(Md5Kind);
    // The table's list name, whatever the length (b2sum's are all B2SUMS).
    const auto &names = algorithmInfo(listed.algorithm).listNames;
    const QString name = names.empty() ? QString::fromStdString(digestTag(listed)) + u"SUMS"_qs
                                       : QString::fromUtf8(names.front().name.data(),
                                                           qsizetype(names.front().name.size()));
    const bool md5 = listed == Md5Kind;
    return {name, md5, md5 ? QStringLiteral("md5sum") : QString()};
}

// The text of the checksum list dialog: one line for every entry that has a
// digest, in list order, as a list file holds it.
#pragma once

#include "lists/listpaths.h"

#include <QByteArray>
#include <QString>

class FileListModel;

struct ListTextOptions {
    ListPathMode mode = ListPathMode::NoPath;
    QByteArray base; // the base path of the based-on-path mode, as the system's bytes
    bool upperCase = false;
};

// The digest text of the entry in row, in the chosen case.
QString listDigestText(const FileListModel &files, int row, const ListTextOptions &options);
// The name of the entry in row, in the chosen path mode, as a list holds it
// and as the window shows it.
QByteArray listPathBytes(const FileListModel &files, int row, const ListTextOptions &options);
QString listPathText(const FileListModel &files, int row, const ListTextOptions &options);

// The lines of every entry whose status is match or no match; pending entries
// and failed runs give none. Names are written as the file system's bytes;
// each line in its entry's kind, as checksumListLine writes it: md5sum's
// lines for a list of MD5 entries, tag lines where the kinds are mixed. A
// list of CRC32 entries alone is an .sfv (sfvformat.h), unless a name could
// not come back from one.
QByteArray checksumListText(const FileListModel &files, const ListTextOptions &options);

// The name a saved list is offered under, after the kind of the digests it
// holds, as coreutils' tools name theirs: "MD5SUMS", "SHA256SUMS", "B2SUMS";
// "CHECKSUMS" for a list of several kinds. md5 tells whether it is an MD5
// list, which takes the ".md5sum" ending; an .sfv is offered as
// "CHECKSUMS.sfv". suffix is the ending a typed name without one gets.
struct SuggestedListName {
    QString name;
    bool md5 = true;
    QString suffix = QStringLiteral("md5sum");
};
SuggestedListName suggestedListName(const FileListModel &files,
                                    const ListTextOptions &options = {});

// A folder as the folder chooser gives it: without a final separator, except
// for a root folder ("/", "C:\", "\"), which keeps it.
QString chosenFolderText(const QString &folder, PathSyntax syntax);

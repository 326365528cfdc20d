// A report of the list's entries for keeping or passing on: one line an
// entry with its full path, the digest's kind, the expected and the computed
// digest, and the verdict, as plain text (fields between tabs) or as CSV
// (RFC 4180, a header line first). Paths are written as the system's bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class FileListModel;

enum class ReportFormat { Text, Csv };

struct ReportRow {
    QByteArray path; // absolute
    QString kind;    // "MD5", "SHA-256", ...
    QString expected;
    QString computed; // the digest, or "error: " and the message
    QString verdict;  // "match", "no match", "error", "canceled", ...
};

// The rows of the list's entries at rows (the list's own row numbers).
QList<ReportRow> reportRows(const FileListModel &files, const QList<int> &rows);

QByteArray reportBytes(const QList<ReportRow> &rows, ReportFormat format);

// The format a file name asks for: CSV for ".csv" (any case), else text.
ReportFormat reportFormatOf(const QString &fileName);

// Checksum lines (md5sum's) of the entries at rows that hold a digest, as
// the list shows their names: the lines that "Copy" puts on the clipboard.
QByteArray checksumLinesOf(const FileListModel &files, const QList<int> &rows);

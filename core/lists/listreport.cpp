#include "lists/listreport.h"

#include "base/filepath.h"
#include "lists/checksumlist.h"
#include "model/filelistmodel.h"
#include "model/status.h"

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line end, its
// quotes doubled.
QByteArray csvField(const QByteArray &field) {
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') &&
        !field.contains('\r'))
        return field;
    QByteArray quoted = field;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// A text field keeps to its line and its column: tabs and line ends in it
// become spaces.
QByteArray textField(const QByteArray &text) {
    QByteArray field = text;
    for (char &c : field) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return field;
}

} // namespace

QList<ReportRow> reportRows(const FileListModel &files, const QList<int> &rows) {
    QList<ReportRow> report;
    report.reserve(rows.size());
    for (const int row : rows) {
        if (row < 0 || row >= files.count())
            continue;
        const FileEntry &e = files.entry(row);
        report.append(ReportRow{absolutePath(e.path()),
                                QString::fromStdString(digestName(e.kind())), e.reference(),
                                e.digestText(), kindName(files.kindOf(row))});
    }
    return report;
}

QByteArray reportBytes(const QList<ReportRow> &rows, ReportFormat format) {
    QByteArray bytes;
    const bool csv = format == ReportFormat::Csv;
    const auto field = csv ? csvField : textField;
    const char separator = csv ? ',' : '\t';
    // CSV's lines end in CR LF; a text's in LF, as the system's tools write.
    const QByteArray end = csv ? QByteArray("\r\n") : QByteArray("\n");
    if (csv)
        bytes += "path,kind,expected,computed,verdict" + end;
    for (const ReportRow &row : rows) {
        bytes += field(row.path) + separator + field(row.kind.toUtf8()) + separator +
                 field(row.expected.toUtf8()) + separator + field(row.computed.toUtf8()) +
                 separator + field(row.verdict.toUtf8()) + end;
    }
    return bytes;
}

ReportFormat reportFormatOf(const QString &fileName) {
    return fileName.endsWith(QLatin1StringView(".csv"), Qt::CaseInsensitive) ? ReportFormat::Csv
                                                                             : ReportFormat::Text;
}

QByteArray checksumLinesOf(const FileListModel &files, const QList<int> &rows) {
    QByteArray lines;
    for (const int row : rows) {
        if (row < 0 || row >= files.count())
            continue;
        const FileEntry &e = files.entry(row);
        if (e.status() == StatusMatch || e.status() == StatusNoMatch)
            lines += md5sumLine(e.digestText().toLatin1(), e.path());
    }
    return lines;
}

/*
 * Checks the report written from list entries, in its two halves and in the choice of format.
 * rowsOfEntries goes from a FileListModel to ReportRow values, and fields goes from such a row to
 * the bytes of a text or CSV report. formatOfName covers how the report's file name selects
 * between the two.
 */
#include "lists/listreport.h"
#include "model/filelistmodel.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestListReport : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void formatOfName_data();
    void formatOfName();
    void rowsOfEntries();
};

// Only the path varies between rows. Text lines separate fields by tabs and end in \n; CSV lines
// use commas and end in \r\n.
void TestListReport::fields_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("computed");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("plain") << "/d/a.bin"_ba << u"00ff"_s << "/d/a.bin\tMD5\t00ff\t00ff\tmatch\n"_ba
                           << "/d/a.bin,MD5,00ff,00ff,match\r\n"_ba;
    // CSV puts a field with a comma or quote in quotes and doubles the quotes inside it. The text
    // form needs neither, since only a tab separates its fields.
    QTest::newRow("comma and quote")
        << "/d/a, \"b\".bin"_ba << u"00ff"_s << "/d/a, \"b\".bin\tMD5\t00ff\t00ff\tmatch\n"_ba
        << "\"/d/a, \"\"b\"\".bin\",MD5,00ff,00ff,match\r\n"_ba;
    // A name's tab and line end would start a field or a line of their own.
    QTest::newRow("tab and line end")
        << "/d/a\tb\nc"_ba << u"00ff"_s << "/d/a b c\tMD5\t00ff\t00ff\tmatch\n"_ba
        << "\"/d/a\tb\nc\",MD5,00ff,00ff,match\r\n"_ba;
    // Names are the system's bytes, not text: they pass unchanged.
    QTest::newRow("not UTF-8") << "/d/\xff.bin"_ba << u"00ff"_s
                               << "/d/\xff.bin\tMD5\t00ff\t00ff\tmatch\n"_ba
                               << "/d/\xff.bin,MD5,00ff,00ff,match\r\n"_ba;
}

void TestListReport::fields() {
    QFETCH(QByteArray, path);
    QFETCH(QString, computed);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, csv);
    const QList<ReportRow> rows{{path, u"MD5"_s, computed, computed, u"match"_s}};
    QCOMPARE(reportBytes(rows, ReportFormat::Text), text);
    // Only the CSV form starts with a line of column names; the text form above is compared
    // without one.
    QCOMPARE(reportBytes(rows, ReportFormat::Csv), "path,kind,expected,computed,verdict\r\n" + csv);
}

void TestListReport::formatOfName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("csv");
    QTest::newRow("csv") << u"/r/failures.csv"_s << true;
    QTest::newRow("upper case") << u"/r/FAILURES.CSV"_s << true;
    QTest::newRow("txt") << u"/r/failures.txt"_s << false;
    QTest::newRow("no suffix") << u"/r/failures"_s << false;
    // Only the file's own suffix counts, not a dot in a folder's name.
    QTest::newRow("csv in a folder's name") << u"/r.csv/failures"_s << false;
}

void TestListReport::formatOfName() {
    QFETCH(QString, name);
    QFETCH(bool, csv);
    QCOMPARE(reportFormatOf(name) == ReportFormat::Csv, csv);
}

// Each entry's row: its absolute path, kind, both digests and its verdict.
void TestListReport::rowsOfEntries() {
    // The four entries are added in the order of the row numbers asked for below. In each call the
    // computed digest comes before the reference.
    FileListModel files(PathSyntax::Posix);
    const QString a = QString(32, u'a');
    files.UpdateFileEntry("/d/match"_ba, a, a, Md5Kind);
    files.UpdateFileEntry("/d/wrong"_ba, a, QString(32, u'b'), Md5Kind);
    files.UpdateFileEntry("/d/canceled"_ba, u"error: User canceled"_s, a, Md5Kind);
    files.UpdateFileEntry("relative"_ba, QString(64, u'c'), QString(),
                          DigestKind::of(DigestAlgorithm::Sha256));
    const QList<ReportRow> rows = reportRows(files, {0, 1, 2, 3});
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).path, "/d/match"_ba);
    QCOMPARE(rows.at(0).verdict, u"match"_s);
    QCOMPARE(rows.at(1).expected, QString(32, u'b'));
    QCOMPARE(rows.at(1).computed, a);
    QCOMPARE(rows.at(1).verdict, u"no match"_s);
    // The canceled run left its error text in place of a digest. The row's verdict comes from that
    // text, and the computed column still carries it.
    QCOMPARE(rows.at(2).verdict, u"canceled"_s);
    QCOMPARE(rows.at(2).computed, u"error: User canceled"_s);
    // A relative path is completed with the current folder; encodeName turns that folder into
    // bytes, as the row's path is bytes.
    QCOMPARE(rows.at(3).path, QFile::encodeName(QDir::currentPath()) + "/relative");
    QCOMPARE(rows.at(3).kind, u"SHA-256"_s);
    QCOMPARE(rows.at(3).verdict, u"not compared"_s);
}

QTEST_GUILESS_MAIN(TestListReport)
#include "tst_listreport.moc"

// The filter between the file list and its view: which rows it shows for each
// kind of entry while the list changes under it, and the counts by kind.
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/queuestatus.h"
#include "model/status.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s; // MD5 of "a"
const QString DigestB = u"92eb5ffee6ae2fec3ad71c777531578f"_s; // MD5 of "b"

// The kind of the entry in row, told from its texts alone.
int expectedKind(const FileListModel &files, int row) {
    const FileEntry &e = files.entry(row);
    if (e.digestText().isEmpty())
        return KindPending;
    if (e.digestText().startsWith(u"error"_s))
        return KindError;
    if (e.reference().isEmpty())
        return KindNotCompared;
    return e.digestText().compare(e.reference(), Qt::CaseInsensitive) == 0 ? KindMatch
                                                                           : KindNoMatch;
}

// The list's rows that a filter on kind must show, top to bottom.
QList<int> expectedRows(const FileListModel &files, int kind) {
    QList<int> rows;
    for (int row = 0; row < files.count(); ++row) {
        if (kind == FileListFilter::AllKinds || expectedKind(files, row) == kind)
            rows.append(row);
    }
    return rows;
}

QList<int> shownRows(const FileListFilter &filter) {
    QList<int> rows;
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex source = filter.mapToSource(filter.index(row, 0));
        rows.append(source.row());
        // Each shown row maps back to itself, and shows its entry's texts.
        if (filter.mapFromSource(source) != filter.index(row, 0))
            rows.append(-1000 - row);
        if (filter.index(row, FileListModel::ColumnMD5).data() !=
            source.siblingAtColumn(FileListModel::ColumnMD5).data())
            rows.append(-2000 - row);
    }
    return rows;
}

} // namespace

class TestFileListFilter : public QObject {
    Q_OBJECT
private slots:
    void followsTheList_data();
    void followsTheList();
    void kindsAndCounts_data();
    void kindsAndCounts();
    void hiddenRowsMapToNothing();
    void changesWithinATurn();
    void captionsStayWithoutRows();
    void countsText();
};

void TestFileListFilter::followsTheList_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("all") << int(FileListFilter::AllKinds);
    QTest::newRow("pending") << int(KindPending);
    QTest::newRow("no match") << int(KindNoMatch);
    QTest::newRow("match") << int(KindMatch);
    QTest::newRow("error") << int(KindError);
    QTest::newRow("not compared") << int(KindNotCompared);
}

// Adds, results, new references, queuing again, removals anywhere and
// batches, in a fixed random order; once the changes are taken in, the rows
// shown are exactly the list's rows of the kind, in list order, and the model
// tester finds every change told properly.
void TestFileListFilter::followsTheList() {
    QFETCH(int, kind);
    FileListModel files(PathSyntax::Posix);
    FileListFilter filter(&files);
    QAbstractItemModelTester tester(&filter,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set before, during and after the list fills.
    filter.setKind(kind);
    QCOMPARE(filter.kind(), kind);

    QRandomGenerator random(22);
    const QList<QString> digests{QString(), DigestA, DigestB, u"error: gone"_s, DigestA.toUpper()};
    const QList<QString> references{QString(), DigestA, DigestB};
    int next = 0;
    for (int step = 0; step < 600; ++step) {
        const int what = random.bounded(10);
        if (what < 4 || files.count() == 0) {
            files.UpdateFileEntry("/f/" + QByteArray::number(next++), digests[random.bounded(5)],
                                  references[random.bounded(3)], Md5Kind);
        } else if (what < 7) {
            const int row = random.bounded(files.count());
            files.UpdateFileEntry(files.entry(row).path(), digests[random.bounded(5)],
                                  references[random.bounded(3)], Md5Kind);
        } else if (what < 9) {
            const int row = random.bounded(files.count());
            files.removeRows(row, std::min(files.count() - row, 1 + random.bounded(3)));
        } else {
            files.beginBatch();
            for (int i = 0; i < 5; ++i)
                files.UpdateFileEntry("/b/" + QByteArray::number(next++), QString(),
                                      references[random.bounded(3)], Md5Kind);
            files.UpdateFileEntry(files.entry(0).path(), digests[random.bounded(5)], QString(),
                                  Md5Kind);
            files.endBatch();
        }
        // Changed kinds are taken in together, a moment later; sometimes
        // several steps' worth.
        if (step % 100 == 50) {
            // Another kind and back, with the list as it stands.
            filter.setKind((kind + 2) % KindCount);
            QCOMPARE(shownRows(filter), expectedRows(files, (kind + 2) % KindCount));
            filter.setKind(kind);
            QCOMPARE(shownRows(filter), expectedRows(files, kind));
        }
        if (random.bounded(3) != 0)
            continue;
        filter.applyChanges();
        QCOMPARE(shownRows(filter), expectedRows(files, kind));
    }
    QTRY_COMPARE(shownRows(filter), expectedRows(files, kind));
    QVERIFY(files.count() > 20);
}

void TestFileListFilter::kindsAndCounts_data() {
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("kind");
    QTest::newRow("pending") << QString() << DigestA << int(KindPending);
    QTest::newRow("match") << DigestA << DigestA.toUpper() << int(KindMatch);
    QTest::newRow("no match") << DigestA << DigestB << int(KindNoMatch);
    QTest::newRow("no reference") << DigestA << QString() << int(KindNotCompared);
    QTest::newRow("failed without reference") << u"error: x"_s << QString() << int(KindError);
    QTest::newRow("failed with reference") << u"error: x"_s << DigestA << int(KindError);
    // Not a digest, and nothing compared either.
    QTest::newRow("Error: not a failure") << u"Error: x"_s << QString() << int(KindNotCompared);
}

// Each kind is counted once; "not compared" entries keep the no-match status
// and icon, and move to "no match" or "match" once a reference comes.
void TestFileListFilter::kindsAndCounts() {
    QFETCH(QString, digest);
    QFETCH(QString, reference);
    QFETCH(int, kind);
    FileListModel files(PathSyntax::Posix);
    QSignalSpy counted(&files, &FileListModel::statusCountsChanged);
    files.UpdateFileEntry("/other"_ba, DigestB, DigestB, Md5Kind);
    const QModelIndex entry = files.UpdateFileEntry("/f"_ba, digest, reference, Md5Kind);
    QCOMPARE(files.kindOf(entry.row()), kind);
    for (int k = 0; k < KindCount; ++k)
        QCOMPARE(files.kindCount(k), int(k == kind) + int(k == KindMatch));
    if (kind == KindNotCompared) {
        QCOMPARE(entry.data(FileListModel::StatusRole).toInt(), int(StatusNoMatch));
        QVERIFY(entry.siblingAtColumn(FileListModel::ColumnMD5)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(u"No reference to compare with"_s));
        // A reference from the pane: compared now, though the status stays.
        counted.clear();
        files.UpdateFileEntry("/f"_ba, digest, DigestB, Md5Kind);
        QCOMPARE(files.kindOf(entry.row()), int(KindNoMatch));
        QCOMPARE(files.kindCount(KindNotCompared), 0);
        QCOMPARE(files.kindCount(KindNoMatch), 1);
        QVERIFY(!counted.isEmpty());
        QCOMPARE(entry.siblingAtColumn(FileListModel::ColumnMD5).data(Qt::ToolTipRole), QVariant());
    }
    // The file cell's tooltip is the full path in any case.
    QVERIFY(entry.data(Qt::ToolTipRole).toString().startsWith(u"/f"_s));
    files.removeRows(entry.row(), 1);
    for (int k = 0; k < KindCount; ++k)
        QCOMPARE(files.kindCount(k), int(k == KindMatch));
}

void TestFileListFilter::hiddenRowsMapToNothing() {
    FileListModel files(PathSyntax::Posix);
    FileListFilter filter(&files);
    files.UpdateFileEntry("/a"_ba, DigestA, DigestA, Md5Kind);
    files.UpdateFileEntry("/b"_ba, DigestA, DigestB, Md5Kind);
    files.UpdateFileEntry("/c"_ba, DigestA, DigestA, Md5Kind);
    QSignalSpy changed(&filter, &FileListFilter::kindChanged);
    filter.setKind(KindMatch);
    filter.setKind(KindMatch);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(filter.rowCount(), 2);
    QCOMPARE(filter.mapFromSource(files.index(1, 0)), QModelIndex());
    QCOMPARE(filter.rowOfSource(1), -1);
    QCOMPARE(filter.sourceRow(1), 2);
    QCOMPARE(filter.sourceRow(2), -1);
    QCOMPARE(filter.index(2, 0), QModelIndex());
    filter.setKind(FileListFilter::AllKinds);
    QVERIFY(!filter.filtering());
    QCOMPARE(filter.rowOfSource(1), 1);
    QCOMPARE(changed.size(), 2);
}

// Results recorded within one turn of the event loop leave the view
// together, a run of neighbours as one removal; an entry that changed and
// changed back stays.
void TestFileListFilter::changesWithinATurn() {
    FileListModel files(PathSyntax::Posix);
    FileListFilter filter(&files);
    for (const QByteArray &path : {"/a"_ba, "/b"_ba, "/c"_ba, "/d"_ba, "/e"_ba})
        files.UpdateFileEntry(path, QString(), DigestA, Md5Kind);
    filter.setKind(KindPending);
    QSignalSpy removed(&filter, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&filter, &QAbstractItemModel::rowsInserted);
    files.UpdateFileEntry("/a"_ba, DigestA, QString(), Md5Kind);
    files.UpdateFileEntry("/b"_ba, DigestA, QString(), Md5Kind);
    files.UpdateFileEntry("/c"_ba, DigestA, QString(), Md5Kind);
    // Queued again before the turn ends.
    files.UpdateFileEntry("/a"_ba, QString(), QString(), Md5Kind);
    QCOMPARE(filter.rowCount(), 5);
    QTRY_COMPARE(filter.rowCount(), 3);
    QCOMPARE(shownRows(filter), (QList<int>{0, 3, 4}));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(inserted.size(), 0);
    // And in again, together.
    files.UpdateFileEntry("/c"_ba, QString(), QString(), Md5Kind);
    files.UpdateFileEntry("/b"_ba, QString(), QString(), Md5Kind);
    QTRY_COMPARE(filter.rowCount(), 5);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(shownRows(filter), (QList<int>{0, 1, 2, 3, 4}));
}

void TestFileListFilter::captionsStayWithoutRows() {
    FileListModel files(PathSyntax::Posix);
    FileListFilter filter(&files);
    filter.setKind(KindError);
    QCOMPARE(filter.rowCount(), 0);
    QCOMPARE(filter.headerData(FileListModel::ColumnCompare, Qt::Horizontal).toString(),
             u"Compare"_s);
}

void TestFileListFilter::countsText() {
    FileListModel files(PathSyntax::Posix);
    QCOMPARE(::countsText(files), u"No files"_s);
    QVERIFY(kindCounts(files).isEmpty());
    files.UpdateFileEntry("/a"_ba, DigestA, DigestA, Md5Kind);
    files.UpdateFileEntry("/b"_ba, DigestA, DigestB, Md5Kind);
    QCOMPARE(::countsText(files), u"0 pending, 1 match, 1 no match, 0 errors"_s);
    files.UpdateFileEntry("/c"_ba, DigestA, QString(), Md5Kind);
    files.UpdateFileEntry("/d"_ba, DigestB, QString(), Md5Kind);
    files.UpdateFileEntry("/e"_ba, u"error: gone"_s, QString(), Md5Kind);
    QCOMPARE(::countsText(files), u"0 pending, 1 match, 1 no match, 2 not compared, 1 error"_s);
    QList<int> kinds;
    for (const ShownCount &count : kindCounts(files))
        kinds.append(count.kind);
    QCOMPARE(kinds, (QList<int>{KindPending, KindMatch, KindNoMatch, KindNotCompared, KindError}));
}

QTEST_GUILESS_MAIN(TestFileListFilter)
#include "tst_filelistfilter.moc"

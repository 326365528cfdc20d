#include "model/filelistmodel.h"
#include "model/queuestatus.h"
#include "model/status.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QueueProgress)
Q_DECLARE_METATYPE(FileProgress)

namespace {

const QString Digest = u"0cc175b9c0f1b6a831c399e269772661"_s; // MD5 of "a", RFC 1321
const QString Other = u"92eb5ffee6ae2fec3ad71c777531578f"_s;  // MD5 of "b"

// Records a run's result in the list and tells the status about it, in the
// order the window does.
void finish(FileListModel &files, QueueStatus &status, const QByteArray &path,
            const QString &result, qint64 bytes) {
    files.UpdateFileEntry(path, result, QString(), Md5Kind);
    status.runFinished(path, bytes);
}

} // namespace

class TestQueueStatus : public QObject {
    Q_OBJECT
private slots:
    void counts();
    void summaryWording_data();
    void summaryWording();
    void summaryNamesKindsFound();
    void everyLineOfEveryList();
    void progressWording_data();
    void progressWording();
    void abbreviation_data();
    void abbreviation();
    void fileProgressWording_data();
    void fileProgressWording();
    void fileSpeed();
    void queueProgress();
    void estimateFromMeanSize();
    void speedOverRecentPast();
    void newQueueAfterIdle();
    void summaryOfImport();
    void summaryWithRemovedEntries();
    void entriesGoneOrListedAgain_data();
    void entriesGoneOrListedAgain();
    void emptyImportAndNextImport();
};

void TestQueueStatus::counts() {
    FileListModel files(PathSyntax::Posix);
    QCOMPARE(countsText(files), u"No files"_s);
    files.UpdateFileEntry("/d/a", QString(), Digest, Md5Kind);
    files.UpdateFileEntry("/d/b", QString(), Digest, Md5Kind);
    files.UpdateFileEntry("/d/c", QString(), QString(), Md5Kind);
    QCOMPARE(countsText(files), u"3 pending, 0 match, 0 no match, 0 errors"_s);
    files.UpdateFileEntry("/d/a", Digest, QString(), Md5Kind);
    files.UpdateFileEntry("/d/b", Other, QString(), Md5Kind);
    files.UpdateFileEntry("/d/c", u"error: gone"_s, QString(), Md5Kind);
    QCOMPARE(countsText(files), u"0 pending, 1 match, 1 no match, 1 error"_s);
    // Queued again, then removed.
    files.UpdateFileEntry("/d/a", QString(), QString(), Md5Kind);
    QCOMPARE(countsText(files), u"1 pending, 0 match, 1 no match, 1 error"_s);
    files.removeRows(files.rowOfPath("/d/c"), 1);
    QCOMPARE(countsText(files), u"1 pending, 0 match, 1 no match, 0 errors"_s);
    files.removeRows(0, files.count());
    QCOMPARE(countsText(files), u"No files"_s);
}

void TestQueueStatus::summaryWording_data() {
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("noMatch");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("notUnderstood");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("nameTooLong");
    QTest::addColumn<int>("afterNul");
    QTest::addColumn<QString>("text");
    const QStringList none;
    QTest::newRow("all kinds")
        << 198 << 2 << 1 << 3 << none << 0 << 0
        << u"list.md5sum: 198 match, 2 no match, 1 error; 3 lines not understood"_s;
    QTest::newRow("all well") << 5 << 0 << 0 << 0 << none << 0 << 0
                              << u"list.md5sum: 5 match, 0 no match, 0 errors"_s;
    QTest::newRow("one line not understood")
        << 0 << 1 << 2 << 1 << none << 0 << 0
        << u"list.md5sum: 0 match, 1 no match, 2 errors; 1 line not understood"_s;
    QTest::newRow("nothing understood")
        << 0 << 0 << 0 << 4 << none << 0 << 0
        << u"list.md5sum: 0 match, 0 no match, 0 errors; 4 lines not understood"_s;
    QTest::newRow("a kind not checked")
        << 1 << 0 << 0 << 2 << QStringList{u"SHA3-256"_s} << 0 << 0
        << u"list.md5sum: 1 match, 0 no match, 0 errors; 2 lines not understood (SHA3-256 is not checked)"_s;
    QTest::newRow("three kinds not checked")
        << 1 << 0 << 0 << 5 << QStringList{u"SHA3-256"_s, u"CRC32"_s, u"SM3"_s} << 0 << 0
        << u"list.md5sum: 1 match, 0 no match, 0 errors; 5 lines not understood (SHA3-256, CRC32 and SM3 are not checked)"_s;
    // Every match, and still not clean: some lines were never checked.
    QTest::newRow("names too long")
        << 2 << 0 << 0 << 0 << none << 2 << 0
        << u"list.md5sum: 2 match, 0 no match, 0 errors; 2 lines not checked: name too long"_s;
    QTest::newRow("one line after a NUL")
        << 2 << 0 << 0 << 0 << none << 0 << 1
        << u"list.md5sum: 2 match, 0 no match, 0 errors; 1 line not checked: after a NUL byte"_s;
    QTest::newRow("every kind of line left")
        << 1 << 0 << 0 << 1 << QStringList{u"CRC32"_s} << 1 << 3
        << u"list.md5sum: 1 match, 0 no match, 0 errors; 1 line not understood (CRC32 is not "
           u"checked); 1 line not checked: name too long; 3 lines not checked: after a NUL byte"_s;
}

void TestQueueStatus::summaryWording() {
    QFETCH(int, match);
    QFETCH(int, noMatch);
    QFETCH(int, errors);
    QFETCH(int, notUnderstood);
    QFETCH(QStringList, kinds);
    QFETCH(int, nameTooLong);
    QFETCH(int, afterNul);
    QFETCH(QString, text);
    QCOMPARE(summaryText({u"list.md5sum"_s, match, noMatch, errors, notUnderstood, kinds,
                          nameTooLong, afterNul}),
             text);
}

// Where a list's plain lines were of a length that several kinds have, the
// summary says which kind they were taken for, and how.
void TestQueueStatus::summaryNamesKindsFound() {
    ListSummary summary{u"checksums.txt"_s, 3, 0, 0};
    summary.kindsFound = {{u"BLAKE2b-512"_s, true}};
    QCOMPARE(summaryText(summary),
             u"checksums.txt: 3 match, 0 no match, 0 errors; BLAKE2b-512 by its digests"_s);
    summary = ListSummary{u"checksums.txt"_s, 0, 2, 1, 1};
    summary.kindsFound = {{u"SHA-512"_s, false}, {u"MD5"_s, true}};
    QCOMPARE(summaryText(summary),
             u"checksums.txt: 0 match, 2 no match, 1 error; 1 line not understood; SHA-512 by "
             u"its digests' length, which no file gave in another kind; MD5 by its digests"_s);
}

void TestQueueStatus::progressWording_data() {
    QTest::addColumn<QueueProgress>("progress");
    QTest::addColumn<QString>("text");
    const qint64 MiB = 1 << 20;
    QTest::newRow("exact") << QueueProgress{2, 3, 3 * MiB / 2, 6 * MiB, false, 2.0 * MiB, 3}
                           << u"file 2 of 3, 1.5 MiB of 6.0 MiB, 2.0 MiB/s, 3 s left"_s;
    QTest::newRow("estimate") << QueueProgress{1, 10, 512, 10 * MiB, true, 0, -1}
                              << u"file 1 of 10, 512 bytes of about 10.0 MiB"_s;
    QTest::newRow("sizes unknown")
        << QueueProgress{1, 4, 0, -1, true, 0, -1} << u"file 1 of 4, 0 bytes done"_s;
    QTest::newRow("minutes")
        << QueueProgress{7, 9, MiB, 100 * MiB, true, 0.5 * MiB, 198}
        << u"file 7 of 9, 1.0 MiB of about 100.0 MiB, 512.0 KiB/s, 3 min 18 s left"_s;
    QTest::newRow("hours") << QueueProgress{1, 1, 0, qint64(20) << 30, false, 1.0 * MiB, 20480}
                           << u"file 1 of 1, 0 bytes of 20.0 GiB, 1.0 MiB/s, 5 h 41 min left"_s;
}

void TestQueueStatus::abbreviation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("available"); // characters
    QTest::addColumn<QString>("shown");
    const QString progress = u"file 3 of 10, 1.5 MiB of 6.0 MiB, 12.3 MiB/s, 1 s left"_s;
    QTest::newRow("fits") << progress << 60 << progress;
    QTest::newRow("last clause goes")
        << progress << 50 << u"file 3 of 10, 1.5 MiB of 6.0 MiB, 12.3 MiB/s\u2026"_s;
    QTest::newRow("two clauses go")
        << progress << 40 << u"file 3 of 10, 1.5 MiB of 6.0 MiB\u2026"_s;
    QTest::newRow("words of the first clause") << progress << 10 << u"file 3 of\u2026"_s;
    QTest::newRow("a summary keeps its counts")
        << u"l.md5: 1 match, 0 no match, 1 error; 3 lines not understood"_s << 40
        << u"l.md5: 1 match, 0 no match, 1 error\u2026"_s;
    QTest::newRow("one long word") << QString(40, u'x') << 10 << u"\u2026"_s;
}

// Shortened texts lose whole clauses, then whole words, never half a word.
void TestQueueStatus::abbreviation() {
    QFETCH(QString, text);
    QFETCH(int, available);
    QFETCH(QString, shown);
    QCOMPARE(abbreviatedText(text, available, [](const QString &t) { return int(t.size()); }),
             shown);
}

void TestQueueStatus::fileProgressWording_data() {
    QTest::addColumn<FileProgress>("progress");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("speed");
    const qint64 MiB = 1 << 20;
    QTest::newRow("not measured yet")
        << FileProgress{0, 2048 * MiB, 0, -1} << u"0 % \u2013 0 bytes of 2.0 GiB"_s << QString();
    QTest::newRow("half way") << FileProgress{1126 * MiB, 2150 * MiB, 325.6 * MiB, 3}
                              << u"52 % \u2013 1.1 GiB of 2.1 GiB"_s << u"325.6 MiB/s, 3 s left"_s;
    // Rounded down: 100 % is said only of a file read to its end.
    QTest::newRow("almost") << FileProgress{999, 1000, 1000, 0}
                            << u"99 % \u2013 999 bytes of 1000 bytes"_s
                            << u"1000 bytes/s, 0 s left"_s;
    QTest::newRow("done") << FileProgress{1000, 1000, 1000, 0}
                          << u"100 % \u2013 1000 bytes of 1000 bytes"_s
                          << u"1000 bytes/s, 0 s left"_s;
    QTest::newRow("empty file") << FileProgress{0, 0, 0, -1} << u"0 % \u2013 0 bytes of 0 bytes"_s
                                << QString();
}

void TestQueueStatus::fileProgressWording() {
    QFETCH(FileProgress, progress);
    QFETCH(QString, figures);
    QFETCH(QString, speed);
    QCOMPARE(fileProgressText(progress), figures);
    QCOMPARE(fileSpeedText(progress), speed);
}

// The speed is what the recent past read; the time left follows from it.
void TestQueueStatus::fileSpeed() {
    const qint64 MiB = 1 << 20;
    SpeedMeter meter;
    meter.start(1000);
    // Too soon to tell.
    FileProgress p = meter.sample(MiB, 100 * MiB, 1100);
    QCOMPARE(p.bytesPerSecond, 0.0);
    QCOMPARE(p.secondsLeft, qint64(-1));
    p = meter.sample(10 * MiB, 100 * MiB, 2000);
    QCOMPARE(p.bytesPerSecond, 10.0 * MiB);
    QCOMPARE(p.secondsLeft, qint64(9));
    // The disk slows down: seconds later only the slow part counts.
    for (qint64 t = 3000; t <= 9000; t += 1000)
        p = meter.sample(10 * MiB + (t - 2000) / 1000 * MiB, 100 * MiB, t);
    QCOMPARE(p.bytesPerSecond, 1.0 * MiB);
    QCOMPARE(p.secondsLeft, qint64(83));
}

void TestQueueStatus::progressWording() {
    QFETCH(QueueProgress, progress);
    QFETCH(QString, text);
    QCOMPARE(progressText(progress), text);
}

// The queue as a whole: done runs, the one in progress and the pending
// entries, whether the file being hashed has an entry or not.
void TestQueueStatus::queueProgress() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    QCOMPARE(status.progress(0, -1, 0).files, 0); // idle
    for (const char *path : {"/d/a", "/d/b", "/d/c"})
        files.UpdateFileEntry(path, QString(), QString(), Md5Kind);

    status.runStarted("/d/a", 0);
    QueueProgress p = status.progress(0, -1, 0);
    QCOMPARE(p.file, 1);
    QCOMPARE(p.files, 3);
    QCOMPARE(p.bytesTotal, -1); // nothing tells any size yet
    // The file in progress says nothing about the others.
    p = status.progress(100, 1000, 10);
    QCOMPARE(p.bytesDone, 100);
    QCOMPARE(p.bytesTotal, -1);
    QVERIFY(p.totalEstimated);

    finish(files, status, "/d/a", Digest, 1000);
    status.runStarted("/d/b", 20);
    p = status.progress(0, 3000, 30);
    QCOMPARE(p.file, 2);
    QCOMPARE(p.files, 3);
    QCOMPARE(p.bytesTotal, 1000 + 3000 + 1000);
    QVERIFY(p.totalEstimated);

    // A file added meanwhile joins the queue; one removed leaves it.
    files.UpdateFileEntry("/d/e", QString(), QString(), Md5Kind);
    QCOMPARE(status.progress(0, 3000, 40).files, 4);
    files.removeRows(files.rowOfPath("/d/e"), 1);
    files.removeRows(files.rowOfPath("/d/b"), 1); // the file in progress
    QCOMPARE(status.progress(0, 3000, 50).files, 3);

    finish(files, status, "/d/b", Other, 3000);
    status.runStarted("/d/c", 60);
    p = status.progress(500, 500, 70);
    QCOMPARE(p.file, 3);
    QCOMPARE(p.files, 3);
    QCOMPARE(p.bytesDone, 4500);
    QCOMPARE(p.bytesTotal, 4500);
    QVERIFY(!p.totalEstimated);
}

void TestQueueStatus::estimateFromMeanSize() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    for (const char *path : {"/d/a", "/d/b", "/d/c", "/d/d"})
        files.UpdateFileEntry(path, QString(), QString(), Md5Kind);
    status.runStarted("/d/a", 0);
    finish(files, status, "/d/a", Digest, 100);
    status.runStarted("/d/b", 0);
    finish(files, status, "/d/b", Digest, 300);
    status.runStarted("/d/c", 0);
    // Size of the file in progress not known yet: it and the last one are
    // taken at the mean of 200.
    QueueProgress p = status.progress(0, -1, 0);
    QCOMPARE(p.bytesTotal, 100 + 300 + 200 + 200);
    QVERIFY(p.totalEstimated);
    p = status.progress(0, 1000, 0);
    QCOMPARE(p.bytesTotal, 100 + 300 + 1000 + 200);
}

void TestQueueStatus::speedOverRecentPast() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    constexpr qint64 Size = 1000000;
    files.UpdateFileEntry("/d/a", QString(), QString(), Md5Kind);
    status.runStarted("/d/a", 1000);
    // Too soon to tell.
    QueueProgress p = status.progress(1000, Size, 1100);
    QCOMPARE(p.bytesPerSecond, 0.0);
    QCOMPARE(p.secondsLeft, -1);
    // 10,000 bytes a second for four seconds...
    for (qint64 t = 1250; t <= 5000; t += 250)
        p = status.progress((t - 1000) * 10, Size, t);
    QCOMPARE(p.bytesPerSecond, 10000.0);
    QCOMPARE(p.secondsLeft, 96);
    // ...then 40,000: three seconds on, only the new rate counts.
    for (qint64 t = 5250; t <= 8000; t += 250)
        p = status.progress(40000 + (t - 5000) * 40, Size, t);
    QCOMPARE(p.bytesDone, 160000);
    QCOMPARE(p.bytesPerSecond, 40000.0);
    QCOMPARE(p.secondsLeft, 21);
}

void TestQueueStatus::newQueueAfterIdle() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    files.UpdateFileEntry("/d/a", QString(), QString(), Md5Kind);
    status.runStarted("/d/a", 0);
    finish(files, status, "/d/a", Digest, 100);
    status.queueEnded();
    QVERIFY(!status.queueRunning());
    files.UpdateFileEntry("/d/b", QString(), QString(), Md5Kind);
    status.runStarted("/d/b", 5000);
    QVERIFY(status.queueRunning());
    const QueueProgress p = status.progress(10, 20, 5000);
    QCOMPARE(p.file, 1);
    QCOMPARE(p.files, 1);
    QCOMPARE(p.bytesDone, 10);
    QCOMPARE(p.bytesTotal, 20);
}

void TestQueueStatus::summaryOfImport() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    QSignalSpy changed(&status, &QueueStatus::summaryChanged);
    const QList<QByteArray> paths{"/d/a", "/d/b", "/d/missing", "/d/\xff"};
    for (const QByteArray &path : paths)
        files.UpdateFileEntry(path, QString(), Digest, Md5Kind);
    status.listImported("/lists/sums.md5sum", paths, 3);
    QVERIFY(!status.summaryReady());
    QCOMPARE(status.summary(), QString());

    status.runStarted("/d/\xff", 0);
    finish(files, status, "/d/\xff", Digest, 1);
    status.runStarted("/d/a", 0);
    finish(files, status, "/d/a", Digest, 1);
    status.runStarted("/d/b", 0);
    finish(files, status, "/d/b", Other, 1);
    // A run of a file that is not on the list does not count.
    finish(files, status, "/d/other", Digest, 1);
    QVERIFY(!status.summaryReady());
    status.runStarted("/d/missing", 0);
    // Scripts that drive the program read the outcome from the log, in English.
    QLoggingCategory::setFilterRules(u"kelvr8.lists.info=true"_s);
    QTest::ignoreMessage(QtInfoMsg,
                         "verified sums.md5sum: 2 match, 1 no match, 1 errors, 3 not understood");
    finish(files, status, "/d/missing", u"error: Cannot open file"_s, 0);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(status.summaryReady());
    QCOMPARE(status.summary(),
             u"sums.md5sum: 2 match, 1 no match, 1 error; 3 lines not understood"_s);
    QCOMPARE(changed.size(), 2); // cleared, then shown

    // It stays while other runs come and go.
    finish(files, status, "/d/a", Other, 1);
    status.queueEnded();
    QCOMPARE(status.summary(),
             u"sums.md5sum: 2 match, 1 no match, 1 error; 3 lines not understood"_s);
}

// Each line counts on its own against the digest its file's run gave, and
// each list keeps its summary while a later one runs: a file named by two
// lines of one list and again by a second list is judged three times.
void TestQueueStatus::everyLineOfEveryList() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    const QByteArray good = Digest.toLatin1(), bad(32, '0');
    files.UpdateFileEntry("/d/a", QString(), Digest, Md5Kind);
    files.UpdateFileEntry("/d/b", QString(), Digest, Md5Kind);
    status.listImported(
        "/l/one.md5", {"/d/a", "/d/a", "/d/b"}, 0, {}, 0, 0, false, {},
        {{"/d/a", bad, Md5Kind}, {"/d/a", good.toUpper(), Md5Kind}, {"/d/b", good, Md5Kind}});
    status.listImported("/l/two.md5", {"/d/a"}, 0, {}, 0, 0, false, {}, {{"/d/a", good, Md5Kind}});
    finish(files, status, "/d/a", Digest, 1);
    QCOMPARE(status.summary(), u"two.md5: 1 match, 0 no match, 0 errors"_s);
    QCOMPARE(status.summaries(), QStringList{u"two.md5: 1 match, 0 no match, 0 errors"_s});
    finish(files, status, "/d/b", u"error: gone"_s, 1);
    QCOMPARE(status.summaries(), (QStringList{u"two.md5: 1 match, 0 no match, 0 errors"_s,
                                              u"one.md5: 1 match, 1 no match, 1 error"_s}));
    // The last list's summary stays the one shown.
    QCOMPARE(status.summary(), u"two.md5: 1 match, 0 no match, 0 errors"_s);
}

void TestQueueStatus::summaryWithRemovedEntries() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    const QList<QByteArray> paths{"/d/a", "/d/b", "/d/c"};
    for (const QByteArray &path : paths)
        files.UpdateFileEntry(path, QString(), Digest, Md5Kind);
    status.listImported("/l/x.md5", paths, 0);
    status.runStarted("/d/c", 0);
    finish(files, status, "/d/c", Digest, 1);
    // Removed before their turn: the queue ends without them.
    files.removeRows(0, 2);
    QVERIFY(!status.summaryReady());
    status.queueEnded();
    QCOMPARE(status.summary(), u"x.md5: 1 match, 0 no match, 0 errors"_s);
}

// A line follows its file's entry; once the entry goes, the path: a run of
// it that ends anyway, or of the entry listed anew, judges the line. The
// import's orders and the paths alone give the same.
enum GoneStep { RemovedRunEnds, ListedAgain, DoneBeforeImport, GoneBeforeImport };

void TestQueueStatus::entriesGoneOrListedAgain_data() {
    QTest::addColumn<bool>("withOrders");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("summary");
    for (const bool withOrders : {false, true}) {
        const char *how = withOrders ? "orders" : "paths";
        QTest::addRow("%s: removed, its run ends", how)
            << withOrders << int(RemovedRunEnds) << u"x.md5: 1 match, 0 no match, 1 error"_s;
        QTest::addRow("%s: removed, listed again", how)
            << withOrders << int(ListedAgain) << u"x.md5: 1 match, 1 no match, 0 errors"_s;
        QTest::addRow("%s: result in before the list's end", how)
            << withOrders << int(DoneBeforeImport) << u"x.md5: 1 match, 1 no match, 0 errors"_s;
        QTest::addRow("%s: gone and listed again before the list's end", how)
            << withOrders << int(GoneBeforeImport) << u"x.md5: 2 match, 0 no match, 0 errors"_s;
    }
}

void TestQueueStatus::entriesGoneOrListedAgain() {
    QFETCH(bool, withOrders);
    QFETCH(int, step);
    QFETCH(QString, summary);
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    const QList<QByteArray> paths{"/d/a", "/d/b"};
    QList<std::uint64_t> orders;
    for (const QByteArray &path : paths) {
        files.UpdateFileEntry(path, QString(), Digest, Md5Kind);
        orders.append(files.lastUpdated()->order());
    }
    if (step == DoneBeforeImport) // the first queue's run of /d/a ends while the list comes in
        files.UpdateFileEntry("/d/a", Other, QString(), Md5Kind);
    if (step == GoneBeforeImport) {
        files.removeRows(files.rowOfPath("/d/a"), 1);
        files.UpdateFileEntry("/d/a", Digest, Digest, Md5Kind);
    }
    status.listImported("/l/x.md5", paths, 0, {}, 0, 0, false, {}, {},
                        withOrders ? orders : QList<std::uint64_t>());
    if (step == RemovedRunEnds) {
        files.removeRows(files.rowOfPath("/d/a"), 1);
        status.runFinished("/d/a", 0);
    } else if (step == ListedAgain) {
        files.removeRows(files.rowOfPath("/d/a"), 1);
        files.UpdateFileEntry("/d/a", QString(), Digest, Md5Kind);
        finish(files, status, "/d/a", Other, 1);
    }
    QVERIFY(!status.summaryReady());
    finish(files, status, "/d/b", Digest, 1);
    QVERIFY(status.summaryReady());
    QCOMPARE(status.summary(), summary);
}

void TestQueueStatus::emptyImportAndNextImport() {
    FileListModel files(PathSyntax::Posix);
    QueueStatus status(&files);
    // As md5sum -c fails them: a list that names nothing to check is no
    // clean list, and its summary has no counts that look like one.
    status.listImported("/l/junk.md5sum", {}, 2);
    QCOMPARE(status.summary(), u"junk.md5sum: no checksum lines found; 2 lines not understood"_s);
    status.listImported("/l/empty.md5sum", {}, 0);
    QCOMPARE(status.summary(), u"empty.md5sum: no checksum lines found"_s);
    // A list whose lines were all left unchecked says so, though nothing ran.
    status.listImported("/l/cut.md5sum", {}, 0, {}, 1, 4);
    QCOMPARE(status.summary(), u"cut.md5sum: no checksum lines found; 1 line not checked: "
                               u"name too long; 4 lines not checked: after a NUL byte"_s);
    // Memory ran out while it was read: never reported as clean.
    status.listImported("/l/big.md5sum", {}, 0, {}, 0, 0, true);
    QCOMPARE(status.summary(),
             u"big.md5sum: 0 match, 0 no match, 0 errors; not read whole: out of memory"_s);
    files.UpdateFileEntry("/d/a", QString(), Digest, Md5Kind);
    status.listImported("/l/next.md5sum", {"/d/a"}, 0);
    QCOMPARE(status.summary(), QString());
    finish(files, status, "/d/a", Digest, 1);
    QCOMPARE(status.summary(), u"next.md5sum: 1 match, 0 no match, 0 errors"_s);
}

QTEST_GUILESS_MAIN(TestQueueStatus)
#include "tst_queuestatus.moc"

#include "session/session.h"

#include "model/filelistmodel.h"
#include "model/status.h"
#include "testutil.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The session without a window: lists come in one after the other, a list
// that cannot be read is told and the next goes on, and every result lands
// in its entry as the queue ends.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void listsInOrderAndResultsJudged();
    void unreadableListTellsAndGoesOn();
    void stopImportsKeepsWhatCameIn();
    void hashingStartsWithFirstPiece_data();
    void hashingStartsWithFirstPiece();

private:
    static bool idle(const Session &session) {
        return !session.importing() && !session.queue()->busy();
    }
};

void TestSession::listsInOrderAndResultsJudged() {
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString a = folder.filePath(u"a.txt"_s), b = folder.filePath(u"b.txt"_s),
                  c = folder.filePath(u"c.txt"_s);
    QVERIFY(writeFile(a, "alpha"_ba) && writeFile(b, "beta"_ba) && writeFile(c, "gamma"_ba));
    const QString wrong(32, u'0');
    // b is wrong in the first list and named again, right, in the second.
    QVERIFY(writeFile(folder.filePath(u"one.md5"_s),
                      (md5sumOf(a) + u"  a.txt\n"_s + wrong + u"  b.txt\n"_s).toUtf8()));
    QVERIFY(writeFile(
        folder.filePath(u"two.md5"_s),
        (md5sumOf(c).toUpper() + u"  c.txt\n"_s + md5sumOf(b) + u"  b.txt\n"_s).toUtf8()));

    Session session(PathSyntax::Posix);
    QSignalSpy imported(&session, &Session::listImported);
    QSignalSpy finished(&session, &Session::importsFinished);
    QList<qsizetype> countsAtStep;
    session.importChecksumList(QFile::encodeName(folder.filePath(u"one.md5"_s)));
    session.whenImported([&] { countsAtStep.append(session.files()->count()); });
    session.importChecksumList(QFile::encodeName(folder.filePath(u"two.md5"_s)));
    QVERIFY(session.importing());
    QTRY_VERIFY_WITH_TIMEOUT(idle(session), 30000);

    // The step ran between the two lists.
    QCOMPARE(countsAtStep, QList<qsizetype>{2});
    QCOMPARE(imported.count(), 2);
    QCOMPARE(imported.at(0).at(1).value<QList<QByteArray>>(),
             (QList<QByteArray>{QFile::encodeName(a), QFile::encodeName(b)}));
    QCOMPARE(finished.count(), 1);
    const FileListModel &files = *session.files();
    QCOMPARE(files.count(), 3);
    QCOMPARE(files.entry(0).path(), QFile::encodeName(a));
    QCOMPARE(files.entry(2).path(), QFile::encodeName(c));
    QCOMPARE(files.entry(0).status(), int(StatusMatch));
    // The later list's line passes b, the first list's fails it: the entry
    // shows the failure, against that line's digest, as md5sum -c one.md5
    // two.md5 reports it.
    QCOMPARE(files.entry(1).status(), int(StatusNoMatch));
    QCOMPARE(files.entry(1).digestText(), md5sumOf(b));
    QCOMPARE(files.entry(1).reference(), wrong);
    QCOMPARE(files.entry(2).status(), int(StatusMatch));
    QCOMPARE(files.entry(2).digestText(), md5sumOf(c));
    QCOMPARE(session.lastListReport().accepted, 2);
}

void TestSession::unreadableListTellsAndGoesOn() {
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString a = folder.filePath(u"a.txt"_s);
    QVERIFY(writeFile(a, "alpha"_ba));
    QVERIFY(writeFile(folder.filePath(u"good.md5"_s), (md5sumOf(a) + u"  a.txt\n"_s).toUtf8()));

    Session session(PathSyntax::Posix);
    QStringList failures;
    QSignalSpy imported(&session, &Session::listImported);
    qsizetype importedAtFailure = -1;
    connect(&session, &Session::importFailed, this, [&](const QString &message) {
        failures.append(message);
        // The next list waits until the failure has been shown.
        importedAtFailure = imported.count();
    });
    session.importChecksumList(QFile::encodeName(folder.filePath(u"missing.md5"_s)));
    session.importChecksumList(QFile::encodeName(folder.filePath(u"good.md5"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(idle(session), 30000);

    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(u"missing.md5"_s), qPrintable(failures.first()));
    QCOMPARE(importedAtFailure, 0);
    QCOMPARE(imported.count(), 1);
    QCOMPARE(session.files()->count(), 1);
    QCOMPARE(session.files()->entry(0).status(), int(StatusMatch));
}

void TestSession::stopImportsKeepsWhatCameIn() {
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString a = folder.filePath(u"a.txt"_s);
    QVERIFY(writeFile(a, "alpha"_ba));
    QVERIFY(writeFile(folder.filePath(u"one.md5"_s), (md5sumOf(a) + u"  a.txt\n"_s).toUtf8()));

    Session session(PathSyntax::Posix);
    QSignalSpy imported(&session, &Session::listImported);
    QSignalSpy finished(&session, &Session::importsFinished);
    bool stepRan = false;
    session.importChecksumList(QFile::encodeName(folder.filePath(u"one.md5"_s)));
    session.whenImported([&] { stepRan = true; });
    session.stopImports();
    QVERIFY(!session.importing());
    QCOMPARE(finished.count(), 1);
    // Nothing of the dropped list or its step comes afterwards.
    QTest::qWait(200);
    QVERIFY(!stepRan);
    QCOMPARE(imported.count(), 0);
    // The session goes on with the next list.
    session.importChecksumList(QFile::encodeName(folder.filePath(u"one.md5"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(idle(session), 30000);
    QCOMPARE(imported.count(), 1);
    QCOMPARE(session.files()->entry(0).status(), int(StatusMatch));
}

// A list of more than one piece: its files are read from the first piece on,
// while the rest still comes in, and yet the runs keep their order (the last
// line's file first, then the others from the top) and every entry ends with
// the digest of its file. Stopping the import drops what was read ahead.
void TestSession::hashingStartsWithFirstPiece_data() {
    QTest::addColumn<bool>("stopAfterFirstPiece");
    QTest::newRow("imported whole") << false;
    QTest::newRow("stopped after the first piece") << true;
}

void TestSession::hashingStartsWithFirstPiece() {
    QFETCH(bool, stopAfterFirstPiece);
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const int files = int(ChecksumListImport::PieceLines) + 200;
    QByteArray list;
    QList<QByteArray> paths;
    for (int i = 0; i < files; ++i) {
        const QByteArray content = QByteArray("file ") + QByteArray::number(i);
        const QString name = u"f%1.txt"_s.arg(i);
        QVERIFY(writeFile(folder.filePath(name), content));
        paths.append(QFile::encodeName(folder.filePath(name)));
        list += QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
        list += "  " + name.toUtf8() + '\n';
    }
    QVERIFY(writeFile(folder.filePath(u"many.md5"_s), list));

    Session session(PathSyntax::Posix);
    WindowQueue &queue = *session.queue();
    QList<QByteArray> started;
    connect(&queue, &WindowQueue::runStarted, this,
            [&](const QByteArray &path) { started.append(path); });
    int pieces = 0;
    qsizetype aheadAtSecondPiece = -1;
    bool busyDuringImport = false;
    connect(session.files(), &QAbstractItemModel::rowsInserted, this, [&] {
        ++pieces;
        busyDuringImport = busyDuringImport || queue.busy();
        if (pieces == 1 && stopAfterFirstPiece) {
            QMetaObject::invokeMethod(
                this, [&] { session.stopImports(); }, Qt::QueuedConnection);
        }
        if (pieces == 2)
            aheadAtSecondPiece = qsizetype(queue.runQueue().handedAhead().size());
    });
    session.importChecksumList(QFile::encodeName(folder.filePath(u"many.md5"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(!session.importing(), 30000);

    if (stopAfterFirstPiece) {
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runQueue().prefetching(), 5000);
        QVERIFY(queue.runQueue().handedAhead().empty());
        QTest::qWait(100);
        QVERIFY(started.isEmpty());
        QVERIFY(!queue.busy());
        const FileListModel &model = *session.files();
        QVERIFY(model.count() > 0);
        QCOMPARE(model.statusCount(StatusPending), model.count());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(idle(session), 60000);
    QVERIFY(pieces >= 2);
    QVERIFY(!busyDuringImport);
    // Files of the first piece were with the hashing thread before the
    // second piece came.
    QVERIFY(aheadAtSecondPiece > 0);
    QCOMPARE(started.size(), files);
    QCOMPARE(started.at(0), paths.last());
    QCOMPARE(started.at(1), paths.at(0));
    QCOMPARE(started.last(), paths.at(files - 2));
    const FileListModel &model = *session.files();
    QCOMPARE(model.statusCount(StatusMatch), files);
    for (const int row : {0, files / 2, files - 1})
        QCOMPARE(model.entry(row).digestText(),
                 QString::fromLatin1(QCryptographicHash::hash(
                                         QByteArray(QByteArray("file ") + QByteArray::number(row)),
                                         QCryptographicHash::Md5)
                                         .toHex()));
    QVERIFY(!queue.runQueue().prefetching());
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"

// The cache of existing files answers as stat(2) does, from one reading of
// each folder asked about often.
#include "lists/checksumlist.h"
#include "lists/existingfiles.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestExistingFiles : public QObject {
    Q_OBJECT

private slots:
    void answersAsStat_data();
    void answersAsStat();
    void readFolderNeedsNoStat();
    void hugeFolderFallsBackToStat();
};

void TestExistingFiles::answersAsStat_data() {
    QTest::addColumn<int>("warmUp"); // names asked about in the folder first
    QTest::newRow("before the folder is read") << 0;
    QTest::newRow("from the folder's reading") << 2 * ExistingFileCache::ReadAfter;
}

// Every kind of name, relative and absolute, gets isExistingFile()'s answer.
void TestExistingFiles::answersAsStat() {
    QFETCH(int, warmUp);
    TemporaryFolder root;
    QVERIFY(root.isValid());
    const QString dir = root.path();
    QVERIFY(writeFile(dir + u"/file.bin"_s, "x"));
    QVERIFY(writeFile(dir + u"/sub/inner.bin"_s, "x"));
    QVERIFY(QFile::link(dir + u"/file.bin"_s, dir + u"/to-file"_s));
    QVERIFY(QFile::link(dir + u"/sub"_s, dir + u"/to-folder"_s));
    QVERIFY(QFile::link(dir + u"/nowhere"_s, dir + u"/dangling"_s));
    QCOMPARE(::mkfifo(QFile::encodeName(dir + u"/fifo"_s).constData(), 0600), 0);
    QVERIFY(writeFile(QFile::encodeName(dir) + "/caf\xe9.bin", "x"));

    const QByteArray base = QFile::encodeName(dir);
    const QList<QByteArray> names{"file.bin",  "sub",       "sub/inner.bin",
                                  "to-file",   "to-folder", "dangling",
                                  "fifo",      "missing",   "caf\xe9.bin",
                                  "file.bin/", "sub/..",    "sub/../file.bin",
                                  "FILE.BIN",  "file.bin ", QByteArray("file.bin\0x", 10)};
    ExistingFileCache cache(1 << 20);
    CurrentFolder current(dir);
    for (int i = 0; i < warmUp; ++i) {
        QVERIFY(!cache(base + "/warm-" + QByteArray::number(i)));
        QVERIFY(!cache("warm-" + QByteArray::number(i)));
    }
    for (const QByteArray &name : names) {
        QCOMPARE(cache(name), isExistingFile(name));
        QCOMPARE(cache(base + '/' + name), isExistingFile(base + '/' + name));
    }
    QVERIFY(cache(base + "/to-file"));
    QVERIFY(!cache(base + "/to-folder"));
    QVERIFY(!cache(QByteArray()));
}

// Once a folder is read, names in it cost no system call, except links.
void TestExistingFiles::readFolderNeedsNoStat() {
    TemporaryFolder root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    for (int i = 0; i < 50; ++i)
        QVERIFY(writeFile(base + "f" + QByteArray::number(i), "x"));
    ExistingFileCache cache(1 << 20);
    for (int i = 0; i < 50; ++i) {
        QVERIFY(cache(base + "f" + QByteArray::number(i)));
        QVERIFY(!cache(base + "g" + QByteArray::number(i)));
    }
    QCOMPARE(cache.statCalls(), ExistingFileCache::ReadAfter - 1);

    // A folder that is not there, or a file taken for one: nothing in it.
    for (const QByteArray &folder : QByteArrayList{base + "none/", base + "f0/", "none/"}) {
        ExistingFileCache fresh(1 << 20);
        for (int i = 0; i < 50; ++i)
            QVERIFY(!fresh(folder + "f" + QByteArray::number(i)));
        QCOMPARE(fresh.statCalls(), ExistingFileCache::ReadAfter - 1);
    }
}

// A folder larger than the budget is not held: names are stat'ed instead,
// with the same answers.
void TestExistingFiles::hugeFolderFallsBackToStat() {
    TemporaryFolder root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    for (int i = 0; i < 40; ++i)
        QVERIFY(writeFile(base + "f" + QByteArray::number(i), "x"));
    ExistingFileCache cache(20);
    for (int i = 0; i < 40; ++i) {
        QVERIFY(cache(base + "f" + QByteArray::number(i)));
        QVERIFY(!cache(base + "g" + QByteArray::number(i)));
    }
    QCOMPARE(cache.statCalls(), 80);
}

QTEST_GUILESS_MAIN(TestExistingFiles)
#include "tst_existingfiles.moc"

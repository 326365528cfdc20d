/*
 * Checks how dropped items become actions: bytes of a file URL turn into a local path, names are
 * told apart as checksum lists or plain files, and DropWalker expands paths into files to queue
 * and lists to verify. One tree of awkward names, links and a pipe is built before the tests and
 * then only read, so they share it without depending on each other's order. Expected results for
 * whole trees come from findFiles, and those for single cases are written out by hand. No window
 * is involved; the walker is called directly.
 */
#include "desktop/droplist.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Creates one level only and fails if the folder already exists, so a parent has to be made before
// its children.
bool makeFolder(const QByteArray &path) {
    return ::mkdir(path.constData(), 0755) == 0;
}

// Builds the expected actions for plain files, in the order given. A list dropped by itself gives
// VerifyList instead, so such expectations are written out by hand.
QList<DropAction> queued(const QList<QByteArray> &paths) {
    QList<DropAction> actions;
    for (const QByteArray &path : paths)
        actions.append({DropAction::QueueFile, path});
    return actions;
}

// Walks without a stated limit and returns what was collected. The limit test uses this as its
// reference for an uninterrupted walk.
QList<DropAction> walkAll(const QList<QByteArray> &items) {
    DropWalker walker(items);
    walker.walk();
    return walker.actions();
}

} // namespace

class TestDropList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listNames_data();
    void listNames();
    void urlBytes_data();
    void urlBytes();
    void folderInPathOrder();
    void linksAndSpecialFiles();
    void itemsKeepDropOrder();
    void nothingToTake_data();
    void nothingToTake();
    void limitStopsAndResumes_data();
    void limitStopsAndResumes();

private:
    TemporaryFolder m_dir;
    // Ends in "/", so names are appended to it directly.
    QByteArray m_root;
    // Has no trailing "/", so everything appended to it starts with one.
    QByteArray m_tree; // a tree with links, a loop and names in awkward orders
};

void TestDropList::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_root = QFile::encodeName(m_dir.path()) + '/';
    m_tree = m_root + "tree";
    QVERIFY(makeFolder(m_tree));
    // "b/" sorts after "b.txt" and "b-c/" before both, as whole paths do.
    for (const char *folder : {"/b", "/b/deep", "/b-c", "/empty", "/.hidden"})
        QVERIFY(makeFolder(m_tree + folder));
    // Each \x escape ends at the first character that is not a hex digit, here "t" or ".". A
    // letter from a to f in that place would be read as part of the escape. The two accented names
    // differ in bytes: one is Latin-1, the other UTF-8.
    for (const char *file : {"/a", "/b.txt", "/B", "/b/x", "/b/deep/y", "/b-c/z", "/.hidden/h",
                             "/list.md5", "/\xe9t\xe9.txt", "/\xc3\xa9t\xc3\xa9.txt"})
        QVERIFY(writeFile(m_tree + file, "x"));
    // A loop back to the top, a link to a folder elsewhere, a link to a file.
    QVERIFY(::symlink(m_tree.constData(), QByteArray(m_tree + "/b/deep/loop").constData()) == 0);
    QVERIFY(::symlink("../b-c", QByteArray(m_tree + "/b/up").constData()) == 0);
    QVERIFY(::symlink("b.txt", QByteArray(m_tree + "/link-to-file").constData()) == 0);
    // Nothing named "missing" may ever be created in the tree: this link has to dangle, and
    // another test drops that path as an absent item.
    QVERIFY(::symlink("missing", QByteArray(m_tree + "/dangling").constData()) == 0);
    QVERIFY(::mkfifo(QByteArray(m_tree + "/pipe").constData(), 0644) == 0);
}

// Qt cannot name a file whose name is not UTF-8, so it could not remove it.
void TestDropList::cleanupTestCase() {
    ::unlink(QByteArray(m_tree + "/\xe9t\xe9.txt").constData());
}

// These rows are about names alone, and none of the files is created. The last path component
// decides, whatever its case: "/d/A.MD5SUM" is a list, while "/d.md5/a" is not, because only its
// folder looks like one.
void TestDropList::listNames_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("isList");
    QTest::newRow("md5sum") << QByteArray("/d/SHA.md5sum") << true;
    QTest::newRow("md5") << QByteArray("/d/a.md5") << true;
    QTest::newRow("upper case") << QByteArray("/d/A.MD5SUM") << true;
    QTest::newRow("plain file") << QByteArray("/d/a.txt") << false;
    QTest::newRow("md5 inside the name") << QByteArray("/d/a.md5.txt") << false;
    QTest::newRow("folder named like a list") << QByteArray("/d.md5/a") << false;
    QTest::newRow("no dot") << QByteArray("/d/amd5") << false;
    QTest::newRow("non-UTF-8 name") << QByteArray("/d/\xff\xfe.md5sum") << true;
    QTest::newRow("SHA256SUMS") << QByteArray("/d/SHA256SUMS") << true;
    QTest::newRow("SHA512SUMS.txt") << QByteArray("/d/SHA512SUMS.txt") << true;
    QTest::newRow("B2SUMS") << QByteArray("/d/B2SUMS") << true;
    QTest::newRow("sha1sums") << QByteArray("/d/sha1sums") << true;
    QTest::newRow("*.sha256") << QByteArray("/d/image.iso.sha256") << true;
    QTest::newRow("*.sha256sum") << QByteArray("/d/a.sha256sum") << true;
    QTest::newRow("*.sha1") << QByteArray("/d/a.SHA1") << true;
    QTest::newRow("*.sha512sum") << QByteArray("/d/a.sha512sum") << true;
    QTest::newRow("*.b2") << QByteArray("/d/a.b2") << true;
    QTest::newRow("SUMS alone") << QByteArray("/d/SUMS") << false;
    QTest::newRow("*.sha3") << QByteArray("/d/a.sha3") << false;
    QTest::newRow("SHA256SUMS.gpg") << QByteArray("/d/SHA256SUMS.gpg") << false;
    // The name distributions publish their lists under.
    QTest::newRow("MD5SUMS") << QByteArray("/d/MD5SUMS") << true;
    QTest::newRow("md5sums, no folder") << QByteArray("md5sums") << true;
    QTest::newRow("MD5SUMS inside the name") << QByteArray("/d/MD5SUMS.old") << false;
    QTest::newRow("folder named MD5SUMS") << QByteArray("/MD5SUMS/a") << false;
}

void TestDropList::listNames() {
    QFETCH(QByteArray, path);
    QFETCH(bool, isList);
    QCOMPARE(isChecksumListName(path), isList);
}

// An empty expected path means the URL names no local file. Percent escapes must come back as the
// same bytes, without a detour through text that would replace invalid UTF-8.
void TestDropList::urlBytes_data() {
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << QByteArray("file:///tmp/a.txt") << QByteArray("/tmp/a.txt");
    QTest::newRow("space and percent")
        << QByteArray("file:///tmp/a%20b%25c.txt") << QByteArray("/tmp/a b%c.txt");
    QTest::newRow("question mark and hash")
        << QByteArray("file:///tmp/a%3F%23.txt") << QByteArray("/tmp/a?#.txt");
    QTest::newRow("UTF-8") << QByteArray("file:///tmp/%C3%A9.txt")
                           << QByteArray("/tmp/\xc3\xa9.txt");
    QTest::newRow("Latin-1 byte") << QByteArray("file:///tmp/%E9t%E9")
                                  << QByteArray("/tmp/\xe9t\xe9");
    QTest::newRow("invalid UTF-8 sequence")
        << QByteArray("file:///tmp/%C3%28%FF") << QByteArray("/tmp/\xc3(\xff");
    QTest::newRow("localhost") << QByteArray("file://localhost/tmp/a") << QByteArray("/tmp/a");
    QTest::newRow("other host") << QByteArray("file://server/tmp/a") << QByteArray();
    QTest::newRow("web address") << QByteArray("https://example.org/a.md5") << QByteArray();
    // As a C string the decoded path would end at the zero byte and name "/tmp/a", a different
    // file, so the whole URL is refused.
    QTest::newRow("zero byte") << QByteArray("file:///tmp/a%00b") << QByteArray();
    QTest::newRow("relative") << QByteArray("file:a.txt") << QByteArray();
}

void TestDropList::urlBytes() {
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, path);
    QCOMPARE(localPathOfUrl(QUrl::fromEncoded(url)), path);
}

// The comparison covers order as well as content. The bytes "-", "." and "/" are 0x2D, 0x2E and
// 0x2F, so "b-c/z" comes before "b.txt", and that before "b/x". Sorting each folder by bare entry
// name would put "b" ahead of both and fail here.
void TestDropList::folderInPathOrder() {
    const QList<QByteArray> expected = findFiles(m_tree);
    QVERIFY(expected.size() > 8);
    // A list inside a folder is one of its files; the loop adds nothing.
    QVERIFY(expected.contains(m_tree + "/list.md5"));
    QCOMPARE(walkAll({m_tree}), queued(expected));
    // A trailing separator names the same folder.
    QCOMPARE(walkAll({m_tree + "//"}), queued(expected));
}

void TestDropList::linksAndSpecialFiles() {
    const QList<DropAction> actions = walkAll({m_tree});
    const auto has = [&actions](const QByteArray &path) {
        return actions.contains(DropAction{DropAction::QueueFile, path});
    };
    QVERIFY(has(m_tree + "/link-to-file"));
    // The same file is already queued as "/b-c/z"; following the link would queue it a second
    // time.
    QVERIFY(!has(m_tree + "/b/up/z"));
    QVERIFY(!has(m_tree + "/b/deep/loop/a"));
    QVERIFY(!has(m_tree + "/dangling"));
    QVERIFY(!has(m_tree + "/pipe"));
    QVERIFY(has(m_tree + "/\xe9t\xe9.txt"));
    // A dropped link to a folder was chosen by the user and is walked.
    QCOMPARE(walkAll({m_tree + "/b/up"}), queued({m_tree + "/b/up/z"}));
}

void TestDropList::itemsKeepDropOrder() {
    const QByteArray list = m_tree + "/list.md5";
    const QByteArray file = m_tree + "/b.txt";
    const QList<DropAction> expected{
        {DropAction::QueueFile, file},
        {DropAction::VerifyList, list},
        {DropAction::QueueFile, m_tree + "/b-c/z"},
        {DropAction::QueueFile, m_tree + "/a"},
    };
    // "/b-c" stays ahead of "/a" although it sorts after it, since sorting applies only within a
    // folder. The missing item adds no action and does not end the walk.
    QCOMPARE(walkAll({file, list, m_tree + "/b-c", m_tree + "/missing", m_tree + "/a"}), expected);
}

void TestDropList::nothingToTake_data() {
    // Rows can use m_root and m_tree because Qt Test runs initTestCase before any data function.
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::newRow("no items") << QList<QByteArray>();
    QTest::newRow("missing") << QList<QByteArray>{m_root + "nothing-here"};
    QTest::newRow("empty folder") << QList<QByteArray>{m_tree + "/empty"};
    QTest::newRow("pipe") << QList<QByteArray>{m_tree + "/pipe"};
    QTest::newRow("dangling link") << QList<QByteArray>{m_tree + "/dangling"};
    QTest::newRow("empty path") << QList<QByteArray>{QByteArray()};
}

void TestDropList::nothingToTake() {
    QFETCH(QList<QByteArray>, items);
    DropWalker walker(items);
    // With a limit of 0 a single queued file would already exceed it and stop the walk, so true
    // here also shows that nothing was counted.
    QVERIFY(walker.walk(0));
    QVERIFY(walker.atEnd());
    QVERIFY(walker.actions().isEmpty());
    QCOMPARE(walker.fileCount(), 0);
}

void TestDropList::limitStopsAndResumes_data() {
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("stops");
    // Counts the tree's files only. The list dropped beside the tree is not included, and the
    // "exactly" row holds only because the walker does not count it either.
    const qsizetype files = findFiles(m_tree).size();
    QTest::newRow("far below") << qsizetype(2) << true;
    QTest::newRow("one below") << files - 1 << true;
    QTest::newRow("exactly") << files << false;
    QTest::newRow("above") << files + 1 << false;
}

void TestDropList::limitStopsAndResumes() {
    QFETCH(qsizetype, limit);
    QFETCH(bool, stops);
    const QByteArray list = m_tree + "/list.md5";
    // The list appears twice on purpose: dropped by itself it is verified, and met again inside
    // the tree it is queued as a file.
    const QList<QByteArray> items{list, m_tree};
    DropWalker walker(items);
    const bool ended = walker.walk(limit);
    QCOMPARE(walker.fileCount() > limit, stops);
    if (stops) {
        QVERIFY(!ended);
        // The walk stops on the first file past the limit, not at the limit: with a limit of 2 it
        // has counted 3. That extra file is how a caller can tell "more than" from "exactly".
        QCOMPARE(walker.fileCount(), limit + 1);
    }
    // Going on from where it stopped gives what one walk gives.
    QVERIFY(walker.walk());
    // Equality with a single walk shows that the file which caused the stop is neither lost nor
    // queued twice.
    QCOMPARE(walker.actions(), walkAll(items));
    QCOMPARE(walker.actions().first(), (DropAction{DropAction::VerifyList, list}));
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDropList)
#include "tst_droplist.moc"

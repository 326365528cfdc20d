#include "checksumlist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// MD5 of the empty message (RFC 1321, appendix A.5) and of "abc" (A.5).
const QByteArray D = "d41d8cd98f00b204e9800998ecf8427e";
const QByteArray A = "900150983cd24fb0d6963f7d28e17f72";

// Entries as "digest|name", so that a failing row prints what it read.
QByteArrayList shown(const QList<ChecksumEntry> &entries) {
    QByteArrayList lines;
    for (const ChecksumEntry &entry : entries)
        lines.append(entry.digest + '|' + entry.name);
    return lines;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs md5sum, an independent implementation of the format, in folder.
QByteArray md5sum(const QString &folder, const QStringList &arguments, int *exitCode = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("md5sum"), arguments);
    if (!process.waitForFinished(60000))
        return {};
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// Restores the current folder when a test leaves, passing or failing.
struct CurrentFolder {
    QString saved = QDir::currentPath();
    explicit CurrentFolder(const QString &path) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(saved); }
};

} // namespace

class TestChecksumList : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void writeLine();
    void roundTrip_data();
    void roundTrip();
    void resolve_data();
    void resolve();
    void resolveOnDisk();
    void readsMd5sumLists_data();
    void readsMd5sumLists();
    void md5sumChecksWrittenList();
};

void TestChecksumList::read_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray ab = D + " a.bin";
    const QByteArray bb = A + " b.bin";
    const QByteArrayList both = {D + "|a.bin", A + "|b.bin"};

    QTest::newRow("empty file") << QByteArray() << QByteArrayList();
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\r") << QByteArrayList();
    QTest::newRow("header and comment lines")
        << QByteArray("# MD5 checksums\r\n;" + D + "\r\n") << QByteArrayList();

    QTest::newRow("CR LF") << ab + "\r\n" + bb + "\r\n" << both;
    QTest::newRow("LF only") << ab + "\n" + bb + "\n" << both;
    QTest::newRow("CR only") << ab + "\r" + bb + "\r" << both;
    QTest::newRow("mixed line ends")
        << ab + "\n" + bb + "\r\n" + D + " c\r" + A + " d"
        << QByteArrayList{D + "|a.bin", A + "|b.bin", D + "|c", A + "|d"};
    QTest::newRow("LF CR is two line ends") << ab + "\n\r" + bb << both;
    QTest::newRow("no final line end") << ab + "\r\n" + bb << both;

    QTest::newRow("two spaces") << D + "  a.bin\n" << QByteArrayList{D + "|a.bin"};
    QTest::newRow("tab") << D + "\ta.bin\n" << QByteArrayList{D + "|a.bin"};
    QTest::newRow("blanks around, inner spaces kept") << D + "\t  \tmy  file.bin \t\x01\n"
                                                      << QByteArrayList{D + "|my  file.bin"};
    QTest::newRow("asterisk stays in the name") << D + " *a.bin\n" << QByteArrayList{D + "|*a.bin"};
    QTest::newRow("upper case kept") << D.toUpper() + " a.bin\n"
                                     << QByteArrayList{D.toUpper() + "|a.bin"};
    QTest::newRow("digest not validated")
        << QByteArray(32, 'z') + " a.bin" << QByteArrayList{QByteArray(32, 'z') + "|a.bin"};
    QTest::newRow("bytes from 0x80 kept") << D + " \xc3\xa4.bin\xa0\x1f\n"
                                          << QByteArrayList{D + "|\xc3\xa4.bin\xa0"};

    QTest::newRow("32 bytes: ignored") << D + "\r\n" << QByteArrayList();
    QTest::newRow("33 bytes: empty name") << D + " \r\n" << QByteArrayList{D + "|"};
    QTest::newRow("33rd byte not blank") << D + "x a.bin\n" + bb << QByteArrayList{A + "|b.bin"};
    QTest::newRow("31-digit digest takes the blank as its 32nd byte")
        << D.left(31) + "  a.bin" << QByteArrayList{D.left(31) + " |a.bin"};

    QTest::newRow("NUL mid-file ends the text")
        << ab + "\n" + bb + "\n" + QByteArray(1, '\0') + D + " c\n"
        << both;
    QTest::newRow("NUL inside a line cuts it")
        << D + " ab" + QByteArray(1, '\0') + "cd\n" + bb << QByteArrayList{D + "|ab"};
    QTest::newRow("NUL right after the digest")
        << D + QByteArray(1, '\0') + " a.bin\n" + bb << QByteArrayList();

    QTest::newRow("byte-order mark skipped") << "\xEF\xBB\xBF" + ab + "\r\n" + bb + "\r\n" << both;
    QTest::newRow("byte-order mark only at the very start") << ab + "\r\n\xEF\xBB\xBF" + bb + "\r\n"
                                                            << QByteArrayList{D + "|a.bin"};
    QTest::newRow("half a byte-order mark") << "\xEF\xBB" + ab << QByteArrayList();

    const QByteArray huge(1024 * 1024, 'n');
    QTest::newRow("line of 1 MiB") << ab + "\r\n" + D + " " + huge + "\r\n" + bb
                                   << QByteArrayList{both[0], D + '|' + huge, both[1]};
}

void TestChecksumList::read() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(shown(readChecksumList(bytes)), expected);
}

void TestChecksumList::writeLine() {
    QCOMPARE(checksumListLine(D, "sub/my file.bin"), D + " sub/my file.bin\r\n");
    QCOMPARE(writeChecksumList({}), QByteArray());
    QCOMPARE(writeChecksumList({{D, "a"}, {A.toUpper(), "b"}}),
             D + " a\r\n" + A.toUpper() + " b\r\n");
}

void TestChecksumList::roundTrip_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("f.bin");
    QTest::newRow("inner spaces and tab") << QByteArray("my  dir/a\tb.bin");
    QTest::newRow("windows path") << QByteArray("C:\\data\\sub\\f.bin");
    QTest::newRow("asterisk") << QByteArray("*f.bin");
    QTest::newRow("utf-8") << QByteArray(
        "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b/\xe2\x82\xac.txt");
    QTest::newRow("single byte") << QByteArray("x");
}

void TestChecksumList::roundTrip() {
    QFETCH(QByteArray, name);
    const QList<ChecksumEntry> written = {{D, name}, {A.toUpper(), name + ".2"}, {A, "last"}};
    QCOMPARE(shown(readChecksumList(writeChecksumList(written))), shown(written));
}

void TestChecksumList::resolve_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listPath");
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    const auto posix = PathSyntax::Posix;
    const auto windows = PathSyntax::Windows;
    const QString list = QStringLiteral("/lists/l.md5sum");

    QTest::newRow("absolute, existing")
        << u"/data/f.bin"_s << list << posix << QStringList{u"/data/f.bin"_s} << u"/data/f.bin"_s;
    QTest::newRow("relative, found from the current folder wins")
        << u"sub/f.bin"_s << list << posix << QStringList{u"sub/f.bin"_s, u"/lists/sub/f.bin"_s}
        << u"sub/f.bin"_s;
    QTest::newRow("relative, beside the list")
        << u"sub/f.bin"_s << list << posix << QStringList{u"/lists/sub/f.bin"_s}
        << u"/lists/sub/f.bin"_s;
    QTest::newRow("missing stays as it is")
        << u"f.bin"_s << list << posix << QStringList() << u"f.bin"_s;
    QTest::newRow("list without folder")
        << u"f.bin"_s << u"l.md5sum"_s << posix << QStringList() << u"f.bin"_s;
    QTest::newRow("asterisk dropped, beside the list")
        << u"*f.bin"_s << list << posix << QStringList{u"/lists/f.bin"_s} << u"/lists/f.bin"_s;
    QTest::newRow("asterisk dropped, current folder")
        << u"*f.bin"_s << list << posix << QStringList{u"f.bin"_s, u"/lists/f.bin"_s} << u"f.bin"_s;
    QTest::newRow("real asterisk name beside the list wins")
        << u"*f.bin"_s << list << posix << QStringList{u"f.bin"_s, u"/lists/*f.bin"_s}
        << u"/lists/*f.bin"_s;
    QTest::newRow("asterisk, missing both ways")
        << u"*f.bin"_s << list << posix << QStringList() << u"*f.bin"_s;
    QTest::newRow("only an asterisk")
        << u"*"_s << list << posix << QStringList{u"/lists/*"_s} << u"/lists/*"_s;
    QTest::newRow("empty name") << QString() << list << posix << QStringList() << QString();

    QTest::newRow("windows, beside the list")
        << u"sub\\f.bin"_s << u"C:\\lists\\l.md5sum"_s << windows
        << QStringList{u"C:\\lists\\sub\\f.bin"_s} << u"C:\\lists\\sub\\f.bin"_s;
    QTest::newRow("windows, drive-relative list")
        << u"f.bin"_s << u"D:l.md5sum"_s << windows << QStringList{u"D:f.bin"_s} << u"D:f.bin"_s;
    QTest::newRow("windows, asterisk")
        << u"*f.bin"_s << u"C:\\lists\\l.md5sum"_s << windows << QStringList{u"C:\\lists\\f.bin"_s}
        << u"C:\\lists\\f.bin"_s;
    QTest::newRow("posix: backslash is no separator")
        << u"f.bin"_s << u"C:\\lists\\l.md5sum"_s << posix << QStringList{u"C:\\lists\\f.bin"_s}
        << u"f.bin"_s;
}

void TestChecksumList::resolve() {
    QFETCH(QString, name);
    QFETCH(QString, listPath);
    QFETCH(PathSyntax, syntax);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    const QSet<QString> files(existing.cbegin(), existing.cend());
    QStringList asked;
    const auto exists = [&](const QString &path) {
        asked.append(path);
        return files.contains(path);
    };
    QCOMPARE(resolveListName(name, listPath, syntax, exists), expected);
    // The name as given is always tried first.
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first(), name);
}

// The same rules against the real file system: folders do not count, and
// relative names are tried against the current folder.
void TestChecksumList::resolveOnDisk() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(u"cwd/sub"_s) && dir.mkpath(u"lists/sub"_s) && dir.mkpath(u"lists/dir"_s));
    const QString lists = root.filePath(u"lists/"_s);
    const QString listPath = lists + u"l.md5sum"_s;
    QVERIFY(writeFile(lists + u"sub/f.bin"_s, "beside"));
    QVERIFY(writeFile(root.filePath(u"cwd/here.bin"_s), "here"));
    QVERIFY(writeFile(lists + u"here.bin"_s, "there"));
    QVERIFY(writeFile(lists + u"plain.bin"_s, "p"));
    QVERIFY(writeFile(lists + u"*star.bin"_s, "real star"));
    QVERIFY(writeFile(lists + u"star.bin"_s, "star"));
    QVERIFY(dir.mkpath(u"cwd/dir"_s));

    CurrentFolder cwd(root.filePath(u"cwd"_s));
    QCOMPARE(resolveListName(u"here.bin"_s, listPath), u"here.bin"_s);
    QCOMPARE(resolveListName(u"sub/f.bin"_s, listPath), lists + u"sub/f.bin"_s);
    QCOMPARE(resolveListName(lists + u"sub/f.bin"_s, listPath), lists + u"sub/f.bin"_s);
    QCOMPARE(resolveListName(u"dir"_s, listPath), u"dir"_s);
    QCOMPARE(resolveListName(u"missing.bin"_s, listPath), u"missing.bin"_s);
    QCOMPARE(resolveListName(u"*plain.bin"_s, listPath), lists + u"plain.bin"_s);
    QCOMPARE(resolveListName(u"*star.bin"_s, listPath), lists + u"*star.bin"_s);
    QVERIFY(!isExistingFile(root.filePath(u"cwd"_s)));
    QVERIFY(!isExistingFile(QString()));
}

void TestChecksumList::readsMd5sumLists_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("text mode") << u"-t"_s << QByteArray();
    QTest::newRow("binary mode") << u"-b"_s << QByteArray("*");
}

// Lists that md5sum writes read back to its digests, and their names resolve
// beside the list from any current folder, also in binary mode's "*name" form.
void TestChecksumList::readsMd5sumLists() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, prefix);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(u"files/sub"_s) && QDir(root.path()).mkpath(u"elsewhere"_s));
    const QString files = root.filePath(u"files"_s);
    QVERIFY(writeFile(files + u"/a.bin"_s, "abc"));
    QVERIFY(writeFile(files + u"/sub/my file.bin"_s, QByteArray(5000, 'x')));

    int exitCode = -1;
    const QByteArray list = md5sum(files, {mode, u"a.bin"_s, u"sub/my file.bin"_s}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QByteArrayList lines = list.split('\n');
    QCOMPARE(lines.size(), 3);

    const QList<ChecksumEntry> entries = readChecksumList(list);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].digest, lines[0].left(32));
    QCOMPARE(entries[0].name, prefix + "a.bin");
    QCOMPARE(entries[1].digest, lines[1].left(32));
    QCOMPARE(entries[1].name, prefix + "sub/my file.bin");

    const QString listPath = files + u"/list.md5sum"_s;
    CurrentFolder cwd(root.filePath(u"elsewhere"_s));
    QCOMPARE(resolveListName(QFile::decodeName(entries[0].name), listPath), files + u"/a.bin"_s);
    QCOMPARE(resolveListName(QFile::decodeName(entries[1].name), listPath),
             files + u"/sub/my file.bin"_s);
}

// md5sum -c accepts what the writer writes, CR LF line ends and all.
void TestChecksumList::md5sumChecksWrittenList() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(u"sub"_s));
    const QStringList names = {u"a.bin"_s, u"sub/b c.bin"_s, u"\u00e9t\u00e9.txt"_s};
    QList<ChecksumEntry> entries;
    for (const QString &name : names) {
        QVERIFY(writeFile(root.filePath(name), name.toUtf8().repeated(100)));
        const QByteArray digest = md5sum(root.path(), {name}).left(32);
        QCOMPARE(digest.size(), 32);
        entries.append({digest, QFile::encodeName(name)});
    }
    entries[1].digest = entries[1].digest.toUpper();
    QVERIFY(writeFile(root.filePath(u"list.md5sum"_s), writeChecksumList(entries)));

    int exitCode = -1;
    const QByteArray report = md5sum(root.path(), {u"-c"_s, u"list.md5sum"_s}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(report.count(": OK\n"), 3);
}

QTEST_GUILESS_MAIN(TestChecksumList)
#include "tst_checksumlist.moc"

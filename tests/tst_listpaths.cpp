/*
 * Checks the rules that turn a list entry's digest and path into the text shown or saved for it.
 * Each "_data" slot fills a table, and Qt Test then calls the slot of the same name without that
 * ending once per row, where QFETCH reads the columns by name and type. The path syntax is an
 * argument, so the Windows and the POSIX rules are both checked on whatever system runs the test.
 * The single rules come first, then entryPathText, which picks one by mode, and last the same
 * modes on raw bytes. The tests share no state.
 */
#include "base/filepath.h"
#include "lists/listpaths.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestListPaths : public QObject {
    Q_OBJECT
private slots:
    void digestCase_data();
    void digestCase();
    void lastFolder_data();
    void lastFolder();
    void basedOnPath_data();
    void basedOnPath();
    void modes_data();
    void modes();
    void finalSeparator_data();
    void finalSeparator();
    void systemBytes_data();
    void systemBytes();
};

// Both rows use one digest of mixed case, so returning the input unchanged fails either way.
void TestListPaths::digestCase_data() {
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("expected");
    const QString mixed = u"D41d8cd98F00b204e9800998ECF8427e"_s;
    QTest::newRow("lower") << mixed << false << u"d41d8cd98f00b204e9800998ecf8427e"_s;
    QTest::newRow("upper") << mixed << true << u"D41D8CD98F00B204E9800998ECF8427E"_s;
}

void TestListPaths::digestCase() {
    QFETCH(QString, digest);
    QFETCH(bool, upperCase);
    QFETCH(QString, expected);
    QCOMPARE(entryDigestText(digest, upperCase), expected);
}

// The result keeps the name and the one folder before it, so it starts after the second-last
// separator: C:\data\sub\f.bin gives sub\f.bin.
void TestListPaths::lastFolder_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const auto w = PathSyntax::Windows;
    QTest::newRow("windows: folder") << w << u"C:\\data\\sub\\f.bin"_s << u"sub\\f.bin"_s;
    // A root has no folder name, so only the separator is left in front of the name.
    QTest::newRow("windows: drive root") << w << u"C:\\f.bin"_s << u"\\f.bin"_s;
    QTest::newRow("windows: share") << w << u"\\\\server\\share\\f.bin"_s << u"share\\f.bin"_s;
    QTest::newRow("windows: folder on a share")
        << w << u"\\\\server\\share\\dir\\f.bin"_s << u"dir\\f.bin"_s;
    QTest::newRow("windows: bare name") << w << u"f.bin"_s << u"f.bin"_s;
    QTest::newRow("windows: relative") << w << u"sub\\f.bin"_s << u"sub\\f.bin"_s;
    // Under Windows syntax the colon ends the drive part, and the name starts after it. The POSIX
    // row with the same path keeps the colon as part of the name.
    QTest::newRow("windows: drive-relative") << w << u"C:f.bin"_s << u"f.bin"_s;
    QTest::newRow("windows: slash is no separator") << w << u"a/b/f.bin"_s << u"a/b/f.bin"_s;

    const auto p = PathSyntax::Posix;
    QTest::newRow("posix: folder") << p << u"/data/sub/f.bin"_s << u"sub/f.bin"_s;
    QTest::newRow("posix: root") << p << u"/f.bin"_s << u"/f.bin"_s;
    QTest::newRow("posix: share") << p << u"//server/share/f.bin"_s << u"share/f.bin"_s;
    QTest::newRow("posix: folder on a share")
        << p << u"//server/share/dir/f.bin"_s << u"dir/f.bin"_s;
    QTest::newRow("posix: bare name") << p << u"f.bin"_s << u"f.bin"_s;
    QTest::newRow("posix: relative") << p << u"sub/f.bin"_s << u"sub/f.bin"_s;
    QTest::newRow("posix: colon is no separator") << p << u"C:f.bin"_s << u"C:f.bin"_s;
    // The name here is C:\x\f.bin as a whole, so its folder is data.
    QTest::newRow("posix: backslash is no separator")
        << p << u"/data/C:\\x\\f.bin"_s << u"data/C:\\x\\f.bin"_s;
}

void TestListPaths::lastFolder() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(lastFolderText(path, syntax), expected);
}

// If the path starts with the base, the base's characters are cut off; otherwise the path comes
// back whole. Windows syntax ignores case in that test, POSIX syntax does not.
void TestListPaths::basedOnPath_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const auto w = PathSyntax::Windows;
    QTest::newRow("windows: below the base")
        << w << u"C:\\data\\"_s << u"C:\\data\\sub\\f.bin"_s << u"sub\\f.bin"_s;
    QTest::newRow("windows: case ignored")
        << w << u"c:\\DATA\\"_s << u"C:\\data\\f.bin"_s << u"f.bin"_s;
    QTest::newRow("windows: outside the base")
        << w << u"C:\\data\\"_s << u"D:\\x\\f.bin"_s << u"D:\\x\\f.bin"_s;
    QTest::newRow("windows: drive root")
        << w << u"C:\\"_s << u"C:\\data\\f.bin"_s << u"data\\f.bin"_s;
    // The cut ends where the base ends, so the separator stays in front. withFinalSeparator,
    // tested further down, adds the one this base lacks.
    QTest::newRow("windows: base without separator")
        << w << u"C:\\data"_s << u"C:\\data\\f.bin"_s << u"\\f.bin"_s;
    // The base is compared as plain text: the 7 characters of C:\data also begin C:\database, and
    // base\f.bin is left.
    QTest::newRow("windows: text, not folders")
        << w << u"C:\\data"_s << u"C:\\database\\f.bin"_s << u"base\\f.bin"_s;
    QTest::newRow("windows: empty base")
        << w << QString() << u"C:\\data\\f.bin"_s << u"C:\\data\\f.bin"_s;
    // Folding only A to Z would keep these two apart and return the whole path.
    QTest::newRow("windows: non-ASCII case ignored")
        << w << u"C:\\\u00c4RGER\\"_s << u"C:\\\u00e4rger\\f.bin"_s << u"f.bin"_s;
    // The base has 14 characters and the path 13, so it cannot be a beginning of the path,
    // although they agree up to the path's end.
    QTest::newRow("windows: base longer than path")
        << w << u"C:\\data\\f.bin\\"_s << u"C:\\data\\f.bin"_s << u"C:\\data\\f.bin"_s;
    // Nothing is left after the cut. QString compares a null and an empty string as equal, so
    // either one passes.
    QTest::newRow("windows: base equal to path")
        << w << u"C:\\data\\f.bin"_s << u"c:\\data\\F.BIN"_s << QString();

    const auto p = PathSyntax::Posix;
    QTest::newRow("posix: below the base")
        << p << u"/data/"_s << u"/data/sub/f.bin"_s << u"sub/f.bin"_s;
    QTest::newRow("posix: case counts") << p << u"/DATA/"_s << u"/data/f.bin"_s << u"/data/f.bin"_s;
    QTest::newRow("posix: outside the base") << p << u"/data/"_s << u"/x/f.bin"_s << u"/x/f.bin"_s;
    QTest::newRow("posix: root") << p << u"/"_s << u"/data/f.bin"_s << u"data/f.bin"_s;
    QTest::newRow("posix: base without separator")
        << p << u"/data"_s << u"/data/f.bin"_s << u"/f.bin"_s;
    QTest::newRow("posix: text, not folders")
        << p << u"/data"_s << u"/database/f.bin"_s << u"base/f.bin"_s;
    QTest::newRow("posix: empty base") << p << QString() << u"/data/f.bin"_s << u"/data/f.bin"_s;
    QTest::newRow("posix: base longer than path")
        << p << u"/data/f.bin/"_s << u"/data/f.bin"_s << u"/data/f.bin"_s;
}

void TestListPaths::basedOnPath() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(basedOnPathText(path, base, syntax), expected);
}

// The base is the root, so the three modes give three different texts for one path: f.bin,
// sub\f.bin and data\sub\f.bin. A mix-up of modes therefore shows.
void TestListPaths::modes_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<ListPathMode>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    const auto w = PathSyntax::Windows;
    const QString wPath = u"C:\\data\\sub\\f.bin"_s;
    QTest::newRow("windows: no path")
        << w << ListPathMode::NoPath << wPath << u"C:\\"_s << u"f.bin"_s;
    QTest::newRow("windows: last folder")
        << w << ListPathMode::LastFolder << wPath << u"C:\\"_s << u"sub\\f.bin"_s;
    QTest::newRow("windows: based on path")
        << w << ListPathMode::BasedOnPath << wPath << u"C:\\"_s << u"data\\sub\\f.bin"_s;

    const auto p = PathSyntax::Posix;
    const QString pPath = u"/data/sub/f.bin"_s;
    QTest::newRow("posix: no path") << p << ListPathMode::NoPath << pPath << u"/"_s << u"f.bin"_s;
    QTest::newRow("posix: last folder")
        << p << ListPathMode::LastFolder << pPath << u"/"_s << u"sub/f.bin"_s;
    QTest::newRow("posix: based on path")
        << p << ListPathMode::BasedOnPath << pPath << u"/"_s << u"data/sub/f.bin"_s;
}

void TestListPaths::modes() {
    QFETCH(PathSyntax, syntax);
    QFETCH(ListPathMode, mode);
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    // This overload takes the entry's name apart from its path. The literal fits because the path
    // in each row ends in f.bin.
    QCOMPARE(entryPathText(mode, u"f.bin"_s, path, base, syntax), expected);
}

// A separator is added unless the text already ends in the one of its own syntax; the other
// system's separator does not count.
void TestListPaths::finalSeparator_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    const auto w = PathSyntax::Windows;
    QTest::newRow("windows: appended") << w << u"C:\\data"_s << u"C:\\data\\"_s;
    QTest::newRow("windows: already there") << w << u"C:\\data\\"_s << u"C:\\data\\"_s;
    QTest::newRow("windows: after a drive") << w << u"C:"_s << u"C:\\"_s;
    QTest::newRow("windows: after a slash") << w << u"C:/data/"_s << u"C:/data/\\"_s;
    // An empty base stays empty. Turned into a lone separator it would cut the first character off
    // a POSIX path, as the "posix: root" row of basedOnPath_data shows.
    QTest::newRow("windows: empty") << w << QString() << QString();

    const auto p = PathSyntax::Posix;
    QTest::newRow("posix: appended") << p << u"/data"_s << u"/data/"_s;
    QTest::newRow("posix: already there") << p << u"/data/"_s << u"/data/"_s;
    QTest::newRow("posix: root") << p << u"/"_s << u"/"_s;
    QTest::newRow("posix: after a backslash") << p << u"data\\"_s << u"data\\/"_s;
    // A blank may end a folder's name, so it is not trimmed.
    QTest::newRow("posix: blank kept") << p << u"/data "_s << u"/data /"_s;
    QTest::newRow("posix: empty") << p << QString() << QString();
}

void TestListPaths::finalSeparator() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(withFinalSeparator(base, syntax), expected);
}

void TestListPaths::systemBytes_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<ListPathMode>("mode");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("expected");

    const auto p = PathSyntax::Posix;
    // In Latin-1 these bytes read as accented letters; they are not valid UTF-8. The literal is
    // split after \xfc because a hex escape takes in all hex digits that follow, and the b would
    // become part of it.
    const QByteArray latin1 = "/d\xe4ta/s\xfc"
                              "b/f\xff.bin";
    QTest::newRow("posix: no path")
        << p << ListPathMode::NoPath << latin1 << QByteArray("/") << QByteArray("f\xff.bin");
    QTest::newRow("posix: last folder")
        << p << ListPathMode::LastFolder << latin1 << QByteArray("/")
        << QByteArray("s\xfc"
                      "b/f\xff.bin");
    QTest::newRow("posix: based on path")
        << p << ListPathMode::BasedOnPath << latin1 << QByteArray("/d\xe4ta/")
        << QByteArray("s\xfc"
                      "b/f\xff.bin");
    // The base spells the same letter in UTF-8, as two bytes against the path's one. The bytes
    // differ, so the path lies outside the base and comes back whole.
    QTest::newRow("posix: based on another path")
        << p << ListPathMode::BasedOnPath << latin1 << QByteArray("/d\xc3\xa4ta/") << latin1;
    const auto w = PathSyntax::Windows;
    // C3 84 and C3 A4 are the capital and the small form of one letter in UTF-8, so ignoring case
    // has to reach beyond ASCII on bytes too.
    QTest::newRow("windows: based on path, case ignored")
        << w << ListPathMode::BasedOnPath << QByteArray("C:\\D\xc3\x84TA\\f.bin")
        << QByteArray("c:\\d\xc3\xa4ta\\") << QByteArray("f.bin");
    QTest::newRow("windows: last folder")
        << w << ListPathMode::LastFolder << QByteArray("C:\\a\\b\xff\\f.bin") << QByteArray()
        << QByteArray("b\xff\\f.bin");
}

// A saved list carries the path's bytes unchanged, and the text shown for a
// path is what the same rule gives on its bytes.
void TestListPaths::systemBytes() {
    QFETCH(PathSyntax, syntax);
    QFETCH(ListPathMode, mode);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, expected);
    QCOMPARE(entryPathText(mode, path, base, syntax), expected);
    // The second half repeats the rule on text. Path, base and expected value go through the same
    // conversion, so a byte that is no text looks alike on both sides. The text overload wants the
    // name as well, hence the cut at fileNameStart.
    const QString shown = pathDisplayText(path);
    const QString name = shown.mid(fileNameStart(QStringView(shown), syntax));
    QCOMPARE(entryPathText(mode, name, shown, pathDisplayText(base), syntax),
             pathDisplayText(expected));
}

// Needs no display, as it sets up a QCoreApplication only. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestListPaths)
#include "tst_listpaths.moc"

/*
 * Checks how paths are split and compared under Windows and Posix rules. Each table row names its
 * syntax explicitly, so both rule sets run on whichever platform builds the test; just the host
 * default depends on the platform. Splitting is checked as text work: folder, name and name start
 * must agree with each other. Comparison is checked together with the key derived from a path,
 * since the two must give the same verdict.
 */
#include "base/pathsyntax.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets the enum travel through QVariant, which is how Qt Test stores table columns and hands them
// to QFETCH.
Q_DECLARE_METATYPE(PathSyntax)

class TestPathSyntax : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix: the table is filled first, then the
    // slot runs once per row.
    void parts_data();
    void parts();
    void samePath_data();
    void samePath();
    void separators();
};

void TestPathSyntax::parts_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    const auto W = PathSyntax::Windows;
    QTest::newRow("win full") << W << u"C:\\Data\\a.txt"_s << u"C:\\Data\\"_s << u"a.txt"_s;
    // The colon at index 1 is the last separator, so the folder is "C:" and no backslash is added;
    // that would turn a drive-relative path into one at the root.
    QTest::newRow("win drive only") << W << u"C:a.txt"_s << u"C:"_s << u"a.txt"_s;
    QTest::newRow("win ends in backslash") << W << u"C:\\Data\\"_s << u"C:\\Data\\"_s << QString();
    QTest::newRow("win ends in colon") << W << u"C:"_s << u"C:"_s << QString();
    // QString compares null and empty as equal, so these rows accept either for a missing part.
    QTest::newRow("win bare name") << W << u"a.txt"_s << QString() << u"a.txt"_s;
    // The last backslash is at index 2, so the name starts at 3 and keeps its slashes.
    QTest::newRow("win slash is no separator")
        << W << u"C:\\Data/sub/a.txt"_s << u"C:\\"_s << u"Data/sub/a.txt"_s;
    QTest::newRow("win unc") << W << u"\\\\host\\share\\b"_s << u"\\\\host\\share\\"_s << u"b"_s;
    QTest::newRow("win empty") << W << QString() << QString() << QString();

    const auto P = PathSyntax::Posix;
    QTest::newRow("posix full") << P << u"/data/a.txt"_s << u"/data/"_s << u"a.txt"_s;
    QTest::newRow("posix root file") << P << u"/a"_s << u"/"_s << u"a"_s;
    QTest::newRow("posix ends in slash") << P << u"/data/"_s << u"/data/"_s << QString();
    QTest::newRow("posix bare name") << P << u"a.txt"_s << QString() << u"a.txt"_s;
    QTest::newRow("posix relative") << P << u"sub/a.txt"_s << u"sub/"_s << u"a.txt"_s;
    QTest::newRow("posix backslash and colon are name characters")
        << P << u"/x/C:\\Data\\a.txt"_s << u"/x/"_s << u"C:\\Data\\a.txt"_s;
    QTest::newRow("posix empty") << P << QString() << QString() << QString();
}

void TestPathSyntax::parts() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(folderPart(path, syntax), folder);
    QCOMPARE(fileNamePart(path, syntax), name);
    // For "C:\Data\a.txt" this is 13 - 5 = 8, just past the last separator. With an empty name it
    // is the path's length.
    QCOMPARE(fileNameStart(path, syntax), path.size() - name.size());
    // The two parts always make up the whole path.
    QCOMPARE(folderPart(path, syntax) + fileNamePart(path, syntax), path);
}

void TestPathSyntax::samePath_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    const auto W = PathSyntax::Windows;
    QTest::newRow("win letter case") << W << u"C:\\Data\\a.txt"_s << u"c:\\data\\A.TXT"_s << true;
    // Case folding has to cover letters outside ASCII too.
    QTest::newRow("win beyond ascii") << W << u"C:\\ÄÖÜ\\É.txt"_s << u"c:\\äöü\\é.TXT"_s << true;
    QTest::newRow("win slash differs") << W << u"C:\\Data\\a.txt"_s << u"C:/Data/a.txt"_s << false;
    QTest::newRow("win relative differs") << W << u"a.txt"_s << u"C:\\a.txt"_s << false;
    QTest::newRow("win other name") << W << u"C:\\a.txt"_s << u"C:\\b.txt"_s << false;

    const auto P = PathSyntax::Posix;
    QTest::newRow("posix letter case") << P << u"/data/a.txt"_s << u"/data/A.txt"_s << false;
    QTest::newRow("posix beyond ascii") << P << u"/ä.txt"_s << u"/Ä.txt"_s << false;
    QTest::newRow("posix equal") << P << u"/data/a.txt"_s << u"/data/a.txt"_s << true;
    // Paths are compared as written: a doubled slash or a leading "./" makes a different path.
    QTest::newRow("posix not normalised") << P << u"/data/a.txt"_s << u"/data//a.txt"_s << false;
    QTest::newRow("posix relative differs") << P << u"a.txt"_s << u"./a.txt"_s << false;
}

void TestPathSyntax::samePath() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // The slot of the same name hides the free function, so the global qualifier is needed.
    QCOMPARE(::samePath(a, b, syntax), same);
    QCOMPARE(::samePath(b, a, syntax), same);
    // Equal keys are what lets the list find an entry by hash.
    QCOMPARE(pathKey(a, syntax) == pathKey(b, syntax), same);
}

void TestPathSyntax::separators() {
    QVERIFY(isPathSeparator(u'\\', PathSyntax::Windows));
    QVERIFY(isPathSeparator(u':', PathSyntax::Windows));
    QVERIFY(!isPathSeparator(u'/', PathSyntax::Windows));
    QVERIFY(isPathSeparator(u'/', PathSyntax::Posix));
    QVERIFY(!isPathSeparator(u'\\', PathSyntax::Posix));
    QVERIFY(!isPathSeparator(u':', PathSyntax::Posix));
    // Windows splits at two characters, but the folder separator is the backslash alone.
    QCOMPARE(folderSeparator(PathSyntax::Windows), QChar(u'\\'));
    QCOMPARE(folderSeparator(PathSyntax::Posix), QChar(u'/'));
#ifdef Q_OS_WIN
    QCOMPARE(hostPathSyntax(), PathSyntax::Windows);
#else
    QCOMPARE(hostPathSyntax(), PathSyntax::Posix);
#endif
}

QTEST_APPLESS_MAIN(TestPathSyntax)
#include "tst_pathsyntax.moc"

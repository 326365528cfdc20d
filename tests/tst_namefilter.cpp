/*
 * Checks how file dialog filters are built from semicolon-separated pattern lists. Data functions
 * supply rows and the test of the same name runs once per row, fetching columns by the names the
 * data function gave them. One test splits patterns into globs, one matches sample file names
 * against the globs of the offered lists, and one compares the complete filter string. The sample
 * names come mostly from the DigestAlgorithms table, so a new table entry is tested without an
 * edit here.
 */
#include "desktop/namefilter.h"

#include "algorithms.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNameFilter : public QObject {
    Q_OBJECT
private slots:
    void globs_data();
    void globs();
    void otherLists_data();
    void otherLists();
    void nativeForm_data();
    void nativeForm();
};

void TestNameFilter::globs_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QStringList>("globs");
    QTest::newRow("every file") << u"*.*"_s << QStringList{u"*"_s};
    QTest::newRow("list") << u"*.zip;*.tar;*.gz;*.rar"_s
                          << QStringList{u"*.zip"_s, u"*.tar"_s, u"*.gz"_s, u"*.rar"_s};
    QTest::newRow("one") << u"*.md5sum"_s << QStringList{u"*.md5sum"_s};
    // Splitting at ";" gives " *.a ", "", " *.*" and "": blanks are trimmed, empty parts dropped,
    // and "*.*" becomes "*".
    QTest::newRow("spaces and empty parts") << u" *.a ;; *.*;"_s << QStringList{u"*.a"_s, u"*"_s};
    QTest::newRow("*.* only as a whole pattern") << u"x*.*"_s << QStringList{u"x*.*"_s};
    // No patterns must give no globs at all, not a list holding one empty glob.
    QTest::newRow("empty") << QString() << QStringList();
}

void TestNameFilter::globs() {
    QFETCH(QString, patterns);
    QFETCH(QStringList, globs);
    QCOMPARE(nameFilterGlobs(patterns), globs);
}

void TestNameFilter::otherLists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("offered");
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        const bool md5 = row.algorithm == DigestAlgorithm::Md5;
        for (const DigestListSuffix &suffix : row.suffixes) {
            const QString name = u"list."_s + QLatin1StringView(suffix.suffix);
            // A suffix counts as offered only if its row claims it and the algorithm is not MD5.
            QTest::newRow(qPrintable(name)) << name << (suffix.claimed && !md5);
        }
        // Fixed list names are expected to match for every algorithm in the table, both bare and
        // with ".txt" added.
        for (const DigestListName &list : row.listNames) {
            const QString name = QLatin1StringView(list.name);
            QTest::newRow(qPrintable(name)) << name << true;
            QTest::newRow(qPrintable(name + u".txt"_s)) << name + u".txt"_s << true;
        }
    }
    QTest::newRow("text") << u"notes.txt"_s << false;
    QTest::newRow("sums in the middle") << u"SUMS.iso"_s << false;
}

// The dialog offers every other kind's lists and none of MD5's own.
void TestNameFilter::otherLists() {
    // fromWildcard anchors its expression, so a glob must cover the whole name: "*SUMS" cannot
    // match "SUMS.iso". Matching is also case-sensitive here.
    QFETCH(QString, name);
    QFETCH(bool, offered);
    bool matched = false;
    for (const QString &glob :
         nameFilterGlobs(otherListPatterns()) + nameFilterGlobs(newerListPatterns()))
        matched = matched || QRegularExpression::fromWildcard(glob).match(name).hasMatch();
    QCOMPARE(matched, offered);
}

void TestNameFilter::nativeForm_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("native");
    // The caption as it stands, then the globs as GTK and the portal read
    // them: blank-separated, each letter in either case.
    QTest::newRow("a list") << u"md5sum (*.md5sum)"_s << u"*.md5sum"_s
                            << u"md5sum (*.md5sum) (*.[mM][dD]5[sS][uU][mM])"_s;
    // As a plain glob "*.*" would demand a dot and hide a file such as README, hence "*".
    QTest::newRow("every file") << u"All Files (*.*)"_s << u"*.*"_s << u"All Files (*.*) (*)"_s;
    QTest::newRow("; list") << u"Zip Files (*.zip;*.tar;*.gz;*.rar)"_s
                            << u"*.zip;*.tar;*.gz;*.rar"_s
                            << u"Zip Files (*.zip;*.tar;*.gz;*.rar) (*.[zZ][iI][pP] "
                               "*.[tT][aA][rR] *.[gG][zZ] *.[rR][aA][rR])"_s;
    // MD5SUMS and sha256sums alike.
    QTest::newRow("names in capitals")
        << u"SHA (*SUMS)"_s << u"*SUMS;*SUMS.txt"_s
        << u"SHA (*SUMS) (*[sS][uU][mM][sS] *[sS][uU][mM][sS].[tT][xX][tT])"_s;
    // Letters inside brackets are copied unchanged, since expanding them would nest one class in
    // another; only the "c" outside becomes "[cC]".
    QTest::newRow("a class of its own stays") << u"x"_s << u"*.[ab]c"_s << u"x (*.[ab][cC])"_s;
}

void TestNameFilter::nativeForm() {
    QFETCH(QString, caption);
    QFETCH(QString, patterns);
    QFETCH(QString, native);
    QCOMPARE(nativeNameFilter({caption, patterns}), native);
}

// No application object is created, so tests added here must not depend on one.
QTEST_APPLESS_MAIN(TestNameFilter)
#include "tst_namefilter.moc"

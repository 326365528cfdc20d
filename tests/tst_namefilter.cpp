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
};

void TestNameFilter::globs_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QStringList>("globs");
    QTest::newRow("every file") << u"*.*"_s << QStringList{u"*"_s};
    QTest::newRow("list") << u"*.zip;*.tar;*.gz;*.rar"_s
                          << QStringList{u"*.zip"_s, u"*.tar"_s, u"*.gz"_s, u"*.rar"_s};
    QTest::newRow("one") << u"*.md5sum"_s << QStringList{u"*.md5sum"_s};
    QTest::newRow("spaces and empty parts") << u" *.a ;; *.*;"_s << QStringList{u"*.a"_s, u"*"_s};
    QTest::newRow("*.* only as a whole pattern") << u"x*.*"_s << QStringList{u"x*.*"_s};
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
            QTest::newRow(qPrintable(name)) << name << (suffix.claimed && !md5);
        }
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
    QFETCH(QString, name);
    QFETCH(bool, offered);
    bool matched = false;
    for (const QString &glob : nameFilterGlobs(otherListPatterns()))
        matched = matched || QRegularExpression::fromWildcard(glob).match(name).hasMatch();
    QCOMPARE(matched, offered);
}

QTEST_APPLESS_MAIN(TestNameFilter)
#include "tst_namefilter.moc"

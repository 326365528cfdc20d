#include "desktop/namefilter.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNameFilter : public QObject {
    Q_OBJECT
private slots:
    void globs_data();
    void globs();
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

QTEST_APPLESS_MAIN(TestNameFilter)
#include "tst_namefilter.moc"

/*
 * Checks, without any window, the two texts behind the About dialog: the four-part version and the
 * licence notice. Version strings are parsed and formatted again in one go, so a row covers both
 * steps. Notices are built from a licence text and a fallback year.
 */
#include "desktop/aboutinfo.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAboutInfo : public QObject {
    Q_OBJECT
private slots:
    void versionText_data();
    void versionText();
    void numbersShowUnsigned();
    void noticeText_data();
    void noticeText();
};

void TestAboutInfo::versionText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four numbers") << u"1.0.0.1032"_s << u"1.0.0.1032"_s;
    // Numbers above 32767 would turn negative if they were held in signed 16 bits.
    QTest::newRow("above 32767") << u"40000.2.32768.65535"_s << u"40000.2.32768.65535"_s;
    QTest::newRow("leading zeros dropped") << u"01.002.0.7"_s << u"1.2.0.7"_s;
    // Missing or empty numbers at the end count as 0.
    QTest::newRow("no build number") << u"1.0.0."_s << u"1.0.0.0"_s;
    QTest::newRow("two numbers") << u"3.4"_s << u"3.4.0.0"_s;
    QTest::newRow("empty") << QString() << u"0.0.0.0"_s;
    QTest::newRow("above 65535") << u"1.2.3.65536"_s << u"0.0.0.0"_s;
    QTest::newRow("five numbers") << u"1.2.3.4.5"_s << u"0.0.0.0"_s;
    QTest::newRow("sign") << u"1.-2.3.4"_s << u"0.0.0.0"_s;
    QTest::newRow("letters") << u"1.2.3.4a"_s << u"0.0.0.0"_s;
    QTest::newRow("blank inside") << u"1. 2.3.4"_s << u"0.0.0.0"_s;
}

void TestAboutInfo::versionText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FileVersionText(parseFileVersion(text)), expected);
}

// Fills the structure directly, so that the formatting is checked apart from the parser.
void TestAboutInfo::numbersShowUnsigned() {
    QCOMPARE(FileVersionText(TFileVersion{1, 0, 40000, 65535}), u"1.0.40000.65535"_s);
    QCOMPARE(FileVersionText(TFileVersion{0, 0, 0, 0}), u"0.0.0.0"_s);
}

void TestAboutInfo::noticeText_data() {
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("expected");

    QTest::newRow("own notice becomes line 1")
        << u"MIT License\n\nCopyright (c) 2024 The kelVR8 developers\n\n"
           "Permission is\nhereby granted.\n\nTHE END\n"_s
        << u"Copyright (c) 2024 The kelVR8 developers\n\nMIT License\n\n"
           "Permission is hereby granted.\n\nTHE END"_s;
    QTest::newRow("year range") << u"Copyright (c) 2024-2026 The kelVR8 developers\n\nText.\n"_s
                                << u"Copyright (c) 2024-2026 The kelVR8 developers\n\nText."_s;
    QTest::newRow("another holder stays")
        << u"Copyright (c) 2020 Someone Else\n\nText.\n"_s
        << u"Copyright (c) 2031 The kelVR8 developers\n\nCopyright (c) 2020 Someone Else\n\n"
           "Text."_s;
    // Line ends and indentation within a paragraph become single blanks, and several empty lines
    // become one.
    QTest::newRow("no notice, CR LF lines")
        << u"Line one\r\n  line two\r\n\r\n\r\nNext\r\n"_s
        << u"Copyright (c) 2031 The kelVR8 developers\n\nLine one line two\n\nNext"_s;
    QTest::newRow("empty licence")
        << QString() << u"Copyright (c) 2031 The kelVR8 developers\n\n"_s;
}

void TestAboutInfo::noticeText() {
    QFETCH(QString, licence);
    QFETCH(QString, expected);
    // No licence row contains 2031, so that year in a result shows that the fallback was used.
    QCOMPARE(aboutNoticeText(licence, u"2031"_s), expected);
}

QTEST_GUILESS_MAIN(TestAboutInfo)
#include "tst_aboutinfo.moc"

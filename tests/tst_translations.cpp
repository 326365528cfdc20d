/*
 * Checks that the program's texts appear in the user's language, in its windows as well as in its
 * desktop and metainfo files. The window cases install a catalog for a locale, build the windows
 * with createForms() and compare captions or widths; the file cases use a catalog purely as a
 * lookup table beside what the build wrote. Installed translators and the text locale belong to
 * the whole application, so they are undone after every case. The windows are reached through
 * globals such as md5filelist, so createForms() has to run before anything reads them.
 */
#include "aboutform.h"
#include "base/textlocale.h"
#include "filelistform.h"
#include "listactions.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "progressform.h"
#include "startup.h"
#include "statusbar.h"
#include "statuscounts.h"
#include "translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Takes every catalog out again, so that each case starts in English.
void removeTranslations() {
    // Translators are found as direct children of the application, so one with another parent
    // would stay installed into the next case. findChildren() returns a list of its own, which is
    // why deleting inside the loop is fine.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // The text locale is set apart from the translators, so removing those does not bring it back.
    setTextLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// What the user reads on the main window's buttons and the list dialog, in
// one line, to compare with the expected texts.
QString shownTexts(TMainForm &main) {
    // The pointer is read without a check, so createForms() must have run first.
    const Tmd5filelist *list = md5filelist;
    // The order here is the order of the expected constants below: seven texts of the main window,
    // then seven of the list dialog. A text added or moved here has to change in all three
    // constants.
    return QStringList{
        main.btnmd5->text(),     main.btnmd5list->text(),   main.btnAbout->text(),
        main.btnmd5sum->text(),  main.lbFile->text(),       main.lbCompareMD5->text(),
        main.btnCopy->toolTip(), list->windowTitle(),       list->GroupBox1->title(),
        list->rbNoPath->text(),  list->cbUpperCase->text(), list->btnClipboard->text(),
        list->btnClose->text(),  list->btnSave->text()}
        .join(u" | "_s);
}

// The ampersands mark the access keys and are part of what text() returns, so a translation that
// moves one to another letter fails the comparison too.
const QString EnglishTexts =
    u"md5 | md5 list | about | md5sum | &File | &Compare with | Copy to Clipboard | md5 file list "
    u"| "
    "Display Options | No path | &MD5 Upper Case | C&lipboard | &Close | &Save to ..."_s;
const QString GermanTexts = u"md5 | md5-Liste | über | md5sum | &Datei | &Vergleichen mit | In die "
                            u"Zwischenablage kopieren | "
                            "md5-Dateiliste | Anzeige | Ohne Pfad | &MD5 in Großbuchstaben | "
                            "&Zwischenablage | S&chließen | "
                            "&Speichern unter ..."_s;
const QString FrenchTexts = u"md5 | liste md5 | à propos | md5sum | &Fichier | &Comparer avec | "
                            u"Copier dans le presse-papiers | "
                            "Liste de fichiers md5 | Affichage | Sans chemin | &MD5 en majuscules "
                            "| &Presse-papiers | &Fermer | "
                            "&Enregistrer sous..."_s;

// The width a caption needs in its widget, by the style's own measure.
int neededWidth(QWidget *widget) {
    if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        option.lineWidth = 1;
        // The style places the title, indent included, so the label's right edge is the width
        // needed. QRect::right() is left + width - 1: a label at x 8 that is 100 wide ends at 107
        // and needs 108 pixels.
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        return label.right() + 1;
    }
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // The size hint has the style's least button width in it; what counts
        // is the caption inside the button's bevel.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // What the style keeps for the bevel is the button's width less its contents. With a
        // button 100 wide, contents of 92 and a caption of 60, the need is 60 + 8 = 68.
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QString shown = button->text();
        // The access key mark takes no room of its own on screen, so it must not be measured.
        shown.remove(u'&');
        return button->fontMetrics().horizontalAdvance(shown) + button->width() - contents.width();
    }
    // Labels, check boxes, radio buttons and tool buttons end up here, where the size hint serves
    // as the measure.
    return widget->sizeHint().width();
}

} // namespace

// Qt Test runs the private slots as test cases and pairs a case with its rows by name, so X and
// X_data must be renamed together. The column names given in X_data must likewise match the QFETCH
// names in X.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each data row, also after a failed one, so a check that returns
    // early cannot leave its language behind.
    void cleanup() { removeTranslations(); }
    void catalogsComplete_data();
    void catalogsComplete();
    void windowsInLanguage_data();
    void windowsInLanguage();
    void userLocale_data();
    void userLocale();
    void userLocaleChild();
    void qtCatalogToo();
    void countOfNoneInLanguage();
    void noCaptionClipped_data();
    void noCaptionClipped();
    void desktopFilesInLanguage_data();
    void desktopFilesInLanguage();
    void metainfoInLanguage_data();
    void metainfoInLanguage();
};

void TestTranslations::catalogsComplete_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("de") << u"de"_s;
    QTest::newRow("fr") << u"fr"_s;
}

// Every text of the program has its translation, and the built catalog is
// inside the program.
void TestTranslations::catalogsComplete() {
    QFETCH(QString, language);
    // The catalog's source is read from the source tree, so the test needs that tree at the path
    // the build was given.
    QFile ts(QStringLiteral(KELVR8_SOURCE_DIR "/translations/kelvr8_") + language + u".ts"_s);
    QVERIFY(ts.open(QIODevice::ReadOnly));
    const QByteArray text = ts.readAll();
    // Without this, an empty file would pass the two checks below, which merely look for marks
    // that must be absent.
    QVERIFY(text.contains("<message>"));
    QVERIFY2(!text.contains("type=\"unfinished\""), "an untranslated text");
    QVERIFY2(!text.contains("type=\"vanished\"") && !text.contains("type=\"obsolete\""),
             "a text the program no longer has");
    // The path starting with a colon is a Qt resource, so this looks inside the running test
    // program and not on disk.
    QVERIFY(QFile::exists(u":/i18n/kelvr8_"_s + language + u".qm"_s));
}

void TestTranslations::windowsInLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("catalog");
    QTest::addColumn<QString>("texts");
    // The second column is what installTranslations() must return: false for English and for a
    // language without a catalog, such as Japanese, which then shows the English texts. Austrian
    // German and Canadian French share the catalog of their language.
    QTest::newRow("C") << u"C"_s << false << EnglishTexts;
    QTest::newRow("en_US") << u"en_US"_s << false << EnglishTexts;
    QTest::newRow("en_GB") << u"en_GB"_s << false << EnglishTexts;
    QTest::newRow("de_DE") << u"de_DE"_s << true << GermanTexts;
    QTest::newRow("de_AT") << u"de_AT"_s << true << GermanTexts;
    QTest::newRow("fr_FR") << u"fr_FR"_s << true << FrenchTexts;
    QTest::newRow("fr_CA") << u"fr_CA"_s << true << FrenchTexts;
    QTest::newRow("ja_JP") << u"ja_JP"_s << false << EnglishTexts;
}

void TestTranslations::windowsInLanguage() {
    QFETCH(QString, locale);
    QFETCH(bool, catalog);
    QFETCH(QString, texts);
    QCOMPARE(installTranslations(*qApp, QLocale(locale)), catalog);
    // The window goes away at the end of the function, before cleanup() takes the catalogs out.
    const std::unique_ptr<TMainForm> main(createForms());
    QCOMPARE(shownTexts(*main), texts);
}

void TestTranslations::userLocale_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("texts");
    QTest::newRow("LANG=C") << QStringList{u"LANG=C"_s} << EnglishTexts;
    QTest::newRow("LANG=en_US.UTF-8") << QStringList{u"LANG=en_US.UTF-8"_s} << EnglishTexts;
    QTest::newRow("LANG=de_DE.UTF-8") << QStringList{u"LANG=de_DE.UTF-8"_s} << GermanTexts;
    QTest::newRow("LANG=fr_FR.UTF-8") << QStringList{u"LANG=fr_FR.UTF-8"_s} << FrenchTexts;
    // With both variables set, LC_ALL wins over LANG, so the German setting must not show through
    // in these last two rows.
    QTest::newRow("LC_ALL over LANG")
        << QStringList{u"LANG=de_DE.UTF-8"_s, u"LC_ALL=fr_FR.UTF-8"_s} << FrenchTexts;
    QTest::newRow("LC_ALL=C over LANG")
        << QStringList{u"LANG=de_DE.UTF-8"_s, u"LC_ALL=C"_s} << EnglishTexts;
}

// A program started in the user's locale, as a desktop starts it: this test
// in a process of its own, whose locale comes from the environment alone.
void TestTranslations::userLocale() {
    QFETCH(QStringList, environment);
    QFETCH(QString, texts);
    // The rest of the environment is kept, since the child needs it to start and open windows. The
    // locale variables are removed first, or an LC_ALL of the person running the tests would
    // override the row's LANG.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    // Splits at the first equals sign: "LC_ALL=fr_FR.UTF-8" gives the name LC_ALL and the value
    // fr_FR.UTF-8.
    for (const QString &setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    env.insert(u"KELVR8_EXPECTED_TEXTS"_s, texts);
    QProcess child;
    child.setProcessEnvironment(env);
    // Naming a test function on the command line makes Qt Test run that one alone, so the child
    // does not start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {u"userLocaleChild"_s});
    // The limit is two minutes, in milliseconds. The wait also fails if the child could not be
    // started.
    QVERIFY(child.waitForFinished(120000));
    // Qt Test's exit code counts failures, and a skip is not one. The child therefore proves
    // something only if the expected texts reach it through the environment.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardOutput().constData());
}

// The child's side of userLocale; on its own it has nothing to check.
void TestTranslations::userLocaleChild() {
    // A normal run of all cases comes through here as well, without the variable, and skips.
    const QString expected = qEnvironmentVariable("KELVR8_EXPECTED_TEXTS");
    if (expected.isEmpty())
        QSKIP("run by userLocale in a process of its own");
    // No locale is passed, so the process's own decides. The result is left unchecked because it
    // differs between rows; the texts below tell whether the choice was right.
    installTranslations(*qApp);
    const std::unique_ptr<TMainForm> main(createForms());
    QCOMPARE(shownTexts(*main), expected);
}

// File dialogs and message boxes speak the language too: Qt's own catalog.
void TestTranslations::qtCatalogToo() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + u"/qtbase_de.qm"_s))
        QSKIP("Qt's catalogs are not installed (qt6-translations-l10n)");
    QVERIFY(installTranslations(*qApp, QLocale(u"de_DE"_s)));
    // translate() gives back the source text when no catalog has it, so a missing Qt catalog would
    // show here as "Cancel".
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"Suchen in:"_s);
}

// A count chosen in the status bar keeps its button once none is left, and
// that caption speaks the window's language too.
void TestTranslations::countOfNoneInLanguage() {
    QVERIFY(installTranslations(*qApp, QLocale(u"de_DE"_s)));
    const std::unique_ptr<TMainForm> main(createForms());
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The two sums differ, so this entry is counted under KindNoMatch.
    main->UpdateFileEntry("/nowhere/a.txt", QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"),
                          QStringLiteral("00000000000000000000000000000000"), Md5Kind);
    StatusCounts *counts = main->findChild<QueueStatusBar *>()->counts;
    // QTRY_COMPARE keeps the event loop running and tries again until the caption matches or time
    // runs out, so the count need not be updated within the call above.
    QTRY_COMPARE(counts->button(KindNoMatch)->text(), u"1 abweichend"_s);
    // The click has to come before the row is removed: it is the chosen count that keeps its
    // button at zero.
    QTest::mouseClick(counts->button(KindNoMatch), Qt::LeftButton);
    main->files()->removeRow(0);
    QTRY_COMPARE(counts->button(KindNoMatch)->text(), u"0 abweichend"_s);
    QCOMPARE(counts->button(KindNoMatch)->accessibleName(), u"0 abweichend"_s);
}

void TestTranslations::noCaptionClipped_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("en") << u"en_US"_s;
    QTest::newRow("de") << u"de_DE"_s;
    QTest::newRow("fr") << u"fr_FR"_s;
}

// Each window at its own size shows every caption whole.
void TestTranslations::noCaptionClipped() {
    QFETCH(QString, locale);
    // The result is ignored because the English row installs no catalog.
    installTranslations(*qApp, QLocale(locale));
    const std::unique_ptr<TMainForm> main(createForms());
    main->show();
    QList<QWidget *> windows{main.get(), md5filelist, AboutForm, ProgressForm};
    QStringList clipped;
    for (QWidget *window : windows) {
        window->show();
        // Widths are compared only once the window is on screen, when its layout has given the
        // widgets their real sizes.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // If the variable names a folder, each window is saved there as a picture, for instance
        // one starting with "de_DE-". This comes before the measuring, so a failing run leaves its
        // pictures too.
        const QString shots = qEnvironmentVariable("KELVR8_SCREENSHOTS");
        if (!shots.isEmpty())
            window->grab().save(u"%1/%2-%3.png"_s.arg(shots, locale, window->objectName()));
        QList<QWidget *> captioned;
        for (auto *button : window->findChildren<QAbstractButton *>())
            captioned.append(button);
        for (auto *label : window->findChildren<QLabel *>())
            captioned.append(label);
        for (auto *group : window->findChildren<QGroupBox *>())
            captioned.append(group);
        for (QWidget *widget : std::as_const(captioned)) {
            // The status bar's texts shorten themselves by design.
            if (!widget->isVisible() || qobject_cast<QStatusBar *>(widget->parentWidget()))
                continue;
            // A caption that fits exactly passes: 80 needed in 80 is whole, 81 is clipped.
            // Findings are collected instead of failing at once, so that one run names every
            // clipped caption in all windows.
            if (neededWidth(widget) > widget->width()) {
                clipped.append(u"%1 in %2 needs %3 pixels, has %4"_s.arg(
                    widget->objectName(), window->objectName(),
                    QString::number(neededWidth(widget)), QString::number(widget->width())));
            }
        }
        window->hide();
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"; "_s)));
}

namespace {

// The program's own catalog for one language, as the build made it.
std::unique_ptr<QTranslator> catalogFor(const QString &language) {
    auto catalog = std::make_unique<QTranslator>();
    // The catalog is loaded but not installed, so looking texts up in it leaves the application's
    // language alone. Callers must check for null, the answer when the resource is missing or
    // unreadable.
    if (!catalog->load(u":/i18n/kelvr8_%1.qm"_s.arg(language)))
        return nullptr;
    return catalog;
}

QByteArray builtFile(const QString &name) {
    QFile file(QStringLiteral(KELVR8_BINARY_DIR) + u'/' + name);
    // A file that cannot be opened gives empty bytes, without an error here; the callers notice
    // through their own checks on the content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestTranslations::desktopFilesInLanguage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    // Six files in two languages make twelve rows, each named after both, as in
    // "filemanagers/kelvr8-verify.desktop, de".
    for (const char *file :
         {"desktop/org.kelvr8.kelvr8.desktop", "desktop/org.kelvr8.kelvr8.check.desktop",
          "filemanagers/kelvr8-compute.desktop", "filemanagers/kelvr8-verify.desktop",
          "filemanagers/kelvr8-compute.nemo_action", "filemanagers/kelvr8-verify.nemo_action"}) {
        for (const char *language : {"de", "fr"})
            QTest::addRow("%s, %s", file, language) << QString::fromLatin1(file) << language;
    }
}

// What a menu, Dolphin or Nemo shows in German or French: every text of
// the installed desktop files has its line for the language, and it says
// what the program's catalog says.
void TestTranslations::desktopFilesInLanguage() {
    QFETCH(QString, file);
    QFETCH(QString, language);
    const std::unique_ptr<QTranslator> catalog = catalogFor(language);
    QVERIFY(catalog);
    const QStringList lines = QString::fromUtf8(builtFile(file)).split(u'\n');
    QVERIFY2(lines.size() > 3, qPrintable(file));
    int texts = 0;
    // The equals sign must follow the key directly, so "Name=" matches as an English line while
    // "Name[de]=" does not.
    const QRegularExpression text(u"^(Name|GenericName|Comment|Keywords)=(.*)$"_s);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = text.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        const QString key = match.captured(1), english = match.captured(2);
        // "kelVR8" is a name in every language.
        if (english == u"kelVR8"_s)
            continue;
        ++texts;
        // QTranslator returns an empty string for a text it does not know, unlike
        // QCoreApplication::translate(), so a missing entry can be told apart from one equal to
        // the English.
        const QString expected = catalog->translate("DesktopEntry", english.toUtf8().constData());
        QVERIFY2(!expected.isEmpty() && expected != english, qPrintable(english));
        // Right below the English line, where the other languages are too.
        QStringList below;
        // Gathers the unbroken run of lines for the same key. After "Name=" it takes "Name[de]="
        // and "Name[fr]=" and stops at the first line that starts otherwise, so a translation
        // further down is not found.
        for (qsizetype j = i + 1; j < lines.size() && lines.at(j).startsWith(key + u'['); ++j)
            below.append(lines.at(j));
        QVERIFY2(below.contains(key + u'[' + language + u"]="_s + expected),
                 qPrintable(key + u": "_s + below.join(u" | "_s)));
    }
    // Guards against a file in which no line was checked, which would otherwise pass.
    QVERIFY2(texts >= 1, qPrintable(file));
}

void TestTranslations::metainfoInLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("de") << u"de"_s;
    QTest::newRow("fr") << u"fr"_s;
}

// What a software centre shows in German or French: the summary, each
// paragraph, item and caption in the language, from the same catalog; and
// the metainfo names the catalogs, so that the centre can say which
// languages the program speaks.
void TestTranslations::metainfoInLanguage() {
    QFETCH(QString, language);
    const std::unique_ptr<QTranslator> catalog = catalogFor(language);
    QVERIFY(catalog);
    QXmlStreamReader xml(builtFile(u"desktop/org.kelvr8.kelvr8.metainfo.xml"_s));
    QStringList english, translated, untranslated, catalogs;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString tag = xml.name().toString();
        // These elements name the catalogs and hold no text to translate, so they are collected
        // apart from the rest.
        if (tag == u"translation"_s) {
            if (xml.attributes().value(u"type"_s) == u"qt"_s)
                catalogs.append(xml.readElementText());
            continue;
        }
        if (!QStringList{u"summary"_s, u"p"_s, u"li"_s, u"caption"_s}.contains(tag))
            continue;
        const QString lang = xml.attributes().value(u"xml:lang"_s).toString();
        // simplified() turns line breaks and indentation into single spaces, so the file's layout
        // does not matter. readElementText() raises an error on a nested element, so markup inside
        // one of these texts ends the loop and fails the check below.
        const QString text = xml.readElementText().simplified();
        // An element without a language is the English source. One in a language other than the
        // row's is passed over.
        if (lang.isEmpty())
            english.append(text);
        else if (lang == language)
            translated.append(text);
    }
    // The loop also ends on a parse error, so this comes before the lists are judged; they could
    // be cut short.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(catalogs, QStringList{u"kelvr8"_s});
    // A lower bound, so that a file with hardly any texts cannot pass by leaving the loop below
    // little to do.
    QVERIFY(english.size() >= 8);
    for (const QString &text : std::as_const(english)) {
        // The lookup key is the text with its spaces already collapsed, so the catalog must hold
        // the source in that form. The answer is collapsed as well, to compare with the texts
        // gathered above.
        const QString expected =
            catalog->translate("Metainfo", text.toUtf8().constData()).simplified();
        if (expected.isEmpty() || !translated.contains(expected))
            untranslated.append(text);
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u"\n"_s)));
}

// The macro supplies main() with a QApplication, which the windows need. The .moc file is included
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

// The checksum list dialog: its controls, the list text in each path mode on
// this host's path syntax, the base path box and chooser, the clipboard copy,
// and saving.
#include "filelistform.h"
#include "lists/checksumlist.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "testprompts.h"

#include "testforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// QTest::addColumn rejects at compile time a column type that the meta-type system does not know.
// Declaring DigestKind also makes QList<DigestKind> usable as the "kinds" column of
// saveOffersFolderAndName_data().
Q_DECLARE_METATYPE(DigestKind)

namespace {

// Kept in lower case because the expected lines use it as it stands while the upper-case box is
// off.
const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s;   // MD5 of "a", RFC 1321
const QString DigestAbc = u"900150983cd24fb0d6963f7d28e17f72"_s; // MD5 of "abc", RFC 1321

// The main window with a few hashed entries and the dialog over it.
class Fixture {
public:
    // The order of these entries is the order of the lines the tests expect: f.bin, g.bin, h.bin,
    // i.bin. The pending and the failed entry give no line, so six entries make four lines, and
    // tests that add one more count on five.
    Fixture() : form(QList<QByteArray>()), dialog(form.files(), &form) {
        form.UpdateFileEntry("/data/sub/f.bin"_ba, DigestA, DigestA, Md5Kind);     // match
        form.UpdateFileEntry("/g.bin"_ba, DigestAbc, DigestA, Md5Kind);            // no match
        form.UpdateFileEntry("/data/pending.bin"_ba, QString(), DigestA, Md5Kind); // no line
        // Recorded in upper case, yet the path mode rows expect its line in lower case: the letter
        // case of a line comes from the dialog's box and not from the entry.
        form.UpdateFileEntry("//server/share/h.bin"_ba, DigestA.toUpper(), QString(), Md5Kind);
        form.UpdateFileEntry("/data/failed.bin"_ba, u"error: Permission denied"_s, QString(),
                             Md5Kind);
        form.UpdateFileEntry("rel/i.bin"_ba, DigestAbc, DigestAbc, Md5Kind);
    }
    // The list text as the box shows it, one line per entry.
    QStringList lines() const {
        // The text ends with a line break, so splitting leaves one empty string at the end. Just
        // that one is dropped; an empty line elsewhere stays in the result and fails the
        // comparison. An empty text gives an empty list.
        QStringList list = dialog.txtList->toPlainText().split(u'\n');
        if (!list.isEmpty() && list.last().isEmpty())
            list.removeLast();
        return list;
    }

    // Declared before the dialog because the dialog is built from form.files() and has the form as
    // its parent. Members are destroyed in reverse order, so the dialog is gone before the form
    // could delete it as a child.
    TMainForm form;
    Tmd5filelist dialog;
};

} // namespace

// Tests of the dialog, most of them on a Fixture of their own, so options and entries do not carry
// over between them. Qt Test runs the slots in this order and calls a test once for each row of
// its _data slot. The sfv test builds its entries from real files instead, with the hashing
// running.
class TestFileListForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void window();
    void controls_data();
    void controls();
    void tabOrder();
    void pathModes_data();
    void pathModes();
    void leavingBasePath_data();
    void leavingBasePath();
    void choosingBasePath_data();
    void choosingBasePath();
    void clipboardHoldsTheSavedBytes();
    void saveDialogSettings();
    void saveCancelledOrRefused();
    void saveOffersFolderAndName_data();
    void saveOffersFolderAndName();
    void optionsKeptAcrossShowings();
    void shownModallyFromMainWindow();
    void sfvSavedForTheTools_data();
    void sfvSavedForTheTools();
};

// Runs before each test and each data row. The clipboard belongs to the whole application, so text
// copied by one test could otherwise satisfy a later one.
void TestFileListForm::init() {
    QGuiApplication::clipboard()->clear();
}

void TestFileListForm::window() {
    Fixture f;
    Tmd5filelist &d = f.dialog;
    QCOMPARE(d.objectName(), u"md5filelist"_s);
    // Constructing the dialog also sets the global pointer of the same name.
    QCOMPARE(md5filelist, &d);
    QCOMPARE(d.windowTitle(), u"md5 file list"_s);
    // Equal minimum and maximum sizes mean the window cannot be resized, which is what lets
    // controls_data() state fixed places.
    QCOMPARE(d.minimumSize(), QSize(642, 368));
    QCOMPARE(d.maximumSize(), QSize(642, 368));
    QVERIFY(d.txtList->isReadOnly());
    // A list's digests stand one above the other, and so do the names that
    // follow them.
    QVERIFY2(unevenAdvances(d.txtList->font()).isEmpty(),
             qPrintable(QFontInfo(d.txtList->font()).family() + u": "_s +
                        unevenAdvances(d.txtList->font())));
    QCOMPARE(d.txtList->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(d.txtList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(d.txtList->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The options a program start begins with.
    QVERIFY(d.rbNoPath->isChecked());
    QVERIFY(!d.rbLastFolder->isChecked() && !d.rbbased->isChecked());
    QVERIFY(d.txtPath->text().isEmpty());
    QVERIFY(!d.cbUpperCase->isChecked());
    // The fixture's entries are already in the model, but the list is built when the dialog shows,
    // and this test does not show it.
    QVERIFY(d.txtList->toPlainText().isEmpty());
}

// One row per control: its object name, its parent's, the caption with its "&" marker, the place
// relative to that parent, and the name given to assistive tools, which has no "&".
void TestFileListForm::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("accessibleName");

    // Controls without a caption carry the null string; controls() compares captions of buttons
    // and group boxes alone, so it is not looked at for the two text boxes.
    const QString dialog = u"md5filelist"_s, group = u"GroupBox1"_s, none;
    QTest::newRow("txtList") << u"txtList"_s << dialog << none << QRect(8, 136, 625, 193)
                             << u"List"_s;
    QTest::newRow("GroupBox1") << u"GroupBox1"_s << dialog << u"Display Options"_s
                               << QRect(8, 8, 625, 121) << u"Display Options"_s;
    QTest::newRow("rbNoPath") << u"rbNoPath"_s << group << u"No path"_s << QRect(24, 16, 113, 17)
                              << u"No path"_s;
    QTest::newRow("rbLastFolder") << u"rbLastFolder"_s << group << u"Include last folder"_s
                                  << QRect(24, 40, 113, 17) << u"Include last folder"_s;
    QTest::newRow("rbbased") << u"rbbased"_s << group << u"based on path"_s
                             << QRect(24, 64, 113, 17) << u"based on path"_s;
    QTest::newRow("txtPath") << u"txtPath"_s << group << none << QRect(40, 80, 329, 21)
                             << u"Base path"_s;
    QTest::newRow("btnChoosePath")
        << u"btnChoosePath"_s << group << u"..."_s << QRect(372, 80, 21, 21) << u"..."_s;
    QTest::newRow("cbUpperCase") << u"cbUpperCase"_s << group << u"&MD5 Upper Case"_s
                                 << QRect(496, 56, 121, 17) << u"MD5 Upper Case"_s;
    QTest::newRow("btnClipboard") << u"btnClipboard"_s << dialog << u"C&lipboard"_s
                                  << QRect(480, 336, 75, 25) << u"Clipboard"_s;
    QTest::newRow("btnClose") << u"btnClose"_s << dialog << u"&Close"_s << QRect(560, 336, 75, 25)
                              << u"Close"_s;
    QTest::newRow("btnSave") << u"btnSave"_s << dialog << u"&Save to ..."_s
                             << QRect(400, 336, 75, 25) << u"Save to ..."_s;
}

void TestFileListForm::controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, rect);
    QFETCH(QString, accessibleName);

    Fixture f;
    f.dialog.show();
    // The search goes through all levels below the dialog, so it also finds the controls inside
    // GroupBox1; the parent check then tells the two levels apart.
    auto *w = f.dialog.findChild<QWidget *>(name);
    QVERIFY(w != nullptr);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->accessibleName(), accessibleName);
    // QAbstractButton covers the push buttons, the radio buttons and the check box alike.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), caption);
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        QCOMPARE(box->title(), caption);
    // At its designed place; wider or taller only where a caption needs it,
    // and never clipped. A caption too wide for the place shifts it a little
    // to the left, so that it stays inside its parent.
    QCOMPARE(w->y(), rect.y());
    // For a control designed at x = 24, anything from 16 to 24 passes; a shift to the right does
    // not.
    QVERIFY2(w->x() <= rect.x() && w->x() >= rect.x() - 8, qPrintable(QString::number(w->x())));
    QVERIFY(w->width() >= rect.width());
    QVERIFY(w->height() >= rect.height());
    if (qobject_cast<QCheckBox *>(w) != nullptr || qobject_cast<QRadioButton *>(w) != nullptr)
        QVERIFY(w->width() >= w->sizeHint().width());
    // QRect::right() is x + width - 1, the last column inside the rectangle. The list box at x = 8
    // with width 625 ends at 632, inside a dialog 642 wide.
    QVERIFY(w->geometry().right() < w->parentWidget()->width());
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter
    // pressed in the base path box would then click one.
    if (auto *button = qobject_cast<QPushButton *>(w))
        QVERIFY(!button->autoDefault() && !button->isDefault());
}

// Close comes before Save in the tab order although it stands to the right of it, at x = 560
// against 400, so the order cannot be derived from the places.
void TestFileListForm::tabOrder() {
    Fixture f;
    Tmd5filelist &d = f.dialog;
    d.show();
    const QList<QWidget *> expected{d.txtList,  d.rbNoPath,      d.rbLastFolder, d.rbbased,
                                    d.txtPath,  d.btnChoosePath, d.cbUpperCase,  d.btnClipboard,
                                    d.btnClose, d.btnSave};
    QCOMPARE(tabSequence(d.txtList, static_cast<int>(expected.size())), expected);
}

// Expected lines are the digest, one blank and the name, in entry order. The base path is removed
// as plain leading text, so each "rbbased" row follows from counting characters.
void TestFileListForm::pathModes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QStringList>("expected");

    const QString a = DigestA, abc = DigestAbc;
    QTest::newRow("no path") << u"rbNoPath"_s << QString() << false
                             << QStringList{a + u" f.bin"_s, abc + u" g.bin"_s, a + u" h.bin"_s,
                                            abc + u" i.bin"_s};
    QTest::newRow("no path, upper case")
        << u"rbNoPath"_s << QString() << true
        << QStringList{a.toUpper() + u" f.bin"_s, abc.toUpper() + u" g.bin"_s,
                       a.toUpper() + u" h.bin"_s, abc.toUpper() + u" i.bin"_s};
    // The last folder is the one directly above the file: "/data/sub/f.bin" gives "sub/f.bin".
    // "/g.bin" has just the root above it and keeps its slash.
    QTest::newRow("last folder") << u"rbLastFolder"_s << QString() << false
                                 << QStringList{a + u" sub/f.bin"_s, abc + u" /g.bin"_s,
                                                a + u" share/h.bin"_s, abc + u" rel/i.bin"_s};
    // The six characters of "/data/" come off "/data/sub/f.bin" and leave "sub/f.bin". Paths that
    // do not begin with the base stay whole.
    QTest::newRow("based on a folder")
        << u"rbbased"_s << u"/data/"_s << false
        << QStringList{a + u" sub/f.bin"_s, abc + u" /g.bin"_s, a + u" //server/share/h.bin"_s,
                       abc + u" rel/i.bin"_s};
    QTest::newRow("based on a folder without separator")
        << u"rbbased"_s << u"/data"_s << false
        << QStringList{a + u" /sub/f.bin"_s, abc + u" /g.bin"_s, a + u" //server/share/h.bin"_s,
                       abc + u" rel/i.bin"_s};
    // Three characters go, in the middle of a folder name: "/data/sub/f.bin" becomes
    // "ta/sub/f.bin".
    QTest::newRow("based on text, not folders")
        << u"rbbased"_s << u"/da"_s << false
        << QStringList{a + u" ta/sub/f.bin"_s, abc + u" /g.bin"_s, a + u" //server/share/h.bin"_s,
                       abc + u" rel/i.bin"_s};
    // One slash is taken, once: "//server/share/h.bin" keeps its second one, and the relative
    // "rel/i.bin" has none to lose.
    QTest::newRow("based on the root")
        << u"rbbased"_s << u"/"_s << false
        << QStringList{a + u" data/sub/f.bin"_s, abc + u" g.bin"_s, a + u" /server/share/h.bin"_s,
                       abc + u" rel/i.bin"_s};
    QTest::newRow("names compare exactly")
        << u"rbbased"_s << u"/DATA/"_s << false
        << QStringList{a + u" /data/sub/f.bin"_s, abc + u" /g.bin"_s,
                       a + u" //server/share/h.bin"_s, abc + u" rel/i.bin"_s};
    QTest::newRow("empty base") << u"rbbased"_s << QString() << false
                                << QStringList{a + u" /data/sub/f.bin"_s, abc + u" /g.bin"_s,
                                               a + u" //server/share/h.bin"_s,
                                               abc + u" rel/i.bin"_s};
}

void TestFileListForm::pathModes() {
    QFETCH(QString, mode);
    QFETCH(QString, base);
    QFETCH(bool, upperCase);
    QFETCH(QStringList, expected);

    Fixture f;
    f.dialog.show();
    // Set from code without the focus passing through the box, so the step that appends a
    // separator on leaving does not run. The rows with "/data" and "/da" need the text to arrive
    // as given.
    f.dialog.txtPath->setText(base);
    f.dialog.cbUpperCase->setChecked(upperCase);
    auto *radio = f.dialog.findChild<QRadioButton *>(mode);
    // Selecting the button rebuilds, so this works for the first one too.
    radio->setChecked(false);
    QTest::mouseClick(radio, Qt::LeftButton);
    QVERIFY(radio->isChecked());
    // Built by an explicit call, so the result does not depend on which of the option changes
    // above rebuilds the list by itself.
    f.dialog.BuildList();
    QCOMPARE(f.lines(), expected);
    // The bytes end each line with CR LF, the last one included, whereas lines() sees the text
    // box's single line feeds.
    QCOMPARE(f.dialog.listBytes(), (expected.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
    // The per-entry texts that make up a line.
    QCOMPARE(f.dialog.EntryDigestText(0) + u' ' + f.dialog.EntryPathText(0), expected.first());
}

// Last folder and base "/data/" both turn the first entry into "sub/f.bin". What the first line
// proves is the added separator, since a base of "/data" would leave "/sub/f.bin"; the mode is
// checked through the radio button.
void TestFileListForm::leavingBasePath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("startMode");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedMode");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("appends the separator and selects based on path")
        << u"/data"_s << u"rbLastFolder"_s << u"/data/"_s << u"rbbased"_s
        << DigestA + u" sub/f.bin"_s;
    QTest::newRow("already ends with the separator")
        << u"/data/"_s << u"rbbased"_s << u"/data/"_s << u"rbbased"_s << DigestA + u" sub/f.bin"_s;
    QTest::newRow("empty: nothing happens") << QString() << u"rbLastFolder"_s << QString()
                                            << u"rbLastFolder"_s << DigestA + u" sub/f.bin"_s;
}

// Types a base path and moves the focus away, which is the event under test; no button is clicked.
void TestFileListForm::leavingBasePath() {
    QFETCH(QString, typed);
    QFETCH(QString, startMode);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedMode);
    QFETCH(QString, firstLine);

    Fixture f;
    Tmd5filelist &d = f.dialog;
    d.show();
    // Focus events reach the box only in an active window. Without this wait the box might not
    // notice that it was left.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Chosen before the extra entry is added, so a rebuild caused by the mode change cannot
    // already contain that entry.
    d.findChild<QRadioButton *>(startMode)->setChecked(true);
    // A change since the last build shows only if leaving the box rebuilds.
    f.form.UpdateFileEntry("/data/new.bin"_ba, DigestAbc, QString(), Md5Kind);
    d.txtPath->setFocus();
    QTest::keyClicks(d.txtPath, typed);
    // Takes the focus without clicking, so that nothing but leaving the box can have rebuilt the
    // list.
    d.btnClipboard->setFocus();

    QCOMPARE(d.txtPath->text(), expectedText);
    QVERIFY(d.findChild<QRadioButton *>(expectedMode)->isChecked());
    QCOMPARE(f.lines().value(0), firstLine);
    // Four lines come from the fixture and the fifth is new.bin, so five lines mean the list was
    // built again. An empty box must leave it at four.
    const bool rebuilt = f.lines().size() == 5;
    QCOMPARE(rebuilt, !typed.isEmpty());
}

void TestFileListForm::choosingBasePath_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("firstLine");

    // With its final separator, so that the names below it stay relative.
    QTest::newRow("a folder: shown with the separator")
        << u"/data"_s << u"/data/"_s << DigestA + u" sub/f.bin"_s;
    QTest::newRow("a folder given with a separator")
        << u"/data/"_s << u"/data/"_s << DigestA + u" sub/f.bin"_s;
    QTest::newRow("the root keeps it") << u"/"_s << u"/"_s << DigestA + u" data/sub/f.bin"_s;
    // An empty choice must change nothing: the typed text and the last folder mode stay, and
    // "sub/f.bin" here comes from that mode.
    QTest::newRow("cancelled") << QString() << u"/typed"_s << DigestA + u" sub/f.bin"_s;
}

void TestFileListForm::choosingBasePath() {
    QFETCH(QString, chosen);
    QFETCH(QString, expectedText);
    QFETCH(QString, firstLine);

    Fixture f;
    Tmd5filelist &d = f.dialog;
    d.show();
    d.rbLastFolder->setChecked(true);
    // No entry begins with this text, so if it were still the base after a choice, the first line
    // would show the full path.
    d.txtPath->setText(u"/typed"_s);
    // Has to exist before the click, which returns with the chooser already answered.
    PromptAnswers answers;
    answers.chosenFolder = chosen;
    d.btnChoosePath->click();

    // One caption in the list also means that the chooser came up exactly once.
    QCOMPARE(answers.chooserCaptions, QStringList{u"Choose a directory:"_s});
    QCOMPARE(d.txtPath->text(), expectedText);
    // Accepting a folder switches to "based on path" as well; cancelling leaves the mode alone.
    QCOMPARE(d.rbbased->isChecked(), !chosen.isEmpty());
    QCOMPARE(f.lines().value(0), firstLine);
}

void TestFileListForm::clipboardHoldsTheSavedBytes() {
    Fixture f;
    Tmd5filelist &d = f.dialog;
    // A name with bytes beyond ASCII goes out as UTF-8 both ways.
    f.form.UpdateFileEntry("/data/\u00fcber caf\u00e9.txt"_ba, DigestA, QString(), Md5Kind);
    // Shown after the entry is added, because showing builds the list; this gives the five lines
    // counted below.
    d.show();
    d.rbLastFolder->setChecked(true);
    d.btnClipboard->click();

    TemporaryFolder dir;
    PromptAnswers answers;
    answers.chosenFile = dir.filePath(u"list.md5sum"_s);
    d.btnSave->click();
    QVERIFY(answers.errors.isEmpty());
    const QByteArray saved = readFile(answers.chosenFile);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(saved));
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows:
    // the "be" of "ber" would become part of the escape.
    QVERIFY(saved.endsWith(QByteArray("data/\xc3\xbc"
                                      "ber caf\xc3\xa9.txt\r\n")));
    QCOMPARE(saved.count("\r\n"), 5);
    // As many line feeds as CR LF pairs means that no line ends in a bare line feed.
    QCOMPARE(saved.count('\n'), 5);
    // The whole text stays selected.
    QCOMPARE(d.txtList->textCursor().selectedText().size(), d.txtList->toPlainText().size());
}

void TestFileListForm::saveDialogSettings() {
    TemporaryFolder dir;
    // Three names for the file listing below, one of them, README, without a dot.
    for (const char *name : {"list.md5sum", "README", "notes.txt"}) {
        QFile file(dir.filePath(QLatin1StringView(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Fixture f;
    QFileDialog *save = f.dialog.saveDialog();
    // A second call gives the same dialog, which is why the tests can inspect it after a save has
    // finished.
    QCOMPARE(f.dialog.saveDialog(), save);
    QCOMPARE(save->objectName(), u"SaveDialog"_s);
    QCOMPARE(save->windowTitle(), u"Save to ..."_s);
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save->defaultSuffix(), u"md5sum"_s);
    QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(save->nameFilters(),
             (QStringList{u"md5sum Files (*.md5sum)"_s, u"All Files (*.*)"_s}));
    QCOMPARE(save->selectedNameFilter(), u"md5sum Files (*.md5sum)"_s);

    // "All Files" shows names without a dot too.
    save->setDirectory(dir.path());
    save->selectNameFilter(u"All Files (*.*)"_s);
    // Selecting a filter from code does not emit this signal; Qt sends it when a user picks one.
    // It is emitted here so that whatever the dialog connected to it runs.
    emit save->filterSelected(u"All Files (*.*)"_s);
    // Qt's own file dialog keeps its listing in such a model, and its rows are the names a user
    // would see.
    auto *model = save->findChild<QFileSystemModel *>();
    QVERIFY(model != nullptr);
    const QModelIndex folder = model->index(dir.path());
    // The model reads the folder in the background, hence the retries. If "*.*" were matched
    // literally, README would be missing and the count would stay at two.
    QTRY_COMPARE(model->rowCount(folder), 3);
}

void TestFileListForm::saveOffersFolderAndName_data() {
    QTest::addColumn<QList<DigestKind>>("kinds"); // of entries added to the fixture's MD5 ones
    QTest::addColumn<bool>("base");
    QTest::addColumn<QString>("name"); // as the dialog would save it, ending and all
    QTest::addColumn<QString>("suffix");
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    QTest::newRow("MD5, no base folder")
        << QList<DigestKind>{} << false << u"MD5SUMS.md5sum"_s << u"md5sum"_s;
    QTest::newRow("MD5 in the base folder")
        << QList<DigestKind>{} << true << u"MD5SUMS.md5sum"_s << u"md5sum"_s;
    // One SHA-256 entry beside the fixture's MD5 ones is enough: no single kind describes the
    // list, so the offered name is neutral and has no ending.
    QTest::newRow("MD5 and SHA-256")
        << QList<DigestKind>{sha256} << true << u"CHECKSUMS"_s << QString();
}

// "Save to ..." starts in the base folder when one is set, and offers a
// name after the digests' kind.
void TestFileListForm::saveOffersFolderAndName() {
    QFETCH(QList<DigestKind>, kinds);
    QFETCH(bool, base);
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    Fixture f;
    Tmd5filelist &d = f.dialog;
    // A digest has two hex digits per byte. SHA-256 has 32 bytes, so its entry is "/other/32" with
    // a digest of 64 times "a".
    for (const DigestKind kind : kinds)
        f.form.UpdateFileEntry("/other/" + QByteArray::number(kind.bytes),
                               QString(2 * kind.bytes, u'a'), QString(), kind);
    TemporaryFolder dir;
    d.show();
    if (base) {
        // The box must hold the focus first, or moving it to the button would not count as leaving
        // the box.
        d.txtPath->setFocus();
        d.txtPath->setText(dir.path());
        d.btnSave->setFocus(); // leaving the box takes the base folder
    }
    PromptAnswers answers;
    // Differs from the offered name, so the file found at the end is the one chosen and not the
    // one suggested.
    answers.chosenFile = dir.filePath(u"saved"_s);
    QTest::mouseClick(d.btnSave, Qt::LeftButton);
    QCOMPARE(answers.shownFileDialogs.size(), 1);
    QFileDialog *shown = answers.shownFileDialogs.first();
    if (base)
        QCOMPARE(shown->directory().absolutePath(), QDir(dir.path()).absolutePath());
    // For a dialog that saves, selectedFiles() appends the default suffix to a name without an
    // ending. Name and suffix therefore belong together: with an empty suffix "CHECKSUMS" stays
    // bare.
    QCOMPARE(QFileInfo(shown->selectedFiles().value(0)).fileName(), name);
    QCOMPARE(shown->defaultSuffix(), suffix);
    QVERIFY(QFile::exists(answers.chosenFile));
}

void TestFileListForm::saveCancelledOrRefused() {
    TemporaryFolder dir;
    const QString fifo = dir.filePath(u"pipe"_s);
    // A named pipe exists but is no regular file; opening one for writing can block until
    // something reads from it.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Fixture f;
    Tmd5filelist &d = f.dialog;
    d.show();
    const QString text = d.txtList->toPlainText();

    // With no chosen file set, the save dialog counts as cancelled.
    PromptAnswers answers;
    d.btnSave->click(); // cancelled
    QCOMPARE(answers.shownFileDialogs, QList<QFileDialog *>{d.saveDialog()});
    QVERIFY(answers.errors.isEmpty());
    // QDir::System is needed for the pipe to be listed at all. With it, the single name proves
    // that cancelling created no file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{u"pipe"_s});

    answers.chosenFile = fifo;
    d.btnSave->click();
    QCOMPARE(answers.errors,
             QStringList{
                 u"Cannot create file \"%1\". It exists and is not a regular file."_s.arg(fifo)});
    // The word struct is required, since the function stat() hides the type of the same name.
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(fifo).constData(), &info), 0);
    // The refusal must also leave the pipe in place, not replace it with a regular file.
    QVERIFY(S_ISFIFO(info.st_mode));
    // The dialog stays with its text.
    QVERIFY(d.isVisible());
    QCOMPARE(d.txtList->toPlainText(), text);
}

void TestFileListForm::optionsKeptAcrossShowings() {
    Fixture f;
    Tmd5filelist &d = f.dialog;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.rbLastFolder->setChecked(true);
    d.cbUpperCase->setChecked(true);
    d.txtPath->setText(u"/data/"_s);
    // QDialog turns Escape into reject(), so this is the closing path without a button.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());

    // Added while the dialog is hidden; the next showing has to pick it up as the fifth line, in
    // the mode and letter case chosen before.
    f.form.UpdateFileEntry("/other/new.bin"_ba, DigestAbc, QString(), Md5Kind);
    d.show();
    QVERIFY(d.rbLastFolder->isChecked());
    QVERIFY(d.cbUpperCase->isChecked());
    QCOMPARE(d.txtPath->text(), u"/data/"_s);
    QCOMPARE(f.lines().value(4), DigestAbc.toUpper() + u" other/new.bin"_s);
    // A snapshot: a change while it shows waits for the next rebuild.
    f.form.UpdateFileEntry("/other/later.bin"_ba, DigestAbc, QString(), Md5Kind);
    QCOMPARE(f.lines().size(), 5);
    d.btnClose->click();
    QVERIFY(!d.isVisible());
    // Escape ended the first showing as rejected, so this result comes from the Close button.
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestFileListForm::shownModallyFromMainWindow() {
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    bool seen = false;
    QPoint firstPlace;
    // Queued before the click because the click does not return until the dialog closes. The timer
    // fires inside the dialog's own event loop, looks at it there and closes it.
    QTimer::singleShot(0, &f.dialog, [&] {
        seen = f.dialog.isVisible() && f.dialog.isModal() &&
               QApplication::activeModalWidget() == &f.dialog && f.lines().size() == 4;
        firstPlace = f.dialog.geometry().center();
        // Moved before closing, so that a dialog centred again on the next showing would be
        // noticed.
        f.dialog.move(f.dialog.pos() + QPoint(40, 30));
        f.dialog.btnClose->click();
    });
    f.form.btnmd5list->click();
    QVERIFY(seen);
    QVERIFY(!f.dialog.isVisible());
    // Centred over the main window the first time ...
    QVERIFY((firstPlace - f.form.geometry().center()).manhattanLength() <= 4);

    // ... and left where it was the next time.
    const QPoint moved = f.dialog.pos();
    QPoint secondPlace;
    // Closed through reject() this time; its place is read first, while it is showing.
    QTimer::singleShot(0, &f.dialog, [&] {
        secondPlace = f.dialog.pos();
        f.dialog.reject();
    });
    f.form.btnmd5list->click();
    QCOMPARE(secondPlace, moved);
}

namespace {

// Runs a tool in folder; gives its exit status, -1 when it did not end well.
int runTool(const QString &program, const QStringList &arguments, const QString &folder,
            QByteArray *output = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A program that cannot start, runs longer than a minute or crashes gives -1, and output is
    // then left untouched. Otherwise the result is the tool's own exit code, 0 or not.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

} // namespace

// In an .sfv line the name comes first and the CRC32 after it, so names with single and double
// blanks show whether the line is still split in the right place. The last row mixes kinds, which
// an .sfv cannot express.
void TestFileListForm::sfvSavedForTheTools_data() {
    QTest::addColumn<QStringList>("names"); // files in a folder "disk" below the list's
    QTest::addColumn<bool>("withMd5");      // an MD5 entry verified beside them
    QTest::addColumn<bool>("lastFolder");   // names with their folder
    QTest::addColumn<bool>("sfv");          // saved as .sfv
    QTest::newRow("plain names") << QStringList{u"a.bin"_s, u"b.bin"_s} << false << false << true;
    QTest::newRow("names with blanks")
        << QStringList{u"file one.bin"_s, u"two  spaces.txt"_s} << false << false << true;
    QTest::newRow("with their folder")
        << QStringList{u"a.bin"_s, u"b c.bin"_s} << false << true << true;
    QTest::newRow("CRC32 beside MD5") << QStringList{u"a.bin"_s} << true << false << false;
}

// CRC32 entries verified from an .sfv, the list dialog opened from the main
// window and "Save to ..." clicked: the file is an .sfv that cksfv -f and
// rhash -c verify, and that fails them once a file changes. Where an .sfv
// cannot hold the entries, tag lines as before.
void TestFileListForm::sfvSavedForTheTools() {
    QFETCH(QStringList, names);
    QFETCH(bool, withMd5);
    QFETCH(bool, lastFolder);
    QFETCH(bool, sfv);
    const QString cksfv = QStandardPaths::findExecutable(u"cksfv"_s);
    const QString rhash = QStandardPaths::findExecutable(u"rhash"_s);
    if (cksfv.isEmpty() || rhash.isEmpty())
        QSKIP("cksfv or rhash is not installed (scripts/install-deps.sh test)");
    TemporaryFolder dir;
    QVERIFY(QDir(dir.path()).mkdir(u"disk"_s));
    const QString disk = dir.filePath(u"disk"_s);
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY(writeFile(disk + u'/' + names[i], 5000 + 700 * i, int(i)));
    // The tools' own list, in their folder, as a user gets one.
    QByteArray toolList;
    // "--" ends the options, so no file name can be taken for one. The names are relative because
    // the tool runs inside the folder.
    QCOMPARE(runTool(rhash, QStringList{u"--crc32"_s, u"--"_s} + names, disk, &toolList), 0);
    QVERIFY(writeFile(disk + u"/disk.sfv"_s, toolList));

    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // Declared after forms, so it is destroyed before the main window that is its parent.
    Tmd5filelist dialog(form.files(), &form);
    {
        // Lives in a block of its own, so it is gone before the second set of answers for the save
        // is created.
        PromptAnswers answers;
        answers.chosenFile = disk + u"/disk.sfv"_s;
        form.btnmd5sum->click();
        QVERIFY(waitForImports(form));
        // Reading the list only adds the entries; hashing follows. A negative first pending row
        // means that no entry is waiting for its digest.
        QTRY_VERIFY_WITH_TIMEOUT(forms.idle() && form.files()->firstPendingRow() < 0, 60000);
        if (withMd5) {
            const QString md5Path = disk + u"/m.bin"_s;
            QVERIFY(writeFile(md5Path, "m"));
            QVERIFY(writeFile(disk + u"/m.md5sum"_s, md5sumOf(md5Path).toUtf8() + "  m.bin\n"));
            answers.chosenFile = disk + u"/m.md5sum"_s;
            form.btnmd5sum->click();
            QVERIFY(waitForImports(form));
            QTRY_VERIFY_WITH_TIMEOUT(forms.idle() && form.files()->firstPendingRow() < 0, 60000);
        }
    }
    // Each entry must have been verified before anything is saved, or a later mismatch could come
    // from the import and not from the saved list.
    for (int row = 0; row < form.files()->count(); ++row)
        QCOMPARE(form.files()->entry(row).status(), StatusMatch);

    const QString savedName = sfv ? u"saved.sfv"_s : u"CHECKSUMS"_s;
    // The names in a list are relative to the list's own folder. With their folder they read
    // "disk/a.bin", so the list goes one level above disk; plain names need it inside disk.
    const QString saved = lastFolder ? dir.filePath(savedName) : disk + u'/' + savedName;
    PromptAnswers answers;
    answers.chosenFile = saved;
    QString offered;
    QTimer::singleShot(0, &dialog, [&] {
        if (lastFolder)
            QTest::mouseClick(dialog.rbLastFolder, Qt::LeftButton);
        QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        // first() must not be called on an empty list, which is what a save that showed no dialog
        // would leave.
        if (!answers.shownFileDialogs.isEmpty())
            offered =
                QFileInfo(answers.shownFileDialogs.first()->selectedFiles().value(0)).fileName();
        // Reached whatever the save did; without it the click on btnmd5list below would not
        // return.
        dialog.btnClose->click();
    });
    form.btnmd5list->click();
    QVERIFY(answers.errors.isEmpty());
    const QByteArray bytes = readFile(saved);
    // An .sfv begins with a comment line, marked by a semicolon. The tag lines written for mixed
    // kinds do not.
    QCOMPARE(bytes.startsWith(';'), sfv);
    QCOMPARE(offered, sfv ? u"CHECKSUMS.sfv"_s : withMd5 ? u"CHECKSUMS"_s : u"CRC32SUMS"_s);
    // Whatever its form, this program reads back what it wrote.
    const QList<ChecksumEntry> entries = readChecksumList(bytes, nullptr, QFile::encodeName(saved));
    QCOMPARE(entries.size(), names.size() + (withMd5 ? 1 : 0));
    // The CRC32 entries come first and in the order of names; an MD5 entry was imported after them
    // and is covered by the size check above.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(entries[i].kind, DigestKind::of(DigestAlgorithm::Crc32));
        QCOMPARE(QString::fromUtf8(entries[i].name),
                 (lastFolder ? u"disk/"_s : QString()) + names[i]);
        // Compared in upper case on both sides, since the two programs may write hex digits
        // differently. The values come from rhash, so they are checked against an independent
        // calculation.
        QVERIFY(toolList.toUpper().contains(entries[i].digest.toUpper()));
    }
    if (!sfv)
        return;
    // Both tools resolve the names against their working folder, so they run where the list lies.
    const QString from = QFileInfo(saved).path();
    QCOMPARE(runTool(cksfv, {u"-q"_s, u"-f"_s, saved}, from), 0);
    QCOMPARE(runTool(rhash, {u"-c"_s, saved}, from), 0);
    // rhash has to accept the list both when it works out the kind itself and when told that it is
    // CRC32.
    QCOMPARE(runTool(rhash, {u"--crc32"_s, u"-c"_s, saved}, from), 0);
    // A changed file fails both: the tools did read the lines.
    QVERIFY(writeFile(disk + u'/' + names.last(), "changed"));
    // Any non-zero result passes, even the -1 of runTool(); that the tools do start and finish was
    // shown by the runs that gave 0.
    QVERIFY(runTool(cksfv, {u"-q"_s, u"-f"_s, saved}, from) != 0);
    QVERIFY(runTool(rhash, {u"-c"_s, saved}, from) != 0);
}

// Creates a QApplication, which the widgets, the clipboard and the modal loops here depend on. The
// moc output is included below it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestFileListForm)
#include "tst_filelistform.moc"

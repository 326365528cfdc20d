/*
 * Drives the main window with key and mouse events and compares what its boxes, list and signals
 * show afterwards. Tests fill the list through UpdateFileEntry, which starts no run: an entry with
 * an empty digest is pending, one with a digest or an error text is done. The view shows the
 * entries through a filter model, so a view index comes from shownIndex and not from files().
 * Clipboard, current folder, palette and prompt hooks are common to the whole process: init
 * empties the clipboard, and a test that changes one of the others puts it back.
 */
#include "aboutform.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "prompts.h"

#include "testforms.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s; // MD5 of "a", RFC 1321

// A folder with the files a.txt, b.txt, c.txt and a sub-folder dir.
class Fixture {
public:
    // Each file holds its own name as content, so the three have different digests.
    Fixture() {
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(m_dir.filePath(QLatin1StringView(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write(name);
        }
        QDir(m_dir.path()).mkdir(u"dir"_s);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString root() const { return m_dir.path(); }

private:
    TemporaryFolder m_dir;
};

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        // Turns an sRGB channel of 0 to 255 into linear light, which the weights below expect;
        // they add up to 1, so white has luminance 1.
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter, and the 0.05
    // keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void controls_data();
    void controls();
    void labelsAndBuddies();
    void tabOrder();
    void digestFonts();
    void listSettings();
    void listCellsAreAccessible();
    void anchorsOnResize();
    void columnsTakeTheWidth();
    void lowerCaseBoxes_data();
    void lowerCaseBoxes();
    void openDialogs_data();
    void openDialogs();
    void openDialogFilters();
    void intake_data();
    void intake();
    void intakeRunsInConstructor();
    void deleteKey_data();
    void deleteKey();
    void clickShowsEntry();
    void returnShowsEntry_data();
    void returnShowsEntry();
    void showEntry();
    void startNextPending();
    void typingAPathChangesNothing();
    void aboutButtonShowsAboutBox();
    void namesThatAreNotText();
    void hashedFileIsNotCompared();
    void iconsStandOut_data();
    void iconsStandOut();

private:
    // Gives the caller a shown window with an empty command line, so its list starts empty. The
    // wait is needed because geometry, focus and mouse positions mean little before the window is
    // on screen. If the wait runs out, the form is still returned and only a warning is printed.
    std::unique_ptr<TMainForm> newForm() {
        auto form = std::make_unique<TMainForm>(QList<QByteArray>());
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
        return form;
    }
};

// Qt Test calls this before each row of a table too, so a text copied in one row cannot be pasted
// in the next.
void TestMainForm::init() {
    QGuiApplication::clipboard()->clear();
}

// The caption is compared for push buttons only and the read-only flag for line edits only; in
// other rows they just fill the column. A button with a hint has that hint as its accessible name,
// one without has its caption.
void TestMainForm::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<bool>("readOnly");

    const QString none;
    // name, caption, rect at the design size, hint, accessible name, read-only
    QTest::newRow("txtFile") << u"txtFile"_s << none << QRect(8, 24, 305, 21) << none << u"File"_s
                             << false;
    QTest::newRow("btnSelectFile")
        << u"btnSelectFile"_s << u"..."_s << QRect(320, 24, 21, 21) << none << u"..."_s << false;
    QTest::newRow("txtFileMD5") << u"txtFileMD5"_s << none << QRect(8, 72, 305, 22) << none
                                << u"File MD5"_s << true;
    QTest::newRow("btnCopy") << u"btnCopy"_s << u"C"_s << QRect(320, 72, 21, 21)
                             << u"Copy to Clipboard"_s << u"Copy to Clipboard"_s << false;
    QTest::newRow("txtCompareMD5") << u"txtCompareMD5"_s << none << QRect(8, 120, 305, 22) << none
                                   << u"Compare with"_s << false;
    QTest::newRow("btnInsert") << u"btnInsert"_s << u"I"_s << QRect(320, 120, 21, 21)
                               << u"Insert from Clipboard"_s << u"Insert from Clipboard"_s << false;
    QTest::newRow("txtCompareResult") << u"txtCompareResult"_s << none << QRect(8, 168, 305, 22)
                                      << none << u"Result of compare"_s << true;
    QTest::newRow("btnmd5") << u"btnmd5"_s << u"md5"_s << QRect(624, 8, 75, 25) << none << u"md5"_s
                            << false;
    QTest::newRow("btnmd5list") << u"btnmd5list"_s << u"md5 list"_s << QRect(624, 40, 75, 25)
                                << none << u"md5 list"_s << false;
    QTest::newRow("btnmd5sum") << u"btnmd5sum"_s << u"md5sum"_s << QRect(624, 72, 75, 25) << none
                               << u"md5sum"_s << false;
    QTest::newRow("btnAbout") << u"btnAbout"_s << u"about"_s << QRect(624, 184, 75, 25) << none
                              << u"about"_s << false;
    QTest::newRow("lvFiles") << u"lvFiles"_s << none << QRect(8, 216, 689, 225) << none
                             << u"Files"_s << false;
}

void TestMainForm::controls() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, rect);
    QFETCH(QString, hint);
    QFETCH(QString, accessibleName);
    QFETCH(bool, readOnly);

    const auto form = newForm();
    QCOMPARE(form->windowTitle(), u"kelVR8"_s);
    // The expected rectangles hold for this size of the central area. The window itself is taller
    // by its status bar.
    QCOMPARE(form->centralWidget()->size(), QSize(702, 453));
    auto *w = form->findChild<QWidget *>(name);
    // findChild gives null for an unknown name, and QVERIFY then leaves the test before the
    // pointer is used.
    QVERIFY(w != nullptr);
    QCOMPARE(w->geometry(), rect);
    QCOMPARE(w->toolTip(), hint);
    QCOMPARE(w->accessibleName(), accessibleName);
    QVERIFY(w->isVisible());
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QCOMPARE(button->text(), caption);
        // The caption fits inside the button's face.
        QStyleOptionButton option;
        // Copies the button's rectangle, font and state into the option, so that the style
        // computes the face of this very button.
        option.initFrom(button);
        const QRect face =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QVERIFY2(button->fontMetrics().horizontalAdvance(caption) <= face.width(),
                 qPrintable(name));
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(edit->isReadOnly(), readOnly);
        QCOMPARE(edit->text(), QString());
    }
}

void TestMainForm::labelsAndBuddies() {
    const auto form = newForm();
    // The size is a lower bound, because the font in use may need more room. A null buddy means
    // that the label must have none.
    struct Expected {
        QLabel *label;
        QString text;
        QPoint topLeft;
        QSize size;
        QWidget *buddy;
    };
    const QList<Expected> labels{
        {form->lbFile, u"&File"_s, {8, 8}, {16, 13}, form->txtFile},
        {form->lbFileMD5, u"File MD5"_s, {8, 56}, {42, 13}, nullptr},
        {form->lbCompareMD5, u"&Compare with"_s, {8, 104}, {64, 13}, form->txtCompareMD5},
        {form->lbCompareResult, u"Result of compare"_s, {8, 152}, {86, 13}, nullptr},
    };
    for (const Expected &e : labels) {
        QCOMPARE(e.label->text(), e.text);
        QCOMPARE(e.label->pos(), e.topLeft);
        // At least the designed size, and as much as the caption needs.
        QVERIFY(e.label->width() >= e.size.width());
        QVERIFY(e.label->height() >= e.size.height());
        QVERIFY(e.label->width() >= e.label->sizeHint().width());
        QVERIFY(e.label->height() >= e.label->sizeHint().height());
        QCOMPARE(e.label->buddy(), e.buddy);
    }

    // The access keys move the focus to the boxes.
    form->activateWindow();
    // Access keys reach only an active window.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The focus starts on a button that is neither target, so both moves can be seen.
    form->btnmd5->setFocus();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtCompareMD5);
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtFile);
}

void TestMainForm::tabOrder() {
    const auto form = newForm();
    // Lists are compared whole, so both order and number count. The read-only boxes belong to the
    // chain, and btnmd5 comes before them although it stands at the window's right edge.
    const QList<QWidget *> expected{form->txtFile,    form->btnSelectFile,    form->btnmd5,
                                    form->txtFileMD5, form->btnCopy,          form->txtCompareMD5,
                                    form->btnInsert,  form->txtCompareResult, form->lvFiles,
                                    form->btnmd5list, form->btnmd5sum,        form->btnAbout};
    QCOMPARE(tabSequence(form->txtFile, 13), expected);
}

void TestMainForm::digestFonts() {
    const auto form = newForm();
    // The casts give the braced list one element type; without them the line edits and the tree
    // view have no common one to deduce.
    for (QWidget *w :
         {static_cast<QWidget *>(form->txtFileMD5), static_cast<QWidget *>(form->txtCompareMD5),
          static_cast<QWidget *>(form->txtCompareResult), static_cast<QWidget *>(form->lvFiles)}) {
        // An empty result from unevenAdvances is a pass; otherwise its text goes into the message.
        // QFontInfo names the family really in use, which can differ from the one asked for.
        QVERIFY2(unevenAdvances(w->font()).isEmpty(),
                 qPrintable(w->objectName() + u": "_s + QFontInfo(w->font()).family() + u": "_s +
                            unevenAdvances(w->font())));
    }
    // The other controls and the list's column captions keep the window's
    // font.
    QCOMPARE(form->txtFile->font(), form->font());
    // The header is a child widget of the list and would take over the list's font if it were not
    // given its own.
    QCOMPARE(form->lvFiles->header()->font(), form->font());
    QCOMPARE(form->lbFile->font(), form->font());
}

void TestMainForm::listSettings() {
    const auto form = newForm();
    QTreeView *list = form->lvFiles;
    // The list shows through its filter, which shows everything at first.
    QCOMPARE(list->model(), form->listFilter());
    QCOMPARE(form->listFilter()->sourceModel(), form->files());
    QVERIFY(!form->listFilter()->filtering());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->rootIsDecorated());
    QVERIFY(!list->isSortingEnabled());
    QVERIFY(!list->header()->sectionsClickable());
    QCOMPARE(list->header()->count(), 4);
    const QStringList captions{u"File"_s, u"MD5"_s, u"Compare"_s, u"Folder"_s};
    const QList<int> widths{160, 250, 250, 250};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(list->model()->headerData(column, Qt::Horizontal).toString(), captions[column]);
        QCOMPARE(list->columnWidth(column), widths[column]);
    }
    QCOMPARE(list->iconSize(), QSize(16, 16));

    // A click on a column caption changes nothing.
    form->UpdateFileEntry("/b"_ba, QString(), QString(), Md5Kind);
    form->UpdateFileEntry("/a"_ba, QString(), QString(), Md5Kind);
    const QPoint caption = list->header()->geometry().center();
    // The header's viewport receives the click, so the point, taken in the list's coordinates, has
    // to be mapped into it.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      list->header()->viewport()->mapFrom(list, caption));
    QCOMPARE(listedPaths(form->files()), (QStringList{u"/b"_s, u"/a"_s}));

    // The first column shows the status icon.
    QVERIFY(!list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // One icon per status value: adding a status means adding an icon.
    QCOMPARE(form->ImageList1.size(), StatusCount);
}

void TestMainForm::listCellsAreAccessible() {
    const auto form = newForm();
    const QModelIndex entry = form->UpdateFileEntry("/x/a.txt"_ba, DigestA, DigestA, Md5Kind);
    // Once the view has laid out the new row.
    QTRY_VERIFY(!form->lvFiles->visualRect(shownIndex(form.get(), entry.row())).isEmpty());
    // Asks for the same interface a screen reader uses, so the names below are what it would read
    // out.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(form->lvFiles);
    QVERIFY(list != nullptr);
    QCOMPARE(list->text(QAccessible::Name), u"Files"_s);
    QAccessibleTableInterface *table = list->tableInterface();
    QVERIFY(table != nullptr);
    QCOMPARE(table->columnCount(), 4);
    // The path /x/a.txt is split over the first and the last column, and the folder there has no
    // final separator.
    const QStringList texts{u"a.txt"_s, DigestA, DigestA, u"/x"_s};
    for (int column = 0; column < 4; ++column) {
        QAccessibleInterface *cell = table->cellAt(0, column);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->text(QAccessible::Name), texts[column]);
    }
}

// As the window grows, the File and Folder columns take the new width, so
// that a tree's names and folders read whole; the digests keep theirs. A
// column the user dragged keeps its width as the base.
void TestMainForm::columnsTakeTheWidth() {
    const auto form = newForm();
    QTreeView *list = form->lvFiles;
    const QString folder = u"/srv/archive/2026/december/photographs of the trip"_s;
    const QString name = u"a file name that runs long 0001.dat"_s;
    // The name is too long for the File column at the designed size; the check before the resize
    // proves it, or the later one would mean nothing.
    form->UpdateFileEntry((folder + u'/' + name).toUtf8(), DigestA, DigestA, Md5Kind);
    // Allows 24 pixels besides the text itself, of which an icon of the size set for the list
    // takes 16.
    const auto fits = [&](int column, const QString &text) {
        return list->fontMetrics().horizontalAdvance(text) + 16 + 8 <= list->columnWidth(column);
    };
    QVERIFY(!fits(FileListModel::ColumnFile, name));
    const QSize designed = form->size();
    form->resize(designed + QSize(600, 0));
    QTRY_COMPARE(list->width(), 689 + 600);
    // The 600 new pixels are split 2 to 3: 240 go to File and 360 to Folder.
    QCOMPARE(list->columnWidth(FileListModel::ColumnFile), 160 + 240);
    QCOMPARE(list->columnWidth(FileListModel::ColumnMD5), 250);
    QCOMPARE(list->columnWidth(FileListModel::ColumnCompare), 250);
    QCOMPARE(list->columnWidth(FileListModel::ColumnFolder), 250 + 360);
    QVERIFY(fits(FileListModel::ColumnFile, name));
    QVERIFY(fits(FileListModel::ColumnFolder, folder));
    QCOMPARE(shownIndex(form.get(), 0, FileListModel::ColumnFolder).data().toString(), folder);

    // Dragged narrower by the user, then the window shrinks back.
    list->header()->resizeSection(FileListModel::ColumnFile, 300);
    form->resize(designed);
    QTRY_COMPARE(list->width(), 689);
    // The 300 were set while the column held its share of 240 from the wider window. Shrinking
    // takes that share back, so 60 are left. Folder was not dragged and returns from 610 to 250.
    QCOMPARE(list->columnWidth(FileListModel::ColumnFile), 300 - 240);
    QCOMPARE(list->columnWidth(FileListModel::ColumnFolder), 250);
}

void TestMainForm::anchorsOnResize() {
    const auto form = newForm();
    const QRect file = form->txtFile->geometry();
    const QRect compare = form->txtCompareResult->geometry();
    // The window is the designed area and the status bar under it.
    const QSize designed = form->size();
    // The central area grows from 702 x 453 to 900 x 600. Buttons at the right edge move by the
    // added width, the list grows both ways, and the controls at the left stay where they are.
    form->resize(designed + QSize(198, 147));
    QTRY_COMPARE(form->centralWidget()->size(), QSize(900, 600));
    QCOMPARE(form->btnmd5->geometry(), QRect(624 + 198, 8, 75, 25));
    QCOMPARE(form->btnmd5list->geometry(), QRect(624 + 198, 40, 75, 25));
    QCOMPARE(form->btnmd5sum->geometry(), QRect(624 + 198, 72, 75, 25));
    QCOMPARE(form->btnAbout->geometry(), QRect(624 + 198, 184, 75, 25));
    QCOMPARE(form->lvFiles->geometry(), QRect(8, 216, 689 + 198, 225 + 147));
    QCOMPARE(form->txtFile->geometry(), file);
    QCOMPARE(form->txtCompareResult->geometry(), compare);
    QCOMPARE(form->btnSelectFile->geometry(), QRect(320, 24, 21, 21));

    // Below the designed size the same rule works backwards. The offsets still count from the
    // design and not from the previous size, so leftovers of the first resize would show.
    form->resize(designed - QSize(50, 40));
    QTRY_COMPARE(form->centralWidget()->size(), QSize(652, 413));
    QCOMPARE(form->btnmd5->geometry(), QRect(624 - 50, 8, 75, 25));
    QCOMPARE(form->lvFiles->geometry(), QRect(8, 216, 689 - 50, 225 - 40));
}

// The column "how" names the way the text gets in: by program, by keystrokes or by paste. Each of
// them must lower the text in the two digest boxes, while path and result keep their case.
void TestMainForm::lowerCaseBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // What the box holds once its handlers have run.
    QTest::addColumn<QString>("kept");

    const QString upper = u"D41D8CD98F00B204E9800998ECF8427E"_s;
    const QString lower = upper.toLower();
    QTest::newRow("digest set") << u"txtFileMD5"_s << u"set"_s << upper << lower << lower;
    QTest::newRow("digest set error text")
        << u"txtFileMD5"_s << u"set"_s << u"error: User Canceled"_s << u"error: user canceled"_s
        << u"error: user canceled"_s;
    QTest::newRow("reference set") << u"txtCompareMD5"_s << u"set"_s << upper << lower << lower;
    QTest::newRow("reference typed")
        << u"txtCompareMD5"_s << u"type"_s << u"AbC9"_s << u"abc9"_s << u"abc9"_s;
    // The comparison then keeps the first 32 hexadecimal digits.
    QTest::newRow("reference pasted") << u"txtCompareMD5"_s << u"paste"_s << u"D41D 8CD9 ÄÉ"_s
                                      << u"d41d 8cd9 äé"_s << u"d41d8cd9"_s;
    // QLineEdit accepts 32767 characters by default, so 40000 arrive whole only if the box has a
    // higher limit.
    QTest::newRow("reference pasted, long")
        << u"txtCompareMD5"_s << u"paste"_s << QString(40000, u'A') << QString(40000, u'a')
        << QString(32, u'a');
    QTest::newRow("path set keeps case")
        << u"txtFile"_s << u"set"_s << u"/Data/A.TXT"_s << u"/Data/A.TXT"_s << u"/Data/A.TXT"_s;
    QTest::newRow("path typed keeps case")
        << u"txtFile"_s << u"type"_s << u"AbC"_s << u"AbC"_s << u"AbC"_s;
    QTest::newRow("result keeps case")
        << u"txtCompareResult"_s << u"set"_s << u"X (OK)"_s << u"X (OK)"_s << u"X (OK)"_s;
}

void TestMainForm::lowerCaseBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, kept);

    const auto form = newForm();
    auto *edit = form->findChild<QLineEdit *>(box);
    QVERIFY(edit != nullptr);
    QStringList seen;
    // Notes each text a listener is given, so that a passing upper-case state shows up even if the
    // box is right in the end.
    connect(edit, &QLineEdit::textChanged, edit, [&seen](const QString &t) { seen.append(t); });
    if (how == u"set") {
        edit->setText(input);
    } else if (how == u"type") {
        edit->setFocus();
        QTest::keyClicks(edit, input);
    } else {
        QGuiApplication::clipboard()->setText(input);
        // Makes sure the clipboard took the text, so that a later mismatch is the box's doing.
        QCOMPARE(QGuiApplication::clipboard()->text(), input);
        edit->paste();
    }
    QCOMPARE(edit->text(), kept);
    QCOMPARE(edit->displayText(), kept);
    // Nobody listening to the box ever sees the text before it is lowered.
    QVERIFY(!seen.isEmpty());
    // The last signal carries the lowered input, while the box may already hold what the
    // comparison made of it: for the pasted row d41d 8cd9 äé against d41d8cd9.
    QCOMPARE(seen.last(), expected);
    // Rows that keep their case, such as "X (OK)", are left out, since their text is not lower
    // case at all.
    if (expected != input) {
        for (const QString &t : std::as_const(seen))
            QCOMPARE(t, t.toLower());
    }
}

void TestMainForm::openDialogs_data() {
    QTest::addColumn<bool>("md5sum");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");

    QTest::newRow("OpenDialog") << false << u"OpenDialog"_s << u"Open"_s
                                << QStringList{u"All Files (*.*)"_s,
                                               u"Zip Files (*.zip;*.tar;*.gz;*.rar)"_s};
    // The order counts, because the first filter must be the selected one. The last two entries
    // are single filters whose literals run over two source lines.
    QTest::newRow("OpenDialogMD5sum")
        << true << u"OpenDialogMD5sum"_s << u"md5sum file"_s
        << QStringList{
               u"md5sum (*.md5sum)"_s, u"md5 (*.md5)"_s, u"All Files (*.*)"_s,
               u"SHA, BLAKE2b (*.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.sha*sum *.b2 "
               "*.b2sum *SUMS *SUMS.txt)"_s,
               u"BLAKE3, SHA-3, SFV, xxHash (*.b3 *.blake3 *.sha3-224 *.sha3-256 *.sha3-384 "
               "*.sha3-512 *.sfv *.xxh32 *.xxh64 *.xxh *.xxh3 *.xxh128)"_s};
}

void TestMainForm::openDialogs() {
    QFETCH(bool, md5sum);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);

    const auto form = newForm();
    QFileDialog *dialog = md5sum ? form->openDialogMD5sum() : form->openDialog();
    QVERIFY(dialog != nullptr);
    // Built once and kept.
    QCOMPARE(md5sum ? form->openDialogMD5sum() : form->openDialog(), dialog);
    // The form's public pointer must lead to the same dialog as the function that builds it.
    QCOMPARE(md5sum ? form->OpenDialogMD5sum : form->OpenDialog, dialog);
    QCOMPARE(dialog->objectName(), objectName);
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->nameFilters(), filters);
    QCOMPARE(dialog->selectedNameFilter(), filters.first());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->isSizeGripEnabled());
    // Asking for the dialog only builds it; showing it is a separate step.
    QVERIFY(!dialog->isVisible());
}

// "*.*" lists every file, names without a dot included, and a ";" list
// matches each of its patterns.
void TestMainForm::openDialogFilters() {
    TemporaryFolder folder;
    // README has no dot, and each of the other names has a suffix of its own, so each filter's
    // result can be told apart.
    for (const char *name : {"README", "a.zip", "b.tar", "c.gz", "d.rar", "e.txt", "f.md5sum"}) {
        QFile file(folder.filePath(QLatin1StringView(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto form = newForm();

    QFileDialog *open = form->openDialog();
    open->setDirectory(folder.path());
    open->show();
    // Qt's dialog reads the folder in the background, so the names arrive some time after show().
    QTRY_COMPARE(visibleFileNames(open),
                 (QStringList{u"README"_s, u"a.zip"_s, u"b.tar"_s, u"c.gz"_s, u"d.rar"_s,
                              u"e.txt"_s, u"f.md5sum"_s}));
    // The user picks the second filter from the list.
    auto *types = open->findChild<QComboBox *>(u"fileTypeCombo"_s);
    QVERIFY(types != nullptr);
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), u"Zip Files (*.zip;*.tar;*.gz;*.rar)"_s);
    QTRY_COMPARE(visibleFileNames(open),
                 (QStringList{u"a.zip"_s, u"b.tar"_s, u"c.gz"_s, u"d.rar"_s}));
    open->hide();

    QFileDialog *md5sum = form->openDialogMD5sum();
    md5sum->setDirectory(folder.path());
    md5sum->show();
    // The dialog opens with its first filter, *.md5sum, so one of the seven files is left.
    QTRY_COMPARE(visibleFileNames(md5sum), QStringList{u"f.md5sum"_s});
    md5sum->hide();
}

// "entries" is the list expected afterwards, and "run" the file whose hashing starts, empty for
// none. The run goes to the last argument that is an existing file, while folders and names that
// do not exist are skipped.
void TestMainForm::intake_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("run");

    QTest::newRow("no parameters") << QStringList() << false << QStringList() << QString();
    QTest::newRow("folder and missing file skipped")
        << QStringList{u"dir"_s, u"a.txt"_s, u"missing.txt"_s} << false << QStringList{u"a.txt"_s}
        << u"a.txt"_s;
    QTest::newRow("nothing that exists")
        << QStringList{u"dir"_s, u"missing.txt"_s} << false << QStringList() << QString();
    QTest::newRow("a, b, c in order")
        << QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s} << false
        << QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s} << u"c.txt"_s;
    // The repeated file makes no second entry, yet it is the last argument: the run is for a.txt,
    // which stands in row 0, and not for b.txt at the bottom.
    QTest::newRow("same file twice") << QStringList{u"a.txt"_s, u"b.txt"_s, u"a.txt"_s} << false
                                     << QStringList{u"a.txt"_s, u"b.txt"_s} << u"a.txt"_s;
    // b.txt and ./b.txt are the same file on disk but two entries, because paths are compared as
    // written.
    QTest::newRow("relative paths stay as given")
        << QStringList{u"b.txt"_s, u"dir/../a.txt"_s, u"./b.txt"_s} << true
        << QStringList{u"b.txt"_s, u"dir/../a.txt"_s, u"./b.txt"_s} << u"./b.txt"_s;
}

void TestMainForm::intake() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, relative);
    QFETCH(QStringList, entries);
    QFETCH(QString, run);

    Fixture fixture;
    const QString before = QDir::currentPath();
    // Turns the table's short names into full paths in the fixture, or leaves them alone when the
    // test works from inside that folder.
    const auto place = [&](QStringList names) {
        if (!relative) {
            for (QString &name : names)
                name = fixture.path(name);
        }
        return names;
    };
    if (relative)
        QVERIFY(QDir::setCurrent(fixture.root()));

    const auto form = newForm();
    // A signal sent from the constructor would come too early for a spy. So the form is built with
    // no arguments and the intake is run by hand once the spy is attached.
    QSignalSpy started(form.get(), &TMainForm::runStarted);
    form->setCommandLine(pathBytes(place(arguments)));
    form->FormCreate();
    // Goes back before the first check, because a failing QCOMPARE returns at once and would leave
    // later tests in the wrong folder.
    QDir::setCurrent(before);

    QCOMPARE(listedPaths(form->files()), place(entries));
    // No events are handled between FormCreate and this loop, so the started run cannot have
    // delivered its result. Its entry is still pending like the others.
    for (int row = 0; row < form->files()->count(); ++row) {
        const FileEntry &e = form->files()->entry(row);
        QCOMPARE(e.status(), int(StatusPending));
        QCOMPARE(e.name(), QFileInfo(e.displayPath()).fileName());
        QCOMPARE(e.digestText(), QString());
    }
    if (run.isEmpty()) {
        QCOMPARE(started.count(), 0);
    } else {
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toString(), place({run}).first());
    }
    // The pane stays empty.
    for (QLineEdit *box :
         {form->txtFile, form->txtFileMD5, form->txtCompareMD5, form->txtCompareResult})
        QCOMPARE(box->text(), QString());
}

void TestMainForm::intakeRunsInConstructor() {
    Fixture fixture;
    {
        // The inner block ends the form's life before the last check: the constructor sets the
        // global MainForm, and the destructor resets it to null. The folder among the arguments
        // makes no entry.
        TMainForm form(pathBytes({fixture.path(u"b.txt"_s), fixture.path(u"dir"_s)}));
        QCOMPARE(MainForm, &form);
        QCOMPARE(listedPaths(form.files()), QStringList{fixture.path(u"b.txt"_s)});
    }
    QCOMPARE(MainForm, nullptr);
}

// Delete works with or without Shift or Ctrl, and only when an entry is selected. Backspace is the
// counter-check for other keys.
void TestMainForm::deleteKey_data() {
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("removed");

    QTest::newRow("no selection") << false << int(Qt::Key_Delete) << Qt::KeyboardModifiers()
                                  << false;
    QTest::newRow("selection") << true << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << true;
    QTest::newRow("selection, shift held")
        << true << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("selection, ctrl held")
        << true << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("other key") << true << int(Qt::Key_Backspace) << Qt::KeyboardModifiers()
                               << false;
}

// Delete removes the selected entry and empties the path and digest boxes,
// also when the pane shows another entry; the reference and the comparison
// line stay.
void TestMainForm::deleteKey() {
    QFETCH(bool, select);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, removed);

    const auto form = newForm();
    // The pane shows the first entry while the second one gets selected, so the test can tell
    // "delete what is selected" from "delete what is shown".
    const QModelIndex a = form->UpdateFileEntry("/d/a.txt"_ba, DigestA, DigestA, Md5Kind);
    form->UpdateFileEntry("/d/b.txt"_ba, QString(), QString(), Md5Kind);
    form->UpdateFileEntry("/d/c.txt"_ba, QString(), QString(), Md5Kind);
    form->ShowEntry(a);
    // Set by hand, as this is not what the comparison of two equal digests would give; if the line
    // were worked out again, the text would change.
    form->txtCompareResult->setText(u"---- (wrong)"_s);
    if (select)
        form->lvFiles->setCurrentIndex(shownIndex(form.get(), 1));
    QCOMPARE(form->lvFiles->selectionModel()->hasSelection(), select);

    // The key event goes straight to the list, so its handler sees it just as it would while the
    // list has the focus.
    form->lvFiles->setFocus();
    QTest::keyClick(form->lvFiles, Qt::Key(key), modifiers);

    const QStringList remaining = removed
                                      ? QStringList{u"/d/a.txt"_s, u"/d/c.txt"_s}
                                      : QStringList{u"/d/a.txt"_s, u"/d/b.txt"_s, u"/d/c.txt"_s};
    QCOMPARE(listedPaths(form->files()), remaining);
    QCOMPARE(form->txtFile->text(), removed ? QString() : u"/d/a.txt"_s);
    QCOMPARE(form->txtFileMD5->text(), removed ? QString() : DigestA);
    QCOMPARE(form->txtCompareMD5->text(), DigestA);
    QCOMPARE(form->txtCompareResult->text(), u"---- (wrong)"_s);
    if (removed) {
        // Nothing is selected afterwards, so a second Delete removes nothing.
        QVERIFY(!form->lvFiles->selectionModel()->hasSelection());
        QTest::keyClick(form->lvFiles, Qt::Key_Delete);
        QCOMPARE(form->files()->count(), 2);
        // The deleted entry has left the queue.
        QCOMPARE(form->files()->entry(form->files()->firstPendingRow()).displayPath(),
                 u"/d/c.txt"_s);
    }
}

void TestMainForm::clickShowsEntry() {
    const auto form = newForm();
    form->UpdateFileEntry("/d/a.txt"_ba, DigestA, QString(), Md5Kind);
    // Digest and reference go in with capitals, and the boxes below must show them lowered.
    form->UpdateFileEntry("/d/b.txt"_ba, DigestA.toUpper(), u"0CC175B9"_s, Md5Kind);
    QTreeView *list = form->lvFiles;
    // Typed text serves as a marker: if a click on empty space loaded or cleared anything, it
    // would be gone.
    form->txtFile->setText(u"/typed"_s);
    form->txtCompareMD5->setText(u"abc"_s);

    // A click on empty space below the entries shows nothing.
    const QRect last = list->visualRect(shownIndex(form.get(), 1));
    // The point lies 40 pixels under the last row. The next check confirms that no entry is there,
    // whatever the height of the rows.
    const QPoint empty(last.left() + 20, last.bottom() + 40);
    QVERIFY(!list->indexAt(empty).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(!list->selectionModel()->hasSelection());
    QCOMPARE(form->txtFile->text(), u"/typed"_s);
    QCOMPARE(form->txtFileMD5->text(), QString());
    QCOMPARE(form->txtCompareMD5->text(), u"abc"_s);

    // A click on an entry, in any column, shows it.
    const QRect bDigest = list->visualRect(shownIndex(form.get(), 1, FileListModel::ColumnMD5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, bDigest.center());
    QCOMPARE(form->txtFile->text(), u"/d/b.txt"_s);
    QCOMPARE(form->txtFileMD5->text(), DigestA);
    QCOMPARE(form->txtCompareMD5->text(), u"0cc175b9"_s);

    // Moving the selection with the keyboard does not.
    list->setFocus();
    // The selection moves from row 1 to row 0, while the pane stays with b.txt. Only a click or
    // the Return key loads an entry.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(form->txtFile->text(), u"/d/b.txt"_s);

    // A click on empty space with an entry selected: whatever happens to
    // the selection, the pane keeps what it shows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(form->txtFile->text(), u"/d/b.txt"_s);
}

void TestMainForm::returnShowsEntry_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
    // The keypad's key has a code of its own and comes with the keypad modifier, so a handler that
    // knows Key_Return only would fail this row.
    QTest::newRow("Enter on the keypad")
        << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestMainForm::returnShowsEntry() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const auto form = newForm();
    // The three entries differ in kind: done, failed, and pending with a reference. The pane's
    // text therefore tells which one was loaded.
    form->UpdateFileEntry("/d/a.txt"_ba, DigestA, QString(), Md5Kind);
    form->UpdateFileEntry("/d/b.txt"_ba, u"error: gone"_s, QString(), Md5Kind);
    form->UpdateFileEntry("/d/c.txt"_ba, QString(), u"0CC175B9"_s, Md5Kind);
    QTreeView *list = form->lvFiles;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    list->setFocus();

    // Nothing selected yet: the key shows nothing.
    QVERIFY(!list->selectionModel()->hasSelection());
    QTest::keyClick(list, key, modifiers);
    QCOMPARE(form->txtFile->text(), QString());

    // The arrows move the selection and leave the pane alone.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Three presses end on the last of three rows, whether or not the first one merely enters the
    // list.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 2);
    QCOMPARE(form->txtFile->text(), QString());

    // The key shows the selected entry as a click does.
    QTest::keyClick(list, key, modifiers);
    QCOMPARE(form->txtFile->text(), u"/d/c.txt"_s);
    QCOMPARE(form->txtFileMD5->text(), QString());
    QCOMPARE(form->txtCompareMD5->text(), u"0cc175b9"_s);
    // The line has one dash for each leading digit that agrees. The pending entry has no digest,
    // so there is none in front of " (wrong)".
    QCOMPARE(form->txtCompareResult->text(), u" (wrong)"_s);

    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(form->txtFile->text(), u"/d/c.txt"_s);
    QTest::keyClick(list, key, modifiers);
    QCOMPARE(form->txtFile->text(), u"/d/b.txt"_s);
    // An error text is shown in the digest box in place of a digest.
    QCOMPARE(form->txtFileMD5->text(), u"error: gone"_s);
    // The list keeps the focus and its selection.
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1);
}

void TestMainForm::showEntry() {
    const auto form = newForm();
    const QModelIndex entry = form->UpdateFileEntry("/D/File.ISO"_ba, u"error: No Such File"_s,
                                                    DigestA.toUpper(), Md5Kind);
    form->txtCompareResult->setText(u"keep"_s);

    // An invalid index, as the view gives for empty space, must leave the pane untouched.
    form->ShowEntry(QModelIndex());
    QCOMPARE(form->txtFile->text(), QString());

    // An index of some other model is no entry either.
    FileListModel other(PathSyntax::Posix);
    // The index is valid in itself, with a row that the form's own list has too, so only a check
    // of the index's model can turn it down.
    form->ShowEntry(other.UpdateFileEntry("/other"_ba, QString(), QString(), Md5Kind));
    QCOMPARE(form->txtFile->text(), QString());

    form->ShowEntry(entry);
    // The path keeps its capitals, since they matter on the file system; the two digest boxes
    // lower theirs.
    QCOMPARE(form->txtFile->text(), u"/D/File.ISO"_s);
    QCOMPARE(form->txtFileMD5->text(), u"error: no such file"_s);
    QCOMPARE(form->txtCompareMD5->text(), DigestA);

    // A pending entry without reference empties both digest boxes.
    form->ShowEntry(form->UpdateFileEntry("/d/new"_ba, QString(), QString(), Md5Kind));
    QCOMPARE(form->txtFile->text(), u"/d/new"_s);
    QCOMPARE(form->txtFileMD5->text(), QString());
    QCOMPARE(form->txtCompareMD5->text(), QString());
}

void TestMainForm::startNextPending() {
    const auto form = newForm();
    QSignalSpy started(form.get(), &TMainForm::runStarted);
    // With an empty list the call does nothing.
    form->StartNextPending();
    QCOMPARE(started.count(), 0);

    // Rows 2 and 4, counted from 1, are pending.
    form->UpdateFileEntry("/1"_ba, DigestA, QString(), Md5Kind);
    form->UpdateFileEntry("/2"_ba, QString(), DigestA, Md5Kind);
    form->UpdateFileEntry("/3"_ba, u"error: x"_s, QString(), Md5Kind);
    form->UpdateFileEntry("/4"_ba, QString(), QString(), Md5Kind);

    // Set by hand to stand for a run in progress: the call must then start nothing, although two
    // entries are waiting.
    form->Busy = true;
    form->StartNextPending();
    QCOMPARE(started.count(), 0);

    form->Busy = false;
    form->StartNextPending();
    QCOMPARE(started.count(), 1);
    // The first pending row from the top wins. takeFirst also empties the spy, so the next count
    // starts from zero.
    QCOMPARE(started.takeFirst().first().toString(), u"/2"_s);
    // That run is in progress until its end has reached this thread.
    QVERIFY(form->Busy);
    form->StartNextPending();
    QCOMPARE(started.count(), 0);

    // Deleting the head of the queue hands over to the next one when the
    // run ends; the run's result comes back as a new entry at the bottom.
    form->lvFiles->setCurrentIndex(shownIndex(form.get(), 1));
    form->lvFilesKeyDown(Qt::Key_Delete);
    // Waiting handles events, which lets the end of the first run arrive. That end starts /4 with
    // no further call from here.
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.takeFirst().first().toString(), u"/4"_s);
    QTRY_VERIFY(!form->Busy);
    // The result of /2 found no entry to update and made one at the end, while /4 still had its
    // own and kept its place.
    QCOMPARE(listedPaths(form->files()), (QStringList{u"/1"_s, u"/3"_s, u"/4"_s, u"/2"_s}));

    // Both runs have left a result, so nothing is pending any more.
    form->StartNextPending();
    QCOMPARE(started.count(), 0);
}

void TestMainForm::typingAPathChangesNothing() {
    const auto form = newForm();
    form->UpdateFileEntry("/d/a.txt"_ba, DigestA, QString(), Md5Kind);
    QSignalSpy started(form.get(), &TMainForm::runStarted);
    QSignalSpy changed(form->files(), &QAbstractItemModel::dataChanged);
    form->txtFile->setFocus();
    // The typed text is exactly the path of an entry. Even so nothing is looked up: no digest
    // appears, no entry changes and no run starts.
    QTest::keyClicks(form->txtFile, u"/d/a.txt"_s);
    QCOMPARE(form->txtFile->text(), u"/d/a.txt"_s);
    QCOMPARE(form->files()->count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(started.count(), 0);
    QCOMPARE(form->txtFileMD5->text(), QString());
}

// "about" shows the About box modally; the main window waits until it closes.
void TestMainForm::aboutButtonShowsAboutBox() {
    const auto form = newForm();
    // The main window is the parent and deletes the box, so the plain pointer needs no delete
    // here.
    auto *about = new TAboutForm(form.get());
    bool sawModal = false;
    // Has to be queued before the click, because the click does not return while the modal box is
    // open. The timer fires inside the box's own event loop, notes its state and closes it with
    // Escape; without it the test would hang.
    QTimer::singleShot(0, about, [&] {
        sawModal = QApplication::activeModalWidget() == about && about->isVisible();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    QTest::mouseClick(form->btnAbout, Qt::LeftButton);
    QVERIFY(sawModal);
    QVERIFY(!about->isVisible());
}

// A name that is not UTF-8 is the system's bytes: the list keeps it apart
// from the name that shows alike, "md5" on the chosen file hashes that very
// file, and the entry's path holds its bytes.
void TestMainForm::namesThatAreNotText() {
    TemporaryFolder dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // A lone E9 is an accented letter in Latin-1 and invalid in UTF-8. The second name holds EF BF
    // BD, the UTF-8 form of U+FFFD, the character that decoding puts in place of a bad byte. As
    // text the two names are therefore equal.
    const QByteArray latin1 = folder + "caf\xe9.txt";
    const QByteArray replaced = folder + "caf\xef\xbf\xbd.txt"; // shows the same
    for (const QByteArray &name : {latin1, replaced}) {
        // The system call takes the name's bytes as they are, whereas QFile takes a QString, which
        // has no place for the byte E9.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // Each file contains its own path, so their digests differ and hashing the wrong one would
        // be noticed.
        QVERIFY(::write(fd, name.constData(), size_t(name.size())) == name.size());
        ::close(fd);
    }
    QProcess md5sum;
    // The expected digest comes from the system's md5sum, which is given the same bytes on its
    // standard input.
    md5sum.start(u"md5sum"_s);
    md5sum.write(latin1);
    // Ends the input; md5sum would wait for more otherwise.
    md5sum.closeWriteChannel();
    QVERIFY(md5sum.waitForFinished());
    // The output goes on after the 32 digits of the digest, so the rest is cut off.
    const QString expected = QString::fromLatin1(md5sum.readAllStandardOutput().left(32));

    const auto form = newForm();
    // The file dialog gives the name as text, with a replacement character.
    const PromptHooks saved = promptHooks();
    // The hooks serve the whole process. The guard puts them back on each way out, a failed check
    // included.
    const auto restore = qScopeGuard([saved] { promptHooks() = saved; });
    promptHooks().chooseFile = [&](QFileDialog *) { return QString::fromUtf8(latin1); };
    // With the look-alike gone, the dialog's text leads to the one file
    // whose name shows that way.
    QVERIFY(::unlink(replaced.constData()) == 0);
    QTest::mouseClick(form->btnSelectFile, Qt::LeftButton);
    QCOMPARE(form->filePath(), latin1);
    QTest::mouseClick(form->btnmd5, Qt::LeftButton);
    // Waits for both, as the run's end and its entry arrive through events after the click.
    QTRY_VERIFY(!form->Busy && form->files()->count() == 1);
    const FileEntry &entry = form->files()->entry(0);
    QCOMPARE(entry.path(), latin1);
    QCOMPARE(entry.digestText(), expected);
    QCOMPARE(form->txtFileMD5->text(), expected);

    // Keys are bytes: the name that only shows alike is another entry.
    form->UpdateFileEntry(replaced, QString(), QString(), Md5Kind);
    QCOMPARE(form->files()->count(), 2);
    QCOMPARE(form->files()->rowOfPath(latin1), 0);
    QCOMPARE(form->files()->rowOfPath(replaced), 1);
}

// kelvr8 FILE hashes the file with nothing to compare it to: its row shows
// the neutral icon, the screen reader says "Not compared", and the pane's
// comparison line is empty, not " (wrong)". A reference typed afterwards
// compares as ever.
void TestMainForm::hashedFileIsNotCompared() {
    Fixture fixture;
    Forms forms(QStringList{fixture.path(u"a.txt"_s)});
    // The 60000 ms are an upper limit; the wait ends as soon as the condition holds.
    QTRY_VERIFY_WITH_TIMEOUT(forms.idle(), 60000);
    QTRY_COMPARE(forms->txtFileMD5->text(), md5sumOf(fixture.path(u"a.txt"_s)));
    QCOMPARE(forms->txtCompareResult->text(), QString());
    const QModelIndex row = shownIndex(forms.main.get(), 0);
    const QImage icon = row.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    // Both images are brought to one format first, because QImage treats images of different
    // formats as unequal.
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32),
             notComparedIconImage().convertToFormat(QImage::Format_ARGB32));
    QVERIFY(row.data(Qt::AccessibleDescriptionRole).toString().startsWith(u"Not compared"_s));

    // With 31 of the 32 digits typed, all of them agree, which gives 31 dashes, but the reference
    // is too short to match.
    QTest::keyClicks(forms->txtCompareMD5, md5sumOf(fixture.path(u"a.txt"_s)).left(31));
    QCOMPARE(forms->txtCompareResult->text(), QString(31, u'-') + u" (wrong)"_s);
    // Taking the reference away leads back to "not compared", so the line is empty again.
    forms->txtCompareMD5->clear();
    QCOMPARE(forms->txtCompareResult->text(), QString());
}

void TestMainForm::iconsStandOut_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

// Each status icon, as the list draws it on a light and on a dark palette,
// has a glyph's worth of pixels (the ? has 11) that stand out from the row's background at 3:1 or
// more: the black E and ? on dark grey did not.
void TestMainForm::iconsStandOut() {
    QFETCH(bool, dark);
    // The palette belongs to the application, so the guard below restores it for the tests and
    // rows that follow, even when a check fails.
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    auto form = newForm();
    // Paths ending in a folder separator have no name: the first cell shows
    // the icon alone.
    form->UpdateFileEntry("/pending/"_ba, QString(), QString(), Md5Kind);
    form->UpdateFileEntry("/no-match/"_ba, DigestA, QString(32, u'0'), Md5Kind);
    form->UpdateFileEntry("/match/"_ba, DigestA, DigestA, Md5Kind);
    form->UpdateFileEntry("/error/"_ba, u"error: gone"_s, QString(), Md5Kind);
    form->UpdateFileEntry("/not-compared/"_ba, DigestA, QString(), Md5Kind);
    // Lets the view lay out and paint the new rows before the picture is taken.
    QApplication::processEvents();
    const QImage shot =
        form->lvFiles->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // KELVR8_SCREENSHOTS=DIR keeps the picture, to look at.
    if (const QString folder = qEnvironmentVariable("KELVR8_SCREENSHOTS"); !folder.isEmpty())
        shot.save(QDir(folder).filePath(dark ? u"icons-dark.png"_s : u"icons-light.png"_s));
    for (int row = 0; row < form->files()->count(); ++row) {
        const QModelIndex index = shownIndex(form.get(), row);
        // The cell is cut to the part inside the picture, so that no pixel is read beyond its
        // edge.
        const QRect cell = form->lvFiles->visualRect(index) &
                           QRect(QPoint(0, 0), shot.size() / shot.devicePixelRatio());
        QVERIFY(!cell.isEmpty());
        // Near the right end of the cell there is plain background, since the icon stands at the
        // left and the cell has no text.
        const QRgb background = shot.pixel(cell.right() - 1, cell.center().y());
        int standing = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                standing += contrast(shot.pixel(x, y), background) >= 3.0 ? 1 : 0;
        }
        // Ten is just under the 11 pixels of the smallest glyph, so losing a single pixel is
        // allowed.
        QVERIFY2(standing >= 10, qPrintable(u"%1: %2 pixels stand out from %3"_s
                                                .arg(form->files()->entry(row).displayPath())
                                                .arg(standing)
                                                .arg(QColor(background).name())));
    }
}

// Unlike the guiless form, this sets up a QApplication, which widgets, focus and clipboard need,
// so a platform plugin must be available.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

// The program's real file dialogs and folder chooser, driven as a user
// drives them: the name typed into the dialog's box, Enter, then one click
// in the window underneath. Keys and clicks go to the window, as the window
// system sends them, so that an open popup sees them first. Runs offscreen
// and under an X server (CI runs it under Xvfb too).
#include "filedialogs.h"
#include "filelistform.h"
#include "mainform.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "prompts.h"

#include "testforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s; // MD5 of "a"
const QString DigestB = u"92eb5ffee6ae2fec3ad71c777531578f"_s; // MD5 of "b"

// Types text into the name box of the next modal dialog, waits for the
// completer to offer its matches, and presses Enter. Records which dialog it
// answered, and whether the completer's popup was open at the Enter.
void answerNextDialog(const QString &text, QStringList *seen) {
    QTimer::singleShot(10, [text, seen] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            answerNextDialog(text, seen); // not up yet
            return;
        }
        seen->append(dialog->objectName());
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (name == nullptr) {
            seen->append(u"(no name box)"_s);
            dialog->close();
            return;
        }
        QTest::qWait(100);
        name->setFocus();
        for (const QChar c : text)
            QTest::keyClick(dialog->windowHandle(), c.toLatin1(), {}, 5);
        // The completer lists the folder's names; the user sees them, then
        // presses Enter.
        QTest::qWait(400);
        if (QApplication::activePopupWidget() != nullptr)
            seen->append(u"(matches shown)"_s);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
}

// Whether a window of the X server with this title is on screen, as a
// window manager would read it.
bool xWindowShown(const QString &title) {
    QProcess tree;
    tree.start(u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
    if (!tree.waitForFinished(30000))
        return false;
    const QRegularExpression named(u"^\\s*(0x[0-9a-f]+) \"([^\"]*)\""_s);
    for (const QString &line : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = named.match(line);
        if (!match.hasMatch() || match.captured(2) != title)
            continue;
        QProcess window;
        window.start(u"xwininfo"_s, {u"-id"_s, match.captured(1)});
        if (window.waitForFinished(30000) &&
            window.readAllStandardOutput().contains("Map State: IsViewable"))
            return true;
    }
    return false;
}

// One click on a widget, delivered to its window.
void clickInWindow(QWidget *widget, QPoint at) {
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// The real dialogs for one test, not the tests' answers.
class RealDialogs {
public:
    RealDialogs() : m_saved(promptHooks()) {
        PromptHooks real = m_saved;
        promptHooks() = PromptHooks();
        promptHooks().chooseFile = real.chooseFile;
        promptHooks().chooseDirectory = real.chooseDirectory;
        promptHooks().critical = [this](QWidget *, const QString &message) {
            errors.append(message);
        };
    }
    ~RealDialogs() { promptHooks() = m_saved; }
    RealDialogs(const RealDialogs &) = delete;
    RealDialogs &operator=(const RealDialogs &) = delete;
    QStringList errors;

private:
    PromptHooks m_saved;
};

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void firstClickAfterMainWindowDialog_data();
    void firstClickAfterMainWindowDialog();
    void firstClickAfterListDialogDialog_data();
    void firstClickAfterListDialogDialog();
    void desktopDialogWhereOffered_data();
    void desktopDialogWhereOffered();
};

void TestFileDialogs::firstClickAfterMainWindowDialog_data() {
    QTest::addColumn<bool>("md5sum");
    QTest::newRow("md5sum: open a list") << true;
    QTest::newRow("...: pick a file") << false;
}

void TestFileDialogs::firstClickAfterMainWindowDialog() {
    QFETCH(bool, md5sum);
    const RealDialogs real;
    QTemporaryDir dir;
    const QString a = dir.filePath(u"a.txt"_s), b = dir.filePath(u"b.txt"_s);
    const QString list = dir.filePath(u"check.md5sum"_s);
    QVERIFY(writeFile(a, "a"_ba) && writeFile(b, "b"_ba));
    QVERIFY(writeFile(list, (DigestA + u"  a.txt\n"_s + DigestB + u"  b.txt\n"_s).toLatin1()));

    Forms forms;
    TMainForm *form = forms.operator->();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QStringList seen;
    if (md5sum) {
        answerNextDialog(list, &seen);
        clickInWindow(form->btnmd5sum, form->btnmd5sum->rect().center());
        QTRY_VERIFY(forms.idle() && form->files()->count() == 2);
        QTRY_COMPARE(forms.digestOf(a), DigestA);
    } else {
        form->UpdateFileEntry(QFile::encodeName(a), DigestA, QString(), Md5Kind);
        form->UpdateFileEntry(QFile::encodeName(b), DigestB, QString(), Md5Kind);
        answerNextDialog(a, &seen);
        clickInWindow(form->btnSelectFile, form->btnSelectFile->rect().center());
        QTRY_COMPARE(form->txtFile->text(), a);
    }
    QCOMPARE(seen,
             (QStringList{md5sum ? u"OpenDialogMD5sum"_s : u"OpenDialog"_s, u"(matches shown)"_s}));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(real.errors, QStringList());

    // One click on the second row selects it and shows it.
    QTreeView *rows = form->lvFiles;
    const QRect cell = rows->visualRect(
        form->listFilter()->mapFromSource(form->files()->index(1, FileListModel::ColumnMD5)));
    clickInWindow(rows->viewport(), cell.center());
    QTRY_COMPARE(form->txtFile->text(), b);
    QCOMPARE(form->txtFileMD5->text(), DigestB);
    QCOMPARE(rows->selectionModel()->selectedRows().value(0).row(), 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestFileDialogs::firstClickAfterListDialogDialog_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("Save to ...") << true;
    QTest::newRow("folder chooser") << false;
}

void TestFileDialogs::firstClickAfterListDialogDialog() {
    QFETCH(bool, save);
    const RealDialogs real;
    QTemporaryDir dir;
    const QString a = dir.filePath(u"a.txt"_s);
    QVERIFY(writeFile(a, "a"_ba));
    // Names that the typed ones begin with, so that the completer offers
    // them while the user types.
    QVERIFY(QDir(dir.path()).mkdir(u"base"_s) && QDir(dir.path()).mkdir(u"base2"_s));
    QVERIFY(writeFile(dir.filePath(u"out.md5sum.md5sum"_s), QByteArray()));

    Forms forms;
    forms->UpdateFileEntry(QFile::encodeName(a), DigestA, DigestA, Md5Kind);
    Tmd5filelist listDialog(forms->files(), forms.operator->());
    listDialog.show();
    listDialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&listDialog));

    QStringList seen;
    const QString saved = dir.filePath(u"out.md5sum"_s);
    const QString base = dir.filePath(u"base"_s);
    QPushButton *button = save ? listDialog.btnSave : listDialog.btnChoosePath;
    answerNextDialog(save ? saved : base, &seen);
    clickInWindow(button, button->rect().center());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr ||
                QApplication::activeModalWidget() == &listDialog);
    QCOMPARE(seen,
             (QStringList{save ? u"SaveDialog"_s : u"folderChooser"_s, u"(matches shown)"_s}));
    if (save)
        QTRY_COMPARE(readFile(saved), (DigestA + u" a.txt\r\n"_s).toLatin1());
    else
        QTRY_COMPARE(listDialog.txtPath->text(), base + u'/');
    QCOMPARE(real.errors, QStringList());

    // One click on the check box ticks it.
    QCheckBox *upper = listDialog.cbUpperCase;
    clickInWindow(upper, QPoint(8, upper->height() / 2));
    QTRY_VERIFY(upper->isChecked());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestFileDialogs::desktopDialogWhereOffered_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title"); // of the desktop's dialog window
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("md5sum") << u"OpenDialogMD5sum"_s << u"md5sum file"_s
                            << QStringList{u"md5sum (*.md5sum) (*.[mM][dD]5[sS][uU][mM])"_s,
                                           u"md5 (*.md5) (*.[mM][dD]5)"_s,
                                           u"All Files (*.*) (*)"_s};
    QTest::newRow("...") << u"OpenDialog"_s << u"Open"_s
                         << QStringList{u"All Files (*.*) (*)"_s,
                                        u"Zip Files (*.zip;*.tar;*.gz;*.rar) (*.[zZ][iI][pP] "
                                        "*.[tT][aA][rR] *.[gG][zZ] *.[rR][aA][rR])"_s};
    QTest::newRow("Save to ...") << u"SaveDialog"_s << u"Save to ..."_s
                                 << QStringList{
                                        u"md5sum Files (*.md5sum) (*.[mM][dD]5[sS][uU][mM])"_s,
                                        u"All Files (*.*) (*)"_s};
}

// On a desktop whose platform theme brings its own file dialog (CI: GTK's,
// QT_QPA_PLATFORMTHEME=gtk3 under Xvfb), the buttons open that one, with
// the window's title and the filters in the form it reads.
void TestFileDialogs::desktopDialogWhereOffered() {
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    const auto builtInAgain =
        qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true); });
    if (!desktopFileDialogOffered()) {
        // CI asks for the GTK theme and must not pass by skipping.
        if (qEnvironmentVariableIsSet("KELVR8_EXPECT_DESKTOP_DIALOG"))
            QFAIL("the platform theme was to offer its file dialog");
        QSKIP("the platform theme has no file dialog of its own (CI: QT_QPA_PLATFORMTHEME=gtk3)");
    }
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("reads the dialog's window from an X server");

    Forms forms;
    Tmd5filelist listDialog(forms->files(), forms.operator->());
    QFileDialog *shown = dialog == u"SaveDialog"_s   ? listDialog.saveDialog()
                         : dialog == u"OpenDialog"_s ? forms->openDialog()
                                                     : forms->openDialogMD5sum();
    QVERIFY(!shown->testOption(QFileDialog::DontUseNativeDialog));
    // The md5sum dialog's other filters follow these and are built alike.
    QCOMPARE(shown->nameFilters().mid(0, filters.size()), filters);
    QVERIFY(!xWindowShown(title));
    shown->open();
    // The desktop's window, not Qt's widgets, is what the user sees.
    QTRY_VERIFY_WITH_TIMEOUT(xWindowShown(title), 30000);
    QCOMPARE(shown->findChild<QLineEdit *>(u"fileNameEdit"_s), nullptr);
    QCOMPARE(shown->selectedNameFilter(), filters.first());
    shown->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!xWindowShown(title), 30000);
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"

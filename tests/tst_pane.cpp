#include "lists/candidateprobe.h"
#include "lowercaselineedit.h"
#include "mainform.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "prompts.h"

#include "testforms.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// MD5 of the empty message and of "a" (RFC 1321, appendix A.5).
const QString DigestEmpty = u"d41d8cd98f00b204e9800998ecf8427e"_s;
const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s;

const QString Ok = u" (ok)"_s;

// Every way a user pastes into the reference box.
const char *const PasteWays[] = {"I", "Ctrl+V", "Shift+Insert", "menu", "middle button", "drop"};
const QString Wrong = u" (wrong)"_s;

QString agreeing(qsizetype count, const QString &suffix) {
    return QString(count, u'-') + suffix;
}

// Notes, at the moment a button is released, what the list holds for a path:
// the button's click handler runs only after that.
class ReleaseWatcher : public QObject {
public:
    ReleaseWatcher(const FileListModel *files, QString path) : m_files(files), m_path(path) {}
    bool released = false;
    int rowsAtRelease = -1;
    QString referenceAtRelease;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease && !released) {
            released = true;
            rowsAtRelease = m_files->count();
            const int row = m_files->rowOfPath(m_path.toUtf8());
            if (row >= 0)
                referenceAtRelease = m_files->entry(row).reference();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const FileListModel *m_files;
    QString m_path;
};

// Pastes text, already on the clipboard (and the selection), into the
// reference box the way a user does: "I", Ctrl+V, Shift+Insert, the menu's
// Paste, the middle button, a drop of text, or typed.
void pasteBy(TMainForm *form, const QString &way, const QString &text) {
    QLineEdit *reference = form->txtCompareMD5;
    if (way == u"I") {
        QTest::mouseClick(form->btnInsert, Qt::LeftButton);
    } else {
        // The pasted text replaces the selected one, as in any edit box.
        reference->setFocus();
        reference->selectAll();
        if (way == u"Ctrl+V") {
            QTest::keyClick(reference, Qt::Key_V, Qt::ControlModifier);
        } else if (way == u"Shift+Insert") {
            QTest::keyClick(reference, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == u"middle button") {
            reference->clear();
            QTest::mouseClick(reference, Qt::MiddleButton);
        } else if (way == u"drop") {
            reference->clear();
            QMimeData data;
            data.setText(text);
            const QPointF at = reference->rect().center();
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(reference, &enter);
            QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(reference, &move);
            QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(reference, &drop);
            QVERIFY(drop.isAccepted());
        } else if (way == u"typed") {
            QTest::keyClicks(reference, text);
        } else {
            // The menu's Paste, picked as a user picks it.
            QStringList seen;
            QTimer::singleShot(50, [&seen] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (menu == nullptr)
                    return;
                for (QAction *action : menu->actions()) {
                    seen.append(action->text());
                    if (action->text().startsWith(u"&Paste"_s))
                        action->trigger();
                }
                menu->close();
            });
            const QPoint at = reference->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, reference->mapToGlobal(at));
            QApplication::sendEvent(reference, &event);
            QVERIFY2(seen.filter(u"&Paste"_s).size() == 1, qPrintable(seen.join(u'|')));
        }
    }
}

} // namespace

class TestPane : public QObject {
    Q_OBJECT
private slots:
    void init();
    void typingRedrawsAfterEveryKey();
    void typingInTheMiddle();
    void showEntryCompares();
    void insert_data();
    void insert();
    void insertOfAnotherKind();
    void tagLineByEveryWay_data();
    void tagLineByEveryWay();
    void bareDigestComparedWithEachKind_data();
    void bareDigestComparedWithEachKind();
    void typedDigestComparedWithEachKind_data();
    void kindNoteGoesWithItsFile();
    void longComparisonTellsAndStops();
    void pasteForAFileNotListed_data();
    void pasteForAFileNotListed();
    void typedDigestComparedWithEachKind();
    void pasteTakesTheDigestWord_data();
    void pasteTakesTheDigestWord();
    void bigPasteTakesItsStart_data();
    void bigPasteTakesItsStart();
    void leavingRecords_data();
    void leavingRecords();
    void md5ClickRecordsFirst();
    void contextMenuDoesNotLeave();
    void selectFile_data();
    void selectFile();
    void selectFileWithDialog_data();
    void selectFileWithDialog();
    void editingPathWaitsForLeave();
    void copy();
    void marksStandUnderDigits();

private:
    std::unique_ptr<TMainForm> newForm() {
        auto form = std::make_unique<TMainForm>(QList<QByteArray>());
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        return form;
    }
};

void TestPane::init() {
    QGuiApplication::clipboard()->clear();
}

void TestPane::typingRedrawsAfterEveryKey() {
    const auto form = newForm();
    form->txtFileMD5->setText(DigestEmpty);
    QLineEdit *box = form->txtCompareMD5;
    box->setFocus();

    // Upper case, group gaps and a stray letter, one key at a time.
    const QString typed = u"D41D8CD9 8F00B204 E9800998 ECF8427Ez"_s;
    QString kept;
    for (const QChar key : typed) {
        QTest::keyClicks(box, QString(key));
        const QChar lower = key.toLower();
        if (kept.size() < 32 &&
            ((lower >= u'0' && lower <= u'9') || (lower >= u'a' && lower <= u'f')))
            kept.append(lower);
        QCOMPARE(box->text(), kept);
        QCOMPARE(box->cursorPosition(), kept.size());
        QCOMPARE(form->txtCompareResult->text(),
                 agreeing(kept.size(), kept.size() == 32 ? Ok : Wrong));
    }
    QCOMPARE(kept, DigestEmpty);

    // One wrong digit turns its mark into an "x" and the line to wrong.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, u"f"_s);
    QCOMPARE(form->txtCompareResult->text(), agreeing(31, u"x"_s) + Wrong);
    // Nothing typed in the reference box touches the list.
    QCOMPARE(form->files()->count(), 0);
}

// A surplus typed in the middle pushes the last digits out, and the caret
// stays behind what was typed.
void TestPane::typingInTheMiddle() {
    const auto form = newForm();
    form->txtFileMD5->setText(DigestEmpty);
    QLineEdit *box = form->txtCompareMD5;
    box->setFocus();
    box->setText(DigestEmpty);
    box->setCursorPosition(4);
    QTest::keyClicks(box, u"X-aB"_s);
    const QString expected = DigestEmpty.left(4) + u"ab"_s + DigestEmpty.mid(4, 26);
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->cursorPosition(), 6);
    QCOMPARE(form->txtCompareResult->text(), u"----xxxxxxxxxxxxxxxxxxxxxxxxxxxx"_s + Wrong);
    // The caret does not run past the end when the cut removes what it
    // stood before.
    box->setCursorPosition(32);
    QTest::keyClicks(box, u"0"_s);
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->cursorPosition(), 32);
}

// An entry's reference as a checksum list gives it: upper case, spaces.
// Showing it compares it; the entry itself keeps the text it was given.
void TestPane::showEntryCompares() {
    const auto form = newForm();
    const QString given = u"D41D8CD9 8F00B204 E9800998 ECF8427E"_s;
    const QModelIndex entry = form->UpdateFileEntry("/d/empty"_ba, DigestEmpty, given, Md5Kind);
    const QModelIndex failed =
        form->UpdateFileEntry("/d/gone"_ba, u"error: Gone"_s, given, Md5Kind);

    form->ShowEntry(entry);
    QCOMPARE(form->txtCompareMD5->text(), DigestEmpty);
    QCOMPARE(form->txtCompareResult->text(), agreeing(32, Ok));
    QCOMPARE(form->files()->entry(entry.row()).reference(), given);

    form->ShowEntry(failed);
    QCOMPARE(form->txtFileMD5->text(), u"error: gone"_s);
    QVERIFY(form->txtCompareResult->text().endsWith(Wrong));
    QVERIFY(form->txtCompareResult->text().contains(u'x'));
}

void TestPane::insert_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("status");

    // The entry's earlier reference is DigestA, and its digest DigestEmpty.
    // The box is empty: the line says nothing.
    QTest::newRow("empty clipboard keeps the earlier reference")
        << QString() << QString() << QString() << DigestA << int(StatusNoMatch);
    QTest::newRow("upper case in groups over lines")
        << u"D41D8CD9 8F00B204\r\nE9800998 ECF8427E\n"_s << DigestEmpty << agreeing(32, Ok)
        << DigestEmpty << int(StatusMatch);
    QTest::newRow("checksum line, digest first")
        << u"D41D8CD98F00B204E9800998ECF8427E *empty.txt"_s << DigestEmpty << agreeing(32, Ok)
        << DigestEmpty << int(StatusMatch);
    // One word of 32 digits is the digest, wherever it stands.
    QTest::newRow("checksum line, name first")
        << u"bad.txt d41d8cd98f00b204e9800998ecf8427e"_s << DigestEmpty << agreeing(32, Ok)
        << DigestEmpty << int(StatusMatch);
    // Without such a word the name's letters a-f come first and spoil the
    // match.
    QTest::newRow("checksum line, name first, digits in groups")
        << u"bad.txt d41d8cd9 8f00b204 e9800998 ecf8427e"_s << u"badd41d8cd98f00b204e9800998ecf84"_s
        << u"xxx-xx-xxxxxxx-xxxxxxxxxxxxxxxxx"_s + Wrong << u"badd41d8cd98f00b204e9800998ecf84"_s
        << int(StatusNoMatch);
}

void TestPane::insert() {
    QFETCH(QString, clipboard);
    QFETCH(QString, box);
    QFETCH(QString, line);
    QFETCH(QString, reference);
    QFETCH(int, status);

    const auto form = newForm();
    const QString path = u"/d/empty.txt"_s;
    form->ShowEntry(form->UpdateFileEntry(path.toUtf8(), DigestEmpty, DigestA, Md5Kind));
    QCOMPARE(form->txtCompareMD5->text(), DigestA);
    if (!clipboard.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard);

    QTest::mouseClick(form->btnInsert, Qt::LeftButton);
    QCOMPARE(form->txtCompareMD5->text(), box);
    QCOMPARE(form->txtCompareResult->text(), line);
    QCOMPARE(form->files()->count(), 1);
    const FileEntry &entry = form->files()->entry(0);
    QCOMPARE(entry.reference(), reference);
    QCOMPARE(entry.digestText(), DigestEmpty);
    QCOMPARE(entry.status(), status);
    QCOMPARE(form->files()->index(0, 0).data(FileListModel::StatusRole).toInt(), status);
}

void TestPane::pasteTakesTheDigestWord_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");

    const QString upper = DigestEmpty.toUpper();
    const struct {
        const char *name;
        QString text;
        QString box;
    } cases[] = {
        {"BSD tag line", u"MD5 (cafe.iso) = "_s + upper, DigestEmpty},
        {"label", u"MD5: "_s + DigestEmpty + u"\n"_s, DigestEmpty},
        {"md5sum line", DigestEmpty + u"  cafe.iso"_s, DigestEmpty},
        {"name first", u"bad.txt: "_s + DigestEmpty, DigestEmpty},
        // No single word of 32 digits: the filter as before.
        {"groups", u"D41D8CD9 8F00B204 E9800998 ECF8427E"_s, DigestEmpty},
        {"two lines", u"a.txt "_s + DigestEmpty + u"\nb.txt "_s + DigestA,
         u"ad41d8cd98f00b204e9800998ecf8427"_s},
        {"31 digits", u"MD5: "_s + DigestEmpty.left(31), u"d5"_s + DigestEmpty.left(30)},
    };
    for (const char *way : PasteWays) {
        for (const auto &c : cases)
            QTest::addRow("%s, %s", way, c.name) << QString::fromLatin1(way) << c.text << c.box;
    }
    // Typing is no paste: every hexadecimal letter counts.
    QTest::newRow("typed, BSD tag line")
        << u"typed"_s << u"MD5 (cafe.iso) = "_s + upper << u"d5cafed41d8cd98f00b204e9800998ec"_s;
}

void TestPane::pasteTakesTheDigestWord() {
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (way == u"middle button" && !clipboard->supportsSelection())
        QSKIP("no selection clipboard on this platform");

    const auto form = newForm();
    form->ShowEntry(form->UpdateFileEntry("/d/empty.txt"_ba, DigestEmpty, DigestA, Md5Kind));
    QLineEdit *reference = form->txtCompareMD5;
    clipboard->setText(text);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    pasteBy(form.get(), way, text);
    QCOMPARE(reference->text(), box);
    QCOMPARE(form->txtCompareResult->text().endsWith(Ok), box == DigestEmpty);
    // "I" records the reference at once; a paste into the box when the box
    // is left.
    if (way != u"I")
        form->btnCopy->setFocus();
    QCOMPARE(form->files()->entry(0).reference(), box);
}

void TestPane::bigPasteTakesItsStart_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");

    // Far more than the box takes: 8 Mi characters.
    const qsizetype big = 8 * 1024 * 1024;
    const qsizetype limit = LowerCaseLineEdit::PasteLimit;
    const QString junk = QString(big, u'Z');
    const struct {
        const char *name;
        QString text;
        QString box;
    } cases[] = {
        {"digest first", u"MD5 (big.iso) = "_s + DigestEmpty + u' ' + junk, DigestEmpty},
        // The last digest the box reads ends at the limit; one a character
        // further is cut there, and its 31 digits are all the box gets.
        {"digest ending at the limit", QString(limit - 33, u'Z') + u' ' + DigestEmpty + u' ' + junk,
         DigestEmpty},
        {"digest past the limit", QString(limit - 32, u'Z') + u' ' + DigestEmpty + u' ' + junk,
         DigestEmpty.left(31)},
    };
    for (const char *way : PasteWays) {
        for (const auto &c : cases)
            QTest::addRow("%s, %s", way, c.name) << QString::fromLatin1(way) << c.text << c.box;
    }
}

void TestPane::bigPasteTakesItsStart() {
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (way == u"middle button" && !clipboard->supportsSelection())
        QSKIP("no selection clipboard on this platform");

    const auto form = newForm();
    form->ShowEntry(form->UpdateFileEntry("/d/empty.txt"_ba, DigestEmpty, DigestA, Md5Kind));
    clipboard->setText(text);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    pasteBy(form.get(), way, text);
    QCOMPARE(form->txtCompareMD5->text(), box);
    QCOMPARE(form->txtCompareResult->text().endsWith(Ok), box == DigestEmpty);
    clipboard->clear();
}

void TestPane::leavingRecords_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("status");

    const QString upper = DigestEmpty.toUpper();
    QTest::newRow("tab, match") << u"tab"_s << upper << DigestEmpty << int(StatusMatch);
    QTest::newRow("tab, no match") << u"tab"_s << DigestA << DigestA << int(StatusNoMatch);
    QTest::newRow("backtab, half typed")
        << u"backtab"_s << DigestEmpty.left(16) << DigestEmpty.left(16) << int(StatusNoMatch);
    QTest::newRow("click on a button, match")
        << u"button"_s << DigestEmpty << DigestEmpty << int(StatusMatch);
    QTest::newRow("click in the list, no match")
        << u"list"_s << DigestA << DigestA << int(StatusNoMatch);
    QTest::newRow("access key, match") << u"alt+f"_s << upper << DigestEmpty << int(StatusMatch);
    // An empty box keeps the entry's earlier reference.
    QTest::newRow("empty box keeps the reference")
        << u"tab"_s << QString() << u"0123"_s << int(StatusNoMatch);
}

void TestPane::leavingRecords() {
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, reference);
    QFETCH(int, status);

    const auto form = newForm();
    const QString path = u"/d/empty.txt"_s;
    form->UpdateFileEntry("/d/other"_ba, DigestA, QString(), Md5Kind);
    form->ShowEntry(form->UpdateFileEntry(path.toUtf8(), DigestEmpty, u"0123"_s, Md5Kind));
    form->txtCompareMD5->clear();
    form->txtCompareMD5->setFocus();
    QTest::keyClicks(form->txtCompareMD5, typed);
    // Typing alone records nothing.
    QCOMPARE(form->files()->entry(1).reference(), u"0123"_s);
    QSignalSpy started(form.get(), &TMainForm::runStarted);

    if (how == u"tab") {
        QTest::keyClick(form->txtCompareMD5, Qt::Key_Tab);
    } else if (how == u"backtab") {
        QTest::keyClick(form->txtCompareMD5, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == u"button") {
        QTest::mouseClick(form->btnCopy, Qt::LeftButton);
    } else if (how == u"list") {
        // The click shows the entry it lands on, after the reference is in.
        const QRect other = form->lvFiles->visualRect(
            form->listFilter()->mapFromSource(form->files()->index(0, 0)));
        QTest::mouseClick(form->lvFiles->viewport(), Qt::LeftButton, {}, other.center());
        QCOMPARE(form->txtFile->text(), u"/d/other"_s);
    } else {
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), form->txtFile);
    }
    QVERIFY(!form->txtCompareMD5->hasFocus());
    QCOMPARE(form->files()->count(), 2);
    const FileEntry &entry = form->files()->entry(1);
    QCOMPARE(entry.displayPath(), path);
    QCOMPARE(entry.digestText(), DigestEmpty);
    QCOMPARE(entry.reference(), reference);
    QCOMPARE(entry.status(), status);
    // The other entry and the queue are left alone.
    QCOMPARE(form->files()->entry(0).reference(), QString());
    QCOMPARE(started.count(), 0);
}

// A click on "md5" takes the focus on press; the reference is in the list
// before the button is released and its handler runs. With a run in
// progress the click only queues the path, which keeps the reference.
void TestPane::md5ClickRecordsFirst() {
    const auto form = newForm();
    form->Busy = true;
    const QString path = u"/d/new.iso"_s;
    form->txtFile->setText(path);
    form->txtCompareMD5->setFocus();
    QTest::keyClicks(form->txtCompareMD5, DigestA);

    ReleaseWatcher watcher(form->files(), path);
    form->btnmd5->installEventFilter(&watcher);
    QTest::mouseClick(form->btnmd5, Qt::LeftButton);
    QVERIFY(watcher.released);
    QCOMPARE(watcher.rowsAtRelease, 1);
    QCOMPARE(watcher.referenceAtRelease, DigestA);
    QCOMPARE(form->files()->entry(0).reference(), DigestA);
    QCOMPARE(form->files()->entry(0).status(), int(StatusPending));
}

// A context menu borrows the focus without leaving the box.
void TestPane::contextMenuDoesNotLeave() {
    const auto form = newForm();
    form->txtFile->setText(u"/d/a"_s);
    form->txtCompareMD5->setFocus();
    QTest::keyClicks(form->txtCompareMD5, DigestA);
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(form->txtCompareMD5, &popupOut);
    QFocusEvent windowOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->txtCompareMD5, &windowOut);
    QCOMPARE(form->files()->count(), 0);
}

void TestPane::selectFile_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");

    QTest::newRow("confirmed") << u"/home/u/Some File.iso"_s
                               << QDir::toNativeSeparators(u"/home/u/Some File.iso"_s);
    QTest::newRow("cancelled") << QString() << u"/d/empty.txt"_s;
}

// "..." shows the chosen path and clears the digest and the line; the
// reference stays, nothing is listed and nothing runs until the box is left.
void TestPane::selectFile() {
    QFETCH(QString, chosen);
    QFETCH(QString, path);

    const auto form = newForm();
    form->ShowEntry(form->UpdateFileEntry("/d/empty.txt"_ba, DigestEmpty, DigestEmpty, Md5Kind));
    QCOMPARE(form->txtCompareResult->text(), agreeing(32, Ok));
    int asked = 0;
    const PromptHooks saved = promptHooks();
    const auto restore = qScopeGuard([saved] { promptHooks() = saved; });
    promptHooks().chooseFile = [&asked, chosen](QFileDialog *) {
        ++asked;
        return chosen;
    };
    QSignalSpy started(form.get(), &TMainForm::runStarted);

    form->txtCompareMD5->setFocus();
    QTest::mouseClick(form->btnSelectFile, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(form->txtFile->text(), path);
    QCOMPARE(form->txtCompareMD5->text(), DigestEmpty);
    if (chosen.isEmpty()) {
        QCOMPARE(form->txtFileMD5->text(), DigestEmpty);
        QCOMPARE(form->txtCompareResult->text(), agreeing(32, Ok));
        return;
    }
    QCOMPARE(form->txtFileMD5->text(), QString());
    QCOMPARE(form->txtCompareResult->text(), QString());
    // The list keeps the old file as it was.
    QCOMPARE(form->files()->count(), 1);
    QCOMPARE(form->files()->entry(0).digestText(), DigestEmpty);
    QCOMPARE(form->files()->entry(0).status(), int(StatusMatch));
    QCOMPARE(started.count(), 0);

    // Leaving the reference box lists the new path as pending with the
    // reference; still nothing runs.
    form->txtCompareMD5->setFocus();
    QTest::keyClick(form->txtCompareMD5, Qt::Key_Tab);
    QCOMPARE(form->files()->count(), 2);
    const FileEntry &entry = form->files()->entry(1);
    QCOMPARE(entry.displayPath(), path);
    QCOMPARE(entry.reference(), DigestEmpty);
    QCOMPARE(entry.status(), int(StatusPending));
    QCOMPARE(started.count(), 0);
}

void TestPane::selectFileWithDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("rejected") << false;
}

// Without a stand-in, "..." asks through OpenDialog itself.
void TestPane::selectFileWithDialog() {
    QFETCH(bool, accept);

    QTemporaryDir folder;
    const QString file = folder.filePath(u"picked.bin"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const auto form = newForm();
    form->txtFile->setText(u"/before"_s);
    form->txtFileMD5->setText(DigestA);
    QFileDialog *dialog = form->openDialog();
    dialog->setDirectory(folder.path());
    bool shown = false;
    QTimer::singleShot(0, dialog, [&] {
        shown = dialog->isVisible();
        if (accept) {
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    form->btnSelectFileClick();
    QVERIFY(shown);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(form->txtFile->text(), accept ? QDir::toNativeSeparators(file) : u"/before"_s);
    QCOMPARE(form->txtFileMD5->text(), accept ? QString() : DigestA);
}

void TestPane::editingPathWaitsForLeave() {
    const auto form = newForm();
    form->ShowEntry(form->UpdateFileEntry("/d/a.txt"_ba, DigestA, DigestA, Md5Kind));
    const QString line = form->txtCompareResult->text();
    QSignalSpy changed(form->files(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(form->files(), &QAbstractItemModel::rowsInserted);

    form->txtFile->setFocus();
    QTest::keyClick(form->txtFile, Qt::Key_End);
    QTest::keyClicks(form->txtFile, u".bak"_s);
    // Moving on to the reference box is no commit either.
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), form->txtCompareMD5);
    QCOMPARE(form->txtFile->text(), u"/d/a.txt.bak"_s);
    QCOMPARE(form->txtFileMD5->text(), DigestA);
    QCOMPARE(form->txtCompareResult->text(), line);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(inserted.count(), 0);

    // Leaving it records the digest box under the edited path.
    QTest::keyClick(form->txtCompareMD5, Qt::Key_Tab);
    QCOMPARE(form->files()->count(), 2);
    const FileEntry &entry = form->files()->entry(1);
    QCOMPARE(entry.displayPath(), u"/d/a.txt.bak"_s);
    QCOMPARE(entry.digestText(), DigestA);
    QCOMPARE(entry.reference(), DigestA);
    QCOMPARE(entry.status(), int(StatusMatch));
    QCOMPARE(form->files()->entry(0).displayPath(), u"/d/a.txt"_s);
}

void TestPane::copy() {
    const auto form = newForm();
    QClipboard *clipboard = QGuiApplication::clipboard();
    form->ShowEntry(form->UpdateFileEntry("/d/a"_ba, DigestA, QString(), Md5Kind));
    QTest::mouseClick(form->btnCopy, Qt::LeftButton);
    QCOMPARE(clipboard->text(), DigestA);
    QCOMPARE(form->txtFileMD5->selectedText(), DigestA);

    // An empty digest box leaves the clipboard as it was.
    clipboard->setText(u"kept"_s);
    form->txtFileMD5->clear();
    QTest::mouseClick(form->btnCopy, Qt::LeftButton);
    QCOMPARE(clipboard->text(), u"kept"_s);
}

// Mark i of the line stands under character i of both digests, as drawn:
// at every x along the boxes all three put the caret at the same position.
void TestPane::marksStandUnderDigits() {
    const auto form = newForm();
    form->txtFileMD5->setText(DigestEmpty);
    form->txtCompareMD5->setText(DigestA);
    QCOMPARE(form->txtCompareResult->text().size(), 32 + Wrong.size());
    QLineEdit *const boxes[] = {form->txtFileMD5, form->txtCompareMD5, form->txtCompareResult};
    for (QLineEdit *box : boxes) {
        QCOMPARE(box->font(), form->txtFileMD5->font());
        QVERIFY2(
            unevenAdvances(box->font()).isEmpty(),
            qPrintable(QFontInfo(box->font()).family() + u": "_s + unevenAdvances(box->font())));
        QCOMPARE(box->x(), 8);
        QCOMPARE(box->width(), 305);
    }
    // The boxes settle their scrolling when they are drawn.
    form->grab();
    QVERIFY(form->txtCompareResult->cursorPositionAt(
                QPoint(form->txtCompareResult->width() - 8, 10)) >= 32);
    for (int x = 0; x < 305; ++x) {
        const int digest = form->txtFileMD5->cursorPositionAt(QPoint(x, 10));
        QCOMPARE(form->txtCompareMD5->cursorPositionAt(QPoint(x, 10)), digest);
        if (digest < 32)
            QCOMPARE(form->txtCompareResult->cursorPositionAt(QPoint(x, 10)), digest);
    }
}

// "I" with a SHA-256 tag line, as download pages give it, on a file hashed
// in MD5: the file is hashed in SHA-256 and compared in all 64 digits; the
// label and the list's caption name the kind.
void TestPane::insertOfAnotherKind() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"big.iso"_s);
    QVERIFY(writeFile(file, QByteArray(100000, 'k')));
    QProcess sha256sum;
    sha256sum.setStandardInputFile(file);
    sha256sum.start(u"sha256sum"_s, {});
    QVERIFY(sha256sum.waitForFinished(60000));
    const QString sha256 = QString::fromLatin1(sha256sum.readAllStandardOutput().left(64));
    QCOMPARE(sha256.size(), 64);

    Forms forms(QStringList{file});
    QTRY_VERIFY_WITH_TIMEOUT(forms.idle(), 60000);
    QTRY_COMPARE(forms->txtFileMD5->text(), md5sumOf(file));
    QCOMPARE(forms->lbFileMD5->text(), u"File MD5"_s);
    QCOMPARE(forms->lvFiles->model()->headerData(1, Qt::Horizontal).toString(), u"MD5"_s);

    QGuiApplication::clipboard()->setText(u"SHA256 (big.iso) = "_s + sha256.toUpper() + u'\n');
    QTest::mouseClick(forms->btnInsert, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(forms.idle(), 60000);
    QTRY_COMPARE(forms->txtFileMD5->text(), sha256);
    QCOMPARE(forms->txtCompareMD5->text(), sha256);
    QCOMPARE(forms->txtCompareResult->text(), QString(64, u'-') + u" (ok)"_s);
    QCOMPARE(forms->lbFileMD5->text(), u"File SHA-256"_s);
    QCOMPARE(forms->txtFileMD5->accessibleName(), u"File SHA-256"_s);
    QCOMPARE(forms->lvFiles->model()->headerData(1, Qt::Horizontal).toString(), u"Digest"_s);
    QCOMPARE(forms->files()->count(), 1);
    QCOMPARE(forms.entryOf(file)->status(), int(StatusMatch));
    // The label stays whole.
    QVERIFY(forms->lbFileMD5->width() >= forms->lbFileMD5->sizeHint().width());

    // One digit off: the boxes scroll to the first difference.
    const QString off = sha256.left(50) + (sha256.at(50) == u'0' ? u'1' : u'0') + sha256.mid(51);
    forms->txtCompareMD5->setText(off);
    QCOMPARE(forms->txtCompareResult->text(),
             QString(50, u'-') + u'x' + QString(13, u'-') + u" (wrong)"_s);
    QCOMPARE(forms->txtCompareResult->cursorPosition(), 50);
    QCOMPARE(forms->txtFileMD5->cursorPosition(), 50);
}

// A file hashed in MD5 from the command line and shown in the pane.
struct ShownFile {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Forms> forms;
    bool ready() {
        path = dir.filePath(u"big.iso"_s);
        if (!writeFile(path, 150001, 5))
            return false;
        // Without md5sum (Windows) there is nothing to wait for.
        const QString expected = md5sumOf(path);
        if (expected.isEmpty())
            return false;
        forms = std::make_unique<Forms>(QStringList{path});
        return QTest::qWaitFor([this] { return forms->idle(); }, 60000) &&
               QTest::qWaitFor([&] { return (*forms)->txtFileMD5->text() == expected; }, 60000);
    }
};

void TestPane::tagLineByEveryWay_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("format");
    for (const char *way : PasteWays) {
        QTest::addRow("%s, coreutils", way) << QString::fromLatin1(way) << u"SHA256 (%1) = %2\n"_s;
        QTest::addRow("%s, openssl", way) << QString::fromLatin1(way) << u"SHA2-256(%1)= %2"_s;
    }
}

// Whichever way a tag line comes in, the file is hashed in the tag's kind
// and compared in every digit, as "I" does it.
void TestPane::tagLineByEveryWay() {
    QFETCH(QString, way);
    QFETCH(QString, format);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (way == u"middle button" && !clipboard->supportsSelection())
        QSKIP("no selection clipboard on this platform");
    ShownFile shown;
    QVERIFY(shown.ready());
    Forms &forms = *shown.forms;
    const QString sha256 = oracleDigest(u"SHA-256"_s, shown.path, 64);
    QCOMPARE(sha256.size(), 64);

    const QString text = format.arg(u"big.iso"_s, sha256.toUpper());
    clipboard->setText(text);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    pasteBy(forms.main.get(), way, text);
    QTRY_VERIFY_WITH_TIMEOUT(forms.idle(), 60000);
    QTRY_COMPARE(forms->txtFileMD5->text(), sha256);
    QCOMPARE(forms->txtCompareMD5->text(), sha256);
    QCOMPARE(forms->txtCompareResult->text(), agreeing(64, Ok));
    QCOMPARE(forms->lbFileMD5->text(), u"File SHA-256"_s);
    QCOMPARE(forms.entryOf(shown.path)->status(), int(StatusMatch));
    QCOMPARE(forms->files()->count(), 1);
}

void TestPane::bareDigestComparedWithEachKind_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("kind"); // whose digest is pasted
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("matches");
    const struct {
        const char *kind;
        int length;
        bool matches;
    } cases[] = {
        {"BLAKE3", 64, true},   {"SHA3-256", 64, true},    {"SHA-256", 64, true},
        {"XXH128", 32, true},   {"MD5", 32, true},         {"BLAKE2b-32", 8, true},
        {"XXH3", 16, true},     {"SHA3-512", 128, true},   {"BLAKE2b-160", 40, true},
        {"SHA3-384", 96, true}, {"BLAKE2b-224", 56, true}, {"SHA-256", 64, false},
        {"MD5", 32, false},
    };
    for (const char *way : PasteWays) {
        for (const auto &c : cases) {
            QTest::addRow("%s, %s%s", way, c.kind, c.matches ? "" : ", one digit off")
                << QString::fromLatin1(way) << QString::fromLatin1(c.kind) << c.length << c.matches;
        }
    }
}

// A bare digest, as "<digest>  big.iso", whose length several kinds share:
// the file is read once in each of them, and the pane says which matched
// and shows that kind; none matching, it compares with the likeliest kind
// and says so.
void TestPane::bareDigestComparedWithEachKind() {
    QFETCH(QString, way);
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(bool, matches);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (way == u"middle button" && !clipboard->supportsSelection())
        QSKIP("no selection clipboard on this platform");
    const QString program = digestOracle(kind).program;
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(program + u" is not installed (scripts/install-deps.sh test)"_s));
    ShownFile shown;
    QVERIFY(shown.ready());
    Forms &forms = *shown.forms;
    const QString digest = oracleDigest(kind, shown.path, length);
    QCOMPARE(digest.size(), length);
    QString reference = digest;
    const int off = length / 2;
    if (!matches)
        reference[off] = reference.at(off) == u'0' ? u'1' : u'0';

    const QString text = reference.toUpper() + u"  big.iso\n"_s;
    clipboard->setText(text);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    pasteBy(forms.main.get(), way, text);
    QTRY_VERIFY_WITH_TIMEOUT(!forms->candidateProbe()->running() && forms.idle(), 60000);
    QCOMPARE(forms->txtCompareMD5->text(), reference);
    QCOMPARE(forms->txtFileMD5->text(), digest);
    const QString label = kind == u"MD5" ? u"File MD5"_s : u"File "_s + kind;
    QCOMPARE(forms->lbFileMD5->text(), label);
    QCOMPARE(forms->txtFileMD5->accessibleName(), label);
    if (matches) {
        QCOMPARE(forms->txtCompareResult->text(), agreeing(length, Ok));
        QCOMPARE(forms->lbCompareKind->text(), u"matches as "_s + kind);
    } else {
        QCOMPARE(forms->txtCompareResult->text(),
                 agreeing(off, u"x"_s) + QString(length - off - 1, u'-') + Wrong);
        QCOMPARE(forms->lbCompareKind->text(),
                 u"no kind of %1 digits matches; shown as %2"_s.arg(length).arg(kind));
    }
    QCOMPARE(forms->txtCompareResult->accessibleDescription(), forms->lbCompareKind->text());
    if (way == u"I")
        saveScreenshot(forms.main.get(), u"pane-%1%2"_s.arg(kind, matches ? u""_s : u"-off"_s));
    // The note reads whole, over the window's own background.
    QVERIFY(forms->lbCompareKind->isVisible());
    QVERIFY(forms->lbCompareKind->width() >= forms->lbCompareKind->sizeHint().width());
    QVERIFY(forms->lbCompareKind->geometry().bottom() < forms->lvFiles->geometry().top());

    // The list agrees once the box is left (at once for "I").
    forms->btnCopy->setFocus();
    QCOMPARE(forms->files()->count(), 1);
    const FileEntry *entry = forms.entryOf(shown.path);
    QCOMPARE(QString::fromStdString(digestName(entry->kind())), kind);
    QCOMPARE(entry->digestText(), digest);
    QCOMPARE(entry->reference(), reference);
    QCOMPARE(entry->status(), int(matches ? StatusMatch : StatusNoMatch));
}

void TestPane::typedDigestComparedWithEachKind_data() {
    QTest::addColumn<QString>("kind"); // whose digest is typed
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("matches");
    QTest::newRow("XXH128") << u"XXH128"_s << 32 << true;
    QTest::newRow("BLAKE2b-128") << u"BLAKE2b-128"_s << 32 << true;
    // Shorter than the MD5 the box compares: a prefix as often as not, so
    // that only a match changes the kind.
    QTest::newRow("CRC32") << u"CRC32"_s << 8 << true;
    QTest::newRow("XXH64") << u"XXH64"_s << 16 << true;
    QTest::newRow("MD5") << u"MD5"_s << 32 << true;
    QTest::newRow("MD5, one digit off") << u"MD5"_s << 32 << false;
}

// A digest typed key by key into the reference box is taken as a pasted
// one is once its last digit is in.
void TestPane::typedDigestComparedWithEachKind() {
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(bool, matches);
    const QString program = digestOracle(kind).program;
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(program + u" is not installed (scripts/install-deps.sh test)"_s));
    ShownFile shown;
    QVERIFY(shown.ready());
    Forms &forms = *shown.forms;
    const QString md5 = forms->txtFileMD5->text();
    const QString digest = oracleDigest(kind, shown.path, length);
    QCOMPARE(digest.size(), length);
    QString reference = digest;
    const int off = length / 2;
    if (!matches)
        reference[off] = reference.at(off) == u'0' ? u'1' : u'0';

    QLineEdit *box = forms->txtCompareMD5;
    box->setFocus();
    QTest::keyClicks(box, reference.toUpper());
    QTRY_VERIFY_WITH_TIMEOUT(!forms->candidateProbe()->running() && forms.idle(), 60000);
    QCOMPARE(box->text(), reference);
    QCOMPARE(forms->txtFileMD5->text(), digest);
    QCOMPARE(forms->lbFileMD5->text(), kind == u"MD5" ? u"File MD5"_s : u"File "_s + kind);
    if (matches) {
        QCOMPARE(forms->txtCompareResult->text(), agreeing(length, Ok));
        QCOMPARE(forms->lbCompareKind->text(), u"matches as "_s + kind);
    } else {
        // The line is the one every key drew, against the MD5.
        QCOMPARE(forms->txtCompareResult->text(),
                 agreeing(off, u"x"_s) + QString(length - off - 1, u'-') + Wrong);
        QCOMPARE(forms->lbCompareKind->text(), u"no kind of 32 digits matches; shown as MD5"_s);
        // Nothing typed reaches the list before the box is left.
        QCOMPARE(forms.entryOf(shown.path)->reference(), QString());
    }
    forms->btnCopy->setFocus();
    const FileEntry *entry = forms.entryOf(shown.path);
    QCOMPARE(QString::fromStdString(digestName(entry->kind())), kind);
    QCOMPARE(entry->reference(), reference);
    QCOMPARE(entry->status(), int(matches ? StatusMatch : StatusNoMatch));
    if (kind != u"MD5")
        QVERIFY(md5 != forms->txtFileMD5->text());
}

// The note names the kind of the reference it was made for: another file
// shown, or the entry deleted, takes it away.
void TestPane::kindNoteGoesWithItsFile() {
    ShownFile shown;
    QVERIFY(shown.ready());
    Forms &forms = *shown.forms;
    const QString blake3 = oracleDigest(u"BLAKE3"_s, shown.path, 64);
    if (blake3.isEmpty())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");
    QGuiApplication::clipboard()->setText(blake3);
    QTest::mouseClick(forms->btnInsert, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(forms->lbCompareKind->text(), u"matches as BLAKE3"_s, 60000);

    const QString other = shown.dir.filePath(u"other.txt"_s);
    QVERIFY(writeFile(other, "other"_ba));
    forms->queueFile(other.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(forms.idle(), 60000);
    QTRY_COMPARE(forms->txtFile->text(), other);
    QCOMPARE(forms->lbCompareKind->text(), QString());
    QCOMPARE(forms->txtCompareResult->accessibleDescription(), QString());

    // Back on the first file, a paste of its digest again names the kind;
    // Delete on its row takes the note with it.
    forms->ShowEntry(forms->files()->index(forms->files()->rowOfPath(shown.path.toUtf8()), 0));
    QTest::mouseClick(forms->btnInsert, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(forms->lbCompareKind->text(), u"matches as BLAKE3"_s, 60000);
    forms->lvFiles->setCurrentIndex(
        shownIndex(forms.main.get(), forms->files()->rowOfPath(shown.path.toUtf8())));
    QTest::keyClick(forms->lvFiles, Qt::Key_Delete);
    QCOMPARE(forms->lbCompareKind->text(), QString());
}

// Comparing a big file with every kind of a length takes a while: the note
// tells how far it has got, and editing the reference ends it.
void TestPane::longComparisonTellsAndStops() {
    QTemporaryDir dir;
    const QString big = dir.filePath(u"big.img"_s);
    QVERIFY(makeSparseFile(big, qint64(32) << 30));
    Forms forms;
    forms->txtFile->setText(big);
    QGuiApplication::clipboard()->setText(QString(64, u'a') + u"  big.img"_s);
    QTest::mouseClick(forms->btnInsert, Qt::LeftButton);
    QVERIFY(forms->candidateProbe()->running());
    QCOMPARE(forms->lbCompareKind->text(),
             u"comparing with SHA-256, BLAKE2b-256, BLAKE3, SHA3-256\u2026"_s);
    QTRY_VERIFY_WITH_TIMEOUT(forms->lbCompareKind->text().endsWith(u" %)"_s), 20000);
    QVERIFY(forms->candidateProbe()->running());
    QCOMPARE(forms->txtCompareMD5->text(), QString(64, u'a'));

    forms->txtCompareMD5->setFocus();
    QTest::keyClick(forms->txtCompareMD5, Qt::Key_Backspace);
    QVERIFY(!forms->candidateProbe()->running());
    // The box keeps the digits it was given, less the one taken away.
    QCOMPARE(forms->txtCompareMD5->text(), QString(63, u'a'));
    QCOMPARE(forms->lbCompareKind->text(), QString());
    // Nothing was recorded for the file: no kind was found, none was hashed.
    QTest::qWait(300);
    QCOMPARE(forms->lbCompareKind->text(), QString());
    QCOMPARE(forms->files()->count(), 0);
}

void TestPane::pasteForAFileNotListed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("matches");
    QTest::newRow("BLAKE3") << u"BLAKE3"_s << true;
    QTest::newRow("SHA-256, one digit off") << u"SHA-256"_s << false;
    QTest::newRow("XXH128") << u"XXH128"_s << true;
    QTest::newRow("MD5, one digit off") << u"MD5"_s << false;
}

// A path typed into the box and not listed yet, and a digest pasted with
// Ctrl+V: the pane shows the file's digest in the kind found, under that
// kind's name.
void TestPane::pasteForAFileNotListed() {
    QFETCH(QString, kind);
    QFETCH(bool, matches);
    const QString program = digestOracle(kind).program;
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(program + u" is not installed (scripts/install-deps.sh test)"_s));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"not listed.bin"_s);
    QVERIFY(writeFile(file, 70000, 9));
    const int length = kind.contains(u"256"_s) || kind == u"BLAKE3"_s ? 64 : 32;
    const QString digest = oracleDigest(kind, file, length);
    QCOMPARE(digest.size(), length);
    QString reference = digest;
    if (!matches)
        reference[3] = reference.at(3) == u'0' ? u'1' : u'0';
    Forms forms;
    QTest::keyClicks(forms->txtFile, file);
    QGuiApplication::clipboard()->setText(reference);
    pasteBy(forms.main.get(), u"Ctrl+V"_s, reference);
    QTRY_VERIFY_WITH_TIMEOUT(!forms->candidateProbe()->running() && forms.idle(), 60000);
    QCOMPARE(forms->txtFileMD5->text(), digest);
    QCOMPARE(forms->lbFileMD5->text(), kind == u"MD5" ? u"File MD5"_s : u"File "_s + kind);
    QCOMPARE(forms->txtCompareMD5->text(), reference);
    QCOMPARE(forms->txtCompareResult->text().endsWith(Ok), matches);
    QCOMPARE(forms->lbCompareKind->text(),
             matches ? u"matches as "_s + kind
                     : u"no kind of %1 digits matches; shown as %2"_s.arg(length).arg(kind));
}

QTEST_MAIN(TestPane)
#include "tst_pane.moc"

// The list's actions in the real main window: the counts that show only the
// entries of one kind, the context menu, Ctrl+C and the tooltips. The list
// is what a verified checksum list leaves: a match, a wrong digest, another
// match, a missing file, and a file hashed by hand with nothing to compare.
#include "desktop/droplist.h"
#include "listactions.h"
#include "model/status.h"
#include "statusbar.h"
#include "statuscounts.h"
#include "testforms.h"
#include "testprompts.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What md5sum itself prints for the file at path, the name given as it is.
QByteArray md5sumLineOf(const QByteArray &path) {
    QProcess process;
    process.start(u"md5sum"_s, {u"--"_s, QFile::decodeName(path)});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestListActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countsChooseTheRows_data();
    void countsChooseTheRows();
    void countsByKeyboard();
    void filterIsAView();
    void queueOrderUnderFilter_data();
    void queueOrderUnderFilter();
    void menuOpens_data();
    void menuOpens();
    void menuCopies_data();
    void menuCopies();
    void ctrlCCopiesChecksumLines_data();
    void ctrlCCopiesChecksumLines();
    void hashAgainAndRemove();
    void removeAll();
    void removeAllStopsAnImport();
    void openContainingFolder();
    void tooltips();
    void failuresCollected();
    void hashAgainClearsThePane();
    void reportFormats_data();
    void reportFormats();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray pathBytes(const QString &name) const { return QFile::encodeName(path(name)); }
    TMainForm *form() const { return m_forms->main.get(); }
    QTreeView *list() const { return form()->lvFiles; }
    StatusCounts *counts() const { return form()->findChild<QueueStatusBar *>()->counts; }
    int rowOf(const QString &name) const { return form()->files()->rowOfPath(pathBytes(name)); }
    // The list's rows behind the rows the view shows, top to bottom.
    QList<int> viewRows() const {
        QList<int> rows;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            rows.append(form()->listFilter()->mapToSource(list()->model()->index(row, 0)).row());
        return rows;
    }
    // The list's rows of a kind, told from the entries' texts.
    QList<int> rowsOfKind(int kind) const {
        QList<int> rows;
        for (int row = 0; row < form()->files()->count(); ++row) {
            const FileEntry &e = form()->files()->entry(row);
            const int k = e.digestText().isEmpty()                    ? KindPending
                          : e.digestText().startsWith(u"error")       ? KindError
                          : e.reference().isEmpty()                   ? KindNotCompared
                          : e.digestText() == e.reference().toLower() ? KindMatch
                                                                      : KindNoMatch;
            if (k == kind)
                rows.append(row);
        }
        return rows;
    }
    void selectRow(int sourceRow) {
        list()->setCurrentIndex(shownIndex(form(), sourceRow));
        list()->setFocus();
    }
    // Clicks the entry of the open menu.
    void choose(QAction *action) {
        QMenu *menu = form()->listActions->menu();
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(action != nullptr && action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    // Right-clicks at pos of the list's viewport. Through the window, as the
    // platform's click comes, so that the press brings the context menu.
    void rightClickAt(const QPoint &pos) {
        QTest::mouseClick(form()->windowHandle(), Qt::RightButton, {},
                          list()->viewport()->mapTo(form(), pos));
    }
    void rightClick(int sourceRow) {
        rightClickAt(list()->visualRect(shownIndex(form(), sourceRow)).center());
    }

    TemporaryFolder m_dir;
    std::unique_ptr<Forms> m_forms;
    std::unique_ptr<PromptAnswers> m_answers;
    QStringList m_names; // the list's entries, top to bottom
};

void TestListActions::initTestCase() {
    QVERIFY(m_dir.isValid());
    for (const char *name : {"a.txt", "b.txt", "c.txt", "e.txt"})
        QVERIFY(writeFile(path(QLatin1StringView(name)), QByteArray("content of ") + name));
    QVERIFY(QDir(m_dir.path()).mkdir(u"queue"_s));
    for (int i = 0; i < 6; ++i)
        QVERIFY(writeFile(path(u"queue/%1.bin"_s.arg(i)), QByteArray(1000 + i, 'q')));
    const auto line = [this](const QString &digest, const QString &name) -> QByteArray {
        return digest.toLatin1() + "  " + pathBytes(name) + "\n";
    };
    QVERIFY(writeFile(path(u"sums.md5sum"_s),
                      line(md5sumOf(path(u"a.txt"_s)), u"a.txt"_s) +
                          line(QString(32, u'f'), u"b.txt"_s) +
                          line(md5sumOf(path(u"c.txt"_s)).toUpper(), u"c.txt"_s) +
                          line(QString(32, u'0'), u"missing.txt"_s)));
    m_names = QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"missing.txt"_s, u"e.txt"_s};
}

void TestListActions::init() {
    m_answers = std::make_unique<PromptAnswers>();
    m_forms = std::make_unique<Forms>();
    QGuiApplication::clipboard()->clear();
    // Verified through "md5sum", then one file hashed by hand.
    m_answers->chosenFile = path(u"sums.md5sum"_s);
    QTest::mouseClick(form()->btnmd5sum, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    form()->queueFile(pathBytes(u"e.txt"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QStringList listed;
    for (const QString &name : std::as_const(m_names))
        listed.append(path(name));
    QCOMPARE(listedPaths(form()->files()), listed);
    QTRY_COMPARE(counts()->fullText(),
                 u"0 pending, 2 match, 1 no match, 1 not compared, 1 error"_s);
    QVERIFY(m_answers->errors.isEmpty());
}

void TestListActions::cleanup() {
    m_forms.reset();
    m_answers.reset();
}

void TestListActions::countsChooseTheRows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no match") << int(KindNoMatch) << u"1 no match"_s << QStringList{u"b.txt"_s};
    QTest::newRow("error") << int(KindError) << u"1 error"_s << QStringList{u"missing.txt"_s};
    QTest::newRow("match") << int(KindMatch) << u"2 match"_s << QStringList{u"a.txt"_s, u"c.txt"_s};
    QTest::newRow("not compared") << int(KindNotCompared) << u"1 not compared"_s
                                  << QStringList{u"e.txt"_s};
    QTest::newRow("pending") << int(KindPending) << u"0 pending"_s << QStringList{};
}

// A click on a count shows only its rows, to the eye and to a screen reader,
// and the bar says so; a second click, or "Show all", shows every row.
void TestListActions::countsChooseTheRows() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, shown);

    QToolButton *button = counts()->button(kind);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->accessibleName(), caption);
    QVERIFY(!counts()->filterNote()->isVisible());

    for (const bool again : {true, false}) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(viewRows(), rowsOfKind(kind));
        QStringList names;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            names.append(list()->model()->index(row, 0).data().toString());
        QCOMPARE(names, shown);
        QVERIFY(button->isChecked());
        QVERIFY(counts()->filterNote()->isVisible());
        QCOMPARE(counts()->filterNote()->text(), u"Showing %1 of 5"_s.arg(shown.size()));
        QVERIFY(counts()->showAllButton()->isVisible());

        // A screen reader gets the rows shown, and no other.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list());
        QVERIFY(view != nullptr && view->tableInterface() != nullptr);
        QTRY_COMPARE(view->tableInterface()->rowCount(), int(shown.size()));
        for (int row = 0; row < shown.size(); ++row)
            QCOMPARE(view->tableInterface()->cellAt(row, 0)->text(QAccessible::Name), shown[row]);

        if (again)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::mouseClick(counts()->showAllButton(), Qt::LeftButton);
        QCOMPARE(viewRows(), (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(!button->isChecked());
        QVERIFY(!counts()->filterNote()->isVisible());
        QVERIFY(!counts()->showAllButton()->isVisible());
    }
    // Nothing of the list changed.
    QCOMPARE(form()->files()->count(), 5);
    QCOMPARE(counts()->fullText(), u"0 pending, 2 match, 1 no match, 1 not compared, 1 error"_s);
}

// Tab reaches the counts after the window's buttons, and Space chooses.
void TestListActions::countsByKeyboard() {
    form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form()));
    form()->btnAbout->setFocus();
    QToolButton *errors = counts()->button(KindError);
    for (int i = 0; i < 12 && QApplication::focusWidget() != errors; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), errors);
    QTest::keyClick(errors, Qt::Key_Space);
    QCOMPARE(viewRows(), QList<int>{rowOf(u"missing.txt"_s)});
    // "Show all" comes into the tab order before the counts.
    QToolButton *showAll = counts()->showAllButton();
    for (int i = 0; i < 12 && QApplication::focusWidget() != showAll; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), showAll);
    QTest::keyClick(showAll, Qt::Key_Space);
    QCOMPARE(list()->model()->rowCount(), 5);
}

// Under a filter, a click shows the entry it lands on, Delete removes that
// very entry, and hashing it again takes it out of the view until its result.
void TestListActions::filterIsAView() {
    // The selected entry stays selected when it is shown under the filter.
    selectRow(rowOf(u"c.txt"_s));
    QTest::mouseClick(counts()->button(KindMatch), Qt::LeftButton);
    QCOMPARE(form()->listActions->selectedRows(), QList<int>{rowOf(u"c.txt"_s)});
    QTest::mouseClick(counts()->button(KindMatch), Qt::LeftButton);

    QTest::mouseClick(counts()->button(KindNoMatch), Qt::LeftButton);
    QCOMPARE(list()->model()->rowCount(), 1);
    const QRect cell = list()->visualRect(list()->model()->index(0, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form()->txtFile->text(), path(u"b.txt"_s));
    QCOMPARE(form()->txtCompareMD5->text(), QString(32, u'f'));

    // Hash again: pending, so gone from the view, and back with its result.
    QSignalSpy started(form(), &TMainForm::runStarted);
    form()->listActions->popUpMenu(list()->viewport()->mapToGlobal(cell.center()));
    choose(form()->listActions->actHashAgain);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(0).toByteArray(), pathBytes(u"b.txt"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QTRY_COMPARE(viewRows(), QList<int>{rowOf(u"b.txt"_s)});
    QCOMPARE(form()->files()->entry(rowOf(u"b.txt"_s)).reference(), QString(32, u'f'));

    selectRow(rowOf(u"b.txt"_s));
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(rowOf(u"b.txt"_s), -1);
    QCOMPARE(form()->files()->count(), 4);
    QCOMPARE(list()->model()->rowCount(), 0);
    QCOMPARE(form()->txtFile->text(), QString());
    QTRY_COMPARE(counts()->filterNote()->text(), u"Showing 0 of 4"_s);
    // The choice stays, with a count of none, until it is undone.
    QVERIFY(counts()->button(KindNoMatch)->isVisible());
    QCOMPARE(counts()->button(KindNoMatch)->text(), u"0 no match"_s);
}

void TestListActions::queueOrderUnderFilter_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("pending: rows leave as they end") << int(KindPending);
    QTest::newRow("error: pending rows hidden") << int(KindError);
    QTest::newRow("not compared: rows come as they end") << int(KindNotCompared);
}

// The queue takes the first pending entry from the top of the list, whatever
// the view shows.
void TestListActions::queueOrderUnderFilter() {
    QFETCH(int, kind);
    QTest::mouseClick(counts()->button(kind), Qt::LeftButton);
    QList<QByteArray> queued;
    for (int i = 0; i < 6; ++i)
        queued.append(pathBytes(u"queue/%1.bin"_s.arg(i)));
    // Behind a pending entry that was in the list before.
    queued.prepend(pathBytes(u"a.txt"_s));
    form()->UpdateFileEntry(queued.first(), QString(), QString(), Md5Kind);
    QSignalSpy started(form(), &TMainForm::runStarted);
    for (qsizetype i = 1; i < queued.size(); ++i)
        form()->UpdateFileEntry(queued.at(i), QString(), QString(), Md5Kind);
    QCOMPARE(viewRows(), rowsOfKind(kind));
    form()->StartNextPending();
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QList<QByteArray> order;
    for (const QList<QVariant> &run : std::as_const(started))
        order.append(run.at(0).toByteArray());
    QCOMPARE(order, queued);
    QTRY_COMPARE(viewRows(), rowsOfKind(kind));
    QCOMPARE(form()->listFilter()->kind(), kind);
}

void TestListActions::menuOpens_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("digest");
    QTest::newRow("right click, match") << u"right click"_s << u"a.txt"_s << true;
    QTest::newRow("Menu key, error") << u"menu key"_s << u"missing.txt"_s << false;
    QTest::newRow("Shift+F10, not compared") << u"shift+f10"_s << u"e.txt"_s << true;
    QTest::newRow("right click on empty space") << u"right click"_s << QString() << false;
}

// The menu opens by mouse and by keyboard, beside the row it acts on, with
// the entries that fit that row.
void TestListActions::menuOpens() {
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(bool, digest);
    FileListActions *actions = form()->listActions;
    QMenu *menu = actions->menu();
    const int row = name.isEmpty() ? -1 : rowOf(name);
    QRect cell;
    if (how == u"right click") {
        if (row >= 0) {
            cell = list()->visualRect(shownIndex(form(), row));
            rightClick(row);
        } else {
            selectRow(0);
            cell = list()->visualRect(shownIndex(form(), 4));
            cell.translate(0, 3 * cell.height());
            QVERIFY(!list()->indexAt(cell.center()).isValid());
            rightClickAt(cell.center());
        }
    } else {
        selectRow(row);
        cell = list()->visualRect(shownIndex(form(), row));
        if (how == u"menu key") {
            QTest::keyClick(list(), Qt::Key_Menu);
            // X11 follows the key with a request of its own, at the mouse
            // pointer, wherever that is: the menu stays with the row.
            const QPoint away = cell.center() + QPoint(0, 20 * cell.height());
            QContextMenuEvent request(QContextMenuEvent::Keyboard, away,
                                      list()->viewport()->mapToGlobal(away));
            QApplication::sendEvent(list(), &request);
        } else {
            QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
        }
    }
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(actions->selectedRows(), row >= 0 ? QList<int>{row} : QList<int>{});
    // Beside the row.
    const QPoint at = list()->viewport()->mapFromGlobal(menu->pos());
    QVERIFY2(std::abs(at.y() - cell.center().y()) <= cell.height(),
             qPrintable(u"%1 %2"_s.arg(at.y()).arg(cell.center().y())));
    QCOMPARE(actions->actCopyDigest->isEnabled(), digest);
    QCOMPARE(actions->actCopyLine->isEnabled(), digest);
    for (QAction *action :
         {actions->actCopyPath, actions->actHashAgain, actions->actOpenFolder, actions->actRemove})
        QCOMPARE(action->isEnabled(), row >= 0);
    QVERIFY(actions->actRemoveAll->isEnabled());
    QVERIFY(!actions->actShowAll->isVisible());
    // Every entry can be read out and reached by its letter.
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            QVERIFY2(action->text().contains(u'&'), qPrintable(action->text()));
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(form()->files()->count(), 5);
}

void TestListActions::menuCopies_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // "digest", "path" or "md5sum"
    QTest::newRow("digest, no match") << u"actCopyDigest"_s << u"b.txt"_s << u"digest"_s;
    QTest::newRow("digest, match") << u"actCopyDigest"_s << u"c.txt"_s << u"digest"_s;
    QTest::newRow("path") << u"actCopyPath"_s << u"b.txt"_s << u"path"_s;
    QTest::newRow("path of a missing file") << u"actCopyPath"_s << u"missing.txt"_s << u"path"_s;
    QTest::newRow("line") << u"actCopyLine"_s << u"c.txt"_s << u"md5sum"_s;
    QTest::newRow("line, not compared") << u"actCopyLine"_s << u"e.txt"_s << u"md5sum"_s;
}

void TestListActions::menuCopies() {
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    rightClick(rowOf(name));
    choose(form()->listActions->menu()->findChild<QAction *>(action));
    QString wanted;
    if (expected == u"digest")
        wanted = md5sumOf(path(name));
    else if (expected == u"path")
        wanted = path(name);
    else
        wanted = QString::fromUtf8(md5sumLineOf(pathBytes(name)));
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), wanted);
}

void TestListActions::ctrlCCopiesChecksumLines_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << "plain name.txt"_ba;
    QTest::newRow("backslash") << "back\\slash.txt"_ba;
    QTest::newRow("line end") << "two\nlines.txt"_ba;
    QTest::newRow("carriage return") << "cr\rhere.txt"_ba;
    QTest::newRow("leading blank and star") << " *odd.txt"_ba;
}

// Ctrl+C copies the selected row as md5sum itself prints it, escapes and
// all; a row without a digest copies nothing.
void TestListActions::ctrlCCopiesChecksumLines() {
    QFETCH(QByteArray, name);
    const QByteArray file = QFile::encodeName(m_dir.path()) + '/' + name;
    QVERIFY(writeFile(file, "some content " + name));
    form()->queueFile(file);
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    const QByteArray expected = md5sumLineOf(file);
    QVERIFY(!expected.isEmpty());

    selectRow(form()->files()->rowOfPath(file));
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);

    // A failed entry has no line; the clipboard keeps what it held.
    selectRow(rowOf(u"missing.txt"_s));
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);
    QVERIFY(QFile::remove(QFile::decodeName(file)));
}

// "Remove" does what Delete does; the rest of the list stays.
void TestListActions::hashAgainAndRemove() {
    form()->ShowEntry(form()->files()->index(rowOf(u"a.txt"_s), 0));
    rightClick(rowOf(u"c.txt"_s));
    choose(form()->listActions->actRemove);
    QCOMPARE(rowOf(u"c.txt"_s), -1);
    QCOMPARE(form()->files()->count(), 4);
    QCOMPARE(form()->txtFile->text(), QString());
    QCOMPARE(form()->txtFileMD5->text(), QString());
    QVERIFY(!list()->selectionModel()->hasSelection());

    // Hash again on a match: queued again, and a match again.
    QSignalSpy started(form(), &TMainForm::runStarted);
    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actHashAgain);
    QCOMPARE(started.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QCOMPARE(form()->files()->entry(rowOf(u"a.txt"_s)).status(), int(StatusMatch));
    QCOMPARE(rowOf(u"a.txt"_s), 0);
}

// "Remove all" empties the list; while a run is in progress it asks first,
// and once agreed the run stops and leaves no entry behind.
void TestListActions::removeAll() {
    QStringList questions;
    bool answer = false;
    promptHooks().confirm = [&](QWidget *, const QString &question) {
        questions.append(question);
        return answer;
    };
    const QString big = path(u"big.bin"_s);
    QVERIFY(makeSparseFile(big, qint64(64) << 30));
    form()->queueFile(QFile::encodeName(big));
    QVERIFY(form()->Busy);

    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actRemoveAll);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(form()->files()->count(), 6);
    QVERIFY(form()->Busy);

    answer = true;
    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actRemoveAll);
    QCOMPARE(questions.size(), 2);
    QCOMPARE(form()->files()->count(), 0);
    QTRY_VERIFY(m_forms->idle());
    QTest::qWait(300);
    QCOMPARE(form()->files()->count(), 0);
    QTRY_COMPARE(counts()->fullText(), u"No files"_s);
    QVERIFY(form()->btnmd5->isEnabled());

    // Idle, it asks nothing.
    form()->queueFile(pathBytes(u"a.txt"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    rightClick(0);
    choose(form()->listActions->actRemoveAll);
    QCOMPARE(questions.size(), 2);
    QCOMPARE(form()->files()->count(), 0);
    QVERIFY(QFile::remove(big));
}

// "Remove all" while a long list is still coming in: the list stays empty,
// the rest of the list does not come, and the next list is taken as usual.
void TestListActions::removeAllStopsAnImport() {
    QByteArray lines;
    constexpr int Lines = 400000;
    for (int i = 0; i < Lines; ++i)
        lines += "0cc175b9c0f1b6a831c399e269772661  gone/" + QByteArray::number(i) + '\n';
    QVERIFY(writeFile(path(u"long.md5sum"_s), lines));
    QSignalSpy imported(form(), &TMainForm::listImported);
    m_answers->chosenFile = path(u"long.md5sum"_s);
    QTest::mouseClick(form()->btnmd5sum, Qt::LeftButton);
    // The first piece is in.
    QDeadlineTimer deadline(60000);
    while (form()->files()->count() <= m_names.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QVERIFY(form()->files()->count() > m_names.size());
    rightClick(0);
    QVERIFY2(form()->importing(), "the list was in before the menu was up: make it longer");
    choose(form()->listActions->actRemoveAll);
    QCOMPARE(form()->files()->count(), 0);
    QVERIFY(!form()->importing());
    QTest::qWait(300);
    QCOMPARE(form()->files()->count(), 0);
    QCOMPARE(imported.count(), 0);
    QVERIFY(m_forms->idle());
    QTRY_COMPARE(counts()->fullText(), u"No files"_s);

    m_answers->chosenFile = path(u"sums.md5sum"_s);
    QTest::mouseClick(form()->btnmd5sum, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QCOMPARE(imported.count(), 1);
    QCOMPARE(form()->files()->count(), 4);
    QVERIFY(m_answers->errors.isEmpty());
}

// The folder goes to the desktop as a file URL that keeps every byte of its
// name; a refusal ends in a message.
void TestListActions::openContainingFolder() {
    QList<QUrl> opened;
    bool accept = true;
    promptHooks().openUrl = [&](const QUrl &url) {
        opened.append(url);
        return accept;
    };
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xe9 folder";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QByteArray file = folder + "/x.txt";
    QVERIFY(writeFile(file, "x"));
    form()->queueFile(file);
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);

    rightClick(form()->files()->rowOfPath(file));
    choose(form()->listActions->actOpenFolder);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).scheme(), u"file"_s);
    QCOMPARE(localPathOfUrl(opened.at(0)), folder + '/');

    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actOpenFolder);
    QCOMPARE(opened.at(1), QUrl::fromLocalFile(m_dir.path() + u'/'));
    QVERIFY(m_answers->errors.isEmpty());

    accept = false;
    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actOpenFolder);
    QCOMPARE(m_answers->errors.size(), 1);
    QVERIFY(m_answers->errors.at(0).contains(path(u"a.txt"_s)));
    // QTemporaryDir would take the name for text and miss it.
    QCOMPARE(::unlink(file.constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}

// Hovering the name shows the full path; a row with nothing compared says so.
void TestListActions::tooltips() {
    const auto tipAt = [this](int row, int column) -> QString {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
            return u"(tooltip stays)"_s;
        const QPoint at = list()->visualRect(shownIndex(form(), row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &help);
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000))
            return u"(no tooltip)"_s;
        return QToolTip::text();
    };
    QCOMPARE(tipAt(rowOf(u"b.txt"_s), FileListModel::ColumnFile), path(u"b.txt"_s));
    QCOMPARE(tipAt(rowOf(u"b.txt"_s), FileListModel::ColumnMD5), u"(no tooltip)"_s);
    const QString note = u"No reference to compare with"_s;
    QCOMPARE(tipAt(rowOf(u"e.txt"_s), FileListModel::ColumnFile), path(u"e.txt"_s) + u'\n' + note);
    QCOMPARE(tipAt(rowOf(u"e.txt"_s), FileListModel::ColumnMD5), note);
    QCOMPARE(tipAt(rowOf(u"e.txt"_s), FileListModel::ColumnCompare), note);
    // The icon stays the no-match one.
    QCOMPARE(form()->files()->entry(rowOf(u"e.txt"_s)).status(), int(StatusNoMatch));
    QToolTip::hideText();
}

QTEST_MAIN(TestListActions)

// The failures view gathers no match and errors; its rows go to the
// clipboard as checksum lines (Ctrl+Shift+C) and into a report (Ctrl+S),
// both from the keyboard on the list.
void TestListActions::failuresCollected() {
    QToolButton *failures = counts()->button(KindFailures);
    QVERIFY(failures->isVisible());
    QCOMPARE(failures->text(), u"2 failures"_s);
    QTest::mouseClick(failures, Qt::LeftButton);
    QCOMPARE(viewRows(), (QList<int>{rowOf(u"b.txt"_s), rowOf(u"missing.txt"_s)}));

    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Only b.txt has a digest; the failed run gives no line.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), md5sumLineOf(pathBytes(u"b.txt"_s)));

    m_answers->chosenFile = path(u"failures.csv"_s);
    const qsizetype dialogs = m_answers->shownFileDialogs.size();
    QTest::keyClick(list(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_answers->shownFileDialogs.size(), dialogs + 1);
    QCOMPARE(m_answers->shownFileDialogs.last(), form()->listActions->ReportDialog);
    const QByteArray b = pathBytes(u"b.txt"_s);
    const QByteArray missing = pathBytes(u"missing.txt"_s);
    const QByteArray report = readAll(path(u"failures.csv"_s));
    const QList<QByteArray> lines = report.split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("path,kind,expected,computed,verdict\r"));
    QCOMPARE(lines.at(1), b + ",MD5," + QByteArray(32, 'f') + ',' +
                              md5sumOf(path(u"b.txt"_s)).toLatin1() + ",no match\r");
    // The failure's message names the file in quotes: quoted, its quotes
    // doubled, as RFC 4180 has it.
    QByteArray message = form()->files()->entry(rowOf(u"missing.txt"_s)).digestText().toUtf8();
    QVERIFY(message.startsWith(QByteArray("error: Cannot open file \"" + missing + '"')));
    const QByteArray field = '"' + message.replace('"', "\"\"") + '"';
    QCOMPARE(lines.at(2), missing + ",MD5," + QByteArray(32, '0') + ',' + field + ",error\r");
    QCOMPARE(lines.at(3), QByteArray());
    QVERIFY(m_answers->errors.isEmpty());
}

// "Hash again" on the entry the pane shows empties its digest and the
// comparison while the run goes on; the run's end shows the new ones.
void TestListActions::hashAgainClearsThePane() {
    const QString big = path(u"big.bin"_s);
    QVERIFY(makeSparseFile(big, qint64(64) << 30));
    const QString stale = QString(32, u'0');
    form()->UpdateFileEntry(QFile::encodeName(big), stale, stale, Md5Kind);
    const int row = form()->files()->rowOfPath(QFile::encodeName(big));
    selectRow(row);
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(form()->txtFileMD5->text(), stale);
    QCOMPARE(form()->txtCompareResult->text(), QString(32, u'-') + u" (ok)"_s);
    rightClick(row);
    choose(form()->listActions->actHashAgain);
    QTRY_VERIFY(form()->Busy);
    QTRY_COMPARE(form()->txtFileMD5->text(), QString());
    QCOMPARE(form()->txtCompareResult->text(), QString());
    QCOMPARE(form()->txtFile->text(), big);
    form()->Worker->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(m_forms->idle(), 60000);
    QTRY_VERIFY(form()->txtFileMD5->text().startsWith(u"error: "_s));
}

void TestListActions::reportFormats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("text") << u"all.txt"_s << QByteArray();
    QTest::newRow("csv") << u"all.CSV"_s << QByteArray("path,kind,expected,computed,verdict\r\n");
}

// From the menu every shown row goes into the report, its paths absolute,
// one line each; a relative entry is made absolute too.
void TestListActions::reportFormats() {
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    const bool csv = !start.isEmpty();
    const QString cwd = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QDir::setCurrent(m_dir.path());
    form()->UpdateFileEntry("e.txt"_ba, md5sumOf(path(u"e.txt"_s)), md5sumOf(path(u"e.txt"_s)),
                            Md5Kind);
    m_answers->chosenFile = path(name);
    rightClick(rowOf(u"a.txt"_s));
    choose(form()->listActions->actSaveReport);
    const QList<QByteArray> lines = readAll(path(name)).split('\n');
    // Five entries and a relative one, each a line, and the end of the last.
    QCOMPARE(lines.size(), (csv ? 1 : 0) + 6 + 1);
    QVERIFY(readAll(path(name)).startsWith(start));
    const char separator = csv ? ',' : '\t';
    QCOMPARE(lines.at(csv ? 1 : 0).split(separator).at(0), pathBytes(u"a.txt"_s));
    const QList<QByteArray> last = lines.at(lines.size() - 2).trimmed().split(separator);
    QCOMPARE(last.at(0), pathBytes(u"e.txt"_s));
    QCOMPARE(last.at(4), QByteArray("match"));
    QCOMPARE(lines.at(lines.size() - 3).trimmed().split(separator).at(4),
             QByteArray("not compared"));
    // "Copy full path" of the relative entry gives it absolute too.
    const int relative = form()->files()->rowOfPath("e.txt"_ba);
    rightClick(relative);
    choose(form()->listActions->actCopyPath);
    QCOMPARE(QGuiApplication::clipboard()->text(), path(u"e.txt"_s));
}

#include "tst_listactions.moc"

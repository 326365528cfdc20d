// Checksum lists end to end: the import behind "md5sum", lists that md5sum
// writes, and lists that the list dialog writes, read back by both.
#include "filelistform.h"
#include "lists/existingfiles.h"
#include "mainform.h"
#include "md5thread.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "progressform.h"
#include "statusbar.h"
#include "testprompts.h"

#include "testforms.h"

#include "digest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs a tool in folder and gives its standard output; exitCode gets its
// status.
QByteArray runTool(const QString &program, const QStringList &arguments, const QString &folder,
                   int *exitCode = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // Running out of the 60 seconds only warns. The caller gets the output written so far, and the
    // process is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(60000))
        qWarning("%s did not finish", qPrintable(program));
    // A tool that crashed has no meaningful exit code, so -1 stands for it and cannot be taken for
    // success.
    if (exitCode != nullptr)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// Makes two lists of paths comparable whatever their order and spelling: relative names, links and
// ".." all come out as the real path. A file that does not exist gives an empty string, so a wrong
// path still shows as a difference.
QStringList canonicalPaths(const QStringList &paths) {
    QStringList canonical;
    for (const QString &path : paths)
        canonical.append(QFileInfo(path).canonicalFilePath());
    canonical.sort();
    return canonical;
}

// No run in progress, the last worker gone and nothing left pending.
bool idle(TMainForm &form) {
    // Busy alone is not enough: a worker can still be a child of the form, and an entry can still
    // wait for its turn.
    return !form.Busy && form.findChildren<TMD5Thread *>().isEmpty() &&
           form.files()->firstPendingRow() < 0;
}

// Lets the queue hash every pending entry, as it does after a run.
bool finishRuns(TMainForm &form) {
    // Imports are waited for first, since a list still coming in could add pending entries after
    // the queue had looked idle.
    if (!waitForImports(form))
        return false;
    form.StartNextPending();
    QElapsedTimer timer;
    timer.start();
    // The wait handles events, which the workers and the form need to make progress. A plain sleep
    // here would hold up the queue itself.
    while (!idle(form) && timer.elapsed() < 60000)
        QTest::qWait(5);
    // Asked anew, so that running out of time gives false instead of passing for a finished queue.
    return idle(form);
}

// The statuses in row order, so that one comparison covers the whole list.
QList<int> statuses(const FileListModel *model) {
    QList<int> list;
    for (int row = 0; row < model->count(); ++row)
        list.append(model->entry(row).status());
    return list;
}

// The peak of this process's resident memory so far, in bytes.
qint64 peakMemory() {
    // Linux keeps this peak as the line "VmHWM:", in kB. For "VmHWM:    1234 kB" the six
    // characters of the label are cut off, the first word left is 1234, and the result is 1263616
    // bytes. Without the file or the line it is -1.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Runs md5sum with the given mode over every file in folder; the shell hands
// it the names as bytes.
QByteArray md5sumAll(const QString &mode, const QString &folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // The mode is the first argument after the script and so becomes $0. The "--" keeps a name
    // that begins with a dash from being read as an option, and exec makes the tool's exit code
    // that of the process. The pattern leaves out names that begin with a dot.
    process.start(u"sh"_s, {u"-c"_s, u"exec md5sum \"$0\" -- *"_s, mode});
    process.waitForFinished(60000);
    // A failed run gives an empty list, which callers must check for before they use it.
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Runs a checksum tool over every file in folder through the shell, which
// hands it the names as bytes.
QByteArray toolAll(const QString &command, const QString &folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // The command is put into the script unquoted, so that the shell splits "b2sum -l 256 --tag"
    // into the tool and its options. It must therefore be text from this file and not a file's
    // name.
    process.start(u"sh"_s, {u"-c"_s, u"exec "_s + command + u" -- *"_s});
    process.waitForFinished(60000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Hashes the whole file from memory in one call, as a second opinion on the digests that the
// window's queue computes. A file that cannot be opened gives an empty result, which equals no
// digest.
QByteArray digestOfFile(DigestKind kind, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QByteArray::fromStdString(digestHexOf(kind, bytes.constData(), size_t(bytes.size())));
}

const DigestKind Sha256 = DigestKind::of(DigestAlgorithm::Sha256);

} // namespace

// Each test drives a hidden main form through its buttons or its import function, with
// PromptAnswers standing in for the user at file dialogs and error boxes. An import runs beside
// the event loop, so a test first waits for the imports, looks at the entries, and then lets the
// queue finish before it compares statuses.
class TestChecklists : public QObject {
    Q_OBJECT
private slots:
    void importOrder();
    void importWhileBusy();
    void bigImportKeepsWindowAnswering();
    void listsFollowOneAnother();
    void windowClosedDuringImport();
    void listsAskedForDuringAnErrorBox();
    void importUpdatesListedFiles();
    void unreadableList_data();
    void unreadableList();
    void listWithoutAcceptedLines_data();
    void listWithoutAcceptedLines();
    void lastLineWithoutName();
    void nameResolution_data();
    void nameResolution();
    void md5sumListsVerify_data();
    void md5sumListsVerify();
    void dialogListsReadBack_data();
    void dialogListsReadBack();
    void openDialogShowsMd5Files();
    void hugeListRefused();
    void longLineSkippedInBoundedMemory();
    void importReport();
    void md5sumSpecialNamesVerify_data();
    void md5sumSpecialNamesVerify();
    void md5sumLatin1NameVerifies();
    void toolListsVerify_data();
    void toolListsVerify();
    void mixedListVerifies();
    void uncheckedKindsNamed();
    void kindsMeet();
};

void TestChecklists::importOrder() {
    TemporaryFolder dir;
    const QString a = dir.filePath(u"A.bin"_s), b = dir.filePath(u"B.bin"_s),
                  c = dir.filePath(u"C.bin"_s);
    QVERIFY(writeFile(a, "a"));
    QVERIFY(writeFile(b, "b"));
    QVERIFY(writeFile(c, "c"));
    const QString list = dir.filePath(u"abc.md5sum"_s);
    QVERIFY(writeFile(list, runTool(u"md5sum"_s, {a, b, c}, dir.path())));

    PromptAnswers answers;
    // The answer must be in place before the click, as the file dialog asks for it at once.
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // Connected before the click, since the first run starts as soon as the import ends and would
    // otherwise be missed.
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    // Exactly one file dialog was shown, and it was the form's own for checksum lists.
    QCOMPARE(answers.shownFileDialogs, QList<QFileDialog *>{form.OpenDialogMD5sum});
    QCOMPARE(listedPaths(form.files()), (QStringList{a, b, c}));
    QCOMPARE(statuses(form.files()), (QList<int>{StatusPending, StatusPending, StatusPending}));
    QCOMPARE(form.files()->entry(0).reference(), md5sumOf(a));
    QCOMPARE(form.files()->entry(1).reference(), md5sumOf(b));
    QCOMPARE(form.files()->entry(2).reference(), md5sumOf(c));
    QVERIFY(answers.errors.isEmpty());
    // The last file first; its end starts the queue from the top.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(0).toString(), c);
    QVERIFY(finishRuns(form));
    QCOMPARE(started.size(), 3);
    QCOMPARE(started.at(1).at(0).toString(), a);
    QCOMPARE(started.at(2).at(0).toString(), b);
    QCOMPARE(statuses(form.files()), (QList<int>{StatusMatch, StatusMatch, StatusMatch}));
}

// A big list is read beside the window: the window's events are handled
// while it comes in, and the end is the same as ever: every line an entry
// in list order, and the run on the last line's file.
void TestChecklists::bigImportKeepsWindowAnswering() {
    TemporaryFolder dir;
    // Long enough that the import takes more than one turn of the event loop. None of the files
    // exist, so the digests are made up and every name has to be looked up without success.
    constexpr int Lines = 60000;
    QByteArray text;
    for (int i = 0; i < Lines; ++i)
        text += QByteArray(32, 'a') + "  missing/" + QByteArray::number(i) + ".bin\n";
    const QString list = dir.filePath(u"big.md5sum"_s);
    QVERIFY(writeFile(list, text));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    // An event posted now is handled before the list is all in.
    bool answeredMeanwhile = false;
    // The timer is posted after the click and fires on the next turn of the event loop. If the
    // import blocked the window, the list would be complete by then and importing() would give
    // false.
    QTimer::singleShot(0, &form, [&] { answeredMeanwhile = form.importing(); });
    QVERIFY(waitForImports(form));
    QVERIFY(answeredMeanwhile);
    QCOMPARE(form.files()->count(), Lines);
    // Samples at both ends and in the middle, rows 0, 1, 30000 and 59999, show that no line was
    // lost or moved.
    for (const int row : {0, 1, Lines / 2, Lines - 1}) {
        // Found nowhere: kept as the line gives it.
        QCOMPARE(form.files()->entry(row).path(), "missing/" + QByteArray::number(row) + ".bin");
    }
    QVERIFY(answers.errors.isEmpty());
    // The last file first. Its run on a missing file may already have ended
    // and handed over to the top of the list before the import's end is seen
    // here.
    QVERIFY(!started.isEmpty());
    // The path is the first argument of the signal, here as bytes: "missing/59999.bin" for the
    // last line.
    QCOMPARE(started.at(0).at(0).toByteArray(),
             "missing/" + QByteArray::number(Lines - 1) + ".bin");
    if (started.size() > 1)
        QCOMPARE(started.at(1).at(0).toByteArray(), QByteArray("missing/0.bin"));
}

// The window closed while a long list still comes in: its reading stops
// with the window, and nothing of it comes after.
void TestChecklists::windowClosedDuringImport() {
    TemporaryFolder dir;
    // Far more lines than the first entries shown need, so that the window can be closed with most
    // of the list still to come.
    constexpr int Lines = 400000;
    QByteArray text;
    for (int i = 0; i < Lines; ++i)
        text += QByteArray(32, 'b') + "  gone/" + QByteArray::number(i) + '\n';
    const QString list = dir.filePath(u"long.md5sum"_s);
    QVERIFY(writeFile(list, text));

    PromptAnswers answers;
    answers.chosenFile = list;
    // Held by a pointer so that the forms can be destroyed in the middle of the test, while the
    // spy and the answers stay.
    auto forms = std::make_unique<Forms>(QStringList(), Forms::Hidden);
    TMainForm *form = forms->main.get();
    QSignalSpy imported(form, &TMainForm::listImported);
    form->btnmd5sum->click();
    QDeadlineTimer deadline(60000);
    // Waits until some entries are in the model, which shows that the list is being taken in and
    // has not merely been asked for.
    while (form->files()->count() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QVERIFY(form->files()->count() > 0);
    // A precondition of the test: with the import already over, closing the window would show
    // nothing about stopping it.
    QVERIFY2(form->importing(), "the list was in before the window closed: make it longer");
    form->close();
    forms.reset();
    // Time for anything left over from the reader to arrive after the form is gone, as a crash or
    // as a late signal.
    QTest::qWait(200);
    QCOMPARE(imported.count(), 0);
    QVERIFY(answers.errors.isEmpty());
}

// Lists given one after another come in that order, each whole, and an
// unreadable one between them shows its error and changes nothing.
void TestChecklists::listsFollowOneAnother() {
    TemporaryFolder dir;
    QByteArray first, second;
    for (int i = 0; i < 10000; ++i)
        first += QByteArray(32, '1') + "  first/" + QByteArray::number(i) + '\n';
    // The second list adds one name and repeats one of the first. With 10000 lines before it, that
    // makes 10001 entries and not 10002.
    second = QByteArray(32, '2') + "  second/0\n" + QByteArray(32, '2') + "  first/0\n";
    QVERIFY(writeFile(dir.filePath(u"1.md5sum"_s), first));
    QVERIFY(writeFile(dir.filePath(u"2.md5sum"_s), second));

    PromptAnswers answers;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.Busy = true; // no run: the order of the entries alone
    QSignalSpy imported(&form, &TMainForm::listImported);
    form.importChecksumList(QFile::encodeName(dir.filePath(u"1.md5sum"_s)));
    // Asked for while the first list may still be coming in, so it has to wait its turn like the
    // others.
    form.importChecksumList(QFile::encodeName(dir.filePath(u"missing.md5sum"_s)));
    form.importChecksumList(QFile::encodeName(dir.filePath(u"2.md5sum"_s)));
    QVERIFY(waitForImports(form));
    // Only the two readable lists announce themselves; the missing one counts as an error instead.
    QCOMPARE(imported.size(), 2);
    QCOMPARE(answers.errors.size(), 1);
    QCOMPARE(form.files()->count(), 10001);
    QCOMPARE(form.files()->entry(0).path(), QByteArray("first/0"));
    // The digest of the second list has replaced the first list's in row 0, which proves that the
    // second was applied after the first.
    QCOMPARE(form.files()->entry(0).reference(), QString(32, u'2'));
    QCOMPARE(form.files()->entry(10000).path(), QByteArray("second/0"));
}

// Lists that come while the error box of an unreadable one shows (handed
// over meanwhile) are imported once each, one after the other.
void TestChecklists::listsAskedForDuringAnErrorBox() {
    TemporaryFolder dir;
    QByteArray first, second;
    // Both lists are long enough that one would still be coming in when the other is asked for.
    for (int i = 0; i < 20000; ++i) {
        first += QByteArray(32, '1') + "  first/" + QByteArray::number(i) + '\n';
        second += QByteArray(32, '2') + "  second/" + QByteArray::number(i) + '\n';
    }
    QVERIFY(writeFile(dir.filePath(u"1.md5sum"_s), first));
    QVERIFY(writeFile(dir.filePath(u"2.md5sum"_s), second));

    PromptAnswers answers;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.Busy = true; // no run: the order of the entries alone
    // The hook that records errors is kept, so that the replacement can still call it after doing
    // its own part.
    const auto critical = promptHooks().critical;
    // Runs inside the error box of the missing list. Both lists are asked for before the box
    // returns, at a point where the failed import has not been left yet.
    promptHooks().critical = [&](QWidget *parent, const QString &message) {
        form.importChecksumList(QFile::encodeName(dir.filePath(u"1.md5sum"_s)));
        form.importChecksumList(QFile::encodeName(dir.filePath(u"2.md5sum"_s)));
        critical(parent, message);
    };
    QSignalSpy imported(&form, &TMainForm::listImported);
    form.importChecksumList(QFile::encodeName(dir.filePath(u"missing.md5sum"_s)));
    // Counts the signals instead of asking whether an import is in progress, as the two lists are
    // only asked for once the error box has come up.
    QTRY_COMPARE_WITH_TIMEOUT(imported.size(), 2, 60000);
    QVERIFY(waitForImports(form));
    // A list imported twice would announce itself a third time during this wait.
    QTest::qWait(100);
    QCOMPARE(imported.size(), 2);
    QCOMPARE(imported.at(0).at(0).toByteArray(), QFile::encodeName(dir.filePath(u"1.md5sum"_s)));
    QCOMPARE(imported.at(1).at(0).toByteArray(), QFile::encodeName(dir.filePath(u"2.md5sum"_s)));
    QCOMPARE(answers.errors.size(), 1);
    QCOMPARE(form.files()->count(), 40000);
    // Rows 19999 and 20000 are the seam between the lists: the last line of the first, then the
    // first line of the second. Interleaved lists would fail here even though the total of 40000
    // was right.
    QCOMPARE(form.files()->entry(19999).path(), QByteArray("first/19999"));
    QCOMPARE(form.files()->entry(20000).path(), QByteArray("second/0"));
    QCOMPARE(form.files()->entry(39999).path(), QByteArray("second/19999"));
}

void TestChecklists::importWhileBusy() {
    TemporaryFolder dir;
    const QString earlier = dir.filePath(u"earlier.bin"_s), a = dir.filePath(u"a.bin"_s),
                  b = dir.filePath(u"b.bin"_s);
    QVERIFY(writeFile(earlier, "e"));
    QVERIFY(writeFile(a, "a"));
    QVERIFY(writeFile(b, "b"));
    const QString list = dir.filePath(u"ab.md5sum"_s);
    QVERIFY(writeFile(list, runTool(u"md5sum"_s, {a, b}, dir.path())));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // An entry with neither digest nor reference is pending, so it takes part in the queue ahead
    // of the imported files.
    form.UpdateFileEntry(earlier.toUtf8(), QString(), QString(), Md5Kind);
    QSignalSpy started(&form, &TMainForm::runStarted);
    // Set by hand to act as a run in progress. The import may then add entries but must not start
    // a run of its own.
    form.Busy = true;
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(listedPaths(form.files()), (QStringList{earlier, a, b}));
    QCOMPARE(statuses(form.files()), (QList<int>{StatusPending, StatusPending, StatusPending}));
    QVERIFY(started.isEmpty());
    // When the current run ends, the queue takes the entries by their place.
    form.Busy = false;
    QVERIFY(finishRuns(form));
    QCOMPARE(started.size(), 3);
    // The earlier file comes first and the last line of the list has no precedence, unlike in an
    // import into an idle window.
    QCOMPARE(started.at(0).at(0).toString(), earlier);
    QCOMPARE(started.at(1).at(0).toString(), a);
    QCOMPARE(started.at(2).at(0).toString(), b);
}

void TestChecklists::importUpdatesListedFiles() {
    TemporaryFolder dir;
    const QString a = dir.filePath(u"a.bin"_s), b = dir.filePath(u"b.bin"_s);
    QVERIFY(writeFile(a, "a"));
    QVERIFY(writeFile(b, "b"));
    // md5sum writes the 32 digits first on the line, so the digest alone is cut off the front.
    const QByteArray digestA = runTool(u"md5sum"_s, {a}, dir.path()).left(32);
    // a is listed twice; the later line's digest is its reference, and the
    // earlier line, which fails, is not hidden by the later one's match.
    const QString list = dir.filePath(u"twice.md5sum"_s);
    QVERIFY(writeFile(list, QByteArray(32, '0') + "  " + QFile::encodeName(a) + "\n" +
                                runTool(u"md5sum"_s, {b}, dir.path()) + digestA + "  " +
                                QFile::encodeName(a) + "\n"));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // The file is listed already, with a digest that does not fit its reference. The import has to
    // reset this entry in place instead of adding a second one.
    form.UpdateFileEntry(a.toUtf8(), md5sumOf(b), u"ffffffffffffffffffffffffffffffff"_s, Md5Kind);
    QCOMPARE(form.files()->entry(0).status(), StatusNoMatch);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(listedPaths(form.files()), (QStringList{a, b}));
    const FileEntry &entryA = form.files()->entry(0);
    // The old digest is gone, so the file is pending and will be hashed again; a kept digest would
    // have been compared with the new reference.
    QVERIFY(entryA.digestText().isEmpty());
    QCOMPARE(entryA.reference(), QString::fromLatin1(digestA));
    QCOMPARE(entryA.status(), StatusPending);
    QVERIFY(finishRuns(form));
    // The file was hashed once and has the digest of the later line. The first line for it gave 32
    // zeros, so the entry ends as not matching.
    QCOMPARE(statuses(form.files()), (QList<int>{StatusNoMatch, StatusMatch}));
    QCOMPARE(form.files()->entry(0).digestText(), QString::fromLatin1(digestA));
    // After the run the entry shows the reference that failed and no longer the later line's, so
    // that the user can see what did not match.
    QCOMPARE(form.files()->entry(0).reference(), QString(32, u'0'));
}

void TestChecklists::unreadableList_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the system's own wording, not checked
    QTest::newRow("removed after it was chosen")
        << u"missing"_s << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a folder") << u"folder"_s << QString();
    // Opening a FIFO for reading normally blocks until something writes to it. The list must be
    // refused for what it is, or this row would hang.
    QTest::newRow("a FIFO") << u"fifo"_s << u"Not a regular file"_s;
    QTest::newRow("no permission")
        << u"unreadable"_s << QString::fromLocal8Bit(std::strerror(EACCES));
}

void TestChecklists::unreadableList() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // File permissions do not stop root from reading, so the row could not produce its error.
    if (kind == u"unreadable" && geteuid() == 0)
        QSKIP("root reads any file");

    TemporaryFolder dir;
    const QString known = dir.filePath(u"known.bin"_s);
    QVERIFY(writeFile(known, "k"));
    const QString list = dir.filePath(u"list.md5sum"_s);
    // The kind "missing" falls through all the branches: nothing is created, and the chosen path
    // leads nowhere.
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(list));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    } else if (kind == u"unreadable") {
        QVERIFY(writeFile(list, runTool(u"md5sum"_s, {known}, dir.path())));
        // The file keeps its valid content and loses only the right to be read, so the error can
        // come from nothing else.
        QVERIFY(QFile::setPermissions(list, QFileDevice::WriteOwner));
    }

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // An entry with a recognisable reference, to show afterwards that the failed import left the
    // list alone.
    form.UpdateFileEntry(known.toUtf8(), QString(), u"0123"_s, Md5Kind);
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(answers.errors.size(), 1);
    // The message has a fixed beginning with the path and then the system's reason.
    const QString prefix = u"Cannot open file \"%1\". "_s.arg(list);
    QVERIFY2(answers.errors.first().startsWith(prefix), qPrintable(answers.errors.first()));
    // Where the wording is the system's own, it is enough that some reason follows the prefix.
    if (reason.isEmpty())
        QVERIFY(answers.errors.first().size() > prefix.size());
    else
        QCOMPARE(answers.errors.first(), prefix + reason);
    QCOMPARE(listedPaths(form.files()), QStringList{known});
    QCOMPARE(form.files()->entry(0).reference(), u"0123"_s);
    QVERIFY(started.isEmpty());
}

void TestChecklists::listWithoutAcceptedLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // One line is a comment, one a digest with nothing after it, one empty and one too short to
    // hold a digest.
    QTest::newRow("comments and short lines")
        << QByteArray("# made by hand\r\n0cc175b9c0f1b6a831c399e269772661\r\n\r\nshort line\n");
    // The digest is the right one for the file a.bin that the test writes, so only the missing
    // blank can be the reason to reject the line.
    QTest::newRow("no blank after the digest")
        << QByteArray("0cc175b9c0f1b6a831c399e269772661-a.bin\n");
    // An octal escape takes at most three digits, so the text is a NUL followed by the digest's
    // own 0. The length is given, 41 bytes, because a constructor without it would stop at the
    // NUL.
    QTest::newRow("all after a NUL")
        << QByteArray("\0000cc175b9c0f1b6a831c399e269772661  a.bin\n", 1 + 32 + 2 + 5 + 1);
}

void TestChecklists::listWithoutAcceptedLines() {
    QFETCH(QByteArray, content);
    TemporaryFolder dir;
    // The file named in some of these lines does exist, so a line accepted by mistake would give
    // an entry that can be hashed.
    QVERIFY(writeFile(dir.filePath(u"a.bin"_s), "a"));
    const QString list = dir.filePath(u"list.md5sum"_s);
    QVERIFY(writeFile(list, content));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(form.files()->count(), 0);
    QVERIFY(started.isEmpty());
    // A list that yields nothing is no error: it could be read, so no box is shown.
    QVERIFY(answers.errors.isEmpty());
}

// A last line that names nothing makes no entry; the queue still starts.
void TestChecklists::lastLineWithoutName() {
    TemporaryFolder dir;
    const QString a = dir.filePath(u"a.bin"_s);
    QVERIFY(writeFile(a, "a"));
    const QString list = dir.filePath(u"list.md5sum"_s);
    // The second line has a valid digest followed by blanks only. After trimming, no name is left.
    QVERIFY(writeFile(list, runTool(u"md5sum"_s, {a}, dir.path()) +
                                "0cc175b9c0f1b6a831c399e269772661 \t \r\n"));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(listedPaths(form.files()), QStringList{a});
    // The import normally starts with the file of the last line. Here that line has none, so the
    // run goes to the first pending entry, and it must start only once.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(0).toString(), a);
    QVERIFY(finishRuns(form));
    QCOMPARE(statuses(form.files()), QList<int>{StatusMatch});
}

void TestChecklists::nameResolution_data() {
    // Inside a temporary root: the list lies in lists/, the current folder is
    // cwd/. "@" in a name or path stands for the root. A link is given as
    // "link=target".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("expected");

    // One case before it is spread over the columns. As an aggregate it can be written as a plain
    // list of values.
    struct Row {
        const char *title;
        QString name;
        QStringList files, folders, links;
        QString expected;
    };
    const QList<Row> rows{
        {"absolute", u"@/data/f.bin"_s, {u"data/f.bin"_s}, {}, {}, u"@/data/f.bin"_s},
        {"relative to the current folder wins and stays relative",
         u"f.bin"_s,
         {u"cwd/f.bin"_s, u"lists/f.bin"_s},
         {},
         {},
         u"f.bin"_s},
        {"beside the list", u"sub/f.bin"_s, {u"lists/sub/f.bin"_s}, {}, {}, u"@/lists/sub/f.bin"_s},
        {"a folder is not a file",
         u"f.bin"_s,
         {u"lists/f.bin"_s},
         {u"cwd/f.bin"_s},
         {},
         u"@/lists/f.bin"_s},
        {"missing: queued as given", u"gone.bin"_s, {}, {}, {}, u"gone.bin"_s},
        {"inner spaces and UTF-8",
         u"my  file \u00fc.bin"_s,
         {u"lists/my  file \u00fc.bin"_s},
         {},
         {},
         u"@/lists/my  file \u00fc.bin"_s},
        {"binary mode star", u"*f.bin"_s, {u"lists/f.bin"_s}, {}, {}, u"@/lists/f.bin"_s},
        // md5sum reads the star as the binary mode's mark, whatever files there are.
        {"binary mode star, though a file is named with it",
         u"*f.bin"_s,
         {u"lists/f.bin"_s, u"lists/*f.bin"_s},
         {},
         {},
         u"@/lists/f.bin"_s},
        {"star, missing: the name md5sum reports", u"*gone.bin"_s, {}, {}, {}, u"gone.bin"_s},
        {"a link to a file counts",
         u"f.bin"_s,
         {u"data/f.bin"_s},
         {},
         {u"cwd/f.bin=@/data/f.bin"_s},
         u"f.bin"_s},
        {"a link to a folder does not",
         u"f.bin"_s,
         {u"lists/f.bin"_s},
         {u"data"_s},
         {u"cwd/f.bin=@/data"_s},
         u"@/lists/f.bin"_s},
        {"a dangling link does not",
         u"f.bin"_s,
         {u"lists/f.bin"_s},
         {},
         {u"cwd/f.bin=@/nowhere"_s},
         u"@/lists/f.bin"_s},
        {"a name through a folder",
         u"sub/../f.bin"_s,
         {u"lists/f.bin"_s},
         {u"lists/sub"_s},
         {},
         u"@/lists/sub/../f.bin"_s},
        {"a name that ends in a separator", u"f.bin/"_s, {u"lists/f.bin"_s}, {}, {}, u"f.bin/"_s},
    };
    // Each name alone, and again after many missing names of the same
    // folders, so that those folders are looked up from one reading of them.
    for (const bool crowded : {false, true}) {
        // The suffix in the row's name is also how the test tells the two variants apart.
        for (const Row &row : rows) {
            QTest::addRow("%s%s", row.title, crowded ? ", crowded" : "")
                << row.name << row.files << row.folders << row.links << row.expected;
        }
    }
}

void TestChecklists::nameResolution() {
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(QString, expected);
    // Taken from the row's name, as there is no column for it; the suffix must stay the same as
    // the one added in the data function.
    const bool crowded = QByteArray(QTest::currentDataTag()).endsWith(", crowded");

    TemporaryFolder root;
    const QString rootPath = root.path();
    // The current folder has to exist even in the rows that put no file into it.
    QVERIFY(QDir(rootPath).mkpath(u"cwd"_s));
    for (const QString &file : std::as_const(files))
        QVERIFY(writeFile(root.filePath(file), "x"));
    for (const QString &folder : std::as_const(folders))
        QVERIFY(QDir(rootPath).mkpath(folder));
    // "cwd/f.bin=@/data/f.bin" is split at the equals sign. The part after it is the target, with
    // "@" replaced by the root, and the part before it is the link's own place under the root.
    for (const QString &link : std::as_const(links)) {
        const QString target = link.section(u'=', 1).replace(u"@"_s, rootPath);
        QVERIFY(QFile::link(target, root.filePath(link.section(u'=', 0, 0))));
    }
    const QString list = root.filePath(u"lists/list.md5sum"_s);
    const QString listed = QString(name).replace(u"@"_s, rootPath);
    QByteArray lines;
    QStringList expectedPaths;
    if (crowded) {
        // The folder part as the line writes it: "sub/" for "sub/f.bin", and empty for "f.bin",
        // where lastIndexOf gives -1 and so nothing is taken. The missing names then lie in the
        // same folders as the one that matters.
        const QString folder = listed.left(listed.lastIndexOf(u'/') + 1);
        // Three times the threshold, so that the last name is looked up well after the cache has
        // changed over to reading the folder.
        for (int i = 0; i < 3 * ExistingFileCache::ReadAfter; ++i) {
            const QString missing = folder + u"zz-missing-%1.bin"_s.arg(i);
            lines += "00000000000000000000000000000000  " + QFile::encodeName(missing) + "\n";
            expectedPaths.append(missing);
        }
    }
    // One blank follows the digest here. A name that begins with a star therefore gives " *f.bin",
    // which is how md5sum marks binary mode. The line ends in CR LF, which must not become part of
    // the name.
    lines += "9dd4e461268c8034f5c8564e155c67a6 " + QFile::encodeName(listed) + "\r\n";
    QVERIFY(writeFile(list, lines));
    // The replacement changes the variable itself, so the comparison with the started file further
    // down also has the root filled in.
    expectedPaths.append(expected.replace(u"@"_s, rootPath));

    // Relative names are tried against the current folder first, so it must be set before the
    // import starts.
    CurrentFolder current(root.filePath(u"cwd"_s));
    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(listedPaths(form.files()), expectedPaths);
    // The line under test is the last one, in the crowded rows as well, so its entry is found from
    // the end.
    QCOMPARE(form.files()->entry(form.files()->count() - 1).reference(),
             u"9dd4e461268c8034f5c8564e155c67a6"_s);
    // A single run has started, on the last line's file, whatever number of missing files stands
    // above it.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(0).toString(), expected);
    QVERIFY(finishRuns(form));
}

void TestChecklists::md5sumListsVerify_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<bool>("changeOne");
    QTest::newRow("text mode") << QStringList() << false << false;
    QTest::newRow("binary mode") << QStringList{u"-b"_s} << false << false;
    QTest::newRow("upper case") << QStringList() << true << false;
    QTest::newRow("a file changed since") << QStringList() << false << true;
}

void TestChecklists::md5sumListsVerify() {
    QFETCH(QStringList, options);
    QFETCH(bool, upperCase);
    QFETCH(bool, changeOne);

    TemporaryFolder root;
    const QString data = root.filePath(u"data"_s);
    const QStringList names{u"a.bin"_s, u"with space.txt"_s, u"sub/c.bin"_s, u"empty"_s};
    QVERIFY(writeFile(data + u"/a.bin"_s, "The quick brown fox"));
    QVERIFY(writeFile(data + u"/with space.txt"_s, QByteArray(70000, 'x')));
    QVERIFY(writeFile(data + u"/sub/c.bin"_s, "c"));
    QVERIFY(writeFile(data + u"/empty"_s, QByteArray()));
    // The tool runs inside the data folder with relative names, so the list holds names that only
    // make sense from there.
    QByteArray list = runTool(u"md5sum"_s, options + names, data);
    if (upperCase) {
        QByteArray upper;
        // The text ends in a line feed, so the split gives an empty last piece. That piece gets no
        // line feed of its own, or the count below would be five instead of four.
        for (const QByteArray &line : list.split('\n'))
            upper += line.left(32).toUpper() + line.mid(32) + (line.isEmpty() ? "" : "\n");
        list = upper;
    }
    QCOMPARE(list.count('\n'), names.size());
    // Makes sure that the option really changed the list, as this row would otherwise repeat the
    // text mode one.
    if (options.contains(u"-b"_s))
        QVERIFY(list.contains(" *a.bin"));
    QVERIFY(writeFile(data + u"/files.md5sum"_s, list));
    // Written after the list was made. The new content has the same length as the old one, so only
    // the digest can tell them apart.
    if (changeOne)
        QVERIFY(writeFile(data + u"/sub/c.bin"_s, "C"));

    QVERIFY(QDir(root.path()).mkdir(u"elsewhere"_s));
    // From here the relative names are not found in the current folder and have to be found beside
    // the list.
    CurrentFolder current(root.filePath(u"elsewhere"_s));
    PromptAnswers answers;
    answers.chosenFile = data + u"/files.md5sum"_s;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    QVERIFY(finishRuns(form));

    QStringList expectedPaths;
    for (const QString &name : names)
        expectedPaths.append(data + u'/' + name);
    QCOMPARE(listedPaths(form.files()), expectedPaths);
    QList<int> expected(names.size(), StatusMatch);
    // Index 2 is sub/c.bin in the list of names. The files around it must still match.
    if (changeOne)
        expected[2] = StatusNoMatch;
    QCOMPARE(statuses(form.files()), expected);
}

void TestChecklists::dialogListsReadBack_data() {
    // Files and folders relative to a temporary root; the list is saved in
    // saveIn, and md5sum -c is run there.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("saveIn");
    QTest::addColumn<bool>("upperCase");

    QTest::newRow("no path") << u"rbNoPath"_s
                             << QStringList{u"data/a.bin"_s, u"data/b c.bin"_s,
                                            u"data/\u00e9t\u00e9.txt"_s}
                             << u"data"_s << false;
    // Names with a leading star or blank, a trailing blank, line ends, a backslash, and one that
    // looks like the middle of a tagged line. Each would be cut or misread if written plainly.
    QTest::newRow("names md5sum would misread")
        << u"rbNoPath"_s
        << QStringList{u"data/plain.bin"_s, u"data/*star"_s, u"data/ lead"_s, u"data/trail "_s,
                       u"data/n\nl"_s,      u"data/c\rr"_s,  u"data/a\\b"_s,  u"data/(1) = x"_s}
        << u"data"_s << false;
    QTest::newRow("no path, upper case")
        << u"rbNoPath"_s << QStringList{u"data/a.bin"_s, u"data/b.bin"_s} << u"data"_s << true;
    // The files lie in two folders and the list is saved in the folder above both, so that names
    // with one folder in front lead to them.
    QTest::newRow("last folder") << u"rbLastFolder"_s
                                 << QStringList{u"data/a.bin"_s, u"other/e f.bin"_s} << u"."_s
                                 << false;
    // Files at different depths below one base folder, which is also where the list is saved.
    QTest::newRow("based on path")
        << u"rbbased"_s
        << QStringList{u"data/a.bin"_s, u"data/sub/deep/d.bin"_s, u"data/sub/e.bin"_s} << u"data"_s
        << false;
}

void TestChecklists::dialogListsReadBack() {
    QFETCH(QString, mode);
    QFETCH(QStringList, files);
    QFETCH(QString, saveIn);
    QFETCH(bool, upperCase);

    TemporaryFolder root;
    QStringList paths;
    for (const QString &file : std::as_const(files)) {
        paths.append(root.filePath(file));
        // Each file holds its own relative name, so no two have the same digest, and a name that
        // leads to the wrong file fails to match.
        QVERIFY(writeFile(paths.last(), file.toUtf8()));
    }
    // Turns the "." of the last folder row into the root itself, so that the list's path has no
    // dot in it.
    const QString folder = QDir::cleanPath(root.filePath(saveIn));
    const QString list = folder + u"/saved.md5sum"_s;
    QVERIFY(QDir(root.path()).mkdir(u"elsewhere"_s));

    {
        PromptAnswers answers;
        Forms forms({}, Forms::Hidden);
        TMainForm &form = *forms.main;
        Tmd5filelist dialog(form.files(), &form);
        for (const QString &path : std::as_const(paths))
            form.UpdateFileEntry(path.toUtf8(), QString(), QString(), Md5Kind);
        // The dialog writes the digests that the entries have, so all files must be hashed before
        // it saves.
        QVERIFY(finishRuns(form));
        dialog.show();
        dialog.findChild<QRadioButton *>(mode)->setChecked(true);
        if (mode == u"rbbased") {
            // Setting the text from code does not leave the box, so the handler for leaving it is
            // called by hand to make the path count.
            dialog.txtPath->setText(folder);
            dialog.txtPathExit();
        }
        dialog.cbUpperCase->setChecked(upperCase);
        answers.chosenFile = list;
        dialog.btnSave->click();
        QVERIFY(answers.errors.isEmpty());
        // What was saved is byte for byte what the dialog offers as its list.
        QCOMPARE(readFile(list), dialog.listBytes());
        // One CR LF for each entry. A line end inside a name must not add to the count.
        QCOMPARE(dialog.listBytes().count("\r\n"), paths.size());
    }

    int exitCode = -1;
    // md5sum is run in the list's folder, because the list's names are relative to it.
    const QByteArray checked = runTool(u"md5sum"_s, {u"-c"_s, list}, folder, &exitCode);
    // The exit code is zero only if md5sum could verify the files, and its output is shown if not.
    QVERIFY2(exitCode == 0, checked.constData());
    QCOMPARE(checked.count(": OK\n"), paths.size());

    // Read back from another folder and from the list's own.
    for (const QString &current : {root.filePath(u"elsewhere"_s), folder}) {
        // Must stay in force until the paths have been compared: a name found in the current
        // folder stays relative, and canonicalPaths resolves it from there.
        CurrentFolder inside(current);
        PromptAnswers answers;
        answers.chosenFile = list;
        Forms forms({}, Forms::Hidden);
        TMainForm &form = *forms.main;
        form.btnmd5sum->click();
        QVERIFY(waitForImports(form));
        QVERIFY(finishRuns(form));
        // From the list's own folder the entries may be relative and from the other one absolute,
        // so both sides are reduced to the real paths.
        QCOMPARE(canonicalPaths(listedPaths(form.files())), canonicalPaths(paths));
        QCOMPARE(statuses(form.files()), QList<int>(paths.size(), StatusMatch));
    }
}

// The "md5sum" dialog offers ".md5" lists as well, after ".md5sum" ones, and
// last the SHA and BLAKE2b lists.
void TestChecklists::openDialogShowsMd5Files() {
    TemporaryFolder dir;
    // The last name contains .md5 but ends in .txt, so it must not be taken for an md5 list.
    for (const char *name : {"a.md5sum", "b.md5", "c.txt", "d.md5.txt"})
        QVERIFY(writeFile(dir.filePath(QLatin1StringView(name)), "x"));
    Forms forms({}, Forms::Hidden);
    QFileDialog *dialog = forms->openDialogMD5sum();
    dialog->setDirectory(dir.path());
    dialog->show();
    QTRY_COMPARE(visibleFileNames(dialog), QStringList{u"a.md5sum"_s});
    auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
    QVERIFY(types != nullptr);
    types->setFocus();
    // One step down in the box of file types chooses the next filter, as a user would do it.
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), u"md5 (*.md5)"_s);
    QTRY_COMPARE(visibleFileNames(dialog), QStringList{u"b.md5"_s});
    QTest::keyClick(types, Qt::Key_Down);
    // The third filter lets everything through, the two text files included.
    QTRY_COMPARE(visibleFileNames(dialog),
                 (QStringList{u"a.md5sum"_s, u"b.md5"_s, u"c.txt"_s, u"d.md5.txt"_s}));
    dialog->hide();
    for (const char *name : {"SHA256SUMS", "e.sha256", "f.b2", "g.sha512sum", "h.sha3"})
        QVERIFY(writeFile(dir.filePath(QLatin1StringView(name)), "x"));
    // Goes to another folder and back, so that the dialog shows the folder again with the files
    // just added.
    dialog->setDirectory(QDir::tempPath());
    dialog->setDirectory(dir.path());
    dialog->show();
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);
    QVERIFY(types->currentText().startsWith(u"SHA, BLAKE2b ("_s));
    // The file h.sha3 stays hidden, as do the md5 lists and text files from before. SHA256SUMS has
    // no ending at all and has to be recognised by its whole name.
    QTRY_COMPARE(visibleFileNames(dialog),
                 (QStringList{u"SHA256SUMS"_s, u"e.sha256"_s, u"f.b2"_s, u"g.sha512sum"_s}));
    dialog->hide();
}

// A 40 GB file chosen as a list: the error box, and the list as it was.
void TestChecklists::hugeListRefused() {
    TemporaryFolder dir;
    const QString known = dir.filePath(u"known.bin"_s);
    QVERIFY(writeFile(known, "k"));
    const QString list = dir.filePath(u"huge.md5sum"_s);
    // The beginning is a valid line for a listed file, so a reader that took in lines before it
    // noticed the size would change that entry.
    QVERIFY(writeFile(list, runTool(u"md5sum"_s, {known}, dir.path())));
    // Enlarging leaves a hole that takes no space on most file systems. The cast is needed because
    // 40 << 30, which is 42949672960, does not fit in an int.
    if (!QFile::resize(list, qint64(40) << 30))
        QSKIP("no sparse file of 40 GB here");

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.UpdateFileEntry(known.toUtf8(), QString(), u"0123"_s, Md5Kind);
    QSignalSpy started(&form, &TMainForm::runStarted);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));

    QCOMPARE(answers.errors.size(), 1);
    const QString prefix =
        u"Cannot read file \"%1\". It is too large for a checksum list"_s.arg(list);
    QVERIFY2(answers.errors.first().startsWith(prefix), qPrintable(answers.errors.first()));
    QCOMPARE(listedPaths(form.files()), QStringList{known});
    // Still the made-up reference and not the digest from the list's first line.
    QCOMPARE(form.files()->entry(0).reference(), u"0123"_s);
    QVERIFY(started.isEmpty());
}

// A line of 200 MB is skipped and counted without being held; the lines
// around it are imported.
void TestChecklists::longLineSkippedInBoundedMemory() {
    TemporaryFolder dir;
    const QString a = dir.filePath(u"a.bin"_s), b = dir.filePath(u"b.bin"_s);
    QVERIFY(writeFile(a, "a"));
    QVERIFY(writeFile(b, "b"));
    const QString list = dir.filePath(u"long.md5sum"_s);
    {
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A complete line for the first file, then the start of the long one: a valid digest and
        // two blanks. The line can only be rejected for its name.
        file.write(runTool(u"md5sum"_s, {a}, dir.path()) + md5sumOf(a).toLatin1() + "  ");
        // Written 200 times, so that the test itself never holds the line in memory either;
        // otherwise its own use would raise the peak it measures.
        const QByteArray chunk(1 << 20, 'n');
        for (int i = 0; i < 200; ++i)
            QCOMPARE(file.write(chunk), chunk.size());
        // The line feed ends the long name, and the line after it shows that the reader found its
        // way back to a line's start.
        file.write("\n" + runTool(u"md5sum"_s, {b}, dir.path()));
    }

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    // Taken once the forms exist, so that building them does not count. The peak never falls, so
    // the later difference is what the import added to it.
    const qint64 before = peakMemory();
    QVERIFY(before > 0);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    const qint64 grown = peakMemory() - before;

    QVERIFY(answers.errors.isEmpty());
    QCOMPARE(listedPaths(form.files()), (QStringList{a, b}));
    QCOMPARE(form.lastListReport.accepted, 2);
    QCOMPARE(form.lastListReport.nameTooLong, 1);
    QCOMPARE(form.lastListReport.notUnderstood, 0);
    // A 1 MiB buffer and a few small entries; the line alone is 200 MiB.
    QVERIFY2(grown < 32 << 20, qPrintable(QString::number(grown)));
    QVERIFY(finishRuns(form));
}

// md5sum --tag and openssl lines, lines not understood and long names: the
// entries, and the counts kept for the window.
void TestChecklists::importReport() {
    TemporaryFolder dir;
    const QStringList names{u"a.bin"_s, u"my (1) = x.bin"_s, u"c.bin"_s, u"d.bin"_s};
    // Each file contains its own name, so the digests differ and a mix-up shows as a mismatch.
    for (const QString &name : names)
        QVERIFY(writeFile(dir.filePath(name), name.toUtf8()));
    const QString list = dir.filePath(u"list.md5"_s);
    // Five lines here give no entry: the comment, the empty line, the line of blanks, the digest
    // of only four digits and the name of 5000 bytes. The second tagged name itself contains ") =
    // ", so the name must not end at the first one.
    QVERIFY(writeFile(
        list, "# made by hand\r\n\r\n" +
                  runTool(u"md5sum"_s, {u"--tag"_s, names[0], names[1]}, dir.path()) +
                  "   \r\nMD5(" + names[2].toUtf8() +
                  ")= " + md5sumOf(dir.filePath(names[2])).toUpper().toLatin1() + "\r\n" +
                  "MD5 (c.bin) = 0123\r\n" + md5sumOf(dir.filePath(names[3])).toLatin1() + " " +
                  QByteArray(5000, 'n') + "\r\n" + runTool(u"md5sum"_s, {names[3]}, dir.path())));

    PromptAnswers answers;
    answers.chosenFile = list;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    const ChecksumListReport earlier = form.lastListReport;
    // Before any import the report has its default values, so the counts below all come from this
    // list.
    QCOMPARE(earlier, ChecksumListReport());
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    QVERIFY(answers.errors.isEmpty());
    QVERIFY(finishRuns(form));

    QStringList expected;
    for (const QString &name : names)
        expected.append(dir.filePath(name));
    QCOMPARE(listedPaths(form.files()), expected);
    QCOMPARE(statuses(form.files()), QList<int>(names.size(), StatusMatch));
    // Two tagged lines, the openssl line with its upper case digest, and the plain last line.
    QCOMPARE(form.lastListReport.accepted, 4);
    // Together with the overlong name this covers three of the five lines without an entry, so the
    // other two are passed over without being counted.
    QCOMPARE(form.lastListReport.notUnderstood, 2);
    QCOMPARE(form.lastListReport.nameTooLong, 1);

    // A list that cannot be read leaves the last counts as they were.
    answers.chosenFile = dir.filePath(u"gone.md5"_s);
    // The file was never written, so this import fails and shows the only error of the test.
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    QCOMPARE(answers.errors.size(), 1);
    QCOMPARE(form.lastListReport.accepted, 4);
}

void TestChecklists::md5sumSpecialNamesVerify_data() {
    // impostors: files of the names a lenient or a star-dropping reading
    // gives. Where the lenient reading of a plain line ("lead" for
    // "digest   lead") names a file too, that file wins, as a name with a
    // star does; so text mode has no such impostors.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("impostors");
    // The line for "*star" is the digest, two blanks and the star. A reader that dropped the star
    // would land on the impostor "star".
    QTest::newRow("text mode") << u"-t"_s << QStringList{u"star"_s};
    QTest::newRow("binary mode") << u"-b"_s << QStringList{u"star"_s, u"trail"_s};
    QTest::newRow("tag lines") << u"--tag"_s
                               << QStringList{u"star"_s, u"lead"_s, u"trail"_s, u"x"_s};
}

// md5sum's lists of names that it escapes or that a lenient reader trims
// verify the right files, and none other of a similar name.
void TestChecklists::md5sumSpecialNamesVerify() {
    QFETCH(QString, mode);
    QFETCH(QStringList, impostors);
    TemporaryFolder root;
    const QString data = root.filePath(u"data"_s);
    const QStringList names{u"a\\b"_s,  u"n\nl"_s,   u"c\rr"_s, u"*star"_s,
                            u" lead"_s, u"trail "_s, u"\tx"_s,  u"plain.bin"_s};
    for (const QString &name : names)
        QVERIFY(writeFile(data + u'/' + name, name.toUtf8() + " content"));
    // Made while only the real files are there: the pattern takes in whatever the folder holds, so
    // the impostors and the list itself must come later.
    const QByteArray list = md5sumAll(mode, data);
    QVERIFY(!list.isEmpty());
    QVERIFY(writeFile(data + u"/files.md5sum"_s, list));
    // None of these contents is in the list, so an entry that reached an impostor would not match.
    for (const QString &impostor : std::as_const(impostors))
        QVERIFY(writeFile(data + u'/' + impostor, "impostor"));

    QVERIFY(QDir(root.path()).mkdir(u"elsewhere"_s));
    CurrentFolder current(root.filePath(u"elsewhere"_s));
    PromptAnswers answers;
    answers.chosenFile = data + u"/files.md5sum"_s;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    QVERIFY(finishRuns(form));

    // Every line has to be understood, including those that md5sum starts with a backslash because
    // it escaped the name.
    QCOMPARE(form.lastListReport.notUnderstood, 0);
    QStringList expected;
    for (const QString &name : names)
        expected.append(data + u'/' + name);
    // The shell decides the order of the names, so both sides are compared sorted.
    QCOMPARE(canonicalPaths(listedPaths(form.files())), canonicalPaths(expected));
    QCOMPARE(statuses(form.files()), QList<int>(names.size(), StatusMatch));
}

// A Latin-1 name in an md5sum list reaches its own file, not one whose name
// bears the replacement character.
void TestChecklists::md5sumLatin1NameVerifies() {
    TemporaryFolder root;
    const QByteArray folder = QFile::encodeName(root.path()) + '/';
    // The byte 0xE9 alone is no valid UTF-8. A QString made from this name would hold the
    // replacement character instead, so the path is kept as bytes.
    const QByteArray latin1 = folder + "caf\xe9.txt";
    // Created through the system call, which takes the name as bytes and does not convert it.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "latin-1", 7), ssize_t(7));
    ::close(fd);
    // Removes the file by its bytes however the test ends, as a failed check returns from the
    // function at once.
    const auto removeLatin1 = qScopeGuard([&latin1] { ::unlink(latin1.constData()); });
    // Its name is what the other one looks like after a lossy conversion, so any step through text
    // would lead here.
    QVERIFY(writeFile(root.filePath(u"caf\ufffd.txt"_s), "impostor"));
    // Both files are there by now, so the list has a line for each.
    const QByteArray list = md5sumAll(u"-t"_s, root.path());
    QVERIFY(list.contains("caf\xe9.txt"));
    QVERIFY(writeFile(root.filePath(u"files.md5sum"_s), list));

    PromptAnswers answers;
    answers.chosenFile = root.filePath(u"files.md5sum"_s);
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    QVERIFY(finishRuns(form));
    // Two separate entries. If the names fell together there would be one, and if one reached the
    // other's file its digest would not match.
    QCOMPARE(form.files()->count(), 2);
    QCOMPARE(statuses(form.files()), (QList<int>{StatusMatch, StatusMatch}));
}

void TestChecklists::toolListsVerify_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("kind");
    const QList<std::tuple<QString, QString, QString>> tools{
        {u"sha1sum"_s, u"SHA1SUMS"_s, u"SHA-1"_s},
        {u"sha224sum"_s, u"list.sha224"_s, u"SHA-224"_s},
        {u"sha256sum"_s, u"SHA256SUMS"_s, u"SHA-256"_s},
        {u"sha384sum"_s, u"list.sha384sum"_s, u"SHA-384"_s},
        {u"sha512sum"_s, u"SHA512SUMS"_s, u"SHA-512"_s},
        {u"b2sum"_s, u"B2SUMS"_s, u"BLAKE2b-512"_s},
        {u"b2sum -l 256"_s, u"files.b2"_s, u"BLAKE2b-256"_s},
        // As long as MD5's: the list's name tells them apart.
        {u"b2sum -l 128"_s, u"B2SUMS"_s, u"BLAKE2b-128"_s}};
    for (const auto &[tool, listName, kind] : tools) {
        // Each tool runs in text mode, binary mode and with tagged lines, 24 rows in all.
        for (const QString &mode : {u"-t"_s, u"-b"_s, u"--tag"_s})
            QTest::addRow("%s %s", qPrintable(tool), qPrintable(mode))
                << tool + u' ' + mode << listName << kind;
    }
}

// Lists that each tool writes, with names it escapes, verified through
// "md5sum" from another folder: every file in the list's kind, one changed
// since and one gone.
void TestChecklists::toolListsVerify() {
    QFETCH(QString, command);
    QFETCH(QString, listName);
    QFETCH(QString, kind);
    TemporaryFolder root;
    const QString data = root.filePath(u"data"_s);
    // Given in the order in which the shell sorts them, because the paths and statuses below are
    // compared by position.
    const QStringList names{u"a.bin"_s,    u"b\\c.bin"_s,       u"gone.bin"_s,
                            u"n\nl.bin"_s, u"with space.txt"_s, u"wrong.bin"_s};
    for (const QString &name : names)
        QVERIFY(writeFile(data + u'/' + name, name.toUtf8().repeated(3000)));
    const QByteArray list = toolAll(command, data);
    // The two names with a backslash and a line end are escaped.
    QCOMPARE(std::count_if(list.cbegin(), list.cend(), [](char c) { return c == '\n'; }), 6);
    // An escaped line begins with a backslash. Searching for a line feed followed by one misses
    // the first line, which is therefore looked at separately.
    QCOMPARE(list.count("\n\\") + (list.startsWith('\\') ? 1 : 0), 2);
    QVERIFY(writeFile(data + u'/' + listName, list));
    // Removed only now, so the list still has a line for it. The file changed next also keeps the
    // digest of its old content there.
    QVERIFY(QFile::remove(data + u"/gone.bin"_s));
    QVERIFY(writeFile(data + u"/wrong.bin"_s, "changed"));

    QVERIFY(QDir(root.path()).mkdir(u"elsewhere"_s));
    CurrentFolder current(root.filePath(u"elsewhere"_s));
    PromptAnswers answers;
    answers.chosenFile = data + u'/' + listName;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(finishRuns(form));
    QVERIFY(answers.errors.isEmpty());
    QCOMPARE(form.lastListReport.notUnderstood, 0);

    // The missing file keeps its name as the list gives it.
    QStringList expectedPaths;
    for (const QString &name : names)
        expectedPaths.append(data + u'/' + name);
    // A file found nowhere has no folder added to its name. The expected path is therefore taken
    // from the entry, and only its ending is checked.
    expectedPaths[2] = listedPaths(form.files()).value(2);
    QVERIFY(expectedPaths[2].endsWith(u"gone.bin"_s));
    QCOMPARE(listedPaths(form.files()), expectedPaths);
    // The removed file is at index 2 and gives an error, not a mismatch. The changed one is last.
    QCOMPARE(statuses(form.files()), (QList<int>{StatusMatch, StatusMatch, StatusError, StatusMatch,
                                                 StatusMatch, StatusNoMatch}));
    for (int row = 0; row < form.files()->count(); ++row) {
        const FileEntry &entry = form.files()->entry(row);
        // The kind must be right in the rows with an error or a mismatch too, as it comes from the
        // list and not from the file.
        QCOMPARE(QString::fromStdString(digestName(entry.kind())), kind);
        // Shown in full, as the tool wrote it.
        if (entry.status() == StatusMatch) {
            QCOMPARE(entry.digestText().size(), entry.kind().hexLength());
            // Searched for in the tool's own output, so the digest must be the same in case as
            // well as in value.
            QVERIFY(list.contains(entry.digestText().toLatin1()));
            QCOMPARE(entry.digestText().toLatin1(),
                     digestOfFile(entry.kind(), QFile::decodeName(entry.path())));
        }
    }
    // The changed file shows its digest in full beside the list's.
    const FileEntry &wrong = form.files()->entry(5);
    QCOMPARE(wrong.digestText().toLatin1(), digestOfFile(wrong.kind(), data + u"/wrong.bin"_s));
    // The reference keeps its full length for the kind, so that the two can be compared digit by
    // digit.
    QCOMPARE(wrong.reference().size(), wrong.kind().hexLength());
}

// One list of several kinds, plain and tagged: each file in its own.
void TestChecklists::mixedListVerifies() {
    TemporaryFolder dir;
    QStringList paths;
    for (const QString &name : {u"m.bin"_s, u"s.bin"_s, u"t.bin"_s, u"u.bin"_s, u"v.bin"_s})
        paths.append(dir.filePath(name));
    // The content is the file's own path many times over, so all five digests differ.
    for (const QString &path : paths)
        QVERIFY(writeFile(path, path.toUtf8().repeated(5000)));
    QByteArray list;
    list += runTool(u"md5sum"_s, {u"m.bin"_s}, dir.path());
    list += runTool(u"sha256sum"_s, {u"s.bin"_s}, dir.path());
    list += runTool(u"sha1sum"_s, {u"--tag"_s, u"t.bin"_s}, dir.path());
    // A BLAKE2b digest of 160 bits has 40 digits like SHA-1, and only the tag on the line tells
    // which it is.
    list += runTool(u"b2sum"_s, {u"-l"_s, u"160"_s, u"--tag"_s, u"u.bin"_s}, dir.path());
    // A plain line after two tagged ones, so the kind of the line before must not carry over to
    // it.
    list += runTool(u"sha256sum"_s, {u"v.bin"_s}, dir.path());
    QCOMPARE(list.count('\n'), 5);
    // The list's name says nothing about a kind, so the plain lines have to be told apart by their
    // length: 32 digits for MD5 and 64 for SHA-256.
    QVERIFY(writeFile(dir.filePath(u"mixed.txt"_s), list));

    PromptAnswers answers;
    answers.chosenFile = dir.filePath(u"mixed.txt"_s);
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(finishRuns(form));
    QCOMPARE(listedPaths(form.files()), paths);
    QCOMPARE(statuses(form.files()), QList<int>(5, StatusMatch));
    QCOMPARE(form.files()->entry(0).digestText().size(), 32);
    QCOMPARE(form.files()->entry(1).digestText().size(), 64);
    QCOMPARE(form.files()->entry(2).digestText().size(), 40);
    QCOMPARE(form.files()->entry(3).digestText().size(), 40);
    // The entries at 2 and 3 have digests of the same size, so the kind itself is checked as well.
    QCOMPARE(QString::fromStdString(digestName(form.files()->entry(3).kind())), u"BLAKE2b-160"_s);
}

// Lines of kinds not hashed here: the status bar's summary says which.
void TestChecklists::uncheckedKindsNamed() {
    TemporaryFolder dir;
    const QString a = dir.filePath(u"a.bin"_s);
    QVERIFY(writeFile(a, "a"));
    QByteArray list = runTool(u"sha256sum"_s, {u"a.bin"_s}, dir.path());
    // As many digits as SHA-256 has, in a list named for SHA-256. The tag must decide, or these
    // lines would be checked in the wrong kind.
    list += "SM3 (a.bin) = " + QByteArray(64, 'e') + "\n";
    list += "SM3 (b.bin) = " + QByteArray(64, 'e') + "\n";
    QVERIFY(writeFile(dir.filePath(u"SHA256SUMS"_s), list));

    PromptAnswers answers;
    answers.chosenFile = dir.filePath(u"SHA256SUMS"_s);
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(finishRuns(form));
    // The two tagged lines make no entries, so the list has one row, and it matches.
    QCOMPARE(statuses(form.files()), QList<int>{StatusMatch});
    auto *bar = form.findChild<QueueStatusBar *>();
    QVERIFY(bar != nullptr);
    // The summary may become ready only after the queue has ended, so it is waited for.
    QTRY_VERIFY(bar->queueStatus().summaryReady());
    // Both lines are counted, but the kind they share is named once.
    QVERIFY2(
        bar->queueStatus().summary().endsWith(u"; 2 lines not understood (SM3 is not checked)"_s),
        qPrintable(bar->queueStatus().summary()));
    QCOMPARE(bar->summaryLabel->accessibleName().isEmpty(), false);
}

// A digest of one kind never meets a reference of another: "md5" on a file
// of a SHA-256 list computes SHA-256, and a later MD5 list makes the entry
// MD5 again, hashed anew in MD5.
void TestChecklists::kindsMeet() {
    TemporaryFolder dir;
    const QString f = dir.filePath(u"f.bin"_s);
    QVERIFY(writeFile(f, QByteArray(10000, 'f')));
    QVERIFY(writeFile(dir.filePath(u"SHA256SUMS"_s),
                      runTool(u"sha256sum"_s, {u"f.bin"_s}, dir.path())));
    // Two lists for the same file in different kinds, both written before the form starts.
    QVERIFY(writeFile(dir.filePath(u"f.md5sum"_s), runTool(u"md5sum"_s, {u"f.bin"_s}, dir.path())));

    PromptAnswers answers;
    answers.chosenFile = dir.filePath(u"SHA256SUMS"_s);
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    form.btnmd5sum->click();
    QVERIFY(finishRuns(form));
    QCOMPARE(statuses(form.files()), QList<int>{StatusMatch});
    const QString sha = form.files()->entry(0).digestText();
    QCOMPARE(sha.size(), 64);

    // The pane shows and compares all 64 digits.
    form.ShowEntry(form.files()->index(0, 0));
    QCOMPARE(form.txtFileMD5->text(), sha);
    QCOMPARE(form.txtCompareMD5->text(), sha);
    // The result shows one mark for each digit compared, here 64 dashes, and then the verdict. A
    // pane that stopped at the length of an MD5 digest would show 32.
    QCOMPARE(form.txtCompareResult->text(), QString(64, u'-') + u" (ok)"_s);
    // Leaving the box keeps the whole reference.
    form.txtCompareMD5Exit();
    QCOMPARE(form.files()->entry(0).reference(), sha);

    form.btnmd5->click();
    QVERIFY(finishRuns(form));
    // The file was listed already, so its entry is used again and no second row appears.
    QCOMPARE(form.files()->count(), 1);
    // The digest is the same as before: the entry's kind has been kept, although the button is
    // named for MD5.
    QCOMPARE(form.files()->entry(0).digestText(), sha);
    QCOMPARE(form.files()->entry(0).status(), int(StatusMatch));

    answers.chosenFile = dir.filePath(u"f.md5sum"_s);
    form.btnmd5sum->click();
    QVERIFY(waitForImports(form));
    // The kind changes with the import itself, before the file is hashed again, so the old SHA-256
    // digest is never held against the MD5 reference.
    QCOMPARE(form.files()->entry(0).kind(), Md5Kind);
    QVERIFY(finishRuns(form));
    QCOMPARE(form.files()->entry(0).digestText(), md5sumOf(f));
    QCOMPARE(form.files()->entry(0).status(), int(StatusMatch));
    QCOMPARE(form.files()->entry(0).kind(), Md5Kind);
    // Shows that kinds do compare as different, without which the two checks of the entry's kind
    // above would prove nothing.
    QVERIFY(Sha256 != Md5Kind);
}

// The forms are widgets and need a full QApplication, unlike a test of plain classes.
QTEST_MAIN(TestChecklists)
#include "tst_checklists.moc"

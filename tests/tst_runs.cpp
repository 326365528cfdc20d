// Hashing runs in the window: the worker, the progress dialog, the busy flag
// and the queue, driven through the real forms.
#include "mainform.h"
#include "md5thread.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "progressform.h"
#include "testforms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 LongRunSize = qint64(64) << 30;

// Counts the times a window was shown and hidden.
class ShowHideCounter : public QObject {
public:
    explicit ShowHideCounter(QWidget *watched) { watched->installEventFilter(this); }
    int shows = 0;
    int hides = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show)
            ++shows;
        else if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

QString cannotOpen(const QString &path, int error) {
    return u"error: Cannot open file \"%1\". %2"_s.arg(path,
                                                       QString::fromLocal8Bit(strerror(error)));
}

} // namespace

class TestRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void dialogSettings();
    void digest_data();
    void digest();
    void procFileTyped();
    void openFailure_data();
    void openFailure();
    void unreadableFile();

    void cancel_data();
    void cancel();
    void busyOnlyQueues();
    void intakeOrder();
    void queueKeepsDialogUp();
    void queueOfMixedRuns();
    void queuedAgainDuringRun();
    void barFollowsLargeFile();
    void dialogPlacement();

    void closeDuringRun();
    void terminateProcessDuringRun();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestRuns::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(!md5sumOf(u"/dev/null"_s).isEmpty(), "md5sum is needed");
}

void TestRuns::dialogSettings() {
    Forms forms;
    TProgressForm *dialog = ProgressForm;
    QVERIFY(dialog != nullptr);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QString());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    // The designed 250 x 65 for the bar and Cancel, the run's texts below.
    QCOMPARE(dialog->minimumSize().width(), 250);
    QVERIFY(dialog->minimumSize().height() > 65);
    QCOMPARE(dialog->maximumSize(), dialog->minimumSize());
    for (const QLabel *text : {dialog->lbRunFile, dialog->lbRunFigures, dialog->lbRunSpeed}) {
        QVERIFY(text->geometry().top() >= 65);
        QVERIFY(dialog->rect().contains(text->geometry()));
        QVERIFY(!text->accessibleName().isEmpty());
    }

    QCOMPARE(dialog->ProgressBar->geometry(), QRect(8, 8, 235, 17));
    QVERIFY(!dialog->ProgressBar->isTextVisible());
    QVERIFY(!dialog->ProgressBar->accessibleName().isEmpty());
    QCOMPARE(dialog->btnCancel->geometry(), QRect(87, 32, 75, 25));
    QCOMPARE(dialog->btnCancel->text(), u"&Cancel"_s);
    QCOMPARE(dialog->btnCancel->accessibleName(), u"Cancel"_s);
    QVERIFY(dialog->btnCancel->isDefault());
    // The caption fits the button.
    QVERIFY(dialog->btnCancel->sizeHint().width() <= 75 + 16);
}

void TestRuns::digest_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("4096") << qint64(4096);
    QTest::newRow("4096 * 3") << qint64(4096 * 3);
    QTest::newRow("4096 * 3 + 1") << qint64(4096 * 3 + 1);
    QTest::newRow("4096 * 3 + 4095") << qint64(4096 * 3 + 4095);
    QTest::newRow("several large blocks and a rest") << qint64(3 * 256 * 1024 + 777);
}

// "md5" on an idle window hashes the path in the file box, records the digest
// in a new entry and shows it in the pane.
void TestRuns::digest() {
    QFETCH(qint64, size);
    const QString file = path(u"digest-%1.bin"_s.arg(size));
    QVERIFY(writeFile(file, size));
    const QString expected = md5sumOf(file);
    QCOMPARE(expected.size(), 32);

    Forms forms;
    ShowHideCounter counter(ProgressForm);
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    forms->txtFile->setText(file);
    forms->btnmd5Click();
    QCOMPARE(started.count(), 1);
    QVERIFY(forms->Busy);
    // No entry until the run records its result.
    QCOMPARE(forms->files()->count(), 0);

    QTRY_VERIFY(forms.idle());
    QCOMPARE(forms.digestOf(file), expected);
    QCOMPARE(forms.entryOf(file)->status(), int(StatusNoMatch));
    QCOMPARE(forms->txtFile->text(), file);
    QCOMPARE(forms->txtFileMD5->text(), expected);
    QVERIFY(forms->btnmd5->isEnabled());
    // A run this short is over before the dialog could be seen.
    QCOMPARE(counter.shows, 0);
}

// A procfs file (size 0 at the open, a page or so a read) typed into the
// box and hashed with "md5" gets md5sum's digest of all of it.
void TestRuns::procFileTyped() {
    const QString file = u"/proc/cpuinfo"_s;
    if (!QFileInfo(file).isReadable())
        QSKIP("not readable here");
    Forms forms;
    QString ours;
    QString theirs;
    bool ended = true;
    const bool steady = hashedBetweenSteadyReads(
        file,
        [&] {
            forms->txtFile->setText(file);
            forms->btnmd5Click();
            ended = ended && QTest::qWaitFor([&] { return forms.idle(); }, 20000);
            return forms.digestOf(file);
        },
        ours, theirs);
    QVERIFY(ended);
    if (!steady)
        QSKIP("its bytes change from read to read here");
    QCOMPARE(ours, theirs);
    QCOMPARE(forms->txtFileMD5->text(), theirs);
}

void TestRuns::openFailure_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error"); // 0: not checked
    QTest::newRow("missing") << u"missing.bin"_s << ENOENT;
    QTest::newRow("folder") << u"folder"_s << EISDIR;
    QTest::newRow("fifo") << u"fifo"_s << 0;
}

// A path that cannot be hashed ends at once with an error entry; the dialog
// never shows, and the queue goes on.
void TestRuns::openFailure() {
    QFETCH(QString, name);
    QFETCH(int, error);
    QDir(m_dir.path()).mkdir(u"folder"_s);
    if (!QFile::exists(path(u"fifo"_s)))
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QString next = path(u"next.bin"_s);
    QVERIFY(writeFile(next, 10));

    const QString target = path(name);
    Forms forms;
    ShowHideCounter counter(ProgressForm);
    forms->UpdateFileEntry(next.toUtf8(), QString(), QString(), Md5Kind);
    forms->txtFile->setText(target);
    forms->btnmd5Click();
    // The next pending file runs after this one, and shows the dialog.
    QTRY_VERIFY(forms.idle());
    const QString text = forms.digestOf(target);
    if (error != 0)
        QCOMPARE(text, cannotOpen(target, error));
    else
        QVERIFY2(text.startsWith(u"error: Cannot open file \"%1\". "_s.arg(target)),
                 qPrintable(text));
    QCOMPARE(forms.entryOf(target)->status(), int(StatusError));
    QCOMPARE(forms.digestOf(next), md5sumOf(next));
    QVERIFY(forms->btnmd5->isEnabled());
    QCOMPARE(counter.shows, 0);
}

void TestRuns::unreadableFile() {
    if (::geteuid() == 0)
        QSKIP("root reads any file; the hasher's own test covers this as another user");
    const QString file = path(u"locked.bin"_s);
    QVERIFY(writeFile(file, 100));
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    Forms forms;
    ShowHideCounter counter(ProgressForm);
    forms->txtFile->setText(file);
    forms->btnmd5Click();
    QTRY_VERIFY(forms.idle());
    QCOMPARE(forms.digestOf(file), cannotOpen(file, EACCES));
    QCOMPARE(counter.shows, 0);
}

void TestRuns::cancel_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << u"click"_s;
    QTest::newRow("Cancel twice") << u"twice"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("Enter") << u"enter"_s;
    QTest::newRow("close box") << u"close"_s;
}

// A cancel ends the current file with "User canceled" and leaves the dialog up
// until the run has ended; the next pending file starts at once, with the
// dialog still up.
void TestRuns::cancel() {
    QFETCH(QString, how);
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    const QString small = path(u"small.bin"_s);
    QVERIFY(writeFile(small, 5000));

    Forms forms;
    ShowHideCounter counter(ProgressForm);
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    forms->UpdateFileEntry(large.toUtf8(), QString(), QString(), Md5Kind);
    forms->UpdateFileEntry(small.toUtf8(), QString(), QString(), Md5Kind);
    forms->startRun(large.toUtf8());
    QTRY_VERIFY(ProgressForm->isVisible());
    QVERIFY(!forms->btnmd5->isEnabled());
    // The dialog takes the keyboard focus when it shows.
    QTRY_COMPARE(QApplication::focusWidget(), ProgressForm->btnCancel);

    if (how == u"click"_s) {
        QTest::mouseClick(ProgressForm->btnCancel, Qt::LeftButton);
    } else if (how == u"twice"_s) {
        QTest::mouseClick(ProgressForm->btnCancel, Qt::LeftButton);
        QTest::mouseClick(ProgressForm->btnCancel, Qt::LeftButton);
    } else if (how == u"esc"_s) {
        QTest::keyClick(ProgressForm, Qt::Key_Escape);
    } else if (how == u"enter"_s) {
        QTest::keyClick(ProgressForm, Qt::Key_Return);
    } else {
        QVERIFY(!ProgressForm->close());
    }
    QVERIFY(ProgressForm->isVisible());

    QTRY_VERIFY(forms.idle());
    QCOMPARE(forms.digestOf(large), u"error: User canceled"_s);
    QCOMPARE(forms.entryOf(large)->status(), int(StatusError));
    QCOMPARE(forms.digestOf(small), md5sumOf(small));
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(1).first().toString(), small);
    // One showing for both runs.
    QCOMPARE(counter.shows, 1);
    QCOMPARE(counter.hides, 1);
}

// While a run is in progress, "md5" and new entries only queue; the queue
// takes them from the top when the run ends.
void TestRuns::busyOnlyQueues() {
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    const QString a = path(u"qa.bin"_s);
    const QString b = path(u"qb.bin"_s);
    QVERIFY(writeFile(a, 4096));
    QVERIFY(writeFile(b, 70000));

    Forms forms;
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    forms->txtFile->setText(large);
    forms->btnmd5Click();
    QVERIFY(forms->Busy);

    // Before the dialog shows, and while it shows.
    forms->txtFile->setText(a);
    forms->btnmd5Click();
    QTRY_VERIFY(ProgressForm->isVisible());
    forms->UpdateFileEntry(b.toUtf8(), QString(), QString(), Md5Kind);
    forms->StartNextPending();
    QCOMPARE(started.count(), 1);
    QCOMPARE(forms.digestOf(a), QString());
    QCOMPARE(forms.entryOf(a)->status(), int(StatusPending));

    ProgressForm->btnCancel->click();
    QTRY_VERIFY(forms.idle());
    QCOMPARE(started.count(), 3);
    QCOMPARE(started.at(1).first().toString(), a);
    QCOMPARE(started.at(2).first().toString(), b);
    QCOMPARE(forms.digestOf(a), md5sumOf(a));
    QCOMPARE(forms.digestOf(b), md5sumOf(b));
    QCOMPARE(forms.digestOf(large), u"error: User canceled"_s);
    // The pane shows the file of the last run.
    QCOMPARE(forms->txtFile->text(), b);
}

// Command line a, b, c: c is hashed first, then a, then b.
void TestRuns::intakeOrder() {
    QStringList files;
    for (const QString &name : {u"ia.bin"_s, u"ib.bin"_s, u"ic.bin"_s}) {
        files.append(path(name));
        QVERIFY(writeFile(files.last(), 1000 + files.size()));
    }
    Forms forms;
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    forms->setCommandLine(pathBytes(files));
    forms->FormCreate();
    QTRY_VERIFY(forms.idle());
    QStringList order;
    for (const QList<QVariant> &call : std::as_const(started))
        order.append(call.first().toString());
    QCOMPARE(order, (QStringList{files[2], files[0], files[1]}));
    for (const QString &file : std::as_const(files))
        QCOMPARE(forms.digestOf(file), md5sumOf(file));
}

// A queue of small files after a long run keeps the dialog up from the long
// run to the end: shown once and hidden once, never flickering per file.
void TestRuns::queueKeepsDialogUp() {
    Forms forms;
    ShowHideCounter counter(ProgressForm);
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    forms->UpdateFileEntry(large.toUtf8(), QString(), QString(), Md5Kind);
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files.append(path(u"queue-%1.bin"_s.arg(i)));
        QVERIFY(writeFile(files.last(), i * 100));
        forms->UpdateFileEntry(files.last().toUtf8(), QString(), QString(), Md5Kind);
    }
    forms->startRun(files.last().toUtf8());
    QTRY_VERIFY(ProgressForm->isVisible() && forms->Worker &&
                forms->Worker->FileName == large.toUtf8());
    ProgressForm->btnCancel->click();
    QTRY_VERIFY(forms.idle());
    for (const QString &file : std::as_const(files))
        QCOMPARE(forms.entryOf(file)->status(), int(StatusNoMatch));
    QCOMPARE(forms.digestOf(files[7]), md5sumOf(files[7]));
    // The pane shows the file that finished last, the run on the last file
    // having started the queue from its head.
    QCOMPARE(forms->txtFile->text(), files[38]);
    QCOMPARE(forms->txtFileMD5->text(), md5sumOf(files[38]));
    QCOMPARE(counter.shows, 1);
    QCOMPARE(counter.hides, 1);
    QVERIFY(!ProgressForm->isVisible());
}

// Small files that end before the main thread looks again, failures that
// never open, a file that takes longer than a glance, and a long run that is
// canceled, all in one queue: every entry gets its own result, in list order,
// and the dialog stays up from the first run to the last.
void TestRuns::queueOfMixedRuns() {
    if (!QFile::exists(path(u"fifo"_s)))
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QString medium = path(u"medium.bin"_s);
    QVERIFY(makeSparseFile(medium, qint64(96) << 20));
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    QStringList files;
    for (int i = 0; i < 300; ++i) {
        if (i == 50)
            files.append(path(u"missing.bin"_s));
        else if (i == 51)
            files.append(path(u"fifo"_s));
        else if (i == 120)
            files.append(medium);
        else if (i == 200)
            files.append(large);
        else {
            files.append(path(u"mixed-%1.bin"_s.arg(i)));
            QVERIFY(writeFile(files.last(), (i * 37) % 9000));
        }
    }
    QStringList hashable = files;
    hashable.removeAll(large);
    hashable.removeAll(path(u"fifo"_s));
    hashable.removeAll(path(u"missing.bin"_s));
    QProcess md5sum;
    md5sum.start(u"md5sum"_s, QStringList{u"--"_s} + hashable);
    QVERIFY(md5sum.waitForFinished(120000));
    QHash<QString, QString> expected;
    for (const QByteArray &line : md5sum.readAllStandardOutput().split('\n')) {
        if (line.size() > 34)
            expected.insert(QString::fromLocal8Bit(line.mid(34)),
                            QString::fromLatin1(line.left(32)));
    }

    Forms forms;
    ShowHideCounter counter(ProgressForm);
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    for (const QString &file : std::as_const(files))
        forms->UpdateFileEntry(file.toUtf8(), QString(), QString(), Md5Kind);
    forms->StartNextPending();
    QTRY_VERIFY(forms->Busy && forms->Worker && forms->Worker->FileName == large.toUtf8() &&
                ProgressForm->isVisible());
    // The long run has its own bar, and Cancel reaches it.
    QTRY_COMPARE(qint64(ProgressForm->ProgressBar->maximum()),
                 LongRunSize >> ProgressForm->scaleShift());
    ProgressForm->btnCancel->click();
    QTRY_VERIFY(forms.idle());

    QStringList order;
    for (const QList<QVariant> &call : std::as_const(started))
        order.append(call.first().toString());
    QCOMPARE(order, files);
    for (const QString &file : std::as_const(files)) {
        const QString text = forms.digestOf(file);
        if (file == large)
            QCOMPARE(text, u"error: User canceled"_s);
        else if (file == path(u"missing.bin"_s))
            QCOMPARE(text, cannotOpen(file, ENOENT));
        else if (file == path(u"fifo"_s))
            QVERIFY2(text.startsWith(u"error: Cannot open file"_s), qPrintable(text));
        else
            QCOMPARE(text, expected.value(file, u"(md5sum gave none)"_s));
    }
    QCOMPARE(counter.shows, 1);
    QCOMPARE(counter.hides, 1);
    QVERIFY(forms->btnmd5->isEnabled());
}

// A file handed over again while its long run is in progress (its content
// replaced meanwhile) is hashed again: the entry ends with the digest of what
// the file holds now, not of the bytes the first run read.
void TestRuns::queuedAgainDuringRun() {
    const QString file = path(u"queued-again.bin"_s);
    QVERIFY(makeSparseFile(file, LongRunSize));
    Forms forms;
    QSignalSpy started(forms.main.get(), &TMainForm::runStarted);
    QSignalSpy finished(forms.main.get(), &TMainForm::runFinished);
    forms->queueFile(file.toUtf8());
    QTRY_VERIFY(ProgressForm->isVisible() && forms->Worker && forms->Worker->bytesRead() > 0);

    // The first run ends early at the new end of the file, with a digest of
    // zeros read before the new content came.
    QVERIFY(writeFile(file, 70000, 5));
    forms->queueFile(file.toUtf8());
    QVERIFY(forms->Busy);
    QTRY_VERIFY(forms.idle());

    QCOMPARE(started.count(), 2);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(started.at(1).at(0).toByteArray(), file.toUtf8());
    QCOMPARE(forms->files()->count(), 1);
    QCOMPARE(forms.digestOf(file), md5sumOf(file));
    QVERIFY(finished.at(0).at(1).toString() != md5sumOf(file));
    QCOMPARE(finished.at(1).at(1).toString(), md5sumOf(file));
    QCOMPARE(forms.entryOf(file)->status(), int(StatusNoMatch));
    QCOMPARE(forms->txtFileMD5->text(), md5sumOf(file));
}

// Files beyond the bar's int range scale the bar, and the bar moves while the
// file is read.
void TestRuns::barFollowsLargeFile() {
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    Forms forms;
    forms->startRun(large.toUtf8());
    QTRY_VERIFY(ProgressForm->isVisible());
    QProgressBar *bar = ProgressForm->ProgressBar;
    const int shift = ProgressForm->scaleShift();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(qint64(bar->maximum()), LongRunSize >> shift);
    // Scaled no more than needed.
    QVERIFY(qint64(bar->maximum()) > qint64(INT_MAX) / 2);
    QTRY_VERIFY(bar->value() > 0);
    QVERIFY(bar->value() < bar->maximum());
    // The dialog names the file and says how far and how fast it goes.
    QCOMPARE(ProgressForm->lbRunFile->text(), u"large.bin"_s);
    QCOMPARE(ProgressForm->lbRunFile->toolTip(), large);
    QTRY_VERIFY2(ProgressForm->lbRunFigures->text().endsWith(u" of 64.0 GiB"_s) &&
                     !ProgressForm->lbRunFigures->text().startsWith(u"0 bytes"_s),
                 qPrintable(ProgressForm->lbRunFigures->text()));
    QTRY_VERIFY2(ProgressForm->lbRunSpeed->text().contains(u"/s, "_s) &&
                     ProgressForm->lbRunSpeed->text().endsWith(u" left"_s),
                 qPrintable(ProgressForm->lbRunSpeed->text()));
    // Every text fits its line: none is cut.
    for (const QLabel *text : {ProgressForm->lbRunFigures, ProgressForm->lbRunSpeed})
        QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) <= text->width());
    ProgressForm->btnCancel->click();
    QTRY_VERIFY(forms.idle());
}

void TestRuns::dialogPlacement() {
    const QString file = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(file, LongRunSize));
    const auto runOnce = [&](Forms &forms) {
        forms->txtFile->setText(file);
        forms->btnmd5Click();
        QTRY_VERIFY(ProgressForm->isVisible());
        ProgressForm->btnCancel->click();
        QTRY_VERIFY(forms.idle());
    };

    {
        Forms forms;
        forms->move(200, 150);
        runOnce(forms);
        const QPoint centre = forms->frameGeometry().center();
        const QPoint dialogCentre = ProgressForm->geometry().center();
        QVERIFY2((centre - dialogCentre).manhattanLength() <= 40,
                 qPrintable(u"main %1,%2 dialog %3,%4"_s.arg(centre.x())
                                .arg(centre.y())
                                .arg(dialogCentre.x())
                                .arg(dialogCentre.y())));
        // Moved by the user, it stays there for later runs.
        ProgressForm->move(15, 25);
        runOnce(forms);
        QCOMPARE(ProgressForm->pos(), QPoint(15, 25));
        // The window moved since: the dialog moves with it, where the user
        // left it relative to the window, not in the screen's middle.
        forms->move(260, 190);
        runOnce(forms);
        QCOMPARE(ProgressForm->pos(), QPoint(75, 65));
    }
    {
        // Centred over a window that is mostly off the screen's top-left:
        // no negative coordinate.
        Forms forms;
        forms->move(-600, -400);
        runOnce(forms);
        QCOMPARE(ProgressForm->pos(), QPoint(0, 0));
    }
}

// Closing the window during a run stops the worker and waits for it.
void TestRuns::closeDuringRun() {
    const QString large = path(u"large.bin"_s);
    QVERIFY(makeSparseFile(large, LongRunSize));
    auto forms = std::make_unique<Forms>();
    forms->main->startRun(large.toUtf8());
    QTRY_VERIFY(ProgressForm->isVisible());
    QPointer<TMD5Thread> worker = forms->main->Worker;
    QVERIFY(worker && worker->isRunning());
    QVERIFY(forms->main->close());
    // With the main window gone, the dialog no longer refuses to close, so
    // that the program can quit.
    QVERIFY(ProgressForm->close());
    // Without the stop this would read the whole file first, far longer than
    // the test's time limit.
    forms.reset();
    QVERIFY(worker.isNull());
    QCOMPARE(MainForm, nullptr);
    QCOMPARE(ProgressForm, nullptr);
}

// The same with the real program, ended by SIGTERM as a session logout does:
// exit status 0 and no complaint about a thread still running.
void TestRuns::terminateProcessDuringRun() {
    const QString large = path(u"huge.bin"_s);
    // A terabyte of holes: reading it all would take far beyond the limit.
    if (!makeSparseFile(large, qint64(1) << 40))
        QSKIP("this file system cannot hold a sparse file of 1 TiB");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KELVR8_EXE), {large});
    QVERIFY(process.waitForStarted());

    // The run is under way once the program holds the file open.
    const QString fds = u"/proc/%1/fd"_s.arg(process.processId());
    const auto reading = [&] {
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
        for (const QString &fd : entries) {
            if (QFile::symLinkTarget(fds + u'/' + fd) == large)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reading(), 30000);
    process.terminate();
    QVERIFY(process.waitForFinished(120000));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Ended cleanly, and saying it was ended by the signal.
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
    QVERIFY2(!errors.contains("still running"), errors.constData());
}

QTEST_MAIN(TestRuns)
#include "tst_runs.moc"

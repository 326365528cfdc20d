// The command line as a user types it: the program started as a process,
// alone or beside a running first instance.
#include "model/status.h"
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Statuses = QMap<QByteArray, int>; // by file name

// The files of every case, by name, with their contents.
const QList<std::pair<QByteArray, QByteArray>> &fixtureFiles() {
    // Built once on first call, so the returned reference stays good for the whole run. init()
    // writes these files into the folder and contentOf() looks them up again for the digests. Two
    // names begin with dashes, so that a real file can be mistaken for an option.
    static const QList<std::pair<QByteArray, QByteArray>> files = {
        {"a.txt", "alpha"}, {"b.txt", "beta"},       {"c.txt", "gamma"},
        {"-x", "dash x"},   {"--help", "dash help"},
    };
    return files;
}

// A linear search by exact name. An unknown name gives empty content, so a digest made from it is
// that of an empty file and not an error.
QByteArray contentOf(const QByteArray &name) {
    for (const auto &[file, content] : fixtureFiles()) {
        if (file == name)
            return content;
    }
    return {};
}

// Without a slash lastIndexOf() gives -1, the start becomes 0 and the whole name is returned. For
// "/tmp/x/a.txt" the last slash is at 6, so the name is taken from 7 on.
QByteArray fileName(const QByteArray &path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

namespace {

// The texts these tests expect are the English ones, whatever the locale of
// the machine that runs them.
void speakEnglish(QProcessEnvironment &environment) {
    // Each of these outranks LANG when messages are chosen, so setting LANG alone would leave a
    // German LC_ALL or LANGUAGE in charge.
    for (const QString &name : {u"LANGUAGE"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
        environment.remove(name);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
}

} // namespace

// Qt Test calls init() before and cleanup() after each data row, so no row sees another's files,
// socket or processes. Within a row the processes from start() share one runtime folder, through
// which a later launch finds the first instance, and one state file, which the tests poll to learn
// the pid and the list of the window.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void options_data();
    void options();
    void folders_data();
    void folders();
    void laterLaunchStatus_data();
    void laterLaunchStatus();
    void withoutDisplay_data();
    void withoutDisplay();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();

private:
    // The process stays owned by m_processes; the returned pointer is good until cleanup(). The
    // vector holds pointers, so a second start() does not move the first process.
    QProcess *start(const QString &program, const QList<QByteArray> &arguments, bool display);
    // Needs m_runtime, so it may be called only between init() and cleanup().
    QString stateFile() const { return m_runtime->path() + u"/state"_s; }

    // Becomes XDG_RUNTIME_DIR of the started programs. The socket of the first instance appears
    // below it, which keeps a row apart from an instance the user has running.
    std::unique_ptr<TemporaryFolder> m_runtime;
    // The working directory of the started programs, so the rows can name their files relative to
    // it.
    std::unique_ptr<TemporaryFolder> m_files;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestCommandLine::init() {
    m_runtime = std::make_unique<TemporaryFolder>();
    m_files = std::make_unique<TemporaryFolder>();
    QVERIFY(m_runtime->isValid() && m_files->isValid());
    const QByteArray folder = QFile::encodeName(m_files->path());
    // The names hold no folder, so the checksum lists written below can name them just as they
    // are.
    for (const auto &[name, content] : fixtureFiles())
        QVERIFY(writeFile(folder + '/' + name, content));
    // Two right digests and a wrong one, from md5sum.
    const QByteArray list = md5sumOfBytes("alpha").toLatin1() + "  a.txt\n" +
                            md5sumOfBytes("beta").toLatin1() + "  b.txt\n" + QByteArray(32, '0') +
                            "  c.txt\n";
    // Both lists have the same bytes and differ only in their names, so checking either must give
    // the same statuses.
    QVERIFY(writeFile(folder + "/good.md5sum", list));
    // The byte e9 followed by a dot is not valid UTF-8, so this name has to stay a byte array and
    // cannot pass through a QString unharmed. The dot also ends the hex escape, which would
    // swallow a following hex digit.
    QVERIFY(writeFile(folder + "/l\xe9.md5", list));
}

// Runs after a failed check as well, which leaves the test function early with its processes still
// up. They are ended first, because they work inside the folders that go last.
void TestCommandLine::cleanup() {
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // kill() only sends the signal. Waiting lets the process be gone before its QProcess
            // is destroyed and its working directory removed.
            process->waitForFinished(30000);
        }
    }
    m_processes.clear();
    // QTemporaryDir cannot remove a name that is not UTF-8.
    if (m_files)
        ::unlink(QByteArray(QFile::encodeName(m_files->path()) + "/l\xe9.md5").constData());
    // Must come after the unlink above, which still needs the path and without which the folder
    // would not be empty.
    m_files.reset();
    m_runtime.reset();
}

// Starts a program in the row's own surroundings and returns once it runs or the wait is over. The
// outcome of the wait is not passed on: a caller notices a failed start through its own checks.
// The arguments are bytes because one row passes a name that is not UTF-8.
QProcess *TestCommandLine::start(const QString &program, const QList<QByteArray> &arguments,
                                 bool display) {
    auto process = std::make_unique<QProcess>();
    // A snapshot of this process's environment, taken anew at each call. That is how a variable
    // folders() sets with qputenv() reaches the launches that follow it, and not one started
    // earlier.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    // Both instances of a row are given the same path, so the pid read from the file tells which
    // of them wrote it.
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, stateFile());
    // Without a display a program that made its window would fail at once.
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    speakEnglish(environment);
    // The variables were removed above and only this one comes back, so the machine's own display
    // is never used, with or without this flag.
    if (display)
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_files->path());
    startWithBytes(*process, program, arguments);
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// Each row is one command line and its outcome. A row with an exit code of 0 or more must end by
// itself; one with -1 must stay up, and then only its pid and list are compared, not its two
// output patterns.
void TestCommandLine::options_data() {
    QTest::addColumn<bool>("shipped"); // the installed program, else the test host
    QTest::addColumn<bool>("firstRunning");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: it stays up as the first instance
    QTest::addColumn<QString>("out");  // patterns
    QTest::addColumn<QString>("err");
    QTest::addColumn<Statuses>("statuses"); // the first instance's list in the end

    // Anchored at both ends, so any message text on the stream fails the row.
    const QString none = u"^$"_s;
    // The ".*" has to run over many lines to reach "--check LIST", which works only because
    // options() lets the dot match newlines.
    const QString usage = u"^Usage: kelvr8 \\[options\\] \\[FILE...\\]\\n.*--check LIST"_s;
    // Begins with the newline that ends the error line, so it is appended to a pattern for that
    // line. Together they allow two lines and no more: "kelvr8: unknown option '--bogus'" and the
    // hint.
    const QString tryHelp = u"\\nTry 'kelvr8 --help' for more information.\\n$"_s;
    // What checking either list must end in: c.txt exists, but its digest in the list is not that
    // of its content. Being a map, it says nothing about order.
    const Statuses list = {
        {"a.txt", StatusMatch}, {"b.txt", StatusMatch}, {"c.txt", StatusNoMatch}};

    QTest::newRow("help") << false << false << QList<QByteArray>{"--help"} << 0 << usage << none
                          << Statuses{};
    // The file beside -h must not open a window: the program still ends with 0, and options() then
    // demands that no state file was written.
    QTest::newRow("help, short") << false << false << QList<QByteArray>{"-h", "a.txt"} << 0 << usage
                                 << none << Statuses{};
    QTest::newRow("version") << false << false << QList<QByteArray>{"--version"} << 0
                             << u"^kelVR8 \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"_s << none << Statuses{};
    QTest::newRow("version of the shipped program")
        << true << false << QList<QByteArray>{"-v"} << 0
        << u"^kelVR8 \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"_s << none << Statuses{};
    // The bad option stands after a file, so options are looked for behind file names too, and one
    // bad option stops the whole launch.
    QTest::newRow("unknown option")
        << false << false << QList<QByteArray>{"a.txt", "--bogus"} << 2 << none
        << u"^kelvr8: unknown option '--bogus'"_s + tryHelp << Statuses{};
    // The first instance must stay empty here: a.txt is a good file, yet it may not be handed over
    // when the same command line holds an error.
    QTest::newRow("unknown option, running instance")
        << false << true << QList<QByteArray>{"--bogus", "a.txt"} << 2 << none
        << u"unknown option '--bogus'"_s << Statuses{};
    // The folder does hold a file named -x. Without a preceding "--" it is still read as an
    // option, and the next rows show the way to name it.
    QTest::newRow("a file named like an option")
        << false << false << QList<QByteArray>{"-x"} << 2 << none
        << u"^kelvr8: unknown option '-x'"_s + tryHelp << Statuses{};
    // Only the option's name within a single line is demanded, not the wording around it; "[^\n]*"
    // keeps the match from running into the hint line.
    QTest::newRow("a value after a flag")
        << false << false << QList<QByteArray>{"--version=2"} << 2 << none
        << u"^kelvr8: [^\\n]*'--version'[^\\n]*"_s + tryHelp << Statuses{};
    // Plain files: hashed without a reference, so "no match".
    QTest::newRow("-- before names like options")
        << false << false << QList<QByteArray>{"--", "--help", "-x"} << -1 << none << none
        << Statuses{{"--help", StatusNoMatch}, {"-x", StatusNoMatch}};
    QTest::newRow("-- before names like options, running instance")
        << false << true << QList<QByteArray>{"--", "-x", "a.txt"} << 0 << none << none
        << Statuses{{"-x", StatusNoMatch}, {"a.txt", StatusNoMatch}};
    QTest::newRow("check, first instance")
        << false << false << QList<QByteArray>{"--check", "good.md5sum"} << -1 << none << none
        << list;
    // The launch ends with 0 although c.txt does not match: its status tells of the handover, and
    // the result of the check shows in the first instance's list.
    QTest::newRow("check, running instance")
        << false << true << QList<QByteArray>{"-c", "good.md5sum"} << 0 << none << none << list;
    QTest::newRow("check a list named in Latin-1, running instance")
        << false << true << QList<QByteArray>{"--check", "--", "l\xe9.md5"} << 0 << none << none
        << list;
    // What the list-verifying desktop entry runs when given no list.
    QTest::newRow("check without a list")
        << false << false << QList<QByteArray>{"--check", "--"} << -1 << none << none << Statuses{};
    // Differs from the row above only in the missing "--", which turns an empty window into a
    // usage error. The message gives the long name even when -c was typed.
    QTest::newRow("check without a list, typed")
        << false << false << QList<QByteArray>{"-c"} << 2 << none
        << u"^kelvr8: option '--check' needs a checksum list"_s + tryHelp << Statuses{};
    QTest::newRow("check without a list, typed, running instance")
        << false << true << QList<QByteArray>{"--check"} << 2 << none << u"needs a checksum list"_s
        << Statuses{};
    // Ends with 1 and without the hint, unlike the usage errors, which end with 2: the command
    // line itself was well formed.
    QTest::newRow("check a missing list")
        << false << false << QList<QByteArray>{"--check", "missing.md5"} << 1 << none
        << u"^kelvr8: missing.md5: no such checksum list\\n$"_s << Statuses{};
}

void TestCommandLine::options() {
    QFETCH(bool, shipped);
    QFETCH(bool, firstRunning);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(Statuses, statuses);
    const QString host = QStringLiteral(KELVR8_TEST_HOST);

    qint64 firstPid = 0;
    // The first instance must be ready before the launch under test, or that launch could become
    // the first itself. Its pid in the state file shows that it is up, and the socket that it can
    // be reached.
    if (firstRunning) {
        QProcess *first = start(host, {}, true);
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, first->processId(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime->path() + u"/kelvr8/kelvr8sum.sock"_s),
                                 30000);
        firstPid = first->processId();
    }

    // A launch that ends needs no display unless it hands over.
    const bool display = exitCode < 0 || (firstRunning && exitCode == 0);
    QProcess *launched = start(shipped ? QStringLiteral(KELVR8_EXE) : host, arguments, display);
    if (exitCode >= 0) {
        QVERIFY(launched->waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(launched->readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(launched->readAllStandardError());
        QCOMPARE(launched->exitStatus(), QProcess::NormalExit);
        // QVERIFY2 instead of QCOMPARE, so that a wrong exit code is reported together with what
        // the program wrote on stderr.
        QVERIFY2(launched->exitCode() == exitCode, qPrintable(stdErr));
        QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption)
                     .match(stdOut)
                     .hasMatch(),
                 qPrintable(stdOut));
        QVERIFY2(QRegularExpression(err, QRegularExpression::DotMatchesEverythingOption)
                     .match(stdErr)
                     .hasMatch(),
                 qPrintable(stdErr));
        // Without a first instance there is no list to compare. With one the test goes on below,
        // to see that the list took the files or, after an error, stayed empty.
        if (!firstRunning) {
            // No window was made.
            QVERIFY(!QFileInfo::exists(stateFile()));
            return;
        }
    } else {
        // Here the launch is itself the first instance, so the checks below expect its pid.
        firstPid = launched->processId();
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, firstPid, 30000);
    }

    // The first instance lists what it was given, and each run read the
    // right file.
    const auto listed = [&] {
        // Reads the state file anew on each call, so the retrying comparison below sees the list
        // grow and the statuses settle. Entries are keyed by bare name, so a row must not use the
        // same name from two folders.
        Statuses found;
        for (const HostEntry &entry : readHostState(stateFile()).entries)
            found.insert(fileName(entry.path), entry.status);
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), statuses, 30000);
    const HostState state = readHostState(stateFile());
    QCOMPARE(state.pid, firstPid);
    // The digest is compared with the file's real content, not with the line in the list. For
    // c.txt this shows that "no match" came from hashing the right file.
    for (const HostEntry &entry : state.entries)
        QCOMPARE(entry.digest, md5sumOfBytes(contentOf(fileName(entry.path))));
}

// Unlike in options(), the expected lists are ordered, since a folder's files must stand where the
// folder stood among the arguments. The status is compared only in rows with a running instance;
// the other launches stay up.
void TestCommandLine::folders_data() {
    QTest::addColumn<bool>("firstRunning");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("confirm");       // the answer to a question; empty: none asked
    QTest::addColumn<QList<QByteArray>>("listed"); // the first instance's list, in order
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status"); // of a launch handing over

    // Sorted by name, with a sub-folder's files at the place of the sub-folder. The link to a file
    // is in the list; nothing below link-to-sub is.
    const QList<QByteArray> photos{"photos/a.jpg", "photos/b.jpg", "photos/link-to-a",
                                   "photos/sub/c.jpg", "photos/x.md5sum"};
    // Carries no anchors, because the rows build it into longer patterns. The parentheses are
    // escaped since the text is a pattern.
    const QString folderSkipped =
        u"kelvr8: photos: skipped: a folder \\(-r takes the files in it\\)\\n"_s;
    QTest::newRow("folder and missing file skipped with a word")
        << false << QList<QByteArray>{"photos", "a.txt", "missing.txt"} << QByteArray()
        << QList<QByteArray>{"a.txt"}
        << u"^"_s + folderSkipped + u"kelvr8: missing.txt: skipped: no such file\\n$"_s << 0;
    // The trailing slash of "photos/" must not show in the listed paths: "photos/a.jpg" is
    // expected, with one slash.
    QTest::newRow("-r takes a folder's files in place")
        << false << QList<QByteArray>{"-r", "b.txt", "photos/", "a.txt"} << QByteArray()
        << QList<QByteArray>{"b.txt"} + photos + QList<QByteArray>{"a.txt"} << u"^$"_s << 0;
    QTest::newRow("--recursive, an empty folder")
        << false << QList<QByteArray>{"--recursive", "empty", "a.txt"} << QByteArray()
        << QList<QByteArray>{"a.txt"}
        << u"^kelvr8: empty: skipped: no regular file in the folder\\n$"_s << 0;
    // The first entry is a placeholder that folders() replaces with the 1001 real names.
    QTest::newRow("-r, many files, yes")
        << false << QList<QByteArray>{"-r", "many", "a.txt"} << QByteArray("yes")
        << QList<QByteArray>{"1001 files from many", "a.txt"}
        << u"^asked: The folders hold more than 1,000 files. Add them all to the list\\?\\n$"_s
        << 0;
    // A refusal drops only the folder: a.txt, given beside it, is still listed and the program
    // stays up.
    QTest::newRow("-r, many files, no")
        << false << QList<QByteArray>{"-r", "many", "a.txt"} << QByteArray("no")
        << QList<QByteArray>{"a.txt"}
        << u"^asked: [^\\n]*\\nkelvr8: many: skipped: more than 1,000 files in the folders, "
           "not confirmed\\n$"_s
        << 0;
    QTest::newRow("-r, handed to the running instance")
        << true << QList<QByteArray>{"-r", "photos"} << QByteArray() << photos << u"^$"_s << 0;
    // Nothing taken: nothing is handed over, not even a call to the front;
    // what was left out was not handed over.
    QTest::newRow("folder only, running instance")
        << true << QList<QByteArray>{"photos"} << QByteArray() << QList<QByteArray>{}
        << u"^"_s + folderSkipped + u"$"_s << 1;
}

void TestCommandLine::folders() {
    QFETCH(bool, firstRunning);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, confirm);
    QFETCH(QList<QByteArray>, listed);
    QFETCH(QString, err);
    QFETCH(int, status);
    const QString host = QStringLiteral(KELVR8_TEST_HOST);

    // photos/ holds files, a sub-folder, a link to a file (taken), a link to
    // the sub-folder (not followed) and a list (hashed like any file).
    const QByteArray root = QFile::encodeName(m_files->path());
    // Written out of order, so that a sorted list cannot come from the order of creation. Each
    // file holds its own path, so no two of them share a digest.
    for (const char *name : {"photos/b.jpg", "photos/a.jpg", "photos/sub/c.jpg", "photos/x.md5sum"})
        QVERIFY(writeFile(QString::fromLatin1(root + '/' + name), QByteArray(name)));
    // The target is relative to the folder of the link. The digest expected for link-to-a is that
    // of a.jpg, because reading the link reads its target.
    QVERIFY(::symlink("a.jpg", QByteArray(root + "/photos/link-to-a").constData()) == 0);
    QVERIFY(::symlink("sub", QByteArray(root + "/photos/link-to-sub").constData()) == 0);
    // The folder "empty" holds another folder, so it is empty only in the sense that no regular
    // file is in it.
    QVERIFY(QDir().mkpath(QString::fromLatin1(root + "/empty/nothing")));
    QVERIFY(QDir().mkpath(QString::fromLatin1(root + "/many")));
    QList<QByteArray> many;
    // One file more than the 1,000 that pass without a question. The names run from 10000 to
    // 11000, all five digits long, so sorting by name gives the order of the numbers; with plain
    // numbers "10" would come before "2".
    for (int i = 0; i < 1001; ++i) {
        many.append("many/" + QByteArray::number(10000 + i));
        QVERIFY(writeFile(root + '/' + many.last(), QByteArray::number(i)));
    }
    // The placeholder becomes the 1001 names and a.txt follows, which makes 1002 entries.
    if (!listed.isEmpty() && listed.first().startsWith("1001 files"))
        listed = many + listed.mid(1);

    qint64 firstPid = 0;
    if (firstRunning) {
        QProcess *first = start(host, {}, true);
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, first->processId(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime->path() + u"/kelvr8/kelvr8sum.sock"_s),
                                 30000);
        firstPid = first->processId();
    }
    // Set after the first instance was started, so only the launch below inherits the answer
    // through start().
    qputenv("KELVR8_TEST_CONFIRM", confirm);
    // Also runs when a failing check leaves the function early, so the answer cannot leak into
    // later rows.
    const auto unset = qScopeGuard([] { qunsetenv("KELVR8_TEST_CONFIRM"); });
    QProcess *launched = start(host, arguments, true);
    QString stdErr;
    // A launch that hands over ends, so its stderr is complete now. One that is the first instance
    // keeps running, and its stderr is read only after the list is done.
    if (firstRunning) {
        QVERIFY(launched->waitForFinished(60000));
        QCOMPARE(launched->exitStatus(), QProcess::NormalExit);
        QCOMPARE(launched->exitCode(), status);
        stdErr = QString::fromLocal8Bit(launched->readAllStandardError());
    } else {
        firstPid = launched->processId();
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, firstPid, 30000);
    }

    // A launch ends once its files are taken, before the window lists them.
    QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).entries.size(), listed.size(), 30000);
    // Every listed file is hashed, and its digest is its own.
    QTRY_VERIFY_WITH_TIMEOUT(!readHostState(stateFile()).digests().values().contains(u"-"_s),
                             60000);
    // Taken after both waits, so the number of entries is right and no digest is still the "-"
    // placeholder; paths and digests below come from this one reading.
    const HostState state = readHostState(stateFile());
    QCOMPARE(state.pid, firstPid);
    QList<QByteArray> paths;
    for (const HostEntry &entry : state.entries) {
        // A path outside the folder is kept whole, so it shows up in full when the lists are
        // compared.
        const QByteArray relative = entry.path.startsWith(QByteArray(root + '/'))
                                        ? entry.path.mid(root.size() + 1)
                                        : entry.path;
        // md5sum once a file, for a sample of a long list.
        if (state.entries.size() < 50 || paths.size() % 100 == 0)
            QCOMPARE(entry.digest,
                     md5sumOfBytes(readFile(QString::fromLatin1(root + '/' + relative))));
        // Appended after the sampling above, where paths.size() is therefore the index of the
        // current entry. With 1002 entries the indexes 0, 100 and so on to 1000 are checked,
        // eleven digests in all.
        paths.append(relative);
    }
    QCOMPARE(paths, listed);
    if (!firstRunning)
        stdErr = QString::fromLocal8Bit(launched->readAllStandardError());
    // The offscreen platform's own remarks are not the program's.
    stdErr.remove(QRegularExpression(u"^This plugin does not support [^\\n]*\\n"_s,
                                     QRegularExpression::MultilineOption));
    // The patterns are anchored at the start, and most rows at the end too, so this has to follow
    // the removal of the platform's lines.
    QVERIFY2(QRegularExpression(err).match(stdErr).hasMatch(), qPrintable(stdErr));
}

void TestCommandLine::laterLaunchStatus_data() {
    QTest::addColumn<QString>("script"); // bash -c, with the test host as $0
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err"); // a pattern stderr must hold
    QTest::addColumn<int>("listed");  // files the window takes
    // Takes away the three variables the launch inherits from the first instance's environment.
    // The quoted "$0" has to follow directly, as it is the command that env runs.
    const QString noDisplay = u"exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "_s;
    QTest::newRow("a file") << u"exec \"$0\" a.txt"_s << 0 << u"^$"_s << 1;
    // Only the launch could read its pipe.
    QTest::newRow("a pipe on /dev/stdin")
        << u"echo data | \"$0\" /dev/stdin"_s << 1 << u"/dev/stdin: skipped"_s << 0;
    QTest::newRow("/dev/null") << u"exec \"$0\" /dev/null"_s << 1
                               << u"/dev/null: skipped: not a regular file"_s << 0;
    // One file left out is enough for 1, yet the good file beside it still reaches the window.
    QTest::newRow("a missing file beside a file")
        << u"exec \"$0\" missing.txt a.txt"_s << 1 << u"missing.txt: skipped: no such file"_s << 1;
    // Nothing to ask: no display needed.
    QTest::newRow("-r without a display") << noDisplay + u"\"$0\" -r photos"_s << 0 << u"^$"_s << 2;
    QTest::newRow("-r over 1,000 files without a display")
        << noDisplay + u"\"$0\" -r many"_s << 1
        << u"more than 1,000 files, and asking whether to add them all needs a graphical "
           "session"_s
        << 0;
    // 24 nested folders with names of 200 characters make more than 4,800 bytes, beyond the 4,096
    // of PATH_MAX on Linux. The printf prints one "d" for each number of seq. Exit code 9 would
    // mean that the nesting itself failed, and the row then fails.
    QTest::newRow("from a folder deeper than PATH_MAX")
        << u"n=$(printf 'd%.0s' $(seq 1 200)); cd deep; for i in $(seq 1 24); do "
           "mkdir $n && cd $n || exit 9; done; echo deep > f.txt; exec \"$0\" f.txt"_s
        << 1 << u"f.txt: its path from the root is longer than the system takes"_s << 0;
    // The shell's working directory is removed under it, so "../good.md5sum" has no absolute path
    // that could be handed to another process.
    QTest::newRow("a relative name from a removed folder")
        << u"mkdir gone && cd gone && rmdir ../gone && exec \"$0\" -c ../good.md5sum"_s << 1
        << u"good.md5sum: a relative name, and the folder it is relative to cannot be told"_s << 0;
    // Exit 77: this user may not make a mount namespace.
    QTest::newRow("a window in another mount namespace")
        << u"unshare -m true 2>/dev/null || exit 77; exec unshare -m -- \"$0\" a.txt"_s << 1
        << u"the running window sees other files \\(another mount namespace\\)"_s << 0;
    // Nobody writes to the pipe, so a plain blocking open for reading would never return. The
    // launch must tell the kind of file before it reads.
    QTest::newRow("-c a named pipe") << u"mkfifo p.md5sum && exec \"$0\" -c p.md5sum"_s << 1
                                     << u"p.md5sum: a named pipe, not a checksum list file"_s << 0;
}

// A later launch's exit status says whether everything it was given reached
// the running window, and stderr names what did not.
void TestCommandLine::laterLaunchStatus() {
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(int, listed);
    const QString host = QStringLiteral(KELVR8_TEST_HOST);
    const QByteArray root = QFile::encodeName(m_files->path());
    QVERIFY(writeFile(QString::fromLatin1(root + "/photos/a.jpg"), "a"));
    QVERIFY(writeFile(QString::fromLatin1(root + "/photos/b.jpg"), "b"));
    QVERIFY(QDir().mkpath(QString::fromLatin1(root + "/many")));
    for (int i = 0; i < 1001; ++i)
        QVERIFY(writeFile(root + "/many/" + QByteArray::number(i), QByteArray::number(i)));
    QVERIFY(QDir().mkpath(QString::fromLatin1(root + "/deep")));
    // Deeper than any path the system takes: only rm walks it away.
    const auto removeDeep = qScopeGuard([&root] {
        // Runs on every way out of the function, and before cleanup() removes the folder around
        // it.
        QProcess::execute(u"rm"_s, {u"-rf"_s, QString::fromLatin1(root + "/deep")});
    });

    QProcess *first = start(host, {}, true);
    QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, first->processId(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime->path() + u"/kelvr8/kelvr8sum.sock"_s),
                             30000);
    QProcess launch;
    // The same runtime folder and platform as the first instance, so the launch finds it. Rows
    // that need to be without a display strip the variables in their script.
    QProcessEnvironment environment = first->processEnvironment();
    launch.setProcessEnvironment(environment);
    launch.setWorkingDirectory(m_files->path());
    // bash, whose cd goes one step at a time below PATH_MAX.
    launch.start(u"bash"_s, {u"-c"_s, script, host});
    QVERIFY(launch.waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(launch.readAllStandardError());
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    // Tested before the expected status, so that a missing right to make a namespace skips the row
    // and does not fail it.
    if (launch.exitCode() == 77)
        QSKIP("unshare -m is not allowed here");
    QVERIFY2(launch.exitCode() == status, qPrintable(stdErr));
    QVERIFY2(QRegularExpression(err).match(stdErr).hasMatch(), qPrintable(stdErr));
    if (listed > 0)
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).entries.size(), listed, 30000);
    // With no files expected there is nothing to wait for, and with some the count may be reached
    // before a surplus entry comes. The pause gives such an entry time to show.
    QTest::qWait(200);
    QCOMPARE(readHostState(stateFile()).entries.size(), listed);
    // Whatever the launch was given, it must not have ended the window it spoke to.
    QCOMPARE(first->state(), QProcess::Running);
}

// In each row the program must end in an orderly way with exit code 2, an empty stdout and a
// reason on stderr; only the reason differs.
void TestCommandLine::withoutDisplay_data() {
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: unset
    QTest::addColumn<QString>("display");  // DISPLAY, empty: unset
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY and a Wayland session, empty: unset
    QTest::addColumn<bool>("xcbOnly");     // only Qt's X platform plugin installed
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("err");

    // Asking for xcb by name without a DISPLAY gives the same message as setting nothing, so three
    // rows share it.
    const QString unset = u"^kelvr8: kelVR8 needs a graphical session: "
                          "neither DISPLAY nor WAYLAND_DISPLAY is set\n$"_s;
    QTest::newRow("nothing set") << QString() << QString() << QString() << false
                                 << QList<QByteArray>{} << unset;
    QTest::newRow("xcb asked for")
        << u"xcb"_s << QString() << QString() << false << QList<QByteArray>{"a.txt"} << unset;
    QTest::newRow("a list to check") << QString() << QString() << QString() << false
                                     << QList<QByteArray>{"--check", "good.md5sum"} << unset;
    // A display that no server answers.
    QTest::newRow("display not there")
        << u"xcb"_s << u":4711"_s << QString() << false << QList<QByteArray>{}
        << u"^kelvr8: kelVR8 needs a graphical session: the platform could not start\n"
           "  qt.qpa.xcb: [^\n]*:4711"_s;
    // A Wayland session where qt6-wayland is missing: Qt falls back to X,
    // which is not there either; the plugin that would have worked is named.
    QTest::newRow("Wayland without its plugin")
        << QString() << QString() << u"wayland-kelvr8-test"_s << true << QList<QByteArray>{"a.txt"}
        << u"^kelvr8: kelVR8 needs a graphical session: the platform could not start\n"
           "  the platform plugin \"wayland\" is not installed "
           "\\(Debian: the package qt6-wayland\\)\n"_s;
}

void TestCommandLine::withoutDisplay() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, xcbOnly);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, err);

    QString program = QStringLiteral(KELVR8_EXE);
    // Lives in the function's scope because the program copied into it has to exist until the
    // process below has ended.
    QTemporaryDir installed;
    if (xcbOnly) {
        // A copy of the program whose qt.conf points Qt at a plugin folder
        // that holds the X plugin only, as on a system without qt6-wayland.
        QVERIFY(installed.isValid());
        const QDir root(installed.path());
        QVERIFY(root.mkpath(u"plugins/platforms"_s));
        QVERIFY(root.mkpath(u"bin"_s));
        program = root.filePath(u"bin/kelvr8"_s);
        // A copy and not a link: on Linux Qt finds the program's folder through /proc/self/exe,
        // which would resolve a link back to the original place.
        QVERIFY(QFile::copy(QStringLiteral(KELVR8_EXE), program));
        // The qt.conf that counts is the window program's, beside it, where
        // the command finds it as installed.
        QString window = program;
#ifdef KELVR8_WINDOW_EXE
        // Keeps the window program where it stands relative to the command. With /b/bin/kelvr8 and
        // /b/libexec/w the relative path is ../libexec/w, which becomes libexec/w below the
        // temporary folder.
        window = QDir::cleanPath(
            root.filePath(u"bin/"_s + QDir(QFileInfo(QStringLiteral(KELVR8_EXE)).absolutePath())
                                          .relativeFilePath(QStringLiteral(KELVR8_WINDOW_EXE))));
        // A relative path with more than one step up would lead out of the temporary folder. This
        // stops the row before anything is copied there.
        QVERIFY(window.startsWith(root.path()));
        QVERIFY(root.mkpath(QFileInfo(window).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(KELVR8_WINDOW_EXE), window));
#endif
        QVERIFY(
            QFile::link(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/libqxcb.so"_s,
                        root.filePath(u"plugins/platforms/libqxcb.so"_s)));
        // The Plugins entry replaces Qt's built-in plugin folder. It counts alone only because the
        // plugin path variables are removed from the environment below.
        QVERIFY(
            writeFile(QFileInfo(window).dir().filePath(u"qt.conf"_s),
                      "[Paths]\nPlugins=" + QFile::encodeName(root.filePath(u"plugins"_s)) + '\n'));
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    // As a user starts it: the platform's reason is not silenced.
    for (const QString &name :
         {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XDG_SESSION_TYPE"_s,
          u"QT_LOGGING_RULES"_s, u"QT_PLUGIN_PATH"_s, u"QT_QPA_PLATFORM_PLUGIN_PATH"_s})
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    if (!wayland.isEmpty()) {
        // What a Wayland desktop sets; Qt then tries its Wayland plugin first.
        environment.insert(u"WAYLAND_DISPLAY"_s, wayland);
        environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    }
    // A dump would be the abort this guards against; none is written here.
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_files->path());
    startWithBytes(process, program, arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash. An abort for want of a
    // platform plugin would show here as CrashExit.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(stdErr));
    QVERIFY2(process.exitCode() == 2, qPrintable(stdErr));
    QVERIFY2(QRegularExpression(err).match(stdErr).hasMatch(), qPrintable(stdErr));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestCommandLine::speaksTheUsersLanguage_data() {
    QTest::addColumn<QString>("lang");     // LANG
    QTest::addColumn<QString>("language"); // LANGUAGE, empty: unset
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // patterns
    QTest::addColumn<QString>("err");

    const QString none = u"^$"_s;
    // French puts a no-break space before a colon. It is spliced into the patterns by name, since
    // in the source it would look like a plain space.
    const QString nbsp(QChar(0xa0));
    // The parts must appear in this order: usage line, description, options, arguments. A heading
    // left in English breaks the chain.
    QTest::newRow("help in German")
        << u"de_DE.UTF-8"_s << QString() << QList<QByteArray>{"--help"} << 0
        << u"^Aufruf: kelvr8 \\[Optionen\\] \\[FILE...\\]\n.*Berechnet die MD5-Prüfsummen.*"
           "\nOptionen:\n.*-h, --help +Diese Hilfe anzeigen und beenden\\..*"
           "\nArgumente:\n"_s
        << none;
    QTest::newRow("help in French") << u"fr_FR.UTF-8"_s << QString() << QList<QByteArray>{"-h"} << 0
                                    << u"^Utilisation"_s + nbsp +
                                           u": kelvr8 \\[options\\].*-v, --version +Afficher la "
                                           "version et quitter\\."_s
                                    << none;
    // LANGUAGE comes before LANG, as in other programs.
    QTest::newRow("LANGUAGE before LANG")
        << u"de_DE.UTF-8"_s << u"fr:de"_s << QList<QByteArray>{"--help"} << 0 << u"^Utilisation"_s
        << none;
    // No Spanish catalog is expected to exist, so the texts must come out in English and the exit
    // code stays 0.
    QTest::newRow("a language without a catalog")
        << u"es_ES.UTF-8"_s << QString() << QList<QByteArray>{"--help"} << 0
        << u"^Usage: kelvr8 \\[options\\].*Show this help and exit\\."_s << none;
    QTest::newRow("unknown option in German")
        << u"de_DE.UTF-8"_s << QString() << QList<QByteArray>{"--bogus"} << 2 << none
        << u"^kelvr8: unbekannte Option „--bogus“\n„kelvr8 --help“ gibt weitere "
           "Informationen\\.\n$"_s;
    QTest::newRow("a missing list in French")
        << u"fr_FR.UTF-8"_s << QString() << QList<QByteArray>{"--check", "missing.md5"} << 1 << none
        << u"^kelvr8: missing.md5"_s + nbsp + u": liste de sommes de contrôle introuvable\n$"_s;
    QTest::newRow("no display in German")
        << u"de_DE.UTF-8"_s << QString() << QList<QByteArray>{"a.txt"} << 2 << none
        << u"^kelvr8: kelVR8 braucht eine grafische Sitzung: weder DISPLAY noch "
           "WAYLAND_DISPLAY ist gesetzt\n$"_s;
}

// --help and what the program says on stderr, in the language that the
// user's locale asks for, as `LANG=de_DE.UTF-8 md5sum --help` answers in
// German. Needs no generated locale: the language is read from LANG.
void TestCommandLine::speaksTheUsersLanguage() {
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    // The display variables go so that the last row finds no display; the other rows end before
    // they need one. The locale variables go because each of them would override the row's LANG.
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s,
                                u"LANGUAGE"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
        environment.remove(name);
    environment.insert(u"LANG"_s, lang);
    if (!language.isEmpty())
        environment.insert(u"LANGUAGE"_s, language);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_files->path());
    startWithBytes(process, QStringLiteral(KELVR8_EXE), arguments);
    QVERIFY(process.waitForFinished(60000));
    // Read as UTF-8, as the row's LANG asks of the program. The locale of the machine running the
    // test may be another and would garble the umlauts.
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(stdErr));
    QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption)
                 .match(stdOut)
                 .hasMatch(),
             qPrintable(stdOut));
    QVERIFY2(QRegularExpression(err, QRegularExpression::DotMatchesEverythingOption)
                 .match(stdErr)
                 .hasMatch(),
             qPrintable(stdErr));
}

// Makes a QCoreApplication, so the test itself runs without a display and still has the event loop
// that QProcess and the retrying checks use.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

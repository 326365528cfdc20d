// The command line as a user types it: the program started as a process,
// alone or beside a running first instance.
#include "model/status.h"
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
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
    static const QList<std::pair<QByteArray, QByteArray>> files = {
        {"a.txt", "alpha"}, {"b.txt", "beta"},       {"c.txt", "gamma"},
        {"-x", "dash x"},   {"--help", "dash help"},
    };
    return files;
}

QByteArray contentOf(const QByteArray &name) {
    for (const auto &[file, content] : fixtureFiles()) {
        if (file == name)
            return content;
    }
    return {};
}

QByteArray fileName(const QByteArray &path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void options_data();
    void options();

private:
    QProcess *start(const QString &program, const QList<QByteArray> &arguments, bool display);
    QString stateFile() const { return m_runtime->path() + u"/state"_s; }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_files;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestCommandLine::init() {
    m_runtime = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_files->isValid());
    const QByteArray folder = QFile::encodeName(m_files->path());
    for (const auto &[name, content] : fixtureFiles())
        QVERIFY(writeFile(folder + '/' + name, content));
    // Two right digests and a wrong one, from md5sum.
    const QByteArray list = md5sumOfBytes("alpha").toLatin1() + "  a.txt\n" +
                            md5sumOfBytes("beta").toLatin1() + "  b.txt\n" + QByteArray(32, '0') +
                            "  c.txt\n";
    QVERIFY(writeFile(folder + "/good.md5sum", list));
    QVERIFY(writeFile(folder + "/l\xe9.md5", list));
}

void TestCommandLine::cleanup() {
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
    m_processes.clear();
    // QTemporaryDir cannot remove a name that is not UTF-8.
    if (m_files)
        ::unlink(QByteArray(QFile::encodeName(m_files->path()) + "/l\xe9.md5").constData());
    m_files.reset();
    m_runtime.reset();
}

QProcess *TestCommandLine::start(const QString &program, const QList<QByteArray> &arguments,
                                 bool display) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, stateFile());
    // Without a display a program that made its window would fail at once.
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    if (display)
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_files->path());
    startWithBytes(*process, program, arguments);
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

void TestCommandLine::options_data() {
    QTest::addColumn<bool>("shipped"); // the installed program, else the test host
    QTest::addColumn<bool>("firstRunning");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: it stays up as the first instance
    QTest::addColumn<QString>("out");  // patterns
    QTest::addColumn<QString>("err");
    QTest::addColumn<Statuses>("statuses"); // the first instance's list in the end

    const QString none = u"^$"_s;
    const QString usage = u"^Usage: kelvr8 \\[options\\] \\[FILE...\\]\\n.*--check LIST"_s;
    const QString tryHelp = u"\\nTry 'kelvr8 --help' for more information.\\n$"_s;
    const Statuses list = {
        {"a.txt", StatusMatch}, {"b.txt", StatusMatch}, {"c.txt", StatusNoMatch}};

    QTest::newRow("help") << false << false << QList<QByteArray>{"--help"} << 0 << usage << none
                          << Statuses{};
    QTest::newRow("help, short") << false << false << QList<QByteArray>{"-h", "a.txt"} << 0 << usage
                                 << none << Statuses{};
    QTest::newRow("version") << false << false << QList<QByteArray>{"--version"} << 0
                             << u"^kelVR8 \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"_s << none << Statuses{};
    QTest::newRow("version of the shipped program")
        << true << false << QList<QByteArray>{"-v"} << 0
        << u"^kelVR8 \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"_s << none << Statuses{};
    QTest::newRow("unknown option")
        << false << false << QList<QByteArray>{"a.txt", "--bogus"} << 2 << none
        << u"^kelvr8: unknown option '--bogus'"_s + tryHelp << Statuses{};
    QTest::newRow("unknown option, running instance")
        << false << true << QList<QByteArray>{"--bogus", "a.txt"} << 2 << none
        << u"unknown option '--bogus'"_s << Statuses{};
    QTest::newRow("a file named like an option")
        << false << false << QList<QByteArray>{"-x"} << 2 << none
        << u"^kelvr8: unknown option '-x'"_s + tryHelp << Statuses{};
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
    QTest::newRow("check, running instance")
        << false << true << QList<QByteArray>{"-c", "good.md5sum"} << 0 << none << none << list;
    QTest::newRow("check a list named in Latin-1, running instance")
        << false << true << QList<QByteArray>{"--check", "--", "l\xe9.md5"} << 0 << none << none
        << list;
    // What the desktop entry runs when started from a menu.
    QTest::newRow("check without a list")
        << false << false << QList<QByteArray>{"--check", "--"} << -1 << none << none << Statuses{};
    QTest::newRow("check without a list, typed")
        << false << false << QList<QByteArray>{"-c"} << 2 << none
        << u"^kelvr8: option '--check' needs a checksum list"_s + tryHelp << Statuses{};
    QTest::newRow("check without a list, typed, running instance")
        << false << true << QList<QByteArray>{"--check"} << 2 << none << u"needs a checksum list"_s
        << Statuses{};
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
        QVERIFY2(launched->exitCode() == exitCode, qPrintable(stdErr));
        QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption)
                     .match(stdOut)
                     .hasMatch(),
                 qPrintable(stdOut));
        QVERIFY2(QRegularExpression(err, QRegularExpression::DotMatchesEverythingOption)
                     .match(stdErr)
                     .hasMatch(),
                 qPrintable(stdErr));
        if (!firstRunning) {
            // No window was made.
            QVERIFY(!QFileInfo::exists(stateFile()));
            return;
        }
    } else {
        firstPid = launched->processId();
        QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).pid, firstPid, 30000);
    }

    // The first instance lists what it was given, and each run read the
    // right file.
    const auto listed = [&] {
        Statuses found;
        for (const HostEntry &entry : readHostState(stateFile()).entries)
            found.insert(fileName(entry.path), entry.status);
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), statuses, 30000);
    const HostState state = readHostState(stateFile());
    QCOMPARE(state.pid, firstPid);
    for (const HostEntry &entry : state.entries)
        QCOMPARE(entry.digest, md5sumOfBytes(contentOf(fileName(entry.path))));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

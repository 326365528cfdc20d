#include "desktop/handoffframe.h"
#include "handoff.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "startup.h"
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    int status = -1;
    QString digest;
    QString path;
};

// What the first instance reports through its state file.
struct State {
    qint64 pid = 0;
    QString window;
    QStringList runs;
    QList<Entry> entries;
    QString summary;
    QStringList errors;
    bool busy = false;

    QStringList paths() const {
        QStringList out;
        for (const Entry &entry : entries)
            out << entry.path;
        return out;
    }
    // Digests by path; "-" for an entry not hashed yet.
    QMap<QString, QString> digests() const {
        QMap<QString, QString> out;
        for (const Entry &entry : entries)
            out.insert(entry.path, entry.digest);
        return out;
    }
};

// The state file's paths as text, for the tests whose names are UTF-8.
State readState(const QString &path) {
    const HostState raw = readHostState(path);
    State state;
    state.pid = raw.pid;
    state.window = raw.window;
    state.summary = raw.summary;
    state.errors = raw.errors;
    state.busy = raw.busy;
    for (const QByteArray &run : raw.runs)
        state.runs << QString::fromUtf8(run);
    for (const HostEntry &entry : raw.entries)
        state.entries << Entry{entry.status, entry.digest, QString::fromUtf8(entry.path)};
    return state;
}

QByteArray header(quint32 kind, quint32 length) {
    QByteArray bytes(1, char(HandoffVersion));
    for (const quint32 value : {kind, length}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xff));
    }
    return bytes;
}

// Spins the event loop until condition holds; false when time runs out.
template <typename Condition> bool eventually(Condition condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

QString canonical(const QString &path) {
    return QFileInfo(path).canonicalFilePath();
}

// The client for the peer check: sends one file frame and tells by its exit
// status what came back. 0 answered, 1 closed unanswered, 2 could not
// connect, 3 no answer in time.
int runClient(const QString &socketPath, const QString &file) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return 2;
    socket.write(encodeHandoffFile(QFile::encodeName(file)));
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    for (int waits = 0; waits < 100 && reply.size() < HandoffReplySize; ++waits) {
        if (socket.bytesAvailable() == 0 && socket.state() != QLocalSocket::ConnectedState)
            break;
        socket.waitForReadyRead(100);
        reply += socket.readAll();
    }
    if (reply == encodeHandoffReply())
        return 0;
    return socket.state() == QLocalSocket::ConnectedState ? 3 : 1;
}

} // namespace

class TestHandoff : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoFilesWhileIdle();
    void laterLaunchNeedsNoDisplay();
    void everyFrameRestoresWindow_data();
    void everyFrameRestoresWindow();
    void nonFilesSendNothing_data();
    void nonFilesSendNothing();
    void relativePathNamesSendersFile_data();
    void relativePathNamesSendersFile();
    void twentyLaunchesAtOnce();
    void killedFirstInstanceIsReplaced();
    void launchWaitsForFirstInstance_data();
    void launchWaitsForFirstInstance();
    void badFramesChangeNothing_data();
    void badFramesChangeNothing();
    void handledWhileModalDialogShows();
    void closedWindowAnswersNothing();
    void otherUserRefused();

    void namesNotUtf8();

    void listNamesFromSendersFolder_data();
    void listNamesFromSendersFolder();
    void ownProcessPaths_data();
    void ownProcessPaths();
    void listNamesMeanTheLaunchsFiles_data();
    void listNamesMeanTheLaunchsFiles();
    void ownProcessPathsRefused_data();
    void ownProcessPathsRefused();
    void busyWindowTakesBothLists();
    void stoppedWindowNamesWhatWasNotHandedOver();
    void tenThousandFilesInOneLaunch();
    void uncheckedLinesInSummary_data();
    void uncheckedLinesInSummary();
    void growingList();
    void signalEndsWithItsStatus_data();
    void signalEndsWithItsStatus();

private:
    QProcessEnvironment environment(bool minimized = false) const;
    // Runs `sh -c script` with the test host as $0 and the arguments after,
    // in folder; its stderr is kept for the test to read.
    QProcess *launchScript(const QString &script, const QStringList &arguments,
                           const QString &folder);
    // The digest line "<md5 of content>  name".
    static QByteArray listLine(const QByteArray &content, const QByteArray &name);
    QProcess *launch(const QStringList &arguments, const QString &workingFolder = {},
                     bool minimized = false);
    // The arguments as the system's bytes, so that any file name can be one.
    QProcess *launchBytes(const QList<QByteArray> &arguments, const QString &workingFolder = {},
                          bool minimized = false);
    // Launches a first instance and waits until it serves the channel; null
    // when it does not.
    QProcess *startFirst(const QStringList &arguments = {}, bool minimized = false,
                         const QString &workingFolder = {});
    bool endsCleanly(QProcess *process);
    QString makeFile(const QString &relativePath, const QByteArray &content);
    State state() const { return readState(stateFile()); }
    QString stateFile() const { return m_runtime->path() + u"/state"_s; }
    QString folder() const { return m_runtime->path() + u"/kelvr8"_s; }
    QString socketPath() const { return folder() + u"/kelvr8sum.sock"_s; }

    std::unique_ptr<TemporaryFolder> m_runtime;
    std::unique_ptr<TemporaryFolder> m_files;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestHandoff::init() {
    // Each test has its own runtime folder, so tests may run side by side.
    m_runtime = std::make_unique<TemporaryFolder>();
    m_files = std::make_unique<TemporaryFolder>();
    QVERIFY(m_runtime->isValid());
    QVERIFY(m_files->isValid());
}

void TestHandoff::cleanup() {
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
    m_processes.clear();
    m_runtime.reset();
    m_files.reset();
}

QProcess *TestHandoff::launch(const QStringList &arguments, const QString &workingFolder,
                              bool minimized) {
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes << QFile::encodeName(argument);
    return launchBytes(bytes, workingFolder, minimized);
}

QProcessEnvironment TestHandoff::environment(bool minimized) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, stateFile());
    // Longer than a launch takes even on a loaded machine.
    environment.insert(u"KELVR8_TEST_HOLD_MS"_s, u"8000"_s);
    if (minimized)
        environment.insert(u"KELVR8_TEST_START_MINIMIZED"_s, u"1"_s);
    return environment;
}

QProcess *TestHandoff::launchScript(const QString &script, const QStringList &arguments,
                                    const QString &folder) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(folder);
    process->start(u"sh"_s,
                   QStringList{u"-c"_s, script, QStringLiteral(KELVR8_TEST_HOST)} + arguments);
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QByteArray TestHandoff::listLine(const QByteArray &content, const QByteArray &name) {
    return md5sumOfBytes(content).toLatin1() + "  " + name + '\n';
}

QProcess *TestHandoff::launchBytes(const QList<QByteArray> &arguments, const QString &workingFolder,
                                   bool minimized) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(minimized));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setWorkingDirectory(workingFolder.isEmpty() ? m_files->path() : workingFolder);
    startWithBytes(*process, QStringLiteral(KELVR8_TEST_HOST), arguments);
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QProcess *TestHandoff::startFirst(const QStringList &arguments, bool minimized,
                                  const QString &workingFolder) {
    QProcess *first = launch(arguments, workingFolder, minimized);
    const auto serving = [&] {
        return state().pid == first->processId() && QFileInfo::exists(socketPath());
    };
    return eventually(serving, 30000) ? first : nullptr;
}

bool TestHandoff::endsCleanly(QProcess *process) {
    // waitForFinished() is false for a process that has already ended.
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(60000))
        return false;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

QString TestHandoff::makeFile(const QString &relativePath, const QByteArray &content) {
    const QString path = m_files->path() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return canonical(path);
}

void TestHandoff::twoFilesWhileIdle() {
    QProcess *first = startFirst();
    QVERIFY(first);
    // Big enough that its run usually outlasts the hand-off of the second.
    const QString a = makeFile(u"a.txt"_s, QByteArray(16 << 20, 'a'));
    const QString b = makeFile(u"b.txt"_s, "beta");

    QVERIFY(endsCleanly(launch({a, b})));
    // Each frame was answered once taken; the listing follows at once.
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), (QStringList{a, b}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!state().runs.isEmpty(), 10000);
    QCOMPARE(state().runs.first(), a);

    // One run each, the second after the first.
    QTRY_COMPARE_WITH_TIMEOUT(state().digests(), md5sumsOf({a, b}), 60000);
    QCOMPARE(state().runs, (QStringList{a, b}));
    QCOMPARE(first->state(), QProcess::Running);
}

// A later launch only hands over what it was given: from a shell without a
// display (ssh, a cron job) its file still reaches the window.
void TestHandoff::laterLaunchNeedsNoDisplay() {
    QProcess *first = startFirst();
    QVERIFY(first);
    const QString a = makeFile(u"a.txt"_s, "alpha");
    QProcess *sender = launchScript(
        u"unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; exec \"$0\" \"$@\""_s,
        {u"--check"_s, makeFile(u"a.md5sum"_s, listLine("alpha", "a.txt"))}, m_files->path());
    QVERIFY(sender->waitForFinished(60000));
    QVERIFY2(sender->exitStatus() == QProcess::NormalExit && sender->exitCode() == 0,
             sender->readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QStringList{a}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state().entries.first().status, int(StatusMatch), 30000);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestHandoff::everyFrameRestoresWindow_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("activation") << false;
    QTest::newRow("file") << true;
}

void TestHandoff::everyFrameRestoresWindow() {
    QFETCH(bool, withFile);
    QVERIFY(startFirst({}, true));
    QTRY_COMPARE_WITH_TIMEOUT(state().window, u"minimized"_s, 10000);

    const QString file = makeFile(u"f.txt"_s, "f");
    QVERIFY(endsCleanly(launch(withFile ? QStringList{file} : QStringList{})));
    QTRY_COMPARE_WITH_TIMEOUT(state().window, u"normal"_s, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), withFile ? QStringList{file} : QStringList{}, 10000);
}

void TestHandoff::nonFilesSendNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("folder") << QStringList{u"sub"_s};
    QTest::newRow("missing file") << QStringList{u"missing.txt"_s};
    QTest::newRow("folder and missing file") << QStringList{u"sub"_s, u"missing.txt"_s};
}

// Not even an activation: the minimized window stays minimized.
void TestHandoff::nonFilesSendNothing() {
    QFETCH(QStringList, arguments);
    QVERIFY(QDir(m_files->path()).mkdir(u"sub"_s));
    QProcess *first = startFirst({}, true);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(state().window, u"minimized"_s, 10000);

    QVERIFY(endsCleanly(launch(arguments)));
    // Give a stray frame time to arrive before looking.
    QTest::qWait(300);
    const State after = state();
    QCOMPARE(after.window, u"minimized"_s);
    QVERIFY(after.entries.isEmpty());
    QVERIFY(after.runs.isEmpty());
    QCOMPARE(first->state(), QProcess::Running);
}

void TestHandoff::relativePathNamesSendersFile_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("sentText");  // relative to the sender's folder
    QTest::addColumn<QString>("namedFile"); // relative to the fixture folder
    QTest::newRow("plain name") << u"f.txt"_s << u"f.txt"_s << u"sender/f.txt"_s;
    QTest::newRow("dot part") << u"./f.txt"_s << u"f.txt"_s << u"sender/f.txt"_s;
    QTest::newRow("below") << u"deep//g.txt"_s << u"deep/g.txt"_s << u"sender/deep/g.txt"_s;
    // Through the link, ".." leads into another folder; dropping it by
    // text would name the sender's own f.txt.
    QTest::newRow("up through a link")
        << u"link/../f.txt"_s << u"link/../f.txt"_s << u"elsewhere/f.txt"_s;
}

void TestHandoff::relativePathNamesSendersFile() {
    QFETCH(QString, argument);
    QFETCH(QString, sentText);
    QFETCH(QString, namedFile);
    // A file of the same name in every folder, so a wrong folder shows.
    makeFile(u"receiver/f.txt"_s, "receiver");
    makeFile(u"sender/f.txt"_s, "sender");
    makeFile(u"sender/deep/g.txt"_s, "deep");
    makeFile(u"elsewhere/f.txt"_s, "elsewhere");
    QVERIFY(QDir(m_files->path()).mkpath(u"elsewhere/inner"_s));
    QVERIFY(
        QFile::link(m_files->path() + u"/elsewhere/inner"_s, m_files->path() + u"/sender/link"_s));
    const QString senderFolder = canonical(m_files->path() + u"/sender"_s);

    QVERIFY(startFirst({}, false, m_files->path() + u"/receiver"_s));
    QVERIFY(endsCleanly(launch({argument}, senderFolder)));

    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QStringList{senderFolder + u'/' + sentText}, 10000);
    const QStringList listed = state().paths();
    const QString named = canonical(m_files->path() + u'/' + namedFile);
    QCOMPARE(canonical(listed.first()), named);
    // The run read that file, not the receiver's own f.txt.
    QTRY_COMPARE_WITH_TIMEOUT(state().digests().value(listed.first()),
                              md5sumsOf({named}).value(named), 30000);
}

void TestHandoff::twentyLaunchesAtOnce() {
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << makeFile(u"f%1.txt"_s.arg(i), QByteArray::number(i));

    std::vector<QProcess *> launches;
    for (const QString &file : std::as_const(files))
        launches.push_back(launch({file}));
    const auto running = [&] {
        return std::count_if(launches.begin(), launches.end(), [](QProcess *process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 90000);

    QProcess *first = nullptr;
    for (QProcess *process : launches) {
        if (process->state() != QProcess::NotRunning)
            first = process;
        else
            QVERIFY(endsCleanly(process));
    }
    QCOMPARE(state().pid, first->processId());
    QStringList expected = files;
    expected.sort();
    const auto listed = [&] {
        QStringList paths = state().paths();
        paths.sort();
        return paths;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 10000);
    // Each hashed, and each once.
    const QMap<QString, QString> expectedDigests = md5sumsOf(files);
    QCOMPARE(expectedDigests.size(), files.size());
    QTRY_COMPARE_WITH_TIMEOUT(state().digests(), expectedDigests, 60000);
    QStringList runs = state().runs;
    runs.sort();
    QCOMPARE(runs, expected);
}

void TestHandoff::killedFirstInstanceIsReplaced() {
    QProcess *first = startFirst();
    QVERIFY(first);
    first->kill(); // SIGKILL: the socket stays behind
    QVERIFY(first->waitForFinished(30000));
    QVERIFY(QFileInfo::exists(socketPath()));

    const QString a = makeFile(u"a.txt"_s, "alpha");
    QProcess *next = startFirst({a});
    QVERIFY(next);
    QCOMPARE(state().paths(), QStringList{a});

    // The new first instance serves the channel in place of the dead one.
    const QString b = makeFile(u"b.txt"_s, "beta");
    QVERIFY(endsCleanly(launch({b})));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), (QStringList{a, b}), 10000);
    QCOMPARE(state().pid, next->processId());
    QTRY_COMPARE_WITH_TIMEOUT(state().digests(), md5sumsOf({a, b}), 30000);
    QCOMPARE(state().runs, (QStringList{a, b}));
}

void TestHandoff::launchWaitsForFirstInstance_data() {
    QTest::addColumn<bool>("holderEnds");
    QTest::newRow("holder starts serving late") << false;
    QTest::newRow("holder ends without serving") << true;
}

// The lock is held here, where nothing serves the channel yet: the launch
// must keep trying rather than lose its file.
void TestHandoff::launchWaitsForFirstInstance() {
    QFETCH(bool, holderEnds);
    auto lock = std::make_unique<InstanceLock>();
    QVERIFY(lock->tryAcquire(m_runtime->path()));
    QVERIFY(lock->isHeld());
    const QString file = makeFile(u"f.txt"_s, "f");
    QProcess *launched = launch({file});
    QVERIFY(!launched->waitForFinished(1000));

    if (holderEnds) {
        lock.reset();
        // It takes the lock and becomes the first instance, with its file.
        QVERIFY(eventually(
            [&] { return state().pid == launched->processId() && QFileInfo::exists(socketPath()); },
            30000));
        QCOMPARE(state().paths(), QStringList{file});
        QCOMPARE(launched->state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(state().digests(), md5sumsOf({file}), 30000);
    } else {
        const std::unique_ptr<TMainForm> main(createForms());
        main->show();
        HandoffServer server(main.get());
        QVERIFY(server.listen(lock->folder()));
        QVERIFY(eventually([&] { return launched->state() == QProcess::NotRunning; }, 30000));
        QVERIFY(endsCleanly(launched));
        QTRY_COMPARE_WITH_TIMEOUT(main->files()->count(), 1, 10000);
        QCOMPARE(main->files()->entry(0).path(), QFile::encodeName(file));
    }
}

void TestHandoff::badFramesChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("clientCloses");
    QTest::newRow("oversize") << header(0, HandoffMaxLength + 1) +
                                     QByteArray(HandoffMaxLength, 'a') + QByteArray(1, '\0')
                              << false;
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
    QTest::newRow("unknown kind") << header(7, 0) << false;
    QTest::newRow("no final zero") << header(0, 3) + "abc" << false;
    QTest::newRow("truncated") << header(0, 12) + "/tmp/" << true;
    QTest::newRow("slow") << header(0, 12) + "/tmp/" << false;
    QTest::newRow("silent") << QByteArray() << false;
}

void TestHandoff::badFramesChangeNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, clientCloses);
    QProcess *first = startFirst({}, true);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(state().window, u"minimized"_s, 10000);

    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(5000));
    client.write(bytes);
    QByteArray answer;
    connect(&client, &QLocalSocket::readyRead, this, [&] { answer += client.readAll(); });
    if (clientCloses) {
        QTRY_COMPARE_WITH_TIMEOUT(client.bytesToWrite(), 0, 10000);
        client.disconnectFromServer();
    }
    // The server ends it; a slow or silent sender once its time is up.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState,
                              HandoffServer::FrameTimeoutMs + 10000);
    answer += client.readAll();
    QCOMPARE(answer, QByteArray());

    State after = state();
    QCOMPARE(after.window, u"minimized"_s);
    QVERIFY(after.entries.isEmpty());
    QVERIFY(after.runs.isEmpty());

    // Still serving.
    const QString file = makeFile(u"f.txt"_s, "f");
    QVERIFY(endsCleanly(launch({file})));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QStringList{file}, 10000);
    QCOMPARE(first->state(), QProcess::Running);
}

// The event loop of a modal dialog serves the channel too.
void TestHandoff::handledWhileModalDialogShows() {
    const std::unique_ptr<TMainForm> main(createForms());
    TMainForm &window = *main;
    QSignalSpy started(&window, &TMainForm::runStarted);
    window.show();
    InstanceLock lock;
    QVERIFY(lock.tryAcquire(m_runtime->path()));
    HandoffServer server(&window);
    QVERIFY(server.listen(lock.folder()));

    const QString file = makeFile(u"f.txt"_s, "f");
    QDialog dialog(&window);
    QProcess *sender = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        sender = launch({file});
        connect(sender, &QProcess::finished, &dialog, &QDialog::accept);
    });
    QTimer::singleShot(60000, &dialog, &QDialog::reject);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    QVERIFY(endsCleanly(sender));
    QTRY_COMPARE_WITH_TIMEOUT(window.files()->count(), 1, 10000);
    QCOMPARE(window.files()->entry(0).path(), QFile::encodeName(file));
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toByteArray(), QFile::encodeName(file));
}

// A closed main window means the program is ending: a frame it took would be
// lost, so it is left unanswered and the sender tries elsewhere.
void TestHandoff::closedWindowAnswersNothing() {
    const std::unique_ptr<TMainForm> main(createForms());
    main->show();
    HandoffServer server(main.get());
    QVERIFY(server.listen(m_files->path()));
    main->close();

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {u"--handoff-client"_s, server.socketPath(), makeFile(u"f.txt"_s, "f")});
    QVERIFY(client.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QProcess::NotRunning, 30000);
    QCOMPARE(client.exitCode(), 1);
    QCOMPARE(main->files()->count(), 0);
}

void TestHandoff::otherUserRefused() {
    if (::geteuid() != 0)
        QSKIP("needs root to run a client as another user");
    const std::unique_ptr<TMainForm> main(createForms());
    TMainForm &window = *main;
    window.show();
    // Opened up on purpose, so that the other user reaches the socket and
    // only the peer check stands in the way.
    const QString open = m_files->path() + u"/open"_s;
    QVERIFY(QDir().mkdir(open));
    QCOMPARE(::chmod(QFile::encodeName(m_files->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    HandoffServer server(&window);
    QVERIFY(server.listen(open));
    QCOMPARE(::chmod(QFile::encodeName(server.socketPath()).constData(), 0777), 0);
    const QString file = makeFile(u"f.txt"_s, "f");

    // A copy the other user can run wherever the build lives.
    const QString program = open + u"/client"_s;
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const QStringList client{program, u"--handoff-client"_s, server.socketPath(), file};
    QProcess stranger;
    stranger.setProcessChannelMode(QProcess::ForwardedChannels);
    // The sanitizers' files may be out of the other user's reach.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LSAN_OPTIONS"_s);
    environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    stranger.setProcessEnvironment(environment);
    stranger.start(u"setpriv"_s,
                   QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s} +
                       client);
    QVERIFY(stranger.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 30000);
    QCOMPARE(stranger.exitCode(), 1); // connected, then closed unanswered
    QCOMPARE(window.files()->count(), 0);

    // The same client as our own user is served.
    QProcess own;
    own.setProcessChannelMode(QProcess::ForwardedChannels);
    own.start(client.first(), client.mid(1));
    QVERIFY(own.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(own.state(), QProcess::NotRunning, 30000);
    QCOMPARE(own.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.files()->count(), 1, 10000);
}

// Latin-1 and broken UTF-8 names, each beside a file whose name shows the
// same once turned into text: the right file must be listed and hashed,
// from the command line of the first instance and through the hand-off.
void TestHandoff::namesNotUtf8() {
    const QByteArray folder = QFile::encodeName(canonical(m_files->path()));
    struct Named {
        QByteArray name;
        QByteArray content;
    };
    const QList<Named> files = {
        {"caf\xe9.txt", "latin-1"},
        {"caf\xef\xbf\xbd.txt", "the name that caf\xe9.txt shows"},
        {"na\xefve.bin", "broken sequence"},
        {"na\xef\xbf\xbdve.bin", "the name that na\xefve.bin shows"},
    };
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFiles = qScopeGuard([&] {
        for (const Named &file : files)
            ::unlink(QByteArray(folder + '/' + file.name).constData());
    });
    for (const Named &file : files) {
        const QByteArray path = folder + '/' + file.name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, file.content.constData(), size_t(file.content.size())),
                 ssize_t(file.content.size()));
        ::close(fd);
    }

    // The command line takes the name as given, relative.
    QProcess *first = launchBytes({files[0].name});
    QVERIFY(eventually(
        [&] { return state().pid == first->processId() && QFileInfo::exists(socketPath()); },
        30000));
    // The hand-off makes it absolute against the sender's folder.
    QVERIFY(endsCleanly(launchBytes({files[2].name})));

    const QList<QByteArray> listed = {files[0].name, QByteArray(folder + '/' + files[2].name)};
    QTRY_COMPARE_WITH_TIMEOUT(readHostState(stateFile()).paths(), listed, 10000);
    const auto digests = [&] { return readHostState(stateFile()).digests(); };
    const QMap<QByteArray, QString> expected = {{listed[0], md5sumOfBytes(files[0].content)},
                                                {listed[1], md5sumOfBytes(files[2].content)}};
    QVERIFY(!expected.first().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(digests(), expected, 30000);
    QCOMPARE(readHostState(stateFile()).runs, listed);
}

void TestHandoff::listNamesFromSendersFolder_data() {
    QTest::addColumn<QString>("senderFolder"); // relative to the fixture folder
    QTest::addColumn<QString>("list");         // as the sender names it
    QTest::addColumn<QString>("checked");      // the file that must be checked
    QTest::newRow("list in the sender's folder") << u"B"_s << u"list.md5sum"_s << u"B/a.txt"_s;
    // The current folder comes first, also for a list kept elsewhere.
    QTest::newRow("list elsewhere, the sender's file first")
        << u"B"_s << u"../L/list.md5sum"_s << u"B/a.txt"_s;
    QTest::newRow("list elsewhere, only beside it")
        << u"C"_s << u"../L/list.md5sum"_s << u"L/a.txt"_s;
}

// The first instance runs in A, which holds an a.txt of its own; a list
// handed over from another folder must check the file a first launch there
// would check, as md5sum -c does.
void TestHandoff::listNamesFromSendersFolder() {
    QFETCH(QString, senderFolder);
    QFETCH(QString, list);
    QFETCH(QString, checked);
    makeFile(u"A/a.txt"_s, "a in A");
    makeFile(u"B/a.txt"_s, "a in B");
    makeFile(u"L/a.txt"_s, "a in L");
    QVERIFY(QDir(m_files->path()).mkpath(u"C"_s));
    const QByteArray content = checked.startsWith(u'B') ? "a in B" : "a in L";
    makeFile(u"B/list.md5sum"_s, listLine(content, "a.txt"));
    makeFile(u"L/list.md5sum"_s, listLine(content, "a.txt"));
    const QString expected = canonical(m_files->path() + u'/' + checked);

    QVERIFY(startFirst({}, false, m_files->path() + u"/A"_s));
    QVERIFY(endsCleanly(launch({u"-c"_s, list}, m_files->path() + u'/' + senderFolder)));

    QTRY_COMPARE_WITH_TIMEOUT(state().entries.size(), 1, 10000);
    const QString listed = state().entries.first().path;
    QVERIFY2(QFileInfo(listed).isAbsolute(), qPrintable(listed));
    QCOMPARE(canonical(listed), expected);
    QTRY_COMPARE_WITH_TIMEOUT(state().entries.first().status, int(StatusMatch), 30000);
}

void TestHandoff::ownProcessPaths_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("viaLink"); // "in" is a link to /dev/stdin
    QTest::newRow("/dev/stdin") << QStringList{u"/dev/stdin"_s} << false;
    QTest::newRow("/dev/fd/0") << QStringList{u"/dev/fd/0"_s} << false;
    QTest::newRow("/proc/self/fd/0") << QStringList{u"/proc/self/fd/0"_s} << false;
    QTest::newRow("a link to /dev/stdin") << QStringList{u"in"_s} << true;
    QTest::newRow("a list on /dev/stdin") << QStringList{u"-c"_s, u"/dev/stdin"_s} << false;
}

// `kelvr8 /dev/stdin < file` beside a running window: the window must hash
// the sender's file, not its own standard input.
void TestHandoff::ownProcessPaths() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, viaLink);
    const bool isList = arguments.first() == u"-c"_s;
    const QString folder = canonical(m_files->path());
    const QString data = makeFile(u"data.bin"_s, "the sender's data");
    const QString sums = makeFile(u"sums.md5sum"_s, listLine("the sender's data", "data.bin"));
    if (viaLink)
        QVERIFY(QFile::link(u"/dev/stdin"_s, folder + u"/in"_s));
    // The first instance's own standard input is a file too, with other bytes.
    const QString decoy = makeFile(u"decoy.bin"_s, "the window's own input");
    QProcess *first = launchScript(u"exec \"$0\" < \"$1\""_s, {decoy}, folder);
    QVERIFY(eventually(
        [&] { return state().pid == first->processId() && QFileInfo::exists(socketPath()); },
        30000));

    QProcess *sender = launchScript(u"f=\"$1\"; shift; exec \"$0\" \"$@\" < \"$f\""_s,
                                    QStringList{isList ? sums : data} + arguments, folder);
    QVERIFY(sender->waitForFinished(60000));
    QVERIFY2(sender->exitCode() == 0, sender->readAllStandardError().constData());
    // Listed under its own name, which the window can open.
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QStringList{data}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state().digests().value(data), md5sumOf(data), 30000);
    if (isList)
        QTRY_COMPARE_WITH_TIMEOUT(state().entries.first().status, int(StatusMatch), 30000);
}

void TestHandoff::listNamesMeanTheLaunchsFiles_data() {
    QTest::addColumn<QString>("script"); // $0 the program, $1 the list, $2 the launch's input
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content"); // what the line's digest is of
    QTest::addColumn<bool>("likeMd5sum");    // else the line is an error
    const QString fromFile = u"exec \"$0\" -c \"$1\" < \"$2\""_s;
    QTest::newRow("/proc/self/cwd/a.txt")
        << fromFile << QByteArray("/proc/self/cwd/a.txt") << QByteArray("a in B") << true;
    QTest::newRow("/dev/stdin") << fromFile << QByteArray("/dev/stdin")
                                << QByteArray("the launch's input") << true;
    QTest::newRow("/dev/fd/0") << fromFile << QByteArray("/dev/fd/0")
                               << QByteArray("the launch's input") << true;
    QTest::newRow("/proc/self/fd/0 of another digest")
        << fromFile << QByteArray("/proc/self/fd/0") << QByteArray("other bytes") << true;
    // Only the launch could read its pipe: an error, never the window's input.
    QTest::newRow("/dev/stdin on a pipe")
        << u"echo \"the window's own input\" | \"$0\" -c \"$1\""_s << QByteArray("/dev/stdin")
        << QByteArray("the window's own input\n") << false;
    // From a removed folder a relative name finds nothing, as for md5sum; the
    // window's own a.txt is no answer.
    QTest::newRow("relative, from a removed folder")
        << u"mkdir gone && cd gone && rmdir ../gone && exec \"$0\" -c \"$1\" < \"$2\""_s
        << QByteArray("a.txt") << QByteArray("a in A") << true;
}

// The window runs in A with a.txt and a standard input of its own; a list in
// L is handed over from B, whose a.txt and input differ. Each line's verdict
// is md5sum -c's in the launch's very place, or an error naming why.
void TestHandoff::listNamesMeanTheLaunchsFiles() {
    QFETCH(QString, script);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, likeMd5sum);
    makeFile(u"A/a.txt"_s, "a in A");
    const QString windowInput = makeFile(u"A/input.bin"_s, "the window's own input\n");
    makeFile(u"B/a.txt"_s, "a in B");
    const QString launchInput = makeFile(u"B/input.bin"_s, "the launch's input");
    const QString list = makeFile(u"L/list.md5sum"_s, listLine(content, name));
    const QString a = canonical(m_files->path() + u"/A"_s);
    const QString b = canonical(m_files->path() + u"/B"_s);

    QProcess *first = launchScript(u"exec \"$0\" < \"$1\""_s, {windowInput}, a);
    QVERIFY(eventually(
        [&] { return state().pid == first->processId() && QFileInfo::exists(socketPath()); },
        30000));
    QProcess *sender = launchScript(script, {list, launchInput}, b);
    QVERIFY(sender->waitForFinished(60000));
    QVERIFY2(sender->exitCode() == 0, sender->readAllStandardError().constData());

    QTRY_COMPARE_WITH_TIMEOUT(state().entries.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(state().entries.first().status != int(StatusPending), 30000);
    const auto entry = state().entries.first();
    if (!likeMd5sum) {
        QCOMPARE(entry.status, int(StatusError));
        QVERIFY2(entry.digest.startsWith(u"error:"_s), qPrintable(entry.digest));
        return;
    }
    // md5sum -c in the launch's place: its folder, its input.
    QProcess md5sum;
    md5sum.setWorkingDirectory(b);
    md5sum.start(u"sh"_s, {u"-c"_s, script, u"md5sum"_s, list, launchInput});
    QVERIFY(md5sum.waitForFinished(30000));
    const QByteArray verdict = md5sum.readAllStandardOutput().trimmed();
    const int expected = verdict.endsWith(": OK")       ? int(StatusMatch)
                         : verdict.endsWith(": FAILED") ? int(StatusNoMatch)
                                                        : int(StatusError);
    QVERIFY2(entry.status == expected,
             qPrintable(u"md5sum: %1; window: %2 %3"_s.arg(QString::fromUtf8(verdict))
                            .arg(entry.status)
                            .arg(entry.path)));
}

void TestHandoff::ownProcessPathsRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("why");
    // A pipe is no file to list, in the first launch as in a later one.
    QTest::newRow("a pipe on /dev/stdin") << u"echo data | \"$0\" /dev/stdin"_s << u"/dev/stdin"_s
                                          << 0 << u"skipped: not a regular file"_s;
    // Open in the sender, but gone from every folder: only the sender can
    // read it.
    QTest::newRow("a deleted file on /dev/fd/3")
        << u"exec 3< gone.bin; rm gone.bin; exec \"$0\" /dev/fd/3"_s << u"/dev/fd/3"_s << 1
        << u"not handed over"_s;
}

// Nothing that names another file in the window is handed over; the launch
// says so.
void TestHandoff::ownProcessPathsRefused() {
    QFETCH(QString, script);
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, why);
    makeFile(u"gone.bin"_s, "gone");
    QProcess *first = startFirst();
    QVERIFY(first);
    QProcess *sender = launchScript(script, {}, m_files->path());
    QVERIFY(sender->waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(sender->readAllStandardError());
    QCOMPARE(sender->exitCode(), exitCode);
    QVERIFY2(err.contains(argument) && err.contains(why), qPrintable(err));
    QTest::qWait(300);
    QVERIFY(state().entries.isEmpty());
    QCOMPARE(first->state(), QProcess::Running);
}

// The window's thread is held busy, as by a long job: a launch handing over
// two lists is answered at once all the same, and both lists are verified
// once the window is free again.
void TestHandoff::busyWindowTakesBothLists() {
    makeFile(u"a.txt"_s, "alpha");
    makeFile(u"b.txt"_s, "beta");
    makeFile(u"one.md5sum"_s, listLine("alpha", "a.txt"));
    makeFile(u"two.md5sum"_s, listLine("beta", "b.txt"));
    QProcess *first = startFirst();
    QVERIFY(first);
    QCOMPARE(::kill(pid_t(first->processId()), SIGUSR1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(state().busy, 10000);

    QProcess *sender = launch({u"-c"_s, u"one.md5sum"_s, u"two.md5sum"_s});
    QVERIFY(sender->waitForFinished(60000));
    QCOMPARE(sender->exitCode(), 0);
    QVERIFY2(state().busy, "the launch waited for the window to be free");

    QTRY_COMPARE_WITH_TIMEOUT(state().entries.size(), 2, 30000);
    const auto statuses = [&] {
        QList<int> out;
        for (const Entry &entry : state().entries)
            out << entry.status;
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(statuses(), (QList<int>{StatusMatch, StatusMatch}), 30000);
}

// A window that does not answer at all: the launch gives up, names on
// stderr what it did not hand over and ends with 1; the window, once going
// again, does not take what the launch said it did not hand over.
void TestHandoff::stoppedWindowNamesWhatWasNotHandedOver() {
    makeFile(u"a.txt"_s, "alpha");
    makeFile(u"one.md5sum"_s, listLine("alpha", "a.txt"));
    makeFile(u"two.md5sum"_s, listLine("alpha", "a.txt"));
    QProcess *first = startFirst();
    QVERIFY(first);
    const pid_t pid = pid_t(first->processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });

    QProcess *sender = launchScript(u"exec \"$0\" \"$@\""_s,
                                    {u"-c"_s, u"one.md5sum"_s, u"two.md5sum"_s}, m_files->path());
    QVERIFY(sender->waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(sender->readAllStandardError());
    QCOMPARE(sender->exitCode(), 1);
    QVERIFY2(err.contains(u"one.md5sum"_s) && err.contains(u"two.md5sum"_s), qPrintable(err));

    QCOMPARE(::kill(pid, SIGCONT), 0);
    const QString b = makeFile(u"b.txt"_s, "beta");
    QVERIFY(endsCleanly(launch({b})));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QStringList{b}, 10000);
    QTest::qWait(500);
    QCOMPARE(state().paths(), QStringList{b});
}

// All in one connection: thousands of files on one command line arrive,
// each once, in order.
void TestHandoff::tenThousandFilesInOneLaunch() {
    const QString folder = canonical(m_files->path());
    QStringList names;
    for (int i = 0; i < 10000; ++i) {
        names << u"f%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(writeFile(folder + u'/' + names.last(), QByteArray::number(i)));
    }
    QVERIFY(startFirst());
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(KELVR8_TEST_HOST), names);
    QVERIFY(process->waitForFinished(120000));
    QCOMPARE(process->exitCode(), 0);

    QStringList expected;
    for (const QString &name : std::as_const(names))
        expected << folder + u'/' + name;
    QTRY_COMPARE_WITH_TIMEOUT(state().paths().size(), expected.size(), 60000);
    QCOMPARE(state().paths(), expected);
}

void TestHandoff::uncheckedLinesInSummary_data() {
    QTest::addColumn<QByteArray>("tail"); // after two good lines
    QTest::addColumn<QString>("summary");
    const QByteArray digest = md5sumOfBytes("x").toLatin1();
    const QString clean = u"list.md5sum: 2 match, 0 no match, 0 errors"_s;
    QTest::newRow("a name over 4,095 bytes") << digest + "  " + QByteArray(4096, 'n') + '\n'
                                             << clean + u"; 1 line not checked: name too long"_s;
    QTest::newRow("a line over 16 KiB") << digest + "  " + QByteArray(20000, 'n') + '\n'
                                        << clean + u"; 1 line not checked: name too long"_s;
    QTest::newRow("lines after a NUL byte")
        << QByteArray(1, '\0') + digest + "  c.txt\n" + digest + "  d.txt\n"
        << clean + u"; 2 lines not checked: after a NUL byte"_s;
}

// A list that was not checked whole is never summed up as clean.
void TestHandoff::uncheckedLinesInSummary() {
    QFETCH(QByteArray, tail);
    QFETCH(QString, summary);
    makeFile(u"a.txt"_s, "alpha");
    makeFile(u"b.txt"_s, "beta");
    makeFile(u"list.md5sum"_s, listLine("alpha", "a.txt") + listLine("beta", "b.txt") + tail);
    QVERIFY(startFirst());
    QVERIFY(endsCleanly(launch({u"--check"_s, u"list.md5sum"_s})));
    QTRY_COMPARE_WITH_TIMEOUT(state().summary, summary, 30000);
}

// A list that another process keeps writing: the window neither freezes
// nor fills its memory; it refuses the list (or takes what it found, if
// the writer happened to pause), and answers all the while.
void TestHandoff::growingList() {
    makeFile(u"a.txt"_s, "alpha");
    const QString list = m_files->path() + u"/growing.md5sum"_s;
    QVERIFY(startFirst());
    const qint64 firstPid = state().pid;

    // About 6 MB a second, for 30 seconds at most.
    auto writer = std::make_unique<QProcess>();
    writer->setStandardOutputFile(list, QIODevice::Append);
    writer->start(u"sh"_s, {u"-c"_s,
                            u"i=0; while [ $i -lt 3000 ]; do yes \"$0\" | head -c 65536; "
                            u"sleep 0.01; i=$((i+1)); done"_s,
                            QString::fromLatin1(listLine("alpha", "a.txt").trimmed())});
    QVERIFY(writer->waitForStarted(30000));
    const auto stopWriter = qScopeGuard([&] {
        writer->kill();
        writer->waitForFinished(30000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(list).size() > (2 << 20), 30000);

    QVERIFY(endsCleanly(launch({u"-c"_s, list})));
    const auto handled = [&] {
        const State now = state();
        return !now.summary.isEmpty() || !now.errors.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(handled(), 30000);
    const QStringList errors = state().errors;
    if (!errors.isEmpty())
        QVERIFY2(errors.first().contains(u"changed while it was read"_s),
                 qPrintable(errors.first()));
    else
        qInfo("the writer paused long enough for the list to be read whole");

    // Still answering, and its memory that of a list of a few megabytes.
    const QString b = makeFile(u"b.txt"_s, "beta");
    QVERIFY(endsCleanly(launch({b})));
    QTRY_VERIFY_WITH_TIMEOUT(state().paths().contains(b), 10000);
    const QByteArray status = readFile(u"/proc/%1/status"_s.arg(firstPid));
    const qsizetype at = status.indexOf("VmHWM:");
    QVERIFY(at >= 0);
    const qint64 peakKiB = status.mid(at + 6, status.indexOf('\n', at) - at - 6)
                               .trimmed()
                               .split(' ')
                               .first()
                               .toLongLong();
    QVERIFY2(peakKiB > 0 && peakKiB < 400 * 1024, qPrintable(QString::number(peakKiB)));
}

void TestHandoff::signalEndsWithItsStatus_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Ended by a signal, mid-run, the program shuts down cleanly and says how it
// ended, as a shell would for a killed process.
void TestHandoff::signalEndsWithItsStatus() {
    QFETCH(int, signal);
    // Sparse: long to hash, nothing on the disk.
    const QString big = canonical(m_files->path()) + u"/big.bin"_s;
    QVERIFY(makeSparseFile(big, qint64(8) << 30));
    QProcess *first = startFirst({big});
    QVERIFY(first);
    // The run is under way once the program holds the file open.
    const QString fds = u"/proc/%1/fd"_s.arg(first->processId());
    const auto reading = [&] {
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
        return std::any_of(entries.begin(), entries.end(), [&](const QString &fd) {
            return QFile::symLinkTarget(fds + u'/' + fd) == big;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(reading(), 30000);
    QCOMPARE(::kill(pid_t(first->processId()), signal), 0);
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 128 + signal);
}

int main(int argc, char *argv[]) {
    if (argc == 4 && qstrcmp(argv[1], "--handoff-client") == 0) {
        QCoreApplication app(argc, argv);
        return runClient(QString::fromLocal8Bit(argv[2]), QFile::decodeName(argv[3]));
    }
    QApplication app(argc, argv);
    TestHandoff test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handoff.moc"

// The installed command as a user starts it: bin/kelvr8 beside
// libexec/kelvr8/kelvr8-window and libexec/kelvr8/kelvr8-launch (the launch
// on Qt Core). A later launch hands its arguments to the running window
// without a display and without Qt; a first launch becomes the window
// program in its own process, keeping the lock throughout.
#include "desktop/handoffframe.h"
#include "model/status.h"
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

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

// The shared objects that the dynamic loader mapped into a process, from
// its LD_DEBUG=files report.
QStringList loadedLibraries(const QString &reportPrefix) {
    QStringList libraries;
    const QDir folder = QFileInfo(reportPrefix).dir();
    const QString stem = QFileInfo(reportPrefix).fileName();
    static const QRegularExpression loaded(u"file=(\\S+) \\[0\\];  needed by"_s);
    for (const QString &name : folder.entryList({stem + u".*"_s}, QDir::Files)) {
        const QString report = QString::fromLocal8Bit(readFile(folder.filePath(name)));
        for (auto it = loaded.globalMatch(report); it.hasNext();)
            libraries << it.next().captured(1);
    }
    return libraries;
}

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handsToRunningWindow_data();
    void handsToRunningWindow();
    void laterLaunchLoadsNoWindowLibraries();
    void commandLinksNoQt();
    void namesTravelAsBytes();
    void refusesListenerOfAnotherUser();
    void staleSocketGivesWayToWindow();
    void holderEndingLetsLaunchBecomeWindow();
    void twoFirstLaunchesMakeOneWindow();
    void firstLaunchBecomesWindow();
    void questionAskedByWindowProgram();
    void missingWindowProgramSaid();

private:
    QProcessEnvironment environment() const;
    // Starts the installed command in the files' folder; stdin from a file
    // when one is named.
    QProcess *launch(const QList<QByteArray> &arguments, const QProcessEnvironment &environment,
                     const QString &input = {});
    QProcess *startWindow();
    QString makeFile(const QString &name, const QByteArray &content);
    HostState state() const { return readHostState(stateFile()); }
    QString stateFile() const { return m_runtime->path() + u"/state"_s; }
    QString socketPath() const { return m_runtime->path() + u"/kelvr8/kelvr8sum.sock"_s; }

    // bin/kelvr8 and libexec/kelvr8/kelvr8-window, the window being the
    // test host, which reports what it holds through its state file.
    QTemporaryDir m_installed;
    QString m_command;
    std::unique_ptr<TemporaryFolder> m_runtime;
    std::unique_ptr<TemporaryFolder> m_files;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestLaunch::initTestCase() {
    QVERIFY(m_installed.isValid());
    const QDir root(m_installed.path());
    QVERIFY(root.mkpath(u"bin"_s));
    m_command = root.filePath(u"bin/kelvr8"_s);
    // A copy: the command finds the window program from its own real place.
    QVERIFY(QFile::copy(QStringLiteral(KELVR8_EXE), m_command));
    const QString window = QDir::cleanPath(
        root.filePath(u"bin/"_s + QDir(QFileInfo(QStringLiteral(KELVR8_EXE)).absolutePath())
                                      .relativeFilePath(QStringLiteral(KELVR8_WINDOW_EXE))));
    QVERIFY(window.startsWith(root.path() + u'/'));
    QVERIFY(root.mkpath(QFileInfo(window).absolutePath()));
    QVERIFY(QFile::link(QStringLiteral(KELVR8_TEST_HOST), window));
    QVERIFY(QFile::copy(QStringLiteral(KELVR8_QT_LAUNCH_EXE),
                        QFileInfo(window).absolutePath() + u"/kelvr8-launch"_s));
}

void TestLaunch::init() {
    m_runtime = std::make_unique<TemporaryFolder>();
    m_files = std::make_unique<TemporaryFolder>();
    QVERIFY(m_runtime->isValid());
    QVERIFY(m_files->isValid());
}

void TestLaunch::cleanup() {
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

QProcessEnvironment TestLaunch::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, stateFile());
    environment.insert(u"KELVR8_TEST_HOLD_MS"_s, u"8000"_s);
    return environment;
}

QProcess *TestLaunch::launch(const QList<QByteArray> &arguments,
                             const QProcessEnvironment &environment, const QString &input) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_files->path());
    if (!input.isEmpty())
        process->setStandardInputFile(input);
    startWithBytes(*process, m_command, arguments);
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QProcess *TestLaunch::startWindow() {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KELVR8_TEST_HOST), {});
    process->waitForStarted(30000);
    QProcess *window = process.get();
    m_processes.push_back(std::move(process));
    const auto serving = [&] {
        return state().pid == window->processId() && QFileInfo::exists(socketPath());
    };
    return eventually(serving, 30000) ? window : nullptr;
}

QString TestLaunch::makeFile(const QString &name, const QByteArray &content) {
    const QString path = m_files->path() + u'/' + name;
    if (!writeFile(path, content))
        return {};
    return canonical(path);
}

void TestLaunch::handsToRunningWindow_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("input");      // a file in the files' folder as stdin
    QTest::addColumn<QStringList>("listed"); // what the window lists, in order
    QTest::addColumn<int>("listStatus");     // of the first entry, -1: any
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // a pattern stderr must match, empty: nothing said

    QTest::newRow("a file") << QList<QByteArray>{"a.txt"} << QString() << QStringList{u"a.txt"_s}
                            << -1 << 0 << QString();
    QTest::newRow("two files, one missing")
        << QList<QByteArray>{"a.txt", "gone.txt", "b.txt"} << QString()
        << QStringList{u"a.txt"_s, u"b.txt"_s} << -1 << 1 << u"^kelvr8: gone.txt: [^\n]*\n$"_s;
    QTest::newRow("a checksum list")
        << QList<QByteArray>{"--check", "a.md5sum"} << QString() << QStringList{u"a.txt"_s}
        << int(StatusMatch) << 0 << QString();
    // Lists of the digests whose engines the launch does not load: it reads
    // them all the same.
    QTest::newRow("a SHA-256 list")
        << QList<QByteArray>{"--check", "SHA256SUMS"} << QString() << QStringList{u"a.txt"_s}
        << int(StatusMatch) << 0 << QString();
    QTest::newRow("a tagged BLAKE2b list")
        << QList<QByteArray>{"--check", "tagged.txt"} << QString() << QStringList{u"a.txt"_s}
        << int(StatusMatch) << 0 << QString();
    // A name that means this launch's own file travels as the file's real
    // name, which the window can open.
    QTest::newRow("standard input") << QList<QByteArray>{"/dev/stdin"} << u"b.txt"_s
                                    << QStringList{u"b.txt"_s} << -1 << 0 << QString();
    QTest::newRow("a list read from standard input")
        << QList<QByteArray>{"--check", "/dev/stdin"} << u"a.md5sum"_s << QStringList{u"a.txt"_s}
        << int(StatusMatch) << 0 << QString();
}

// From a shell without a display (ssh, a cron job) the installed command
// hands its arguments to the running window.
void TestLaunch::handsToRunningWindow() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, input);
    QFETCH(QStringList, listed);
    QFETCH(int, listStatus);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    QVERIFY(!makeFile(u"a.txt"_s, "alpha").isEmpty());
    QVERIFY(!makeFile(u"b.txt"_s, "beta").isEmpty());
    QVERIFY(!makeFile(u"a.md5sum"_s, md5sumOfBytes("alpha").toLatin1() + "  a.txt\n").isEmpty());
    QVERIFY(!makeFile(u"SHA256SUMS"_s,
                      QCryptographicHash::hash("alpha", QCryptographicHash::Sha256).toHex() +
                          "  a.txt\n")
                 .isEmpty());
    QVERIFY(
        !makeFile(u"tagged.txt"_s,
                  "BLAKE2b (a.txt) = " +
                      QCryptographicHash::hash("alpha", QCryptographicHash::Blake2b_512).toHex() +
                      '\n')
             .isEmpty());
    QProcess *window = startWindow();
    QVERIFY(window);

    QProcessEnvironment noDisplay = environment();
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        noDisplay.remove(name);
    QProcess *sender =
        launch(arguments, noDisplay, input.isEmpty() ? QString() : m_files->path() + u'/' + input);
    QVERIFY(sender->waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(sender->readAllStandardError());
    QVERIFY2(sender->exitStatus() == QProcess::NormalExit, qPrintable(stdErr));
    QVERIFY2(sender->exitCode() == exitCode, qPrintable(stdErr));
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(QRegularExpression(err).match(stdErr).hasMatch(), qPrintable(stdErr));

    QList<QByteArray> expected;
    for (const QString &name : std::as_const(listed))
        expected << QFile::encodeName(canonical(m_files->path() + u'/' + name));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), expected, 10000);
    if (listStatus >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(state().entries.first().status, listStatus, 30000);
    QCOMPARE(window->state(), QProcess::Running);
}

// What makes a later launch quick: it maps no library of the window.
void TestLaunch::laterLaunchLoadsNoWindowLibraries() {
    const QString a = makeFile(u"a.txt"_s, "alpha");
    QProcess *window = startWindow();
    QVERIFY(window);
    QProcessEnvironment traced = environment();
    const QString reportPrefix = m_runtime->path() + u"/loader"_s;
    traced.insert(u"LD_DEBUG"_s, u"files"_s);
    traced.insert(u"LD_DEBUG_OUTPUT"_s, reportPrefix);
    QProcess *sender = launch({"a.txt"}, traced);
    QVERIFY(sender->waitForFinished(60000));
    QCOMPARE(sender->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QList<QByteArray>{QFile::encodeName(a)}, 10000);

    const QStringList libraries = loadedLibraries(reportPrefix);
    if (libraries.isEmpty())
        QSKIP("the dynamic loader writes no LD_DEBUG report here");
    // The report is the loader's own: the C library is in it.
    QVERIFY2(!libraries.filter(u"libc.so"_s).isEmpty(), qPrintable(libraries.join(u' ')));
    // No Qt at all, nor the hashing engines' libraries: the launch hashes
    // nothing.
    for (const QString &windowLibrary :
         {u"libQt6"_s, u"libicu"_s, u"libxcb"_s, u"libGL"_s, u"libcrypto"_s, u"libxxhash"_s})
        QVERIFY2(libraries.filter(windowLibrary).isEmpty(), qPrintable(libraries.join(u' ')));
}

// The command as built and installed links no Qt library: only the launch
// on Qt Core, which it starts for the rare rest, does.
void TestLaunch::commandLinksNoQt() {
    QProcess ldd;
    ldd.start(u"ldd"_s, {m_command});
    if (!ldd.waitForStarted(30000))
        QSKIP("no ldd here");
    QVERIFY(ldd.waitForFinished(30000));
    const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(linked.contains(u"libc.so"_s), qPrintable(linked));
    QVERIFY2(!linked.contains(u"libQt6"_s), qPrintable(linked));
}

// A name reaches the window as the very bytes it was typed in: not UTF-8,
// with spaces and a newline. A listener of the test's own takes the frames
// in the window's place, held lock and all, and answers each one.
void TestLaunch::namesTravelAsBytes() {
    const QByteArray folder = QFile::encodeName(canonical(m_files->path()));
    const QList<QByteArray> names{"caf\xe9 \xff.txt", "two words\nand a line.txt",
                                  "./sub//plain.txt"};
    QVERIFY(QDir(m_files->path()).mkdir(u"sub"_s));
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    const QByteArray privateFolder = QFile::encodeName(m_runtime->path()) + "/kelvr8";
    QVERIFY(::mkdir(privateFolder.constData(), 0700) == 0);
    const QByteArray lockPath = privateFolder + "/kelvr8sum.lock";
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath());
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 16) == 0);

    QProcess *sender = launch(names, environment());
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(peer >= 0);
    timeval patience{30, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    QList<QByteArray> received;
    QByteArray buffer;
    while (received.size() < names.size()) {
        const HandoffDecoded decoded = decodeHandoffFrame(buffer);
        QVERIFY2(decoded.status != HandoffStatus::Malformed, qPrintable(decoded.error));
        if (decoded.status == HandoffStatus::Frame) {
            QCOMPARE(decoded.kind, HandoffKind::File);
            received << decoded.path;
            buffer.remove(0, decoded.used);
            QCOMPARE(::write(peer, encodeHandoffReply().constData(), HandoffReplySize),
                     ssize_t(HandoffReplySize));
            continue;
        }
        char bytes[4096];
        const ssize_t got = ::recv(peer, bytes, sizeof bytes, 0);
        QVERIFY(got > 0);
        buffer.append(bytes, got);
    }
    QVERIFY(sender->waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(sender->readAllStandardError());
    QVERIFY2(sender->exitCode() == 0 && stdErr.isEmpty(), qPrintable(stdErr));
    QCOMPARE(received,
             (QList<QByteArray>{folder + "/caf\xe9 \xff.txt", folder + "/two words\nand a line.txt",
                                folder + "/sub/plain.txt"}));
    ::close(peer);
    ::close(listener);
    ::close(lock);
}

// A socket whose listener is another user's gets no frame: the launch says
// so and hands nothing over. Needs root, to listen as one user in the
// private folder of another.
void TestLaunch::refusesListenerOfAnotherUser() {
    if (::geteuid() != 0)
        QSKIP("needs root to run the launch as another user");
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        QSKIP("no user nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The install, the file and the runtime folder as that user reaches them.
    QVERIFY(QFile::setPermissions(m_installed.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadOther |
                                                          QFile::ExeOther));
    QTemporaryDir files;
    QVERIFY(files.isValid());
    QVERIFY(::chmod(QFile::encodeName(files.path()).constData(), 0755) == 0);
    QVERIFY(writeFile(files.path() + u"/a.txt"_s, "alpha"));
    QVERIFY(::chmod(QFile::encodeName(files.path() + u"/a.txt"_s).constData(), 0644) == 0);
    const QByteArray runtime = QFile::encodeName(files.path()) + "/run";
    const QByteArray folder = runtime + "/kelvr8";
    QVERIFY(::mkdir(runtime.constData(), 0700) == 0 && ::mkdir(folder.constData(), 0700) == 0);
    QVERIFY(::chown(runtime.constData(), uid, gid) == 0 &&
            ::chown(folder.constData(), uid, gid) == 0);
    // The lock held, by a process of that user in the eyes of the launch.
    const QByteArray lockPath = folder + "/kelvr8sum.lock";
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QVERIFY(::fchown(lock, uid, gid) == 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The listener is root's.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = folder + "/kelvr8sum.sock";
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 16) == 0);
    // Open to everyone: the folder is what keeps others out.
    QVERIFY(::chmod(socketName.constData(), 0777) == 0);

    QProcessEnvironment asNobody = environment();
    asNobody.insert(u"XDG_RUNTIME_DIR"_s, QFile::decodeName(runtime));
    asNobody.insert(u"HOME"_s, files.path());
    QProcess sender;
    sender.setProcessEnvironment(asNobody);
    sender.setWorkingDirectory(files.path());
    sender.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(125);
    });
    sender.start(m_command, {u"a.txt"_s});
    QVERIFY(sender.waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(sender.readAllStandardError());
    QVERIFY2(sender.exitCode() == 1, qPrintable(stdErr));
    QVERIFY2(stdErr.startsWith(u"kelvr8: "_s) && stdErr.contains(u"\n  a.txt\n"_s),
             qPrintable(stdErr));
    // It connected, and sent nothing.
    int connections = 0;
    for (int peer; (peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ++connections;
        char byte = 0;
        QCOMPARE(::recv(peer, &byte, 1, MSG_DONTWAIT), ssize_t(0));
        ::close(peer);
    }
    QVERIFY(connections >= 1);
    ::close(listener);
    ::close(lock);
}

// A socket left behind by a window that crashed: the lock is free, so the
// launch becomes the window, which listens in its place.
void TestLaunch::staleSocketGivesWayToWindow() {
    const QString a = makeFile(u"a.txt"_s, "alpha");
    QVERIFY(QDir(m_runtime->path()).mkdir(u"kelvr8"_s));
    QVERIFY(QFile::setPermissions(m_runtime->path() + u"/kelvr8"_s,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath());
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    QVERIFY(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    ::close(stale);

    QProcess *first = launch({"a.txt"}, environment());
    const auto serving = [&] {
        return state().pid == first->processId() && QFileInfo::exists(socketPath());
    };
    QVERIFY(eventually(serving, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QList<QByteArray>{"a.txt"}, 10000);
    QProcess *second = launch({"a.txt"}, environment());
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), (QList<QByteArray>{"a.txt", QFile::encodeName(a)}),
                              10000);
}

// The lock is held but nobody listens yet (a window starting, or ending):
// the launch keeps trying, and when the holder goes, it becomes the window
// with its files.
void TestLaunch::holderEndingLetsLaunchBecomeWindow() {
    QVERIFY(!makeFile(u"a.txt"_s, "alpha").isEmpty());
    QVERIFY(QDir(m_runtime->path()).mkdir(u"kelvr8"_s));
    QVERIFY(QFile::setPermissions(m_runtime->path() + u"/kelvr8"_s,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray lockPath = QFile::encodeName(m_runtime->path() + u"/kelvr8/kelvr8sum.lock"_s);
    const int holder = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    QProcess *sender = launch({"a.txt"}, environment());
    QTest::qWait(1000);
    QCOMPARE(sender->state(), QProcess::Running);
    ::close(holder);
    const auto serving = [&] {
        return state().pid == sender->processId() && QFileInfo::exists(socketPath());
    };
    QVERIFY(eventually(serving, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QList<QByteArray>{"a.txt"}, 10000);
}

// Two launches at once with no window, as a file manager starts one per
// file: one becomes the window, the other hands its file to it.
void TestLaunch::twoFirstLaunchesMakeOneWindow() {
    QVERIFY(!makeFile(u"a.txt"_s, "alpha").isEmpty());
    QVERIFY(!makeFile(u"b.txt"_s, "beta").isEmpty());
    QProcess *one = launch({"a.txt"}, environment());
    QProcess *other = launch({"b.txt"}, environment());
    QVERIFY(eventually([&] { return state().paths().size() == 2; }, 30000));
    const qint64 window = state().pid;
    QVERIFY(window == one->processId() || window == other->processId());
    QProcess *sender = window == one->processId() ? other : one;
    // It may have ended while the window was awaited.
    QVERIFY(sender->state() == QProcess::NotRunning || sender->waitForFinished(60000));
    QCOMPARE(sender->exitCode(), 0);
    QList<QByteArray> names;
    for (const QByteArray &path : state().paths())
        names << path.mid(path.lastIndexOf('/') + 1);
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (QList<QByteArray>{"a.txt", "b.txt"}));
    QCOMPARE((window == one->processId() ? one : other)->state(), QProcess::Running);
}

// With no window running, the command becomes the window program: the same
// process (its id is the window's), whose lock was never let go, and what
// the launch had to say is said once.
void TestLaunch::firstLaunchBecomesWindow() {
    QVERIFY(!makeFile(u"a.txt"_s, "alpha").isEmpty());
    const QString b = makeFile(u"b.txt"_s, "beta");
    QProcess *first = launch({"a.txt", "gone.txt"}, environment());
    const auto serving = [&] {
        return state().pid == first->processId() && QFileInfo::exists(socketPath());
    };
    QVERIFY(eventually(serving, 30000));
    // The first instance lists its own arguments as they were typed.
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), QList<QByteArray>{"a.txt"}, 10000);

    // The window holds the lock; the descriptor is its own, not one that
    // what it starts would inherit.
    const QString lockPath = m_runtime->path() + u"/kelvr8/kelvr8sum.lock"_s;
    const int probe = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(probe >= 0);
    QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), -1);
    ::close(probe);
    const QDir descriptors(u"/proc/%1/fd"_s.arg(first->processId()));
    int lockDescriptor = -1;
    for (const QString &fd :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(),
                                          target, sizeof target);
        if (length > 0 && QByteArray(target, length) == QFile::encodeName(canonical(lockPath)))
            lockDescriptor = fd.toInt();
    }
    QVERIFY(lockDescriptor >= 0);
    const QByteArray fdInfo =
        readFile(u"/proc/%1/fdinfo/%2"_s.arg(first->processId()).arg(lockDescriptor));
    const QRegularExpressionMatch flags =
        QRegularExpression(u"flags:\\s*([0-7]+)"_s).match(QString::fromLatin1(fdInfo));
    QVERIFY2(flags.hasMatch(), fdInfo.constData());
    QVERIFY2((flags.captured(1).toUInt(nullptr, 8) & O_CLOEXEC) != 0, fdInfo.constData());

    // A later launch reaches it.
    QProcess *second = launch({"b.txt"}, environment());
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(state().paths(), (QList<QByteArray>{"a.txt", QFile::encodeName(b)}),
                              10000);

    first->terminate();
    QVERIFY(first->waitForFinished(30000));
    const QString stdErr = QString::fromLocal8Bit(first->readAllStandardError());
    QCOMPARE(stdErr.count(u"gone.txt"_s), 1);
    QCOMPARE(first->exitCode(), 128 + SIGTERM);
}

// The question about many files needs the window's libraries: the command
// starts the window program, which asks, then hands over to the running
// window and ends with the hand-off's status.
void TestLaunch::questionAskedByWindowProgram() {
    QVERIFY(QDir(m_files->path()).mkdir(u"many"_s));
    for (int i = 0; i <= 1000; ++i)
        QVERIFY(writeFile(m_files->path() + u"/many/f%1"_s.arg(i), QByteArray::number(i)));
    QProcess *window = startWindow();
    QVERIFY(window);
    QProcessEnvironment asking = environment();
    asking.insert(u"KELVR8_TEST_CONFIRM"_s, u"yes"_s);
    QProcess *sender = launch({"--recursive", "many"}, asking);
    QVERIFY(sender->waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(sender->readAllStandardError());
    QVERIFY2(sender->exitCode() == 0, qPrintable(stdErr));
    QCOMPARE(stdErr.count(u"asked: "_s), 1);
    QTRY_COMPARE_WITH_TIMEOUT(state().paths().size(), 1001, 30000);
    QCOMPARE(window->state(), QProcess::Running);
}

// An install without the window program: the command says what it could not
// start and ends with 1, instead of handing over to nobody.
void TestLaunch::missingWindowProgramSaid() {
    QTemporaryDir alone;
    QVERIFY(alone.isValid());
    QVERIFY(QDir(alone.path()).mkdir(u"bin"_s));
    const QString command = alone.filePath(u"bin/kelvr8"_s);
    QVERIFY(QFile::copy(QStringLiteral(KELVR8_EXE), command));
    QVERIFY(!makeFile(u"a.txt"_s, "alpha").isEmpty());
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(m_files->path());
    process.start(command, {u"a.txt"_s});
    QVERIFY(process.waitForFinished(60000));
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(stdErr));
    QVERIFY2(stdErr.startsWith(u"kelvr8: "_s) && stdErr.contains(u"kelvr8-window"_s),
             qPrintable(stdErr));
    // The lock went with the launch: the next one may start a window.
    const int probe =
        ::open(QFile::encodeName(m_runtime->path() + u"/kelvr8/kelvr8sum.lock"_s).constData(),
               O_RDONLY | O_CLOEXEC);
    QVERIFY(probe >= 0);
    QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
}

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"

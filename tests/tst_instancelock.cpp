/*
 * Checks, within the test process and by launching the real program, that one holder at a time
 * gets the lock under a runtime folder, and that an unusable folder leads to running without a
 * lock rather than to an error. Each test gets a fresh runtime folder, which launched programs
 * receive through XDG_RUNTIME_DIR, so nothing touches the user's own session. Who holds the lock
 * is read from /proc/locks and compared with process ids, since trying the lock would disturb what
 * is being tested. Launched processes stay owned by the fixture, which kills them before the
 * folder is removed.
 */
#include "instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// The process holding a flock on `path`, read from /proc/locks so that
// looking never takes the lock itself; 0 when nobody holds it.
qint64 lockHolder(const QString &path) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        return 0;
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // /proc/locks writes the device numbers in hexadecimal with at least two digits and the inode
    // in decimal, so major 8, minor 1, inode 1234 must become "08:01:1234" to match.
    const QByteArray id = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(info.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // Collapsing runs of spaces keeps the field positions fixed. A waiter has "->" in field 1
        // where a holder has "FLOCK", so it is skipped, and the size check covers the empty last
        // line.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> 0 EOF"; waiters show "->".
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == id)
            return fields[4].toLongLong();
    }
    return 0;
}

int modeOf(const QString &path) {
    struct stat info {};
    // lstat looks at a link itself, not at what it points to. The -1 on failure cannot be mistaken
    // for a mode, as modes are never negative.
    if (::lstat(native(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// A lock held by this test process, as another program holding it would.
class HeldLock {
public:
    // A flock belongs to the open file, not to the process, so this one also conflicts with
    // another open made in the same process. O_CLOEXEC keeps launched programs from inheriting the
    // descriptor and with it the lock. If the open or the lock fails, m_fd ends as -1 and isHeld()
    // tells the test.
    explicit HeldLock(const QString &path)
        : m_fd(::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldLock() {
        // Closing the descriptor drops the lock; the file stays on disk.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so rows
    // share no folder and no process.
    void init();
    void cleanup();

    void lockInProcess();
    void unusableFolderRunsUnlocked();
    void folderMode_data();
    void folderMode();

    void firstInstanceHoldsLock();
    void secondInstanceEnds_data();
    void secondInstanceEnds();
    void killedHolderLeavesNoStaleLock();
    void refusedFolderRunsAsFirst_data();
    void refusedFolderRunsAsFirst();
    void wideFolderOfOwnIsTightened();

private:
    QProcess *launch(const QStringList &arguments = {},
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    QString folder() const { return m_runtime->path() + u"/kelvr8"_s; }
    QString lockFile() const { return folder() + u"/kelvr8sum.lock"_s; }

    std::unique_ptr<QTemporaryDir> m_runtime;
    // Held by pointer, so that what launch() returned stays valid when the vector grows.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestInstanceLock::init() {
    // Each test gets its own runtime folder: tests may run side by side.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QCOMPARE(modeOf(m_runtime->path()), 0700);
}

void TestInstanceLock::cleanup() {
    // This also runs after a failed check, so a program still running from a broken test is ended
    // here, before its runtime folder goes.
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
    m_processes.clear();
    if (m_runtime) {
        // Give back folders handed to another user so that they can be removed.
        QProcess::execute(u"chown"_s, {u"-R"_s, QString::number(::geteuid()), m_runtime->path()});
        m_runtime.reset();
    }
}

QProcess *TestInstanceLock::launch(const QStringList &arguments,
                                   QProcess::ProcessChannelMode channels) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process->setProcessEnvironment(environment);
    // With the default the program's errors appear in the test's own output; a test that wants to
    // read them has to ask for SeparateChannels.
    process->setProcessChannelMode(channels);
    // KELVR8_EXE has to be defined by the build as a string literal, since QStringLiteral works on
    // nothing else.
    process->start(QStringLiteral(KELVR8_EXE), arguments);
    // Waits for the start because callers use processId() at once.
    process->waitForStarted(30000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

void TestInstanceLock::lockInProcess() {
    const QString base = m_runtime->path();
    auto first = std::make_unique<InstanceLock>();
    QVERIFY(first->tryAcquire(base));
    QVERIFY(first->isHeld());
    QCOMPARE(first->folder(), folder());
    QCOMPARE(lockHolder(lockFile()), qint64(::getpid()));

    // The second finds it held, and still learns the folder to reach the first.
    InstanceLock second;
    QVERIFY(!second.tryAcquire(base));
    QVERIFY(!second.isHeld());
    QCOMPARE(second.folder(), folder());

    // Destroying the holder frees the lock but leaves the file, and the third attempt shows that a
    // leftover file alone blocks nobody.
    first.reset();
    QCOMPARE(lockHolder(lockFile()), 0);
    QVERIFY(QFileInfo(lockFile()).isFile());
    InstanceLock third;
    QVERIFY(third.tryAcquire(base));
    QVERIFY(third.isHeld());
}

void TestInstanceLock::unusableFolderRunsUnlocked() {
    InstanceLock noRuntime;
    // A true result means "go on as the first instance", not "the lock is held": without a usable
    // folder it is true while isHeld() is false and folder() is empty.
    QVERIFY(noRuntime.tryAcquire(QString()));
    QVERIFY(!noRuntime.isHeld());
    QVERIFY(noRuntime.folder().isEmpty());

    const QString elsewhere = m_runtime->path() + u"/elsewhere"_s;
    QCOMPARE(::mkdir(native(elsewhere).constData(), 0700), 0);
    QVERIFY(QFile::link(elsewhere, folder()));
    InstanceLock linked;
    QVERIFY(linked.tryAcquire(m_runtime->path()));
    QVERIFY(!linked.isHeld());
    QVERIFY(linked.folder().isEmpty());
    // Nothing may be created behind the link either.
    QVERIFY(!QFileInfo::exists(elsewhere + u"/kelvr8sum.lock"_s));
}

void TestInstanceLock::folderMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("modeAfter");
    // Part of the expected reason; empty in the rows where the folder is taken.
    QTest::addColumn<QString>("why");
    // Only the user can write: others lose what they may read or enter.
    QTest::newRow("0755") << 0755 << true << 0700 << QString();
    QTest::newRow("0750") << 0750 << true << 0700 << QString();
    QTest::newRow("0711") << 0711 << true << 0700 << QString();
    // The owner's missing write bit is given back here, and the sticky bit of the next row is
    // cleared: both end at 0700.
    QTest::newRow("0500") << 0500 << true << 0700 << QString();
    QTest::newRow("sticky 01755") << 01755 << true << 0700 << QString();
    QTest::newRow("0700") << 0700 << true << 0700 << QString();
    // Someone else may already have put a lock or a socket there.
    QTest::newRow("0770") << 0770 << false << 0770 << u"others can write into it (mode 0770)"_s;
    // One write bit outside the owner is enough to refuse: 0720 has the group's 020, 0702 the
    // others' 002. A refused folder also keeps its mode.
    QTest::newRow("0720") << 0720 << false << 0720 << u"others can write into it (mode 0720)"_s;
    QTest::newRow("0702") << 0702 << false << 0702 << u"others can write into it (mode 0702)"_s;
    QTest::newRow("01777") << 01777 << false << 01777 << u"others can write into it (mode 01777)"_s;
}

void TestInstanceLock::folderMode() {
    QFETCH(int, mode);
    QFETCH(bool, taken);
    QFETCH(int, modeAfter);
    QFETCH(QString, why);
    QCOMPARE(::mkdir(native(folder()).constData(), 0700), 0);
    // chmod sets the mode exactly, whereas one given to mkdir passes through the umask: with 022,
    // 0770 would become 0750 and test another case.
    QCOMPARE(::chmod(native(folder()).constData(), mode_t(mode)), 0);

    // Has to be set up before tryAcquire() warns; the test fails if the warning never comes. The
    // text is escaped because its parentheses would otherwise form a regular expression group.
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(why)));
    InstanceLock lock;
    QVERIFY(lock.tryAcquire(m_runtime->path()));
    QCOMPARE(lock.isHeld(), taken);
    QCOMPARE(modeOf(folder()), modeAfter);
    QCOMPARE(lock.folder(), taken ? folder() : QString());
    // An empty `why` is contained in any text, so for taken folders it is the next check that
    // demands an empty reason.
    QCOMPARE(lock.whyAlone().contains(why), true);
    QCOMPARE(lock.whyAlone().isEmpty(), taken);
    if (taken) {
        QCOMPARE(lockHolder(lockFile()), qint64(::getpid()));
    } else {
        QVERIFY(!QFileInfo::exists(lockFile()));
    }
}

void TestInstanceLock::firstInstanceHoldsLock() {
    QProcess *first = launch();
    // The program takes the lock some time after its start, so this polls until the holder is the
    // launched process.
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lockFile()), first->processId(), 30000);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(modeOf(folder()), 0700);
    QVERIFY(QFileInfo(folder()).isDir());
    QCOMPARE(modeOf(lockFile()), 0600);
    QVERIFY(QFileInfo(lockFile()).isFile());
}

void TestInstanceLock::secondInstanceEnds_data() {
    QTest::addColumn<bool>("holderIsKelvr8");
    QTest::addColumn<bool>("withFile");
    QTest::newRow("held by kelvr8") << true << false;
    QTest::newRow("held by kelvr8, a file given") << true << true;
    QTest::newRow("held by another program") << false << false;
}

void TestInstanceLock::secondInstanceEnds() {
    QFETCH(bool, holderIsKelvr8);
    QFETCH(bool, withFile);

    std::unique_ptr<HeldLock> held;
    qint64 holder = 0;
    if (holderIsKelvr8) {
        holder = launch()->processId();
        // The second launch must wait for this: started earlier, it could win the lock itself.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lockFile()), holder, 30000);
    } else {
        QVERIFY(QDir().mkdir(folder()));
        // Sets 0700 whatever the umask made of the new folder. If the group could write into it,
        // the program would refuse the folder and run on instead of ending.
        QVERIFY(QFile::setPermissions(folder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        held = std::make_unique<HeldLock>(lockFile());
        QVERIFY(held->isHeld());
        holder = ::getpid();
    }

    QStringList arguments;
    // The test's own executable serves as a file that surely exists.
    if (withFile)
        arguments << QCoreApplication::applicationFilePath();
    QProcess *second = launch(arguments);
    QVERIFY(second->waitForFinished(30000));
    // The exit code only means something after a normal exit, so this comes before it.
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // The second launch neither took over the lock nor made the holder lose it.
    QCOMPARE(lockHolder(lockFile()), holder);
}

void TestInstanceLock::killedHolderLeavesNoStaleLock() {
    QProcess *first = launch();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lockFile()), first->processId(), 30000);
    first->kill(); // SIGKILL: no chance to clean anything up
    QVERIFY(first->waitForFinished(30000));
    // The kernel dropped the lock with the process, but the file is still there for the next
    // launch to find.
    QVERIFY(QFileInfo(lockFile()).isFile());

    QProcess *next = launch();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lockFile()), next->processId(), 30000);
    QCOMPARE(next->state(), QProcess::Running);

    // The lock taken over after the kill turns away a further launch like any other.
    QProcess *third = launch();
    QVERIFY(third->waitForFinished(30000));
    QCOMPARE(third->exitCode(), 0);
}

void TestInstanceLock::refusedFolderRunsAsFirst_data() {
    // Selects the branch in refusedFolderRunsAsFirst(), so the strings must match there exactly.
    QTest::addColumn<QString>("setup");
    QTest::newRow("folder is a symbolic link") << u"folder link"_s;
    QTest::newRow("folder writable by the group") << u"folder mode"_s;
    QTest::newRow("folder of another user") << u"folder owner"_s;
    QTest::newRow("folder is a file") << u"folder file"_s;
    QTest::newRow("lock file links to a held lock") << u"lock link"_s;
    QTest::newRow("lock file is a dangling link") << u"lock dangling"_s;
}

// Each case puts a held lock where a careless program would find it: if it
// were used, the launch would take itself for a second instance and end.
void TestInstanceLock::refusedFolderRunsAsFirst() {
    QFETCH(QString, setup);
    // A folder that would pass every check but being reached through a link.
    const QString elsewhere = m_runtime->path() + u"/elsewhere"_s;
    QCOMPARE(::mkdir(native(elsewhere).constData(), 0700), 0);
    const QString target = elsewhere + u"/kelvr8sum.lock"_s;
    const QByteArray folderPath = native(folder());
    std::unique_ptr<HeldLock> held;
    // Where the held lock is looked up at the end; the two cases that link to a held lock move it
    // to the link's target.
    QString heldPath = lockFile();
    // Stays -1 in the cases where the folder's mode is not checked.
    int expectedMode = -1;

    if (setup == u"folder link"_s) {
        heldPath = target;
        held = std::make_unique<HeldLock>(target);
        QVERIFY(QFile::link(elsewhere, folder()));
    } else if (setup == u"folder mode"_s) {
        QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
        QCOMPARE(::chmod(folderPath.constData(), 0770), 0);
        held = std::make_unique<HeldLock>(lockFile());
        expectedMode = 0770;
    } else if (setup == u"folder owner"_s) {
        if (::geteuid() != 0)
            QSKIP("needs root to hand a folder to another user");
        QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
        held = std::make_unique<HeldLock>(lockFile());
        // The mode stays 0700, so the owner is the only thing wrong with the folder. The lock was
        // taken before and is unaffected by the change.
        QCOMPARE(::chown(folderPath.constData(), 65534, 65534), 0);
        expectedMode = 0700;
    } else if (setup == u"folder file"_s) {
        QFile file(folder());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    } else if (setup == u"lock link"_s) {
        QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
        heldPath = target;
        held = std::make_unique<HeldLock>(target);
        QVERIFY(QFile::link(target, lockFile()));
    } else if (setup == u"lock dangling"_s) {
        QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
        QVERIFY(QFile::link(target, lockFile()));
    }
    // Null in the "folder file" and "lock dangling" cases, which have no lock to hold.
    if (held)
        QVERIFY(held->isHeld());

    QProcess *launched = launch({}, QProcess::SeparateChannels);
    // It keeps running as the first instance, without the lock it refused,
    // and says why.
    QVERIFY(!launched->waitForFinished(2000));
    // waitForFinished() also returns false for a process that had already ended, so the state has
    // to be checked as well.
    QCOMPARE(launched->state(), QProcess::Running);
    // The macro evaluates its expression again at each poll and each read empties the buffer.
    // Collecting the pieces finds the message even if it arrives as "runs al" and "one".
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += launched->readAllStandardError()).contains("runs alone"),
                             10000);
    if (held)
        QCOMPARE(lockHolder(heldPath), qint64(::getpid()));
    // Opening the lock file through the link with permission to create would have made the target.
    if (setup == u"lock dangling"_s)
        QVERIFY(!QFileInfo::exists(target));
    if (setup == u"folder file"_s)
        QVERIFY(QFileInfo(folder()).isFile());
    if (expectedMode >= 0)
        QCOMPARE(modeOf(folder()), expectedMode);
}

// A folder of the user's own with a wide mode, as an older program or a
// umask may leave it: the rule still holds for launches of the real program.
void TestInstanceLock::wideFolderOfOwnIsTightened() {
    QCOMPARE(::mkdir(native(folder()).constData(), 0755), 0);
    // Under a umask such as 077 mkdir alone would give 0700, leaving nothing to tighten.
    QCOMPARE(::chmod(native(folder()).constData(), 0755), 0);
    QProcess *first = launch({}, QProcess::SeparateChannels);
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lockFile()), first->processId(), 30000);
    QCOMPARE(modeOf(folder()), 0700);

    QProcess *second = launch();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    // Read only now, so that it covers everything the first instance wrote up to the end of the
    // second.
    QVERIFY(!first->readAllStandardError().contains("runs alone"));
}

// Gives the test a QCoreApplication without a GUI, so it needs no display of its own.
QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"

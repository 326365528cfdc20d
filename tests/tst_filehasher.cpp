#include "hashing/blake3threads.h"
#include "hashing/filehasher.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(DigestKind)

namespace {

constexpr qint64 Block = FileHasher::DefaultBlockSize;

// Set in a child process of this test: hash the named file and print the run
// result text. Lets one case run under another user id.
constexpr char HelperVariable[] = "KELVR8_FILEHASHER_HELPER";

QByteArray patterned(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

bool appendFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

QString md5sumOutput(const QString &program, const QStringList &arguments,
                     const QString &inputFile = {}) {
    QProcess process;
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    process.start(program, arguments);
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().left(32));
}

QString md5sumOfPrefix(const QString &path, qint64 count) {
    return md5sumOutput(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("head -c %1 \"$1\" | md5sum").arg(count),
                         QStringLiteral("sh"), path});
}

const DigestKind Crc32Kind = DigestKind::of(DigestAlgorithm::Crc32);

// The tool's digest of a file in lower-case hex: md5sum for MD5, rhash for
// CRC32 (what cksfv writes too); empty when it fails.
QString toolDigestOf(const DigestKind &kind, const QString &path) {
    if (kind == Md5Kind)
        return md5sumOf(path);
    QProcess process;
    process.start(QStringLiteral("rhash"),
                  {QStringLiteral("--crc32"), QStringLiteral("--printf=%c"), path});
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().trimmed().toLower());
}

// Skips a CRC32 case where rhash is missing.
bool toolMissingFor(const DigestKind &kind) {
    return kind != Md5Kind && QStandardPaths::findExecutable(QStringLiteral("rhash")).isEmpty();
}

QString strerrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString cannotOpen(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + reason;
}

// Passes reads through to the system and lets a test act around a chosen
// read: fail it with an errno, or run an action after it (cancel, change the
// file). Reads are counted from 1.
class ScriptedReader final : public BlockReader {
public:
    int calls = 0;
    int failAt = 0;
    int failError = 0;
    std::function<void(int call)> afterRead;

    ssize_t read(int fd, void *buffer, std::size_t count) override {
        ++calls;
        if (calls == failAt) {
            errno = failError;
            return -1;
        }
        const ssize_t n = ::read(fd, buffer, count);
        const int saved = errno;
        if (afterRead)
            afterRead(calls);
        errno = saved;
        return n;
    }
};

// What a run showed its caller.
struct Observed {
    int beginCalls = 0;
    qint64 beginSize = -1;
    int readsBeforeBegin = -1;
    std::atomic<qint64> bytesRead{-1};
    std::atomic_bool cancel{false};
};

FileHashControl controlFor(Observed &observed, const ScriptedReader &reader) {
    FileHashControl control;
    control.cancel = &observed.cancel;
    control.bytesRead = &observed.bytesRead;
    control.begin = [&observed, &reader](qint64 size) {
        ++observed.beginCalls;
        observed.beginSize = size;
        observed.readsBeforeBegin = reader.calls;
    };
    return control;
}

bool isTsanBuild() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

class TestFileHasher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void digest_data();
    void digest();
    void changingFile_data();
    void changingFile();
    void procFile_data();
    void procFile();
    void reusedAfterCancelAndFailure();

    void openFailure_data();
    void openFailure();
    void unreadableFile();

    void cancel_data();
    void cancel();
    void cancelFromAnotherThread();

    void readError_data();
    void readError();
    void interruptedReadsAreRetried();
    void exceptionInBeginEndsRun();

    void sparseFileOver4GiB();

    void blake3AcrossThreads_data();
    void blake3AcrossThreads();
    void blake3SplitByTheFileHasher();
    void blake3AcrossThreadsCancel();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestFileHasher::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(!md5sumOf(QStringLiteral("/dev/null")).isEmpty(), "md5sum is needed");
}

void TestFileHasher::digest_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<DigestKind>("kind");

    const QString plain = QStringLiteral("data.bin");
    QTest::newRow("empty") << plain << qint64(0) << Md5Kind;
    QTest::newRow("1 byte") << plain << qint64(1) << Md5Kind;
    QTest::newRow("4095") << plain << qint64(4095) << Md5Kind;
    QTest::newRow("4096") << plain << qint64(4096) << Md5Kind;
    QTest::newRow("4096 + 1") << plain << qint64(4097) << Md5Kind;
    QTest::newRow("4096 * 3") << plain << qint64(3 * 4096) << Md5Kind;
    QTest::newRow("4096 * 3 + 1000") << plain << qint64(3 * 4096 + 1000) << Md5Kind;
    QTest::newRow("block - 1") << plain << Block - 1 << Md5Kind;
    QTest::newRow("block") << plain << Block << Md5Kind;
    QTest::newRow("block + 1") << plain << Block + 1 << Md5Kind;
    QTest::newRow("block * 3") << plain << 3 * Block << Md5Kind;
    QTest::newRow("block * 3 + 4096 * 2 + 7") << plain << 3 * Block + 2 * 4096 + 7 << Md5Kind;
    QTest::newRow("non-ASCII name")
        << QStringLiteral("naïve файл ☃.bin") << qint64(5000) << Md5Kind;
    QTest::newRow("spaces and quotes")
        << QStringLiteral("a \"b\" 'c'.bin") << qint64(10) << Md5Kind;
    // CRC32 is faster than the kernel's copy out of the page cache: the same
    // reads and ends, against rhash, around the block's edges.
    QTest::newRow("CRC32 empty") << plain << qint64(0) << Crc32Kind;
    QTest::newRow("CRC32 4097") << plain << qint64(4097) << Crc32Kind;
    QTest::newRow("CRC32 block - 1") << plain << Block - 1 << Crc32Kind;
    QTest::newRow("CRC32 block") << plain << Block << Crc32Kind;
    QTest::newRow("CRC32 block + 1") << plain << Block + 1 << Crc32Kind;
    QTest::newRow("CRC32 block * 3 + 4096 * 2 + 7")
        << plain << 3 * Block + 2 * 4096 + 7 << Crc32Kind;
}

// One read per block; the end found by a short read that reaches the size
// taken at the open, else by a read of 0 bytes (an empty file, or one whose
// size is whole blocks), as md5sum finds it; begin before the first read.
void TestFileHasher::digest() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(DigestKind, kind);
    if (toolMissingFor(kind))
        QSKIP("rhash is not installed (scripts/install-deps.sh test)");
    const QString file = path(name);
    QVERIFY(writeFile(file, patterned(size)));
    const QString expected = toolDigestOf(kind, file);
    QCOMPARE(expected.size(), 2 * kind.bytes);

    ScriptedReader reader;
    Observed observed;
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), controlFor(observed, reader), kind);

    QVERIFY2(!result.failed(), qPrintable(result.message));
    QCOMPARE(result.hexText(), expected);
    QCOMPARE(result.runResultText(), expected);
    const int reads = size % Block != 0 ? int((size + Block - 1) / Block) : int(size / Block) + 1;
    QCOMPARE(reader.calls, reads);
    QCOMPARE(observed.bytesRead.load(), size);
    QCOMPARE(observed.beginCalls, 1);
    QCOMPARE(observed.beginSize, size);
    QCOMPARE(observed.readsBeforeBegin, 0);
}

void TestFileHasher::changingFile_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("truncateTo"); // -1: no truncation
    QTest::addColumn<qint64>("append");
    QTest::addColumn<qint64>("hashedBytes"); // -1: the whole file as it ends up
    QTest::addColumn<int>("reads");
    QTest::addColumn<DigestKind>("kind");

    // Ends at the read of 0 bytes, with the digest of what was there.
    QTest::newRow("shrinks") << 3 * Block << Block + 100 << qint64(0) << qint64(-1) << 3 << Md5Kind;
    // Total reaches the size taken at the start with a whole block: not the
    // end, the file is read on to its new end, as md5sum reads it.
    QTest::newRow("grows, end at the size")
        << 2 * Block << qint64(-1) << Block + 7 << qint64(-1) << 4 << Md5Kind;
    // Total passes the size without meeting it: read on to the new end.
    QTest::newRow("grows past the size")
        << Block + 5 << qint64(-1) << 2 * Block << qint64(-1) << 4 << Md5Kind;
    QTest::newRow("CRC32 shrinks")
        << 3 * Block << Block + 100 << qint64(0) << qint64(-1) << 3 << Crc32Kind;
    QTest::newRow("CRC32 grows, end at the size")
        << 2 * Block << qint64(-1) << Block + 7 << qint64(-1) << 4 << Crc32Kind;
}

void TestFileHasher::changingFile() {
    QFETCH(qint64, size);
    QFETCH(qint64, truncateTo);
    QFETCH(qint64, append);
    QFETCH(qint64, hashedBytes);
    QFETCH(int, reads);
    QFETCH(DigestKind, kind);
    if (toolMissingFor(kind))
        QSKIP("rhash is not installed (scripts/install-deps.sh test)");
    const QString file = path(QStringLiteral("changing.bin"));
    QVERIFY(writeFile(file, patterned(size)));

    ScriptedReader reader;
    bool changed = false;
    reader.afterRead = [&](int call) {
        if (call != 1)
            return;
        if (truncateTo >= 0)
            changed = ::truncate(QFile::encodeName(file).constData(), truncateTo) == 0;
        else
            changed = appendFile(file, patterned(append + 3).right(append));
    };
    Observed observed;
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), controlFor(observed, reader), kind);

    QVERIFY(changed);
    QVERIFY2(!result.failed(), qPrintable(result.message));
    const QString expected =
        hashedBytes < 0 ? toolDigestOf(kind, file) : md5sumOfPrefix(file, hashedBytes);
    QCOMPARE(expected.size(), 2 * kind.bytes);
    QCOMPARE(result.hexText(), expected);
    QCOMPARE(reader.calls, reads);
    QCOMPARE(observed.bytesRead.load(), hashedBytes < 0 ? QFileInfo(file).size() : hashedBytes);
}

void TestFileHasher::procFile_data() {
    QTest::addColumn<QString>("file");
    // Both report a size of 0 at the open and give a page or so a read.
    QTest::newRow("/proc/cpuinfo") << QStringLiteral("/proc/cpuinfo");
    QTest::newRow("/proc/kallsyms") << QStringLiteral("/proc/kallsyms");
}

// A file whose size at the open says nothing (0) is read to the read of 0
// bytes, as md5sum reads it: a short read mid-file is not its end.
void TestFileHasher::procFile() {
    QFETCH(QString, file);
    if (!QFileInfo(file).isReadable())
        QSKIP("not readable here");
    FileHasher hasher;
    FileHashResult result;
    QString ours;
    QString theirs;
    const bool steady = hashedBetweenSteadyReads(
        file,
        [&] {
            result = hasher.hash(QFile::encodeName(file));
            return result.runResultText();
        },
        ours, theirs);
    if (!steady)
        QSKIP("its bytes change from read to read here");
    QVERIFY2(!result.failed(), qPrintable(result.message));
    QCOMPARE(ours, theirs);
}

// A hasher keeps its buffer from run to run; nothing else may carry over.
void TestFileHasher::reusedAfterCancelAndFailure() {
    const QString first = path(QStringLiteral("first.bin"));
    const QString second = path(QStringLiteral("second.bin"));
    QVERIFY(writeFile(first, patterned(3 * Block + 11)));
    QVERIFY(writeFile(second, patterned(Block + 3).mid(3)));

    ScriptedReader reader;
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    std::atomic_bool cancel{false};
    FileHashControl control;
    control.cancel = &cancel;
    reader.afterRead = [&](int call) {
        if (call == 2)
            cancel = true;
    };
    QCOMPARE(hasher.hash(first.toUtf8(), control).message, QStringLiteral("User canceled"));

    cancel = false;
    reader.afterRead = nullptr;
    reader.calls = 0;
    reader.failAt = 2;
    reader.failError = EIO;
    QVERIFY(hasher.hash(first.toUtf8(), control).failed());

    reader.failAt = 0;
    const FileHashResult result = hasher.hash(second.toUtf8(), control);
    QVERIFY2(!result.failed(), qPrintable(result.message));
    QCOMPARE(result.hexText(), md5sumOf(second));
}

void TestFileHasher::openFailure_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QStringLiteral("missing") << strerrorText(ENOENT);
    QTest::newRow("missing folder on the way")
        << QStringLiteral("missing folder") << strerrorText(ENOENT);
    QTest::newRow("folder") << QStringLiteral("folder") << strerrorText(EISDIR);
    QTest::newRow("file used as a folder") << QStringLiteral("under file") << strerrorText(ENOTDIR);
    QTest::newRow("empty path") << QStringLiteral("empty") << strerrorText(ENOENT);
    QTest::newRow("zero byte inside the path")
        << QStringLiteral("zero byte") << strerrorText(ENOENT);
    const QString notRegular = QStringLiteral("Not a regular file");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << notRegular;
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << notRegular;
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << notRegular;
    QTest::newRow("socket") << QStringLiteral("socket") << strerrorText(ENXIO);
}

// None of these may block, read, call begin or touch the byte counter.
void TestFileHasher::openFailure() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QString target;
    if (kind == u"missing") {
        target = path(QStringLiteral("no such file"));
    } else if (kind == u"missing folder") {
        target = path(QStringLiteral("no such folder/file"));
    } else if (kind == u"folder") {
        target = path(QStringLiteral("folder"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    } else if (kind == u"under file") {
        QVERIFY(writeFile(path(QStringLiteral("plain")), "x"));
        target = path(QStringLiteral("plain/inside"));
    } else if (kind == u"empty") {
        target = QString();
    } else if (kind == u"zero byte") {
        // The part before the zero names a real file, which must not be read.
        QVERIFY(writeFile(path(QStringLiteral("real")), "real"));
        target = path(QStringLiteral("real")) + QChar(u'\0') + QStringLiteral("more");
    } else if (kind == u"fifo") {
        target = path(QStringLiteral("fifo"));
        QFile::remove(target);
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == u"socket") {
        target = path(QStringLiteral("socket"));
        QFile::remove(target);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(target);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        QVERIFY(bound);
    } else {
        target = kind;
    }

    ScriptedReader reader;
    Observed observed;
    // Should the check ever fail, /dev/zero would be read forever: stop it.
    reader.afterRead = [&](int call) {
        if (call == 4)
            observed.cancel = true;
    };
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(target.toUtf8(), controlFor(observed, reader));

    QVERIFY(result.failed());
    QVERIFY(result.failure == RunFailure::Open);
    QCOMPARE(result.message, cannotOpen(target, reason));
    QCOMPARE(result.runResultText(), QStringLiteral("error: ") + cannotOpen(target, reason));
    QCOMPARE(reader.calls, 0);
    QCOMPARE(observed.beginCalls, 0);
    QCOMPARE(observed.bytesRead.load(), qint64(-1));
}

// Root ignores file modes, so under root the case runs in a child process
// under the "nobody" user.
void TestFileHasher::unreadableFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("locked.bin"));
    QVERIFY(writeFile(file, patterned(100)));
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    const QString expected = QStringLiteral("error: ") + cannotOpen(file, strerrorText(EACCES));

    if (::geteuid() != 0) {
        FileHasher hasher;
        QCOMPARE(hasher.hash(file.toUtf8()).runResultText(), expected);
        return;
    }

    // nobody must reach the file (but not read it) and run this program.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther));
    const QString program = QCoreApplication::applicationFilePath();
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral("test"), QStringLiteral("-x"),
                 program});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP("cannot run this program as another user here (setpriv, or a folder on the way)");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(HelperVariable), file);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), program});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
}

void TestFileHasher::cancel_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("cancelAfterRead"); // 0: before the run starts
    QTest::addColumn<int>("reads");
    QTest::addColumn<qint64>("bytes");

    // The flag is only read after a block, so the first block is still read.
    QTest::newRow("before the start") << 3 * Block + 5 << 0 << 1 << Block;
    QTest::newRow("before the start, empty file") << qint64(0) << 0 << 1 << qint64(0);
    QTest::newRow("mid-run") << 3 * Block + 5 << 2 << 2 << 2 * Block;
    QTest::newRow("with the last full block") << 3 * Block << 3 << 3 << 3 * Block;
    QTest::newRow("with the last short block") << 3 * Block + 5 << 4 << 4 << 3 * Block + 5;
    QTest::newRow("with a one-block file") << qint64(4096) << 1 << 1 << qint64(4096);
}

void TestFileHasher::cancel() {
    QFETCH(qint64, size);
    QFETCH(int, cancelAfterRead);
    QFETCH(int, reads);
    QFETCH(qint64, bytes);
    const QString file = path(QStringLiteral("cancel.bin"));
    QVERIFY(writeFile(file, patterned(size)));

    ScriptedReader reader;
    Observed observed;
    observed.cancel = cancelAfterRead == 0;
    reader.afterRead = [&](int call) {
        if (call == cancelAfterRead)
            observed.cancel = true;
    };
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), controlFor(observed, reader));

    QVERIFY(result.failed());
    QVERIFY(result.failure == RunFailure::Canceled);
    QCOMPARE(result.message, QStringLiteral("User canceled"));
    QCOMPARE(result.runResultText(), QStringLiteral("error: User canceled"));
    QCOMPARE(reader.calls, reads);
    QCOMPARE(observed.bytesRead.load(), bytes);
    QCOMPARE(observed.beginCalls, 1);
}

// The real use: the flag is set by another thread while the byte counter is
// polled; the run stops within one block of the request.
void TestFileHasher::cancelFromAnotherThread() {
    const QString file = path(QStringLiteral("huge-sparse.bin"));
    {
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(sparse.resize(qint64(64) << 30)); // a minute or more to hash whole
    }

    std::atomic_bool cancel{false};
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> announcedSize{-1};
    FileHashControl control;
    control.cancel = &cancel;
    control.bytesRead = &bytesRead;
    control.begin = [&](qint64 size) { announcedSize = size; };

    FileHashResult result;
    std::thread worker([&] {
        FileHasher hasher;
        result = hasher.hash(file.toUtf8(), control);
    });
    QTRY_VERIFY_WITH_TIMEOUT(bytesRead.load() >= 2 * Block, 60000);
    cancel = true;
    const qint64 seen = bytesRead.load();
    worker.join();

    QCOMPARE(announcedSize.load(), qint64(64) << 30);
    QCOMPARE(result.runResultText(), QStringLiteral("error: User canceled"));
    QVERIFY(bytesRead.load() >= seen);
    QVERIFY2(
        bytesRead.load() <= seen + Block,
        qPrintable(QStringLiteral("read %1 bytes after the cancel").arg(bytesRead.load() - seen)));
    QVERIFY(QFile::remove(file));
}

void TestFileHasher::readError_data() {
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("error");

    QTest::newRow("EIO on the first read") << 1 << EIO;
    QTest::newRow("EIO part-way") << 3 << EIO;
    QTest::newRow("EIO on the last read") << 4 << EIO;
    QTest::newRow("EISDIR part-way") << 2 << EISDIR;
}

// A failed read ends the run with the system's message, not with the digest
// of the bytes read before it.
void TestFileHasher::readError() {
    QFETCH(int, failAt);
    QFETCH(int, error);
    const QString file = path(QStringLiteral("failing.bin"));
    QVERIFY(writeFile(file, patterned(3 * Block + 100)));

    ScriptedReader reader;
    reader.failAt = failAt;
    reader.failError = error;
    Observed observed;
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), controlFor(observed, reader));

    QVERIFY(result.failed());
    QVERIFY(result.failure == RunFailure::Read);
    QCOMPARE(result.message, strerrorText(error));
    QCOMPARE(result.runResultText(), QStringLiteral("error: ") + strerrorText(error));
    QCOMPARE(reader.calls, failAt);
    QCOMPARE(observed.bytesRead.load(), (failAt - 1) * Block);
}

void TestFileHasher::interruptedReadsAreRetried() {
    const QString file = path(QStringLiteral("interrupted.bin"));
    QVERIFY(writeFile(file, patterned(2 * Block + 9)));

    ScriptedReader reader;
    reader.failAt = 2;
    reader.failError = EINTR;
    Observed observed;
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), controlFor(observed, reader));

    QVERIFY2(!result.failed(), qPrintable(result.message));
    QCOMPARE(result.hexText(), md5sumOf(file));
    QCOMPARE(reader.calls, 4);
    QCOMPARE(observed.bytesRead.load(), 2 * Block + 9);
}

// The caller's begin step may fail (the window's did so by exception); the
// run ends with its message instead of unwinding into the caller's thread.
void TestFileHasher::exceptionInBeginEndsRun() {
    const QString file = path(QStringLiteral("begin.bin"));
    QVERIFY(writeFile(file, patterned(100)));
    ScriptedReader reader;
    FileHashControl control;
    control.begin = [](qint64) { throw std::runtime_error("no window"); };
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    const FileHashResult result = hasher.hash(file.toUtf8(), control);
    QVERIFY(result.failed());
    QVERIFY(result.failure == RunFailure::Other);
    QCOMPARE(result.message, QStringLiteral("no window"));
    QCOMPARE(reader.calls, 0);
}

// 64-bit counts: a file past 4 GiB is hashed whole. Sparse, so it takes no
// disk space; a marker near the end shows where the reading stopped.
void TestFileHasher::sparseFileOver4GiB() {
    if (isTsanBuild())
        QSKIP("too slow under ThreadSanitizer; the other builds run it");
    const qint64 size = (qint64(1) << 32) + 12345;
    const QString file = path(QStringLiteral("over-4GiB.bin"));
    {
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(sparse.resize(size));
        QVERIFY(sparse.seek(size - 1000));
        QCOMPARE(sparse.write("marker"), qint64(6));
    }
    const QString expected = md5sumOf(file);
    QCOMPARE(expected.size(), 32);

    std::atomic<qint64> bytesRead{0};
    qint64 announced = -1;
    FileHashControl control;
    control.bytesRead = &bytesRead;
    control.begin = [&](qint64 announcedSize) { announced = announcedSize; };
    FileHasher hasher;
    const FileHashResult result = hasher.hash(file.toUtf8(), control);

    QCOMPARE(result.runResultText(), expected);
    QCOMPARE(announced, size);
    QCOMPARE(bytesRead.load(), size);
    QVERIFY(QFile::remove(file));
}

namespace {

QString b3sumOf(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("b3sum"), {QStringLiteral("--no-names"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().trimmed());
}

int threadsOfProcess() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

void TestFileHasher::blake3AcrossThreads_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("groupBytes");
    const qint64 chunk = 1024;
    // Groups of 4 chunks: the file's ends around a group, a chunk and a block.
    const qint64 group = 4 * chunk;
    for (const qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, chunk + 1, group - 1, group,
                              group + 1, 2 * group - 1, 2 * group, 2 * group + 1, 3 * group,
                              3 * group + 64, 8 * group, 8 * group + 1, 13 * group + 1000})
        QTest::addRow("%lld bytes, 3 threads", size) << size << 3 << int(group);
    // The window of values (16 a thread) wraps many times; an odd count of groups.
    QTest::newRow("257 groups, 2 threads") << 257 * group - 5 << 2 << int(group);
    QTest::newRow("1000 groups, 8 threads") << 1000 * group + 3 << 8 << int(group);
    // Groups of many subtrees, a file a little over a power of two of them.
    const qint64 big = 64 * 1024;
    QTest::newRow("64 KiB groups, 33 of them") << 32 * big + 4097 << 4 << int(big);
    QTest::newRow("64 KiB groups, exactly 16") << 16 * big << 4 << int(big);
    // Groups read in pieces of 256 KiB: the file ends on a piece's edge
    // inside a group, inside a piece, and a byte into a group.
    const qint64 mib = 1024 * 1024;
    QTest::newRow("1 MiB groups, ends on a piece") << 2 * mib + 256 * 1024 << 3 << int(mib);
    QTest::newRow("1 MiB groups, ends in a piece") << 3 * mib + 300 * 1024 + 7 << 4 << int(mib);
    QTest::newRow("1 MiB groups, a byte over") << 4 * mib + 1 << 2 << int(mib);
}

// The digest of a file read and hashed in groups on several threads is
// b3sum's, whatever its size against the groups.
void TestFileHasher::blake3AcrossThreads() {
    QFETCH(qint64, size);
    QFETCH(int, threads);
    QFETCH(int, groupBytes);
    const QString file = path(QStringLiteral("split.b3"));
    QVERIFY(writeFile(file, patterned(size)));
    const QString expected = b3sumOf(file);
    if (expected.isEmpty())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");

    Blake3FileThreads split(threads, std::size_t(groupBytes));
    QCOMPARE(split.threads(), threads);
    std::atomic<qint64> bytesRead{-1};
    FileHashControl control;
    control.bytesRead = &bytesRead;
    for (int round = 0; round < 2; ++round) { // the pool serves one file after another
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const FileHashResult result = split.hash(in.handle(), control);
        QVERIFY2(!result.failed(), qPrintable(result.message));
        QCOMPARE(result.hexText(), expected);
        QCOMPARE(bytesRead.load(), size);
    }
}

// The file hasher splits a big BLAKE3 file across a pool it keeps, in groups
// chosen by the file's size, and only a BLAKE3 file of at least the size it
// is told.
void TestFileHasher::blake3SplitByTheFileHasher() {
    const QString file = path(QStringLiteral("big.b3"));
    const DigestKind blake3 = DigestKind::of(DigestAlgorithm::Blake3);
    const qint64 from = qint64(1) << 20;
    FileHasher hasher;
    hasher.setBlake3Split({.threads = 4, .groupBytes = 0, .fromBytes = from});
    const int before = threadsOfProcess();

    QVERIFY(writeFile(file, patterned(from - 1)));
    QString expected = b3sumOf(file);
    if (expected.isEmpty())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");
    QCOMPARE(hasher.hash(file.toUtf8(), {}, blake3).hexText(), expected);
    QCOMPARE(threadsOfProcess(), before); // under the size: hashed on this thread

    // Groups of 64 KiB, 256 KiB and the largest.
    for (const qint64 size : {from, 6 * from + 5, 37 * from + 1023}) {
        QVERIFY(writeFile(file, patterned(size)));
        expected = b3sumOf(file);
        QCOMPARE(hasher.hash(file.toUtf8(), {}, Md5Kind).hexText(), md5sumOf(file));
        Observed observed;
        FileHashControl control;
        control.bytesRead = &observed.bytesRead;
        control.begin = [&](qint64 announced) {
            ++observed.beginCalls;
            observed.beginSize = announced;
        };
        QCOMPARE(hasher.hash(file.toUtf8(), control, blake3).hexText(), expected);
        QCOMPARE(threadsOfProcess(), before + 3); // its three helpers wait for the next file
        QCOMPARE(observed.beginCalls, 1);
        QCOMPARE(observed.beginSize, size);
        QCOMPARE(observed.bytesRead.load(), size);
    }
}

// A cancel ends the split run within a group a thread, the helpers let go of
// the file, and the same pool hashes the next file whole.
void TestFileHasher::blake3AcrossThreadsCancel() {
    const QString file = path(QStringLiteral("long.b3"));
    const qint64 size = qint64(8) << 20;
    QVERIFY(writeFile(file, patterned(size)));
    const QString small = path(QStringLiteral("after.b3"));
    QVERIFY(writeFile(small, patterned(100 * 1024 + 1)));
    const QString expected = b3sumOf(small);
    if (expected.isEmpty())
        QSKIP("b3sum is not installed (scripts/install-deps.sh test)");

    constexpr std::size_t Group = 4096;
    constexpr int Threads = 4;
    Blake3FileThreads split(Threads, Group);
    std::atomic_bool cancel{true}; // set before the run, as by a Cancel pressed at its start
    std::atomic<qint64> bytesRead{0};
    FileHashControl control;
    control.cancel = &cancel;
    control.bytesRead = &bytesRead;
    FileHashResult result;
    // From another thread than the one that made the pool, as the run queue calls it.
    std::thread run([&] {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            result = split.hash(in.handle(), control);
    });
    run.join();
    QCOMPARE(result.runResultText(), QStringLiteral("error: User canceled"));
    QVERIFY2(bytesRead.load() <= qint64(Threads * Group),
             qPrintable(QStringLiteral("%1 bytes after the cancel").arg(bytesRead.load())));

    cancel = false;
    QFile in(small);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(split.hash(in.handle(), control).hexText(), expected);
    QCOMPARE(bytesRead.load(), in.size());
}

int main(int argc, char **argv) {
    if (const QByteArray target = qgetenv(HelperVariable); !target.isNull()) {
        FileHasher hasher;
        const QByteArray text = hasher.hash(target).runResultText().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestFileHasher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filehasher.moc"

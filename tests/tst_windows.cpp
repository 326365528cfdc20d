// The Windows platform layer, run under Wine: names in UTF-16 carried whole,
// opens that deny nobody, saves that replace a list only once it is whole,
// the named mutex, the pipe's peer check and the version resource.
#include "aboutform.h"
#include "base/filepath.h"
#include "base/nativepath_win.h"
#include "base/sysfile.h"
#include "hashing/filehasher.h"
#include "instancelock.h"
#include "lists/listfile.h"
#include "peercheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// Makes a file under its UTF-16 name with the system's own call.
bool makeFile(const std::wstring &name, const QByteArray &bytes) {
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
                    written == DWORD(bytes.size());
    CloseHandle(file);
    return ok;
}

QByteArray carried(const QString &folder, const QString &name) {
    return pathFromText(QDir::toNativeSeparators(folder + u'/' + name));
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void namesKeepEveryCharacter_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << u"plain.txt"_s;
        QTest::newRow("Latin-1") << u"Übergröße.txt"_s;
        QTest::newRow("CJK") << u"校验和.txt"_s;
        QTest::newRow("outside the BMP") << u"\U0001F600 face.txt"_s;
        // NTFS takes any UTF-16 unit but a few; an unpaired surrogate is one
        // that no UTF-8 conversion keeps.
        QTest::newRow("unpaired surrogate") << (QString(QChar(0xd800)) + u"lone.txt"_s);
    }
    void namesKeepEveryCharacter() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray path = carried(dir.path(), name);
        QCOMPARE(pathDisplayText(path), QDir::toNativeSeparators(dir.path() + u'/' + name));
        const std::wstring native = nativePath(path);
        QCOMPARE(QString::fromStdWString(native), pathDisplayText(path));
        if (!makeFile(native, "abc")) {
            // Wine keeps names in UTF-8 on the Linux side and refuses this
            // one; NTFS takes it.
            if (name.front().isSurrogate())
                QSKIP("the file system refuses an unpaired surrogate");
            QFAIL("the file cannot be made");
        }
        QCOMPARE(fileStatus(path).type, FileType::Regular);
        QCOMPARE(fileStatus(path).size, qint64(3));
        // RFC 1321's vector for "abc".
        FileHasher hasher;
        const FileHashResult result = hasher.hash(path);
        QVERIFY2(!result.failed(), qPrintable(result.message));
        QCOMPARE(result.hexText(), u"900150983cd24fb0d6963f7d28e17f72"_s);
        // The carried form of what the system lists is the same bytes.
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(native.c_str(), &found);
        QVERIFY(search != INVALID_HANDLE_VALUE);
        FindClose(search);
        QCOMPARE(carriedPath(found.cFileName), pathFromText(name));
    }

    void openDeniesNobody() {
        QTemporaryDir dir;
        const QByteArray path = carried(dir.path(), u"busy.log"_s);
        QVERIFY(makeFile(nativePath(path), "abc"));
        // A writer that holds the file, sharing it as a log writer does: the
        // run still reads it.
        const HANDLE writer =
            CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(writer != INVALID_HANDLE_VALUE);
        FileHasher hasher;
        QCOMPARE(hasher.hash(path).hexText(), u"900150983cd24fb0d6963f7d28e17f72"_s);
        // While the file is open here, another writer may still come.
        const int fd = openForReading(path);
        QVERIFY(fd >= 0);
        const HANDLE second =
            CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(second != INVALID_HANDLE_VALUE);
        CloseHandle(second);
        CloseHandle(writer);
        // And the file may be deleted meanwhile.
        QVERIFY(DeleteFileW(nativePath(path).c_str()));
        ::close(fd);
    }

    void openFailuresSayWhy() {
        QTemporaryDir dir;
        FileHasher hasher;
        const FileHashResult missing = hasher.hash(carried(dir.path(), u"none.txt"_s));
        QCOMPARE(missing.failure, RunFailure::Open);
        QVERIFY2(missing.message.contains(u"No such file"_s), qPrintable(missing.message));
        const FileHashResult folder =
            hasher.hash(pathFromText(QDir::toNativeSeparators(dir.path())));
        QCOMPARE(folder.failure, RunFailure::Open);
        QVERIFY2(folder.message.contains(u"directory"_s, Qt::CaseInsensitive),
                 qPrintable(folder.message));
    }

    void saveReplacesOnlyWhenWhole() {
        QTemporaryDir dir;
        const QByteArray list = carried(dir.path(), u"sums ü.md5sum"_s);
        QVERIFY(makeFile(nativePath(list), "old list\r\n"));
        QCOMPARE(saveListFile(list, "new list\r\n"), QString());
        QFile saved(pathDisplayText(list));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("new list\r\n"));
        saved.close();
        // Nothing of the save is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"sums ü.md5sum"_s});
        // A save that cannot be made says so and leaves the folder alone.
        const QByteArray nowhere = carried(dir.path(), u"missing\\folder\\x.md5sum"_s);
        QVERIFY(!saveListFile(nowhere, "x").isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"sums ü.md5sum"_s});
        // A folder in the list's place is not replaced.
        QVERIFY(QDir(dir.path()).mkdir(u"taken.md5sum"_s));
        QVERIFY(!saveListFile(carried(dir.path(), u"taken.md5sum"_s), "x").isEmpty());
        QVERIFY(QFileInfo(dir.path() + u"/taken.md5sum"_s).isDir());
    }

    void mutexSaysAnotherRuns() {
        InstanceLock first;
        QVERIFY(first.tryAcquire(QString()));
        QVERIFY(first.isHeld());
        QVERIFY(!first.folder().isEmpty());
        // The mutex "kelvr8sum" exists now: a later launch is a sender, and
        // reaches the same channel.
        InstanceLock later;
        QVERIFY(!later.tryAcquire(QString()));
        QVERIFY(!later.isHeld());
        QCOMPARE(later.folder(), first.folder());
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\kelvr8sum");
        QVERIFY(mutex != nullptr);
        CloseHandle(mutex);
    }

    void pipePeerIsThisUser() {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const QString name = u"kelvr8-test-%1"_s.arg(GetCurrentProcessId());
        QVERIFY2(server.listen(name), qPrintable(server.errorString()));
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
        QVERIFY(server.waitForNewConnection(5000));
        QLocalSocket *accepted = server.nextPendingConnection();
        QVERIFY(accepted != nullptr);
        QVERIFY(isOwnUserPeer(accepted->socketDescriptor()));
        QVERIFY(!peerClosedItsSide(accepted->socketDescriptor()));
        QVERIFY(!isOwnUserPeer(-1));
    }

    void pipeServerIsTheListener() {
        // The listener is a process of its own, so that the pipe's server
        // cannot be mistaken for the caller.
        const QString name = u"kelvr8-test-server-%1"_s.arg(GetCurrentProcessId());
        QProcess listener;
        listener.start(QCoreApplication::applicationFilePath(), {u"--pipe-server"_s, name});
        QVERIFY2(listener.waitForStarted(10000), qPrintable(listener.errorString()));
        QLocalSocket client;
        QDeadlineTimer connecting(30000);
        for (;;) {
            client.connectToServer(name);
            if (client.waitForConnected(1000) || connecting.hasExpired())
                break;
            QThread::msleep(50);
        }
        QVERIFY2(client.state() == QLocalSocket::ConnectedState, qPrintable(client.errorString()));
        const qint64 server = serverProcessOf(client.socketDescriptor());
        QCOMPARE(server, listener.processId());
        QVERIFY(server != qint64(GetCurrentProcessId()));
        QCOMPARE(serverProcessOf(-1), 0);
        client.disconnectFromServer();
        QVERIFY(listener.waitForFinished(30000));
        QCOMPARE(listener.exitCode(), 0);
    }

    void versionFromResource() {
        // This program carries the same VERSIONINFO as kelvr8.exe.
        QCOMPARE(FileVersionText(FileVersionNumbers()), QStringLiteral(KELVR8_VERSION_TEXT));
    }
};

int main(int argc, char **argv) {
    // The other end of pipeServerIsTheListener: serves one connection on
    // the named pipe until the client goes.
    if (argc == 3 && qstrcmp(argv[1], "--pipe-server") == 0) {
        QCoreApplication app(argc, argv);
        QLocalServer server;
        if (!server.listen(QString::fromLocal8Bit(argv[2])) || !server.waitForNewConnection(30000))
            return 1;
        QLocalSocket *accepted = server.nextPendingConnection();
        if (accepted == nullptr)
            return 1;
        if (accepted->state() == QLocalSocket::ConnectedState)
            accepted->waitForDisconnected(30000);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windows.moc"

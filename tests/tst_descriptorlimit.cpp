// The program under a low limit on open files (`prlimit --nofile=N`), the
// way a user with a tight ulimit starts it: a list of 208 files verified in
// the lanes ends with md5sum's answer for every file, and the program
// neither crashes nor hangs for want of a descriptor.
#include "model/status.h"
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDescriptorLimit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listUnderLimit_data();
    void listUnderLimit();
    void startUnderLimit_data();
    void startUnderLimit();

private:
    QTemporaryDir m_files;
    QByteArray m_list;
    QMap<QByteArray, QString> m_expected; // md5sum's digests by path
};

void TestDescriptorLimit::initTestCase() {
    if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty())
        QSKIP("prlimit (util-linux) is not installed.");
    QVERIFY(m_files.isValid());
    QStringList files;
    for (int i = 0; i < 208; ++i) {
        files.append(m_files.filePath(u"f%1.bin"_s.arg(i)));
        // Some span several chunks and hold their lane while others come and go.
        const qint64 size = i % 7 == 3 ? 300000 + i : (qint64(i) * 997) % 9000;
        QVERIFY(writeFile(files.last(), size, i));
    }
    const QMap<QString, QString> digests = md5sumsOf(files);
    QCOMPARE(digests.size(), files.size());
    QByteArray list;
    for (auto it = digests.begin(); it != digests.end(); ++it) {
        list += it.value().toLatin1() + "  " + it.key().toUtf8() + '\n';
        m_expected.insert(it.key().toUtf8(), it.value());
    }
    m_list = QFile::encodeName(m_files.filePath(u"lanes.md5sum"_s));
    QVERIFY(writeFile(m_list, list));
}

void TestDescriptorLimit::listUnderLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::newRow("64 descriptors") << 64;
    QTest::newRow("40 descriptors") << 40;
}

void TestDescriptorLimit::listUnderLimit() {
    QFETCH(int, limit);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString state = runtime.filePath(u"state"_s);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, state);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(u"prlimit"_s,
               {u"--nofile=%1"_s.arg(limit), u"--"_s, QStringLiteral(KELVR8_TEST_HOST),
                u"--check"_s, QString::fromUtf8(m_list)});
    QVERIFY(host.waitForStarted(30000));

    // Every entry ends with a status; none may be an error.
    HostState seen;
    const QDeadlineTimer deadline(120000);
    for (;;) {
        seen = readHostState(state);
        int done = 0;
        for (const HostEntry &entry : std::as_const(seen.entries))
            done += entry.status != StatusPending ? 1 : 0;
        if (done == int(m_expected.size()) || host.state() == QProcess::NotRunning ||
            deadline.hasExpired())
            break;
        QTest::qWait(50);
    }
    const bool running = host.state() == QProcess::Running;
    host.terminate();
    if (!host.waitForFinished(30000))
        host.kill();
    QVERIFY2(running, "the program ended (crashed) before the list was verified");
    QCOMPARE(seen.entries.size(), qsizetype(m_expected.size()));
    for (const HostEntry &entry : std::as_const(seen.entries)) {
        QCOMPARE(entry.digest, m_expected.value(entry.path));
        QCOMPARE(entry.status, int(StatusMatch));
    }
}

void TestDescriptorLimit::startUnderLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("x11"); // on an X server, where GLib aborted
    for (const int limit : {16, 12}) {
        QTest::addRow("%d descriptors, offscreen", limit) << limit << false;
        QTest::addRow("%d descriptors, on Xvfb", limit) << limit << true;
    }
}

// `ulimit -n 16` and less: the program starts, or ends with a message and
// status 1; never an abort.
void TestDescriptorLimit::startUnderLimit() {
    QFETCH(int, limit);
    QFETCH(bool, x11);
    if (x11 && QStandardPaths::findExecutable(u"xvfb-run"_s).isEmpty())
        QSKIP("xvfb-run is not installed.");
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs descriptors of its own: UBSan looks at an
    // object's memory through a pipe, and without one left it reports a
    // false "invalid vptr" and ends the program. The other builds run it.
    if (!x11 && limit <= 16)
        QSKIP("too few descriptors for the sanitizers' own runtime");
#endif
    TemporaryFolder runtime;
    QVERIFY(runtime.isValid());
    const QString state = runtime.filePath(u"state"_s);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, state);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    environment.remove(u"LANGUAGE"_s);
    environment.remove(u"LC_ALL"_s);
    if (x11)
        environment.remove(u"QT_QPA_PLATFORM"_s);
    else
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    host.setProcessEnvironment(environment);
    const QStringList limited{u"prlimit"_s, u"--nofile=%1"_s.arg(limit), u"--"_s,
                              QStringLiteral(KELVR8_TEST_HOST), QString::fromUtf8(m_list)};
    if (x11)
        host.start(u"xvfb-run"_s, QStringList{u"-a"_s} + limited);
    else
        host.start(limited.first(), limited.mid(1));
    QVERIFY(host.waitForStarted(30000));
    const bool ended = host.waitForFinished(8000) || host.state() == QProcess::NotRunning;
    const bool windowUp = readHostState(state).pid != 0;
    if (!ended) {
        host.terminate();
        host.waitForFinished(30000);
    }
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    QVERIFY2(!err.contains(u"GLib-ERROR"_s), qPrintable(err));
    if (!ended) {
        QVERIFY2(windowUp, qPrintable(err));
        return;
    }
    // Without a display the window needs fewer: it starts at 16. (Under
    // ASan, whose runtime takes descriptors of its own, it may not.)
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY2(x11 || limit < 16, qPrintable(u"refused offscreen: "_s + err));
#endif
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 1, qPrintable(err));
    QVERIFY2(err.contains(u"too few file descriptors to open the window"_s), qPrintable(err));
}

QTEST_MAIN(TestDescriptorLimit)
#include "tst_descriptorlimit.moc"

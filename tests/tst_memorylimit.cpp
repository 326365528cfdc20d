// The program under a tight limit on its address space (`prlimit --as=N`),
// the way it was found to crash: a list of a million lines is imported as far
// as memory goes, the window says so in an error box and in the list's
// summary, keeps the entries it took, and goes on running.
#include "testhost/hoststate.h"
#include "testutil.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int ListLines = 1000000;

} // namespace

class TestMemoryLimit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void millionLinesUnderLimit_data();
    void millionLinesUnderLimit();

private:
    TemporaryFolder m_files;
    QByteArray m_list;
};

void TestMemoryLimit::initTestCase() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's shadow memory does not fit under an address-space limit");
#endif
    if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty())
        QSKIP("prlimit (util-linux) is not installed.");
    QVERIFY(m_files.isValid());
    // Files that are not there: each run ends at once, in an error.
    QByteArray list;
    list.reserve(qsizetype(ListLines) * 52);
    const QByteArray folder = QFile::encodeName(m_files.path()) + "/gone/";
    for (int i = 0; i < ListLines; ++i)
        list += "d41d8cd98f00b204e9800998ecf8427e  " + folder + QByteArray::number(i) + '\n';
    m_list = QFile::encodeName(m_files.filePath(u"million.md5sum"_s));
    QVERIFY(writeFile(m_list, list));
}

void TestMemoryLimit::millionLinesUnderLimit_data() {
    // In bytes: prlimit takes no suffix.
    QTest::addColumn<qint64>("limit");
    constexpr qint64 MiB = 1024 * 1024;
    QTest::newRow("1G") << 1024 * MiB;
    QTest::newRow("700M") << 700 * MiB;
    QTest::newRow("500M") << 500 * MiB;
    // Where a thread could not be made: the hand-off channel's stalled the
    // start, the import's was taken for a file that cannot be read.
    QTest::newRow("250M") << 250 * MiB;
    QTest::newRow("240M") << 240 * MiB;
}

void TestMemoryLimit::millionLinesUnderLimit() {
    QFETCH(qint64, limit);
    TemporaryFolder runtime;
    QVERIFY(runtime.isValid());
    const QString state = runtime.filePath(u"state"_s);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, state);
    environment.insert(u"KELVR8_TEST_STATE_COUNT_ONLY"_s, u"1"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(u"prlimit"_s, {u"--as=%1"_s.arg(limit), u"--"_s, QStringLiteral(KELVR8_TEST_HOST),
                              u"--check"_s, QString::fromUtf8(m_list)});
    QVERIFY(host.waitForStarted(30000));

    // The summary comes once every entry taken has had its run; the error
    // box as soon as the import stopped. With the address space spent, a
    // run's thread may not start at all, and then no summary comes.
    HostState seen;
    QDeadlineTimer deadline(150000);
    bool errorSeen = false;
    while (host.state() == QProcess::Running && !deadline.hasExpired()) {
        seen = readHostState(state);
        if (!seen.summary.isEmpty() && (seen.entryCount == ListLines || !seen.errors.isEmpty()))
            break;
        if (!errorSeen && !seen.errors.isEmpty()) {
            errorSeen = true;
            deadline.setRemainingTime(30000);
        }
        QTest::qWait(100);
    }
    // Still there a moment later: the window goes on.
    QTest::qWait(300);
    const bool running = host.state() == QProcess::Running;
    host.terminate();
    if (!host.waitForFinished(30000)) {
        host.kill();
        host.waitForFinished(30000);
    }
    QVERIFY2(running, "the program ended (crashed) while importing the list");
    QVERIFY(seen.entryCount >= 0);
    QVERIFY2(seen.entryCount == ListLines || !seen.errors.isEmpty(),
             "the import neither ended nor said why (the window waits)");
    if (seen.entryCount == ListLines) {
        // It all fitted: a list read whole says nothing more.
        QVERIFY(seen.errors.isEmpty());
        QVERIFY(!seen.summary.contains(u"not read whole"_s));
        return;
    }
    QCOMPARE(seen.errors.size(), 1);
    const QString &error = seen.errors.first();
    QVERIFY2(error.startsWith(u"Out of memory while reading the checksum list"_s),
             qPrintable(error));
    // The box counts the entries that stay, and they are all in the list.
    const QRegularExpressionMatch count =
        QRegularExpression(u"The ([0-9,]+) entries"_s).match(error);
    QVERIFY2(count.hasMatch(), qPrintable(error));
    QCOMPARE(count.captured(1).remove(u','), QString::number(seen.entryCount));
    if (!seen.summary.isEmpty())
        QVERIFY2(seen.summary.contains(u"not read whole: out of memory"_s),
                 qPrintable(seen.summary));
}

QTEST_MAIN(TestMemoryLimit)
#include "tst_memorylimit.moc"

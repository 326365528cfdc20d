// The kinds a bare digest may be, the file read once in all of them, and
// the probe that does it off the main thread.
#include "lists/candidateprobe.h"
#include "lists/kindprobe.h"
#include "model/comparison.h"

#include "testutil.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Turns kinds into their names, so that a failed comparison of two lists prints readable text.
QStringList namesOf(const QList<DigestKind> &kinds) {
    QStringList names;
    for (const DigestKind kind : kinds)
        names.append(QString::fromStdString(digestName(kind)));
    return names;
}

// One report of CandidateProbe::finished as received. The tests collect these in a list, so that
// they can check how many reports came as well as what each one said.
struct Finished {
    QByteArray path;
    QByteArray reference;
    CandidateMatch match;
    // False when the file could not be read; the tests look at match only after a report with read
    // set.
    bool read = false;
};

} // namespace

// Each function with a _data partner runs once per row of it. The tests go from the plain
// functions, which work in the calling thread, to the probe, which needs a running event loop to
// deliver its report.
class TestCandidateProbe : public QObject {
    Q_OBJECT
private slots:
    void candidates_data();
    void candidates();
    void digestsAgreeWithTheTools_data();
    void digestsAgreeWithTheTools();
    void unreadableOrStopped();
    void match_data();
    void match();
    void probeSaysWhichMatched_data();
    void probeSaysWhichMatched();
    void laterProbeDropsEarlier();
    void stoppedProbeSaysNothing();
};

// Every length a kind has by default, with the likeliest kind first and
// every other kind of that length after it.
void TestCandidateProbe::candidates_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("8") << 8 << QStringList{u"CRC32"_s, u"BLAKE2b-32"_s, u"XXH32"_s};
    QTest::newRow("16") << 16 << QStringList{u"XXH64"_s, u"BLAKE2b-64"_s, u"XXH3"_s};
    QTest::newRow("32") << 32 << QStringList{u"MD5"_s, u"BLAKE2b-128"_s, u"XXH128"_s};
    QTest::newRow("40") << 40 << QStringList{u"SHA-1"_s, u"BLAKE2b-160"_s};
    QTest::newRow("56") << 56 << QStringList{u"SHA-224"_s, u"BLAKE2b-224"_s, u"SHA3-224"_s};
    QTest::newRow("64") << 64
                        << QStringList{u"SHA-256"_s, u"BLAKE2b-256"_s, u"BLAKE3"_s, u"SHA3-256"_s};
    QTest::newRow("96") << 96 << QStringList{u"SHA-384"_s, u"BLAKE2b-384"_s, u"SHA3-384"_s};
    QTest::newRow("128") << 128 << QStringList{u"SHA-512"_s, u"BLAKE2b-512"_s, u"SHA3-512"_s};
    // A length that only BLAKE2b -l has is no bare digest.
    QTest::newRow("10") << 10 << QStringList{};
    // A digest has two hex digits a byte, so 33 digits cannot be one.
    QTest::newRow("odd") << 33 << QStringList{};
}

void TestCandidateProbe::candidates() {
    QFETCH(int, length);
    QFETCH(QStringList, kinds);
    QCOMPARE(namesOf(candidateKinds(length)), kinds);
    // A pasted word of that length is looked for and named by its likeliest kind.
    const PastedDigest pasted = pastedDigest(u"x: "_s + QString(length, u'a'));
    // For 10 and 33 digits the expected list is empty, and the pasted word must then give no kind
    // at all. The kind is dereferenced below only where the list is not empty.
    QCOMPARE(pasted.kind.has_value(), !kinds.isEmpty());
    if (!kinds.isEmpty()) {
        QVERIFY(pasted.byLength);
        QCOMPARE(QString::fromStdString(digestName(*pasted.kind)), kinds.first());
    }
}

void TestCandidateProbe::digestsAgreeWithTheTools_data() {
    QTest::addColumn<int>("length");
    for (const int length : {8, 16, 32, 40, 56, 64, 96, 128})
        QTest::addRow("%d digits", length) << length;
}

// One reading gives every candidate's digest, each as its own tool gives it;
// a file longer than the reading's buffer, so that the engines see several
// blocks.
void TestCandidateProbe::digestsAgreeWithTheTools() {
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"probe.bin"_s);
    // The size is odd, so a buffer of any even size is left partly filled by the last read.
    QVERIFY(writeFile(file, 200001, length));
    const QList<DigestKind> kinds = candidateKinds(length);
    const std::atomic_bool stop{false};
    // Counts the bytes over the whole call. For 64 digits there are four kinds, so a separate pass
    // for each would add up to 800004 instead of 200001.
    std::atomic<qint64> bytesRead{0};
    const auto digests = fileDigests(file.toUtf8(), kinds, stop, &bytesRead);
    QVERIFY(digests.has_value());
    QCOMPARE(digests->size(), kinds.size());
    QCOMPARE(bytesRead.load(), 200001);
    // Digests come back in the order of the kinds asked for, so one index serves both lists.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QString name = QString::fromStdString(digestName(kinds.at(i)));
        const QString program = digestOracle(name).program;
        QVERIFY2(!program.isEmpty(), qPrintable(name));
        // A missing tool ends the whole row; the kinds before it in the list have been compared by
        // then.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + u" is not installed (scripts/install-deps.sh test)"_s));
        QCOMPARE(QString::fromLatin1(digests->at(i)), oracleDigest(name, file, length));
    }
}

void TestCandidateProbe::unreadableOrStopped() {
    const QList<DigestKind> kinds = candidateKinds(64);
    std::atomic_bool stop{false};
    QVERIFY(!fileDigests("/nonexistent/probe.bin"_ba, kinds, stop).has_value());
    // The folder itself exists, so this asks for no value where the path is there but has no file
    // content to hash.
    QTemporaryDir dir;
    QVERIFY(!fileDigests(dir.path().toUtf8(), kinds, stop).has_value());
    const QString file = dir.filePath(u"f"_s);
    QVERIFY(writeFile(file, 1000));
    // The same file is read successfully first, so that the refusal below can only come from the
    // stop flag.
    QVERIFY(fileDigests(file.toUtf8(), kinds, stop).has_value());
    stop = true;
    QVERIFY(!fileDigests(file.toUtf8(), kinds, stop).has_value());
}

void TestCandidateProbe::match_data() {
    QTest::addColumn<QByteArray>("reference");
    // The index of the expected kind, used for the list of kinds and for the list of digests
    // alike.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("matched");
    QTest::newRow("the likeliest") << "aa11"_ba << 0 << true;
    QTest::newRow("the last, in upper case") << "CC33"_ba << 2 << true;
    // Shares its first two characters with the fourth digest, dd33, but is equal to none. The
    // result falls back to index 0 with matched false.
    QTest::newRow("none: the likeliest, not matched") << "dd44"_ba << 0 << false;
}

void TestCandidateProbe::match() {
    QFETCH(QByteArray, reference);
    QFETCH(int, kind);
    QFETCH(bool, matched);
    const QList<DigestKind> kinds = candidateKinds(64);
    // Made-up digests, one for each of the four kinds of 64 digits. Only their text is compared
    // with the reference, so their length does not matter here.
    const QList<QByteArray> digests{"aa11"_ba, "bb22"_ba, "cc33"_ba, "dd33"_ba};
    const CandidateMatch found = matchCandidates(kinds, digests, reference);
    QCOMPARE(found.matched, matched);
    QVERIFY(found.kind == kinds.at(kind));
    QCOMPARE(found.digest, digests.at(kind));
}

void TestCandidateProbe::probeSaysWhichMatched_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("matched");
    QTest::newRow("BLAKE3") << u"BLAKE3"_s << true;
    QTest::newRow("SHA3-256") << u"SHA3-256"_s << true;
    QTest::newRow("SHA-256") << u"SHA-256"_s << true;
    // Without a match the report names the likeliest kind, which is SHA-256 for 64 digits; hence
    // that name in this row.
    QTest::newRow("none") << u"SHA-256"_s << false;
}

// The probe reads on its own thread and reports to the caller's, once.
void TestCandidateProbe::probeSaysWhichMatched() {
    QFETCH(QString, kind);
    QFETCH(bool, matched);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"big.iso"_s);
    QVERIFY(writeFile(file, 300000, 7));
    QString reference = oracleDigest(kind, file, 64);
    if (reference.isEmpty())
        QSKIP(qPrintable(digestOracle(kind).program + u" is not installed"_s));
    // Changes one digit in place: 0 becomes 1, and every other digit becomes 0. The result always
    // differs from the real digest and keeps its length of 64.
    if (!matched)
        reference[10] = reference.at(10) == u'0' ? u'1' : u'0';

    CandidateProbe probe;
    QList<Finished> ends;
    // With this object as the context the lambda runs in the test's own thread, while the event
    // loop turns, so the list needs no lock.
    connect(&probe, &CandidateProbe::finished, this,
            [&ends](const QByteArray &path, const QByteArray &ref, const CandidateMatch &match,
                    bool read) {
                ends.append({path, ref, match, read});
            });
    // The reference goes in as upper case while the digests compared at the end are lower case, so
    // a match also shows that case is ignored.
    probe.start(file.toUtf8(), reference.toUpper().toLatin1(), candidateKinds(64));
    QVERIFY(probe.running());
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 60000);
    QVERIFY(!probe.running());
    QCOMPARE(ends.first().path, file.toUtf8());
    QVERIFY(ends.first().read);
    QCOMPARE(ends.first().match.matched, matched);
    QCOMPARE(QString::fromStdString(digestName(ends.first().match.kind)), kind);
    // The digest reported is the one computed from the file. In the row without a match it differs
    // from the reference in the changed digit.
    QCOMPARE(QString::fromLatin1(ends.first().match.digest), oracleDigest(kind, file, 64));
    // Gives a second report time to arrive, which the next line would then count.
    QTest::qWait(50);
    QCOMPARE(ends.size(), 1);

    // A file that cannot be read says so.
    probe.start(dir.filePath(u"gone"_s).toUtf8(), reference.toLatin1(), candidateKinds(64));
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, 60000);
    QVERIFY(!ends.last().read);
}

// Starts a probe of 4 MiB and at once another of 1000 bytes on the same object. Only the second
// may report, even if the first had already got through its file.
void TestCandidateProbe::laterProbeDropsEarlier() {
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first"_s);
    const QString second = dir.filePath(u"second"_s);
    QVERIFY(writeFile(first, 4 << 20, 1));
    QVERIFY(writeFile(second, 1000, 2));
    CandidateProbe probe;
    QList<Finished> ends;
    connect(&probe, &CandidateProbe::finished, this,
            [&ends](const QByteArray &path, const QByteArray &ref, const CandidateMatch &match,
                    bool read) {
                ends.append({path, ref, match, read});
            });
    probe.start(first.toUtf8(), QByteArray(32, 'a'), candidateKinds(32));
    probe.start(second.toUtf8(), QByteArray(32, 'b'), candidateKinds(32));
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 60000);
    // A late report of the first probe would be delivered during this wait.
    QTest::qWait(100);
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.first().path, second.toUtf8());
    QCOMPARE(ends.first().reference, QByteArray(32, 'b'));
}

void TestCandidateProbe::stoppedProbeSaysNothing() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"f"_s);
    QVERIFY(writeFile(file, 1 << 20, 3));
    // Declared outside the block because the lambda writes to it, and it has to outlive the probe.
    int ends = 0;
    {
        CandidateProbe probe;
        connect(&probe, &CandidateProbe::finished, this, [&ends] { ++ends; });
        probe.start(file.toUtf8(), QByteArray(64, 'a'), candidateKinds(64));
        probe.stop();
        QVERIFY(!probe.running());
        // Turns the event loop once more, so that a report queued before the stop would show up in
        // the count.
        QTest::qWait(100);
        // Gone with a probe in progress: nothing is reported, nothing hangs.
        probe.start(file.toUtf8(), QByteArray(64, 'a'), candidateKinds(64));
    }
    QTest::qWait(100);
    QCOMPARE(ends, 0);
}

// The probe needs an event loop but no window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCandidateProbe)
#include "tst_candidateprobe.moc"

// Every line of a checksum list judged as the list's own tool judges it. Each
// case makes a small folder and its lists, runs the tool (md5sum -c,
// sha256sum -c, b2sum -c, cksum -c, b3sum -c) there and kelVR8 on the same
// folder, through "kelvr8 --check" and through the window's "md5sum"
// button, and compares the two: each file's verdict (a file that several
// lines name fails when any of them fails) and each list's counts. Then
// lists that the window writes are read back by the tool of each kind.
#include "filelistform.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "statusbar.h"
#include "testforms.h"
#include "testhost/hoststate.h"
#include "testprompts.h"
#include "testutil.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Files by name (the system's bytes) with their contents.
using Files = QList<std::pair<QByteArray, QByteArray>>;

// The three verdicts are spelled as the md5sum family prints them after ": ", because
// toolJudgement finds them by comparing the end of each output line.
const QString Ok = u"OK"_s;
const QString Failed = u"FAILED"_s;
const QString Unread = u"FAILED open or read"_s;
// The tool writes this to its error output when a list gives it nothing to check. It then takes
// the place of the counts line, so "nothing found" and "0 of everything" stay different results.
const QString NoLines = u"no properly formatted checksum lines found"_s;

// What a checker made of a folder's lists: each file's verdict, the worst of
// its lines', and each list's counts, as lines to compare.
struct Judgement {
    // Keyed by the name's bytes and kept sorted, so two judgements of the same files list them in
    // the same order however the lines were read.
    QMap<QByteArray, QString> files;
    // Kept in the order the lists were judged; two judgements are equal only if that order agrees
    // too.
    QStringList lists;

    // Keeps the worse of the old and the new verdict by their place in order. OK then FAILED gives
    // 0 < 1, so FAILED is stored; FAILED then OK gives 1 < 0, so FAILED stays. A name not seen
    // before starts as OK.
    void judge(const QByteArray &name, const QString &verdict) {
        static const QStringList order{Ok, Failed, Unread};
        const QString old = files.value(name, Ok);
        // A verdict outside the order, such as verdictOf's "pending", has index -1 and is stored
        // over whatever was there, so an unfinished row shows up in the comparison.
        files.insert(name, order.indexOf(verdict) < 0 || order.indexOf(old) < order.indexOf(verdict)
                               ? verdict
                               : old);
    }
    QStringList text() const {
        QStringList lines;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            lines << u"file \"%1\": %2"_s.arg(QString::fromUtf8(it.key()).toHtmlEscaped(),
                                              it.value());
        return lines + lists;
    }
};

// Both sides build their counts through this one function, so a difference between two lines is
// always a difference in the name or the numbers.
QString countsLine(const QByteArray &list, qsizetype ok, qsizetype failed, qsizetype unread) {
    return u"list %1: %2 OK, %3 FAILED, %4 FAILED open or read"_s.arg(QString::fromUtf8(list))
        .arg(ok)
        .arg(failed)
        .arg(unread);
}

// md5sum's escapes in a name it prints after a "\".
QByteArray unescaped(QByteArrayView name) {
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A backslash that ends the name has nothing to escape and is kept as it is.
        if (name[i] == '\\' && i + 1 < name.size()) {
            ++i;
            // Besides n and r, the character after the backslash stands for itself, so a doubled
            // backslash comes out as one.
            out += name[i] == 'n' ? '\n' : name[i] == 'r' ? '\r' : name[i];
        } else {
            out += name[i];
        }
    }
    return out;
}

// Helpers for the cases' scripts: "d FILE TOOL..." prints the digest the
// tool gives for the file's bytes.
const QString Prelude = u"d() { f=$1; shift; \"$@\" < \"$f\" | cut -d' ' -f1; }\n"_s;

// Runs the script in the folder with Prelude in front, so that it can call d. The arguments reach
// it as "$1", "$2" and so on, which lets names with blanks or line ends through without quoting
// them in the script.
bool runScript(const QString &folder, const QByteArray &script, const QStringList &arguments = {}) {
    QProcess shell;
    shell.setWorkingDirectory(folder);
    // With -e the shell stops at the first plain command that fails, so a half-made list is
    // reported as a failed script. The "sh" after the script fills $0; without it the first
    // argument would be lost to $0.
    shell.start(u"sh"_s,
                QStringList{u"-ec"_s, Prelude + QString::fromUtf8(script), u"sh"_s} + arguments);
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
        qWarning("script failed: %s", shell.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Only the first word is looked up: "md5sum -c" asks for md5sum, and the long pipelines that
// padded makes still begin with their tool's name.
bool toolInstalled(const QString &command) {
    return !QStandardPaths::findExecutable(command.section(u' ', 0, 0)).isEmpty();
}

// The tool's verdicts on each list, checked in folder. meant, when given,
// is a filter that gives the text the user meant (a byte-order mark taken
// off, say): the tool reads that in place of the list's bytes.
Judgement toolJudgement(const QString &folder, const QString &tool, const QList<QByteArray> &lists,
                        const QByteArray &meant) {
    // One judgement gathers all the lists, so a file that two lists name gets the worse of their
    // verdicts, while each list still adds a line of its own.
    Judgement judgement;
    for (const QByteArray &list : lists) {
        QProcess process;
        process.setWorkingDirectory(folder);
        // For md5sum this gives: md5sum -c "$1", or with a filter: sed ... < "$1" | md5sum -c -.
        // The list's name is passed as $1 and never becomes part of the shell's text.
        const QString command =
            meant.isEmpty()
                ? QString(tool + u" \"$1\""_s)
                : QString(QString::fromUtf8(meant) + u" < \"$1\" | "_s + tool + u" -"_s);
        process.start(u"sh"_s, {u"-c"_s, command, u"sh"_s, QString::fromUtf8(list)});
        // The exit code is not looked at: a checker also ends with an error code when a file
        // merely fails, and that is a result here.
        process.waitForFinished(60000);
        // These count lines, not files. A list that names a twice and b once gives 3 OK but only
        // two entries in files.
        qsizetype ok = 0, failed = 0, unread = 0;
        // Splitting at line ends is sound for names that hold one, because the md5sum family
        // prints such a name escaped on a single line.
        for (QByteArray line : process.readAllStandardOutput().split('\n')) {
            QString verdict;
            // None of the three endings is the end of another, so at most one can match: ": FAILED
            // open or read" does not end in ": FAILED".
            for (const QString &v : {Unread, Failed, Ok}) {
                if (line.endsWith(QByteArray(": " + v.toLatin1()))) {
                    verdict = v;
                    break;
                }
            }
            // b3sum gives the reason in parentheses.
            const qsizetype reason = line.lastIndexOf(": FAILED (");
            // The line is cut so that exactly 21 bytes follow the name, ": " and the 19 of Unread,
            // which the chop below then takes off. For a file "a", reason is 1, the cut leaves 22
            // bytes and the chop leaves "a". The printed reason must be long enough to fill those
            // bytes.
            if (verdict.isEmpty() && reason >= 0 && line.endsWith(')')) {
                verdict = Unread;
                line.truncate(reason + 2 + Unread.size());
            }
            // Blank lines and other output that gives no verdict are passed over and not counted.
            if (verdict.isEmpty())
                continue;
            // The 2 is for ": ". From "b: OK" 2 + 2 bytes go and "b" is left.
            QByteArray name = line.chopped(verdict.size() + 2);
            // A leading backslash marks the whole name as escaped. It is dropped before
            // unescaping, or it would be read as the start of an escape itself.
            if (name.startsWith('\\'))
                name = unescaped(QByteArrayView(name).sliced(1));
            judgement.judge(name, verdict);
            (verdict == Ok ? ok : verdict == Failed ? failed : unread) += 1;
        }
        // This is known only from the error output; the counts would be three zeros, as they are
        // for a tool that printed nothing at all.
        if (process.readAllStandardError().contains(NoLines.toLatin1()))
            judgement.lists << u"list %1: %2"_s.arg(QString::fromUtf8(list), NoLines);
        else
            judgement.lists << countsLine(list, ok, failed, unread);
    }
    return judgement;
}

// Puts a row's status into the tools' words. "pending" is a word that toolJudgement never gives,
// so a row that was never finished cannot compare equal.
QString verdictOf(int status) {
    switch (status) {
    case StatusMatch:
        return Ok;
    case StatusNoMatch:
        return Failed;
    case StatusError:
        return Unread;
    default:
        return u"pending"_s;
    }
}

// A list's summary as the status bar words it, in the tools' words.
QString summaryLine(const QString &summary) {
    // "list.md5: 2 match, 1 no match, 0 errors" becomes "list list.md5: 2 OK, 1 FAILED, 0 FAILED
    // open or read". The first group is greedy, so a list name may itself hold ": ", and anything
    // after a ";" is dropped.
    static const QRegularExpression counts(
        u"^(.*): (\\d+) match, (\\d+) no match, (\\d+) errors?(;.*)?$"_s);
    static const QRegularExpression nothing(u"^(.*): no checksum lines? found"_s);
    if (const auto m = nothing.match(summary); m.hasMatch())
        return u"list %1: %2"_s.arg(m.captured(1), NoLines);
    const auto m = counts.match(summary);
    // A summary in any other wording is passed on whole, so the comparison fails and shows the
    // text that was not understood.
    if (!m.hasMatch())
        return u"list summary \"%1\""_s.arg(summary);
    return countsLine(m.captured(1).toUtf8(), m.captured(2).toLongLong(),
                      m.captured(3).toLongLong(), m.captured(4).toLongLong());
}

// The name as the list gave it: the folder taken off a path found there.
QByteArray nameIn(const QByteArray &folder, const QByteArray &path) {
    // The slash is part of the test: with folder /tmp/x, /tmp/x/a becomes a, but /tmp/xy/a stays
    // whole, as does a path that was never under the folder.
    return path.startsWith(QByteArray(folder + '/')) ? path.mid(folder.size() + 1) : path;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The two judgement helpers stand under plain "private" so that they are not run
// as tests.
class TestVerdicts : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void writtenListsReadBack_data();
    void writtenListsReadBack();

private:
    Judgement checkJudgement(const QString &folder, const QList<QByteArray> &lists);
    Judgement windowJudgement(const QString &folder, const QList<QByteArray> &lists);
};

// kelVR8's verdicts through "kelvr8 --check LIST...", started as a user
// starts it in the folder.
Judgement TestVerdicts::checkJudgement(const QString &folder, const QList<QByteArray> &lists) {
    // A runtime folder of its own keeps each run apart from other instances' files there. It is
    // declared before the process, so it is removed only after the process object is gone.
    QTemporaryDir runtime;
    const QString stateFile = runtime.filePath(u"state"_s);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The environment and the working folder must be set before the start; a process already
    // running would not see them.
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"KELVR8_TEST_STATE_FILE"_s, stateFile);
    // Lets the window be made without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The summary is read in the program's own words.
    environment.insert(u"LANGUAGE"_s, u"en"_s);
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // The list names go over as bytes and relative, so they are looked up from the working folder
    // set above.
    startWithBytes(process, QStringLiteral(KELVR8_TEST_HOST), QList<QByteArray>{"--check"} + lists);
    Judgement judgement;
    // The empty judgement cannot pass for a good one, since the tool's side holds a line for each
    // list.
    if (!process.waitForStarted(30000))
        return judgement;
    // Done once every list has its summary and nothing is pending.
    const auto done = [&] {
        // The state is read anew at each call. Without a process id or a summary there is nothing
        // to judge yet.
        const HostState state = readHostState(stateFile);
        if (state.pid == 0 || state.summary.isEmpty())
            return false;
        // A summary alone is not enough: one pending entry keeps the wait going.
        for (const HostEntry &entry : state.entries) {
            if (entry.status == StatusPending)
                return false;
        }
        // Either there are as many summaries as lists, or the current summary already names the
        // last list.
        return state.summaries.size() >= lists.size() ||
               state.summary.startsWith(QFileInfo(QString::fromUtf8(lists.last())).fileName());
    };
    QElapsedTimer timer;
    timer.start();
    // Running out of time is no failure here. The state reached by then is judged, and the
    // comparison shows what is missing.
    while (!done() && timer.elapsed() < 60000)
        QTest::qWait(20);
    // A late change would be written within the state file's delay.
    QTest::qWait(100);
    // Read once more after the pause and before the process is killed, so the verdicts come from a
    // program that is still whole.
    const HostState state = readHostState(stateFile);
    process.kill();
    process.waitForFinished(30000);
    const QByteArray base = QFile::encodeName(folder);
    // Several entries may give the same name; judge folds them into the worst, as it does for the
    // tool's lines.
    for (const HostEntry &entry : state.entries)
        judgement.judge(nameIn(base, entry.path), verdictOf(entry.status));
    for (const QString &summary : state.summaries)
        judgement.lists << summaryLine(summary);
    return judgement;
}

// The same through the window: each list opened with "md5sum" in turn.
Judgement TestVerdicts::windowJudgement(const QString &folder, const QList<QByteArray> &lists) {
    CurrentFolder current(folder);
    PromptAnswers answers;
    Forms forms({}, Forms::Hidden);
    TMainForm &form = *forms.main;
    auto *bar = form.findChild<QueueStatusBar *>();
    for (const QByteArray &list : lists) {
        // The answer must be in place before the click, because the button asks for the file to
        // open.
        answers.chosenFile = folder + u'/' + QString::fromUtf8(list);
        form.btnmd5sum->click();
        // A wait that fails only warns; the rows are compared anyway, and the warning helps to
        // explain the difference.
        if (!waitForImports(form))
            qWarning("import did not end");
        // The status bar tells the end of the queue a little after the last run.
        QElapsedTimer timer;
        timer.start();
        // Both conditions are needed before the next list is opened, or its summary could come
        // before this one's. qWait keeps events running, which the window needs to get there.
        while (!(forms.idle() && bar->queueStatus().summaryReady()) && timer.elapsed() < 60000)
            QTest::qWait(5);
    }
    Judgement judgement;
    const QByteArray base = QFile::encodeName(folder);
    for (int row = 0; row < form.files()->count(); ++row) {
        const FileEntry &entry = form.files()->entry(row);
        judgement.judge(nameIn(base, entry.path()), verdictOf(entry.status()));
    }
    // Each list's summary, as the summary's tooltip keeps them.
    for (const QString &summary : bar->summaryLabel->toolTip().split(u'\n'))
        judgement.lists << summaryLine(summary);
    // The tool's side has no such lines, so any error box makes the comparison fail and shows its
    // text.
    for (const QString &error : std::as_const(answers.errors))
        judgement.lists << u"error box: "_s + error;
    return judgement;
}

void TestVerdicts::verdicts_data() {
    QTest::addColumn<bool>("window"); // through the window, else through kelvr8 --check
    QTest::addColumn<Files>("files");
    QTest::addColumn<QByteArray>("script"); // makes the lists in the folder
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<QString>("tool");     // the tool that judges them
    QTest::addColumn<QByteArray>("meant"); // see toolJudgement
    QTest::addColumn<QString>("fault");    // what is wrong today; empty: nothing

    const Files abc{{"a", "alpha\n"}, {"b", "beta\n"}, {"c", "gamma\n"}};
    // Adds each case twice with the same data, once for each way into kelVR8, so both are held to
    // the same tool output. The suffix keeps the two row names apart.
    const auto add = [](const char *name, const Files &files, const QByteArray &script,
                        const QList<QByteArray> &lists, const QString &tool,
                        const QByteArray &meant, const QString &fault) {
        QTest::addRow("%s, --check", name)
            << false << files << script << lists << tool << meant << fault;
        QTest::addRow("%s, window", name)
            << true << files << script << lists << tool << meant << fault;
    };
    const QList<QByteArray> sums{"checksums.txt"};
    const QList<QByteArray> md5{"list.md5"};

    // Lengths that several kinds share.
    add("md5sum list", abc, "md5sum a b c > checksums.txt", sums, u"md5sum -c"_s, {}, {});
    add("sha256sum list", abc, "sha256sum a b c > checksums.txt", sums, u"sha256sum -c"_s, {}, {});
    // The list is written first and b changed after, so its digest is out of date: 2 OK, 1 FAILED.
    add("sha512sum list, one changed", abc, "sha512sum a b c > checksums.txt; echo changed > b",
        sums, u"sha512sum -c"_s, {}, {});
    // 512 bits are 128 hex digits, just as many as SHA-512 has, and the name checksums.txt does
    // not tell the two apart.
    add("b2sum list named checksums.txt", abc, "b2sum a b c > checksums.txt", sums, u"b2sum -c"_s,
        {}, {});
    add("b2sum -l 384 list named checksums.txt", abc, "b2sum -l 384 a b c > checksums.txt", sums,
        u"b2sum -c"_s, {}, {});
    // 256 / 4 = 64 digits, the length of a SHA-256 digest; in the same way -l 384 gives SHA-384's
    // 96 and -l 128 gives MD5's 32.
    add("b2sum -l 256 list named checksums.txt", abc, "b2sum -l 256 a b c > checksums.txt", sums,
        u"b2sum -c"_s, {}, {});
    add("b2sum -l 128 list named checksums.txt", abc, "b2sum -l 128 a b c > checksums.txt", sums,
        u"b2sum -c"_s, {}, {});
    add("b3sum list named checksums.txt", abc, "b3sum a b c > checksums.txt", sums, u"b3sum -c"_s,
        {}, {});
    // The newer kinds, each list against its own tool.
    // cksfv and rhash print a padded column: made "name: verdict" as the
    // md5sum family prints it (the list's name, added after, is commented out).
    const auto padded = [](const QString &tool) {
        // Turns "a      OK" into "a: OK". Errors are merged in first, since a missing file may be
        // told there. The closing # makes a comment of the "$1" that toolJudgement appends; the
        // list is already named inside. A name's trailing blanks count as padding, so this does
        // not suit names that end in one.
        return tool + u" \"$1\" 2>&1 | sed -n -E 's/^(.*[^ ]) +OK *$/\\1: OK/p; "
                      "s/^(.*[^ ]) +No such file or directory *$/\\1: FAILED open or read/p; "
                      "s/^(.*[^ ]) +(ERR|different CRC) *$/\\1: FAILED/p' #"_s;
    };
    add("b3sum list named B3SUMS, one changed", abc, "b3sum a b c > B3SUMS; echo changed > b",
        {"B3SUMS"}, u"b3sum -c"_s, {}, {});
    add("b3sum list *.b3, its first file gone", abc, "b3sum a b c > sums.b3; rm a", {"sums.b3"},
        u"b3sum -c"_s, {}, {});
    // One file of each verdict: a passes, b fails and c cannot be opened.
    add(".sfv by cksfv, one changed, one gone", abc,
        "cksfv a b c > disk.sfv; echo changed > b; rm c", {"disk.sfv"}, padded(u"cksfv -f"_s), {},
        {});
    add(".sfv by rhash", abc, "rhash --crc32 a b c > disk.sfv; echo changed > a", {"disk.sfv"},
        padded(u"rhash -c"_s), {}, {});
    add("SHA3-256 tags by rhash --bsd", abc,
        "rhash --bsd --sha3-256 a b c > checksums.txt; echo changed > c", sums,
        padded(u"rhash -c"_s), {}, {});
    // The tool is told the kind again when it checks: 128 digits could also be SHA-512 or BLAKE2b.
    add("SHA3-512 plain lines named *.sha3-512", abc,
        "rhash --sha3-512 a b c > sums.sha3-512; echo changed > a", {"sums.sha3-512"},
        padded(u"rhash --sha3-512 -c"_s), {}, {});
    add("xxhsum -H1 list *.xxh64, one changed", abc, "xxhsum -H1 a b c > sums.xxh64; echo x > c",
        {"sums.xxh64"}, u"xxhsum -c"_s, {}, {});
    // 128 bits are 32 digits, the length of an MD5 digest.
    add("xxhsum -H2 list *.xxh128", abc, "xxhsum -H2 a b c > sums.xxh128; echo x > b",
        {"sums.xxh128"}, u"xxhsum -c"_s, {}, {});
    // Digests of 32, 64 and 128 bits in one list, so 8, 16 and 32 digits; the width may change
    // from one line to the next.
    add("xxhsum --tag lines of three widths", abc,
        "xxhsum --tag -H0 a > checksums.txt; xxhsum --tag -H1 b >> checksums.txt; "
        "xxhsum --tag -H2 c >> checksums.txt; echo x > a",
        sums, u"xxhsum -c"_s, {}, {});
    add("xxhsum -H3 list, its tag form", abc, "xxhsum -H3 a b c > checksums.txt; echo x > c", sums,
        u"xxhsum -c"_s, {}, {});
    // The name holds both B2SUMS and sha512, and both kinds have 128 digits. The digests are
    // SHA-512.
    add("sha512sum list named B2SUMS.sha512", abc, "sha512sum a b c > B2SUMS.sha512",
        {"B2SUMS.sha512"}, u"sha512sum -c"_s, {}, {});
    // With a gone, the first line has no file against which a guessed kind could be tried.
    add("b2sum list, its first file gone", abc, "b2sum a b c > checksums.txt; rm a", sums,
        u"b2sum -c"_s, {}, {});
    add("b2sum list, one changed", abc, "b2sum a b c > checksums.txt; echo changed > b", sums,
        u"b2sum -c"_s, {}, {});
    // No digest fits any file, so trying kinds until one matches would find none. The result is
    // still 0 OK, 3 FAILED.
    add("b2sum list, every file changed", abc,
        "b2sum a b c > checksums.txt; for f in a b c; do echo x > $f; done", sums, u"b2sum -c"_s,
        {}, {});

    // Names read exactly as md5sum reads them.
    const QByteArray fName = "printf '%s  f \\n' \"$(d f md5sum)\" > list.md5";
    add("f and \"f \", the line names \"f \"", {{"f", "alpha\n"}, {"f ", "other\n"}}, fName, md5,
        u"md5sum -c"_s, {}, {});
    // After the digest, " *" is the separator and the binary mark, so the line names g. The digest
    // is that of "*g", so g fails; a pass would mean that the star was taken into the name.
    add("*g and g, binary mode", {{"*g", "alpha\n"}, {"g", "other\n"}},
        "printf '%s *g\\n' \"$(d '*g' md5sum)\" > list.md5", md5, u"md5sum -c"_s, {}, {});
    // Of the three blanks two belong to the separator and the third to the name, so " k" is
    // checked against k's digest and fails.
    add("\" k\" and k", {{" k", "other\n"}, {"k", "alpha\n"}},
        "printf '%s   k\\n' \"$(d k md5sum)\" > list.md5", md5, u"md5sum -c"_s, {}, {});
    add("k and k with a form feed", {{"k\f", "other\n"}, {"k", "alpha\n"}},
        "printf '%s  k\\f\\n' \"$(d k md5sum)\" > list.md5", md5, u"md5sum -c"_s, {}, {});
    add("k and k with a ^A", {{"k\x01", "other\n"}, {"k", "alpha\n"}},
        "printf '%s  k\\001\\n' \"$(d k md5sum)\" > list.md5", md5, u"md5sum -c"_s, {}, {});
    // The name is what follows the star, blank included: " name". Each of the two other files
    // stands for a wrong reading, and "* name" would even pass.
    add("\"D * name\"", {{" name", "other\n"}, {"* name", "alpha\n"}, {"name", "third\n"}},
        "printf '%s * name\\n' \"$(d '* name' md5sum)\" > list.md5", md5, u"md5sum -c"_s, {}, {});
    add("md5sum list with CR LF", abc, "md5sum a b c | sed 's/$/\\r/' > list.md5", md5,
        u"md5sum -c"_s, {}, {});
    // Where the exact name names no file, the name the user meant is tried.
    add("\"f \" named, only f there", {{"f", "alpha\n"}}, fName, md5, u"md5sum -c"_s,
        "sed 's/ $//'", {});
    // printf '%032d' 0 prints 32 zeros, a well-formed MD5 digest that fits none of the files. The
    // file f is found and fails; it is not reported as unreadable.
    add("\"f \" named, only f there, wrong digest", {{"f", "alpha\n"}},
        "printf '%032d  f \\n' 0 > list.md5", md5, u"md5sum -c"_s, "sed 's/ $//'", {});
    add("a byte-order mark", abc, "printf '\\357\\273\\277' > list.md5; md5sum a b c >> list.md5",
        md5, u"md5sum -c"_s, "sed '1s/^\\xef\\xbb\\xbf//'", {});

    // Every line judged and counted.
    add("a name of blanks only", abc,
        "md5sum a > list.md5; printf '%s    \\n' \"$(d a md5sum)\" >> list.md5", md5,
        u"md5sum -c"_s, {}, {});
    // The counts are 1 OK and 1 FAILED, but the file a is FAILED. The next case turns the lines
    // round, so neither the first nor the last line may simply win.
    add("a bad line, then a good one for the same file", abc,
        "printf '%032d  a\\n' 0 > list.md5; md5sum a >> list.md5", md5, u"md5sum -c"_s, {}, {});
    add("a good line, then a bad one for the same file", abc,
        "md5sum a > list.md5; printf '%032d  a\\n' 0 >> list.md5", md5, u"md5sum -c"_s, {}, {});
    // Three lines and two files: the count is 3 OK.
    add("the same line twice", abc, "md5sum a b a > list.md5", md5, u"md5sum -c"_s, {}, {});
    add("a bad MD5 line and a good SHA-256 line for one file", abc,
        "printf 'MD5 (a) = %032d\\n' 0 > mixed.txt; sha256sum --tag a b >> mixed.txt",
        {"mixed.txt"}, u"cksum -c"_s, {}, {});
    add("a good MD5 line and a bad SHA-256 line for one file", abc,
        "md5sum --tag a > mixed.txt; printf 'SHA256 (a) = %064d\\n' 0 >> mixed.txt", {"mixed.txt"},
        u"cksum -c"_s, {}, {});
    // Four lines give 3 OK and 1 FAILED. The MD5 kind comes back after another one, so its later
    // good line must not wipe out the earlier bad one.
    add("MD5, SHA-256 and MD5 again for one file, the first line bad", abc,
        "printf 'MD5 (a) = %032d\\n' 0 > mixed.txt; sha256sum --tag a >> mixed.txt;"
        "md5sum --tag a b >> mixed.txt",
        {"mixed.txt"}, u"cksum -c"_s, {}, {});
    add("three kinds for one file, the middle one bad", abc,
        "md5sum --tag a > mixed.txt; printf 'SHA256 (a) = %064d\\n' 0 >> mixed.txt;"
        "b2sum --tag a >> mixed.txt",
        {"mixed.txt"}, u"cksum -c"_s, {}, {});
    // Each list keeps its own counts, 0 OK and 1 FAILED for one.txt and 2 OK for two.txt, while a
    // as a file is FAILED.
    add("an MD5 list fails a file, a SHA-256 list passes it", abc,
        "printf 'MD5 (a) = %032d\\n' 0 > one.txt; sha256sum --tag a b > two.txt",
        {"one.txt", "two.txt"}, u"cksum -c"_s, {}, {});
    add("two lists, the first fails a file, the second passes it", abc,
        "printf '%032d  a\\n' 0 > one.md5; md5sum a b > two.md5", {"one.md5", "two.md5"},
        u"md5sum -c"_s, {}, {});
    // openssl's forms, given to the coreutils tool in its own words.
    add("openssl dgst -sha256, one changed", abc,
        "openssl dgst -sha256 a b c > list.txt; echo changed > b", {"list.txt"}, u"sha256sum -c"_s,
        "sed -E 's/^SHA2?-?256\\((.*)\\)= (.*)$/\\2  \\1/'", {});
    // The filter turns "BLAKE2B-512(a)= D" into "D  a", the plain form that b2sum reads.
    add("openssl dgst -blake2b512", abc, "openssl dgst -blake2b512 a b c > list.txt; rm c",
        {"list.txt"}, u"b2sum -c"_s, "sed -E 's/^BLAKE2[bB]-?512\\((.*)\\)= (.*)$/\\2  \\1/'", {});
    add("openssl dgst -md5 -r", abc, "openssl dgst -md5 -r a b > list.md5; echo changed > a", md5,
        u"md5sum -c"_s, {}, {});
    add("sha1sum list named checksums.txt, one changed", abc,
        "sha1sum a b c > checksums.txt; echo changed > c", sums, u"sha1sum -c"_s, {}, {});
    // Names the kernel resolves: the file the line names is the one opened.
    add("a name through a symbolic link and ..", abc,
        "mkdir -p other/x; echo elsewhere > other/a; ln -s other/x sub; md5sum a > list.md5;"
        "printf '%s  sub/../a\\n' \"$(d other/a md5sum)\" >> list.md5",
        md5, u"md5sum -c"_s, {}, {});
    // A folder can be named but not read as a file, so the tool gives it "FAILED open or read" and
    // not a mismatch.
    add("a folder named by a line", abc,
        "mkdir d; md5sum a > list.md5; printf '%032d  d\\n' 0 >> list.md5", md5, u"md5sum -c"_s, {},
        {});
    add("a link that leads nowhere", abc,
        "ln -s gone dangling; md5sum a > list.md5; printf '%032d  dangling\\n' 0 >> list.md5", md5,
        u"md5sum -c"_s, {}, {});
    // The tool prints the names as the lines spell them, so a is OK and ./a is FAILED, two entries
    // for one file.
    add("one file by two spellings, one line bad", abc,
        "md5sum a > list.md5; printf '%032d  ./a\\n' 0 >> list.md5", md5, u"md5sum -c"_s, {}, {});
    add("upper-case digits, leading blanks, a tab before the name", abc,
        "printf '%s  a\\n' \"$(d a md5sum | tr a-f A-F)\" > list.md5; printf '  %s  b\\n' \"$(d b "
        "md5sum)\" >> list.md5;"
        "printf '%s\\t c\\n' \"$(d c md5sum)\" >> list.md5",
        md5, u"md5sum -c"_s, {}, {});
    // The line reads "MD5 (x) = y) = D". The name ends at the last ") = ", not at the first.
    add("a tag line whose name holds ') = '", Files{{"x) = y", "odd\n"}, {"b", "beta\n"}},
        "md5sum --tag 'x) = y' b > list.md5", md5, u"md5sum -c"_s, {}, {});
    // The second line is printed without a line end and must still be judged, giving 2 OK.
    add("an empty file and a line without its end", Files{{"e", ""}, {"b", "beta\n"}},
        "md5sum e > list.md5; printf '%s  b' \"$(d b md5sum)\" >> list.md5", md5, u"md5sum -c"_s,
        {}, {});
    // The ":" does nothing, but its redirection makes the file with no bytes in it.
    add("an empty list", abc, ": > list.md5", md5, u"md5sum -c"_s, {}, {});
    add("blank lines and comments only", abc, "printf '\\n  \\n# made by hand\\n' > list.md5", md5,
        u"md5sum -c"_s, {}, {});
    add("lines not understood only", abc, "printf 'hello\\nworld\\n' > list.md5", md5,
        u"md5sum -c"_s, {}, {});
}

void TestVerdicts::verdicts() {
    QFETCH(bool, window);
    QFETCH(Files, files);
    QFETCH(QByteArray, script);
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QString, tool);
    QFETCH(QByteArray, meant);
    QFETCH(QString, fault);
    // The expected result comes from the tool itself, so without it there is nothing to compare
    // and the row is skipped.
    if (!toolInstalled(tool))
        QSKIP(qPrintable(tool.section(u' ', 0, 0) + u" is not installed"_s));

    QTemporaryDir dir;
    // The canonical path matters because nameIn takes the folder off by comparing bytes; a
    // symbolic link in the temporary path could make the two differ.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    for (const auto &[name, content] : files)
        QVERIFY(writeFile(QFile::encodeName(folder) + '/' + name, content));
    // The files must be there first, since the script computes digests from them before it changes
    // or removes any.
    QVERIFY(runScript(folder, script));

    const Judgement expected = toolJudgement(folder, tool, lists, meant);
    QVERIFY(!expected.lists.isEmpty());
    const Judgement found = window ? windowJudgement(folder, lists) : checkJudgement(folder, lists);
    // A row with a fault text must fail the comparison below; if it passes, Qt Test reports that
    // as an unexpected pass.
    if (!fault.isEmpty())
        QEXPECT_FAIL("", qPrintable(fault), Abort);
    QCOMPARE(found.text(), expected.text());
}

void TestVerdicts::writtenListsReadBack_data() {
    QTest::addColumn<QByteArray>("script"); // makes the lists the window verifies first
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QStringList>("readers"); // tools that must read the written list back

    // Names that md5sum would take otherwise in a plain line, in "$@".
    const auto all = [](const char *tool, const char *list) {
        // For md5sum this gives: md5sum -- "$@" > list.md5. The "--" ends the options, so no name
        // can be taken for one.
        return QByteArray(tool).append(" -- \"$@\" > ").append(list);
    };
    QTest::newRow("MD5") << all("md5sum", "list.md5") << QList<QByteArray>{"list.md5"} << false
                         << QStringList{u"md5sum -c"_s};
    QTest::newRow("MD5, upper case") << all("md5sum", "list.md5") << QList<QByteArray>{"list.md5"}
                                     << true << QStringList{u"md5sum -c"_s};
    QTest::newRow("SHA-256") << all("sha256sum", "SHA256SUMS") << QList<QByteArray>{"SHA256SUMS"}
                             << false << QStringList{u"sha256sum -c"_s, u"cksum -c"_s};
    // The "; " after the first three list names ends each command, so the four join into one
    // script. Four lists of six names are 24 lines, yet the test wants one row a file: six.
    QTest::newRow("SHA-1, SHA-224, SHA-384, SHA-512")
        << QByteArray(all("sha1sum", "SHA1SUMS; ") + all("sha224sum", "SHA224SUMS; ") +
                      all("sha384sum", "SHA384SUMS; ") + all("sha512sum", "SHA512SUMS"))
        << QList<QByteArray>{"SHA1SUMS", "SHA224SUMS", "SHA384SUMS", "SHA512SUMS"} << false
        << QStringList{u"cksum -c"_s};
    QTest::newRow("SHA-512") << all("sha512sum", "SHA512SUMS") << QList<QByteArray>{"SHA512SUMS"}
                             << false << QStringList{u"sha512sum -c"_s, u"cksum -c"_s};
    QTest::newRow("BLAKE2b-512") << all("b2sum", "B2SUMS") << QList<QByteArray>{"B2SUMS"} << false
                                 << QStringList{u"b2sum -c"_s, u"cksum -c"_s};
    // A 256-bit digest has 64 digits, as SHA-256 has, so the written list must make clear which
    // kind it holds.
    QTest::newRow("BLAKE2b-256, upper case")
        << all("b2sum -l 256", "files.b2") << QList<QByteArray>{"files.b2"} << true
        << QStringList{u"b2sum -c"_s, u"cksum -c"_s};
    QTest::newRow("BLAKE2b-128") << all("b2sum -l 128", "B2SUMS") << QList<QByteArray>{"B2SUMS"}
                                 << false << QStringList{u"b2sum -c"_s, u"cksum -c"_s};
    // Each kind takes two of the six names, and the written list then holds three kinds, which
    // calls for a reader that takes them together.
    QTest::newRow("mixed kinds")
        << QByteArray(
               "md5sum -- \"$1\" \"$2\" > list.md5; sha256sum -- \"$3\" \"$4\" > SHA256SUMS; "
               "b2sum -l 256 -- \"$5\" \"$6\" > files.b2")
        << QList<QByteArray>{"list.md5", "SHA256SUMS", "files.b2"} << false
        << QStringList{u"cksum -c"_s};
}

// Entries of every kind, verified through the window, written by the "md5 list"
// dialog and read back: by each tool of their kind, and by kelVR8 itself.
void TestVerdicts::writtenListsReadBack() {
    QFETCH(QByteArray, script);
    QFETCH(QList<QByteArray>, lists);
    QFETCH(bool, upperCase);
    QFETCH(QStringList, readers);

    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // A blank at either end, a star, a backslash and a line end are the characters that a plain
    // checksum line could lose or misread. Each file's content starts with its name, so no two
    // digests are equal and a mix-up cannot pass.
    const QList<QByteArray> names{"a", " lead", "trail ", "*star", "back\\slash", "new\nline"};
    QStringList arguments;
    for (const QByteArray &name : names) {
        QVERIFY(writeFile(QFile::encodeName(folder) + '/' + name, name + " bytes\n"));
        arguments << QString::fromUtf8(name);
    }
    // The arguments keep the order of names, so "$1" is a and "$6" is the name with the line end.
    QVERIFY(runScript(folder, script, arguments));

    const QString written = u"written.txt"_s;
    {
        // The block ends the window and the prompt answers before the list is read back, which for
        // kelVR8 opens a window of its own.
        CurrentFolder current(folder);
        PromptAnswers answers;
        Forms forms({}, Forms::Hidden);
        TMainForm &form = *forms.main;
        for (const QByteArray &list : lists) {
            answers.chosenFile = folder + u'/' + QString::fromUtf8(list);
            form.btnmd5sum->click();
            QVERIFY(waitForImports(form));
        }
        form.StartNextPending();
        // An idle queue alone could also be one that has not begun, so no pending row may be left
        // either.
        QTRY_VERIFY_WITH_TIMEOUT(forms.idle() && form.files()->firstPendingRow() < 0, 60000);
        // A name that was misread or split would show as a row too many or as one that does not
        // match.
        QCOMPARE(form.files()->count(), names.size());
        QCOMPARE(form.files()->statusCount(StatusMatch), names.size());

        Tmd5filelist dialog(form.files(), &form);
        dialog.show();
        dialog.cbUpperCase->setChecked(upperCase);
        // As with the other button, the answer is set before the click, and the check box before
        // that, since the save uses both.
        answers.chosenFile = folder + u'/' + written;
        dialog.btnSave->click();
        QVERIFY(answers.errors.isEmpty());
    }

    // Here the expected result is built by hand, not taken from a tool: each name OK and a count
    // of 6, 0, 0, whichever reader is asked.
    Judgement allGood;
    for (const QByteArray &name : names)
        allGood.judge(name, Ok);
    allGood.lists << countsLine(written.toUtf8(), names.size(), 0, 0);
    for (const QString &reader : readers + QStringList{u"kelvr8"_s}) {
        if (!toolInstalled(reader))
            continue;
        // The empty filter makes the tool read the written bytes just as they are, with no
        // allowance for their form.
        const Judgement found = reader == u"kelvr8"_s
                                    ? windowJudgement(folder, {written.toUtf8()})
                                    : toolJudgement(folder, reader, {written.toUtf8()}, {});
        QVERIFY2(found.text() == allGood.text(),
                 qPrintable(reader + u" read:\n"_s + found.text().join(u'\n') + u"\n\n"_s +
                            QString::fromUtf8(readFile(folder + u'/' + written))));
    }
}

// The main that this makes creates the application object before the tests run, which the forms
// need.
QTEST_MAIN(TestVerdicts)
#include "tst_verdicts.moc"

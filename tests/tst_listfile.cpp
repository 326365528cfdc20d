// Reading and saving list files, and the list text built from the file list.
#include "lists/listfile.h"
#include "lists/listtext.h"
#include "model/filelistmodel.h"

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Checks that checksum lists survive the way to disk and back, and that the text, format and name
// of a saved list follow from the hashed entries of a file list. The file calls return a message
// that is empty on success, so the tests compare the whole message on failure and also look at
// what is left on disk. Each disk test works in its own temporary folder, and the list tests fill
// a fresh FileListModel in memory. Only the failed-write test changes state of the whole process,
// and it undoes that before it checks results.
Q_DECLARE_METATYPE(DigestKind)

namespace {

// Lowers this process's file-size limit for its lifetime, as a full disk
// would stop a write part-way. The signal such a write raises is ignored
// meanwhile, so that the write fails with EFBIG instead.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can meet the low limit while the
    // signal could still end the process. Only the soft limit changes; the hard one stays as
    // saved, which is what lets the destructor raise the soft limit again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit goes back up first, so the old signal handling
    // never meets the low limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler when it is destroyed, while the first object
    // still counts on them.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // False if the system refused the new limit. A test must then skip, as its write would simply
    // succeed.
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s;   // MD5 of "a", RFC 1321
const QString DigestAbc = u"900150983cd24fb0d6963f7d28e17f72"_s; // MD5 of "abc", RFC 1321

} // namespace

// Qt Test finds the private slots through the meta-object. A slot named with _data runs first and
// fills a table, and the slot of the same name without it then runs once for each row. The class
// has no fields, so no test depends on what another one left behind.
class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void readInPieces();
    void readFailures_data();
    void readFailures();
    void readAtTheLimit();
    void saveReplacesWhole();
    void saveEmpty();
    void saveIntoMissingFolder();
    void saveRefusesNonRegularTargets_data();
    void saveRefusesNonRegularTargets();
    void failedWriteKeepsEarlierFile_data();
    void failedWriteKeepsEarlierFile();
    void listTextTakesHashedEntries();
    void crc32ListText_data();
    void crc32ListText();
    void chosenFolder_data();
    void chosenFolder();
    void suggestedName_data();
    void suggestedName();
};

// A list of several pieces reads as it does whole, also where a piece ends
// between the CR and the LF of a line end or inside a name.
void TestListFile::readInPieces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    QByteArray content;
    // The loop runs on past three pieces, so that lines are also cut at later boundaries. The
    // number in each name makes a lost, doubled or reordered line show up in the comparison.
    for (int i = 0; content.size() < 3 * ChecksumListPieceSize; ++i) {
        const QByteArray line = DigestA.toLatin1() + " file " + QByteArray::number(i) + "\r\n";
        // A CR as the last byte of the first piece, a name across the second.
        if (content.size() < ChecksumListPieceSize &&
            content.size() + line.size() > ChecksumListPieceSize)
            content.append(QByteArray(ChecksumListPieceSize - 1 - content.size(), ' ') + "\r\n");
        content.append(line);
    }
    // Guards the layout built above. The padding line fills up to one byte short of the piece and
    // then adds CR LF, so the CR is the last byte of the first piece and the LF the first of the
    // second. A line ending exactly at the boundary would skip the padding, and the test would no
    // longer cover a split line end.
    QCOMPARE(content.at(ChecksumListPieceSize - 1), '\r');
    // The tail mixes forms: a tag line ended by a bare LF, a line that is no entry, and a last
    // entry with no line end, which must still be taken when the file ends.
    content.append("MD5 (tag) = " + DigestAbc.toLatin1() + "\nnot a line\n" + DigestA.toLatin1() +
                   " last");
    QVERIFY(writeFile(path, content));

    ChecksumListReport expectedReport;
    // Reading the same bytes from memory in one go gives the reference result for both the entries
    // and the report.
    const QList<ChecksumEntry> expected = readChecksumList(content, &expectedReport);
    QList<ChecksumEntry> entries;
    ChecksumListReport report;
    QVERIFY(readChecksumListFile(
                QFile::encodeName(path),
                [&entries](ChecksumEntry &&entry) { entries.append(std::move(entry)); }, report)
                .isEmpty());
    QCOMPARE(entries.size(), expected.size());
    QVERIFY(entries == expected);
    QCOMPARE(report, expectedReport);
    // Only "not a line" counts here; the line of blanks used as padding must not. Without this
    // fixed number, the two reads could agree on the same wrong count.
    QCOMPARE(report.notUnderstood, 1);
    QCOMPARE(entries.last().name, QByteArray("last"));
}

void TestListFile::readFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1: the list's path
    QTest::newRow("missing") << u"missing"_s
                             << u"Cannot open file \"%1\". "_s +
                                    QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("a FIFO") << u"fifo"_s << u"Cannot open file \"%1\". Not a regular file"_s;
    QTest::newRow("a folder") << u"folder"_s << u"Cannot open file \"%1\". Not a regular file"_s;
    // The two-argument arg() fills both places in one pass, so the "%1" put in for the path stays
    // in the text for the test to fill later. Chained arg() calls would put the size there
    // instead. The size is written in the default locale, with its digit grouping.
    QTest::newRow("one byte over the limit")
        << u"huge"_s
        << u"Cannot read file \"%1\". It is too large for a checksum list (%2 bytes; the "
           u"limit is 1 GiB)."_s.arg(u"%1"_s, QLocale().toString(ChecksumListSizeLimit + 1));
}

// Nothing is handed on from a list that cannot be read.
void TestListFile::readFailures() {
    // For "missing" no branch below applies, so nothing is created at the path.
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    if (kind == u"fifo") {
        // This FIFO has no writer, so a plain blocking open for reading would hang the test
        // instead of failing.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"huge") {
        // The file begins with a valid line, so a reader that handed on entries before checking
        // the size would raise the count. Resizing then extends it with zero bytes, which need
        // little disk space where sparse files are supported.
        QVERIFY(writeFile(path, (DigestA + u" a\r\n"_s).toLatin1()));
        QVERIFY(QFile::resize(path, ChecksumListSizeLimit + 1));
    }
    int taken = 0;
    // Starts with non-zero counts, so the last comparison proves that a failed read resets the
    // report rather than leaving it alone.
    ChecksumListReport report{1, 2, 3};
    QCOMPARE(readChecksumListFile(
                 QFile::encodeName(path), [&taken](ChecksumEntry &&) { ++taken; }, report),
             message.arg(path));
    QCOMPARE(taken, 0);
    QCOMPARE(report, ChecksumListReport());
}

// A list of the largest size is still read; a NUL at its start ends it at once.
void TestListFile::readAtTheLimit() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    QVERIFY(writeFile(path, QByteArray()));
    // Exactly the limit is accepted, while the "huge" row of readFailures, one byte longer, is
    // refused.
    QVERIFY(QFile::resize(path, ChecksumListSizeLimit));
    ChecksumListReport report{1, 2, 3};
    QVERIFY(readChecksumListFile(
                QFile::encodeName(path), [](ChecksumEntry &&) {}, report)
                .isEmpty());
    QCOMPARE(report, ChecksumListReport());
}

void TestListFile::saveReplacesWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    // The earlier content is 1000 bytes and the new text 36, so writing over it without cutting it
    // off would leave a tail that the comparison finds.
    QVERIFY(writeFile(path, QByteArray(1000, 'e')));
    const QByteArray text = (DigestA + u" a\r\n"_s).toUtf8();
    QVERIFY(saveListFile(path.toUtf8(), text).isEmpty());
    QCOMPARE(readFile(path), text);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"l.md5sum"_s});
}

// An empty text is a valid list: saving it must leave a file of zero bytes, neither keeping the
// earlier content nor removing the file.
void TestListFile::saveEmpty() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    QVERIFY(writeFile(path, "earlier"));
    QVERIFY(saveListFile(path.toUtf8(), QByteArray()).isEmpty());
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestListFile::saveIntoMissingFolder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"no such folder/l.md5sum"_s);
    const QString message = saveListFile(path.toUtf8(), "x");
    // Only the fixed part of the message is compared. The reason after it comes in other words, so
    // the test just asks that there is one.
    const QString prefix = u"Cannot create file \"%1\". "_s.arg(path);
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QVERIFY(message.size() > prefix.size());
    QVERIFY(!QFileInfo::exists(path));
}

void TestListFile::saveRefusesNonRegularTargets_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void TestListFile::saveRefusesNonRegularTargets() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"target"_s);
    if (kind == u"fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));

    const QString message = saveListFile(path.toUtf8(), "x");
    QCOMPARE(message,
             u"Cannot create file \"%1\". It exists and is not a regular file."_s.arg(path));
    // The target must still be what it was: a save that renamed a new file over the FIFO would
    // turn it into a regular file. The word struct is needed because the function stat hides the
    // type of the same name.
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(S_ISFIFO(info.st_mode), kind == u"fifo");
    QCOMPARE(S_ISDIR(info.st_mode), kind == u"folder");
    // QDir lists a FIFO only when System is given. A count of 1 means that the target is there and
    // no working file was left next to it.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
        1);
}

void TestListFile::failedWriteKeepsEarlierFile_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");
    // Here 65536 bytes meet a limit of 4096, so the write fails after part of the text has gone
    // out.
    QTest::newRow("stops part-way through a large text") << 64 * 1024 << 4096;
    // A text this short can sit in a buffer, so the error may show only when the buffer is
    // flushed. A save that checked nothing but its write calls would report success.
    QTest::newRow("a small text held in the buffer") << 100 << 10;
}

void TestListFile::failedWriteKeepsEarlierFile() {
    QFETCH(int, size);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"l.md5sum"_s);
    const QByteArray earlier = (DigestAbc + u" abc\r\n"_s).toUtf8();
    QVERIFY(writeFile(path, earlier));
    const QByteArray text = QByteArray(size, 'y');

    QString message;
    {
        // The limit covers every regular file this process writes, perhaps the test log too, so
        // the block ends it before any result is compared. QSKIP returns from inside the block,
        // and the destructor still runs then.
        FileSizeLimit sizeLimit(static_cast<rlim_t>(limit));
        if (!sizeLimit.active())
            QSKIP("cannot lower the file-size limit");
        message = saveListFile(path.toUtf8(), text);
    }
    QCOMPARE(message,
             u"Cannot write file \"%1\". %2"_s.arg(path, QString::fromLocal8Bit(strerror(EFBIG))));
    // The earlier list must survive byte for byte, which rules out cutting the target short before
    // the new text is complete.
    QCOMPARE(readFile(path), earlier);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"l.md5sum"_s});
}

void TestListFile::listTextTakesHashedEntries() {
    FileListModel files(PathSyntax::Posix);
    // The second argument holds the computed digest, an error text, or nothing while the entry is
    // pending; the third is the reference. This entry has only a reference and must give no line.
    files.UpdateFileEntry("/d/pending"_ba, QString(), DigestA, Md5Kind);
    // The digest is stored in capitals but expected in small letters below, so the case comes from
    // the options and not from the stored text.
    files.UpdateFileEntry("/d/match"_ba, DigestA.toUpper(), DigestA, Md5Kind);
    files.UpdateFileEntry("/d/failed"_ba, u"error: Permission denied"_s, QString(), Md5Kind);
    // A digest that differs from its reference is still listed, with the computed value.
    files.UpdateFileEntry("/d/no match \u00e4"_ba, DigestAbc, DigestA, Md5Kind);
    files.UpdateFileEntry("/d/no reference"_ba, DigestAbc, QString(), Md5Kind);

    ListTextOptions options;
    // The reference is never written; the digest in the chosen case.
    QCOMPARE(checksumListText(files, options),
             (DigestA + u" match\r\n"_s + DigestAbc + u" no match \u00e4\r\n"_s + DigestAbc +
              u" no reference\r\n"_s)
                 .toUtf8());
    options.upperCase = true;
    // LastFolder keeps one folder in front of the name, so "/d/match" becomes "d/match", where the
    // default options gave "match".
    options.mode = ListPathMode::LastFolder;
    QCOMPARE(checksumListText(files, options),
             (DigestA.toUpper() + u" d/match\r\n"_s + DigestAbc.toUpper() +
              u" d/no match \u00e4\r\n"_s + DigestAbc.toUpper() + u" d/no reference\r\n"_s)
                 .toUtf8());
    QCOMPARE(checksumListText(FileListModel(PathSyntax::Posix), options), QByteArray());
}

void TestListFile::crc32ListText_data() {
    QTest::addColumn<QByteArray>("name"); // of the second of two CRC32 entries
    QTest::addColumn<bool>("sfv");
    QTest::newRow("plain") << "b.bin"_ba << true;
    // Two blanks in a row must come back as two, though a blank also parts the name from the CRC.
    QTest::newRow("blanks inside") << "b  c.bin"_ba << true;
    // Names are handled as bytes: 0xff is never valid in UTF-8, and a detour through QString would
    // lose it.
    QTest::newRow("not UTF-8") << "b\xff.bin"_ba << true;
    // These would come back as a comment, another name or two lines.
    QTest::newRow("semicolon in front") << ";b.bin"_ba << false;
    QTest::newRow("blank in front") << " b.bin"_ba << false;
    QTest::newRow("blank at the end") << "b.bin "_ba << false;
    QTest::newRow("line end") << "b\nc"_ba << false;
}

// CRC32 entries alone make an .sfv: a comment line, then "NAME CRC" in
// capitals; a name it could not give back keeps the whole list in tag lines.
void TestListFile::crc32ListText() {
    QFETCH(QByteArray, name);
    QFETCH(bool, sfv);
    const DigestKind crc32 = DigestKind::of(DigestAlgorithm::Crc32);
    FileListModel files(PathSyntax::Posix);
    files.UpdateFileEntry("/d/a.bin"_ba, u"0a1b2c3d"_s, QString(), crc32);
    files.UpdateFileEntry("/d/pending"_ba, QString(), u"00000000"_s, crc32);
    // The pending and failed entries stand around this one, so the list must have two entries and
    // not four.
    files.UpdateFileEntry("/d/" + name, u"ffee0011"_s, u"ffee0011"_s, crc32);
    files.UpdateFileEntry("/d/failed"_ba, u"error: gone"_s, QString(), crc32);
    const QByteArray text = checksumListText(files, {});
    // The reader is given a file name ending in .sfv only when that format is expected, and the
    // list must then give back the same names.
    const QList<ChecksumEntry> back = readChecksumList(text, nullptr, sfv ? "l.sfv" : "l");
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].name, "a.bin"_ba);
    QCOMPARE(back[1].name, name);
    // An .sfv holds the CRC in capitals, so the case is evened out to let one check serve both
    // formats.
    QCOMPARE(back[1].digest.toLower(), "ffee0011"_ba);
    QCOMPARE(back[1].kind, crc32);
    QCOMPARE(text.startsWith(';'), sfv);
    // The suggested suffix and the text must choose the format by the same rule, or a list in tag
    // lines would be offered as an .sfv.
    QCOMPARE(suggestedListName(files).suffix, sfv ? u"sfv"_s : QString());
    if (sfv)
        QVERIFY(text.endsWith(QByteArray("\r\n" + name + " FFEE0011\r\n")));
}

void TestListFile::chosenFolder_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    const auto p = PathSyntax::Posix;
    QTest::newRow("posix: folder") << p << u"/data"_s << u"/data"_s;
    QTest::newRow("posix: final separator") << p << u"/data/"_s << u"/data"_s;
    // A root keeps its separator, since without it the text would be empty.
    QTest::newRow("posix: root") << p << u"/"_s << u"/"_s;
    QTest::newRow("posix: doubled root") << p << u"//"_s << u"/"_s;
    const auto w = PathSyntax::Windows;
    QTest::newRow("windows: folder") << w << u"C:\\data\\"_s << u"C:\\data"_s;
    // "C:" without the separator means the current folder of that drive, not its root, so the
    // separator has to stay.
    QTest::newRow("windows: drive root") << w << u"C:\\"_s << u"C:\\"_s;
    QTest::newRow("windows: root") << w << u"\\"_s << u"\\"_s;
    // The separator after a share is dropped, unlike the one after a drive.
    QTest::newRow("windows: share") << w << u"\\\\server\\share\\"_s << u"\\\\server\\share"_s;
}

void TestListFile::chosenFolder() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(chosenFolderText(folder, syntax), expected);
}

// Defines main for this test program. The slots are reached through the meta-object, so those
// defined further down run as well.
QTEST_MAIN(TestListFile)
void TestListFile::suggestedName_data() {
    QTest::addColumn<QList<DigestKind>>("kinds"); // of hashed entries
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("md5");
    const DigestKind md5 = Md5Kind;
    const DigestKind sha1 = DigestKind::of(DigestAlgorithm::Sha1);
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    const DigestKind sha512 = DigestKind::of(DigestAlgorithm::Sha512);
    const DigestKind b2 = DigestKind::of(DigestAlgorithm::Blake2b);
    // 32 is the digest length in bytes, which makes 64 hex digits. Both lengths of BLAKE2b share
    // one list name.
    const DigestKind b2short = *DigestKind::blake2b(32);
    // With no hashed entry at all the name falls back to the MD5 one, and the md5 flag is set too.
    QTest::newRow("empty") << QList<DigestKind>{} << u"MD5SUMS"_s << true;
    QTest::newRow("MD5") << QList<DigestKind>{md5, md5} << u"MD5SUMS"_s << true;
    QTest::newRow("SHA-1") << QList<DigestKind>{sha1} << u"SHA1SUMS"_s << false;
    QTest::newRow("SHA-256") << QList<DigestKind>{sha256, sha256} << u"SHA256SUMS"_s << false;
    QTest::newRow("SHA-512") << QList<DigestKind>{sha512} << u"SHA512SUMS"_s << false;
    QTest::newRow("BLAKE2b") << QList<DigestKind>{b2} << u"B2SUMS"_s << false;
    QTest::newRow("BLAKE2b-256") << QList<DigestKind>{b2short} << u"B2SUMS"_s << false;
    // Two kinds in one list fit no single tool's name, so the neutral one is expected.
    QTest::newRow("mixed") << QList<DigestKind>{md5, sha256} << u"CHECKSUMS"_s << false;
    const DigestKind crc32 = DigestKind::of(DigestAlgorithm::Crc32);
    QTest::newRow("CRC32") << QList<DigestKind>{crc32, crc32} << u"CHECKSUMS.sfv"_s << false;
}

// A saved list is offered under the name its kind's tool gives it; only
// hashed entries, which the list holds, count.
void TestListFile::suggestedName() {
    QFETCH(QList<DigestKind>, kinds);
    QFETCH(QString, name);
    QFETCH(bool, md5);
    FileListModel files(PathSyntax::Posix);
    // A pending SHA-1 entry and a failed one give no line and no say.
    files.UpdateFileEntry("/p"_ba, QString(), QString(40, u'a'),
                          DigestKind::of(DigestAlgorithm::Sha1));
    // If this entry or the pending one counted, each row with a single kind would turn into a
    // mixed list, and the "empty" row would not be empty.
    files.UpdateFileEntry("/e"_ba, u"error: gone"_s, QString(),
                          DigestKind::of(DigestAlgorithm::Sha384));
    // Each digest gets the length its kind needs, such as 32 digits for MD5 and 8 for CRC32, and
    // the index keeps the paths apart, so two entries of one kind stay two.
    for (qsizetype i = 0; i < kinds.size(); ++i)
        files.UpdateFileEntry("/f" + QByteArray::number(i), QString(kinds[i].hexLength(), u'c'),
                              QString(), kinds[i]);
    const SuggestedListName suggestion = suggestedListName(files);
    QCOMPARE(suggestion.name, name);
    QCOMPARE(suggestion.md5, md5);
}

#include "tst_listfile.moc"

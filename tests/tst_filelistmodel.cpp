/*
 * Exercises the model behind a list of files and their digests, and the small status icons drawn
 * for it. Most tests build a fresh FileListModel, feed it through UpdateFileEntry() and then read
 * it back by entry, by index and role, or as the queue of entries still pending. Signal spies
 * watch what a view would be told, and they are usually created after the setup calls so that they
 * count just the step under test. Tables in the _data functions supply the rows that the test of
 * the same name fetches. The icon tests work on sets of pixel coordinates, so shapes can be
 * compared, grown and mirrored without drawing anything.
 */
#include "model/filelistmodel.h"
#include "model/status.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

// Lets the data tables carry a PathSyntax, since QTest stores column values by meta-type. The
// macro specialises a Qt template, so it has to stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(PathSyntax)

namespace {

// Digests of "" and "a" as RFC 1321 lists them.
const QString DigestEmpty = u"d41d8cd98f00b204e9800998ecf8427e"_s;
// In lower case on purpose: DigestA.toUpper() is then a different text for the same digest, which
// the case tests rely on. Compared with each other, the two constants stand for a mismatch.
const QString DigestA = u"0cc175b9c0f1b6a831c399e269772661"_s;

// Reads through count() and entry(), so it lists rows as a view has them; entries staged in an
// open batch are not rows yet and would be absent.
QStringList paths(const FileListModel &model) {
    QStringList list;
    for (int row = 0; row < model.count(); ++row)
        list.append(model.entry(row).displayPath());
    return list;
}

using Pixels = std::set<std::pair<int, int>>; // (column, row)

// Counts a half-transparent pixel as opaque too, because the test is alpha other than 0.
// iconFrame() therefore checks separately that the alpha is exactly 255.
Pixels opaquePixels(const QImage &image) {
    Pixels set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                set.insert({x, y});
        }
    }
    return set;
}

// Compares the whole QRgb, alpha included. qRgb() sets alpha to 255, so searching for black does
// not pick up transparent pixels whose colour bits happen to be 0.
Pixels pixelsOf(const QImage &image, QRgb colour) {
    Pixels set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour)
                set.insert({x, y});
        }
    }
    return set;
}

// The pixels and their eight neighbours.
Pixels withHalo(const Pixels &pixels) {
    // The offsets include (0, 0), so the given pixels are part of the result, and the set merges
    // overlapping neighbourhoods. A shape with bounds (5, 3) to (9, 11) grows to (4, 2) to (10,
    // 12). Nothing is clipped to an image's size.
    Pixels set;
    for (const auto &[x, y] : pixels) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                set.insert({x + dx, y + dy});
        }
    }
    return set;
}

// Both ends are inclusive: rectangle(4, 3, 4, 12) is one column of ten pixels. With right below
// left, or bottom above top, the set is empty.
Pixels rectangle(int left, int top, int right, int bottom) {
    Pixels set;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            set.insert({x, y});
    }
    return set;
}

// Starts from a null QRect, which a union ignores, so the first pixel alone sets the box and an
// empty set gives a null rectangle back.
QRect bounds(const Pixels &pixels) {
    QRect box;
    for (const auto &[x, y] : pixels)
        box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// QTest runs the private slots as tests and calls a slot ending in _data first to fill the table
// of its namesake. The class has no fields, and a test that needs a model builds its own, so the
// order of the tests does not matter and one can be run alone. A new test must be declared here as
// a slot or it will not run.
class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void batchInsertsOnce();
    void gatheredChanges_data();
    void gatheredChanges();
    void removalAmidGatheredChanges();
    void kindsNeverMeet();
    void runResults_data();
    void runResults();
    void keyRule_data();
    void keyRule();
    void emptyPathChangesNothing();
    void nameOfPathEndingInSeparator_data();
    void nameOfPathEndingInSeparator();
    void statusIndex_data();
    void statusIndex();
    void updateRules_data();
    void updateRules();
    void updateKeepsRowOrder();
    void textsComeBackAsGiven_data();
    void textsComeBackAsGiven();
    void failuresAlikeKeepTheirOwnPaths();
    void firstPending();
    void lookUpThenAdd();
    void queueOrderUnderRequeues_data();
    void queueOrderUnderRequeues();
    void removalKeepsIndexAndQueue();
    void removeRowsRefusesBadRanges();
    void manyRemovalsKeepEveryEntry_data();
    void manyRemovalsKeepEveryEntry();
    void cellsAndHeaders();
    void folderAndFullPath_data();
    void folderAndFullPath();
    void modelContract();
    void iconFrame_data();
    void iconFrame();
    void pendingIcon();
    void discIcons_data();
    void discIcons();
    void errorIcon();
    void discsDifferWithoutColour();
    void notComparedIcon();
};

// Two paths are added in turn. expectedPaths has one element where the second path must land on
// the first one's entry, and two where it must become an entry of its own. The values streamed
// into a row must follow the order of the addColumn() calls.
void TestFileListModel::keyRule_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expectedPaths");
    QTest::addColumn<QString>("lastName");

    const auto W = PathSyntax::Windows;
    // The single row carries the second spelling: an update that finds its entry under another
    // case also takes over the path as it was last given.
    QTest::newRow("win other case is the same file")
        << W << u"C:\\Data\\a.txt"_s << u"c:\\data\\A.TXT"_s << QStringList{u"c:\\data\\A.TXT"_s}
        << u"A.TXT"_s;
    // Lower-casing ASCII letters alone would leave Ä and ä apart and yield two rows, so the key
    // has to fold case by Unicode rules.
    QTest::newRow("win case beyond ascii") << W << u"C:\\Ä\\Ö.txt"_s << u"c:\\ä\\ö.TXT"_s
                                           << QStringList{u"c:\\ä\\ö.TXT"_s} << u"ö.TXT"_s;
    // A slash is not a separator under Windows syntax here. The name starts after the last
    // backslash or colon, which for C:/Data/a.txt is the colon, leaving /Data/a.txt.
    QTest::newRow("win slash and backslash differ")
        << W << u"C:\\Data\\a.txt"_s << u"C:/Data/a.txt"_s
        << QStringList{u"C:\\Data\\a.txt"_s, u"C:/Data/a.txt"_s} << u"/Data/a.txt"_s;
    // The key comes from the text alone; a relative path is not resolved before it is compared.
    QTest::newRow("win relative and absolute differ")
        << W << u"a.txt"_s << u"C:\\a.txt"_s << QStringList{u"a.txt"_s, u"C:\\a.txt"_s}
        << u"a.txt"_s;

    const auto P = PathSyntax::Posix;
    QTest::newRow("posix other case is another file")
        << P << u"/data/a.txt"_s << u"/data/A.txt"_s
        << QStringList{u"/data/a.txt"_s, u"/data/A.txt"_s} << u"A.txt"_s;
    QTest::newRow("posix same text is the same file")
        << P << u"/data/a.txt"_s << u"/data/a.txt"_s << QStringList{u"/data/a.txt"_s} << u"a.txt"_s;
    // With no slash in it the whole text is the name, and since case counts under Posix syntax the
    // two spellings stay two entries.
    QTest::newRow("posix backslash is part of the name")
        << P << u"C:\\Data\\a.txt"_s << u"c:\\data\\A.TXT"_s
        << QStringList{u"C:\\Data\\a.txt"_s, u"c:\\data\\A.TXT"_s} << u"c:\\data\\A.TXT"_s;
}

void TestFileListModel::keyRule() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, expectedPaths);
    QFETCH(QString, lastName);

    FileListModel model(syntax);
    model.UpdateFileEntry(first.toUtf8(), QString(), QString(), Md5Kind);
    // The returned index points at the entry the call touched, whether it was added or found. The
    // checks below read that index, so they hold for one row as well as for two.
    const QModelIndex last = model.UpdateFileEntry(second.toUtf8(), QString(), QString(), Md5Kind);
    QCOMPARE(paths(model), expectedPaths);
    QVERIFY(last.isValid());
    // data() without a role is the display text, and the index is in the first column, so this is
    // the name. PathRole gives the whole path.
    QCOMPARE(last.data().toString(), lastName);
    QCOMPARE(last.data(FileListModel::PathRole).toString(), second);
    QCOMPARE(model.rowOfPath(second.toUtf8()), last.row());
}

void TestFileListModel::emptyPathChangesNothing() {
    FileListModel model(PathSyntax::Posix);
    model.UpdateFileEntry("/a"_ba, DigestA, QString(), Md5Kind);
    // The spies start after the first entry is in, so its own insertion is not counted and both
    // must stay at 0.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // An empty path is refused with an invalid index, both with texts to record and without. The
    // second form matters because on a listed path empty texts mean queue it again.
    QVERIFY(!model.UpdateFileEntry(QByteArray(), DigestEmpty, DigestEmpty, Md5Kind).isValid());
    QVERIFY(!model.UpdateFileEntry(QByteArray(), QString(), QString(), Md5Kind).isValid());
    QCOMPARE(model.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.entry(0).digestText(), DigestA);
}

// Nothing follows the last separator in these paths, so the name is empty. The colon counts as a
// separator under Windows syntax, which makes a bare C: such a path.
void TestFileListModel::nameOfPathEndingInSeparator_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::addColumn<QString>("path");
    QTest::newRow("win backslash") << PathSyntax::Windows << u"C:\\Data\\"_s;
    QTest::newRow("win colon") << PathSyntax::Windows << u"C:"_s;
    QTest::newRow("posix slash") << PathSyntax::Posix << u"/data/"_s;
}

void TestFileListModel::nameOfPathEndingInSeparator() {
    QFETCH(PathSyntax, syntax);
    QFETCH(QString, path);
    FileListModel model(syntax);
    const QModelIndex entry = model.UpdateFileEntry(path.toUtf8(), QString(), QString(), Md5Kind);
    // An empty name is no reason to refuse the entry, unlike an empty path; the full path remains
    // available for display.
    QVERIFY(entry.isValid());
    QCOMPARE(model.entry(entry.row()).name(), QString());
    QCOMPARE(model.entry(entry.row()).displayPath(), path);
}

// The rows pin the order of judgement. An empty digest is pending whatever the reference; then a
// text starting with lower-case "error" is an error; what remains is compared with the reference,
// ignoring case but not length or spaces.
void TestFileListModel::statusIndex_data() {
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("status");

    QTest::newRow("no digest, no reference") << QString() << QString() << int(StatusPending);
    QTest::newRow("no digest, a reference") << QString() << DigestA << int(StatusPending);
    QTest::newRow("cancelled") << u"error: User canceled"_s << QString() << int(StatusError);
    // Digest and reference are the same text here, so a comparison made before the error test
    // would report a match.
    QTest::newRow("error whatever the reference")
        << u"error: User canceled"_s << u"error: User canceled"_s << int(StatusError);
    QTest::newRow("bare error") << u"error"_s << QString() << int(StatusError);
    // Not taken for a failure, the text is treated like a digest, and with no reference beside it
    // the result is no match.
    QTest::newRow("Error is case-sensitive") << u"Error: x"_s << QString() << int(StatusNoMatch);
    // Four letters do not make the prefix "error", so the two equal texts are compared and match.
    QTest::newRow("shorter than error") << u"erro"_s << u"erro"_s << int(StatusMatch);
    QTest::newRow("equal") << DigestA << DigestA << int(StatusMatch);
    QTest::newRow("equal but for case") << DigestA << DigestA.toUpper() << int(StatusMatch);
    QTest::newRow("case beyond ascii") << u"ÄÉ"_s << u"äé"_s << int(StatusMatch);
    QTest::newRow("trailing space") << DigestA << DigestA + u' ' << int(StatusNoMatch);
    QTest::newRow("leading space") << DigestA << u' ' + DigestA << int(StatusNoMatch);
    // Still StatusNoMatch as a number. The missing reference shows up in the description and the
    // icon instead, see statusIndex() and notComparedIcon().
    QTest::newRow("no reference") << DigestA << QString() << int(StatusNoMatch);
    QTest::newRow("other digest") << DigestA << DigestEmpty << int(StatusNoMatch);
    // 31 of the 32 digits agree, so a comparison that stopped at the shorter text would wrongly
    // match.
    QTest::newRow("reference is a prefix") << DigestA << DigestA.left(31) << int(StatusNoMatch);
}

void TestFileListModel::statusIndex() {
    QFETCH(QString, digest);
    QFETCH(QString, reference);
    QFETCH(int, status);
    QCOMPARE(StatusIndex(digest, reference), status);

    // The entry shows the same status, in its data and its icon.
    FileListModel model(PathSyntax::Posix);
    // The position in the list is the status value, hence the loop from 0 to StatusCount - 1.
    // Appending in another order would pair icons with the wrong status.
    QList<QIcon> icons;
    for (int s = 0; s < StatusCount; ++s)
        icons.append(QIcon(QPixmap::fromImage(statusIconImage(s))));
    model.setStatusIcons(icons);
    const QModelIndex entry = model.UpdateFileEntry("/f"_ba, digest, reference, Md5Kind);
    QCOMPARE(entry.data(FileListModel::StatusRole).toInt(), status);
    // The pixmap's image may come back in another format, and QImage treats images of different
    // formats as unequal, so it is converted before the comparison.
    const QIcon icon = entry.data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
             statusIconImage(status));
    // A digest with nothing to compare it to says so rather than "No match".
    const QString description = status == StatusNoMatch && reference.isEmpty()
                                    ? u"Not compared: no reference to compare with"_s
                                    : statusDescription(status);
    QCOMPARE(entry.data(Qt::AccessibleDescriptionRole).toString(), description);
}

// The first digest and reference go into a new entry, the second pair updates it, and the last
// three columns are what must be left. The two texts follow different rules: an empty reference
// leaves the old one in place, while an empty digest clears the old one and makes the entry
// pending.
void TestFileListModel::updateRules_data() {
    QTest::addColumn<QString>("digest1");
    QTest::addColumn<QString>("reference1");
    QTest::addColumn<QString>("digest2");
    QTest::addColumn<QString>("reference2");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("status");

    // Traced: the entry starts pending with reference DigestA; the update brings DigestA as digest
    // and no reference, so the kept reference is compared with it and matches.
    QTest::newRow("empty reference keeps the old one")
        << QString() << DigestA << DigestA << QString() << DigestA << DigestA << int(StatusMatch);
    QTest::newRow("kept reference that differs") << QString() << DigestEmpty << DigestA << QString()
                                                 << DigestA << DigestEmpty << int(StatusNoMatch);
    // The reference is kept in the case it was given in, although the comparison ignores case.
    // Normalising it on the way in would make this row fail.
    QTest::newRow("kept upper-case reference")
        << QString() << DigestA.toUpper() << DigestA << QString() << DigestA << DigestA.toUpper()
        << int(StatusMatch);
    // The digest is the same both times; just the reference changes, and the status must be judged
    // afresh from it.
    QTest::newRow("new reference replaces the old one")
        << DigestA << DigestEmpty << DigestA << DigestA << DigestA << DigestA << int(StatusMatch);
    QTest::newRow("new reference that differs") << DigestA << DigestA << DigestA << DigestEmpty
                                                << DigestA << DigestEmpty << int(StatusNoMatch);
    QTest::newRow("empty digest queues again, reference stays")
        << DigestA << DigestA << QString() << QString() << QString() << DigestA
        << int(StatusPending);
    // An error must not cost the entry its reference, or a later successful run would have nothing
    // to be compared with.
    QTest::newRow("error result keeps the reference")
        << QString() << DigestA << u"error: User canceled"_s << QString()
        << u"error: User canceled"_s << DigestA << int(StatusError);
    QTest::newRow("result on an entry without reference")
        << QString() << QString() << DigestA << QString() << DigestA << QString()
        << int(StatusNoMatch);
}

void TestFileListModel::updateRules() {
    QFETCH(QString, digest1);
    QFETCH(QString, reference1);
    QFETCH(QString, digest2);
    QFETCH(QString, reference2);
    QFETCH(QString, digest);
    QFETCH(QString, reference);
    QFETCH(int, status);

    FileListModel model(PathSyntax::Posix);
    model.UpdateFileEntry("/f"_ba, digest1, reference1, Md5Kind);
    // Created after the first update, so the single dataChanged expected below belongs to the
    // second one.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex entry = model.UpdateFileEntry("/f"_ba, digest2, reference2, Md5Kind);
    QCOMPARE(model.count(), 1);
    // Same path, same row: the update must not append a second entry.
    QCOMPARE(entry.row(), 0);
    const FileEntry &e = model.entry(0);
    QCOMPARE(e.digestText(), digest);
    QCOMPARE(e.reference(), reference);
    QCOMPARE(e.status(), status);
    // With one entry the queue has either that row at its head or nothing, and -1 stands for an
    // empty queue. Status and queue have to change together.
    QCOMPARE(model.firstPendingRow(), status == StatusPending ? 0 : -1);
    // The view hears of the change, and it shows the new texts.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(0, FileListModel::ColumnMD5).data().toString(), digest);
    QCOMPARE(model.index(0, FileListModel::ColumnCompare).data().toString(), reference);
}

// The rows lie around the edges of what can be held in a shorter form: hexadecimal of one case as
// bytes, and failures apart from the path they name. A text that does not fit such a form exactly
// has to survive as plain text.
void TestFileListModel::textsComeBackAsGiven_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("digestText");
    QTest::addColumn<QString>("reference");
    const QString md5 = u"0cc175b9c0f1b6a831c399e269772661"_s;
    QTest::newRow("digest and reference") << QByteArray("/d/a") << md5 << md5;
    QTest::newRow("upper-case reference") << QByteArray("/d/a") << md5 << md5.toUpper();
    // Bytes plus one flag for upper or lower case could not reproduce 0Cc175B9, so mixed case has
    // to be kept letter by letter.
    QTest::newRow("mixed case stays text") << QByteArray("/d/a") << md5 << u"0Cc175B9"_s;
    // Three and seventeen digits do not fill whole bytes; packing them in pairs would lose or add
    // a digit.
    QTest::newRow("odd digits") << QByteArray("/d/a") << u"abc"_s << u"0123456789abcdef0"_s;
    QTest::newRow("not hexadecimal") << QByteArray("/d/a") << u"0cc1 75b9"_s << u"g0"_s;
    // The characters sit next to the valid ranges in ASCII: / comes before 0 and : after 9, @
    // before A and G after F, ` before a and g after f. A range check that is off by one would
    // accept one of them as a digit.
    QTest::newRow("beside the hexadecimal letters") << QByteArray("/d/a") << u"@`0/"_s << u"Gg:9"_s;
    // 128 digits are 64 bytes, the length of the longest digest among these rows.
    QTest::newRow("SHA-512 length")
        << QByteArray("/d/a") << QString(128, u'e') << QString(128, u'E');
    // 130 and 132 digits are 65 and 66 bytes. They are good hexadecimal, so it is the length alone
    // that sets them apart from the row above.
    QTest::newRow("longer than any digest")
        << QByteArray("/d/a") << QString(130, u'a') << QString(132, u'0');
    QTest::newRow("open failure")
        << QByteArray("/d/gone")
        << u"error: Cannot open file \"/d/gone\". No such file or directory"_s << md5;
    // The message names /d/other while the entry is /d/gone, so the entry's own path must not be
    // put in its place.
    QTest::newRow("open failure naming another file")
        << QByteArray("/d/gone") << u"error: Cannot open file \"/d/other\". Permission denied"_s
        << QString();
    // The byte E9 is not valid UTF-8 by itself and decodes to U+FFFD. The message holds that
    // replacement character while the path keeps its raw byte, so the two agree after decoding and
    // not before.
    QTest::newRow("open failure, name not UTF-8")
        << QByteArray("/d/caf\xe9") << u"error: Cannot open file \"/d/caf\ufffd\". Is a directory"_s
        << QString();
    QTest::newRow("cancel") << QByteArray("/d/a") << u"error: User canceled"_s << md5;
    // A single byte with a leading zero: both digits have to come back, and the reference in upper
    // case.
    QTest::newRow("BLAKE2b of one byte") << QByteArray("/d/a") << u"0f"_s << u"0F"_s;
    QTest::newRow("SHA-1, upper case")
        << QByteArray("/d/a") << QString(40, u'C') << u"da39a3ee5e6b4b0d3255bfef95601890afd80709"_s;
    QTest::newRow("open failure in another language")
        << QByteArray("/d/gone")
        << u"error: Kann Datei \u201e/d/gone\u201c nicht \u00f6ffnen. Datei nicht gefunden"_s
        << md5;
    // Both mentions must return, so replacing just the first one with a placeholder and dropping
    // the second would fail.
    QTest::newRow("path named twice")
        << QByteArray("/d/x") << u"error: /d/x changed while read; /d/x"_s << QString();
    // The path is found at the start of /d/x2, and the 2 after it must not get lost.
    QTest::newRow("path inside a longer name")
        << QByteArray("/d/x") << u"error: Cannot open file \"/d/x2\". Gone"_s << QString();
    // U+FFFF could serve as a placeholder for the path inside stored text. A message that contains
    // it already must not have it turned into the path.
    QTest::newRow("noncharacter in the message")
        << QByteArray("/d/x") << u"error: \uffff /d/x \uffff"_s << QString();
    // The text ends with the space after the colon, which has to be kept even with nothing behind
    // it.
    QTest::newRow("empty message") << QByteArray("/d/a") << u"error: "_s << QString();
    // Starts with "error", so it counts as a failure by status, yet it lacks the colon and space
    // that the other failure texts share.
    QTest::newRow("error without the colon") << QByteArray("/d/a") << u"errors"_s << QString();
}

// What an entry holds compactly comes back exactly as it was given, in the
// cells too.
void TestFileListModel::textsComeBackAsGiven() {
    QFETCH(QByteArray, path);
    QFETCH(QString, digestText);
    QFETCH(QString, reference);
    FileListModel model(PathSyntax::Posix);
    const QModelIndex index = model.UpdateFileEntry(path, digestText, reference, Md5Kind);
    // The reference is used again after two more updates, so the test also depends on an entry
    // staying where it is when it is updated in place.
    const FileEntry &e = model.entry(index.row());
    QCOMPARE(e.digestText(), digestText);
    QCOMPARE(e.reference(), reference);
    QCOMPARE(e.status(), StatusIndex(digestText, reference));
    QCOMPARE(model.data(index.siblingAtColumn(FileListModel::ColumnMD5)).toString(), digestText);
    QCOMPARE(model.data(index.siblingAtColumn(FileListModel::ColumnCompare)).toString(), reference);
    // And again after the entry was pending once more and got the same result.
    model.UpdateFileEntry(path, QString(), QString(), Md5Kind);
    // The empty digest clears the result and the empty reference leaves the old one alone. That is
    // why the next update can pass the digest by itself and still end with both texts.
    QVERIFY(e.digestText().isEmpty());
    QCOMPARE(e.reference(), reference);
    model.UpdateFileEntry(path, digestText, QString(), Md5Kind);
    QCOMPARE(e.digestText(), digestText);
}

// Entries that failed alike share the text of the failure, yet each shows
// its own path in it, and a path that changes case takes its new form.
void TestFileListModel::failuresAlikeKeepTheirOwnPaths() {
    FileListModel model(PathSyntax::Windows);
    // Builds the same message around a given path, so the three failures differ in nothing but the
    // path they name.
    const auto failure = [](const QString &path) {
        return u"error: Cannot open file \"%1\". The system cannot find the file"_s.arg(path);
    };
    const QStringList names{u"C:\\a"_s, u"C:\\b"_s, u"D:\\c\\a"_s};
    for (const QString &name : names)
        model.UpdateFileEntry(name.toUtf8(), failure(name), QString(), Md5Kind);
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(model.entry(row).digestText(), failure(names.at(row)));
        QCOMPARE(model.entry(row).status(), int(StatusError));
    }
    // Two steps on row 1: the entry is queued again under its new spelling, then fails with a
    // message that names c:\B. The old spelling C:\b must not reappear in the text.
    model.UpdateFileEntry("c:\\B"_ba, QString(), QString(), Md5Kind);
    model.UpdateFileEntry("c:\\B"_ba, failure(u"c:\\B"_s), QString(), Md5Kind);
    QCOMPARE(model.entry(1).digestText(), failure(u"c:\\B"_s));
    // Row 0 has the same failure around its path, and the change to row 1 must not show through
    // there.
    QCOMPARE(model.entry(0).digestText(), failure(names.at(0)));
}

void TestFileListModel::updateKeepsRowOrder() {
    FileListModel model(PathSyntax::Windows);
    for (const QString &p : {u"C:\\a"_s, u"C:\\b"_s, u"C:\\c"_s})
        model.UpdateFileEntry(p.toUtf8(), QString(), QString(), Md5Kind);
    // c:\B and C:\b share one key under Windows syntax, so the middle row is updated, path and
    // name included, and is not moved to the end.
    const QModelIndex b = model.UpdateFileEntry("c:\\B"_ba, DigestA, DigestA, Md5Kind);
    QCOMPARE(b.row(), 1);
    QCOMPARE(paths(model), (QStringList{u"C:\\a"_s, u"c:\\B"_s, u"C:\\c"_s}));
    QCOMPARE(model.entry(1).name(), u"B"_s);
    // A path not listed before goes below the three rows. It has a digest and no reference, so its
    // status is no match.
    const QModelIndex d = model.UpdateFileEntry("C:\\d"_ba, DigestA, QString(), Md5Kind);
    QCOMPARE(d.row(), 3);
    QCOMPARE(model.entry(3).status(), int(StatusNoMatch));
}

// Results recorded between beginChanges() and endChanges() (a queue's drain)
// reach the view at the end, as few changes as the rows allow, and every
// row that changed is among them; the counts are told once.
void TestFileListModel::gatheredChanges_data() {
    QTest::addColumn<QList<int>>("rows"); // rows given a result, in order
    QTest::addColumn<int>("runs");        // most changes the view may see
    // Eight neighbouring rows, top to bottom, can be told as one span from 0 to 7.
    QTest::newRow("a queue from the top") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 1;
    // Row 9 touches nothing, while 0 to 4 join up: two spans.
    QTest::newRow("the last line first, then the top") << QList<int>{9, 0, 1, 2, 3, 4} << 2;
    // A span has to grow at its top edge as well: 5, then 4 to 5, 3 to 5 and 2 to 5.
    QTest::newRow("upwards") << QList<int>{5, 4, 3, 2} << 1;
    QTest::newRow("one row") << QList<int>{3} << 1;
    // No two of these rows are neighbours, so five separate changes are allowed.
    QTest::newRow("scattered") << QList<int>{1, 3, 5, 7, 9} << 5;
    // Rows 0, 2 and so on up to 38 make twenty spans where at most 16 may be told. Some have to be
    // merged, and a merged change then covers rows in between that did not change.
    QList<int> many;
    for (int row = 0; row < 40; row += 2)
        many.append(row);
    QTest::newRow("more scattered rows than runs kept") << many << 16;
}

void TestFileListModel::gatheredChanges() {
    QFETCH(QList<int>, rows);
    QFETCH(int, runs);
    FileListModel model(PathSyntax::Posix);
    // The tester listens to the model's signals and checks its consistency at each one, so a wrong
    // index or row count fails the test where it occurs. It must be attached before the rows go in
    // to see their insertion.
    QAbstractItemModelTester tester(&model);
    for (int i = 0; i < 40; ++i)
        model.UpdateFileEntry("/d/" + QByteArray::number(i), QString(), DigestA, Md5Kind);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &FileListModel::statusCountsChanged);

    model.beginChanges();
    // The entries were queued with reference DigestA, so recording DigestA as the digest turns
    // each of these rows into a match.
    for (const int row : rows) {
        const QByteArray path = model.entry(row).path();
        // This overload takes the entry found beforehand. Inside the span the entry, its status
        // and the returned index are up to date at once; just the signals wait.
        const QModelIndex recorded =
            model.UpdateFileEntry(model.findEntry(path), path, DigestA, QString(), Md5Kind);
        QCOMPARE(recorded.row(), row);
        QCOMPARE(model.entry(row).status(), int(StatusMatch));
    }
    // Neither signal may have gone out yet, however many rows were recorded.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(counts.size(), 0);
    model.endChanges();

    // The number of changes is bounded and not fixed: the model may merge spans further, but it
    // must tell at least one.
    QVERIFY(changed.size() >= 1);
    QVERIFY(changed.size() <= runs);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(model.statusCount(StatusMatch), int(rows.size()));
    std::set<int> told;
    // as_const keeps the loop from detaching the spy's shared list. The arguments of dataChanged
    // are the top-left and the bottom-right index.
    for (const QList<QVariant> &change : std::as_const(changed)) {
        const auto first = change.at(0).value<QModelIndex>();
        const auto last = change.at(1).value<QModelIndex>();
        // A result changes several cells of a row, so the span has to reach from the first column
        // to the last.
        QCOMPARE(first.column(), 0);
        QCOMPARE(last.column(), FileListModel::ColumnCount - 1);
        QVERIFY(first.row() <= last.row());
        for (int row = first.row(); row <= last.row(); ++row)
            told.insert(row);
    }
    // Checked in one direction only: each changed row must be covered, while extra rows are
    // accepted because of the merging.
    for (const int row : rows)
        QVERIFY2(told.count(row) == 1, qPrintable(QString::number(row)));
    // Outside such a span every change is told at once.
    const qsizetype before = changed.size();
    // Row 39 was still pending, so this result moves it to no match and the counts are told a
    // second time.
    model.UpdateFileEntry(model.entry(39).path(), DigestEmpty, QString(), Md5Kind);
    QCOMPARE(changed.size(), before + 1);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 39);
    QCOMPARE(counts.size(), 2);
}

// A removal while changes gather tells them first, with the rows they had.
void TestFileListModel::removalAmidGatheredChanges() {
    FileListModel model(PathSyntax::Posix);
    QAbstractItemModelTester tester(&model);
    for (int i = 0; i < 6; ++i)
        model.UpdateFileEntry("/d/" + QByteArray::number(i), QString(), DigestA, Md5Kind);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<int> rowsBeforeRemoval;
    // Called directly from within removeRows() before the rows go, and notes how many changes had
    // been told by then. A change sent later would carry row numbers from before the removal to a
    // view that has already shifted them.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&] { rowsBeforeRemoval.append(int(changed.size())); });
    model.beginChanges();
    model.UpdateFileEntry("/d/4"_ba, DigestA, QString(), Md5Kind);
    model.UpdateFileEntry("/d/5"_ba, DigestA, QString(), Md5Kind);
    // Takes out /d/0 and /d/1, which moves /d/2 to row 0 and /d/4 to row 2.
    QVERIFY(model.removeRows(0, 2));
    model.UpdateFileEntry("/d/2"_ba, DigestEmpty, QString(), Md5Kind);
    model.endChanges();
    // Rows 4 and 5 were told before the removal moved them to 2 and 3.
    QCOMPARE(rowsBeforeRemoval, QList<int>{1});
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 4);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 5);
    // The second change comes from endChanges() and is about /d/2 at its new row 0; rows 4 and 5
    // must not be told again.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(model.entry(2).path(), "/d/4"_ba);
    QCOMPARE(model.entry(2).status(), int(StatusMatch));
}

void TestFileListModel::firstPending() {
    FileListModel model(PathSyntax::Posix);
    // Only an entry queued again is told: the queue checks what it read ahead
    // then, and not after every result.
    QSignalSpy requeued(&model, &FileListModel::pendingChanged);
    // An empty list has an empty queue.
    QCOMPARE(model.firstPendingRow(), -1);
    // Rows 2 and 4, counted from 1, are pending.
    model.UpdateFileEntry("/1"_ba, DigestA, QString(), Md5Kind);
    model.UpdateFileEntry("/2"_ba, QString(), DigestA, Md5Kind);
    // A failure counts as a result, so this entry is not pending even though it has no digest.
    model.UpdateFileEntry("/3"_ba, u"error: x"_s, QString(), Md5Kind);
    model.UpdateFileEntry("/4"_ba, QString(), QString(), Md5Kind);
    model.UpdateFileEntry("/5"_ba, DigestA, DigestA, Md5Kind);
    QCOMPARE(model.firstPendingRow(), 1);
    // Its result moves the queue on to row 4.
    model.UpdateFileEntry("/2"_ba, DigestA, QString(), Md5Kind);
    QCOMPARE(model.firstPendingRow(), 3);
    // Adding entries that are pending from the start did not emit the signal, nor did a result.
    QCOMPARE(requeued.size(), 0);
    // An entry above it that is queued again comes first.
    model.UpdateFileEntry("/1"_ba, QString(), QString(), Md5Kind);
    QCOMPARE(model.firstPendingRow(), 0);
    QCOMPARE(requeued.size(), 1);
    // Clears the queue again. Results for rows 0 and 3 leave the signal count at 1.
    model.UpdateFileEntry("/1"_ba, DigestA, QString(), Md5Kind);
    model.UpdateFileEntry("/4"_ba, DigestEmpty, QString(), Md5Kind);
    QCOMPARE(model.firstPendingRow(), -1);
    QCOMPARE(requeued.size(), 1);
    // A new pending entry goes to the bottom.
    model.UpdateFileEntry("/6"_ba, QString(), QString(), Md5Kind);
    // Six entries now, so the bottom is row 5, and it is the sole pending one.
    QCOMPARE(model.firstPendingRow(), 5);
}

void TestFileListModel::lookUpThenAdd() {
    FileListModel model(PathSyntax::Posix);
    // As a list's lines are: looked up, then added where nothing was found,
    // across the index's growth.
    for (int i = 0; i < 300; ++i) {
        const QByteArray path = "/l/" + QByteArray::number(i);
        // A null pointer means not listed. It is passed on to UpdateFileEntry(), which adds the
        // path without being told where it belongs, and the cases further down make sure that this
        // works when the list has changed since the look-up.
        const FileEntry *found = model.findEntry(path);
        QVERIFY(found == nullptr);
        model.UpdateFileEntry(found, path, QString(), DigestA, Md5Kind);
    }
    // The index changed between the look-up and the addition.
    QVERIFY(model.findEntry("/x"_ba) == nullptr);
    // /y is added through the other overload, between the look-up of /x and its addition.
    model.UpdateFileEntry("/y"_ba, QString(), QString(), Md5Kind);
    model.UpdateFileEntry(nullptr, "/x"_ba, QString(), QString(), Md5Kind);
    // Another path added after a look-up that missed.
    QVERIFY(model.findEntry("/z"_ba) == nullptr);
    // /z was looked up but /w is added, so anything remembered from the look-up must not be used
    // for a different path.
    model.UpdateFileEntry(nullptr, "/w"_ba, QString(), QString(), Md5Kind);
    // One removed between the look-up and the addition.
    QVERIFY(model.findEntry("/v"_ba) == nullptr);
    QVERIFY(model.removeRows(0, 1));
    model.UpdateFileEntry(nullptr, "/v"_ba, QString(), QString(), Md5Kind);

    // 300 lines plus /y, /x and /w make 303; one row is removed and /v is added, which gives 303
    // again.
    QCOMPARE(model.count(), 303);
    // Looking a path up does not list it.
    QCOMPARE(model.rowOfPath("/z"_ba), -1);
    QCOMPARE(model.rowOfPath("/l/0"_ba), -1);
    // Goes from row to path and back, which shows up an entry that was stored under the wrong key
    // or cannot be found any more.
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.rowOfPath(model.entry(row).path()), row);
}

void TestFileListModel::queueOrderUnderRequeues_data() {
    // requeue is the order in which entries are queued again, results is how the queue is emptied
    // afterwards. In either case the queue has to follow row order and not the order of the calls.
    QTest::addColumn<QString>("requeue");
    QTest::addColumn<QString>("results");
    // Enough entries that the queue packs its storage several times over.
    QTest::newRow("again in order, results from the top") << u"ascending"_s << u"top"_s;
    QTest::newRow("again from the bottom up, results from the top") << u"descending"_s << u"top"_s;
    QTest::newRow("again in a shuffle, results in a shuffle") << u"shuffled"_s << u"shuffled"_s;
    QTest::newRow("again from the bottom up, rows removed") << u"descending"_s << u"removed"_s;
}

void TestFileListModel::queueOrderUnderRequeues() {
    QFETCH(QString, requeue);
    QFETCH(QString, results);
    FileListModel model(PathSyntax::Posix);
    // Also passed as the limit to pendingFiles(), where it is large enough to return the whole
    // queue.
    constexpr int Entries = 3000;
    const auto pathOf = [](int i) { return QByteArray("/q/" + QByteArray::number(i)); };
    // Every entry hashed once, then each other one queued again in the order
    // asked for, the others pending for the first time among them.
    for (int i = 0; i < Entries; ++i)
        model.UpdateFileEntry(pathOf(i), i % 2 == 0 ? DigestA : QString(), QString(), Md5Kind);
    // The even numbers, 1500 of them, got a digest above and are the ones queued again. The odd
    // ones are pending already, so each requeued entry has to be slotted in between others.
    std::vector<int> again;
    for (int i = 0; i < Entries; i += 2)
        again.push_back(i);
    // A fixed seed, so a failure can be repeated with the same library.
    std::mt19937 random(34);
    if (requeue == u"descending"_s)
        std::ranges::reverse(again);
    else if (requeue == u"shuffled"_s)
        std::ranges::shuffle(again, random);
    for (const int i : again)
        model.UpdateFileEntry(pathOf(i), QString(), QString(), Md5Kind);

    // What the queue must show: the pending paths in row order.
    const auto expected = [&] {
        // Derived from the rows' statuses and not from the queue, which makes it an independent
        // answer to compare with.
        QList<QByteArray> pending;
        for (int row = 0; row < model.count(); ++row) {
            if (model.entry(row).status() == StatusPending)
                pending.append(model.entry(row).path());
        }
        return pending;
    };
    const auto check = [&] {
        const QList<QByteArray> want = expected();
        QList<QByteArray> got;
        // An empty path asks for the queue from its top.
        for (const PendingFile &file : model.pendingFiles({}, Entries))
            got.append(file.path);
        QCOMPARE(got, want);
        // First and last must both be null exactly when nothing is pending, since the loop below
        // ends on that.
        QCOMPARE(model.firstPendingEntry() == nullptr, want.isEmpty());
        QCOMPARE(model.lastPendingEntry() == nullptr, want.isEmpty());
        if (!want.isEmpty()) {
            QCOMPARE(model.firstPendingEntry()->path(), want.front());
            QCOMPARE(model.lastPendingEntry()->path(), want.back());
            QCOMPARE(model.entry(model.firstPendingRow()).path(), want.front());
        }
        // The files after one in the middle, as the hand-ahead asks.
        if (want.size() > 2) {
            const FileEntry *middle = model.findEntry(want[want.size() / 2]);
            // The middle entry is named by path and stamp together. It is pending and untouched
            // since the look-up, so a list must come back and not an empty optional.
            const auto after = model.pendingFilesAfter(middle->path(), middle->stamp(), 5);
            QVERIFY(after.has_value());
            // With 3 pending entries the middle is index 1, and 3 - 1 - 1 = 1 file follows it,
            // want[2]. With 100 the middle is index 50, 49 follow, and the limit of 5 applies.
            QCOMPARE(after->size(), std::min<qsizetype>(5, want.size() - want.size() / 2 - 1));
            for (qsizetype k = 0; k < after->size(); ++k)
                QCOMPARE(after->at(k).path, want[want.size() / 2 + 1 + k]);
        }
        // Every order given once: those not pending come back, in order.
        std::vector<std::uint64_t> orders;
        std::vector<std::uint64_t> notPending;
        for (int row = 0; row < model.count(); ++row) {
            orders.push_back(model.entry(row).order());
            if (model.entry(row).status() != StatusPending)
                notPending.push_back(model.entry(row).order());
        }
        // Passes in the orders of all rows, top to bottom, and expects back those of rows with a
        // result in the same sequence.
        QCOMPARE(model.notPending(orders), notPending);
    };
    check();
    // A failed QCOMPARE inside the lambda returns from the lambda alone, so the test has to look
    // for the failure here and stop by itself.
    if (QTest::currentTestFailed())
        return;

    int step = 0;
    // Terminates because each pass takes at least one entry out of the queue, by a result or by
    // removing its row.
    while (model.firstPendingEntry() != nullptr) {
        if (results == u"top"_s) {
            model.UpdateFileEntry(model.firstPendingEntry()->path(), DigestEmpty, QString(),
                                  Md5Kind);
        } else {
            const QList<PendingFile> pending = model.pendingFiles({}, Entries);
            // The bounds are inclusive, hence size - 1. The list cannot be empty here, as the loop
            // condition has just found a pending entry.
            const int pick =
                std::uniform_int_distribution<int>(0, static_cast<int>(pending.size()) - 1)(random);
            const int row = model.rowOfPath(pending[pick].path);
            // Every third pass removes the picked row and the one after it. On the last row count
            // - row is 1, and min() keeps the range inside the list, as removeRows() refuses one
            // that runs over.
            if (results == u"removed"_s && step % 3 == 0)
                QVERIFY(model.removeRows(row, std::min(2, model.count() - row)));
            else
                model.UpdateFileEntry(pending[pick].path, DigestEmpty, QString(), Md5Kind);
        }
        // A full check walks the whole list, so it is done once in 97 passes. As 97 is not a
        // multiple of 3, the checks fall after removals as well as results: pass 97 runs with step
        // 96, a removal in that variant, and pass 194 with step 193, a result.
        if (++step % 97 == 0) {
            check();
            if (QTest::currentTestFailed())
                return;
        }
    }
    check();
    QCOMPARE(model.statusCount(StatusPending), 0);
}

void TestFileListModel::removalKeepsIndexAndQueue() {
    FileListModel model(PathSyntax::Windows);
    // Pending: b, d, f.
    const QStringList names{u"C:\\a"_s, u"C:\\b"_s, u"C:\\c"_s, u"C:\\d"_s, u"C:\\e"_s, u"C:\\f"_s};
    // The even positions a, c and e get a digest, which leaves b, d and f to the queue.
    for (qsizetype i = 0; i < names.size(); ++i)
        model.UpdateFileEntry(names[i].toUtf8(), i % 2 == 0 ? DigestA : QString(), QString(),
                              Md5Kind);
    QCOMPARE(model.entry(model.firstPendingRow()).displayPath(), u"C:\\b"_s);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Removing a pending entry takes it out of the queue.
    QVERIFY(model.removeRows(1, 1));
    QCOMPARE(removed.count(), 1);
    // The rows are now a, c, d, e, f, so the head moves on from b to d.
    QCOMPARE(model.entry(model.firstPendingRow()).displayPath(), u"C:\\d"_s);
    // Removing one above the queue keeps its head.
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(model.entry(model.firstPendingRow()).displayPath(), u"C:\\d"_s);
    QCOMPARE(paths(model), (QStringList{u"C:\\c"_s, u"C:\\d"_s, u"C:\\e"_s, u"C:\\f"_s}));

    // Every entry is still found at its new row.
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.rowOfPath(model.entry(row).path().toUpper()), row);
    // A removed path must leave the index too, or a later update would reach an entry that is
    // gone.
    QCOMPARE(model.rowOfPath("C:\\b"_ba), -1);

    // An update reaches the entry that moved, not the one now at its old row.
    const QModelIndex e = model.UpdateFileEntry("c:\\E"_ba, DigestA, DigestA, Md5Kind);
    // The list is c, d, e, f, so e is at row 2. Case is ignored in the look-up here just as it was
    // above.
    QCOMPARE(e.row(), 2);
    QCOMPARE(model.entry(2).status(), int(StatusMatch));
    // f is at row 3 and must not have been given the result meant for e.
    QCOMPARE(model.entry(3).status(), int(StatusPending));

    // The head of the queue gets its result; the rest of it follows.
    model.UpdateFileEntry("C:\\d"_ba, DigestA, QString(), Md5Kind);
    QCOMPARE(model.entry(model.firstPendingRow()).displayPath(), u"C:\\f"_s);

    // A removed path comes back as a new entry at the bottom.
    const QModelIndex b = model.UpdateFileEntry("C:\\b"_ba, QString(), QString(), Md5Kind);
    // Now c, d, e, f, b. Its earlier place at row 1 is not restored.
    QCOMPARE(b.row(), 4);
    QCOMPARE(model.firstPendingRow(), 3);
    // Takes out f, the head of the queue, and b moves up to row 3 as the next pending entry.
    QVERIFY(model.removeRows(3, 1));
    QCOMPARE(model.entry(model.firstPendingRow()).displayPath(), u"C:\\b"_s);
    QVERIFY(model.removeRows(0, model.count()));
    QCOMPARE(model.firstPendingRow(), -1);
    QCOMPARE(model.rowOfPath("C:\\b"_ba), -1);
}

void TestFileListModel::manyRemovalsKeepEveryEntry_data() {
    QTest::addColumn<PathSyntax>("syntax");
    QTest::newRow("posix") << PathSyntax::Posix;
    QTest::newRow("windows") << PathSyntax::Windows;
}

// Enough entries, with paths long enough, that scattered removals leave the
// list's blocks mostly holding removed paths and its index full of gaps:
// every entry left is still found under its key, with its own texts, and
// removed ones come back as new entries.
void TestFileListModel::manyRemovalsKeepEveryEntry() {
    QFETCH(PathSyntax, syntax);
    FileListModel model(syntax);
    constexpr int Entries = 80000;
    // The number is padded to eight digits, so paths are unique and alike in length: i = 100 gives
    // folder 3, as 100 % 97 is 3, and a name ending in 00000100.bin. The 97 folders recur
    // throughout the list.
    const auto pathOf = [syntax](int i) {
        const QString text =
            syntax == PathSyntax::Windows
                ? u"C:\\Data\\Folder-%1\\A-rather-long-name-to-fill-blocks-%2.bin"_s
                : u"/data/folder-%1/a-rather-long-name-to-fill-blocks-%2.bin"_s;
        return text.arg(i % 97).arg(i, 8, 10, QLatin1Char('0')).toUtf8();
    };
    // A digest of its own for each number, so an entry that ends up with another one's texts is
    // noticed.
    const auto digestOf = [](int i) {
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex());
    };
    // The batch turns the 80000 additions into a single insertion of rows.
    model.beginBatch();
    // One in three has a result equal to its reference, the others are pending, so both kinds of
    // entry go through the removals.
    for (int i = 0; i < Entries; ++i)
        model.UpdateFileEntry(pathOf(i), i % 3 == 0 ? digestOf(i) : QString(), digestOf(i),
                              Md5Kind);
    model.endBatch();
    QCOMPARE(model.count(), Entries);

    // Six of every ten, from the bottom up, a few rows at a time.
    std::vector<bool> kept(Entries, true);
    // Starts with rows 79992 to 79997. Going upwards, the rows above a removal do not shift, so
    // row and number still agree there and kept can be indexed by row. The numbers that stay end
    // in 0, 1, 8 or 9.
    for (int first = Entries - 10; first >= 0; first -= 10) {
        QVERIFY(model.removeRows(first + 2, 6));
        std::fill_n(kept.begin() + first + 2, 6, false);
    }
    // 8000 groups of ten keep four each, 32000 entries.
    QCOMPARE(model.count(), Entries / 10 * 4);

    // Under Windows syntax the look-up uses another case than the stored path, so it tests the
    // folded key and not the text as stored.
    const auto lookUp = [syntax](const QByteArray &path) {
        return syntax == PathSyntax::Windows ? path.toUpper() : path;
    };
    const auto check = [&] {
        // row advances just for entries that stayed, so walking the numbers in ascending order
        // also proves that the remaining rows kept their order.
        int row = 0;
        for (int i = 0; i < Entries; ++i) {
            if (!kept[static_cast<size_t>(i)]) {
                QCOMPARE(model.findEntry(lookUp(pathOf(i))), nullptr);
                continue;
            }
            const FileEntry &e = model.entry(row);
            QCOMPARE(e.path(), pathOf(i));
            // Compares addresses: the look-up has to lead to the very entry in that row, not to
            // one with equal texts.
            QCOMPARE(model.findEntry(lookUp(pathOf(i))), &e);
            QCOMPARE(model.rowOfPath(pathOf(i)), row);
            QCOMPARE(e.reference(), digestOf(i));
            QCOMPARE(e.digestText(), i % 3 == 0 ? digestOf(i) : QString());
            QVERIFY(e.displayPath().endsWith(e.name()));
            ++row;
        }
        // No rows may be left over beyond the ones expected.
        QCOMPARE(row, model.count());
    };
    check();
    if (QTest::currentTestFailed())
        return;

    // The removed ones come back at the bottom, in the order given.
    const int before = model.count();
    for (int i = 0; i < Entries; ++i) {
        if (kept[static_cast<size_t>(i)])
            continue;
        // A removed path must be treated as new and appended. Were it still in the index, the call
        // would return some other row.
        const int row = model.UpdateFileEntry(pathOf(i), QString(), QString(), Md5Kind).row();
        QCOMPARE(row, model.count() - 1);
    }
    QCOMPARE(model.count(), Entries);
    // Starts at row 32000, the first one behind those that stayed, and follows the order in which
    // the paths were added again.
    for (int row = before, i = 0; i < Entries; ++i) {
        if (!kept[static_cast<size_t>(i)]) {
            QCOMPARE(model.findEntry(lookUp(pathOf(i))), &model.entry(row));
            QCOMPARE(model.entry(row).path(), pathOf(i));
            ++row;
        }
    }

    // Emptied and filled again.
    QVERIFY(model.removeRows(0, model.count()));
    // After emptying the list no key may be left behind, and the next entry has to start at row 0
    // again.
    QCOMPARE(model.findEntry(lookUp(pathOf(0))), nullptr);
    model.UpdateFileEntry(pathOf(5), DigestA, QString(), Md5Kind);
    QCOMPARE(model.rowOfPath(lookUp(pathOf(5))), 0);
    QCOMPARE(model.entry(0).digestText(), DigestA);
}

void TestFileListModel::removeRowsRefusesBadRanges() {
    FileListModel model(PathSyntax::Posix);
    model.UpdateFileEntry("/a"_ba, QString(), QString(), Md5Kind);
    model.UpdateFileEntry("/b"_ba, QString(), QString(), Md5Kind);
    // In turn: a start below 0, rows 1 and 2 of a list that ends at row 1, a start past the end,
    // and a count of 0. A range that does not fit is refused whole and not cut down to the part
    // that would.
    QVERIFY(!model.removeRows(-1, 1));
    QVERIFY(!model.removeRows(1, 2));
    QVERIFY(!model.removeRows(2, 1));
    QVERIFY(!model.removeRows(0, 0));
    // The list is flat, so a range below a valid parent index names no rows, even though 0 and 1
    // would fit at the top level.
    QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    QCOMPARE(paths(model), (QStringList{u"/a"_s, u"/b"_s}));
    // A refused call leaves the queue as it was, not just the rows.
    QCOMPARE(model.firstPendingRow(), 0);
}

void TestFileListModel::folderAndFullPath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("full");
    // Taken when the table is built, since relative paths are completed from the folder the test
    // runs in.
    const QString cwd = QDir::currentPath();
    QTest::newRow("absolute") << "/data/sub/f.bin"_ba << u"/data/sub"_s << u"/data/sub/f.bin"_s;
    // The folder of a file in the root is / itself; cutting the path at its last slash would leave
    // an empty text.
    QTest::newRow("in the root") << "/f.bin"_ba << u"/"_s << u"/f.bin"_s;
    // As a list in the current folder names its files.
    QTest::newRow("relative") << "r0000.bin"_ba << cwd << cwd + u"/r0000.bin"_s;
    // The leading ./ must vanish and not end up in the middle of the absolute path.
    QTest::newRow("relative in a folder")
        << "./sub/f.bin"_ba << cwd + u"/sub"_s << cwd + u"/sub/f.bin"_s;
}

// The Folder column and the tooltip tell where a file is, as an absolute
// path, however the entry's path was given; the entry keeps its own path.
void TestFileListModel::folderAndFullPath() {
    QFETCH(QByteArray, path);
    QFETCH(QString, folder);
    QFETCH(QString, full);
    FileListModel model(PathSyntax::Posix);
    const QModelIndex entry = model.UpdateFileEntry(path, DigestA, DigestA, Md5Kind);
    QCOMPARE(entry.siblingAtColumn(FileListModel::ColumnFolder).data().toString(), folder);
    QCOMPARE(entry.data(Qt::ToolTipRole).toString(), full);
    // The tooltip does not depend on the column under the pointer.
    QCOMPARE(entry.siblingAtColumn(FileListModel::ColumnFolder).data(Qt::ToolTipRole).toString(),
             full);
    // The absolute form is for display. The bytes that serve for look-ups stay as they were given,
    // so a relative path is still found as such.
    QCOMPARE(model.entry(entry.row()).path(), path);
}

void TestFileListModel::cellsAndHeaders() {
    FileListModel model(PathSyntax::Posix);
    const QModelIndex entry =
        model.UpdateFileEntry("/x/name.iso"_ba, DigestA, DigestA.toUpper(), Md5Kind);
    const int row = entry.row();
    QCOMPARE(model.columnCount(), 4);
    const QStringList captions{u"File"_s, u"MD5"_s, u"Compare"_s, u"Folder"_s};
    // The Compare column shows the reference in upper case, as given, even though it matches the
    // digest.
    const QStringList texts{u"name.iso"_s, DigestA, DigestA.toUpper(), u"/x"_s};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), captions[column]);
        const QModelIndex cell = model.index(row, column);
        QCOMPARE(cell.data().toString(), texts[column]);
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), texts[column]);
        // PathRole answers with the full path in each column, so a caller need not go to the first
        // cell of the row.
        QCOMPARE(cell.data(FileListModel::PathRole).toString(), u"/x/name.iso"_s);
        QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
        QVERIFY(cell.flags() & Qt::ItemIsSelectable);
    }
    // No icons given: none shown.
    QVERIFY(!entry.data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(row, 1).data(Qt::DecorationRole).isValid());
    // A valid parent has no rows: the model is a table and not a tree.
    QCOMPARE(model.rowCount(entry), 0);
}

void TestFileListModel::modelContract() {
    FileListModel model(PathSyntax::Windows);
    // Checks indexes, parents and row counts as the signals arrive and reports through QtTest. The
    // calls below then just have to take the model through an insertion, an update, removals and
    // an empty list.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.UpdateFileEntry("C:\\a"_ba, QString(), QString(), Md5Kind);
    model.UpdateFileEntry("C:\\b"_ba, QString(), DigestA, Md5Kind);
    // Updates C:\a in place at row 0 under its other spelling; the removal after it leaves C:\b
    // alone.
    model.UpdateFileEntry("c:\\A"_ba, DigestA, QString(), Md5Kind);
    model.removeRows(0, 1);
    model.UpdateFileEntry("C:\\c"_ba, u"error: gone"_s, QString(), Md5Kind);
    model.removeRows(0, 2);
    QCOMPARE(model.rowCount(), 0);
}

void TestFileListModel::iconFrame_data() {
    // A QRect built from two points includes both corners, so (4, 2) to (10, 12) is 7 pixels wide
    // and 11 high. The boxes of the two discs are equal, 10 by 10 from 3 to 12.
    QTest::addColumn<int>("status");
    QTest::addColumn<QRect>("box");
    // The glyphs' boxes grow by their one-pixel halo on every side.
    QTest::newRow("pending") << int(StatusPending) << QRect(QPoint(4, 2), QPoint(10, 12));
    QTest::newRow("no match") << int(StatusNoMatch) << QRect(QPoint(3, 3), QPoint(12, 12));
    QTest::newRow("match") << int(StatusMatch) << QRect(QPoint(3, 3), QPoint(12, 12));
    QTest::newRow("error") << int(StatusError) << QRect(QPoint(3, 2), QPoint(11, 13));
}

// Each icon is 16 x 16, opaque exactly within its shape's box (with its
// halo) and transparent elsewhere, and uses no half-transparent pixel.
void TestFileListModel::iconFrame() {
    QFETCH(int, status);
    QFETCH(QRect, box);
    const QImage image = statusIconImage(status);
    QCOMPARE(image.size(), QSize(16, 16));
    QVERIFY(image.hasAlphaChannel());
    const Pixels opaque = opaquePixels(image);
    // Takes the smallest box around the opaque pixels, so a shape that is shifted, too large or
    // too small by one pixel fails here.
    QCOMPARE(bounds(opaque), box);
    for (const auto &[x, y] : opaque)
        QCOMPARE(qAlpha(image.pixel(x, y)), 255);
}

void TestFileListModel::pendingIcon() {
    const QImage image = statusIconImage(StatusPending);
    const Pixels opaque = pixelsOf(image, qRgb(0, 0, 0));
    QCOMPARE(bounds(opaque), QRect(QPoint(5, 3), QPoint(9, 11)));
    // The outline of the icon is the black glyph and its ring of neighbours, nothing more.
    QCOMPARE(opaquePixels(image), withHalo(opaque));
    // Black and white pixels cannot overlap, so if their numbers add up to the opaque ones there
    // is no third colour.
    QCOMPARE(pixelsOf(image, qRgb(255, 255, 255)).size() + opaque.size(),
             opaquePixels(image).size());
    // The dot: two pixels in column 7, rows 10 and 11, apart from the hook.
    for (int x = 5; x <= 9; ++x) {
        // Row 9 has to be free of black across the whole glyph, which is what separates the dot
        // from the hook.
        QCOMPARE(opaque.count({x, 9}), 0u);
        QCOMPARE(opaque.count({x, 10}), x == 7 ? 1u : 0u);
        QCOMPARE(opaque.count({x, 11}), x == 7 ? 1u : 0u);
    }
    // The hook reaches from the top row down to the gap above the dot.
    for (int y = 3; y <= 8; ++y) {
        bool any = false;
        for (int x = 5; x <= 9; ++x)
            any = any || opaque.count({x, y}) != 0;
        QVERIFY2(any, qPrintable(u"row %1 of the hook is empty"_s.arg(y)));
    }
}

void TestFileListModel::discIcons_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QRgb>("fill");
    QTest::newRow("no match, red") << int(StatusNoMatch) << qRgb(255, 0, 0);
    QTest::newRow("match, green") << int(StatusMatch) << qRgb(0, 255, 0);
}

void TestFileListModel::discIcons() {
    QFETCH(int, status);
    QFETCH(QRgb, fill);
    const QImage image = statusIconImage(status);
    const Pixels opaque = opaquePixels(image);
    // Looks in the set and not in the image, so coordinates outside the 16 by 16 pixels are simply
    // not found. The neighbour tests need no bounds check for that reason.
    const auto inDisc = [&](int x, int y) { return opaque.count({x, y}) != 0; };

    int filled = 0;
    int marked = 0;
    for (const auto &[x, y] : opaque) {
        // A pixel is on the edge when one of its four direct neighbours is not opaque; diagonal
        // neighbours do not count.
        const bool edge =
            !inDisc(x - 1, y) || !inDisc(x + 1, y) || !inDisc(x, y - 1) || !inDisc(x, y + 1);
        // A one-pixel black rim around a fill that holds a black mark, which
        // keeps a pixel of fill between itself and the rim.
        if (edge) {
            QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
        } else if (image.pixel(x, y) == qRgb(0, 0, 0)) {
            ++marked;
            // The disc's box runs from 3 to 12, so this keeps the mark at least one pixel inside
            // the box on each side.
            QVERIFY(x >= 4 && x <= 11 && y >= 4 && y <= 11);
        } else {
            QCOMPARE(image.pixel(x, y), fill);
            ++filled;
        }
        // Round and centred: mirrored across both middle lines.
        QVERIFY(inDisc(15 - x, y));
        QVERIFY(inDisc(x, 15 - y));
        QVERIFY(inDisc(y, x));
    }
    // Lower bounds, so that an icon that is nearly all mark or has no mark to speak of fails.
    QVERIFY(filled > 30);
    QVERIFY(marked >= 8);
    // Each row is one run of pixels, and the corners of the box are cut off.
    for (int y = 3; y <= 12; ++y) {
        // Counts the pixels that belong to the disc while their left neighbour does not. One such
        // start in a row means the row has neither a gap nor a second piece.
        int runs = 0;
        for (int x = 0; x < 16; ++x)
            runs += inDisc(x, y) && !inDisc(x - 1, y) ? 1 : 0;
        QCOMPARE(runs, 1);
    }
    for (const auto &[x, y] : {std::pair{3, 3}, {12, 3}, {3, 12}, {12, 12}})
        QVERIFY(!inDisc(x, y));
    // The middle of the left, right, top and bottom side has to touch the box; with the corners
    // cut off, that is what gives the round shape.
    QVERIFY(inDisc(3, 7) && inDisc(12, 8) && inDisc(7, 3) && inDisc(8, 12));
}

void TestFileListModel::errorIcon() {
    const QImage image = statusIconImage(StatusError);
    // The stem is column 4 from row 3 to 12, and the bars in rows 3, 7 and 12 reach to column 10.
    // Each bar shares one pixel with the stem, which the set merges: 10 + 3 * 6 = 28 pixels.
    Pixels expected = rectangle(4, 3, 4, 12);
    for (int bar : {3, 7, 12}) {
        const Pixels row = rectangle(4, bar, 10, bar);
        expected.insert(row.begin(), row.end());
    }
    // The black E as designed, ringed by white.
    QCOMPARE(pixelsOf(image, qRgb(0, 0, 0)), expected);
    QCOMPARE(opaquePixels(image), withHalo(expected));
    // Leaves no room for a colour other than black and white.
    QCOMPARE(pixelsOf(image, qRgb(255, 255, 255)).size() + expected.size(),
             opaquePixels(image).size());
}

// An entry hashed with no reference shows a neutral disc of its own: the
// no-match disc's shape and rim, grey, with a dash; one with a reference
// keeps the no-match disc.
void TestFileListModel::notComparedIcon() {
    const QImage image = notComparedIconImage();
    const QImage noMatch = statusIconImage(StatusNoMatch);
    QCOMPARE(image.size(), QSize(16, 16));
    // Compares the outlines alone; the colours inside are checked pixel by pixel below.
    QCOMPARE(opaquePixels(image), opaquePixels(noMatch));
    // Six pixels wide and two high. Rim pixels are found as in discIcons(), by a missing direct
    // neighbour.
    const Pixels dash = rectangle(5, 7, 10, 8);
    const Pixels disc = opaquePixels(image);
    for (const auto &[x, y] : disc) {
        const bool rim = !disc.count({x - 1, y}) || !disc.count({x + 1, y}) ||
                         !disc.count({x, y - 1}) || !disc.count({x, y + 1});
        if (rim || dash.count({x, y}) != 0)
            QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
        else
            QCOMPARE(image.pixel(x, y), qRgb(160, 160, 160));
    }

    FileListModel model(PathSyntax::Posix);
    QList<QIcon> icons;
    for (int s = 0; s < StatusCount; ++s)
        icons.append(QIcon(QPixmap::fromImage(statusIconImage(s))));
    model.setStatusIcons(icons);
    const QIcon neutral(QPixmap::fromImage(image));
    // A separate icon beside the list indexed by status, because an entry without a reference has
    // the same status number as one that differs.
    model.setNotComparedIcon(neutral);
    const QModelIndex hashed = model.UpdateFileEntry("/hashed"_ba, DigestA, QString(), Md5Kind);
    const QModelIndex wrong = model.UpdateFileEntry("/wrong"_ba, DigestA, DigestEmpty, Md5Kind);
    // Copies of a QIcon share their cache key, so equal keys show that the icon handed in is the
    // one coming back, and not another that looks the same.
    QCOMPARE(hashed.data(Qt::DecorationRole).value<QIcon>().cacheKey(), neutral.cacheKey());
    QVERIFY(hashed.data(Qt::AccessibleDescriptionRole).toString().startsWith(u"Not compared"_s));
    QCOMPARE(wrong.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons.at(StatusNoMatch).cacheKey());
    QCOMPARE(wrong.data(Qt::AccessibleDescriptionRole).toString(), u"No match"_s);
    // A reference given later turns it into a compared entry.
    model.UpdateFileEntry("/hashed"_ba, DigestA, DigestA, Md5Kind);
    // The index from before still serves: further entries went in below row 0, and data() is asked
    // anew.
    QCOMPARE(hashed.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons.at(StatusMatch).cacheKey());
}

// Match and no match tell apart in shades of grey alone, as a reader who
// cannot tell red from green sees them: their marks differ in many pixels.
void TestFileListModel::discsDifferWithoutColour() {
    // Grey values leave shape and brightness to tell the discs apart, whatever their hue.
    const QImage match = statusIconImage(StatusMatch).convertToFormat(QImage::Format_Grayscale8);
    const QImage noMatch =
        statusIconImage(StatusNoMatch).convertToFormat(QImage::Format_Grayscale8);
    // Black where the mark is, else the disc's own shade: compare shapes of
    // dark pixels, not the fills' greys.
    int differing = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Below 40 takes in the black mark and rim and leaves out the fills. By the weights of
            // qGray(), pure red is 255 * 11 / 32 = 87 and pure green 127. A place that is dark in
            // both images adds nothing to the count.
            const bool darkA = qGray(match.pixel(x, y)) < 40;
            const bool darkB = qGray(noMatch.pixel(x, y)) < 40;
            differing += darkA != darkB ? 1 : 0;
        }
    }
    QVERIFY2(differing >= 8, qPrintable(u"only %1 pixels differ"_s.arg(differing)));
}

// Entries added within a batch become rows in one insertion at its end; an
// entry already listed is updated in place meanwhile, and the keys of the
// staged entries are found at once.
void TestFileListModel::batchInsertsOnce() {
    FileListModel model(PathSyntax::Posix);
    // Added before the batch, so that one real row exists to be updated while others are staged.
    model.UpdateFileEntry("/old"_ba, DigestA, QString(), Md5Kind);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.beginBatch();
    for (int i = 0; i < 1000; ++i)
        model.UpdateFileEntry("/new/" + QByteArray::number(i), QString(), DigestA, Md5Kind);
    // Finds the staged entry and replaces its reference. It is not a row yet, so no change may be
    // told for it and no second entry may appear.
    model.UpdateFileEntry("/new/7"_ba, QString(), DigestEmpty, Md5Kind);
    model.UpdateFileEntry("/old"_ba, QString(), DigestA, Md5Kind);
    QCOMPARE(inserted.count(), 0);
    // The one change is for /old, which is a row already and gets queued again with a reference.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.count(), 1);
    // The 1000 staged entries and /old: the counts include what is staged, while count() still
    // speaks of rows.
    QCOMPARE(model.statusCount(StatusPending), 1001);
    model.endBatch();
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are the parent, the first and the last row, so the new rows
    // are 1 to 1000.
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    QCOMPARE(inserted.first().at(2).toInt(), 1000);
    QCOMPARE(model.count(), 1001);
    // /old is at row 0, which puts /new/7 at 1 + 7 = 8, with the reference given to it while it
    // was staged.
    QCOMPARE(model.rowOfPath("/new/7"_ba), 8);
    QCOMPARE(model.entry(8).reference(), DigestEmpty);
    // The queue goes on from the top, in list order.
    QCOMPARE(model.firstPendingRow(), 0);
    // Asks for the three files after /old, which is itself pending and not part of the answer.
    const QList<PendingFile> next = model.pendingFiles("/old"_ba, 3);
    QCOMPARE(next.size(), 3);
    QCOMPARE(next.at(0).path, "/new/0"_ba);
    QCOMPARE(next.at(2).path, "/new/2"_ba);
}

// A result is compared only with a reference of its own kind: a SHA-256
// result that comes back after an MD5 list queued the file again is not
// recorded; the entry waits for its MD5 run.
void TestFileListModel::kindsNeverMeet() {
    const DigestKind sha256 = DigestKind::of(DigestAlgorithm::Sha256);
    // Made-up texts with the right number of digits: 64 for SHA-256 and 32 for MD5.
    const QString shaDigest(64, u'a');
    const QString md5Digest(32, u'b');
    FileListModel model(PathSyntax::Posix);
    model.UpdateFileEntry("/f", QString(), shaDigest, sha256);
    QCOMPARE(model.entry(0).kind(), sha256);
    model.UpdateFileEntry("/f", QString(), md5Digest, Md5Kind);
    // An update without a digest but with a reference of another kind changes the kind of the
    // waiting entry along with its reference.
    QCOMPARE(model.entry(0).kind(), Md5Kind);
    QCOMPARE(model.entry(0).reference(), md5Digest);
    // The entry expects MD5 by now. Were this digest recorded, it would be compared with an MD5
    // reference and reported as a mismatch.
    model.UpdateFileEntry("/f", shaDigest, QString(), sha256);
    QCOMPARE(model.entry(0).status(), int(StatusPending));
    QVERIFY(model.entry(0).digestText().isEmpty());
    // value(0) yields a default-made element if the list is empty, so a missing entry fails the
    // comparison instead of stopping the program.
    QCOMPARE(model.pendingFiles({}, 10).value(0).kind, Md5Kind);
    model.UpdateFileEntry("/f", md5Digest, QString(), Md5Kind);
    // The digest of the awaited kind is accepted and judged against the reference that was kept
    // throughout.
    QCOMPARE(model.entry(0).status(), int(StatusMatch));
    // The pane's texts carry no kind: the entry keeps its own.
    model.UpdateFileEntry("/f", md5Digest, md5Digest, Md5Kind);
    QCOMPARE(model.entry(0).kind(), Md5Kind);
    // A new entry from a run's result takes the result's kind; one from
    // the command line is MD5.
    model.UpdateFileEntry("/g", shaDigest, QString(), sha256);
    QCOMPARE(model.entry(1).kind(), sha256);
    // With no reference the result cannot match, whatever its kind.
    QCOMPARE(model.entry(1).status(), int(StatusNoMatch));
    model.UpdateFileEntry("/h", QString(), QString(), Md5Kind);
    QCOMPARE(model.entry(2).kind(), Md5Kind);
}

// A run's result reaches its entry as bytes or as a failure; the entry
// judges it against its reference by bytes and shows the texts of the list.
void TestFileListModel::runResults_data() {
    QTest::addColumn<QString>("reference");
    // Kept as an int so that -1 can mark a failure; the digest column then holds the message as
    // UTF-8 text instead of raw digest bytes.
    QTest::addColumn<int>("algorithm"); // DigestAlgorithm; -1: a failure
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("status");

    // The 16 bytes that DigestA spells out, so a result made from them must be shown as DigestA.
    const QByteArray md5 = QByteArray::fromHex("0cc175b9c0f1b6a831c399e269772661");
    const QByteArray sha = QByteArray(32, '\xab');
    const int md5Kind = int(DigestAlgorithm::Md5), shaKind = int(DigestAlgorithm::Sha256);
    QTest::newRow("MD5, no reference")
        << QString() << md5Kind << md5 << DigestA << int(StatusNoMatch);
    QTest::newRow("MD5, same") << DigestA << md5Kind << md5 << DigestA << int(StatusMatch);
    QTest::newRow("MD5, upper-case reference")
        << DigestA.toUpper() << md5Kind << md5 << DigestA << int(StatusMatch);
    // Such a reference stays text in the entry and does not pair up with the digest letter by
    // letter, yet it has to match.
    QTest::newRow("MD5, mixed-case reference")
        << u"0Cc175b9c0f1b6a831c399e269772661"_s << md5Kind << md5 << DigestA << int(StatusMatch);
    QTest::newRow("MD5, other") << DigestEmpty << md5Kind << md5 << DigestA << int(StatusNoMatch);
    // 30 digits are 15 whole bytes, all equal to the start of the digest. The comparison must take
    // in the length.
    QTest::newRow("MD5, reference a prefix")
        << DigestA.left(30) << md5Kind << md5 << DigestA << int(StatusNoMatch);
    QTest::newRow("SHA-256, same, upper case")
        << QString(64, u'A') << shaKind << QByteArray(32, '\xaa') << QString(64, u'a')
        << int(StatusMatch);
    QTest::newRow("SHA-256, other")
        << QString(64, u'a') << shaKind << sha << u"ab"_s.repeated(32) << int(StatusNoMatch);
    QTest::newRow("failure, a reference") << DigestA << -1 << QByteArray("Permission denied")
                                          << u"error: Permission denied"_s << int(StatusError);
    // The message contains the entry's own path, which must be shown in full again after being
    // stored.
    QTest::newRow("failure naming the file")
        << QString() << -1 << QByteArray("Cannot open file \"/d/f\". Gone")
        << u"error: Cannot open file \"/d/f\". Gone"_s << int(StatusError);
}

void TestFileListModel::runResults() {
    QFETCH(QString, reference);
    QFETCH(int, algorithm);
    QFETCH(QByteArray, digest);
    QFETCH(QString, shown);
    QFETCH(int, status);

    // A failed run has no digest to take a kind from, so the entry is queued as MD5 for these
    // rows.
    const DigestKind kind =
        algorithm < 0 ? Md5Kind : DigestKind::of(static_cast<DigestAlgorithm>(algorithm));
    FileListModel model(PathSyntax::Posix);
    model.UpdateFileEntry("/d/f"_ba, QString(), reference, kind);
    // digestOf() gets a pointer and no length, so the number of bytes has to follow from the kind.
    // The table must therefore supply 16 bytes for MD5 and 32 for SHA-256.
    const FileHashResult result =
        algorithm < 0 ? FileHashResult::failedWith(RunFailure::Open, QString::fromUtf8(digest))
                      : FileHashResult::digestOf(
                            kind, reinterpret_cast<const unsigned char *>(digest.data()));
    // Set up after the entry was queued, so it counts just the announcement for the result.
    QSignalSpy counts(&model, &FileListModel::statusCountsChanged);
    // This overload passes neither reference nor kind: the result goes to the entry waiting under
    // the path and is judged by what that entry holds.
    const QModelIndex entry = model.UpdateFileEntry("/d/f"_ba, result);
    QCOMPARE(entry.row(), 0);
    QCOMPARE(model.entry(0).status(), status);
    QCOMPARE(model.statusCount(status), 1);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(model.index(0, FileListModel::ColumnMD5).data().toString(), shown);
    QCOMPARE(model.index(0, FileListModel::ColumnCompare).data().toString(), reference);
    // The same result given as the list's text judges alike.
    FileListModel texts(PathSyntax::Posix);
    // Here reference and digest arrive together in one call on a new list, the way a text line
    // would bring them, and both routes must agree.
    texts.UpdateFileEntry("/d/f"_ba, result.runResultText(), reference, kind);
    QCOMPARE(texts.entry(0).status(), status);
    QCOMPARE(texts.entry(0).digestText(), shown);
}

// Supplies main() with the application object, which the QPixmap and QIcon tests need. The moc
// file is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"

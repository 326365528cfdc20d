// Files, folders and lists dropped on the real main window.
#include "mainform.h"
#include "md5thread.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "prompts.h"
#include "testutil.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A file URL as a file manager writes it: every byte of the path that is
// not plain ASCII percent-encoded.
QUrl fileUrl(const QByteArray &path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

QList<QUrl> fileUrls(const QList<QByteArray> &paths) {
    QList<QUrl> urls;
    for (const QByteArray &path : paths)
        urls.append(fileUrl(path));
    return urls;
}

// Drags data onto target and drops it there, as the window system does.
// False when the target refuses the drag.
bool drop(QWidget *target, QMimeData *data) {
    const QPoint point = target->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

bool dropUrls(QWidget *target, const QList<QUrl> &urls) {
    QMimeData data;
    data.setUrls(urls);
    return drop(target, &data);
}

QList<QByteArray> listedPathBytes(const FileListModel *files) {
    QList<QByteArray> paths;
    for (int row = 0; row < files->count(); ++row)
        paths.append(files->entry(row).path());
    return paths;
}

} // namespace

class TestDropIntake : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void files();
    void ontoEditBox();
    void folderTree();
    void list();
    void mix();
    void nothingToTake_data();
    void nothingToTake();
    void nameNotUtf8();
    void largeDropAsksFirst_data();
    void largeDropAsksFirst();

private:
    // Handles the drop's queued work and every run it started.
    bool settle(qint64 timeout = 120000) {
        QElapsedTimer clock;
        clock.start();
        do {
            QTest::qWait(5);
            if (!m_form->Busy && !m_form->importing() && m_form->files()->firstPendingRow() < 0 &&
                m_form->findChildren<TMD5Thread *>().isEmpty())
                return true;
        } while (clock.elapsed() < timeout);
        return false;
    }
    const FileEntry *entryOf(const QByteArray &path) const {
        return m_form->files()->findEntry(path);
    }

    TemporaryFolder m_dir;
    QByteArray m_root; // ends in "/"
    std::unique_ptr<TMainForm> m_form;
    PromptHooks m_savedHooks;
    QStringList m_errors;
    QStringList m_questions;
    bool m_answer = false;
};

void TestDropIntake::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_root = QFile::encodeName(m_dir.path()) + '/';
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(writeFile(m_root + name, QByteArray("content of ") + name));
    QVERIFY(::mkdir(QByteArray(m_root + "empty").constData(), 0755) == 0);
}

void TestDropIntake::init() {
    m_savedHooks = promptHooks();
    m_errors.clear();
    m_questions.clear();
    promptHooks().critical = [this](QWidget *, const QString &message) {
        m_errors.append(message);
    };
    promptHooks().confirm = [this](QWidget *, const QString &question) {
        m_questions.append(question);
        return m_answer;
    };
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestDropIntake::cleanup() {
    m_form.reset();
    promptHooks() = m_savedHooks;
}

// Files join the list in the drop's order; the first is hashed at once and
// the queue takes the rest.
void TestDropIntake::files() {
    QSignalSpy started(m_form.get(), &TMainForm::runStarted);
    const QList<QByteArray> paths{m_root + "c.txt", m_root + "a.txt"};
    QVERIFY(dropUrls(m_form.get(), fileUrls(paths)));
    QVERIFY(settle());
    QCOMPARE(listedPathBytes(m_form->files()), paths);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).at(0).toByteArray(), paths.at(0));
    QCOMPARE(entryOf(paths.at(0))->digestText(), md5sumOfBytes("content of c.txt"));
    QCOMPARE(entryOf(paths.at(1))->digestText(), md5sumOfBytes("content of a.txt"));
    QVERIFY(m_errors.isEmpty());

    // Dropped again: hashed again, not listed twice.
    QVERIFY(dropUrls(m_form.get(), fileUrls({paths.at(1)})));
    QVERIFY(settle());
    QCOMPARE(listedPathBytes(m_form->files()), paths);
    QCOMPARE(started.size(), 3);
}

// The edit boxes take text drops of their own; a file dropped on one is
// queued like anywhere else on the window, and the box stays as it was.
void TestDropIntake::ontoEditBox() {
    m_form->txtFile->setText(u"typed"_s);
    QMimeData data;
    data.setUrls({fileUrl(m_root + "b.txt")});
    data.setText(u"file name as text"_s);
    QVERIFY(drop(m_form->txtFile, &data));
    QVERIFY(settle());
    QCOMPARE(listedPathBytes(m_form->files()), QList<QByteArray>{m_root + "b.txt"});
    // The pane shows the finished run, not the dropped text.
    QCOMPARE(m_form->txtFile->text(), QString::fromUtf8(m_root + "b.txt"));

    // A plain text drag is still the box's own.
    QMimeData text;
    text.setText(u"abc"_s);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form->txtFile, &enter);
    QVERIFY(enter.isAccepted());
}

void TestDropIntake::folderTree() {
    const QByteArray tree = m_root + "tree";
    QVERIFY(::mkdir(tree.constData(), 0755) == 0);
    QVERIFY(::mkdir(QByteArray(tree + "/sub").constData(), 0755) == 0);
    QVERIFY(::mkdir(QByteArray(tree + "/sub/deeper").constData(), 0755) == 0);
    for (const char *name : {"/z", "/sub.txt", "/sub/y", "/sub/deeper/x", "/sub/deeper/sums.md5"})
        QVERIFY(writeFile(tree + name, name));
    // A loop: the walk must neither follow it nor hang on it.
    QVERIFY(::symlink("..", QByteArray(tree + "/sub/deeper/up").constData()) == 0);

    QVERIFY(dropUrls(m_form.get(), {fileUrl(tree)}));
    QVERIFY(settle());
    const QList<QByteArray> expected = findFiles(tree);
    QCOMPARE(expected.size(), 5);
    QCOMPARE(listedPathBytes(m_form->files()), expected);
    // A list inside a folder is one of its files: hashed, not verified.
    QCOMPARE(entryOf(tree + "/sub/deeper/sums.md5")->digestText(),
             md5sumOfBytes("/sub/deeper/sums.md5"));
    QCOMPARE(m_form->files()->statusCount(StatusError), 0);
}

// A dropped list is verified: its files are queued with their expected
// digests, and the list itself is not hashed.
void TestDropIntake::list() {
    const QByteArray list = m_root + "sums.md5sum";
    const QString good = md5sumOfBytes("content of a.txt");
    QVERIFY(writeFile(list, good.toLatin1() + "  " + m_root + "a.txt\n" + QByteArray(32, '0') +
                                "  " + m_root + "b.txt\n"));
    QSignalSpy imported(m_form.get(), &TMainForm::listImported);
    QVERIFY(dropUrls(m_form.get(), {fileUrl(list)}));
    QVERIFY(settle());
    QCOMPARE(imported.size(), 1);
    QCOMPARE(imported.at(0).at(0).toByteArray(), list);
    QCOMPARE(listedPathBytes(m_form->files()),
             (QList<QByteArray>{m_root + "a.txt", m_root + "b.txt"}));
    QCOMPARE(entryOf(m_root + "a.txt")->status(), int(StatusMatch));
    QCOMPARE(entryOf(m_root + "b.txt")->status(), int(StatusNoMatch));
}

void TestDropIntake::mix() {
    const QByteArray list = m_root + "mix.MD5";
    QVERIFY(
        writeFile(list, md5sumOfBytes("content of b.txt").toLatin1() + " " + m_root + "b.txt\r\n"));
    const QByteArray folder = m_root + "mixfolder";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(writeFile(folder + "/2", "2"));
    QVERIFY(writeFile(folder + "/1", "1"));

    QVERIFY(dropUrls(m_form.get(), fileUrls({m_root + "c.txt", list, folder, m_root + "a.txt"})));
    QVERIFY(settle());
    QCOMPARE(listedPathBytes(m_form->files()),
             (QList<QByteArray>{m_root + "c.txt", m_root + "b.txt", folder + "/1", folder + "/2",
                                m_root + "a.txt"}));
    QCOMPARE(entryOf(m_root + "b.txt")->status(), int(StatusMatch));
    QCOMPARE(entryOf(folder + "/2")->digestText(), md5sumOfBytes("2"));
}

void TestDropIntake::nothingToTake_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no urls") << QList<QUrl>() << QString() << false;
    QTest::newRow("text only") << QList<QUrl>() << u"/tmp/a.txt"_s << false;
    QTest::newRow("web address") << QList<QUrl>{QUrl(u"https://example.org/a.md5"_s)} << QString()
                                 << false;
    QTest::newRow("other host") << QList<QUrl>{QUrl(u"file://server/a.txt"_s)} << QString()
                                << false;
    // Named locally, but nothing there to take.
    QTest::newRow("missing") << QList<QUrl>{fileUrl(m_root + "missing")} << QString() << true;
    QTest::newRow("empty folder") << QList<QUrl>{fileUrl(m_root + "empty")} << QString() << true;
}

void TestDropIntake::nothingToTake() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QSignalSpy started(m_form.get(), &TMainForm::runStarted);
    QCOMPARE(drop(m_form.get(), &data), accepted);
    QVERIFY(settle());
    QCOMPARE(m_form->files()->count(), 0);
    QCOMPARE(started.size(), 0);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_questions.isEmpty());
}

// A name that is not UTF-8 reaches the list and the run byte for byte.
void TestDropIntake::nameNotUtf8() {
    const QByteArray path = m_root + "caf\xe9 \xff.bin";
    QVERIFY(writeFile(path, "latin-1"));
    QVERIFY(dropUrls(m_form.get(), {fileUrl(path)}));
    QVERIFY(settle());
    QCOMPARE(listedPathBytes(m_form->files()), QList<QByteArray>{path});
    QCOMPARE(entryOf(path)->digestText(), md5sumOfBytes("latin-1"));
    // Qt could not name it to remove it with the folder.
    QCOMPARE(::unlink(path.constData()), 0);
}

void TestDropIntake::largeDropAsksFirst_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::newRow("1,000: no question") << 1000 << false << false;
    QTest::newRow("1,001, yes") << 1001 << true << true;
    QTest::newRow("1,001, no") << 1001 << false << true;
}

void TestDropIntake::largeDropAsksFirst() {
    QFETCH(int, count);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    TemporaryFolder dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // Split over two folders dropped together: the drop as a whole counts.
    QVERIFY(::mkdir(QByteArray(folder + "/one").constData(), 0755) == 0);
    QVERIFY(::mkdir(QByteArray(folder + "/two").constData(), 0755) == 0);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = (i % 2 ? "/one/" : "/two/") + QByteArray::number(i);
        QVERIFY(writeFile(folder + name, QByteArray::number(i)));
    }
    m_answer = answer;
    QVERIFY(dropUrls(m_form.get(), fileUrls({folder + "/one", folder + "/two"})));
    QVERIFY(settle());
    QCOMPARE(m_questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(m_questions.first().contains(u"more than 1,000 files"_s),
                 qPrintable(m_questions.first()));
    const int expected = !asked || answer ? count : 0;
    QCOMPARE(m_form->files()->count(), expected);
    QCOMPARE(m_form->files()->statusCount(StatusNoMatch), expected);
}

QTEST_MAIN(TestDropIntake)
#include "tst_dropintake.moc"

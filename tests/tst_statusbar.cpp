// The status bar of the real main window: its place, the live counts, the
// queue's progress and the summary of a verified list.
#include "mainform.h"
#include "md5thread.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "progressform.h"
#include "prompts.h"
#include "statusbar.h"
#include "statuscounts.h"
#include "testforms.h"
#include "testutil.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a status text shows and the whole of it.
struct ShownText {
    QWidget *widget;
    QString shown;
    QString full;
};

QList<ShownText> shownTexts(QueueStatusBar *bar) {
    QList<ShownText> texts;
    for (StatusText *text : {bar->progressLabel, bar->summaryLabel}) {
        if (text->isVisible())
            texts.append({text, text->text(), text->fullText()});
    }
    if (bar->counts->filterNote()->isVisible())
        texts.append({bar->counts->filterNote(), bar->counts->filterNote()->text(),
                      bar->counts->filterNote()->text()});
    for (QToolButton *button : bar->counts->findChildren<QToolButton *>()) {
        if (button->isVisible())
            texts.append({button, button->text(), button->text()});
    }
    return texts;
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placeUnderList();
    void longTextDoesNotWidenWindow();
    void countsFollowTheList();
    void summaryOfImportedList();
    void progressWhileQueueRuns();
    void countsByKeyboard();
    void countsByAccessibleAction();
    void countsStayInsideTheBar();
    void textsStayWhole_data();
    void textsStayWhole();

private:
    QueueStatusBar *bar() const { return m_form->findChild<QueueStatusBar *>(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool idle() const {
        return !m_form->Busy && !m_form->importing() && m_form->files()->firstPendingRow() < 0 &&
               m_form->findChildren<TMD5Thread *>().isEmpty();
    }
    // Answers the "md5sum" dialog with listPath and presses the button.
    void importThroughButton(const QString &listPath) {
        promptHooks().chooseFile = [listPath](QFileDialog *) { return listPath; };
        QTest::mouseClick(m_form->btnmd5sum, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->importing(), 60000);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
    PromptHooks m_savedHooks;
    QStringList m_errors;
};

void TestStatusBar::initTestCase() {
    QVERIFY(m_dir.isValid());
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        QVERIFY(writeFile(path(QLatin1StringView(name)), QByteArray("content of ") + name));
}

void TestStatusBar::init() {
    m_savedHooks = promptHooks();
    m_errors.clear();
    promptHooks().critical = [this](QWidget *, const QString &message) {
        m_errors.append(message);
    };
    m_form = std::make_unique<TMainForm>();
    new TProgressForm(m_form.get());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestStatusBar::cleanup() {
    m_form.reset();
    promptHooks() = m_savedHooks;
}

// The window grows by the bar's height; the designed area and every control
// in it stay where they were.
void TestStatusBar::placeUnderList() {
    QueueStatusBar *statusBar = bar();
    QVERIFY(statusBar != nullptr);
    QVERIFY(statusBar->isVisible());
    QCOMPARE(m_form->centralWidget()->geometry(), QRect(0, 0, 702, 453));
    QCOMPARE(m_form->lvFiles->geometry(), QRect(8, 216, 689, 225));
    QVERIFY(statusBar->height() > 0);
    QCOMPARE(statusBar->geometry(), QRect(0, 453, 702, statusBar->height()));
    QCOMPARE(m_form->size(), QSize(702, 453 + statusBar->height()));
    // Nothing of the bar is cut off: its texts fit its height.
    for (QWidget *label : std::initializer_list<QWidget *>{
             statusBar->counts, statusBar->progressLabel, statusBar->summaryLabel}) {
        QVERIFY(!label->accessibleName().isEmpty());
        QVERIFY(label->sizeHint().height() <= statusBar->contentsRect().height());
    }
    QVERIFY(!statusBar->accessibleName().isEmpty());
    QCOMPARE(statusBar->counts->fullText(), u"No files"_s);
    QVERIFY(statusBar->counts->isVisible());
    QVERIFY(!statusBar->progressLabel->isVisible());
    QVERIFY(!statusBar->summaryLabel->isVisible());
    QVERIFY(!statusBar->ticking());

    // Resized, the list keeps its distance to the bar.
    m_form->resize(m_form->size() + QSize(100, 60));
    QTRY_COMPARE(m_form->centralWidget()->size(), QSize(802, 513));
    QCOMPARE(m_form->lvFiles->geometry(), QRect(8, 216, 789, 285));
    QCOMPARE(statusBar->y(), 513);
}

void TestStatusBar::longTextDoesNotWidenWindow() {
    QueueStatusBar *statusBar = bar();
    const QString longText = QString(400, u'x') + u" end"_s;
    statusBar->summaryLabel->setFullText(longText);
    QTest::qWait(50);
    QCOMPARE(m_form->width(), 702);
    QVERIFY(m_form->minimumSizeHint().width() < 702);
    QVERIFY(statusBar->summaryLabel->isVisible());
    QVERIFY(statusBar->summaryLabel->text().size() < longText.size());
    QCOMPARE(statusBar->summaryLabel->toolTip(), longText);
    QCOMPARE(statusBar->summaryLabel->accessibleDescription(), longText);
    // The counts stay whole beside it.
    statusBar->progressLabel->setFullText(longText);
    QTest::qWait(50);
    QVERIFY(statusBar->counts->width() >= statusBar->counts->sizeHint().width());
    QVERIFY(statusBar->counts->width() >=
            statusBar->counts->fontMetrics().horizontalAdvance(u"No files"_s));
}

// The counts follow adds, results, removal and a re-queue.
void TestStatusBar::countsFollowTheList() {
    QueueStatusBar *statusBar = bar();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        m_form->queueFile(QFile::encodeName(path(QLatin1StringView(name))));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    // Hashed without a reference: nothing was compared.
    QTRY_COMPARE(statusBar->counts->fullText(),
                 u"0 pending, 0 match, 0 no match, 3 not compared, 0 errors"_s);

    // A list: a.txt as expected, b.txt not, and a missing file.
    const QString list = path(u"counts.md5sum"_s);
    QVERIFY(writeFile(list, md5sumOf(path(u"a.txt"_s)).toLatin1() + "  " +
                                QFile::encodeName(path(u"a.txt"_s)) + "\n" + QByteArray(32, 'f') +
                                "  " + QFile::encodeName(path(u"b.txt"_s)) + "\n" +
                                md5sumOf(path(u"c.txt"_s)).toLatin1() + "  " +
                                QFile::encodeName(path(u"gone.txt"_s)) + "\n"));
    importThroughButton(list);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QTRY_COMPARE(statusBar->counts->fullText(),
                 u"0 pending, 1 match, 1 no match, 1 not compared, 1 error"_s);

    // Delete the failed entry.
    const int row = m_form->files()->rowOfPath(QFile::encodeName(path(u"gone.txt"_s)));
    QVERIFY(row >= 0);
    m_form->lvFiles->setCurrentIndex(
        m_form->listFilter()->mapFromSource(m_form->files()->index(row, 0)));
    QTest::keyClick(m_form->lvFiles, Qt::Key_Delete);
    QTRY_COMPARE(statusBar->counts->fullText(),
                 u"0 pending, 1 match, 1 no match, 1 not compared, 0 errors"_s);

    // While a long run goes on, "md5" on a.txt queues it again.
    const QString big = path(u"big.bin"_s);
    QVERIFY(makeSparseFile(big, qint64(64) << 30));
    m_form->queueFile(QFile::encodeName(big));
    QVERIFY(m_form->Busy);
    m_form->txtFile->setText(path(u"a.txt"_s));
    QTest::mouseClick(m_form->btnmd5, Qt::LeftButton);
    QTRY_COMPARE(statusBar->counts->fullText(),
                 u"2 pending, 0 match, 1 no match, 1 not compared, 0 errors"_s);
    m_form->Worker->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    // The cancelled run is counted apart, not as an error.
    QTRY_COMPARE(statusBar->counts->fullText(),
                 u"0 pending, 1 match, 1 no match, 1 not compared, 0 errors, 1 canceled"_s);
    QVERIFY(!statusBar->ticking());
}

// Once the runs of an imported list have ended, the bar sums them up, and
// the summary stays until the next import.
void TestStatusBar::summaryOfImportedList() {
    QueueStatusBar *statusBar = bar();
    const auto line = [this](const QString &digest, const QString &name) -> QByteArray {
        return digest.toLatin1() + "  " + QFile::encodeName(path(name)) + "\n";
    };
    const QString list = path(u"sums.md5sum"_s);
    QVERIFY(writeFile(list, line(md5sumOf(path(u"a.txt"_s)), u"a.txt"_s) +
                                line(md5sumOf(path(u"b.txt"_s)).toUpper(), u"b.txt"_s) +
                                "not a checksum line\n" +
                                line(md5sumOf(path(u"a.txt"_s)), u"c.txt"_s) +
                                line(QString(32, u'0'), u"missing.txt"_s)));
    QSignalSpy imported(m_form.get(), &TMainForm::listImported);
    importThroughButton(list);
    QCOMPARE(imported.size(), 1);
    // The one line that is no checksum line is counted by the import.
    QCOMPARE(imported.at(0).at(2).value<qsizetype>(), qsizetype(1));
    const QString expected = u"sums.md5sum: 2 match, 1 no match, 1 error; 1 line not understood"_s;
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QTRY_COMPARE(statusBar->summaryLabel->fullText(), expected);
    QVERIFY(statusBar->summaryLabel->isVisible());
    // With the list narrowed to its failures the filter's note and "Show
    // all" join the counts: the summary's counts still show whole.
    QToolButton *failures = statusBar->counts->button(KindFailures);
    QTRY_VERIFY(failures->isVisible());
    QTest::mouseClick(failures, Qt::LeftButton);
    QTRY_VERIFY(statusBar->counts->filterNote()->isVisible());
    QApplication::processEvents();
    QVERIFY2(
        statusBar->summaryLabel->text().startsWith(u"sums.md5sum: 2 match, 1 no match, 1 error"_s),
        qPrintable(statusBar->summaryLabel->text()));
    QTest::mouseClick(statusBar->counts->showAllButton(), Qt::LeftButton);

    // Other runs leave it.
    m_form->queueFile(QFile::encodeName(path(u"d.txt"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QCOMPARE(statusBar->summaryLabel->fullText(), expected);

    // The next import replaces it.
    const QString next = path(u"next.md5"_s);
    QVERIFY(writeFile(next, line(md5sumOf(path(u"d.txt"_s)), u"d.txt"_s)));
    importThroughButton(next);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QTRY_COMPARE(statusBar->summaryLabel->fullText(), u"next.md5: 1 match, 0 no match, 0 errors"_s);
    QVERIFY(m_errors.isEmpty());
}

// While runs follow each other the bar tells where the queue as a whole
// stands; once it is idle the bar stops looking.
void TestStatusBar::progressWhileQueueRuns() {
    QueueStatusBar *statusBar = bar();
    const qint64 size = qint64(512) << 20;
    QList<QByteArray> files;
    for (int i = 0; i < 3; ++i) {
        const QString file = path(u"queue-%1.bin"_s.arg(i));
        QVERIFY(makeSparseFile(file, size));
        files.append(QFile::encodeName(file));
    }
    // One file after the other, so that each has its turn in the text; in
    // lanes, or on several hashing threads, all three would end together.
    m_form->runQueue()->setLaneVariant(std::nullopt);
    m_form->runQueue()->setThreadCount(1);
    // All listed, then the first started, as the command line and a drop do.
    for (const QByteArray &file : files)
        m_form->UpdateFileEntry(file, QString(), QString(), Md5Kind);
    m_form->queueFile(files.first());
    QVERIFY(statusBar->ticking());

    const QRegularExpression form(
        uR"(^file ([1-3]) of 3, [\d.]+ \S+ (of (about )?([\d.]+ \S+)|done)(, [\d.]+ \S+/s)?(, .+ left)?$)"_s);
    QStringList seen;
    QSet<QString> fileNumbers;
    QElapsedTimer clock;
    clock.start();
    while (!idle() && clock.elapsed() < 300000) {
        const QString text = statusBar->progressLabel->fullText();
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text)) {
            seen.append(text);
            const QRegularExpressionMatch match = form.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            fileNumbers.insert(match.captured(1));
            // Once a size is known the whole is 1.5 GiB, exactly or by estimate.
            if (!match.captured(4).isEmpty())
                QCOMPARE(match.captured(4), u"1.5 GiB"_s);
        }
        QTest::qWait(20);
    }
    QVERIFY(idle());
    QVERIFY2(fileNumbers.size() >= 2, qPrintable(seen.join(u" | "_s)));
    QVERIFY(seen.first().startsWith(u"file 1 of 3"_s));
    QTRY_VERIFY(!statusBar->progressLabel->isVisible());
    QVERIFY(!statusBar->ticking());
    QCOMPARE(statusBar->counts->fullText(),
             u"0 pending, 0 match, 0 no match, 3 not compared, 0 errors"_s);
}

// "No files" gives way to the counts' buttons, which stand taller: the bar
// grows with them, and every one shows inside it.
void TestStatusBar::countsStayInsideTheBar() {
    QueueStatusBar *statusBar = bar();
    m_form->queueFile(QFile::encodeName(path(u"a.txt"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QTRY_VERIFY(!statusBar->counts->button(KindNotCompared)->isHidden());
    // The bar's new height reaches the window's layout at a later turn of
    // the event loop.
    const auto outside = [&] {
        const QRect barRect(statusBar->mapTo(m_form.get(), QPoint(0, 0)), statusBar->size());
        QStringList out;
        if (!m_form->rect().contains(barRect))
            out.append(u"the bar"_s);
        for (QToolButton *button : statusBar->counts->findChildren<QToolButton *>()) {
            const QRect rect(button->mapTo(m_form.get(), QPoint(0, 0)), button->size());
            if (button->isVisible() &&
                (!barRect.contains(rect) || button->height() < button->sizeHint().height()))
                out.append(button->text());
        }
        return out.join(u", "_s);
    };
    QTRY_COMPARE(outside(), QString());
    int buttons = 0;
    for (QToolButton *button : statusBar->counts->findChildren<QToolButton *>())
        buttons += button->isVisible() ? 1 : 0;
    QVERIFY(buttons >= 5);
}

void TestStatusBar::textsStayWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("dark");
    for (const char *language : {"en", "de", "fr"}) {
        for (const char *font : {"", "Noto Sans"}) {
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s%s", language, *font ? font : "platform font",
                              dark ? ", dark" : "")
                    << QString::fromLatin1(language) << QString::fromLatin1(font) << dark;
        }
    }
}

// At the window's first size, with a list's summary, the filter's note and
// a queue's progress all showing, every text of the bar reads whole: each
// within its own room, inside the bar and clear of the others, none cut.
void TestStatusBar::textsStayWhole() {
    QFETCH(QString, language);
    QFETCH(QString, font);
    QFETCH(bool, dark);
    m_form.reset();
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    const auto restoreFont = qScopeGuard([&savedFont, &savedPalette] {
        QApplication::setFont(savedFont);
        QApplication::setPalette(savedPalette);
    });
    if (dark)
        QApplication::setPalette(darkPalette());
    if (!font.isEmpty()) {
        if (!QFontDatabase::families().contains(font))
            QSKIP(qPrintable(font + u" is not installed (scripts/install-deps.sh test)"_s));
        QApplication::setFont(QFont(font, savedFont.pointSize()));
    }
    QTranslator catalog;
    if (language != u"en"_s) {
        QVERIFY(catalog.load(u":/i18n/kelvr8_%1.qm"_s.arg(language)));
        QCoreApplication::installTranslator(&catalog);
    }
    const auto removeCatalog =
        qScopeGuard([&catalog] { QCoreApplication::removeTranslator(&catalog); });
    m_form = std::make_unique<TMainForm>();
    new TProgressForm(m_form.get());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const QSize firstSize = m_form->size();
    QueueStatusBar *statusBar = bar();

    // A list with a match, a no match and a missing file, then its failures
    // alone, then a long run.
    const QString list = path(u"whole.md5sum"_s);
    QVERIFY(writeFile(
        list, md5sumOf(path(u"a.txt"_s)).toLatin1() + "  " + QFile::encodeName(path(u"a.txt"_s)) +
                  "\n" + QByteArray(32, 'f') + "  " + QFile::encodeName(path(u"b.txt"_s)) + "\n" +
                  QByteArray(32, 'e') + "  " + QFile::encodeName(path(u"gone.txt"_s)) + "\n"));
    importThroughButton(list);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QTRY_VERIFY(statusBar->summaryLabel->isVisible());
    QTest::mouseClick(statusBar->counts->button(KindFailures), Qt::LeftButton);
    QTRY_VERIFY(statusBar->counts->filterNote()->isVisible());
    const QString big = path(u"whole.bin"_s);
    QVERIFY(makeSparseFile(big, qint64(64) << 30));
    m_form->queueFile(QFile::encodeName(big));
    const auto stopRun = qScopeGuard([this] { m_form->stopRuns(); });
    // Once the speed is measured the progress text is at its longest.
    QTRY_VERIFY_WITH_TIMEOUT(statusBar->progressLabel->fullText().contains(u'/'), 30000);
    QApplication::processEvents();

    QCOMPARE(m_form->size(), firstSize);
    const QRect barRect(statusBar->mapTo(m_form.get(), QPoint(0, 0)), statusBar->size());
    QVERIFY(m_form->rect().contains(barRect));
    const QList<ShownText> texts = shownTexts(statusBar);
    QVERIFY(texts.size() >= 5);
    QStringList faults;
    QList<QRect> taken;
    for (const ShownText &text : texts) {
        const QRect rect(text.widget->mapTo(m_form.get(), QPoint(0, 0)), text.widget->size());
        const int room = text.widget->contentsRect().width();
        const int needs = text.widget->fontMetrics().horizontalAdvance(text.shown);
        if (text.shown != text.full)
            faults.append(u"cut: \"%1\" of \"%2\""_s.arg(text.shown, text.full));
        if (!barRect.contains(rect))
            faults.append(u"outside the bar: \"%1\""_s.arg(text.full));
        if (needs > room && !qobject_cast<QToolButton *>(text.widget))
            faults.append(
                u"wider than its room (%1 > %2): \"%3\""_s.arg(needs).arg(room).arg(text.full));
        if (auto *button = qobject_cast<QToolButton *>(text.widget);
            button != nullptr && button->width() < button->sizeHint().width())
            faults.append(u"button narrower than its text: \"%1\""_s.arg(text.full));
        for (const QRect &other : std::as_const(taken)) {
            if (other.intersects(rect))
                faults.append(u"overlaps another text: \"%1\""_s.arg(text.full));
        }
        // The counts' buttons stand inside the counts, which are taken as one.
        if (!qobject_cast<QToolButton *>(text.widget) &&
            text.widget != statusBar->counts->filterNote())
            taken.append(rect);
    }
    const QRect counts(statusBar->counts->mapTo(m_form.get(), QPoint(0, 0)),
                       statusBar->counts->size());
    for (const QRect &other : std::as_const(taken)) {
        if (other.intersects(counts))
            faults.append(u"a text overlaps the counts"_s);
    }
    QStringList seen;
    for (const ShownText &text : texts)
        seen.append(text.shown);
    saveScreenshot(m_form.get(),
                   u"statusbar-%1-%2%3"_s.arg(language, font.isEmpty() ? u"platform"_s : font,
                                              dark ? u"-dark"_s : QString()));
    QVERIFY2(faults.isEmpty(),
             qPrintable(faults.join(u"; "_s) + u" | shown: "_s + seen.join(u" | "_s)));
    // The list gave up what the bar took, and still shows its rows.
    QVERIFY(m_form->lvFiles->geometry().bottom() < barRect.top());
    QVERIFY(m_form->lvFiles->height() > 100);
}

QTEST_MAIN(TestStatusBar)
// The counts follow the window's own controls in the tab order, F6 goes
// there, and Space on a count filters as a click does.
void TestStatusBar::countsByKeyboard() {
    QueueStatusBar *statusBar = bar();
    m_form->UpdateFileEntry("/f/match"_ba, QString(32, u'0'), QString(32, u'0'), Md5Kind);
    m_form->UpdateFileEntry("/f/wrong"_ba, QString(32, u'0'), QString(32, u'1'), Md5Kind);
    m_form->UpdateFileEntry("/f/gone"_ba, u"error: gone"_s, QString(), Md5Kind);
    QTRY_VERIFY(statusBar->counts->button(KindNoMatch)->isVisible());
    m_form->activateWindow();

    // Tab from the last of the window's controls reaches the first count.
    m_form->btnAbout->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_form->btnAbout, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), statusBar->counts->button(KindPending));
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
        visited.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{u"count-pending"_s, u"count-match"_s, u"count-no-match"_s,
                                   u"count-error"_s, u"count-failures"_s, u"txtFile"_s}));

    // F6 from anywhere in the window goes to the counts.
    m_form->txtFile->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_form->txtFile, Qt::Key_F6);
    QTRY_COMPARE(QApplication::focusWidget(), statusBar->counts->button(KindPending));

    // Space on "no match" shows only that entry; again shows all.
    QToolButton *noMatch = statusBar->counts->button(KindNoMatch);
    noMatch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(noMatch, Qt::Key_Space);
    QTRY_COMPARE(m_form->listFilter()->kind(), int(KindNoMatch));
    QCOMPARE(m_form->listFilter()->rowCount(), 1);
    QVERIFY(noMatch->isChecked());
    QTest::keyClick(noMatch, Qt::Key_Space);
    QTRY_COMPARE(m_form->listFilter()->kind(), int(FileListFilter::AllKinds));
    QVERIFY(!noMatch->isChecked());
}

// A screen reader's action on a count ("Toggle", all a checkable button
// offers) filters as a click does, and the count's checked state says which
// view is on.
void TestStatusBar::countsByAccessibleAction() {
    QueueStatusBar *statusBar = bar();
    m_form->UpdateFileEntry("/f/match"_ba, QString(32, u'0'), QString(32, u'0'), Md5Kind);
    m_form->UpdateFileEntry("/f/wrong"_ba, QString(32, u'0'), QString(32, u'1'), Md5Kind);
    m_form->UpdateFileEntry("/f/gone"_ba, u"error: gone"_s, QString(), Md5Kind);
    QTRY_VERIFY(statusBar->counts->button(KindFailures)->isVisible());
    {
        const QString action = QAccessibleActionInterface::toggleAction();
        QAccessibleInterface *failures =
            QAccessible::queryAccessibleInterface(statusBar->counts->button(KindFailures));
        QVERIFY(failures != nullptr);
        QVERIFY(failures->actionInterface() != nullptr);
        QVERIFY2(failures->actionInterface()->actionNames().contains(action),
                 qPrintable(failures->actionInterface()->actionNames().join(u", ")));
        failures->actionInterface()->doAction(action);
        QTRY_COMPARE(m_form->listFilter()->kind(), int(KindFailures));
        QCOMPARE(m_form->listFilter()->rowCount(), 2);
        QVERIFY(failures->state().checked);
        QAccessibleInterface *match =
            QAccessible::queryAccessibleInterface(statusBar->counts->button(KindMatch));
        match->actionInterface()->doAction(action);
        QTRY_COMPARE(m_form->listFilter()->kind(), int(KindMatch));
        QVERIFY(!failures->state().checked);
        match->actionInterface()->doAction(action);
        QTRY_COMPARE(m_form->listFilter()->kind(), int(FileListFilter::AllKinds));
    }
}

#include "tst_statusbar.moc"

/*
 * Drives the About dialog on a real main window and compares what it shows with the project's own
 * files. A fresh window and dialog are built before each test, and destroying the window
 * afterwards must also clear the global AboutForm pointer. Texts are checked against
 * CMakeLists.txt and LICENSE, read straight from the source tree. The tests of focus, closing, the
 * link and placement first show both windows through one helper, because keys and focus need an
 * active window.
 */
#include "aboutform.h"
#include "testutil.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the desktop's browser: records the addresses it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Found by its name at run time: setUrlHandler() is given the string "open", so renaming this
    // slot breaks the link test without a compile error.
    void open(const QUrl &url) { opened << url; }
};

// Counts how often a widget gets the keyboard focus.
class FocusCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the event go on to the memo, which must still react to the focus it is
    // given.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::FocusIn)
            ++count;
        return false;
    }
};

} // namespace

class TestAboutForm : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before and cleanup() after each test function and each of its data rows,
    // so no row sees a dialog that another has moved or hidden.
    void init();
    void cleanup();

    void createdHidden();
    void layoutAndLooks();
    void versionFromProject();
    void memoText();
    void focusLeavesMemo_data();
    void focusLeavesMemo();
    void closing_data();
    void closing();
    void linkOpensAddressAndStaysOpen();
    void centredFirstThenKeepsPlace();

private:
    bool showAbout();

    std::unique_ptr<QMainWindow> m_main;
    // Never deleted here: the dialog is expected to go with m_main, so this pointer is stale from
    // cleanup() until the next init().
    TAboutForm *m_about = nullptr;
};

void TestAboutForm::init() {
    m_main = std::make_unique<QMainWindow>();
    m_main->setGeometry(100, 100, 702, 453);
    m_about = new TAboutForm(m_main.get());
}

void TestAboutForm::cleanup() {
    m_main.reset();
    QCOMPARE(AboutForm, nullptr);
}

// False when either wait times out. Callers wrap it in QVERIFY, since focusWidget() gives nothing
// useful until a window of the program is active.
bool TestAboutForm::showAbout() {
    m_main->show();
    m_about->show();
    return QTest::qWaitForWindowExposed(m_main.get()) && QTest::qWaitForWindowActive(m_about);
}

// Relies on init() constructing the dialog without showing it.
void TestAboutForm::createdHidden() {
    QCOMPARE(AboutForm, m_about);
    QVERIFY(!m_about->isVisible());
}

void TestAboutForm::layoutAndLooks() {
    QCOMPARE(m_about->windowTitle(), u"About"_s);
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(m_about->minimumSize(), QSize(477, 363));
    QCOMPARE(m_about->maximumSize(), QSize(477, 363));

    QCOMPARE(m_about->Label3->text(), u"kelVR8"_s);
    QVERIFY(m_about->Label3->font().bold());
    QVERIFY(m_about->Label3->font().pixelSize() >= 30);

    const QLabel *link = m_about->Label4;
    // The label's text is itself the address, which linkOpensAddressAndStaysOpen() relies on when
    // it compares the two.
    const QUrl address(link->text());
    QVERIFY(address.isValid());
    QVERIFY(address.scheme() == u"https"_s || address.scheme() == u"http"_s);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(link->font().underline());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QCOMPARE(m_about->btnClose->text(), u"Close"_s);
    QVERIFY(m_about->btnClose->isDefault());

    // With this platform's fonts nothing may be cut, overlap or leave the dialog.
    const QList<QWidget *> controls = {m_about->Label3, m_about->Label2, m_about->Label4,
                                       m_about->Memo1, m_about->btnClose};
    // Each control must lie wholly inside the dialog and have a name that screen readers can
    // speak. The object name in the message tells which one failed.
    for (QWidget *control : controls) {
        QVERIFY2(m_about->rect().contains(control->geometry()), qPrintable(control->objectName()));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(spoken && !spoken->text(QAccessible::Name).isEmpty(),
                 qPrintable(control->objectName()));
    }
    for (const QLabel *label : {m_about->Label3, m_about->Label2, m_about->Label4})
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    // A style's size hint can include generous margins, so a button narrower than its hint still
    // passes if the caption fits: with a hint of 80, a width of 75 and a caption of 40 pixels, the
    // second condition holds.
    QVERIFY(m_about->btnClose->width() >= m_about->btnClose->sizeHint().width() ||
            m_about->btnClose->fontMetrics().horizontalAdvance(m_about->btnClose->text()) <
                m_about->btnClose->width());
    // QRect::right() is the last column inside the rectangle, so a strictly greater left edge
    // means the two labels share no column.
    QVERIFY(m_about->Label2->geometry().left() > m_about->Label3->geometry().right());
}

void TestAboutForm::versionFromProject() {
    // The project's own version line, read independently of the build.
    const auto match = QRegularExpression(uR"(project\(\s*kelVR8\s+VERSION\s+([0-9.]+))"_s)
                           .match(QString::fromUtf8(sourceFile(u"CMakeLists.txt"_s)));
    QVERIFY(match.hasMatch());
    QStringList numbers = match.captured(1).split(u'.');
    while (numbers.size() < 4)
        numbers << u"0"_s;
    const QString expected = numbers.join(u'.');
    QCOMPARE(FileVersionText(), expected);
    QCOMPARE(m_about->Label2->text(), expected);
}

void TestAboutForm::memoText() {
    const QString licence = QString::fromUtf8(sourceFile(u"LICENSE"_s));
    QVERIFY(!licence.isEmpty());
    // captured(0) is the whole notice and captured(1) its year part. As \S+ stops at a blank, a
    // range such as "2024-2026" matches only when written without spaces.
    const auto notice =
        QRegularExpression(uR"(Copyright \(c\) (\S+) The kelVR8 developers)"_s).match(licence);
    QVERIFY(notice.hasMatch());

    const QStringList lines = m_about->Memo1->toPlainText().split(u'\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines[0], u"Copyright (c) "_s + notice.captured(1) + u" The kelVR8 developers"_s);
    QCOMPARE(lines[1], QString());
    // The rest is the licence without the notice it just showed, paragraph by paragraph.
    QString expected = licence;
    expected.remove(notice.captured(0));
    QStringList expectedParagraphs;
    for (const QString &paragraph :
         expected.split(QRegularExpression(u"\n\\s*\n"_s), Qt::SkipEmptyParts)) {
        if (!paragraph.simplified().isEmpty())
            expectedParagraphs << paragraph.simplified();
    }
    // Skips the notice and the blank line under it. Both sides go through simplified(), so line
    // breaks within a paragraph do not matter, but the number and order of paragraphs do.
    QStringList paragraphs = lines.mid(2).join(u'\n').split(u"\n\n"_s);
    for (QString &paragraph : paragraphs)
        paragraph = paragraph.simplified();
    QCOMPARE(paragraphs, expectedParagraphs);

    const QPlainTextEdit *memo = m_about->Memo1;
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The cursor is read from the viewport, the child widget that the mouse is actually over in a
    // scroll area.
    QCOMPARE(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(memo->palette().color(QPalette::Base), memo->palette().color(QPalette::Button));
}

void TestAboutForm::focusLeavesMemo_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tab") << u"tab"_s;
    QTest::newRow("back tab") << u"backtab"_s;
    QTest::newRow("click") << u"click"_s;
}

void TestAboutForm::focusLeavesMemo() {
    QFETCH(QString, how);
    QVERIFY(showAbout());
    // Waits for the starting point: Tab and Shift+Tab are sent to the Close button, so it must
    // hold the focus first.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_about->btnClose));

    FocusCounter memoFocus;
    m_about->Memo1->installEventFilter(&memoFocus);
    if (how == u"tab"_s)
        QTest::keyClick(m_about->btnClose, Qt::Key_Tab);
    else if (how == u"backtab"_s)
        QTest::keyClick(m_about->btnClose, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::mouseClick(m_about->Memo1->viewport(), Qt::LeftButton, {}, QPoint(40, 20));

    // Proves that the memo did receive the focus. Without this, a memo that never takes it would
    // pass the next checks too.
    QVERIFY(memoFocus.count > 0);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_about->btnClose));
    QVERIFY(!m_about->Memo1->hasFocus());
    m_about->Memo1->removeEventFilter(&memoFocus);
}

void TestAboutForm::closing_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    // 0 stands for no key, and makes closing() call close() on the dialog instead.
    QTest::newRow("close box") << 0;
}

void TestAboutForm::closing() {
    QFETCH(int, key);
    QVERIFY(showAbout());
    // Turns null by itself if closing deletes the dialog, which a plain pointer could not tell.
    QPointer<TAboutForm> about = m_about;
    if (key != 0)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    else
        m_about->close();
    QTRY_VERIFY(!m_about->isVisible());
    // Closing only hides: the same dialog shows again later.
    QCoreApplication::processEvents();
    QVERIFY(about);
    QCOMPARE(AboutForm, m_about);
}

void TestAboutForm::linkOpensAddressAndStaysOpen() {
    UrlRecorder browser;
    // Both schemes are caught because layoutAndLooks() accepts either for the link. openUrl() then
    // calls the recorder and no real browser starts.
    for (const QString &scheme : {u"http"_s, u"https"_s})
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
    QVERIFY(showAbout());

    QTest::mouseClick(m_about->Label4, Qt::LeftButton);
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(m_about->Label4->text())});
    QVERIFY(m_about->isVisible());

    // A click that ends outside the link opens nothing.
    QTest::mousePress(m_about->Label4, Qt::LeftButton);
    // The point is in the label's own coordinates, so -5, -5 lies just above and left of it. The
    // count stays at the 1 from the first click.
    QTest::mouseRelease(m_about->Label4, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(browser.opened.size(), 1);

    // URL handlers hold for the whole process, so they are taken back for the tests that follow.
    for (const QString &scheme : {u"http"_s, u"https"_s})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestAboutForm::centredFirstThenKeepsPlace() {
    QVERIFY(showAbout());
    const QPoint offset = m_about->frameGeometry().center() - m_main->frameGeometry().center();
    // manhattanLength() adds both distances: an offset of 25, 10 gives 35 and passes, while 25, 20
    // gives 45 and fails.
    QVERIFY2(offset.manhattanLength() <= 40,
             qPrintable(u"off centre by %1, %2"_s.arg(offset.x()).arg(offset.y())));
    const QPoint first = m_about->pos();

    // Shown again, it stays where it was rather than following the main window.
    m_about->hide();
    // A dialog centred anew would move by the same 60, 30 and so differ from its first position.
    m_main->move(m_main->pos() + QPoint(60, 30));
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    QCOMPARE(m_about->pos(), first);
}

QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"

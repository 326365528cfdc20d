#include "aboutform.h"
#include "commandline.h"
#include "filelistform.h"
#include "mainform.h"
#include "progressform.h"
#include "startup.h"
#include "testutil.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The first match of pattern's group 1 in text; empty without one.
QString captured(const QByteArray &text, const QString &pattern) {
    return QRegularExpression(pattern, QRegularExpression::MultilineOption)
        .match(QString::fromUtf8(text))
        .captured(1);
}

// What xprop reads of a window's title for window managers: the text after
// " =", quotes included, or nothing when the property is empty.
QString windowManagerTitle(const QWidget &window) {
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window.winId()), u"_NET_WM_NAME"_s});
    if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0)
        return u"(xprop failed)"_s;
    const QString output = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    return output.contains(u" ="_s) ? output.section(u" ="_s, 1).trimmed()
                                    : u"(no title) "_s + output;
}

constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void formsCreatedInOrder();
    void mainWindowCentred();
    void applicationIdentity();
    void desktopFilesAgree();
    void captionForWindowManagers();
    void screenshotsInRepository();
};

void TestStartup::formsCreatedInOrder() {
    std::unique_ptr<TMainForm> main(createForms());
    QCOMPARE(MainForm, main.get());
    QVERIFY(ProgressForm);
    QVERIFY(md5filelist);
    QVERIFY(AboutForm);

    // The dialogs belong to the main window, in the order they were made.
    QList<QDialog *> dialogs;
    for (QObject *child : main->children()) {
        if (auto *dialog = qobject_cast<QDialog *>(child))
            dialogs << dialog;
    }
    QCOMPARE(dialogs, (QList<QDialog *>{ProgressForm, md5filelist, AboutForm}));
    for (const QDialog *dialog : dialogs)
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));

    main.reset();
    QCOMPARE(ProgressForm, nullptr);
    QCOMPARE(md5filelist, nullptr);
    QCOMPARE(AboutForm, nullptr);
}

void TestStartup::mainWindowCentred() {
    std::unique_ptr<TMainForm> main(createForms());
    centreOnScreen(*main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = main->geometry().center() - screen.center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
}

void TestStartup::applicationIdentity() {
    setApplicationIdentity();
    QCOMPARE(QCoreApplication::applicationName(), u"KelVR8"_s);
    QCOMPARE(QGuiApplication::desktopFileName(), u"org.kelvr8.kelvr8"_s);
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : IconSizes) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
    // The windows take it without being told.
    std::unique_ptr<TMainForm> main(createForms());
    QCOMPARE(main->windowIcon().availableSizes(), icon.availableSizes());
    QCOMPARE(ProgressForm->windowIcon().availableSizes(), icon.availableSizes());
}

// The installed files name the program, its entry and its version alike.
void TestStartup::desktopFilesAgree() {
    const QByteArray entry = sourceFile(u"resources/org.kelvr8.kelvr8.desktop"_s);
    // These two are made from the digest table at build time.
    const QByteArray checkEntry =
        readFile(QStringLiteral(KELVR8_LISTTYPES_DIR "/org.kelvr8.kelvr8.check.desktop"));
    const QByteArray metainfo = sourceFile(u"resources/org.kelvr8.kelvr8.metainfo.xml"_s);
    const QByteArray mime = readFile(QStringLiteral(KELVR8_LISTTYPES_DIR "/kelvr8-md5sum.xml"));
    const QByteArray manual = sourceFile(u"doc/kelvr8.1"_s);
    QVERIFY(!entry.isEmpty() && !checkEntry.isEmpty() && !metainfo.isEmpty() && !mime.isEmpty() &&
            !manual.isEmpty());

    QCOMPARE(QString::fromLatin1(DesktopEntryName), u"org.kelvr8.kelvr8"_s);
    QCOMPARE(captured(metainfo, u"<id>([^<]*)</id>"_s), QString::fromLatin1(DesktopEntryName));
    QCOMPARE(captured(metainfo, u"<launchable type=\"desktop-id\">([^<]*)<"_s),
             QString::fromLatin1(DesktopEntryName) + u".desktop"_s);
    // The menu's entry hashes what it opens and is the handler of no list;
    // the hidden one verifies the lists that the file manager opens.
    QCOMPARE(captured(entry, u"^Exec=(.*)$"_s), u"kelvr8 -- %F"_s);
    QCOMPARE(captured(entry, u"^MimeType=(.*)$"_s), QString());
    QCOMPARE(captured(entry, u"^NoDisplay=(.*)$"_s), QString());
    QCOMPARE(captured(checkEntry, u"^Exec=(.*)$"_s), u"kelvr8 --check -- %F"_s);
    QCOMPARE(captured(checkEntry, u"^NoDisplay=(.*)$"_s), u"true"_s);
    for (const QByteArray &desktop : {entry, checkEntry}) {
        QCOMPARE(captured(desktop, u"^Icon=(.*)$"_s), u"kelvr8"_s);
        QCOMPARE(captured(desktop, u"^StartupWMClass=(.*)$"_s), u"KelVR8"_s);
    }
    // Every list type the hidden entry opens is one the MIME file defines,
    // and no other.
    const QStringList types =
        captured(checkEntry, u"^MimeType=(.*)$"_s).split(u';', Qt::SkipEmptyParts);
    QStringList defined;
    const QRegularExpression typeLine(u"<mime-type type=\"([^\"]*)\""_s);
    for (auto it = typeLine.globalMatch(QString::fromUtf8(mime)); it.hasNext();)
        defined.append(it.next().captured(1));
    QCOMPARE(types, defined);
    QCOMPARE(types.value(0), u"text/x-md5sum"_s);
    for (const char *glob :
         {"*.md5sum", "*.md5", "*.sha256sum", "*.sha256", "*.sha1", "*.sha512sum", "*.b2"})
        QVERIFY2(mime.contains(QByteArray("<glob pattern=\"" + QByteArray(glob) + "\"/>")), glob);
    QVERIFY(mime.contains("<glob pattern=\"MD5SUMS\"/>"));
    for (const char *name : {"SHA256SUMS", "SHA512SUMS", "B2SUMS"})
        QVERIFY2(mime.contains(QByteArray("<glob pattern=\"" + QByteArray(name) +
                                          "\" case-sensitive=\"true\"/>")),
                 name);

    // The newest release and the manual are those of this version.
    const QString version = QString::fromLatin1(versionLine()).section(u' ', 1);
    QCOMPARE(captured(metainfo, u"<release version=\"([^\"]*)\""_s), version);
    QCOMPARE(captured(manual, u"^\\.TH KELVR8 1 \"[^\"]*\" \"kelVR8 ([^\"]*)\""_s), version);
}

// The title that X11 window managers show. Runs under a real X server only
// (CI: xvfb-run with QT_QPA_PLATFORM=xcb).
void TestStartup::captionForWindowManagers() {
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server: run with QT_QPA_PLATFORM=xcb under xvfb-run");
    setApplicationIdentity();
    std::unique_ptr<TMainForm> main(createForms());
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    ProgressForm->showForRun();
    QVERIFY(QTest::qWaitForWindowExposed(ProgressForm));
    QCOMPARE(windowManagerTitle(*main), u"\"kelVR8\""_s);
    QTRY_COMPARE(windowManagerTitle(*ProgressForm), QString());
    // Shown again, it stays empty.
    ProgressForm->hide();
    ProgressForm->showForRun();
    QVERIFY(QTest::qWaitForWindowExposed(ProgressForm));
    QTRY_COMPARE(windowManagerTitle(*ProgressForm), QString());
}

// The software centres' screenshots are files of this repository, which
// the home page publishes under screenshots/, each of the size the metainfo
// gives; every address of the metainfo is on the home page's host.
void TestStartup::screenshotsInRepository() {
    const QString metainfo =
        QString::fromUtf8(sourceFile(u"resources/org.kelvr8.kelvr8.metainfo.xml"_s));
    const QUrl home(captured(metainfo.toUtf8(), u"<url type=\"homepage\">([^<]*)<"_s));
    QVERIFY(home.isValid() && home.scheme() == u"https"_s);
    for (const char *type : {"bugtracker", "translate"}) {
        const QUrl url(captured(metainfo.toUtf8(),
                                u"<url type=\"%1\">([^<]*)<"_s.arg(QLatin1StringView(type))));
        QCOMPARE(url.host(), home.host());
    }
    const QRegularExpression image(
        u"<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">([^<]*)</image>"_s);
    QStringList names;
    for (auto it = image.globalMatch(metainfo); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QUrl url(match.captured(3));
        QCOMPARE(url.host(), home.host());
        QVERIFY2(url.path().startsWith(u"/screenshots/"_s), qPrintable(url.toString()));
        const QString name = url.path().section(u'/', -1);
        names.append(name);
        const QImage shot(QStringLiteral(KELVR8_SOURCE_DIR) + u"/doc/screenshots/"_s + name);
        QVERIFY2(!shot.isNull(), qPrintable(name));
        QCOMPARE(shot.size(), QSize(match.captured(1).toInt(), match.captured(2).toInt()));
    }
    QCOMPARE(names, (QStringList{u"main-window.png"_s, u"main-window-dark.png"_s}));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

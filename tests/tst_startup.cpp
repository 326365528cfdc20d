#include "aboutform.h"
#include "filelistform.h"
#include "mainform.h"
#include "progressform.h"
#include "startup.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <memory>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void formsCreatedInOrder();
    void mainWindowCentred();
};

void TestStartup::formsCreatedInOrder() {
    std::unique_ptr<TMainForm> main(CreateForms());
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
    std::unique_ptr<TMainForm> main(CreateForms());
    CentreOnScreen(*main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = main->geometry().center() - screen.center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

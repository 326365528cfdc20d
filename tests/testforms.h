// Helpers for tests that drive the windows.
#pragma once

#include "mainform.h"
#include "md5thread.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "progressform.h"
#include "testutil.h"

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>

// The window tests drive Qt's built-in file dialogs: on a desktop whose
// platform theme brings its own, they would meet that one instead.
inline void useBuiltInFileDialogs() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}
Q_COREAPP_STARTUP_FUNCTION(useBuiltInFileDialogs)

// The widgets that Tab visits, in order, starting at first.
inline QList<QWidget *> tabSequence(QWidget *first, int count) {
    QList<QWidget *> sequence{first};
    QWidget *w = first;
    while (sequence.size() < count) {
        w = w->nextInFocusChain();
        if (w == first)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()) && w->isEnabled())
            sequence.append(w);
    }
    return sequence;
}

// The characters of a digest and of the comparison line under it that do
// not advance as far as "0" does in font, each with its advance; empty when
// all advance equally, so that mark i stands under digit i. This is what
// matters, not QFontInfo::fixedPitch(): fonts such as Noto Sans Mono are not
// fixed-pitch as a whole, yet their digits and letters are.
inline QString unevenAdvances(const QFont &font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(u'0');
    QString uneven;
    const QString chars = QStringLiteral("0123456789abcdefx- ");
    for (const QChar c : chars) {
        const qreal advance = metrics.horizontalAdvance(c);
        if (advance != zero || advance <= 0)
            uneven += QStringLiteral("'%1' %2 (not %3); ").arg(c).arg(advance).arg(zero);
    }
    // Nor may kerning or ligatures move them once they stand side by side.
    for (const QString &run : {chars, QStringLiteral("x-x--xx-  -x"), QString(32, u'-')}) {
        const qreal width = metrics.horizontalAdvance(run);
        if (std::abs(width - zero * run.size()) > 0.01)
            uneven +=
                QStringLiteral("\"%1\" %2 (not %3); ").arg(run).arg(width).arg(zero * run.size());
    }
    return uneven;
}

// A dark theme's colours, as a desktop's dark setting gives them.
inline QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// With KELVR8_SCREENSHOTS=DIR, writes a picture of the widget's window to
// DIR/name.png, so that a person can look at what a test drove.
inline void saveScreenshot(QWidget *widget, const QString &name) {
    const QString folder = qEnvironmentVariable("KELVR8_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->window()->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Waits until the lists given to the window are imported; false when that
// takes more than a minute. The import runs beside the window's event loop.
// Returns as soon as the last one has ended, before the runs it started go
// on.
inline bool waitForImports(TMainForm &form) {
    if (!form.importing())
        return true;
    QEventLoop loop;
    QObject::connect(&form, &TMainForm::importsFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return !form.importing();
}

// The paths of the list's entries, top to bottom, as the window shows them.
inline QStringList listedPaths(const FileListModel *model) {
    QStringList paths;
    for (int row = 0; row < model->count(); ++row)
        paths.append(model->entry(row).displayPath());
    return paths;
}

// The view's index of the list's row: lvFiles shows the list through its
// filter, whose rows are its own.
inline QModelIndex shownIndex(const TMainForm *form, int row, int column = 0) {
    return form->listFilter()->mapFromSource(form->files()->index(row, column));
}

// The files that the dialog's current filter lets the user see, sorted.
inline QStringList visibleFileNames(QFileDialog *dialog) {
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (model == nullptr)
        return {};
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        if (!model->isDir(index))
            names.append(index.data().toString());
    }
    names.sort();
    return names;
}

// The main window and its progress dialog, as a run needs them; shown and
// exposed unless asked otherwise.
struct Forms {
    enum Showing { Shown, Hidden };

    explicit Forms(const QStringList &commandLine = {}, Showing showing = Shown)
        : main(std::make_unique<TMainForm>(pathBytes(commandLine))) {
        new TProgressForm(main.get());
        if (showing == Hidden)
            return;
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("window not exposed");
    }
    TMainForm *operator->() const { return main.get(); }
    // No run in progress and the last worker gone.
    bool idle() const {
        return !main->Busy && !main->importing() && main->findChildren<TMD5Thread *>().isEmpty();
    }
    const FileEntry *entryOf(const QString &path) const {
        for (int row = 0; row < main->files()->count(); ++row) {
            if (main->files()->entry(row).displayPath() == path)
                return &main->files()->entry(row);
        }
        return nullptr;
    }
    QString digestOf(const QString &path) const {
        const FileEntry *e = entryOf(path);
        return e ? e->digestText() : QStringLiteral("(no entry)");
    }

    std::unique_ptr<TMainForm> main;
};

/*
 * Backs the context menu and the keys of the file list: copying, hashing again, removing,
 * filtering and saving a report. The view numbers its rows by the filter while the session's list
 * has its own numbering, so selectedRows() and shownRows() translate rows before entries are read.
 * The event filter turns mouse and keyboard requests into popUpMenu(), which brings the entries'
 * state up to date before the menu opens. Removing the selection is only signalled from here, but
 * clearing the whole list is done here, once a busy queue and the imports have been stopped.
 */
#include "listactions.h"

#include "base/filepath.h"
#include "desktop/droplist.h"
#include "filedialogs.h"
#include "lists/checksumlist.h"
#include "lists/listfile.h"
#include "lists/listreport.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "prompts.h"
#include "session/session.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// A digest to copy: a run's result that is not a failure.
bool hasDigest(const FileEntry &e) {
    return e.status() == StatusMatch || e.status() == StatusNoMatch;
}

// Puts a line end between the items and none after the last, so a single item is copied without
// one.
QString joinedLines(const QStringList &lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

FileListActions::FileListActions(QWidget *window, QTreeView *view, Session *session,
                                 FileListFilter *filter)
    : QObject(window), m_window(window), m_view(view), m_session(session), m_filter(filter) {
    setObjectName(QStringLiteral("listActions"));

    // The view owns the menu and the menu its actions, so nothing here is deleted by hand.
    m_menu = new QMenu(view);
    m_menu->setObjectName(QStringLiteral("lvFilesMenu"));
    m_menu->setAccessibleName(tr("File list actions"));
    const auto add = [this](const char *name, const QString &text,
                            void (FileListActions::*slot)()) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(QLatin1StringView(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    actCopyDigest = add("actCopyDigest", tr("Copy &digest"), &FileListActions::copyDigest);
    actCopyPath = add("actCopyPath", tr("Copy full &path"), &FileListActions::copyPath);
    actCopyLine =
        add("actCopyLine", tr("Copy as &checksum line"), &FileListActions::copyChecksumLines);
    m_menu->addSeparator();
    actHashAgain = add("actHashAgain", tr("&Hash again"), &FileListActions::hashAgain);
    actOpenFolder =
        add("actOpenFolder", tr("&Open containing folder"), &FileListActions::openContainingFolder);
    m_menu->addSeparator();
    actRemove = add("actRemove", tr("&Remove"), &FileListActions::remove);
    actRemoveAll = add("actRemoveAll", tr("Remove &all"), &FileListActions::removeAll);
    m_menu->addSeparator();
    actCopyShown = add("actCopyShown", tr("Copy sho&wn rows as checksum lines"),
                       &FileListActions::copyShownChecksumLines);
    actSaveReport = add("actSaveReport", tr("Sa&ve report\u2026"), &FileListActions::saveReport);
    // Keys of their own, for the list with the keyboard focus.
    actCopyShown->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actSaveReport->setShortcut(QKeySequence(QKeySequence::Save));
    for (QAction *action : {actCopyShown, actSaveReport}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        // A widget shortcut answers only on a widget that holds the action. Being in the menu
        // alone would not make the key work in the list.
        view->addAction(action);
    }
    m_menu->addSeparator();
    actShowAll = m_menu->addAction(tr("&Show all files"));
    actShowAll->setObjectName(QStringLiteral("actShowAll"));
    connect(actShowAll, &QAction::triggered, this, [this] { showOnly(FileListFilter::AllKinds); });

    // The keys the list itself answers, shown beside their entries; the
    // list's own key handling does the work, so they act only inside the menu.
    for (const auto &[action, key] : {std::pair{actCopyLine, QKeySequence(QKeySequence::Copy)},
                                      std::pair{actRemove, QKeySequence(Qt::Key_Delete)}}) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }

    // A click's context menu comes to the viewport, the keyboard's to the
    // list itself.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

// Rows of the session's list, in ascending order. The selection model need not report rows from
// top to bottom, so without the sort the copied lines could depend on the order of the clicks.
// With view rows 2 and 0 standing for list rows 7 and 3, the result is 3, 7. A row that has no
// counterpart in the list is dropped.
QList<int> FileListActions::selectedRows() const {
    QList<int> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected) {
        const int row = m_filter->sourceRow(index.row());
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows of the session's list in the order the filter shows them, deliberately without the sort of
// selectedRows(). The filter is read as it stands, so callers apply its pending changes first.
QList<int> FileListActions::shownRows() const {
    QList<int> rows;
    const int shown = m_filter->rowCount();
    rows.reserve(shown);
    for (int row = 0; row < shown; ++row)
        rows.append(m_filter->sourceRow(row));
    return rows;
}

// The selection is remembered by list rows, because a view row means another file once the filter
// changes: list row 7 may be view row 2 before and view row 7 after. The first selected file that
// was remembered becomes the only selected one and is scrolled to the middle; if the new filter
// hides it, nothing is selected in its place.
void FileListActions::showOnly(int kind) {
    QTreeView *view = m_view;
    const QList<int> selected = selectedRows();
    m_filter->setKind(kind);
    if (selected.isEmpty())
        return;
    const int row = m_filter->rowOfSource(selected.first());
    if (row < 0)
        return;
    const QModelIndex index = m_filter->index(row, 0);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FileListActions::copyDigest() {
    const FileListModel &files = *m_session->files();
    QStringList digests;
    for (const int row : selectedRows()) {
        // Rows without a result are passed over, so a mixed selection copies just the digests it
        // has.
        if (hasDigest(files.entry(row)))
            digests.append(files.entry(row).digestText());
    }
    // With nothing to copy, the clipboard keeps what it held; the other copy commands do the same.
    if (!digests.isEmpty())
        QGuiApplication::clipboard()->setText(joinedLines(digests));
}

void FileListActions::copyPath() {
    const FileListModel &files = *m_session->files();
    QStringList paths;
    // Full paths: one that the list gave relative is made absolute.
    for (const int row : selectedRows())
        paths.append(files.entry(row).fullPath());
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(joinedLines(paths));
}

// Serves the menu entry and, through eventFilter(), the Copy key in the list.
void FileListActions::copyChecksumLines() {
    const QByteArray lines = checksumLinesOf(*m_session->files(), selectedRows());
    // The clipboard carries text: a name that is not UTF-8 goes as the list
    // shows it.
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(pathDisplayText(lines));
}

void FileListActions::copyShownChecksumLines() {
    // Has to come before shownRows(), which would otherwise list the rows from before the pending
    // changes.
    m_filter->applyChanges();
    const QByteArray lines = checksumLinesOf(*m_session->files(), shownRows());
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(pathDisplayText(lines));
}

// Built on first use and kept, so the connection below is made once and later saves open the same
// dialog.
QFileDialog *FileListActions::reportDialog() {
    if (ReportDialog == nullptr) {
        ReportDialog = makeFileDialog(m_window, QStringLiteral("ReportDialog"), tr("Save report"),
                                      QFileDialog::AcceptSave,
                                      {{tr("Text report (*.txt)"), QStringLiteral("*.txt")},
                                       {tr("CSV (*.csv)"), QStringLiteral("*.csv")}});
        ReportDialog->setDefaultSuffix(u"txt"_s);
        // The suffix follows the filter chosen.
        connect(ReportDialog, &QFileDialog::filterSelected, ReportDialog,
                [dialog = ReportDialog](const QString &filter) {
                    // The filter arrives as its display text, so a translated caption has to keep
                    // "*.csv" in it. Any other text gives the txt suffix.
                    dialog->setDefaultSuffix(
                        filter.contains(QLatin1StringView("*.csv")) ? u"csv"_s : u"txt"_s);
                });
    }
    return ReportDialog;
}

void FileListActions::saveReport() {
    m_filter->applyChanges();
    const QList<int> rows = shownRows();
    const QString chosen = chooseFile(reportDialog());
    if (chosen.isEmpty())
        return;
    // The format follows the name that was chosen, not the filter selected in the dialog.
    const QByteArray bytes =
        reportBytes(reportRows(*m_session->files(), rows), reportFormatOf(chosen));
    const QString failure = saveListFile(pathFromDialog(chosen), bytes);
    if (!failure.isEmpty())
        showCriticalError(m_window, failure);
}

void FileListActions::hashAgain() {
    // The paths are collected before the first is queued, so the loop below does not depend on
    // rows or selection while the queue starts working.
    QList<QByteArray> paths;
    for (const int row : selectedRows())
        paths.append(m_session->files()->entry(row).path());
    // The first starts unless a run is in progress; the rest wait their turn.
    for (const QByteArray &path : std::as_const(paths))
        m_session->queue()->queueFile(path);
}

void FileListActions::remove() {
    emit removeSelected();
}

void FileListActions::removeAll() {
    // A list still coming in would fill the list again.
    if (m_session->files()->count() == 0) {
        // With no rows there is nothing to ask about and no clearing to announce.
        m_session->stopImports();
        return;
    }
    if (m_session->queue()->busy()) {
        // Refusing returns before anything has been stopped, so the run and the imports carry on.
        if (!confirm(m_window, tr("Files are being hashed. Stop and remove all files "
                                  "from the list?")))
            return;
        m_session->queue()->stop();
    }
    m_session->stopImports();
    // Sent while the rows are still there, so that a receiver can still read them.
    emit clearingAll();
    m_session->files()->removeRows(0, m_session->files()->count());
}

void FileListActions::openContainingFolder() {
    // Only one folder is opened, that of the selected file that stands first in the session's
    // list.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const FileEntry &e = m_session->files()->entry(rows.first());
    const QUrl url = containingFolderUrl(e.path());
    if (url.isEmpty() || !openExternalUrl(url)) {
        showCriticalError(m_window, tr("Cannot open the folder of \"%1\".").arg(e.displayPath()));
    }
}

void FileListActions::updateActions() {
    const QList<int> rows = selectedRows();
    bool digest = false;
    // One row with a digest is enough to enable both copy entries; copyDigest() skips the others.
    for (const int row : rows)
        digest = digest || hasDigest(m_session->files()->entry(row));
    actCopyDigest->setEnabled(digest);
    actCopyLine->setEnabled(digest);
    for (QAction *action : {actCopyPath, actHashAgain, actOpenFolder, actRemove})
        action->setEnabled(!rows.isEmpty());
    actRemoveAll->setEnabled(m_session->files()->count() > 0);
    actShowAll->setVisible(m_filter->filtering());
    // actCopyShown and actSaveReport stay enabled: their keys act outside
    // the menu too, and an empty view just gives an empty report.
}

// Both ways of opening the menu meet here. popup() returns at once, so the entries must be brought
// up to date before it.
void FileListActions::popUpMenu(const QPoint &globalPos) {
    updateActions();
    m_menu->popup(globalPos);
}

// For requests without a useful mouse position: the menu opens under the first selected row, or at
// the list's top left corner when nothing is selected.
void FileListActions::popUpMenuAtSelection() {
    QTreeView *view = m_view;
    QPoint at = view->viewport()->rect().topLeft();
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        // Scrolling comes first, since visualRect() gives the row's place in the viewport as it is
        // now; a row out of sight would put the menu outside the list.
        view->scrollTo(selected.first());
        at = view->visualRect(selected.first()).bottomLeft();
    }
    popUpMenu(view->viewport()->mapToGlobal(at));
}

bool FileListActions::eventFilter(QObject *watched, QEvent *event) {
    // Only these two concern the menu. Others arrive while the main window
    // is being destroyed too, when its members may no longer be read.
    if (event->type() != QEvent::ContextMenu && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    QTreeView *view = m_view;
    if (event->type() == QEvent::ContextMenu && (watched == view || watched == view->viewport())) {
        const auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() != QContextMenuEvent::Mouse) {
            // X11 also sends one, at the mouse pointer, for the Menu key
            // that has opened the menu already.
            if (!m_menu->isVisible())
                popUpMenuAtSelection();
            return true;
        }
        // The position is relative to the widget that got the event. The list's own origin differs
        // from its viewport's, for example by the header's height, and indexAt() expects viewport
        // coordinates.
        const QPoint pos =
            view->viewport()->mapFrom(static_cast<QWidget *>(watched), request->pos());
        // A right click on empty space offers what needs no row.
        if (!view->indexAt(pos).isValid())
            view->selectionModel()->clearSelection();
        popUpMenu(request->globalPos());
        return true;
    }
    if (watched == view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift must be the only modifier with F10; other combinations go on to the view.
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            popUpMenuAtSelection();
            return true;
        }
        // The view would copy the name of the current cell.
        if (key->matches(QKeySequence::Copy)) {
            copyChecksumLines();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

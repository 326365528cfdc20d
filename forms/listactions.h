// What the user can do with the rows of the main window's list beyond a
// click and the Delete key: the context menu (right click, the Menu key,
// Shift+F10), Ctrl+C, and showing only the entries of one kind. Every row
// the view shows is mapped back to the list's own before anything acts on
// it, so a filter never changes what an action reaches.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

class FileListFilter;
class QAction;
class QFileDialog;
class QMenu;
class QTreeView;
class QWidget;
class Session;

class FileListActions : public QObject {
    Q_OBJECT
public:
    // The actions on view, which shows session's list through filter;
    // questions and errors are asked over window.
    FileListActions(QWidget *window, QTreeView *view, Session *session, FileListFilter *filter);

    QMenu *menu() const { return m_menu; }
    QAction *actCopyDigest = nullptr;
    QAction *actCopyPath = nullptr;
    QAction *actCopyLine = nullptr;
    QAction *actHashAgain = nullptr;
    QAction *actOpenFolder = nullptr;
    QAction *actRemove = nullptr;
    QAction *actRemoveAll = nullptr;
    QAction *actShowAll = nullptr;
    // For the rows the view shows (all of them, or a view such as the
    // failures): their checksum lines, and a report of them saved as text
    // or CSV.
    QAction *actCopyShown = nullptr;
    QAction *actSaveReport = nullptr;
    QFileDialog *ReportDialog = nullptr; // built on first use, see reportDialog()

    // The list's rows behind the selected rows of the view, top to bottom.
    QList<int> selectedRows() const;
    // The list's rows that the view shows, top to bottom.
    QList<int> shownRows() const;

    // Shows only the entries of kind (FileListFilter::AllKinds: all of them).
    // The selected entry stays selected and in sight when it is still shown.
    void showOnly(int kind);

    // Copies the selected entries' digests, full paths, or lines as md5sum
    // writes them. Entries without a digest (pending, failed) give none.
    void copyDigest();
    void copyPath();
    void copyChecksumLines();
    void copyShownChecksumLines();
    // Asks for a file and writes the report of the shown rows to it, as CSV
    // when its name ends in ".csv" or the CSV filter was chosen, else as text.
    void saveReport();
    QFileDialog *reportDialog();
    // Queues the selected entries again, and starts the first unless a run
    // is in progress.
    void hashAgain();
    // What the Delete key does.
    void remove();
    // Empties the list. While a run is in progress it asks first, then
    // stops the runs, which leave no entry behind.
    void removeAll();
    // Opens the folder that holds the selected entry's file in the desktop's
    // file manager.
    void openContainingFolder();

    // Pops the menu up at globalPos, its entries enabled for the selection.
    void popUpMenu(const QPoint &globalPos);

signals:
    // "Remove": the window removes the selected entry as Delete does.
    void removeSelected();
    // "Remove all", just before the entries go: the window's pane lets go
    // of what it shows.
    void clearingAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateActions();
    void popUpMenuAtSelection();

    QWidget *m_window;
    QTreeView *m_view;
    Session *m_session;
    FileListFilter *m_filter;
    QMenu *m_menu = nullptr;
};

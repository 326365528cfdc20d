// The main window: the single-file pane, the list of files and the buttons
// that open the other dialogs.
#pragma once

#include "checksumlist.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>

class FileListModel;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TMD5Thread;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Takes the program's arguments (all but the first) as the command line.
    explicit TMainForm(QWidget *parent = nullptr);
    // Takes the given list as the command line instead.
    explicit TMainForm(const QStringList &commandLine, QWidget *parent = nullptr);
    ~TMainForm() override;

    QLabel *lbFile = nullptr;
    QLineEdit *txtFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QLineEdit *txtFileMD5 = nullptr;
    QLabel *lbFileMD5 = nullptr;
    QLineEdit *txtCompareMD5 = nullptr;
    QLabel *lbCompareMD5 = nullptr;
    QLineEdit *txtCompareResult = nullptr;
    QLabel *lbCompareResult = nullptr;
    QFileDialog *OpenDialog = nullptr; // built on first use, see openDialog()
    QPushButton *btnmd5 = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnInsert = nullptr;
    QTreeView *lvFiles = nullptr;
    QList<QIcon> ImageList1; // the status icons, by status
    QPushButton *btnmd5list = nullptr;
    QPushButton *btnAbout = nullptr;
    QPushButton *btnmd5sum = nullptr;
    QFileDialog *OpenDialogMD5sum = nullptr; // built on first use, see openDialogMD5sum()
    TMD5Thread *Worker = nullptr;            // the run started last
    // What the last list read through "md5sum" held; unchanged when a list
    // could not be read.
    ChecksumListReport lastListReport;

    // True while a run is in progress; a start site that finds it up only
    // queues its file.
    bool Busy = false;

    FileListModel *files() const { return m_files; }

    // The command line that FormCreate takes in.
    QStringList commandLine() const { return m_commandLine; }
    void setCommandLine(const QStringList &arguments) { m_commandLine = arguments; }

    // Adds or updates the entry of path; see FileListModel::UpdateFileEntry.
    QModelIndex UpdateFileEntry(const QString &path, const QString &digestText,
                                const QString &reference);
    // Copies an entry into the single-file pane and redraws the comparison;
    // an invalid index does nothing.
    void ShowEntry(const QModelIndex &entry);
    // While a queue runs with its paints held, the pane is filled only when
    // it is painted or the queue ends: laying out its texts after every small
    // file costs about as much as hashing it. ShowPendingEntry shows the
    // entry put off last, if any; ShowEntry drops it.
    void ShowEntryLater(const QModelIndex &entry);
    void ShowPendingEntry();
    // The handler of a key pressed in the list.
    void lvFilesKeyDown(int key);

    // The file dialogs, built when first asked for and kept, so that they
    // remember their folder and filter within a program run.
    QFileDialog *openDialog();
    QFileDialog *openDialogMD5sum();
    // Picks the file for "..."; an empty text when the user cancels. Unset,
    // OpenDialog asks the user; tests put their answer here.
    std::function<QString()> chooseFileToOpen;

    // Starts a run on path and stores its worker in Worker; the busy flag
    // goes up. Every caller but start-up checks Busy first.
    void startRun(const QString &path);

signals:
    // A run was started on path.
    void runStarted(const QString &path);

public slots:
    void FormCreate();
    void txtFileChange();
    void btnSelectFileClick();
    void btnmd5Click();
    void btnCopyClick();
    void txtCompareMD5Change();
    void txtCompareMD5Exit();
    void btnInsertClick();
    void lvFilesClick();
    void btnmd5listClick();
    void btnmd5sumClick();
    void btnAboutClick();
    // Starts a run on the topmost pending entry unless a run is in progress.
    void StartNextPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void placeAnchoredControls();

    FileListModel *m_files = nullptr;
    QStringList m_commandLine;
    QPersistentModelIndex m_pendingEntry;
};

extern TMainForm *MainForm;

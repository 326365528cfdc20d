// The main window: the single-file pane, the list of files and the buttons
// that open the other dialogs.
#pragma once

#include "lists/checksumlist.h"
#include "lists/listimport.h"
#include "model/queuestatus.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>

#include <optional>

#include "session/windowqueue.h"

#include <QByteArray>

#include <deque>
#include <functional>

class CandidateProbe;
struct CandidateMatch;
class FileListActions;
class FileListFilter;
class FileListModel;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;
class Session;
class TMD5Thread;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Takes the given paths (the system's bytes) as the command line.
    explicit TMainForm(const QList<QByteArray> &commandLine = {}, QWidget *parent = nullptr);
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
    // Under the comparison line: which kind a digest whose length several
    // kinds share matched ("matches as BLAKE3"), or that none did.
    QLabel *lbCompareKind = nullptr;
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
    QPointer<TMD5Thread> Worker;             // the run started last
    // What the last list read through "md5sum" held; unchanged when a list
    // could not be read.
    ChecksumListReport lastListReport;

    // True while a run is in progress; a start site that finds it up only
    // queues its file. The flag is the queue's: reading and setting it here
    // reads and sets it there.
    class BusyFlag {
    public:
        BusyFlag() = default;
        BusyFlag(const BusyFlag &) = delete;
        BusyFlag &operator=(const BusyFlag &) = delete;
        operator bool() const { return m_queue != nullptr && m_queue->busy(); }
        BusyFlag &operator=(bool busy) {
            m_queue->setBusy(busy);
            return *this;
        }

    private:
        friend class TMainForm;
        WindowQueue *m_queue = nullptr;
    };
    BusyFlag Busy;

    // What the window works on: the list, the runs, the imports.
    Session *session() const { return m_session; }
    FileListModel *files() const { return m_files; }
    // What lvFiles shows of the list: all of it, or the entries of one kind.
    // Its rows are not the list's: map them through it.
    FileListFilter *listFilter() const { return m_filter; }
    // The context menu, Ctrl+C and the filter's choices.
    FileListActions *listActions = nullptr;

    // The command line that FormCreate takes in.
    QList<QByteArray> commandLine() const { return m_commandLine; }
    void setCommandLine(const QList<QByteArray> &arguments) { m_commandLine = arguments; }

    // Adds or updates the entry of path; see FileListModel::UpdateFileEntry.
    QModelIndex UpdateFileEntry(const QByteArray &path, const QString &digestText,
                                const QString &reference, DigestKind kind);

    // The path that txtFile names, as the system's bytes: the bytes of the
    // entry or the chosen file while the box shows it unchanged, else the
    // typed text.
    QByteArray filePath() const;

    // Lists path as a pending entry and starts a run on it unless one is in
    // progress: what a hand-off or a dropped file does.
    void queueFile(const QByteArray &path);
    // Queues every file that the checksum list at listPath names, with its
    // expected digest, and starts the runs: what "md5sum" does once a list
    // is chosen. A list that cannot be read ends in the error box. A list
    // that another launch handed over reads its relative names against that
    // launch's current folder, currentFolder; empty means this process's.
    // The list is read off the main thread and its entries come in pieces;
    // lists asked for meanwhile follow it in order. listImported tells the
    // end.
    void importChecksumList(const QByteArray &listPath, const QByteArray &currentFolder = {});
    // The same for a list that a later launch handed over.
    void importChecksumList(const QByteArray &listPath, const LaunchPlace &launch);
    // A list is being imported or waits for its turn.
    bool importing() const;
    // Runs step once the lists asked for so far are imported (at once when
    // none is), so that what a drop holds keeps its order in the list.
    void whenImported(std::function<void()> step);
    // Drops the list being imported, the lists waiting for their turn and
    // the steps after them: what "Remove all" does. Entries already in the
    // list stay; listImported does not come for the dropped lists.
    void stopImports();
    // Copies an entry into the single-file pane and redraws the comparison;
    // an invalid index does nothing.
    void ShowEntry(const QModelIndex &entry);
    // A run's end shows its entry at the next turn of the event loop, once
    // for all the runs that ended in this one, and while a queue goes on at
    // most every PaneRefresh: laying out and painting the pane's texts costs
    // more than hashing a small file, and nobody reads them faster.
    // showPendingEntry shows the entry put off last, if any; ShowEntry drops
    // it.
    void showEntryLater(const QModelIndex &entry);
    void showPendingEntry();
    // Takes a pasted text as the reference, as "I" and every paste into the
    // reference box do: a tag line or a bare digest names the kind the file
    // is hashed and compared in; a bare digest whose length several kinds
    // share is compared with each. insertButton: "I", which empties the box
    // first and records the reference at once.
    void takeReference(const QString &text, bool insertButton);
    // The probe comparing a digest with every kind of its length.
    CandidateProbe *candidateProbe() const { return m_probe; }
    // The handler of a key pressed in the list.
    void lvFilesKeyDown(int key);

    // The file dialogs, built when first asked for and kept, so that they
    // remember their folder and filter within a program run.
    QFileDialog *openDialog();
    QFileDialog *openDialogMD5sum();
    // Starts a run on path; its worker goes to Worker and the busy flag
    // goes up. Every caller but start-up checks Busy first.
    void startRun(const QByteArray &path);
    // The window's run queue: what runs next, the results, the busy flag.
    WindowQueue *queue() const { return m_queue; }
    RunQueue *runQueue() const { return &m_queue->runQueue(); }
    // Stops the run in progress and everything read ahead; they record no
    // result. The busy flag goes down.
    void stopRuns();

signals:
    // A run was started on path.
    void runStarted(const QByteArray &path);
    // A run has ended with its result (a digest or "error: " and a message),
    // recorded in its entry unless the entry was queued again meanwhile;
    // bytes is what it read.
    void runFinished(const QByteArray &path, const QString &resultText, qint64 bytes);
    // A checksum list was imported: the paths it queued, in list order, how
    // many of its lines were not understood with the kinds of digests not
    // hashed here that they named, and how many lines that name files were
    // not checked (name too long, after a NUL byte); outOfMemory when the
    // list was not read whole because memory ran out.
    void listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                      qsizetype notUnderstood, const QStringList &uncheckedKinds,
                      qsizetype nameTooLong, qsizetype afterNul, bool outOfMemory,
                      const QList<LengthKind> &lengthKinds, const QList<ListLineCheck> &lines);
    // The last list asked for has been imported (or refused).
    void importsFinished();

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
    // The queue's steps, presented.
    void runStarts(const QByteArray &path);
    void runEnds(const QByteArray &path, const FileHashResult &result, qint64 bytes,
                 const QModelIndex &entry);
    void cancelWorker();
    // Runs stopped before their end report none: their presentation ends here.
    void finishStoppedRuns();
    void placeAnchoredControls();
    // Compares reference with each of the kinds of its length for the file
    // at path; quiet: only a match is worth a word (a typed prefix); record:
    // the reference goes into the entry at once, as "I" records it.
    void compareWithCandidates(const QByteArray &path, const QString &reference, bool quiet,
                               bool record);
    void candidatesCompared(const QByteArray &path, const QByteArray &reference,
                            const CandidateMatch &match, bool read);
    void referenceTyped();
    void showCompareKind(const QString &note);
    CandidateProbe *m_probe = nullptr;
    // Tells how far a long comparison with the kinds has got.
    QTimer *m_probeTicker = nullptr;
    QString m_probeKinds; // their names, for the note
    // A digest longer than the entry's kind was pasted for this file: the
    // box keeps that many digits while it shows the file.
    QByteArray m_longPath;
    qsizetype m_longLength = 0;
    bool m_probeQuiet = false;
    bool m_probeRecord = false;
    void widenNameColumns();
    int m_listWidth = -1; // the list's width when its columns were last fitted

    Session *m_session = nullptr;
    FileListModel *m_files = nullptr;
    FileListFilter *m_filter = nullptr;
    WindowQueue *m_queue = nullptr;
    // The run objects of the runs started and not ended, in start order,
    // which is the order the runs end in.
    std::deque<TMD5Thread *> m_jobs;
    // Their parent: a plain object, so that one coming and going a run
    // costs the window no child events and no walk over its children.
    QObject *m_jobHolder = nullptr;
    // The progress dialog whose Cancel reaches Worker.
    QPointer<QObject> m_cancelWired;
    static constexpr int PaneRefresh = 50; // ms
    QTimer *m_showTimer = nullptr;
    QElapsedTimer m_lastShown;
    QList<QByteArray> m_commandLine;
    // The bytes behind the path that txtFile shows; see filePath().
    QByteArray m_shownPath;
    QPersistentModelIndex m_pendingEntry;
};

extern TMainForm *MainForm;

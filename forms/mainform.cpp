#include "mainform.h"

#include "aboutform.h"
#include "base/filepath.h"
#include "controls.h"
#include "dropintake.h"
#include "filedialogs.h"
#include "filelistform.h"
#include "filelistview.h"
#include "listactions.h"
#include "lists/candidateprobe.h"
#include "lists/checksumlist.h"
#include "lists/kindprobe.h"
#include "lists/listfile.h"
#include "lowercaselineedit.h"
#include "md5thread.h"
#include "model/comparison.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/status.h"
#include "progressform.h"
#include "prompts.h"
#include "session/session.h"
#include "statusbar.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <limits>

TMainForm *MainForm = nullptr;

namespace {

// The client area the positions below were designed for, at 96 dpi.
constexpr int DesignWidth = 702;
constexpr int DesignHeight = 453;

constexpr QRect btnmd5Rect(624, 8, 75, 25);
constexpr QRect btnmd5listRect(624, 40, 75, 25);
constexpr QRect btnmd5sumRect(624, 72, 75, 25);
constexpr QRect btnAboutRect(624, 184, 75, 25);
constexpr QRect lvFilesRect(8, 216, 689, 225);

// Places a label at its designed spot, grown where this platform's font needs
// more room, so that no caption is clipped.
void placeLabel(QLabel *label, int left, int top, int width, int height) {
    const QSize hint = label->sizeHint();
    label->setGeometry(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
}

} // namespace

TMainForm::TMainForm(const QList<QByteArray> &commandLine, QWidget *parent)
    : QMainWindow(parent), m_commandLine(commandLine) {
    // Code run from here on, the intake included, may already reach the
    // window through the global.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("kelVR8"));

    for (int status = 0; status < StatusCount; ++status)
        ImageList1.append(QIcon(QPixmap::fromImage(statusIconImage(status))));
    m_jobHolder = new QObject(this);
    m_session = new Session(hostPathSyntax(), this);
    m_files = m_session->files();
    m_files->setStatusIcons(ImageList1);
    m_files->setNotComparedIcon(QIcon(QPixmap::fromImage(notComparedIconImage())));
    m_filter = new FileListFilter(m_files, this);

    m_queue = m_session->queue();
    Busy.m_queue = m_queue;
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &TMainForm::showPendingEntry);
    connect(m_queue, &WindowQueue::runStarted, this, &TMainForm::runStarts);
    connect(m_queue, &WindowQueue::runBegun, this, [this](const QByteArray &, qint64 size) {
        if (m_jobs.empty())
            return;
        // Shown: "md5" is not offered until its end.
        btnmd5->setEnabled(false);
        m_jobs.front()->BeginProgress(size);
    });
    connect(m_queue, &WindowQueue::progress, this, [this](qint64 bytes, qint64) {
        if (!m_jobs.empty())
            m_jobs.front()->UpdateProgress(bytes);
    });
    connect(m_queue, &WindowQueue::runFinished, this, &TMainForm::runEnds);
    connect(m_session, &Session::importFailed, this,
            [this](const QString &message) { showCriticalError(this, message); });
    connect(m_session, &Session::listImported, this,
            [this] { lastListReport = m_session->lastListReport(); });
    connect(m_session, &Session::listImported, this, &TMainForm::listImported);
    connect(m_session, &Session::listImported, this,
            [this](const QByteArray &listPath, const QList<QByteArray> &paths, qsizetype,
                   const QStringList &, qsizetype, qsizetype, bool outOfMemory) {
                if (!outOfMemory)
                    return;
                // From the event loop, once the summary shows the list as it
                // stands.
                QMetaObject::invokeMethod(
                    this,
                    [this, listPath, taken = paths.size()] {
                        showCriticalError(
                            this, tr("Out of memory while reading the checksum list \"%1\": it was "
                                     "not read whole. The %2 entries taken from it so far stay in "
                                     "the list.")
                                      .arg(pathDisplayText(listPath), QLocale().toString(taken)));
                    },
                    Qt::QueuedConnection);
            });
    connect(m_session, &Session::importsFinished, this, &TMainForm::importsFinished);
    // A line that could not be checked ends as a run's failure would.
    connect(m_session, &Session::lineSettled, this,
            [this](const QByteArray &path, const QString &result) {
                emit runFinished(path, result, 0);
            });
    connect(m_queue, &WindowQueue::busyChanged, this, [this](bool busy) {
        if (busy)
            return;
        finishStoppedRuns();
        // The queue has ended: the dialog goes, and the last run's entry
        // shows at once.
        if (ProgressForm != nullptr)
            ProgressForm->hide();
        showPendingEntry();
    });

    m_probe = new CandidateProbe(this);
    connect(m_probe, &CandidateProbe::finished, this, &TMainForm::candidatesCompared);
    m_probeTicker = new QTimer(this);
    m_probeTicker->setInterval(250);
    connect(m_probeTicker, &QTimer::timeout, this, [this] {
        const qint64 size = m_probe->fileSize();
        if (!m_probe->running() || m_probeQuiet || size <= 0 || filePath() != m_probe->path()) {
            m_probeTicker->stop();
            return;
        }
        const qint64 percent = std::clamp<qint64>(m_probe->bytesRead() * 100 / size, 0, 100);
        showCompareKind(tr("comparing with %1\u2026 (%2 %)").arg(m_probeKinds).arg(percent));
    });

    createControls();
    listActions = new FileListActions(this, lvFiles, m_session, m_filter);
    connect(listActions, &FileListActions::removeSelected, this,
            [this] { lvFilesKeyDown(Qt::Key_Delete); });
    connect(listActions, &FileListActions::clearingAll, this, [this] {
        showPendingEntry();
        txtFile->setText(QString());
        txtFileMD5->setText(QString());
    });
    auto *bar = new QueueStatusBar(this, m_session, m_filter, listActions);
    setStatusBar(bar);
    bar->followInTabOrder(btnAbout);
    new DropIntake(this, m_session);
    // The status bar goes below the designed area: the window grows by its height.
    resize(DesignWidth, DesignHeight + statusBar()->sizeHint().height());

    FormCreate();
}

TMainForm::~TMainForm() {
    // A run still in progress is stopped, and waited for, while the window
    // it reports to is whole; it stops after the block it is reading.
    disconnect(m_queue, nullptr, this, nullptr);
    m_queue->stop();
    m_jobs.clear();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::createControls() {
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->resize(DesignWidth, DesignHeight);

    const QFont fixedFont = digestFont();

    const auto makeLabel = [client](const char *name, const QString &caption) {
        auto *label = new QLabel(caption, client);
        label->setObjectName(QLatin1StringView(name));
        return label;
    };
    const auto makeEdit = [client](QLineEdit *edit, const char *name, const QString &accessible) {
        edit->setParent(client);
        edit->setObjectName(QLatin1StringView(name));
        edit->setAccessibleName(accessible);
        return edit;
    };

    lbFile = makeLabel("lbFile", tr("&File"));
    txtFile = makeEdit(new QLineEdit, "txtFile", tr("File"));
    btnSelectFile =
        makeButton(client, "btnSelectFile", QStringLiteral("..."), QStringLiteral("..."));
    btnSelectFile->setAccessibleDescription(tr("Select a file"));
    txtFileMD5 = makeEdit(new LowerCaseLineEdit, "txtFileMD5", tr("File MD5"));
    txtFileMD5->setReadOnly(true);
    txtFileMD5->setFont(fixedFont);
    lbFileMD5 = makeLabel("lbFileMD5", tr("File MD5"));
    auto *reference = new LowerCaseLineEdit;
    // A pasted "MD5 (f.iso) = <digest>" or "<digest>  f.iso" gives its digest
    // and its kind, whichever way it is pasted; through the filter alone the
    // label's and the name's letters a-f would join it.
    reference->setPasteHandler([this](const QString &text) { takeReference(text, false); });
    txtCompareMD5 = makeEdit(reference, "txtCompareMD5", tr("Compare with"));
    txtCompareMD5->setFont(fixedFont);
    // A pasted text of any length reaches the comparison, which keeps what
    // it needs.
    txtCompareMD5->setMaxLength(std::numeric_limits<int>::max());
    lbCompareMD5 = makeLabel("lbCompareMD5", tr("&Compare with"));
    txtCompareResult = makeEdit(new QLineEdit, "txtCompareResult", tr("Result of compare"));
    txtCompareResult->setReadOnly(true);
    txtCompareResult->setFont(fixedFont);
    lbCompareResult = makeLabel("lbCompareResult", tr("Result of compare"));
    lbCompareKind = makeLabel("lbCompareKind", QString());
    lbCompareKind->setAccessibleName(tr("Kind compared"));
    lbCompareKind->setTextFormat(Qt::PlainText);
    btnmd5 = makeButton(client, "btnmd5", tr("md5"), tr("md5"));
    btnCopy = makeButton(client, "btnCopy", tr("C"), tr("Copy to Clipboard"));
    btnCopy->setToolTip(tr("Copy to Clipboard"));
    btnInsert = makeButton(client, "btnInsert", tr("I"), tr("Insert from Clipboard"));
    btnInsert->setToolTip(tr("Insert from Clipboard"));

    lvFiles = new FileListView(client);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setAccessibleName(tr("Files"));
    lvFiles->setModel(m_filter);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setItemsExpandable(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setAllColumnsShowFocus(true);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setSortingEnabled(false);
    lvFiles->setIconSize(QSize(16, 16));
    // The entries in the fixed-pitch font, the column captions in the
    // window's own.
    QFont headerFont = font();
    headerFont.setResolveMask(QFont::AllPropertiesResolved);
    lvFiles->setFont(fixedFont);
    QHeaderView *header = lvFiles->header();
    header->setFont(headerFont);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    lvFiles->setColumnWidth(FileListModel::ColumnFile, 160);
    lvFiles->setColumnWidth(FileListModel::ColumnMD5, 250);
    lvFiles->setColumnWidth(FileListModel::ColumnCompare, 250);
    lvFiles->setColumnWidth(FileListModel::ColumnFolder, 250);

    btnmd5list = makeButton(client, "btnmd5list", tr("md5 list"), tr("md5 list"));
    btnAbout = makeButton(client, "btnAbout", tr("about"), tr("about"));
    btnmd5sum = makeButton(client, "btnmd5sum", tr("md5sum"), tr("md5sum"));

    lbFile->setBuddy(txtFile);
    lbCompareMD5->setBuddy(txtCompareMD5);

    placeLabel(lbFile, 8, 8, 16, 13);
    txtFile->setGeometry(8, 24, 305, 21);
    btnSelectFile->setGeometry(320, 24, 21, 21);
    placeLabel(lbFileMD5, 8, 56, 42, 13);
    txtFileMD5->setGeometry(8, 72, 305, 22);
    btnCopy->setGeometry(320, 72, 21, 21);
    placeLabel(lbCompareMD5, 8, 104, 64, 13);
    txtCompareMD5->setGeometry(8, 120, 305, 22);
    btnInsert->setGeometry(320, 120, 21, 21);
    placeLabel(lbCompareResult, 8, 152, 86, 13);
    txtCompareResult->setGeometry(8, 168, 305, 22);
    // Between the line and the list, as wide as the buttons leave room for.
    lbCompareKind->setGeometry(8, 192, 610, 22);
    placeAnchoredControls();

    // Tab order 0 to 11.
    const QList<QWidget *> tabOrder{txtFile, btnSelectFile, btnmd5,    txtFileMD5,
                                    btnCopy, txtCompareMD5, btnInsert, txtCompareResult,
                                    lvFiles, btnmd5list,    btnmd5sum, btnAbout};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    connect(txtFile, &QLineEdit::textChanged, this, &TMainForm::txtFileChange);
    connect(btnSelectFile, &QPushButton::clicked, this, &TMainForm::btnSelectFileClick);
    connect(btnmd5, &QPushButton::clicked, this, &TMainForm::btnmd5Click);
    connect(btnCopy, &QPushButton::clicked, this, &TMainForm::btnCopyClick);
    connect(txtCompareMD5, &QLineEdit::textChanged, this, &TMainForm::txtCompareMD5Change);
    connect(txtCompareMD5, &QLineEdit::textEdited, this, &TMainForm::referenceTyped);
    connect(btnInsert, &QPushButton::clicked, this, &TMainForm::btnInsertClick);
    // A click on an entry; a click on empty space selects nothing and so
    // would show nothing anyway.
    connect(lvFiles, &QTreeView::clicked, this, &TMainForm::lvFilesClick);
    connect(btnmd5list, &QPushButton::clicked, this, &TMainForm::btnmd5listClick);
    connect(btnmd5sum, &QPushButton::clicked, this, &TMainForm::btnmd5sumClick);
    connect(btnAbout, &QPushButton::clicked, this, &TMainForm::btnAboutClick);
    txtCompareMD5->installEventFilter(this);
    lvFiles->installEventFilter(this);
    client->installEventFilter(this);
}

// Buttons on the right keep their distance to the right edge; the list keeps
// its distances to the right and bottom edges and so grows with the window.
void TMainForm::placeAnchoredControls() {
    const QWidget *client = centralWidget();
    const int dx = client->width() - DesignWidth;
    const int dy = client->height() - DesignHeight;
    btnmd5->setGeometry(btnmd5Rect.translated(dx, 0));
    btnmd5list->setGeometry(btnmd5listRect.translated(dx, 0));
    btnmd5sum->setGeometry(btnmd5sumRect.translated(dx, 0));
    btnAbout->setGeometry(btnAboutRect.translated(dx, 0));
    lvFiles->setGeometry(lvFilesRect.adjusted(0, 0, dx, dy));
    widenNameColumns();
}

// The names take what the window gains (or gives) in width: the File
// column two parts, the Folder column three; the digests keep theirs, and
// widths the user dragged stay as a base.
void TMainForm::widenNameColumns() {
    const int width = lvFiles->width();
    if (m_listWidth >= 0 && width != m_listWidth) {
        const int delta = width - m_listWidth;
        QHeaderView *header = lvFiles->header();
        const int file = header->sectionSize(FileListModel::ColumnFile);
        const int folder = header->sectionSize(FileListModel::ColumnFolder);
        const int toFile = delta * 2 / 5;
        header->resizeSection(FileListModel::ColumnFile, std::max(file + toFile, 60));
        header->resizeSection(FileListModel::ColumnFolder, std::max(folder + delta - toFile, 60));
    }
    m_listWidth = width;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        placeAnchoredControls();
    } else if (watched == lvFiles && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            lvFilesKeyDown(key->key());
            return true;
        }
        // Arrow keys only move the selection; Return shows the selected entry
        // as a click does, so that keyboard users can bring one into the pane.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            lvFilesClick();
            return true;
        }
    } else if (watched == txtCompareMD5 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the box; a
        // context menu or a switch to another window does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            txtCompareMD5Exit();
    }
    return QMainWindow::eventFilter(watched, event);
}

QModelIndex TMainForm::UpdateFileEntry(const QByteArray &path, const QString &digestText,
                                       const QString &reference, DigestKind kind) {
    return m_files->UpdateFileEntry(path, digestText, reference, kind);
}

void TMainForm::showEntryLater(const QModelIndex &entry) {
    m_pendingEntry = entry;
    if (m_showTimer->isActive())
        return;
    const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : PaneRefresh;
    m_showTimer->start(static_cast<int>(std::max<qint64>(0, PaneRefresh - since)));
}

void TMainForm::showPendingEntry() {
    if (m_pendingEntry.isValid())
        ShowEntry(m_pendingEntry);
}

void TMainForm::ShowEntry(const QModelIndex &entry) {
    m_pendingEntry = QPersistentModelIndex();
    m_showTimer->stop();
    m_lastShown.start();
    if (!entry.isValid() || entry.model() != m_files)
        return;
    const FileEntry &e = m_files->entry(entry.row());
    // The note on the kinds belongs to the reference it was made for.
    if (!m_probe->running() || m_probe->path() != e.path())
        showCompareKind(QString());
    if (e.path() != m_longPath)
        m_longLength = 0;
    // Copies, since setting a box's text may run handlers that change the list.
    const QString digestText = e.digestText();
    const QString reference = e.reference();
    m_shownPath = e.path();
    txtFile->setText(e.displayPath());
    txtFileMD5->setText(digestText);
    txtCompareMD5->setText(reference);
    txtCompareMD5Change();
}

QByteArray TMainForm::filePath() const {
    const QString text = txtFile->text();
    if (!m_shownPath.isEmpty() && text == pathDisplayText(m_shownPath))
        return m_shownPath;
    return pathFromText(text);
}

void TMainForm::queueFile(const QByteArray &path) {
    m_queue->queueFile(path);
}

void TMainForm::FormCreate() {
    QByteArray last;
    for (const QByteArray &argument : std::as_const(m_commandLine)) {
        if (isExistingFile(argument)) {
            UpdateFileEntry(argument, QString(), QString(), m_files->digestKindOf(argument));
            last = argument;
        }
    }
    // No run can be in progress yet, so the busy flag is not consulted.
    if (!last.isEmpty())
        startRun(last);
}

void TMainForm::startRun(const QByteArray &path) {
    m_queue->startRun(path);
}

void TMainForm::stopRuns() {
    // The queue reports no end for these runs: their steps end here, and
    // nothing is recorded. The busy flag goes down, and the dialog with it.
    m_queue->stop();
    finishStoppedRuns();
}

void TMainForm::finishStoppedRuns() {
    std::deque<TMD5Thread *> jobs;
    jobs.swap(m_jobs);
    for (TMD5Thread *job : jobs) {
        job->FinishRun(FileHashResult::canceled());
        delete job;
    }
    if (!jobs.empty())
        btnmd5->setEnabled(true);
}

void TMainForm::StartNextPending() {
    m_queue->startNextPending();
}

void TMainForm::runStarts(const QByteArray &path) {
    // No connection per run: a queue of small files starts thousands a
    // second. The window itself follows the job's show and end.
    auto *job = new TMD5Thread(path, m_queue->current(), m_jobHolder);
    m_jobs.push_back(job);
    Worker = job;
    if (ProgressForm != nullptr && m_cancelWired != ProgressForm) {
        m_cancelWired = ProgressForm;
        connect(ProgressForm, &TProgressForm::cancelRequested, this, &TMainForm::cancelWorker);
    }
    // The file in the pane is hashed again: its old digest and comparison
    // go, as for a file newly picked, until the run's own show. The bytes
    // are compared first: that is all a queue of other files costs.
    if (path == m_shownPath && !txtFileMD5->text().isEmpty() && filePath() == path) {
        txtFileMD5->setText(QString());
        txtCompareResult->setText(QString());
    }
    emit runStarted(path);
}

void TMainForm::runEnds(const QByteArray &path, const FileHashResult &result, qint64 bytes,
                        const QModelIndex &entry) {
    if (m_jobs.empty())
        return;
    TMD5Thread *job = m_jobs.front();
    m_jobs.pop_front();
    job->FinishRun(result);
    btnmd5->setEnabled(true);
    emit runFinished(path, result.runResultText(), bytes);
    if (entry.isValid())
        showEntryLater(entry);
    delete job;
}

void TMainForm::cancelWorker() {
    // Worker names a live worker only while a run is in progress; after the
    // run's end the dialog may still show for a moment, and then Cancel has
    // nothing to stop.
    if (Busy && Worker != nullptr)
        Worker->Terminate();
}

void TMainForm::lvFilesClick() {
    const QModelIndexList selected = lvFiles->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        ShowEntry(m_filter->mapToSource(selected.first()));
}

void TMainForm::lvFilesKeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    showPendingEntry();
    const QModelIndexList selected = lvFiles->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = m_filter->sourceRow(selected.first().row());
    if (row < 0)
        return;
    txtFile->setText(QString());
    txtFileMD5->setText(QString());
    showCompareKind(QString());
    m_longLength = 0;
    m_files->removeRows(row, 1);
    // The view selects a neighbour of a removed row; the list leaves nothing
    // selected, so that a second Delete does not take another entry.
    lvFiles->selectionModel()->clearSelection();
}

QFileDialog *TMainForm::openDialog() {
    if (OpenDialog == nullptr) {
        OpenDialog = makeFileDialog(
            this, QStringLiteral("OpenDialog"), QString(), QFileDialog::AcceptOpen,
            {{tr("All Files (*.*)"), QStringLiteral("*.*")},
             {tr("Zip Files (*.zip;*.tar;*.gz;*.rar)"), QStringLiteral("*.zip;*.tar;*.gz;*.rar")}});
    }
    return OpenDialog;
}

QFileDialog *TMainForm::openDialogMD5sum() {
    if (OpenDialogMD5sum == nullptr) {
        OpenDialogMD5sum = makeFileDialog(this, QStringLiteral("OpenDialogMD5sum"),
                                          tr("md5sum file"), QFileDialog::AcceptOpen,
                                          {{tr("md5sum (*.md5sum)"), QStringLiteral("*.md5sum")},
                                           {tr("md5 (*.md5)"), QStringLiteral("*.md5")},
                                           {tr("All Files (*.*)"), QStringLiteral("*.*")},
                                           // The lists sha256sum, sha512sum, b2sum and the
                                           // download pages give; after the others, which
                                           // keep their places.
                                           {tr("SHA, BLAKE2b (*.sha1 *.sha224 *.sha256 *.sha384 "
                                               "*.sha512 *.sha*sum *.b2 *.b2sum *SUMS *SUMS.txt)"),
                                            otherListPatterns()},
                                           // b3sum's, rhash's, the .sfv tools' and xxhsum's.
                                           {tr("BLAKE3, SHA-3, SFV, xxHash (*.b3 *.blake3 "
                                               "*.sha3-224 *.sha3-256 *.sha3-384 *.sha3-512 "
                                               "*.sfv *.xxh32 *.xxh64 *.xxh *.xxh3 *.xxh128)"),
                                            newerListPatterns()}});
    }
    return OpenDialogMD5sum;
}

void TMainForm::txtFileChange() {
    // Deliberately nothing: typing a path changes no entry and starts no
    // run; "md5" and leaving the reference box read the box afresh.
}

void TMainForm::btnSelectFileClick() {
    showPendingEntry();
    const QString chosen = chooseFile(openDialog());
    if (chosen.isEmpty())
        return;
    m_shownPath = pathFromDialog(QDir::toNativeSeparators(chosen));
    showCompareKind(QString());
    m_longLength = 0;
    txtFile->setText(pathDisplayText(m_shownPath));
    txtFileMD5->setText(QString());
    // The old line belongs to the old file; it stays empty until the
    // reference changes or an entry is shown.
    txtCompareResult->setText(QString());
}

void TMainForm::btnmd5Click() {
    showPendingEntry();
    // While a run is in progress the path only joins the queue.
    if (Busy)
        UpdateFileEntry(filePath(), QString(), QString(), m_files->digestKindOf(filePath()));
    else
        startRun(filePath());
}

void TMainForm::btnCopyClick() {
    showPendingEntry();
    txtFileMD5->selectAll();
    txtFileMD5->copy();
}

// Rewrites the reference box only when the filter changed its text; the
// rewrite comes back here once with a text the filter keeps as it is, so the
// end state is that of one pass over the final text.
void TMainForm::txtCompareMD5Change() {
    const QString referenceText = txtCompareMD5->text();
    // The box keeps as many digits as the digest of the file's entry has:
    // an entry from a SHA-256 list compares all 64.
    const QByteArray path = filePath();
    const FileEntry *entry = m_files->findEntry(path);
    qsizetype length = (entry != nullptr ? entry->kind() : Md5Kind).hexLength();
    // A longer digest pasted for the file keeps all its digits, also while
    // it is compared with its kinds and when it is edited.
    if (path == m_longPath)
        length = std::max(length, m_longLength);
    // A new reference ends the comparison with the kinds of the old one.
    if (m_probe->running() && m_probe->path() == path &&
        filterReference(referenceText, length) != QString::fromLatin1(m_probe->reference())) {
        m_probe->stop();
        showCompareKind(QString());
    }
    const Comparison comparison = compareDigests(referenceText, txtFileMD5->text(), length);
    if (comparison.reference != referenceText) {
        const qsizetype caret =
            filteredPosition(referenceText, txtCompareMD5->cursorPosition(), length);
        txtCompareMD5->setText(comparison.reference);
        txtCompareMD5->setCursorPosition(static_cast<int>(caret));
    }
    txtFileMD5->setText(comparison.digest);
    txtCompareResult->setText(comparison.line);
    // The label names the kind shown; a long digest scrolls the three boxes
    // alike to its first difference.
    const DigestKind kind = entry != nullptr ? entry->kind() : Md5Kind;
    const QString label = kind == Md5Kind
                              ? tr("File MD5")
                              : tr("File %1").arg(QString::fromStdString(digestName(kind)));
    if (lbFileMD5->text() != label) {
        lbFileMD5->setText(label);
        lbFileMD5->adjustSize();
        txtFileMD5->setAccessibleName(label);
    }
    const qsizetype difference = comparison.line.indexOf(u'x');
    const int at = static_cast<int>(std::max<qsizetype>(difference, 0));
    txtFileMD5->setCursorPosition(at);
    txtCompareResult->setCursorPosition(at);
}

void TMainForm::txtCompareMD5Exit() {
    showPendingEntry();
    UpdateFileEntry(filePath(), txtFileMD5->text(), txtCompareMD5->text(),
                    m_files->digestKindOf(filePath()));
}

void TMainForm::btnInsertClick() {
    showPendingEntry();
    takeReference(LowerCaseLineEdit::pastedText(), true);
}

void TMainForm::takeReference(const QString &text, bool insertButton) {
    const QByteArray path = filePath();
    const PastedDigest pasted = pastedDigest(text);
    if (pasted.kind && !path.isEmpty()) {
        const QString reference = pasted.digest.toLower();
        const QList<DigestKind> kinds = pasted.byLength
                                            ? candidateKinds(static_cast<int>(reference.size()))
                                            : QList<DigestKind>();
        if (kinds.size() > 1) {
            compareWithCandidates(path, reference, false, insertButton);
            return;
        }
        // A reference of another kind than the entry's ("SHA256 (big.iso) =
        // ...") makes the file's entry one of that kind: it is hashed in it,
        // and compared in full once its run has ended.
        if (*pasted.kind != m_files->digestKindOf(path)) {
            m_probe->stop();
            showCompareKind(QString());
            UpdateFileEntry(path, QString(), reference, *pasted.kind);
            txtFileMD5->setText(QString());
            txtCompareMD5->setText(QString());
            txtCompareMD5->setText(reference);
            txtCompareMD5Change();
            queueFile(path);
            return;
        }
    }
    if (!insertButton) {
        txtCompareMD5->insert(pastedReference(text));
        return;
    }
    txtCompareMD5->setText(QString());
    // Nothing to paste leaves the box empty; the empty reference then keeps
    // the entry's earlier one.
    txtCompareMD5->insert(pastedReference(text));
    UpdateFileEntry(filePath(), txtFileMD5->text(), txtCompareMD5->text(),
                    m_files->digestKindOf(filePath()));
}

void TMainForm::compareWithCandidates(const QByteArray &path, const QString &reference, bool quiet,
                                      bool record) {
    const QList<DigestKind> kinds = candidateKinds(static_cast<int>(reference.size()));
    const FileEntry *entry = m_files->findEntry(path);
    const bool sameLength = entry != nullptr && entry->kind().hexLength() == reference.size();
    const QString known = entry != nullptr ? entry->digestText().toLower() : QString();
    m_probe->stop();
    // What the entry already knows needs no reading: its own kind matched.
    if (sameLength && known == reference) {
        if (!quiet) {
            txtCompareMD5->setText(reference);
            txtCompareMD5Change();
        }
        if (record)
            UpdateFileEntry(path, entry->digestText(), reference, entry->kind());
        showCompareKind(tr("matches as %1").arg(QString::fromStdString(digestName(entry->kind()))));
        return;
    }
    QStringList names;
    for (const DigestKind kind : kinds)
        names.append(QString::fromStdString(digestName(kind)));
    m_probeQuiet = quiet;
    m_probeRecord = record;
    if (!quiet) {
        m_longPath = path;
        m_longLength = reference.size();
    }
    m_probe->start(path, reference.toLatin1(), kinds);
    if (quiet)
        return;
    // Meanwhile the box holds the whole reference, compared with the
    // entry's digest when it has that length (an MD5 with 32 digits), else
    // with nothing yet.
    if (!sameLength)
        txtFileMD5->setText(QString());
    txtCompareMD5->setText(reference);
    txtCompareMD5Change();
    if (sameLength && record)
        UpdateFileEntry(path, txtFileMD5->text(), reference, entry->kind());
    m_probeKinds = names.join(QStringLiteral(", "));
    showCompareKind(tr("comparing with %1\u2026").arg(m_probeKinds));
    m_probeTicker->start();
}

void TMainForm::candidatesCompared(const QByteArray &path, const QByteArray &probed,
                                   const CandidateMatch &match, bool read) {
    const QString reference = QString::fromLatin1(probed);
    const FileEntry *entry = m_files->findEntry(path);
    const bool shown = filePath() == path;
    if (m_probeQuiet) {
        // A typed prefix of a longer digest says nothing unless it matched.
        if (!read || !match.matched)
            return;
    } else if (!read) {
        showCompareKind(QString());
        // The run tells why the file cannot be read, in the likeliest kind.
        if (entry == nullptr || entry->kind().hexLength() != reference.size()) {
            UpdateFileEntry(path, QString(), reference, match.kind);
            queueFile(path);
        }
        return;
    }
    const QString digest = QString::fromLatin1(match.digest);
    // A typed or pasted digest that no kind gives, in the kind the entry
    // has (MD5 without an entry): the entry waits for the box to be left,
    // as for any reference. Any other kind is the entry's from now on.
    const bool keep =
        !m_probeRecord && !match.matched &&
        (entry == nullptr ? match.kind == Md5Kind
                          : entry->kind() == match.kind && entry->digestText().toLower() == digest);
    if (keep) {
        if (shown && txtCompareMD5->text() == reference) {
            txtFileMD5->setText(digest);
            txtCompareMD5Change();
        }
    } else {
        const QModelIndex index = UpdateFileEntry(path, digest, reference, match.kind);
        if (shown)
            ShowEntry(index);
    }
    if (shown) {
        const QString name = QString::fromStdString(digestName(match.kind));
        showCompareKind(
            match.matched
                ? tr("matches as %1").arg(name)
                : tr("no kind of %1 digits matches; shown as %2").arg(reference.size()).arg(name));
    }
}

void TMainForm::referenceTyped() {
    // A digest typed whole, of a length that several kinds share, is
    // compared with each of them once its last digit is in; a shorter one
    // than the box compares (8 digits of an MD5 so far) is a prefix as often
    // as not, so only a match counts.
    const QByteArray path = filePath();
    const QString reference = txtCompareMD5->text();
    if (path.isEmpty() || candidateKinds(static_cast<int>(reference.size())).size() < 2)
        return;
    const DigestKind current = m_files->digestKindOf(path);
    compareWithCandidates(path, reference, reference.size() < current.hexLength(), false);
}

void TMainForm::showCompareKind(const QString &note) {
    if (lbCompareKind->text() == note)
        return;
    lbCompareKind->setText(note);
    txtCompareResult->setAccessibleDescription(note);
}

void TMainForm::btnmd5listClick() {
    if (md5filelist != nullptr)
        md5filelist->exec();
}

void TMainForm::btnmd5sumClick() {
    const QString chosen = chooseFile(openDialogMD5sum());
    if (chosen.isEmpty())
        return;
    importChecksumList(pathFromDialog(chosen));
}

void TMainForm::importChecksumList(const QByteArray &listPath, const QByteArray &currentFolder) {
    m_session->importChecksumList(listPath, currentFolder);
}

void TMainForm::importChecksumList(const QByteArray &listPath, const LaunchPlace &launch) {
    m_session->importChecksumList(listPath, launch);
}

void TMainForm::whenImported(std::function<void()> step) {
    m_session->whenImported(std::move(step));
}

void TMainForm::stopImports() {
    m_session->stopImports();
}

bool TMainForm::importing() const {
    return m_session->importing();
}

void TMainForm::btnAboutClick() {
    if (AboutForm != nullptr)
        AboutForm->exec();
}

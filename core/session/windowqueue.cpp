#include "session/windowqueue.h"

#include "model/filelistmodel.h"

#include <QTimerEvent>

#include <algorithm>
#include <utility>

WindowQueue::WindowQueue(FileListModel *files, QObject *parent) : QObject(parent), m_files(files) {
    m_runs.setLookahead([this](const QByteArray &current, qsizetype max) {
        return m_files->pendingFiles(current, max);
    });
    m_runs.setBeginHandler([this](const RunQueue::RunPtr &run) { runBegins(run); });
    m_runs.setEndHandler([this](const RunQueue::RunPtr &run) { runEnds(run); });
    m_runs.setDrainedHandler([this] { runsEnded(); });
    m_runs.setLookaheadAfter([this](const QByteArray &path, std::uint64_t stamp, qsizetype max) {
        return m_files->pendingFilesAfter(path, stamp, max);
    });
    // Entries removed or queued again: what was read ahead is checked
    // against the list before it is used. New entries, and an entry queued
    // after every pending one (a list's lines in order), only add to it.
    const auto listChanged = [this] { m_runs.listChanged(); };
    connect(m_files, &QAbstractItemModel::rowsInserted, this, [this] { m_runs.listAppended(); });
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(m_files, &FileListModel::pendingChanged, this, [this] {
        const FileEntry *queued = m_files->lastUpdated();
        if (queued != nullptr && queued == m_files->lastPendingEntry())
            m_runs.listAppended();
        else
            m_runs.listChanged();
    });
    connect(m_files, &QAbstractItemModel::modelReset, this, listChanged);
}

WindowQueue::~WindowQueue() {
    m_progress.stop();
    m_runs.stop();
    if (m_gathering)
        m_files->endChanges();
}

void WindowQueue::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A run's end tells once it knows whether the queue goes on.
    if (!m_ending)
        emit busyChanged(busy);
}

void WindowQueue::startRun(const QByteArray &path) {
    startRunOn(path, m_files->findEntry(path));
}

void WindowQueue::startRunOn(const QByteArray &path, const FileEntry *entry) {
    const std::uint64_t stamp =
        entry != nullptr && entry->status() == StatusPending ? entry->stamp() : 0;
    setBusy(true);
    // A listed file is hashed in its entry's kind, whichever start site
    // asks: its reference is of that kind ("md5" on a file of a SHA-256 list
    // computes SHA-256).
    m_runs.start(path, stamp, entry != nullptr ? entry->kind() : Md5Kind);
    emit runStarted(path);
}

void WindowQueue::startNextPending() {
    if (m_busy)
        return;
    if (const FileEntry *entry = m_files->firstPendingEntry())
        startRunOn(entry->path(), entry);
}

void WindowQueue::queueFile(const QByteArray &path) {
    m_files->UpdateFileEntry(path, QString(), QString(), m_files->digestKindOf(path));
    if (!m_busy)
        startRun(path);
}

void WindowQueue::stop() {
    m_progress.stop();
    m_runs.stop();
    restoreDepth();
    setBusy(false);
}

void WindowQueue::prefetch() {
    if (m_busy)
        return;
    if (m_depthBefore == 0) {
        m_depthBefore = m_runs.depth();
        m_runs.setDepth(std::max(PrefetchDepth, m_depthBefore));
    }
    m_runs.prefetch();
}

void WindowQueue::stopPrefetch() {
    m_runs.stopPrefetch();
    if (!m_busy)
        restoreDepth();
}

void WindowQueue::restoreDepth() {
    // Once what was hashed ahead is no more than the usual hand-ahead, the
    // queue hands ahead as usual again.
    if (m_depthBefore == 0 || m_runs.prefetching() ||
        static_cast<qsizetype>(m_runs.handedAhead().size()) > m_depthBefore)
        return;
    m_runs.setDepth(std::exchange(m_depthBefore, 0));
}

qint64 WindowQueue::bytesRead() const {
    const RunQueue::RunPtr run = m_runs.current();
    return run ? run->bytesRead() : 0;
}

qint64 WindowQueue::fileSize() const {
    const RunQueue::RunPtr run = m_runs.current();
    return run ? run->size() : -1;
}

qint64 WindowQueue::bytesReadAhead() const {
    qint64 bytes = 0;
    for (const RunQueue::RunPtr &run : m_runs.handedAhead())
        bytes += run->bytesRead();
    return bytes;
}

void WindowQueue::runBegins(const RunQueue::RunPtr &run) {
    emit runBegun(run->path(), run->size());
    m_progress.start(ProgressIntervalMs, this);
}

void WindowQueue::runEnds(const RunQueue::RunPtr &run) {
    m_progress.stop();
    // Lowered here and raised again by the next start: between two runs of
    // a queue nobody is told.
    const bool wasBusy = m_busy;
    m_busy = false;
    m_ending = true;
    // The ends of one drain reach the view together, in runsEnded().
    if (!m_gathering) {
        m_gathering = true;
        m_files->beginChanges();
    }
    const FileHashResult &result = run->result();
    // An entry queued again while the run read it waits for a run of its
    // own: the bytes read here may be older than the queuing.
    const FileEntry *entry = m_files->findRunEntry(run->path(), run->stamp());
    const bool queuedAgain =
        entry != nullptr && entry->status() == StatusPending && entry->stamp() != run->stamp();
    QModelIndex recorded;
    if (!queuedAgain)
        recorded = m_files->UpdateFileEntry(entry, run->path(), result);
    emit runFinished(run->path(), result, run->bytesRead(), recorded);
    if (!queuedAgain)
        emit runSettled(run->path(), result);
    startNextPending();
    m_ending = false;
    if (wasBusy && !m_busy)
        emit busyChanged(false);
}

void WindowQueue::runsEnded() {
    if (m_gathering) {
        m_gathering = false;
        m_files->endChanges();
    }
    restoreDepth();
    emit runsFinished();
}

void WindowQueue::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_progress.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const RunQueue::RunPtr run = m_runs.current();
    if (!run) {
        m_progress.stop();
        return;
    }
    emit progress(run->bytesRead(), run->size());
}

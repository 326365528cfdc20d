// The window's side of the run queue: which file runs next and what becomes
// of its result. It hands the list's pending entries ahead to the run queue,
// takes each run's result in list order, records it in the list through
// UpdateFileEntry, starts the first pending entry from the top, and keeps the
// busy flag. A run's life is one path on the main thread: start, begin (the
// run lasts long enough to be shown), progress, end; each step is a signal
// carrying values, so the windows only wire and present.
//
// An entry queued again while its run was in progress (a new stamp) keeps
// its new queuing: the run's result is not recorded, and the entry is hashed
// again in its turn.
#pragma once

#include "hashing/runqueue.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <memory>

class FileListModel;

class WindowQueue : public QObject {
    Q_OBJECT
public:
    // How often progress() is sent while a shown run goes on: the hashing
    // thread never waits for the screen, the screen reads it at this rate.
    static constexpr int ProgressIntervalMs = 50;

    // files must outlive the queue. The queue follows its changes.
    explicit WindowQueue(FileListModel *files, QObject *parent = nullptr);
    // Stops the run in progress and waits until the hashing thread has left
    // its file (see stop()).
    ~WindowQueue() override;

    // The busy flag: up from a run's start until a run's end that starts no
    // other. A start site that finds it up only queues its file. Raising it
    // by hand holds every start site back, as a run in progress does.
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    // Starts a run on path; the busy flag goes up. Every caller but the
    // program's start checks busy() first. A pending entry's stamp lets the
    // run use what was read ahead for this very queuing of the file.
    void startRun(const QByteArray &path);
    // Starts a run on the topmost pending entry unless the flag is up.
    void startNextPending();
    // Lists path as a pending entry and starts it unless a run is in
    // progress: what the hand-off, a dropped file and a queued click do.
    void queueFile(const QByteArray &path);
    // Cancels the run in progress and everything handed ahead and waits
    // until the hashing thread has left its file; no end is reported for
    // them. The busy flag goes down. The queue stays usable.
    void stop();

    // The run most recently started whose end has not been reported, or null.
    RunQueue::RunPtr current() const { return m_runs.current(); }
    // Progress of the run in progress: bytes read, and the file's size once
    // it is open (else -1); 0 and -1 while idle.
    qint64 bytesRead() const;
    qint64 fileSize() const;
    // The bytes read for the queue so far beyond the run in progress: the
    // files read ahead in the lanes beside it.
    qint64 bytesReadAhead() const;

    // The engine under it, for the settings of tests and benchmarks.
    RunQueue &runQueue() { return m_runs; }
    const RunQueue &runQueue() const { return m_runs; }

signals:
    // The busy flag went up or down (not between two runs of a queue).
    void busyChanged(bool busy);
    // A run was started on path.
    void runStarted(const QByteArray &path);
    // The run in progress has opened its file and lasted long enough to be
    // shown; size is the file's size at the open.
    void runBegun(const QByteArray &path, qint64 size);
    // Every ProgressIntervalMs from runBegun to the run's end.
    void progress(qint64 bytesRead, qint64 size);
    // A run has ended: its result, recorded at entry (invalid when the entry
    // was queued again or removed meanwhile, or the list holds no row for
    // it yet), and the bytes it read. The next pending entry starts after
    // this signal; busyChanged(false) follows when none does.
    void runFinished(const QByteArray &path, const FileHashResult &result, qint64 bytes,
                     const QModelIndex &entry);
    // After every receiver of runFinished has taken the result, before the
    // next pending entry starts: an entry queued again here runs next.
    void runSettled(const QByteArray &path, const FileHashResult &result);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void runBegins(const RunQueue::RunPtr &run);
    void runEnds(const RunQueue::RunPtr &run);

    FileListModel *m_files;
    RunQueue m_runs;
    QBasicTimer m_progress;
    bool m_busy = false;
    bool m_ending = false; // inside runEnds
};

// One hashing run, worked off by the program's single hashing thread. The
// run reaches the windows only through steps run on the main thread, in
// order: BeginProgress (after a successful open), FinishRun (exactly once),
// then the termination handler. They are posted to the main thread, or, for
// a run that a queue's previous run started, held until the main thread
// collects them. The hashing thread never waits for the main thread, so the
// main thread may always wait for a run.
#pragma once

#include <QObject>
#include <QByteArray>
#include <QString>

#include <atomic>

class FileHasher;

class TMD5Thread : public QObject {
    Q_OBJECT
public:
    // Raises the busy flag of MainForm, which must exist; the caller starts
    // the run at once with Start().
    explicit TMD5Thread(const QByteArray &fileName, QObject *parent = nullptr);
    // Stops a run still in progress and waits for it (one block at most).
    ~TMD5Thread() override;

    // Hands the run to the hashing thread. Should the system refuse a
    // thread, the run still ends in the usual way, with an error text.
    void Start();

    // The file's path, exactly as given.
    const QByteArray FileName;
    // Bytes read so far; the progress dialog reads it at its own pace.
    std::atomic<qint64> BytesRead{0};
    // The file's size once it is open, else -1.
    std::atomic<qint64> FileSize{-1};
    // Written by the run, read on the main thread once FinishRun is posted:
    // the digest, or the failure's message without the "error: " prefix.
    QString ResultText;
    bool Failed = false;

    // A one-way request to stop after the block being read. Main thread.
    void Terminate();
    bool Terminated() const { return m_cancel.load(std::memory_order_relaxed); }

    // True from Start() until the hashing thread is done with this run.
    bool isRunning() const;
    // Blocks until the hashing thread is done with this run (at once if it
    // was never started).
    void wait();

    // The steps on the main thread.
    void BeginProgress(qint64 size);
    void UpdateProgress();
    void FinishRun();

private:
    friend class HashingThread;
    // The run itself, on the hashing thread.
    void work(FileHasher &hasher);
    // After the run has ended: the next pending file, then the dialog is
    // hidden unless that started a new run, then the worker goes.
    void AfterTermination();
    // FinishRun, the next pending file, and the dialog hidden unless that
    // started a new run.
    void EndSteps();
    // Works off the runs that follow one another in a queue while they end
    // quickly, without a turn of the event loop for each.
    static void ChainRuns();

    std::atomic_bool m_cancel{false};
    // On the main thread: BeginProgress, and the end as well when the run
    // has ended by then.
    void BeginStep(qint64 size);

    // Guarded by the hashing thread's lock. A run that ends while its
    // BeginProgress is still queued posts no end of its own: the one wake-up
    // of the main thread then serves both steps.
    bool m_queued = false;
    bool m_beginPending = false;
    bool m_endReady = false;
    bool m_finished = false; // FinishRun has run
    // A watched run's steps, held back for the main thread to collect.
    bool m_heldBegin = false;
    qint64 m_heldSize = 0;
    bool m_heldEnd = false;
    // Set when the hashing thread is done; the main thread spins on it.
    std::atomic_bool m_ended{false};
};

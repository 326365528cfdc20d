// One hashing run on a thread of its own. The worker reaches the windows only
// through steps that it posts to the main thread, in order: BeginProgress
// (after a successful open), FinishRun (exactly once), then the termination
// handler. It never waits for the main thread, so the main thread may always
// wait for it.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class TMD5Thread : public QThread {
    Q_OBJECT
public:
    // Raises the busy flag of MainForm, which must exist; the caller starts
    // the run at once with Start().
    explicit TMD5Thread(const QString &fileName, QObject *parent = nullptr);
    // Stops a run still in progress and waits for it (one block at most).
    ~TMD5Thread() override;

    // Starts the thread. Should the system refuse a thread, the run still
    // ends in the usual way, with an error text.
    void Start();

    // The file's path, exactly as given.
    const QString FileName;
    // Bytes read so far; the progress dialog reads it at its own pace.
    std::atomic<qint64> BytesRead{0};
    // Written by the run, read on the main thread once FinishRun is posted:
    // the digest, or the failure's message without the "error: " prefix.
    QString ResultText;
    bool Failed = false;

    // A one-way request to stop after the block being read. Main thread.
    void Terminate();
    bool Terminated() const { return m_cancel.load(std::memory_order_relaxed); }

    // The steps on the main thread.
    void BeginProgress(qint64 size);
    void UpdateProgress();
    void FinishRun();

protected:
    void run() override;

private:
    // After the thread has ended: the next pending file, then the dialog is
    // hidden unless that started a new run, then the worker goes.
    void AfterTermination();

    std::atomic_bool m_cancel{false};
    bool m_finished = false; // FinishRun has run
};

// One hashing run as the windows see it. The work itself is done by the
// main window's run queue on its one hashing thread; this object carries the
// run's steps on the main thread, in order: BeginProgress (once the run has
// opened its file and lasted long enough to be seen), FinishRun (exactly
// once), then the termination handler StartNextPending, after which the
// object goes.
#pragma once

#include "hashing/runqueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TMD5Thread : public QObject {
    Q_OBJECT
public:
    // Raises the busy flag of MainForm, which must exist; the caller starts
    // the run at once with Start().
    explicit TMD5Thread(const QByteArray &fileName, QObject *parent = nullptr);
    // A run still in progress is cancelled; the queue lets go of its file
    // after the block it is reading.
    ~TMD5Thread() override;

    // Hands the run to the main window's queue.
    void Start();

    // The file's path, exactly as given (the system's bytes).
    const QByteArray FileName;
    // What the run computes: its entry's kind, set by Start().
    DigestKind Kind = Md5Kind;
    // The digest, or the failure's message without the "error: " prefix;
    // set when the run has ended.
    QString ResultText;
    bool Failed = false;

    // Progress for any reader: bytes read so far, and the file's size once
    // it is open (else -1).
    qint64 bytesRead() const;
    qint64 fileSize() const;

    // A one-way request to stop after the block being read. Main thread.
    void Terminate();
    bool Terminated() const;

    // True from Start() until the run has ended.
    bool isRunning() const;

    // The steps on the main thread. BeginProgress shows the dialog only
    // when asked to: a run that ended before it could be seen shows none.
    void BeginProgress(qint64 size, bool show = true);
    void UpdateProgress();
    void FinishRun();

    // The queue's run; null before Start().
    const RunQueue::RunPtr &run() const { return m_run; }

private:
    friend class TMainForm;
    // The run has ended: FinishRun, the next pending file, and the dialog
    // hidden unless that started a new run; then the object goes.
    void ended();

    RunQueue::RunPtr m_run;
    bool m_finished = false;
};

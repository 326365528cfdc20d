// One hashing run as the windows show it. The main window's queue does the
// work and decides what comes next; the main window makes one of these for
// each run the queue starts and hands it the run's steps, in order:
// BeginProgress (once the run has opened its file and lasted long enough to
// be seen), UpdateProgress while the dialog shows it, then FinishRun, after
// which the object goes.
#pragma once

#include "hashing/runqueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TMD5Thread : public QObject {
    Q_OBJECT
public:
    // run is the queue's run for fileName.
    TMD5Thread(const QByteArray &fileName, RunQueue::RunPtr run, QObject *parent = nullptr);
    // A run still in progress is cancelled; the queue lets go of its file
    // after the block it is reading.
    ~TMD5Thread() override;

    // The file's path, exactly as given (the system's bytes).
    const QByteArray FileName;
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

    // True until the run has ended.
    bool isRunning() const { return !m_finished; }

    // The steps on the main thread.
    void BeginProgress(qint64 size);
    void UpdateProgress(qint64 bytesRead);
    // The run's result is in the list: the dialog stops following it and
    // "md5" is offered again.
    void FinishRun(const FileHashResult &result);

signals:
    // The run is shown in the dialog: "md5" is not offered meanwhile.
    void shown();
    // The run's result is in: "md5" is offered again.
    void ended();

private:
    RunQueue::RunPtr m_run;
    bool m_finished = false;
};

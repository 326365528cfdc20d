// Hashes one file in every kind a bare digest may be, off the main thread,
// and says which kind gives that digest: what the pane does with a pasted
// or typed digest whose length several kinds share.
#pragma once

#include "lists/kindprobe.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class CandidateProbe : public QObject {
    Q_OBJECT
public:
    explicit CandidateProbe(QObject *parent = nullptr);
    // Stops a probe in progress and waits for its thread (one block at most).
    ~CandidateProbe() override;

    // Reads path once in each of kinds and compares their digests with
    // reference; a probe still in progress is dropped first and reports
    // nothing. finished follows, from the event loop, unless it is dropped.
    void start(const QByteArray &path, const QByteArray &reference, const QList<DigestKind> &kinds);
    // Drops the probe in progress, if any: it reports nothing.
    void stop();

    bool running() const { return m_job != nullptr; }
    const QByteArray &path() const { return m_path; }
    const QByteArray &reference() const { return m_reference; }
    const QList<DigestKind> &kinds() const { return m_kinds; }
    // Bytes read so far by the probe in progress, and the file's size (-1
    // until known).
    qint64 bytesRead() const;
    qint64 fileSize() const;

signals:
    // The probe of path against reference has ended. read is false when the
    // file could not be read; match is then empty.
    void finished(const QByteArray &path, const QByteArray &reference, const CandidateMatch &match,
                  bool read);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    std::thread m_thread;
    QByteArray m_path;
    QByteArray m_reference;
    QList<DigestKind> m_kinds;
};

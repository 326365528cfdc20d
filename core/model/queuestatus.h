// What the status bar says: the list's counts by status, how far a queue of
// runs has got, and the outcome of the last checksum list verified. Nothing
// here scans the list: the counts are the model's own, and the rest is kept
// up as runs start and end.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>

class FileListModel;

// Where a queue of runs stands.
struct QueueProgress {
    qsizetype file = 0;  // the run in progress, counted from 1 (or the runs done between two)
    qsizetype files = 0; // runs done, in progress and pending
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;      // -1 while nothing tells the sizes
    bool totalEstimated = false; // some sizes are taken as the mean of the files done
    double bytesPerSecond = 0;   // 0 until measured
    qint64 secondsLeft = -1;     // -1 while unknown
};

// The kind a list's plain lines were taken for where their length says
// several: "BLAKE2b-512", found by the digests of its files or, where no
// file gave any kind's digest, the likeliest by the length.
struct KindFound {
    QString name;
    bool byDigests = false;
};

// The outcome of verifying one checksum list.
struct ListSummary {
    QString name; // the list's file name
    qsizetype match = 0;
    qsizetype noMatch = 0;
    qsizetype errors = 0; // failed runs, missing files among them
    qsizetype notUnderstood = 0;
    // Kinds of digests that lines not understood named, not hashed here.
    QStringList uncheckedKinds = {};
    // Lines that name a file but were not checked: its name too long for
    // any file, or after a NUL byte that ended the list.
    qsizetype nameTooLong = 0;
    qsizetype afterNul = 0;
    QList<KindFound> kindsFound = {};
    // No line named a file to check: the list is no checksum list, or empty.
    bool nothingChecked = false;
};

// One count of the status bar: "2 no match".
struct ShownCount {
    int kind = 0; // an EntryKind
    int count = 0;
    QString text;
};
// The counts the status bar shows, in its order: pending, match, no match,
// not compared (only when there is any), error. None for an empty list.
QList<ShownCount> kindCounts(const FileListModel &files);
// One kind's count as the status bar words it: "0 pending", "2 errors".
QString kindCountText(int kind, qsizetype n);
// "3 pending, 198 match, 2 no match, 1 error", or "No files".
QString countsText(const FileListModel &files);
// "file 3 of 10, 1.5 MiB of about 6.0 MiB, 12.3 MiB/s, 1 s left".
QString progressText(const QueueProgress &progress);
// "NAME: 198 match, 2 no match, 1 error; 3 lines not understood", and what
// kind they were where they said: "(SHA3-256 is not checked)"; then the
// lines not checked: "; 2 lines not checked: name too long; 1 line not
// checked: after a NUL byte"; then the kind of lines whose length says
// several: "; BLAKE2b-512 by its digests". A list that named nothing to
// check says so in place of the counts: "NAME: no checksum lines found".
QString summaryText(const ListSummary &summary);

class QueueStatus : public QObject {
    Q_OBJECT
public:
    explicit QueueStatus(const FileListModel *files, QObject *parent = nullptr);

    // A run has started (now: milliseconds on any steady clock). The first
    // run after an idle spell begins a new queue.
    void runStarted(const QByteArray &path, qint64 now);
    // A run has recorded its result; bytes is what it read.
    void runFinished(const QByteArray &path, qint64 bytes);
    // A list was imported: its runs are followed from now on, in place of
    // those of an earlier list.
    void listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                      qsizetype notUnderstood, const QStringList &uncheckedKinds = {},
                      qsizetype nameTooLong = 0, qsizetype afterNul = 0,
                      const QList<KindFound> &kindsFound = {});
    // No run is in progress any more and none was started: the queue has
    // ended. What the last list left unrun (entries removed) is left out of
    // its summary.
    void queueEnded();

    bool queueRunning() const { return m_running; }

    // Where the queue stands, given the run in progress: the bytes it has
    // read and its file's size (-1 until known). Each call is a sample of
    // the speed, so call it at a steady rate.
    QueueProgress progress(qint64 currentBytes, qint64 currentSize, qint64 now);

    // The last list's outcome, once its runs have ended; empty before.
    QString summary() const { return m_summaryReady ? summaryText(m_summary) : QString(); }
    bool summaryReady() const { return m_summaryReady; }
    const ListSummary &listSummary() const { return m_summary; }

signals:
    void summaryChanged();

private:
    void finishSummary();

    const FileListModel *m_files;

    bool m_running = false;   // a queue is running
    bool m_inRun = false;     // a run of it is in progress
    QByteArray m_currentPath; // that run's file
    qsizetype m_done = 0;     // runs of the queue that have ended
    qint64 m_doneBytes = 0;   // what they read
    struct Sample {
        qint64 time;
        qint64 bytes;
    };
    std::deque<Sample> m_samples;

    bool m_listOpen = false; // a list's runs are still followed
    bool m_summaryReady = false;
    QSet<QByteArray> m_outstanding;
    ListSummary m_summary;
};

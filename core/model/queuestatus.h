// What the status bar says: the list's counts by status, how far a queue of
// runs has got, and the outcome of the last checksum list verified. Nothing
// here scans the list: the counts are the model's own, and the rest is kept
// up as runs start and end.
#pragma once

#include "digest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class FileEntry;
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
    qsizetype canceled = 0; // runs the user cancelled, apart from the errors
    // Memory ran out while the list was read: its later lines were not.
    bool outOfMemory = false;
    QList<KindFound> kindsFound = {};
    // No line named a file to check: the list is no checksum list, or empty.
    bool nothingChecked = false;
};

// One line of a list, to be judged when its file's run ends: the digest it
// gives, in its kind. Without a digest the line takes its entry's status.
struct ListLineCheck {
    QByteArray path;
    QByteArray digest = {};
    DigestKind kind = Md5Kind;
    // The order of path's entry as the line found it; 0: looked up by path.
    std::uint64_t order = 0;
};

// One count of the status bar: "2 no match".
struct ShownCount {
    int kind = 0; // an EntryKind
    int count = 0;
    QString text;
};
// The counts the status bar shows, in its order: pending, match, no match,
// not compared (only when there is any), error, canceled (likewise). None
// for an empty list. The failures view gathers some of them and is not one.
QList<ShownCount> kindCounts(const FileListModel &files);
// One kind's count as the status bar words it: "0 pending", "2 errors".
QString kindCountText(int kind, qsizetype n);
// "3 pending, 198 match, 2 no match, 1 error", or "No files".
QString countsText(const FileListModel &files);
// "file 3 of 10, 1.5 MiB of about 6.0 MiB, 12.3 MiB/s, 1 s left".
QString progressText(const QueueProgress &progress);
// The text shortened to fit available (as width measures it): whole
// clauses (ended by ", " or "; ") are dropped from the end, then whole
// words, and "…" marks what went; never a word cut in two. Nothing fits:
// "…" alone.
QString abbreviatedText(const QString &text, int available,
                        const std::function<int(const QString &)> &width);
// The part of a list's summary that must stay whole: up to its first "; ".
QString summaryCore(const QString &summary);

// How far one file's run has got, as the progress dialog says it.
struct FileProgress {
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    double bytesPerSecond = 0; // 0 until measured
    qint64 secondsLeft = -1;   // -1 while unknown
};
// "54 % – 1.1 GiB of 2.1 GiB"
QString fileProgressText(const FileProgress &progress);
// "325.6 MiB/s, 3 s left"; empty until the speed is measured.
QString fileSpeedText(const FileProgress &progress);

// The speed of one run, measured over the recent past from samples of the
// bytes read (now: milliseconds on any steady clock).
class SpeedMeter {
public:
    void start(qint64 now);
    FileProgress sample(qint64 bytesDone, qint64 bytesTotal, qint64 now);

private:
    struct Sample {
        qint64 time;
        qint64 bytes;
    };
    std::deque<Sample> m_samples;
};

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
    // The same with path's entry as the list holds it now (null: none), for
    // a caller that has it at hand.
    void runFinished(const QByteArray &path, qint64 bytes, const FileEntry *entry);
    // A list was imported: its runs are followed from now on, beside those
    // of earlier lists still running. Each of its lines is judged on its
    // own (paths: one for each line), a file that several lines name once
    // for each: lines gives the digests of such lines, the other lines take
    // their entry's status.
    void listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                      qsizetype notUnderstood, const QStringList &uncheckedKinds = {},
                      qsizetype nameTooLong = 0, qsizetype afterNul = 0, bool outOfMemory = false,
                      const QList<KindFound> &kindsFound = {},
                      const QList<ListLineCheck> &lines = {},
                      const QList<std::uint64_t> &orders = {});
    // (orders: for each of paths, the order of the entry its line updated,
    // 0 for none, as the import found them; without them each path's entry
    // is looked up.)
    // A line of a list still followed gave path's entry (of order, 0: looked
    // up) this digest as its reference, which a later line replaced: that
    // line is judged on it.
    void referenceReplaced(const QByteArray &path, const QByteArray &digest, DigestKind kind,
                           std::uint64_t order = 0);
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
    // Every list's outcome whose runs have ended, the oldest first; the last
    // SummariesKept of them.
    QStringList summaries() const;
    static constexpr qsizetype SummariesKept = 32;

signals:
    void summaryChanged();

private:
    // Lines not judged yet: how many take their entry's status, and those
    // judged on their own digests (the lines of a file that several lines
    // name), by Key.
    template <typename Key, typename StatusCounts = QHash<Key, qint32>> struct Lines {
        using KeyType = Key;
        StatusCounts byStatus;
        QHash<Key, QList<ListLineCheck>> byDigest;
        bool isEmpty() const { return byStatus.isEmpty() && byDigest.isEmpty(); }
    };
    // How many lines take the status of each entry, by its order, sorted:
    // a look starts where the last one ended, as results come in list
    // order. Counts are found (null: none left), lowered, and erased once
    // at 0, as in a hash.
    class CountsByOrder {
    public:
        // One order a line, in any order.
        void assign(std::vector<std::uint64_t> orders);
        qint32 *find(std::uint64_t order);
        qint32 *end() const { return nullptr; }
        // The lines of that count are judged, or kept elsewhere.
        void erase(qint32 *count);
        bool isEmpty() const { return m_left == 0; }

    private:
        std::vector<std::pair<std::uint64_t, qint32>> m_counts;
        std::size_t m_at = 0;
        std::size_t m_left = 0; // counts not erased
    };
    // A list whose runs are still followed: its lines by their entry's
    // order, which a result finds without comparing paths; those whose
    // entry went (or was never listed) by path key, judged on whatever run
    // of the path ends.
    struct OpenList {
        ListSummary summary;
        Lines<std::uint64_t, CountsByOrder> byEntry;
        Lines<QByteArray> byPath;
        bool last = false; // the list imported last
        bool done() const { return byEntry.isEmpty() && byPath.isEmpty(); }
    };
    void finishList(OpenList &list);
    // Judges the lines of list that name entry (null: path's entry is gone);
    // true when none is left.
    bool judge(OpenList &list, const QByteArray &path, const FileEntry *entry);
    template <typename LinesOf>
    void judgeLines(OpenList &list, LinesOf &lines, const typename LinesOf::KeyType &key,
                    const FileEntry *entry);
    // Rows are about to go: their entries' lines are kept by path.
    void entriesRemoved(int first, int last);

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

    std::deque<OpenList> m_open; // oldest first
    bool m_summaryReady = false;
    ListSummary m_summary;              // the list imported last
    std::deque<ListSummary> m_finished; // oldest first
};

// The run queue: long-lived hashing threads, one per CPU the process may use
// (see defaultThreadCount()), that work off the files of a queue while the
// main thread records their results.
//
// The main thread hands the next few pending files (a bounded hand-ahead) to
// the hashing threads before their runs start, so that they never idle
// between files, and no thread waits for another per file. The hashing
// threads take whole files (or a lane batch of them) from the one list of
// work, each with its own hasher, lanes and opener; whichever finishes
// first, results are applied in list order. Finished runs go into one locked
// list; one posted event drains
// it, applies every ready result in list order through the end handler and
// tops the hand-ahead up again. The drain bounds its own time and posts
// itself again, so that paints and clicks go on while a queue is worked off.
//
// A read-ahead result is used only by a start() whose path and stamp match
// the first run handed ahead: an entry that was removed or queued again in
// the meantime (a new stamp), or one below a change of the list, is hashed
// again. A file is thus never reported with contents read before it was
// (re)queued.
//
// Who uses it: WindowQueue, the window's side. Its lookahead is the list's
// pendingFiles(); its end handler records the result and starts the next
// pending entry; its begin handler reports the run to be shown; every start
// calls start() with the entry's path and stamp; listChanged() follows every
// change of the pending entries; closing calls stop().
//
// All members are for the main thread (the queue's thread), except the
// progress accessors of Run, which any thread may read.
#pragma once

#include "base/pendingfile.h"
#include "hashing/filehasher.h"
#include "hashing/lanehasher.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RunQueue : public QObject {
    Q_OBJECT
public:
    // One file's run. Made by the queue, either ahead of time for a pending
    // file or by start(); the windows see the ones that start() returned.
    class Run {
    public:
        Run(const QByteArray &path, std::uint64_t stamp, DigestKind kind)
            : m_path(path), m_stamp(stamp), m_kind(kind) {}
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

        const QByteArray &path() const { return m_path; }
        std::uint64_t stamp() const { return m_stamp; }
        // What the run computes.
        DigestKind kind() const { return m_kind; }

        // Ends the run with the failure "User canceled" after the block being
        // read; also when the file has been read to its end but the end
        // handler has not run yet. A second call does nothing more.
        void cancel() {
            m_cancelled.store(true, std::memory_order_relaxed);
            m_stop.store(true, std::memory_order_relaxed);
        }
        bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

        // Progress, for any thread: whether the file was opened, its size
        // taken at the open (-1 before), and the bytes read so far. Final once
        // the end handler runs.
        bool opened() const { return m_opened.load(std::memory_order_acquire); }
        qint64 size() const { return m_size.load(std::memory_order_relaxed); }
        qint64 bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

        // The hashing thread is done with the run: its result waits for the
        // end handler.
        bool finished() const { return m_finished.load(std::memory_order_acquire); }
        // The begin handler was called for this run.
        bool begun() const { return m_begun; }
        // The end handler was called (or is running) for this run.
        bool ended() const { return m_ended; }
        // Valid from the end handler on.
        const FileHashResult &result() const { return m_result; }

    private:
        friend class RunQueue;

        const QByteArray m_path;
        const std::uint64_t m_stamp;
        const DigestKind m_kind;
        // What the hasher reads: a user's cancel, or the queue dropping the run.
        std::atomic_bool m_stop{false};
        std::atomic_bool m_cancelled{false};
        std::atomic_bool m_opened{false};
        std::atomic<qint64> m_size{-1};
        std::atomic<qint64> m_bytesRead{0};
        std::atomic_bool m_finished{false};

        // Guarded by the queue's mutex.
        bool m_queued = false; // waiting in one of the hashing threads' lists
        FileHashResult m_result;

        // Main thread only.
        bool m_ready = false; // the drain has taken the result
        bool m_begun = false;
        bool m_ended = false;
        std::chrono::steady_clock::time_point m_startedAt;
    };
    using RunPtr = std::shared_ptr<Run>;

    // How many pending files are handed ahead at most: enough that the
    // hashing threads never run dry between two drains, few enough that
    // the memory stays small whatever the list's length.
    static constexpr qsizetype DefaultDepth = 256;
    // A run is shown (the begin handler) only when it still runs this long
    // after its start: shorter ones would only flicker.
    static constexpr std::chrono::milliseconds BeginDelay{150};
    // The longest stretch of results applied in one turn of the event loop.
    static constexpr std::chrono::milliseconds DrainSlice{8};
    // While it has more files to read, a hashing thread wakes the main
    // thread once this many results are waiting, or once the first of them
    // has waited PostDelay, rather than for each: a wake-up costs more than
    // hashing a small file. With nothing more to read it wakes it at once.
    static constexpr std::size_t PostBatch = 64;
    static constexpr std::chrono::microseconds PostDelay{1000};

    // The hashing threads are started at once, defaultThreadCount() of them.
    explicit RunQueue(QObject *parent = nullptr);
    // Stops everything (see stop()) and joins the hashing threads.
    ~RunQueue() override;

    // One hashing thread per CPU the process may run on, less one for the
    // window from four CPUs on; 1 when pinned to one CPU. The environment's
    // KELVR8_HASH_THREADS, when set to a number, overrides it (benchmarks).
    static int defaultThreadCount();
    // Stops everything (see stop()) and runs threads hashing threads from
    // now on (at least 1, at most MaxThreads). For tests and benchmarks.
    static constexpr int MaxThreads = 64;
    void setThreadCount(int threads);
    int threadCount() const { return int(m_threads.size()); }

    // The next pending files in list order, at most max of them, leaving out
    // the one whose path is current (the file being hashed). Without it
    // nothing is read ahead.
    using Lookahead = std::function<QList<PendingFile>(const QByteArray &current, qsizetype max)>;
    void setLookahead(Lookahead lookahead) { m_lookahead = std::move(lookahead); }
    // The pending files after the one of path and stamp, in list order, at
    // most max of them; none (nullopt) when that one is pending no more.
    // With it, a look at the list while it is as it was (or only grew at its
    // end) asks for what follows the last file handed ahead, rather than
    // for the whole hand-ahead again.
    using LookaheadAfter = std::function<std::optional<QList<PendingFile>>(
        const QByteArray &path, std::uint64_t stamp, qsizetype max)>;
    void setLookaheadAfter(LookaheadAfter after) { m_lookaheadAfter = std::move(after); }
    void setDepth(qsizetype depth) { m_depth = depth < 1 ? 1 : depth; }
    qsizetype depth() const { return m_depth; }

    // Called once a run has opened its file and still runs BeginDelay after
    // its start; never for a file that fails to open, never for a run that
    // ended before. A run that ended sooner reaches the end handler with
    // begun() false, and with opened() and size() telling what it found.
    void setBeginHandler(std::function<void(const RunPtr &)> handler) {
        m_beginHandler = std::move(handler);
    }
    // Called once per started run, in the order the runs were started, from
    // the drain; current() is null by then. It starts the next run itself,
    // if any: once it returns without one, the queue has ended and what was
    // handed ahead is dropped.
    void setEndHandler(std::function<void(const RunPtr &)> handler) {
        m_endHandler = std::move(handler);
    }
    // Called once a drain has called the end handler for one run or more,
    // after the last of them: the ends of one turn of the event loop can be
    // shown together.
    void setDrainedHandler(std::function<void()> handler) { m_drainedHandler = std::move(handler); }

    // Makes a run on path current, computing kind. When the first run handed
    // ahead is for the same path, stamp and kind, it is taken with whatever
    // it has read;
    // otherwise everything handed ahead is dropped and the file is hashed
    // next. Stamp 0 matches nothing. The end handler is never called from
    // inside start(); a run that is ready at once ends at the next drain.
    RunPtr start(const QByteArray &path, std::uint64_t stamp, DigestKind kind);
    // The run most recently started whose end handler has not been called,
    // or null.
    RunPtr current() const { return m_started.empty() ? nullptr : m_started.back(); }

    // The runs handed ahead, in list order.
    const std::deque<RunPtr> &handedAhead() const { return m_ahead; }

    // While no run is started: the pending files are hashed ahead all the
    // same, up to the depth, and their results wait for the runs that
    // start() makes for them, in whatever order it is called (a list's
    // last file first, then the others from the top). Ends at the next
    // start() or at stopPrefetch(), which drops what no run took.
    void prefetch();
    void stopPrefetch();
    bool prefetching() const { return m_prefetching; }

    // The pending files changed (added, removed, queued again): the
    // hand-ahead is checked against them at the next drain, and what no
    // longer matches the list from the top is dropped. Cheap: call it after
    // every change.
    void listChanged();
    // Pending files came after every other one (new entries, or a list's
    // lines queued in list order): what was handed ahead stays as it is,
    // and more may follow it.
    void listAppended();

    // Several files waiting are hashed together in the lanes of this
    // variant (the processor's best unless set); none hashes one file after
    // the other with the one-stream engine. For tests and benchmarks.
    void setLaneVariant(std::optional<LaneVariant> variant);
    std::optional<LaneVariant> laneVariant() const;
    // How many files the lanes open together (LaneHasher's openBatch; 0 opens
    // one at a time). For tests and benchmarks.
    void setOpenBatch(int batch);

    // Cancels the current run and everything handed ahead, and waits until
    // the hashing threads have left the files they read (one block at most).
    // No end handler is called for them. The queue stays usable.
    void stop();

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void startThreads(int count);
    void quitThreads();
    void hashingLoop();
    // The files waiting from the first on, as long as they are of kind, up
    // to this thread's share of the work when other threads could take it.
    void hashInLanes(LaneHasher &lanes, DigestKind kind);
    // The kind of the next run a hashing thread takes, and how many runs
    // from it on are of that kind (counted up to max). Holds m_mutex;
    // something is to do.
    DigestKind nextKind(std::size_t *alike, std::size_t max) const;
    // How many files one thread takes into its lanes at most: its share of
    // the work when other threads could take the rest. Holds m_mutex.
    std::size_t laneShare() const;
    // The hashing threads' side, under the mutex: the next run to read, and
    // a run's result handed to the main thread.
    RunPtr takeTodo();
    void finishRun(std::unique_lock<std::mutex> &lock, RunPtr run, FileHashResult &&result);
    static FileHashControl controlFor(Run &run);
    // Hashing thread: wakes the main thread for the results waiting, unless
    // a drain is on its way already. lock holds m_mutex.
    void postFinished(std::unique_lock<std::mutex> &lock);
    // Hashing thread, after every read: the same once results have waited
    // too long.
    void postIfOverdue();
    friend class PacedReader;
    void drain();
    // Moves the finished runs from the hashing threads' list to the main
    // thread's view. Allows the next finished run to post a drain again.
    void takeFinished();
    void postDrain();
    // prefetchStep: called by prefetch(), the one time the list is looked
    // at while prefetching.
    void topUp(bool prefetchStep = false);
    // Hands wanted[from...] ahead, after what is handed ahead already. Holds
    // m_mutex.
    void handAhead(const QList<PendingFile> &wanted, qsizetype from);
    // Drops the runs handed ahead in [first, last) of m_ahead.
    void dropAhead(std::size_t first, std::size_t last);
    // Hands ahead what follows the last file handed ahead; false when a
    // full look is needed.
    bool handAheadMore();
    void armBeginTimer(std::chrono::steady_clock::duration after);

    Lookahead m_lookahead;
    LookaheadAfter m_lookaheadAfter;
    std::function<void(const RunPtr &)> m_beginHandler;
    std::function<void(const RunPtr &)> m_endHandler;
    std::function<void()> m_drainedHandler;
    qsizetype m_depth = DefaultDepth;

    // Main thread only.
    std::deque<RunPtr> m_started; // started, end handler not called yet; in order
    std::deque<RunPtr> m_ahead;   // handed ahead, not started; in list order
    std::vector<RunPtr> m_taken;  // reused by takeFinished()
    bool m_recheck = false;
    bool m_appended = false; // pending files came after every other one
    bool m_prefetching = false;
    // The last look at the list handed ahead every pending file.
    bool m_allAhead = false;
    bool m_draining = false;
    bool m_drainAgain = false;
    QBasicTimer m_beginTimer;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // work or quit for the hashing threads
    std::condition_variable m_idle; // a hashing thread left a run
    // Guarded by m_mutex. The hashing threads take the started runs first,
    // then the ones handed ahead, each list in order.
    std::deque<RunPtr> m_todoStarted;
    std::deque<RunPtr> m_todoAhead; // in the order of m_ahead
    std::vector<RunPtr> m_done;     // done, not yet taken by the main thread
    std::vector<Run *> m_hashing;   // the runs being read
    // The lanes' variant, or none for the one-stream engine only.
    std::optional<LaneVariant> m_laneVariant = bestLaneVariant();
    int m_openBatch = LaneHasher::DefaultOpenBatch;
    int m_threadCount = 0;      // the hashing threads running
    bool m_drainPosted = false; // a drain event is on its way
    bool m_quit = false;
    // Results went to m_done since the last post, and since when. Written
    // under m_mutex, read by a hashing thread between reads without it.
    std::atomic_bool m_unposted{false};
    std::atomic<std::chrono::steady_clock::rep> m_unpostedSince{0};

    bool m_noThread = false;
    std::vector<std::thread> m_threads;
};

#include "hashing/runqueue.h"

#include "hashing/descriptors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#endif
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type DrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How often a run that is due to be shown is looked at again while it has
// not opened its file yet (a slow file system).
constexpr std::chrono::milliseconds OpenPoll{20};

bool sameFile(const RunQueue::Run &run, const PendingFile &file) {
    return run.stamp() == file.stamp && run.kind() == file.kind && run.path() == file.path;
}

void eraseRun(std::deque<RunQueue::RunPtr> &list, const RunQueue::Run *run) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [run](const RunQueue::RunPtr &r) { return r.get() == run; });
    if (it != list.end())
        list.erase(it);
}

} // namespace

// read(2), and after each read a look whether finished results have waited
// too long for the main thread: a large file must not hold back the end of
// the small one before it.
class PacedReader final : public BlockReader {
public:
    explicit PacedReader(RunQueue &queue) : m_queue(queue) {}
    ssize_t read(int fd, void *buffer, std::size_t count) override {
        const ssize_t n = ::read(fd, buffer, count);
        const int error = errno;
        m_queue.postIfOverdue();
        errno = error;
        return n;
    }
    bool allowsSplitReads() const override { return true; }
    void afterSplitRead() override { m_queue.postIfOverdue(); }

private:
    RunQueue &m_queue;
};

RunQueue::RunQueue(QObject *parent) : QObject(parent) {
    startThreads(defaultThreadCount());
}

RunQueue::~RunQueue() {
    stop();
    quitThreads();
}

int RunQueue::defaultThreadCount() {
    if (const char *forced = std::getenv("KELVR8_HASH_THREADS")) {
        char *end = nullptr;
        const long n = std::strtol(forced, &end, 10);
        if (end != forced && *end == '\0' && n > 0)
            return static_cast<int>(std::min<long>(n, MaxThreads));
    }
    int cpus = 0;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = CPU_COUNT(&set);
#endif
    if (cpus <= 0)
        cpus = static_cast<int>(std::thread::hardware_concurrency());
    // The window costs a fraction of what a hashing thread does per file:
    // on few CPUs it shares one with them rather than leave one half idle.
    int threads = cpus >= 4 ? cpus - 1 : cpus;
    // Each thread may hold its lanes' files, a batch opened ahead and its
    // ring: under a tight descriptor limit fewer threads leave the rest of
    // the process (the display, the event loop's pipes) its descriptors.
    constexpr long PerThread = LaneHasher::DefaultOpenBatch + MaxLanes + 16;
    const long limit = descriptors::limit();
    if (limit > 0)
        threads = static_cast<int>(std::min<long>(threads, (limit - PerThread) / PerThread));
#ifdef __linux__
    // Under a limit on the address space every thread's stack and malloc
    // arena count against it: one thread keeps the memory for the list.
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        threads = 1;
#endif
    return std::clamp(threads, 1, MaxThreads);
}

void RunQueue::setThreadCount(int threads) {
    threads = std::clamp(threads, 1, MaxThreads);
    if (threads == threadCount())
        return;
    stop();
    quitThreads();
    startThreads(threads);
}

void RunQueue::startThreads(int count) {
    m_threads.reserve(static_cast<std::size_t>(count));
    {
        std::lock_guard lock(m_mutex);
        m_threadCount = count;
    }
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { hashingLoop(); });
    } catch (const std::system_error &) {
        // Fewer threads do the same work; with none every run ends with an
        // error text, and the windows go on.
        std::lock_guard lock(m_mutex);
        m_threadCount = int(m_threads.size());
    }
    m_noThread = m_threads.empty();
}

void RunQueue::quitThreads() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
    std::lock_guard lock(m_mutex);
    m_quit = false;
}

FileHashControl RunQueue::controlFor(Run &run) {
    FileHashControl control;
    control.cancel = &run.m_stop;
    control.bytesRead = &run.m_bytesRead;
    Run *const r = &run;
    control.begin = [r](qint64 size) {
        r->m_size.store(size, std::memory_order_relaxed);
        r->m_opened.store(true, std::memory_order_release);
    };
    return control;
}

RunQueue::RunPtr RunQueue::takeTodo() {
    std::deque<RunPtr> &from = m_todoStarted.empty() ? m_todoAhead : m_todoStarted;
    RunPtr run = std::move(from.front());
    from.pop_front();
    run->m_queued = false;
    m_hashing.push_back(run.get());
    return run;
}

void RunQueue::finishRun(std::unique_lock<std::mutex> &lock, RunPtr run, FileHashResult &&result) {
    run->m_result = std::move(result);
    run->m_result.kind = run->m_kind;
    run->m_finished.store(true, std::memory_order_release);
    std::erase(m_hashing, run.get());
    m_idle.notify_all();
    m_done.push_back(std::move(run));
    const auto now = Clock::now().time_since_epoch().count();
    if (!m_unposted.load(std::memory_order_relaxed)) {
        m_unpostedSince.store(now, std::memory_order_relaxed);
        m_unposted.store(true, std::memory_order_relaxed);
    }
    if (m_done.size() >= PostBatch ||
        Clock::duration(now - m_unpostedSince.load(std::memory_order_relaxed)) >= PostDelay)
        postFinished(lock);
}

void RunQueue::hashingLoop() {
    // One hasher for the thread's life: its buffer is allocated once. The
    // lanes and their opener are this thread's own too.
    PacedReader reader(*this);
    FileHasher hasher(FileHasher::DefaultBlockSize, &reader);
    std::unique_ptr<LaneHasher> lanes;
    int lanesBatch = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_todoStarted.empty() && m_todoAhead.empty()) {
            // Nothing more to read: what is finished goes to the main
            // thread before this one sleeps.
            postFinished(lock);
            m_wake.wait(
                lock, [this] { return m_quit || !m_todoStarted.empty() || !m_todoAhead.empty(); });
        }
        if (m_quit)
            return;

        // Files of a kind with lanes share them where this thread's share
        // of what waits fills enough lanes to beat one stream; else each
        // core reads one file with the one-stream engine (a few big files,
        // the end of a queue, SHA-256 with SHA instructions unless the
        // lanes are nearly full).
        std::size_t alike = 0;
        const DigestKind kind = nextKind(&alike, MaxLanes);
        const int payFrom = m_laneVariant ? LaneHasher::lanesPayFrom(kind, *m_laneVariant) : 0;
        if (payFrom > 0 && std::min(alike, laneShare()) >= static_cast<std::size_t>(payFrom)) {
            if (!lanes || lanes->variant() != *m_laneVariant || lanesBatch != m_openBatch) {
                // Short of memory (an address-space limit shared by every
                // thread) this thread hashes one file at a time instead.
                lanes.reset();
                try {
                    lanes = std::make_unique<LaneHasher>(*m_laneVariant, LaneHasher::DefaultChunk,
                                                         m_openBatch);
                    lanesBatch = m_openBatch;
                } catch (const std::bad_alloc &) {
                }
            }
            if (lanes) {
                lock.unlock();
                hashInLanes(*lanes, kind);
                lock.lock();
                continue;
            }
        }

        RunPtr run = takeTodo();
        lock.unlock();
        FileHashResult result = hasher.hash(run->m_path, controlFor(*run), run->m_kind);
        lock.lock();
        finishRun(lock, std::move(run), std::move(result));
    }
}

DigestKind RunQueue::nextKind(std::size_t *alike, std::size_t max) const {
    const RunQueue::Run *first = nullptr;
    std::size_t count = 0;
    bool other = false;
    for (const std::deque<RunPtr> *list : {&m_todoStarted, &m_todoAhead}) {
        for (auto it = list->begin(); it != list->end() && count < max && !other; ++it) {
            if (first == nullptr)
                first = it->get();
            if ((*it)->m_kind == first->m_kind)
                ++count;
            else
                other = true;
        }
    }
    *alike = count;
    return first->m_kind;
}

std::size_t RunQueue::laneShare() const {
    if (m_threadCount <= 1)
        return SIZE_MAX;
    const std::size_t threads = static_cast<std::size_t>(m_threadCount);
    const std::size_t work = m_todoStarted.size() + m_todoAhead.size() + m_hashing.size();
    return (work + threads - 1) / threads;
}

void RunQueue::hashInLanes(LaneHasher &lanes, DigestKind kind) {
    // The runs in the lanes, kept alive until their results are in.
    std::vector<RunPtr> inLanes;
    lanes.run(
        [this, &inLanes, kind](LaneJob &job) {
            std::lock_guard lock(m_mutex);
            if (m_quit || (m_todoStarted.empty() && m_todoAhead.empty()))
                return false;
            // A file of another kind waits until the lanes have ended: the
            // results go to the window in list order all the same.
            const std::deque<RunPtr> &from = m_todoStarted.empty() ? m_todoAhead : m_todoStarted;
            if (from.front()->m_kind != kind)
                return false;
            // Few files for many threads: each takes its share, so that the
            // other threads' cores hash the rest rather than watch.
            if (inLanes.size() >= laneShare())
                return false;
            RunPtr run = takeTodo();
            job.path = run->m_path;
            job.control = controlFor(*run);
            job.tag = run.get();
            inLanes.push_back(std::move(run));
            return true;
        },
        [this, &inLanes](void *tag, FileHashResult &&result) {
            const auto it = std::find_if(inLanes.begin(), inLanes.end(),
                                         [tag](const RunPtr &run) { return run.get() == tag; });
            RunPtr run = std::move(*it);
            inLanes.erase(it);
            std::unique_lock lock(m_mutex);
            finishRun(lock, std::move(run), std::move(result));
        },
        [this] { postIfOverdue(); }, kind);
}

void RunQueue::setLaneVariant(std::optional<LaneVariant> variant) {
    std::lock_guard lock(m_mutex);
    m_laneVariant = variant;
}

void RunQueue::setOpenBatch(int batch) {
    std::lock_guard lock(m_mutex);
    m_openBatch = batch;
}

std::optional<LaneVariant> RunQueue::laneVariant() const {
    std::lock_guard lock(m_mutex);
    return m_laneVariant;
}

void RunQueue::postFinished(std::unique_lock<std::mutex> &lock) {
    m_unposted.store(false, std::memory_order_relaxed);
    // A drain on its way takes everything that is finished by then.
    if (m_drainPosted || m_done.empty())
        return;
    m_drainPosted = true;
    lock.unlock();
    QCoreApplication::postEvent(this, new QEvent(DrainEvent));
    lock.lock();
}

void RunQueue::postIfOverdue() {
    if (!m_unposted.load(std::memory_order_relaxed) ||
        Clock::now() - Clock::time_point(
                           Clock::duration(m_unpostedSince.load(std::memory_order_relaxed))) <
            PostDelay)
        return;
    std::unique_lock lock(m_mutex);
    postFinished(lock);
}

RunQueue::RunPtr RunQueue::start(const QByteArray &path, std::uint64_t stamp, DigestKind kind) {
    // Only the first run handed ahead: a result read ahead belongs to this
    // run only while nothing above its file has changed.
    const bool reuse = stamp != 0 && !m_ahead.empty() && m_ahead.front()->m_stamp == stamp &&
                       m_ahead.front()->m_kind == kind && m_ahead.front()->m_path == path;

    // Hashed ahead of any run: the file may be anywhere among them, and the
    // others stay, since the list above them is as it was.
    const bool wasPrefetching = std::exchange(m_prefetching, false);
    auto prefetched = m_ahead.end();
    if (wasPrefetching && !reuse && stamp != 0)
        prefetched = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const RunPtr &r) {
            return r->m_stamp == stamp && r->m_kind == kind && r->m_path == path;
        });

    RunPtr run;
    if (reuse || prefetched != m_ahead.end()) {
        const auto taken = reuse ? m_ahead.begin() : prefetched;
        run = std::move(*taken);
        m_ahead.erase(taken);
        // Taken from among them while prefetching: the others still follow
        // the list as it is, the file in progress left out.
        std::lock_guard lock(m_mutex);
        if (run->m_queued) {
            eraseRun(m_todoAhead, run.get());
            m_todoStarted.push_back(run);
        }
    } else if (wasPrefetching && !m_noThread) {
        // A file not hashed ahead goes first; what was, waits for its run,
        // and still follows the list, the file in progress left out.
        run = std::make_shared<Run>(path, stamp, kind);
        {
            std::lock_guard lock(m_mutex);
            run->m_queued = true;
            m_todoStarted.push_back(run);
        }
        m_wake.notify_all();
    } else {
        // Whatever was read ahead is for another queue: the current file
        // must not wait behind it.
        dropAhead(0, m_ahead.size());
        run = std::make_shared<Run>(path, stamp, kind);
        if (m_noThread) {
            run->m_result = FileHashResult::failedWith(
                RunFailure::Other,
                QCoreApplication::translate("FileHasher", "Cannot start a thread for the run"));
            run->m_result.kind = kind;
            run->m_finished.store(true, std::memory_order_release);
            run->m_ready = true;
        } else {
            // The files after it go ahead in the same step: seeing the
            // current file alone, the hashing thread would read all of it
            // with the one-stream engine before the others could join it in
            // the lanes.
            const QList<PendingFile> wanted =
                m_lookahead ? m_lookahead(path, m_depth) : QList<PendingFile>();
            {
                std::lock_guard lock(m_mutex);
                run->m_queued = true;
                m_todoStarted.push_back(run);
                handAhead(wanted, 0);
            }
            m_allAhead = m_lookahead && wanted.size() < m_depth;
            m_wake.notify_all();
        }
    }

    run->m_startedAt = Clock::now();
    m_started.push_back(run);
    if (!run->m_ready && !m_beginTimer.isActive())
        armBeginTimer(BeginDelay);
    // Inside a drain the loop goes on with this run; otherwise a drain
    // delivers it if it is ready already, and hands the next files ahead.
    if (!m_draining)
        postDrain();
    return run;
}

void RunQueue::listChanged() {
    if (m_started.empty() && m_ahead.empty() && !m_prefetching)
        return;
    m_recheck = true;
    if (!m_draining && !(m_started.empty() && m_prefetching))
        postDrain();
}

void RunQueue::listAppended() {
    if (m_started.empty() && m_ahead.empty() && !m_prefetching)
        return;
    m_appended = true;
    if (!m_draining && !(m_started.empty() && m_prefetching))
        postDrain();
}

void RunQueue::stop() {
    m_beginTimer.stop();
    {
        std::unique_lock lock(m_mutex);
        for (std::deque<RunPtr> *list : {&m_todoStarted, &m_todoAhead}) {
            for (const RunPtr &run : *list) {
                run->m_queued = false;
                run->m_stop.store(true, std::memory_order_relaxed);
            }
            list->clear();
        }
        for (Run *run : m_hashing)
            run->m_stop.store(true, std::memory_order_relaxed);
        m_idle.wait(lock, [this] { return m_hashing.empty(); });
        m_done.clear();
    }
    for (const RunPtr &run : m_started)
        run->m_stop.store(true, std::memory_order_relaxed);
    for (const RunPtr &run : m_ahead)
        run->m_stop.store(true, std::memory_order_relaxed);
    m_started.clear();
    m_ahead.clear();
    m_recheck = false;
    m_appended = false;
    m_prefetching = false;
    m_allAhead = false;
}

bool RunQueue::event(QEvent *event) {
    if (event->type() == DrainEvent) {
        drain();
        return true;
    }
    return QObject::event(event);
}

void RunQueue::takeFinished() {
    {
        std::lock_guard lock(m_mutex);
        m_drainPosted = false;
        m_taken.swap(m_done);
    }
    for (const RunPtr &run : m_taken)
        run->m_ready = true;
    m_taken.clear();
}

void RunQueue::postDrain() {
    {
        std::lock_guard lock(m_mutex);
        if (m_drainPosted)
            return;
        m_drainPosted = true;
    }
    QCoreApplication::postEvent(this, new QEvent(DrainEvent));
}

void RunQueue::drain() {
    takeFinished();
    // An event loop run by a handler: the outer drain goes on once the
    // handler returns, so that ends never overlap and keep their order.
    if (m_draining) {
        m_drainAgain = true;
        return;
    }
    m_draining = true;
    const auto deadline = Clock::now() + DrainSlice;
    bool sliceOver = false;
    bool ended = false;
    while (!m_started.empty()) {
        const RunPtr run = m_started.front();
        if (!run->m_ready) {
            takeFinished();
            if (!run->m_ready)
                break;
        }
        if (Clock::now() >= deadline) {
            sliceOver = true;
            break;
        }
        m_started.pop_front();
        // A cancel that came with the last block, or after it, still counts.
        if (run->cancelled()) {
            run->m_result = FileHashResult::canceled();
            run->m_result.kind = run->m_kind;
        }
        run->m_ended = true;
        ended = true;
        if (m_endHandler)
            m_endHandler(run);
        topUp();
    }
    topUp();
    m_draining = false;
    if (ended && m_drainedHandler)
        m_drainedHandler();
    if (m_started.empty())
        m_beginTimer.stop();
    if (sliceOver || m_drainAgain) {
        m_drainAgain = false;
        postDrain();
    }
}

void RunQueue::prefetch() {
    if (!m_started.empty() || !m_lookahead || m_noThread)
        return;
    // The first look takes the list whole; later ones what it gained.
    if (!std::exchange(m_prefetching, true))
        m_recheck = true;
    topUp(true);
}

void RunQueue::stopPrefetch() {
    if (!std::exchange(m_prefetching, false))
        return;
    if (m_started.empty()) {
        dropAhead(0, m_ahead.size());
        m_recheck = false;
    }
}

void RunQueue::topUp(bool prefetchStep) {
    if (m_started.empty() && !m_prefetching) {
        // The queue has ended: nothing handed ahead will be started.
        dropAhead(0, m_ahead.size());
        m_recheck = false;
        m_appended = false;
        return;
    }
    // Prefetching, the list is looked at once a prefetch() (a list's piece),
    // not at every drain: each run's stamp keeps its result its own, and
    // start() looks again.
    if (m_started.empty() && !prefetchStep)
        return;
    if (!m_lookahead || m_noThread)
        return;
    // Asking for the pending files costs a walk over the hand-ahead, so it
    // is done when half of it is used up, or when the list changed; never
    // while every pending file is handed ahead already and the list is as
    // it was (the end of a queue).
    if (!m_recheck && !m_appended &&
        (m_allAhead || static_cast<qsizetype>(m_ahead.size()) > m_depth / 2))
        return;
    // The list as it was, or grown at its end: what follows the last file
    // handed ahead is all there is to hand.
    if (!m_recheck && handAheadMore())
        return;
    m_recheck = false;
    m_appended = false;
    const QList<PendingFile> wanted =
        m_lookahead(m_started.empty() ? QByteArray() : m_started.back()->m_path, m_depth);
    const bool allAhead = wanted.size() < m_depth;
    const auto noteAllAhead = qScopeGuard([&] { m_allAhead = allAhead; });

    std::size_t same = 0;
    while (same < m_ahead.size() && same < static_cast<std::size_t>(wanted.size()) &&
           sameFile(*m_ahead[same], wanted[same]))
        ++same;

    // A result read ahead counts only while everything above its file is as
    // it was: what no longer matches is dropped and read again in its turn.
    dropAhead(same, m_ahead.size());
    if (same == static_cast<std::size_t>(wanted.size()))
        return;
    {
        std::lock_guard lock(m_mutex);
        handAhead(wanted, static_cast<qsizetype>(same));
    }
    m_wake.notify_all();
}

bool RunQueue::handAheadMore() {
    // (A long line of runs in progress: a full look leaves them out cheaper.)
    if (!m_lookaheadAfter || m_ahead.empty() || m_started.size() > 16)
        return false;
    m_appended = false;
    const qsizetype room = m_depth - static_cast<qsizetype>(m_ahead.size());
    if (room <= 0) {
        m_allAhead = false;
        return true;
    }
    const Run &last = *m_ahead.back();
    std::optional<QList<PendingFile>> more = m_lookaheadAfter(last.m_path, last.m_stamp, room);
    if (!more)
        return false;
    m_allAhead = more->size() < room;
    // Runs in progress are not handed again: a file taken from among those
    // read ahead can follow the last of them in the list.
    if (!m_started.empty())
        more->removeIf([this](const PendingFile &file) {
            return std::any_of(m_started.cbegin(), m_started.cend(),
                               [&file](const RunPtr &run) { return sameFile(*run, file); });
        });
    if (more->isEmpty())
        return true;
    {
        std::lock_guard lock(m_mutex);
        handAhead(*more, 0);
    }
    m_wake.notify_all();
    return true;
}

void RunQueue::handAhead(const QList<PendingFile> &wanted, qsizetype from) {
    for (qsizetype i = from; i < wanted.size(); ++i) {
        auto run = std::make_shared<Run>(wanted[i].path, wanted[i].stamp, wanted[i].kind);
        run->m_queued = true;
        m_todoAhead.push_back(run);
        m_ahead.push_back(std::move(run));
    }
}

void RunQueue::dropAhead(std::size_t first, std::size_t last) {
    if (first >= last)
        return;
    m_allAhead = false;
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = first; i < last; ++i) {
            Run &run = *m_ahead[i];
            run.m_stop.store(true, std::memory_order_relaxed);
            queued = queued || run.m_queued;
            run.m_queued = false;
        }
        if (queued) {
            std::erase_if(m_todoAhead, [](const RunPtr &run) { return !run->m_queued; });
        }
    }
    m_ahead.erase(m_ahead.begin() + static_cast<std::ptrdiff_t>(first),
                  m_ahead.begin() + static_cast<std::ptrdiff_t>(last));
}

void RunQueue::armBeginTimer(Clock::duration after) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(after).count();
    m_beginTimer.start(static_cast<int>(std::max<decltype(ms)>(ms, 1)), this);
}

void RunQueue::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_beginTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_beginTimer.stop();
    if (m_started.empty())
        return;
    const RunPtr run = m_started.front();
    // A run that has ended is never shown; the drain is on its way.
    if (run->m_begun || run->m_ready || run->finished())
        return;
    if (m_draining) {
        armBeginTimer(OpenPoll);
        return;
    }
    const auto age = Clock::now() - run->m_startedAt;
    if (age < BeginDelay) {
        armBeginTimer(BeginDelay - age);
        return;
    }
    if (!run->opened()) {
        armBeginTimer(OpenPoll);
        return;
    }
    run->m_begun = true;
    if (m_beginHandler)
        m_beginHandler(run);
}

#include "md5thread.h"

#include "filehasher.h"
#include "mainform.h"
#include "progressform.h"

#include <QCoreApplication>
#include <QPushButton>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <sched.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the hashing thread keeps looking for the next run before it
// sleeps, and how long the main thread looks for the end of a run that
// follows another in a queue before it leaves it to the event loop. Putting
// a thread to sleep and waking it costs more than hashing a small file, so
// a queue of small files is worked off without either side sleeping.
constexpr auto IdleSpin = std::chrono::microseconds(100);
constexpr auto EndSpin = std::chrono::microseconds(200);
// The longest stretch of queued runs handled without a turn of the event
// loop: the dialog, its Cancel button and the paints stay responsive.
constexpr auto ChainSlice = std::chrono::milliseconds(8);

// With one usable processor a spinning thread only keeps the other from
// running.
bool spinningPays() {
    static const bool pays = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
    }();
    return pays;
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or the deadline has passed.
template <typename Done> void spinUntil(Done done, Clock::time_point deadline) {
    while (!done() && Clock::now() < deadline) {
        for (int i = 0; i < 16; ++i)
            relax();
    }
}

// A mutex that is held for a few instructions at a time: a thread that finds
// it taken tries again for a moment before it sleeps, as a sleep and the
// wake-up that follows cost far more than the wait.
class BriefMutex {
public:
    void lock() {
        for (int i = 0; i < 2000; ++i) {
            if (m_mutex.try_lock())
                return;
            relax();
        }
        m_mutex.lock();
    }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Main thread only: set while a run's end starts the next one, so that the
// next run is watched for its end instead of announced through the event loop.
bool s_chaining = false;

} // namespace

// The one thread that works off the runs, one after the other. Starting a
// thread and its event machinery for every run costs more than hashing a
// small file, and a fresh hasher would map a fresh buffer each time; both
// live as long as the program instead.
class HashingThread {
public:
    HashingThread() : m_thread([this] { loop(); }) {}
    ~HashingThread() {
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    HashingThread(const HashingThread &) = delete;
    HashingThread &operator=(const HashingThread &) = delete;

    // Null when the system refuses a thread.
    static HashingThread *instance() {
        if (!s_instance) {
            try {
                s_instance = std::make_unique<HashingThread>();
            } catch (const std::system_error &) {
                return nullptr;
            }
            // Joined while the application object goes, before the statics.
            qAddPostRoutine([] { s_instance.reset(); });
        }
        return s_instance.get();
    }
    static HashingThread *existing() { return s_instance.get(); }

    // A watched run posts nothing to the main thread: its steps are held
    // until watch() collects them.
    void enqueue(TMD5Thread *job, bool watched) {
        bool sleeping = false;
        {
            std::lock_guard guard(m_lock);
            job->m_queued = true;
            m_jobs.push_back(job);
            m_waiting.store(true, std::memory_order_release);
            if (watched)
                m_watched = job;
            sleeping = m_sleeping;
        }
        if (sleeping)
            m_wake.notify_one();
    }

    void postBegin(TMD5Thread *job, qint64 size) {
        std::lock_guard guard(m_lock);
        if (m_watched == job) {
            job->m_heldBegin = true;
            job->m_heldSize = size;
            return;
        }
        job->m_beginPending = true;
        QMetaObject::invokeMethod(
            job, [job, size] { job->BeginStep(size); }, Qt::QueuedConnection);
    }

    struct Held {
        bool begun = false;
        qint64 size = 0;
        bool ended = false;
    };

    // Main thread: waits up to the deadline for the watched run to end, then
    // stops watching it and returns the steps it held back; whatever comes
    // later is posted as usual.
    Held watch(TMD5Thread *job, Clock::time_point deadline) {
        {
            std::lock_guard guard(m_lock);
            if (m_watched != job)
                return {};
        }
        spinUntil([job] { return job->m_ended.load(std::memory_order_acquire); }, deadline);
        std::lock_guard guard(m_lock);
        m_watched = nullptr;
        Held held{job->m_heldBegin, job->m_heldSize, job->m_heldEnd};
        job->m_heldBegin = false;
        job->m_heldEnd = false;
        return held;
    }

    // Whether the run has ended by the time its BeginProgress is handled.
    bool takeBegin(TMD5Thread *job) {
        std::lock_guard guard(m_lock);
        job->m_beginPending = false;
        return job->m_endReady;
    }

    bool pending(const TMD5Thread *job) {
        std::lock_guard guard(m_lock);
        return job->m_queued;
    }

    void wait(const TMD5Thread *job) {
        std::unique_lock guard(m_lock);
        m_done.wait(guard, [job] { return !job->m_queued; });
    }

private:
    void loop() {
        FileHasher hasher;
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_jobs.empty() && !m_stop && spinningPays()) {
                guard.unlock();
                spinUntil([this] { return m_waiting.load(std::memory_order_acquire); },
                          Clock::now() + IdleSpin);
                guard.lock();
            }
            m_sleeping = true;
            m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
            m_sleeping = false;
            // Runs still queued are finished first: their owners wait for them.
            if (m_jobs.empty())
                return;
            TMD5Thread *job = m_jobs.front();
            m_jobs.pop_front();
            m_waiting.store(!m_jobs.empty(), std::memory_order_relaxed);
            guard.unlock();
            job->work(hasher);
            guard.lock();
            // Posted under the lock: once it is released, the main thread may
            // delete the job, and this thread touches it no more.
            if (job->m_beginPending)
                job->m_endReady = true;
            else if (m_watched == job)
                job->m_heldEnd = true;
            else
                QMetaObject::invokeMethod(job, &TMD5Thread::AfterTermination, Qt::QueuedConnection);
            job->m_ended.store(true, std::memory_order_release);
            job->m_queued = false;
            m_done.notify_all();
        }
    }

    static inline std::unique_ptr<HashingThread> s_instance;

    BriefMutex m_lock;
    std::condition_variable_any m_wake;
    std::condition_variable_any m_done;
    std::deque<TMD5Thread *> m_jobs;
    // Whether m_jobs has any; read without the lock while spinning.
    std::atomic_bool m_waiting{false};
    bool m_sleeping = false;
    TMD5Thread *m_watched = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

TMD5Thread::TMD5Thread(const QByteArray &fileName, QObject *parent)
    : QObject(parent), FileName(fileName) {
    Q_ASSERT(MainForm != nullptr);
    setObjectName(QStringLiteral("TMD5Thread"));
    MainForm->Busy = true;
}

TMD5Thread::~TMD5Thread() {
    Terminate();
    wait();
    if (ProgressForm != nullptr)
        ProgressForm->unfollow(this);
}

void TMD5Thread::Start() {
    if (HashingThread *thread = HashingThread::instance()) {
        thread->enqueue(this, s_chaining && spinningPays());
        return;
    }
    ResultText = QStringLiteral("Cannot start a thread for the run");
    Failed = true;
    QMetaObject::invokeMethod(this, &TMD5Thread::AfterTermination, Qt::QueuedConnection);
}

void TMD5Thread::Terminate() {
    m_cancel.store(true, std::memory_order_relaxed);
}

bool TMD5Thread::isRunning() const {
    HashingThread *thread = HashingThread::existing();
    return thread != nullptr && thread->pending(this);
}

void TMD5Thread::wait() {
    if (HashingThread *thread = HashingThread::existing())
        thread->wait(this);
}

void TMD5Thread::work(FileHasher &hasher) {
    Failed = false;
    FileHashControl control;
    control.cancel = &m_cancel;
    control.bytesRead = &BytesRead;
    control.begin = [this](qint64 size) { HashingThread::existing()->postBegin(this, size); };
    FileHashResult result = hasher.hash(FileName, control);
    ResultText = std::move(result.text);
    Failed = result.failed;
}

void TMD5Thread::BeginStep(qint64 size) {
    const bool ended = HashingThread::existing()->takeBegin(this);
    BeginProgress(size);
    if (ended)
        AfterTermination();
}

void TMD5Thread::BeginProgress(qint64 size) {
    FileSize.store(size, std::memory_order_relaxed);
    MainForm->btnmd5->setEnabled(false);
    if (ProgressForm == nullptr)
        return;
    ProgressForm->showForRun();
    ProgressForm->setFileSize(size);
    ProgressForm->follow(this, [this] { UpdateProgress(); });
}

void TMD5Thread::UpdateProgress() {
    if (ProgressForm != nullptr)
        ProgressForm->setBytesRead(BytesRead.load(std::memory_order_relaxed));
}

void TMD5Thread::FinishRun() {
    if (m_finished)
        return;
    m_finished = true;
    const QString text = Failed ? QStringLiteral("error: ") + ResultText : ResultText;
    // The dialog itself stays up until the termination handler has had its
    // chance to start the next file, so that a queue does not flicker.
    if (ProgressForm != nullptr)
        ProgressForm->unfollow(this);
    MainForm->Busy = false;
    MainForm->btnmd5->setEnabled(true);
    const QModelIndex entry = MainForm->UpdateFileEntry(FileName, text, QString());
    emit MainForm->runFinished(FileName, text, BytesRead.load(std::memory_order_relaxed));
    if (ProgressForm != nullptr && ProgressForm->paintsHeld())
        MainForm->ShowEntryLater(entry);
    else
        MainForm->ShowEntry(entry);
}

void TMD5Thread::AfterTermination() {
    // Only the outermost call works off the runs that follow; one reached
    // from an event loop nested inside those steps just ends its own run.
    const bool outermost = !s_chaining;
    s_chaining = true;
    EndSteps();
    if (outermost) {
        ChainRuns();
        s_chaining = false;
    }
    deleteLater();
}

void TMD5Thread::ChainRuns() {
    const auto sliceEnd = Clock::now() + ChainSlice;
    HashingThread *thread = HashingThread::existing();
    while (thread != nullptr && MainForm != nullptr && MainForm->Busy && MainForm->Worker) {
        TMD5Thread *job = MainForm->Worker;
        const auto deadline = std::min(Clock::now() + EndSpin, sliceEnd);
        const HashingThread::Held held = thread->watch(job, deadline);
        if (held.begun)
            job->BeginProgress(held.size);
        if (!held.ended)
            return;
        // Nothing was posted for this run, so nothing can reach it later.
        job->EndSteps();
        delete job;
    }
}

void TMD5Thread::EndSteps() {
    FinishRun();
    if (MainForm != nullptr) {
        MainForm->StartNextPending();
        if (ProgressForm != nullptr) {
            if (MainForm->Busy) {
                ProgressForm->holdPaints();
            } else {
                ProgressForm->releasePaints();
                ProgressForm->hide();
            }
        }
    }
}

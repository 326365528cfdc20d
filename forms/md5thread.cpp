#include "md5thread.h"

#include "filehasher.h"
#include "mainform.h"
#include "progressform.h"

#include <QCoreApplication>
#include <QPushButton>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

    void enqueue(TMD5Thread *job) {
        {
            std::lock_guard guard(m_lock);
            job->m_queued = true;
            m_jobs.push_back(job);
        }
        m_wake.notify_one();
    }

    void postBegin(TMD5Thread *job, qint64 size) {
        std::lock_guard guard(m_lock);
        job->m_beginPending = true;
        QMetaObject::invokeMethod(
            job, [job, size] { job->BeginStep(size); }, Qt::QueuedConnection);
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
            m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
            // Runs still queued are finished first: their owners wait for them.
            if (m_jobs.empty())
                return;
            TMD5Thread *job = m_jobs.front();
            m_jobs.pop_front();
            guard.unlock();
            job->work(hasher);
            guard.lock();
            // Posted under the lock: once it is released, the main thread may
            // delete the job, and this thread touches it no more.
            if (job->m_beginPending)
                job->m_endReady = true;
            else
                QMetaObject::invokeMethod(job, &TMD5Thread::AfterTermination, Qt::QueuedConnection);
            job->m_queued = false;
            m_done.notify_all();
        }
    }

    static inline std::unique_ptr<HashingThread> s_instance;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<TMD5Thread *> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

TMD5Thread::TMD5Thread(const QString &fileName, QObject *parent)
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
        thread->enqueue(this);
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
    if (ProgressForm != nullptr && ProgressForm->paintsHeld())
        MainForm->ShowEntryLater(entry);
    else
        MainForm->ShowEntry(entry);
}

void TMD5Thread::AfterTermination() {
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
    deleteLater();
}

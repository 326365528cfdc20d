/*
 * Runs one hashing pass on a worker thread and delivers its outcome on the object's own thread.
 * start() and the worker share a Job, through which progress goes out and the stop request comes
 * in, so the worker itself reads no members. When done it posts a call that checks its Job is
 * still the current one, joins the thread and emits finished.
 */
#include "lists/candidateprobe.h"

#include "base/sysfile.h"

#include <QMetaObject>

struct CandidateProbe::Job {
    std::atomic_bool stop{false};
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> size{-1};
};

CandidateProbe::CandidateProbe(QObject *parent) : QObject(parent) {}

CandidateProbe::~CandidateProbe() {
    stop();
}

void CandidateProbe::stop() {
    if (m_job)
        m_job->stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
    m_job.reset();
}

qint64 CandidateProbe::bytesRead() const {
    return m_job ? m_job->bytesRead.load(std::memory_order_relaxed) : 0;
}

qint64 CandidateProbe::fileSize() const {
    return m_job ? m_job->size.load(std::memory_order_relaxed) : -1;
}

void CandidateProbe::start(const QByteArray &path, const QByteArray &reference,
                           const QList<DigestKind> &kinds) {
    // Assigning to a std::thread that is still joinable ends the program, so the earlier worker is
    // joined first.
    stop();
    m_path = path;
    m_reference = reference;
    m_kinds = kinds;
    auto job = std::make_shared<Job>();
    m_job = job;
    m_thread = std::thread([this, job, path, reference, kinds] {
        job->size.store(fileStatus(path).size, std::memory_order_relaxed);
        const auto digests = fileDigests(path, kinds, job->stop, &job->bytesRead);
        const CandidateMatch match = digests ? matchCandidates(kinds, *digests, reference)
                                             : CandidateMatch{kinds.value(0), {}, false};
        const bool read = digests.has_value();
        if (job->stop.load(std::memory_order_relaxed))
            return;
        // Back on the object's thread: a probe dropped meanwhile is not the
        // current one and says nothing. The object outlives this thread
        // (its destructor joins it), and a call posted to it goes with it.
        QMetaObject::invokeMethod(
            this,
            [this, job, path, reference, match, read] {
                // The captured pointer keeps the old Job alive, so a newer Job cannot have the
                // same address and pass for it.
                if (m_job != job)
                    return;
                if (m_thread.joinable())
                    m_thread.join();
                // Cleared before the signal, so that a slot sees running() as false and may call
                // start() at once.
                m_job.reset();
                emit finished(path, reference, match, read);
            },
            Qt::QueuedConnection);
    });
}

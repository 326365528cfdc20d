#include "md5thread.h"

#include "filehasher.h"
#include "mainform.h"
#include "progressform.h"

#include <QAbstractEventDispatcher>
#include <QPushButton>

namespace {

// The run never spins an event loop on its own thread, yet Qt would build a
// full one for every new thread, which costs about as much as hashing a
// small file. Its work reaches the main thread through the main thread's loop.
class NoEventLoop final : public QAbstractEventDispatcher {
public:
    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject *) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject *) override { return false; }
    QList<TimerInfo> registeredTimers(QObject *) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override {}
    void interrupt() override {}
};

} // namespace

TMD5Thread::TMD5Thread(const QString &fileName, QObject *parent)
    : QThread(parent), FileName(fileName) {
    Q_ASSERT(MainForm != nullptr);
    setObjectName(QStringLiteral("TMD5Thread"));
    setEventDispatcher(new NoEventLoop);
    MainForm->Busy = true;
    // Queued: finished is emitted on the worker's thread, after FinishRun
    // was posted, so the two reach the main thread in that order.
    connect(this, &QThread::finished, this, &TMD5Thread::AfterTermination, Qt::QueuedConnection);
}

TMD5Thread::~TMD5Thread() {
    Terminate();
    wait();
    if (ProgressForm != nullptr)
        ProgressForm->unfollow(this);
}

void TMD5Thread::Start() {
    // Inherits the main thread's normal priority.
    start();
    if (!isRunning() && !isFinished()) {
        ResultText = QStringLiteral("Cannot start a thread for the run");
        Failed = true;
        QMetaObject::invokeMethod(this, &TMD5Thread::AfterTermination, Qt::QueuedConnection);
    }
}

void TMD5Thread::Terminate() {
    m_cancel.store(true, std::memory_order_relaxed);
    requestInterruption();
}

void TMD5Thread::run() {
    Failed = false;
    FileHashControl control;
    control.cancel = &m_cancel;
    control.bytesRead = &BytesRead;
    control.begin = [this](qint64 size) {
        QMetaObject::invokeMethod(
            this, [this, size] { BeginProgress(size); }, Qt::QueuedConnection);
    };
    FileHasher hasher;
    FileHashResult result = hasher.hash(FileName, control);
    ResultText = std::move(result.text);
    Failed = result.failed;
    QMetaObject::invokeMethod(this, &TMD5Thread::FinishRun, Qt::QueuedConnection);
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
    MainForm->ShowEntry(MainForm->UpdateFileEntry(FileName, text, QString()));
}

void TMD5Thread::AfterTermination() {
    // A thread that could not be started has posted no end of its own.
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

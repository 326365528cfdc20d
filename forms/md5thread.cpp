/*
 * Passes one queue run's progress to the dialog and keeps its outcome. Byte counts and
 * cancellation go straight to the run in m_run, while the dialog is reached through the global
 * ProgressForm, which may be null. BeginProgress fills in the dialog before showing it.
 */
#include "md5thread.h"

#include "base/filepath.h"
#include "progressform.h"

TMD5Thread::TMD5Thread(const QByteArray &fileName, RunQueue::RunPtr run, QObject *parent)
    : QObject(parent), FileName(fileName), m_run(std::move(run)) {}

TMD5Thread::~TMD5Thread() {
    if (m_run && !m_finished)
        m_run->cancel();
}

qint64 TMD5Thread::bytesRead() const {
    return m_run ? m_run->bytesRead() : 0;
}

qint64 TMD5Thread::fileSize() const {
    return m_run ? m_run->size() : -1;
}

void TMD5Thread::Terminate() {
    if (m_run)
        m_run->cancel();
}

bool TMD5Thread::Terminated() const {
    return m_run && m_run->cancelled();
}

void TMD5Thread::BeginProgress(qint64 size) {
    emit shown();
    if (ProgressForm == nullptr)
        return;
    ProgressForm->setFileName(pathDisplayText(FileName));
    ProgressForm->setFileSize(size);
    ProgressForm->showForRun();
}

void TMD5Thread::UpdateProgress(qint64 bytesRead) {
    if (ProgressForm != nullptr && ProgressForm->isVisible())
        ProgressForm->setBytesRead(bytesRead);
}

void TMD5Thread::FinishRun(const FileHashResult &result) {
    if (m_finished)
        return;
    // Set before ended is emitted, so that a directly connected slot finds isRunning() false and
    // the result filled in; a second call returns above.
    m_finished = true;
    ResultText = result.failed() ? result.message : result.hexText();
    Failed = result.failed();
    // The dialog itself stays up until the queue has had its chance to
    // start the next file, so that a queue does not flicker.
    emit ended();
}

#include "md5thread.h"

#include "mainform.h"
#include "progressform.h"

#include <QPushButton>

TMD5Thread::TMD5Thread(const QByteArray &fileName, QObject *parent)
    : QObject(parent), FileName(fileName) {
    Q_ASSERT(MainForm != nullptr);
    MainForm->Busy = true;
}

TMD5Thread::~TMD5Thread() {
    if (m_run && !m_finished)
        m_run->cancel();
    if (ProgressForm != nullptr)
        ProgressForm->unfollow(this);
}

void TMD5Thread::Start() {
    m_run = MainForm->queueRun(this);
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

bool TMD5Thread::isRunning() const {
    return m_run && !m_finished;
}

void TMD5Thread::BeginProgress(qint64 size, bool show) {
    // A run that ended before it could be seen leaves the window as it was:
    // its FinishRun would undo every change in the same turn of the loop.
    if (!show)
        return;
    MainForm->btnmd5->setEnabled(false);
    if (ProgressForm == nullptr)
        return;
    ProgressForm->showForRun();
    ProgressForm->setFileSize(size);
    ProgressForm->follow(this, [this] { UpdateProgress(); });
}

void TMD5Thread::UpdateProgress() {
    if (ProgressForm != nullptr)
        ProgressForm->setBytesRead(bytesRead());
}

void TMD5Thread::FinishRun() {
    if (m_finished)
        return;
    m_finished = true;
    const QString text = FileHashResult{Failed, ResultText}.runResultText();
    // The dialog itself stays up until the termination handler has had its
    // chance to start the next file, so that a queue does not flicker.
    if (ProgressForm != nullptr)
        ProgressForm->unfollow(this);
    MainForm->Busy = false;
    MainForm->btnmd5->setEnabled(true);
    const QModelIndex entry = MainForm->UpdateFileEntry(FileName, text, QString(), Kind);
    emit MainForm->runFinished(FileName, text, bytesRead());
    MainForm->showEntryLater(entry);
}

void TMD5Thread::ended() {
    if (!m_run->begun() && m_run->opened())
        BeginProgress(m_run->size(), false);
    const FileHashResult &result = m_run->result();
    ResultText = result.text;
    Failed = result.failed;
    FinishRun();
    if (MainForm != nullptr) {
        MainForm->StartNextPending();
        if (ProgressForm != nullptr && !MainForm->Busy)
            ProgressForm->hide();
    }
    // Nothing refers to the run object once its steps are done: the queue
    // holds the run itself, and Worker lets go of it by itself.
    delete this;
}

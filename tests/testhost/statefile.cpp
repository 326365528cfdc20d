/*
 * Keeps a text snapshot of the main window's state in a file for another process to read. Signals
 * from the list model, the window and the status bar lead to write(), which starts a short timer;
 * its timeout runs writeNow(), which reads the window and the model afresh and replaces the file.
 * Only runs and error messages are gathered in members as they happen. SIGUSR1 takes a separate
 * path, through a socket pair into the event loop, where holdBusy() blocks the thread.
 */
#include "statefile.h"

#include "mainform.h"
#include "md5thread.h"
#include "model/filelistmodel.h"

#include "prompts.h"
#include "statusbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The handler writes to end 1 and the notifier reads end 0. They are globals because a signal
// handler is given no object.
int holdPipe[2] = {-1, -1};

// Qt calls are not allowed in a signal handler, but write() is. The socket does not block, so when
// it is full the byte is dropped, and those already waiting still wake the notifier.
extern "C" void onHoldSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(holdPipe[1], &byte, 1);
}

// Readers split the file at line breaks, so a message of several lines must become one.
QByteArray oneLine(const QString &text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('\n', ' ');
    return bytes;
}

} // namespace

std::unique_ptr<StateFile> StateFile::fromEnvironment(TMainForm *window) {
    const QString path = qEnvironmentVariable("KELVR8_TEST_STATE_FILE");
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<StateFile>(path, window);
}

bool StateFile::startMinimized() {
    return qEnvironmentVariableIntValue("KELVR8_TEST_START_MINIMIZED") == 1;
}

StateFile::StateFile(const QString &path, TMainForm *window) : m_path(path), m_window(window) {
    m_later.setSingleShot(true);
    m_later.setInterval(20);
    connect(&m_later, &QTimer::timeout, this, &StateFile::writeNow);
    FileListModel *files = window->files();
    const auto changed = [this] { write(); };
    connect(files, &QAbstractItemModel::rowsInserted, this, changed);
    connect(files, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(files, &QAbstractItemModel::dataChanged, this, changed);
    connect(files, &QAbstractItemModel::modelReset, this, changed);
    connect(window, &TMainForm::runStarted, this, [this](const QByteArray &run) {
        ++m_runCount;
        if (!qEnvironmentVariableIsSet("KELVR8_TEST_STATE_COUNT_ONLY"))
            m_runs.append(run);
        write();
    });
    window->installEventFilter(this);
    if (auto *bar = window->findChild<QueueStatusBar *>())
        connect(&bar->queueStatus(), &QueueStatus::summaryChanged, this, changed);
    promptHooks().critical = [this](QWidget *, const QString &message) {
        m_errors.append(message);
        write();
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, holdPipe) == 0) {
        auto *notifier = new QSocketNotifier(holdPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[16];
            // Empties the socket, or the notifier would fire again for the same bytes. Signals
            // that came close together thus cause one hold; one that arrives during the hold
            // causes another after it.
            while (::read(holdPipe[0], buffer, sizeof buffer) > 0) {
            }
            holdBusy();
        });
        // Installed only once the pair exists, so the handler has a valid descriptor to write to.
        std::signal(SIGUSR1, onHoldSignal);
    }
    // The run that the command line started came before this writer.
    if (window->Busy && window->Worker) {
        ++m_runCount;
        m_runs.append(window->Worker->FileName);
    }
    writeNow();
}

bool StateFile::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        write();
    return QObject::eventFilter(watched, event);
}

void StateFile::holdBusy() {
    // A value that is set but not a number reads as 0, which means no hold, not the default.
    const int ms = qEnvironmentVariableIsSet("KELVR8_TEST_HOLD_MS")
                       ? qEnvironmentVariableIntValue("KELVR8_TEST_HOLD_MS")
                       : 3000;
    m_busy = true;
    // Written directly, since the timer cannot fire while this thread sleeps.
    writeNow();
    QThread::msleep(static_cast<unsigned long>(ms));
    m_busy = false;
    writeNow();
}

// A running timer is not restarted, so steady changes cannot put the write off: changes at 0, 5
// and 15 ms share the one due at 20 ms.
void StateFile::write() {
    if (!m_later.isActive())
        m_later.start();
}

void StateFile::writeNow() {
    m_later.stop();
    QByteArray text = "pid " + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    text += m_window->isMinimized() ? "window minimized\n" : "window normal\n";
    // A million rows would cost the state more memory than the list.
    const bool countOnly = qEnvironmentVariableIsSet("KELVR8_TEST_STATE_COUNT_ONLY");
    const FileListModel *files = m_window->files();
    if (countOnly) {
        text += "runs " + QByteArray::number(m_runCount) + '\n';
        text += "entries " + QByteArray::number(files->count()) + '\n';
    } else {
        for (const QByteArray &run : std::as_const(m_runs))
            text += "run " + run + '\n';
    }
    for (int row = 0; row < (countOnly ? 0 : files->count()); ++row) {
        const FileEntry &entry = files->entry(row);
        const QString digest = entry.digestText().isEmpty() ? u"-"_s : entry.digestText();
        // With no spaces in the digest, the path is everything after the second space of the
        // fields, even if it holds spaces itself.
        text += "entry " + QByteArray::number(entry.status()) + ' ' +
                digest.toUtf8().replace(' ', '_') + ' ' + entry.path() + '\n';
    }
    if (auto *bar = m_window->findChild<QueueStatusBar *>()) {
        // Every list's that the window still tells, the last one last.
        if (bar->queueStatus().summaryReady()) {
            for (const QString &summary : bar->queueStatus().summaries())
                text += "summary " + oneLine(summary) + '\n';
        }
    }
    for (const QString &error : std::as_const(m_errors))
        text += "error " + oneLine(error) + '\n';
    text += m_busy ? "busy yes\n" : "busy no\n";
    // If the open or the commit fails, the previous file stays as it was until a later write
    // succeeds.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

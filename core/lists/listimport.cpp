#include "lists/listimport.h"

#include "base/filepath.h"
#include "lists/existingfiles.h"
#include "lists/kindprobe.h"
#include "lists/listfile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <cstdlib>
#include <new>
#include <system_error>

namespace {

constexpr std::size_t ReserveBytes = 64 * 1024 * 1024;

// Whether a path names this process's own open files or folders: in a list
// from another launch, such a name meant that launch's.
bool namesOwnFiles(const QByteArray &path) {
    static const QByteArray own = "/proc/" + QByteArray::number(QCoreApplication::applicationPid());
    for (const QByteArray &prefix :
         {QByteArray("/proc/self"), QByteArray("/proc/thread-self"), own, QByteArray("/dev/fd"),
          QByteArray("/dev/stdin"), QByteArray("/dev/stdout"), QByteArray("/dev/stderr")}) {
        if (path == prefix || (path.startsWith(prefix) && path.at(prefix.size()) == '/'))
            return true;
    }
    return false;
}

} // namespace

ChecksumListImport::ChecksumListImport(const QByteArray &listPath, const QByteArray &currentFolder,
                                       PathSyntax syntax, QObject *parent)
    : QObject(parent), m_listPath(listPath), m_currentFolder(currentFolder), m_syntax(syntax) {
    startThread();
}

ChecksumListImport::ChecksumListImport(const QByteArray &listPath, const LaunchPlace &launch,
                                       PathSyntax syntax, QObject *parent)
    : QObject(parent), m_listPath(listPath), m_currentFolder(launch.currentFolder),
      m_launch(launch), m_syntax(syntax) {
    startThread();
}

void ChecksumListImport::startThread() {
    try {
        m_thread = std::thread([this] { work(); });
    } catch (const std::system_error &error) {
        // No thread to read on: the import ends at once, and the window goes
        // on. Without room for the thread's stack (EAGAIN under a tight
        // address space) that is memory running out, said as such: the
        // list was not read, not the file at fault.
        const QMutexLocker lock(&m_mutex);
        if (error.code() == std::errc::resource_unavailable_try_again) {
            m_outOfMemory.store(true, std::memory_order_relaxed);
            m_report.outOfMemory = true;
        } else {
            m_failure =
                QCoreApplication::translate("ListFile", "Cannot read file \"%1\". %2")
                    .arg(pathDisplayText(m_listPath), systemErrorText(error.code().value()));
        }
        m_done = true;
        wake();
    }
}

ChecksumListImport::~ChecksumListImport() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

void ChecksumListImport::stopOutOfMemory() {
    m_outOfMemory.store(true, std::memory_order_relaxed);
    m_stop.store(true, std::memory_order_relaxed);
    // Whatever was resolved already is not taken either: the window has no
    // room for it.
    const QMutexLocker lock(&m_mutex);
    m_ready.clear();
}

ChecksumListImport::Line ChecksumListImport::launchLine(const ChecksumEntry &line,
                                                        const FileExistsTest &exists) const {
    Line taken{{}, line.digest, line.kind};
    const auto meant = [this](const QByteArray &name) -> const QByteArray * {
        const auto found = m_launch->names.constFind(name);
        return found == m_launch->names.constEnd() ? nullptr : &*found;
    };
    const QByteArray *meaning = meant(line.name);
    if (meaning == nullptr && !line.md5sumName.isEmpty())
        meaning = meant(line.md5sumName);
    if (meaning != nullptr) {
        if (meaning->startsWith('/')) {
            taken.path = *meaning;
        } else {
            taken.path = line.name;
            taken.error = QString::fromUtf8(*meaning);
        }
        return taken;
    }
    // Without the launch's folder a relative name is found beside the list
    // or not at all: never in this process's own folder.
    const FileExistsTest absoluteOnly = [&exists](const QByteArray &path) {
        return path.startsWith('/') && exists(path);
    };
    const bool folderGone = m_currentFolder.isEmpty();
    taken.path = resolveListEntry(line, m_listPath, m_currentFolder, m_syntax,
                                  folderGone ? absoluteOnly : exists);
    if (folderGone && !taken.path.startsWith('/')) {
        taken.path = line.name;
        taken.error = tr("the folder it was given in no longer exists");
    } else if (namesOwnFiles(taken.path)) {
        taken.path = line.name;
        taken.error = tr("a file of the launch that handed the list over, which it could not "
                         "hand over by name");
    }
    return taken;
}

void ChecksumListImport::work() {
    // Address space kept back for the end of an import that memory cut
    // short: telling the window and taking what was read need some.
    void *reserve = std::malloc(ReserveBytes);
    const auto release = [&reserve] {
        std::free(reserve);
        reserve = nullptr;
    };
    // Read whole before any entry is handed on: a list that fails part-way
    // changes nothing. Memory running out is no such failure: what was read
    // by then is taken, and the window says the list was not read whole.
    QList<ChecksumEntry> lines;
    ChecksumListReport report;
    QString failure;
    try {
        failure = readChecksumListFile(
            m_listPath,
            [this, &lines](ChecksumEntry &&line) {
                if (!m_stop.load(std::memory_order_relaxed))
                    lines.append(std::move(line));
            },
            report);
    } catch (const std::bad_alloc &) {
        release();
        m_outOfMemory.store(true, std::memory_order_relaxed);
    }
    QList<LengthKind> lengthKinds;
    if (failure.isEmpty()) {
        try {
            // Names of the same folders are answered from one reading of each
            // folder, not with a stat(2) or two per line.
            ExistingFileCache existing(16 * lines.size() + 4096);
            const FileExistsTest exists = [&existing](const QByteArray &path) {
                return existing(path);
            };
            // The kind of lines whose length says several, from their files.
            lengthKinds = settleKindsByDigests(
                lines, m_listPath,
                [&](const ChecksumEntry &line) {
                    return resolveListEntry(line, m_listPath, m_currentFolder, m_syntax, exists);
                },
                m_stop);
            QList<Line> piece;
            piece.reserve(std::min(lines.size(), PieceLines));
            const auto handOn = [this, &piece] {
                {
                    const QMutexLocker lock(&m_mutex);
                    m_ready.push_back(std::move(piece));
                    wake();
                }
                piece = QList<Line>();
                piece.reserve(PieceLines);
            };
            for (qsizetype i = 0; i < lines.size() && !m_stop.load(std::memory_order_relaxed);
                 ++i) {
                const ChecksumEntry &line = lines.at(i);
                if (m_launch)
                    piece.append(launchLine(line, exists));
                else
                    piece.append(
                        Line{resolveListEntry(line, m_listPath, m_currentFolder, m_syntax, exists),
                             line.digest, line.kind});
                if (piece.size() == PieceLines)
                    handOn();
            }
            if (!piece.isEmpty())
                handOn();
        } catch (const std::bad_alloc &) {
            release();
            m_outOfMemory.store(true, std::memory_order_relaxed);
        }
    }
    release();
    {
        const QMutexLocker lock(&m_mutex);
        m_failure = failure;
        m_report = report;
        m_report.outOfMemory = m_outOfMemory.load(std::memory_order_relaxed);
        m_report.lengthKinds = lengthKinds;
        m_done = true;
        wake();
    }
}

void ChecksumListImport::wake() {
    // One call on its way at a time; deliver() keeps itself going while
    // there is more.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ChecksumListImport::deliver, Qt::QueuedConnection);
}

void ChecksumListImport::deliver() {
    QList<Line> next;
    bool last = false;
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_ready.empty()) {
            next = std::move(m_ready.front());
            m_ready.pop_front();
        } else if (m_done) {
            last = true;
            m_done = false; // told once
        }
        if (m_ready.empty() && !m_done)
            m_scheduled = false;
    }
    if (last) {
        // The window may have run out after the reading ended.
        ChecksumListReport report = m_report;
        report.outOfMemory = report.outOfMemory || m_outOfMemory.load(std::memory_order_relaxed);
        emit finished(m_failure, report);
        return;
    }
    if (!next.isEmpty())
        emit piece(next);
    // One piece per turn of the event loop: what came meanwhile (a paint, a
    // key) is handled before the next.
    const QMutexLocker lock(&m_mutex);
    if (m_scheduled)
        QTimer::singleShot(0, this, &ChecksumListImport::deliver);
}

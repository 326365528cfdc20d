#include "session/session.h"

#include "lists/listimport.h"
#include "model/filelistmodel.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <utility>

namespace {

// What a view of the list keeps for each row when it lays them out, in one
// block that may be copied once while it grows, with room to spare for the
// runs that follow (their threads' stacks, the lanes' buffers).
constexpr std::size_t ViewBytesPerRow = 64;
constexpr std::size_t ViewBytesSpare = 160 * 1024 * 1024;

// Whether a view could still lay out this many rows. Asking costs only
// address space, never touched, and is given back at once.
bool haveRoomForRows(qsizetype rows) {
    void *probe = std::malloc(2 * std::size_t(rows) * ViewBytesPerRow + ViewBytesSpare);
    std::free(probe);
    return probe != nullptr;
}

// What an import and the queue after it freed (the list's lines, the
// summaries' sets, the runs' results) is handed back to the system: the
// heap keeps freed pages between live blocks otherwise, a few hundred bytes
// for each line of a big list.
void giveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

Session::Session(PathSyntax syntax, QObject *parent)
    : QObject(parent), m_syntax(syntax), m_files(new FileListModel(syntax, this)),
      m_queue(new WindowQueue(m_files, this)) {
    // Before anyone else hears of the result: the entry shows it in full.
    connect(m_queue, &WindowQueue::runFinished, this,
            [this](const QByteArray &path, const FileHashResult &, qint64,
                   const QModelIndex &entry) { resultRecorded(path, entry); });
    connect(m_queue, &WindowQueue::runSettled, this,
            [this](const QByteArray &path, const FileHashResult &) { resultSettled(path); });
    connect(m_queue, &WindowQueue::busyChanged, this, [this](bool busy) {
        if (!busy && !importing() && std::exchange(m_giveBackDue, false))
            giveBackFreedMemory();
    });
}

Session::~Session() {
    // The import's thread stops and is waited for before the list goes.
    delete m_import;
    m_import = nullptr;
    m_queue->stop();
}

void Session::importChecksumList(const QByteArray &listPath, const QByteArray &currentFolder) {
    // One list after the other, each whole, in the order they were asked for.
    m_imports.push_back({listPath, currentFolder, {}});
    if (m_import == nullptr)
        startNextImport();
}

void Session::importChecksumList(const QByteArray &listPath, const LaunchPlace &launch) {
    m_imports.push_back({listPath, launch.currentFolder, {}, launch});
    if (m_import == nullptr)
        startNextImport();
}

void Session::whenImported(std::function<void()> step) {
    if (!importing()) {
        step();
        return;
    }
    m_imports.push_back({{}, {}, std::move(step)});
}

void Session::stopImports() {
    if (!importing())
        return;
    // Its thread stops and is waited for; no piece comes after.
    delete m_import;
    m_import = nullptr;
    m_queue->stopPrefetch();
    m_imports.clear();
    m_importTaken = false;
    m_importLast = QByteArray();
    m_importQueued = QList<QByteArray>();
    m_importOrders = QList<std::uint64_t>();
    m_importLines = QList<ListLineCheck>();
    m_importEntries = std::vector<bool>();
    m_importMulti = QSet<QByteArray>();
    m_importSettled.clear();
    emit importsFinished();
}

bool Session::importing() const {
    return m_import != nullptr || !m_imports.empty();
}

void Session::startNextImport() {
    // A list asked for while the end of the last one was shown may have
    // started already.
    if (m_import != nullptr)
        return;
    while (!m_imports.empty() && m_imports.front().step) {
        const std::function<void()> step = std::move(m_imports.front().step);
        m_imports.pop_front();
        step();
    }
    if (m_imports.empty()) {
        emit importsFinished();
        return;
    }
    const ImportStep next = std::move(m_imports.front());
    m_imports.pop_front();
    m_importTaken = false;
    m_prefetchedAt = 0;
    m_importLast = QByteArray();
    m_importQueued = QList<QByteArray>();
    m_importOrders = QList<std::uint64_t>();
    m_importLines = QList<ListLineCheck>();
    m_importEntries = std::vector<bool>();
    m_importMulti = QSet<QByteArray>();
    m_importSettled.clear();
    // Read and resolved on a thread of its own; the entries come in pieces.
    m_import = next.launch
                   ? new ChecksumListImport(next.listPath, *next.launch, m_syntax, this)
                   : new ChecksumListImport(next.listPath, next.currentFolder, m_syntax, this);
    connect(m_import, &ChecksumListImport::piece, this,
            [this](const QList<ChecksumListImport::Line> &lines) {
                // A view lays out all the list's rows in one block when it
                // paints, and cannot fail: a piece it would have no room for
                // ends the import here, as a failed allocation does.
                if (!haveRoomForRows(m_files->count() + lines.size())) {
                    m_import->stopOutOfMemory();
                    return;
                }
                try {
                    // One insertion into the view per piece, not one per line,
                    // and one change for the entries listed already.
                    m_files->beginBatch();
                    m_files->beginChanges();
                    const auto end = qScopeGuard([this] {
                        m_files->endBatch();
                        m_files->endChanges();
                    });
                    for (const ChecksumListImport::Line &line : lines) {
                        if (!line.error.isEmpty()) {
                            // Recorded as a run's failure would be; it never runs.
                            const QString result = u"error: "_s + line.error;
                            m_files->UpdateFileEntry(line.path, result,
                                                     QString::fromLatin1(line.digest), line.kind);
                            m_importQueued.append(line.path);
                            const FileEntry *updated = m_files->lastUpdated();
                            m_importOrders.append(updated != nullptr ? updated->order() : 0);
                            m_importSettled.append({line.path, result});
                            continue;
                        }
                        // One look-up a line: the entry found is updated.
                        const FileEntry *entry = m_files->findEntry(line.path);
                        noteLine(line.path, line.digest, line.kind, entry);
                        m_files->UpdateFileEntry(entry, line.path, QString(),
                                                 QString::fromLatin1(line.digest), line.kind);
                        const FileEntry *updated = m_files->lastUpdated();
                        if (updated != nullptr) {
                            const std::size_t order = updated->order();
                            if (order >= m_importEntries.size())
                                m_importEntries.resize(
                                    std::max(order + 1, 2 * m_importEntries.size()));
                            m_importEntries[order] = true;
                        }
                        m_importQueued.append(line.path);
                        m_importOrders.append(updated != nullptr ? updated->order() : 0);
                        m_importTaken = true;
                        m_importLast = line.path;
                    }
                } catch (const std::bad_alloc &) {
                    m_import->stopOutOfMemory();
                }
                // Hashed from the first piece on; the results wait for the
                // runs, which start once the list is in, on its last file.
                // Each look costs a walk over the pending entries, so the
                // pieces are handed on in doubling stretches; a list of one
                // piece (a short one, or the last piece) is hashed as ever.
                if (m_importTaken && lines.size() == ChecksumListImport::PieceLines &&
                    m_importQueued.size() >= 2 * m_prefetchedAt) {
                    m_prefetchedAt = m_importQueued.size();
                    m_queue->prefetch();
                }
            });
    connect(m_import, &ChecksumListImport::finished, this,
            [this](const QString &failure, const ChecksumListReport &report) {
                finishImport(failure, report);
            });
}

void Session::finishImport(const QString &failure, const ChecksumListReport &report) {
    const QByteArray listPath = m_import->listPath();
    m_import->deleteLater();
    m_import = nullptr;
    const QList<QByteArray> queued = std::exchange(m_importQueued, {});
    const QList<std::uint64_t> orders = std::exchange(m_importOrders, {});
    m_giveBackDue = true;
    const QList<ListLineCheck> lines = std::exchange(m_importLines, {});
    m_importEntries = std::vector<bool>();
    m_importMulti = QSet<QByteArray>();
    // The next list goes on once this one's end has been shown.
    const auto next = qScopeGuard([this] { startNextImport(); });
    if (!failure.isEmpty()) {
        m_queue->stopPrefetch();
        emit importFailed(failure);
        return;
    }
    m_lastReport = report;
    QStringList uncheckedKinds;
    for (const QByteArray &kind : std::as_const(report.uncheckedKinds))
        uncheckedKinds.append(QString::fromLatin1(kind));
    emit listImported(listPath, queued, report.notUnderstood, uncheckedKinds, report.nameTooLong,
                      report.afterNul, report.outOfMemory, report.lengthKinds, lines, orders);
    for (const auto &[path, result] : std::exchange(m_importSettled, {}))
        emit lineSettled(path, result);
    // Read only now: a run may have ended while the list was read.
    if (!m_importTaken || m_queue->busy()) {
        m_queue->stopPrefetch();
        return;
    }
    // A last line without a name made no entry; a run on it would fail at
    // once and hand over to the queue, so the queue starts right away.
    if (m_importLast.isEmpty())
        m_queue->startNextPending();
    else
        m_queue->startRun(m_importLast);
}

namespace {

bool sameDigest(const QByteArray &a, const QByteArray &b) {
    return QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool Session::importNamed(const FileEntry &entry) const {
    const std::size_t order = entry.order();
    return order < m_importEntries.size() && m_importEntries[order];
}

void Session::noteLine(const QByteArray &path, const QByteArray &digest, DigestKind kind,
                       const FileEntry *entry) {
    const QByteArray key = pathKey(path, m_syntax);
    bool byDigest = false;
    // Another line, of this list or an earlier one, still waits for this
    // file's result.
    if (entry != nullptr && entry->status() == StatusPending && entry->hasReference()) {
        const QByteArray reference = entry->reference().toLatin1();
        if (entry->kind() == kind && !sameDigest(reference, digest) &&
            !m_failingDigests.contains(key))
            m_failingDigests.insert(key, {kind, reference});
        if (entry->kind() != kind)
            waitForOtherKind(key, entry->kind(), reference, kind, digest);
        // That line is judged on its own digest from now on, as this one.
        if (!importNamed(*entry))
            emit referenceReplaced(path, reference, entry->kind(), entry->order());
        else if (!m_importMulti.contains(key))
            m_importLines.append(ListLineCheck{path, reference, entry->kind(), entry->order()});
        m_importMulti.insert(key);
        byDigest = true;
    } else if (m_lineFailed.contains(key) && entry != nullptr && entry->kind() == kind &&
               entry->status() == StatusNoMatch && entry->hasReference()) {
        // An earlier list's line failed it: a later one's match does not hide that.
        const QByteArray reference = entry->reference().toLatin1();
        if (!sameDigest(reference, digest))
            m_failingDigests.insert(key, {kind, reference});
        byDigest = true;
    } else if (m_lineFailed.contains(key) && entry != nullptr && entry->kind() != kind &&
               entry->status() == StatusNoMatch && entry->hasReference()) {
        // The same in another kind: the run in this one cannot show that.
        m_kindFailures.insert(key, {entry->kind(), entry->digestText(), entry->reference()});
    }
    if (byDigest)
        m_importLines.append(ListLineCheck{path, digest, kind, entry->order()});
}

void Session::resultRecorded(const QByteArray &path, const QModelIndex &recorded) {
    // The entry recorded is at hand; one queued again by a later line
    // meanwhile did not take the result, and its lines wait for the next.
    const FileEntry *entry = recorded.isValid() ? &m_files->entry(recorded.row()) : nullptr;
    if (entry == nullptr || entry->status() == StatusPending)
        return;
    // Nothing to keep for a file that no line failed and that does not fail
    // its own: what a queue of good files costs here.
    const bool failed = entry->status() == StatusNoMatch && entry->hasReference();
    if (!failed && m_failingDigests.isEmpty() && m_lineFailed.isEmpty())
        return;
    const QByteArray key = pathKey(path, m_syntax);
    const auto failing = m_failingDigests.constFind(key);
    if (failing != m_failingDigests.cend()) {
        const LineDigest other = *failing;
        m_failingDigests.erase(failing);
        // Matches the last line, fails an earlier one: shown against that one.
        if (entry->status() == StatusMatch && entry->kind() == other.kind)
            m_files->UpdateFileEntry(path, entry->digestText(), QString::fromLatin1(other.digest),
                                     other.kind);
        entry = m_files->findEntry(path);
    }
    // Only failures are kept: a list's line that fails the file is not
    // hidden by a later list that passes it.
    if (entry != nullptr && entry->status() == StatusNoMatch && entry->hasReference())
        m_lineFailed.insert(key);
    else if (!m_lineFailed.isEmpty())
        m_lineFailed.remove(key);
}

void Session::waitForOtherKind(const QByteArray &key, DigestKind waiting,
                               const QByteArray &reference, DigestKind next,
                               const QByteArray &nextDigest) {
    QList<LineDigest> &kinds = m_otherKinds[key];
    // The entry is run in next now; a kind waits once, with its first digest.
    for (auto it = kinds.begin(); it != kinds.end(); ++it) {
        if (it->kind != next)
            continue;
        // A line of next's kind was met before: its digest, when it differs,
        // is the one a match must not hide.
        if (!sameDigest(it->digest, nextDigest) && !m_failingDigests.contains(key))
            m_failingDigests.insert(key, *it);
        kinds.erase(it);
        break;
    }
    const bool known =
        std::any_of(kinds.cbegin(), kinds.cend(),
                    [waiting](const LineDigest &other) { return other.kind == waiting; });
    if (!known)
        kinds.append({waiting, reference});
}

void Session::resultSettled(const QByteArray &path) {
    // No line of another kind waits and none failed: a queue of good files.
    if (m_otherKinds.isEmpty() && m_kindFailures.isEmpty())
        return;
    const QByteArray key = pathKey(path, m_syntax);
    const auto others = m_otherKinds.find(key);
    const auto shown = m_kindFailures.constFind(key);
    if (others == m_otherKinds.end() && shown == m_kindFailures.cend())
        return;
    const FileEntry *entry = m_files->findEntry(path);
    const int status = entry != nullptr ? entry->status() : StatusError;
    // Not hashed (unreadable, canceled, removed): every waiting line has
    // been counted with this result already.
    if (status != StatusMatch && status != StatusNoMatch) {
        if (others != m_otherKinds.end())
            m_otherKinds.erase(others);
        m_kindFailures.remove(key);
        return;
    }
    if (status == StatusNoMatch && !m_kindFailures.contains(key))
        m_kindFailures.insert(key, {entry->kind(), entry->digestText(), entry->reference()});
    if (others != m_otherKinds.end() && !others->isEmpty()) {
        const LineDigest next = others->takeFirst();
        if (others->isEmpty())
            m_otherKinds.erase(others);
        // Queued again: the queue runs it next, in the kind of those lines.
        m_files->UpdateFileEntry(path, QString(), QString::fromLatin1(next.digest), next.kind);
        return;
    }
    if (others != m_otherKinds.end())
        m_otherKinds.erase(others);
    const auto failure = m_kindFailures.constFind(key);
    if (failure == m_kindFailures.cend())
        return;
    const ShownFailure failed = *failure;
    m_kindFailures.erase(failure);
    // A line of another kind failed the file: the entry shows that one.
    if (status == StatusMatch) {
        m_files->UpdateFileEntry(path, failed.digest, failed.reference, failed.kind);
        m_lineFailed.insert(key);
    }
}

#include "model/queuestatus.h"

#include "base/filepath.h"
#include "base/pathsyntax.h"
#include "model/filelistmodel.h"
#include "model/status.h"

#include <QLocale>

#include <cmath>

namespace {

// Speed is measured over this much of the recent past: long enough to
// smooth a run of small files, short enough to follow a change of disk.
constexpr qint64 SpeedWindow = 3000;
// Less than this is too short to say anything.
constexpr qint64 ShortestSpan = 200;

QString count(qsizetype n, const char *one, const char *many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1StringView(n == 1 ? one : many);
}

QString dataSize(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

QString duration(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace

QString countsText(const FileListModel &files) {
    if (files.count() == 0)
        return QStringLiteral("No files");
    return count(files.statusCount(StatusPending), "pending", "pending") + QStringLiteral(", ") +
           count(files.statusCount(StatusMatch), "match", "match") + QStringLiteral(", ") +
           count(files.statusCount(StatusNoMatch), "no match", "no match") + QStringLiteral(", ") +
           count(files.statusCount(StatusError), "error", "errors");
}

QString progressText(const QueueProgress &progress) {
    QString text = QStringLiteral("file %1 of %2, ").arg(progress.file).arg(progress.files);
    if (progress.bytesTotal < 0) {
        text += dataSize(progress.bytesDone) + QStringLiteral(" done");
    } else {
        text += dataSize(progress.bytesDone) +
                (progress.totalEstimated ? QStringLiteral(" of about ") : QStringLiteral(" of ")) +
                dataSize(progress.bytesTotal);
    }
    if (progress.bytesPerSecond > 0)
        text += QStringLiteral(", ") + dataSize(std::llround(progress.bytesPerSecond)) +
                QStringLiteral("/s");
    if (progress.secondsLeft >= 0)
        text += QStringLiteral(", ") + duration(progress.secondsLeft) + QStringLiteral(" left");
    return text;
}

QString summaryText(const ListSummary &summary) {
    QString text = summary.name + QStringLiteral(": ") + count(summary.match, "match", "match") +
                   QStringLiteral(", ") + count(summary.noMatch, "no match", "no match") +
                   QStringLiteral(", ") + count(summary.errors, "error", "errors");
    if (summary.notUnderstood > 0)
        text += QStringLiteral("; ") +
                count(summary.notUnderstood, "line not understood", "lines not understood");
    // A list that was not checked whole is never reported as clean.
    if (summary.nameTooLong > 0)
        text += QStringLiteral("; ") +
                count(summary.nameTooLong, "line not checked", "lines not checked") +
                QStringLiteral(": name too long");
    if (summary.afterNul > 0)
        text += QStringLiteral("; ") +
                count(summary.afterNul, "line not checked", "lines not checked") +
                QStringLiteral(": after a NUL byte");
    return text;
}

QueueStatus::QueueStatus(const FileListModel *files, QObject *parent)
    : QObject(parent), m_files(files) {}

void QueueStatus::runStarted(const QByteArray &path, qint64 now) {
    if (!m_running) {
        m_running = true;
        m_done = 0;
        m_doneBytes = 0;
        m_samples.clear();
        m_samples.push_back({now, 0});
    }
    m_inRun = true;
    m_currentPath = path;
}

void QueueStatus::runFinished(const QByteArray &path, qint64 bytes) {
    if (m_running) {
        m_inRun = false;
        ++m_done;
        m_doneBytes += std::max<qint64>(bytes, 0);
    }
    if (!m_listOpen || !m_outstanding.remove(pathKey(path, m_files->pathSyntax())))
        return;
    // The result is recorded by now, so the entry holds its status.
    const FileEntry *entry = m_files->findEntry(path);
    const int status = entry != nullptr ? entry->status : StatusError;
    if (status == StatusMatch)
        ++m_summary.match;
    else if (status == StatusNoMatch)
        ++m_summary.noMatch;
    else
        ++m_summary.errors;
    if (m_outstanding.isEmpty())
        finishSummary();
}

void QueueStatus::listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                               qsizetype notUnderstood, qsizetype nameTooLong, qsizetype afterNul) {
    const PathSyntax syntax = m_files->pathSyntax();
    m_summary = ListSummary();
    m_summary.name = pathDisplayText(
        QByteArrayView(listPath).sliced(fileNameStart(QByteArrayView(listPath), syntax)));
    m_summary.notUnderstood = notUnderstood;
    m_summary.nameTooLong = nameTooLong;
    m_summary.afterNul = afterNul;
    m_outstanding.clear();
    m_outstanding.reserve(paths.size());
    for (const QByteArray &path : paths)
        m_outstanding.insert(pathKey(path, syntax));
    m_listOpen = true;
    m_summaryReady = false;
    emit summaryChanged();
    if (m_outstanding.isEmpty())
        finishSummary();
}

void QueueStatus::queueEnded() {
    m_running = false;
    m_inRun = false;
    m_currentPath.clear();
    m_samples.clear();
    if (m_listOpen)
        finishSummary();
}

void QueueStatus::finishSummary() {
    m_listOpen = false;
    m_outstanding.clear();
    m_outstanding.squeeze();
    m_summaryReady = true;
    emit summaryChanged();
}

QueueProgress QueueStatus::progress(qint64 currentBytes, qint64 currentSize, qint64 now) {
    QueueProgress p;
    if (!m_running)
        return p;
    currentBytes = m_inRun ? std::max<qint64>(currentBytes, 0) : 0;
    if (!m_inRun)
        currentSize = 0;

    // The pending entries are the rest of the queue; the file in progress
    // is among them while its entry waits for the result.
    qsizetype pending = m_files->statusCount(StatusPending);
    if (m_inRun) {
        const FileEntry *current = m_files->findEntry(m_currentPath);
        if (current != nullptr && current->status == StatusPending)
            --pending;
    }
    p.file = m_done + (m_inRun ? 1 : 0);
    p.files = p.file + pending;
    p.bytesDone = m_doneBytes + currentBytes;

    // Sizes not known yet are taken as the mean of the files done. Not the
    // size of the file in progress: that is, more often than not, the large
    // one that a look at the queue happens to find running.
    double mean = -1;
    if (m_done > 0)
        mean = static_cast<double>(m_doneBytes) / static_cast<double>(m_done);
    const bool currentUnknown = m_inRun && currentSize < 0;
    p.totalEstimated = pending > 0 || currentUnknown;
    if (!p.totalEstimated) {
        p.bytesTotal = m_doneBytes + currentSize;
    } else if (mean >= 0) {
        const double guessed = (static_cast<double>(pending) + (currentUnknown ? 1 : 0)) * mean;
        p.bytesTotal = m_doneBytes + (currentUnknown ? 0 : currentSize) + std::llround(guessed);
    }
    if (p.bytesTotal >= 0)
        p.bytesTotal = std::max(p.bytesTotal, p.bytesDone);

    while (m_samples.size() > 1 && now - m_samples[1].time >= SpeedWindow)
        m_samples.pop_front();
    const Sample &oldest = m_samples.front();
    if (now - oldest.time >= ShortestSpan) {
        p.bytesPerSecond = static_cast<double>(p.bytesDone - oldest.bytes) * 1000.0 /
                           static_cast<double>(now - oldest.time);
    }
    if (p.bytesPerSecond > 0 && p.bytesTotal >= 0) {
        p.secondsLeft = static_cast<qint64>(
            std::ceil(static_cast<double>(p.bytesTotal - p.bytesDone) / p.bytesPerSecond));
    }
    m_samples.push_back({now, p.bytesDone});
    return p;
}

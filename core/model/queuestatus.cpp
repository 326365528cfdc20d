/*
 * Keeps the tallies of a queue run and of the checksum lists being verified, and turns them into
 * status texts. The free functions format the values handed to them, while SpeedMeter and
 * QueueStatus hold state between calls. A run goes through runStarted, progress and runFinished
 * for each file, then queueEnded, which closes whatever lists are still open. listImported opens a
 * list whose lines wait, by entry order or by path key, until runFinished judges them. A list with
 * nothing left to wait for goes to finishList, which stores its summary, logs it and emits
 * summaryChanged.
 */
#include "model/queuestatus.h"

#include "base/filepath.h"
#include "base/logging.h"
#include "base/pathsyntax.h"
#include "base/textlocale.h"
#include "model/filelistmodel.h"
#include "model/status.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Speed is measured over this much of the recent past: long enough to
// smooth a run of small files, short enough to follow a change of disk.
constexpr qint64 SpeedWindow = 3000;
// Less than this is too short to say anything.
constexpr qint64 ShortestSpan = 200;

// The texts of the status bar are in this one context.
QString translated(const char *text, const char *disambiguation = nullptr) {
    // The context must equal the one given to the QT_TRANSLATE_NOOP3 marks below; a text looked up
    // in another context comes back untranslated.
    return QCoreApplication::translate("QueueStatus", text, disambiguation);
}

// A count and its word. English words stay the same for one and many, or
// add an "s"; each form is its own catalog entry, told apart by "one" and
// "many", so that other languages can change the word their own way.
struct CountWord {
    // The English text, which is also the key into the catalog; it is translated only when count()
    // uses it.
    const char *source;
    // The disambiguation, "one" or "many". Without it, "%1 match" for one and for many would be
    // the same catalog entry.
    const char *comment;
};
struct CountWords {
    CountWord one;
    CountWord many;
};

// Only exactly 1 takes the singular form, so 0 gives "0 errors" and 1 gives "1 error".
QString count(qsizetype n, const CountWords &words) {
    const CountWord &word = n == 1 ? words.one : words.many;
    return translated(word.source, word.comment).arg(n);
}

// Zeros are written out too: 3, 0 and 1 give "3 match, 0 no match, 1 error" in English.
QString matchCounts(qsizetype match, qsizetype noMatch, qsizetype errors) {
    return count(match, CountWords{QT_TRANSLATE_NOOP3("QueueStatus", "%1 match", "one"),
                                   QT_TRANSLATE_NOOP3("QueueStatus", "%1 match", "many")}) +
           QCoreApplication::translate("QueueStatus", ", ") +
           count(noMatch, CountWords{QT_TRANSLATE_NOOP3("QueueStatus", "%1 no match", "one"),
                                     QT_TRANSLATE_NOOP3("QueueStatus", "%1 no match", "many")}) +
           QCoreApplication::translate("QueueStatus", ", ") +
           count(errors, CountWords{QT_TRANSLATE_NOOP3("QueueStatus", "%1 error", "one"),
                                    QT_TRANSLATE_NOOP3("QueueStatus", "%1 errors", "many")});
}

QString dataSize(qint64 bytes) {
    // "1016.3 MiB": a size never has a thousands separator.
    QLocale locale = textLocale();
    // The option is set on a local copy of the locale, so numbers formatted elsewhere keep their
    // separators.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

// Shows at most two units and drops the rest without rounding: 150 gives "2 min 30 s", and 3725
// gives "1 h 2 min", its last 5 seconds left out.
QString duration(qint64 seconds) {
    if (seconds < 60)
        return QCoreApplication::translate("QueueStatus", "%1 s").arg(seconds);
    if (seconds < 3600)
        return QCoreApplication::translate("QueueStatus", "%1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60);
    return QCoreApplication::translate("QueueStatus", "%1 h %2 min")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60);
}

} // namespace

// The table holds untranslated texts, so each call translates anew and follows the translators
// installed at that moment. A kind that is not in the table gives an empty string.
QString kindCountText(int kind, qsizetype n) {
    struct KindWords {
        int kind;
        CountWords words;
    };
    static constexpr KindWords Words[] = {
        {KindPending,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 pending", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 pending", "many")}},
        {KindMatch,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 match", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 match", "many")}},
        {KindNoMatch,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 no match", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 no match", "many")}},
        {KindNotCompared,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 not compared", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 not compared", "many")}},
        {KindError,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 error", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 errors", "many")}},
        {KindCanceled,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 canceled", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 canceled", "many")}},
        {KindFailures,
         {QT_TRANSLATE_NOOP3("QueueStatus", "%1 failure", "one"),
          QT_TRANSLATE_NOOP3("QueueStatus", "%1 failures", "many")}},
    };
    for (const KindWords &entry : Words) {
        if (entry.kind == kind)
            return count(n, entry.words);
    }
    return {};
}

// An empty model gives an empty list, which countsText() relies on to say "No files". Otherwise
// pending, match, no match and error appear even at zero, in this fixed order.
QList<ShownCount> kindCounts(const FileListModel &files) {
    QList<ShownCount> counts;
    if (files.count() == 0)
        return counts;
    for (const int kind :
         {KindPending, KindMatch, KindNoMatch, KindNotCompared, KindError, KindCanceled}) {
        const int n = files.kindCount(kind);
        // Only hashing by hand and Cancel make these; a verified list never does.
        if ((kind == KindNotCompared || kind == KindCanceled) && n == 0)
            continue;
        counts.append(ShownCount{kind, n, kindCountText(kind, n)});
    }
    return counts;
}

QString countsText(const FileListModel &files) {
    const QList<ShownCount> counts = kindCounts(files);
    if (counts.isEmpty())
        return QCoreApplication::translate("QueueStatus", "No files");
    QString text;
    for (const ShownCount &c : counts) {
        if (!text.isEmpty())
            text += QCoreApplication::translate("QueueStatus", ", ");
        text += c.text;
    }
    return text;
}

// Negative values mean "unknown" here: a total below 0 leaves only the bytes done, and seconds
// below 0 leave out the time left. A speed of 0 is left out as well.
QString progressText(const QueueProgress &progress) {
    QString text = QCoreApplication::translate("QueueStatus", "file %1 of %2")
                       .arg(progress.file)
                       .arg(progress.files) +
                   QCoreApplication::translate("QueueStatus", ", ");
    if (progress.bytesTotal < 0) {
        text +=
            QCoreApplication::translate("QueueStatus", "%1 done").arg(dataSize(progress.bytesDone));
    } else {
        text +=
            (progress.totalEstimated ? QCoreApplication::translate("QueueStatus", "%1 of about %2")
                                     : QCoreApplication::translate("QueueStatus", "%1 of %2"))
                .arg(dataSize(progress.bytesDone), dataSize(progress.bytesTotal));
    }
    if (progress.bytesPerSecond > 0)
        text += QCoreApplication::translate("QueueStatus", ", ") +
                QCoreApplication::translate("QueueStatus", "%1/s")
                    .arg(dataSize(std::llround(progress.bytesPerSecond)));
    if (progress.secondsLeft >= 0)
        text += QCoreApplication::translate("QueueStatus", ", ") +
                QCoreApplication::translate("QueueStatus", "%1 left")
                    .arg(duration(progress.secondsLeft));
    return text;
}

// Tries to lose as little as possible: every clause end is tried from the right before any space
// is. "3 match, 1 error" becomes "3 match…" if that fits, and otherwise is cut at spaces, down to
// "3…". The bare ellipsis is the last resort and is returned without being measured.
QString abbreviatedText(const QString &text, int available,
                        const std::function<int(const QString &)> &width) {
    if (width(text) <= available)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    // Cut points, the latest first: ends of clauses, then spaces.
    for (const QRegularExpression &cut :
         {QRegularExpression(QStringLiteral("[,;] ")), QRegularExpression(QStringLiteral(" "))}) {
        qsizetype end = text.size();
        while (end > 0) {
            // The search starts at end - 1, so each round finds a cut strictly before the last one
            // and the loop ends. A cut at 0 would leave no text before the ellipsis, so it counts
            // as none.
            const qsizetype at = text.lastIndexOf(cut, end - 1);
            if (at <= 0)
                break;
            const QString shown = text.left(at) + ellipsis;
            if (width(shown) <= available)
                return shown;
            end = at;
        }
    }
    return ellipsis;
}

// Relies on summaryText() putting the same translated "; " before each of its remarks: what
// precedes the first one is the name with its counts.
QString summaryCore(const QString &summary) {
    const qsizetype at = summary.indexOf(QCoreApplication::translate("QueueStatus", "; "));
    return at < 0 ? summary : summary.left(at);
}

QString fileProgressText(const FileProgress &progress) {
    const qint64 total = std::max<qint64>(progress.bytesTotal, 0);
    // std::clamp needs its lower bound not above the upper one, so the total is raised to at least
    // 0 first. The bytes done then never exceed the total, and 999 of 1000 shows as 99 %.
    const qint64 done = std::clamp<qint64>(progress.bytesDone, 0, total);
    // Whole percents, rounded down: 100 % only once the file is read.
    const int percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
    return QCoreApplication::translate("QueueStatus", "%1 % \u2013 %2 of %3")
        .arg(textLocale().toString(percent), dataSize(done), dataSize(total));
}

QString fileSpeedText(const FileProgress &progress) {
    if (progress.bytesPerSecond <= 0)
        return {};
    QString text = QCoreApplication::translate("QueueStatus", "%1/s")
                       .arg(dataSize(std::llround(progress.bytesPerSecond)));
    if (progress.secondsLeft >= 0)
        text += QCoreApplication::translate("QueueStatus", ", ") +
                QCoreApplication::translate("QueueStatus", "%1 left")
                    .arg(duration(progress.secondsLeft));
    return text;
}

// The sample of 0 bytes is the baseline that the first speeds are measured from; it also forgets
// any earlier file.
void SpeedMeter::start(qint64 now) {
    m_samples.clear();
    m_samples.push_back({now, 0});
}

// Until a speed can be told, the result keeps speed 0 and -1 seconds left, which fileSpeedText()
// turns into an empty text.
FileProgress SpeedMeter::sample(qint64 bytesDone, qint64 bytesTotal, qint64 now) {
    FileProgress progress{bytesDone, bytesTotal, 0, -1};
    if (m_samples.empty())
        start(now);
    // Two calls at the same time, or a clock that went back, add no sample, so the times in the
    // queue strictly rise.
    if (now > m_samples.back().time)
        m_samples.push_back({now, bytesDone});
    // Drops the front only when the sample after it is already old enough, so the span still
    // covers the whole window. With samples at 0, 1000, 2000, 3000 and 4000 and now at 4000, the
    // one at 0 goes and 1000 becomes the baseline.
    while (m_samples.size() > 2 && now - m_samples[1].time >= SpeedWindow)
        m_samples.pop_front();
    const Sample &first = m_samples.front();
    const qint64 span = now - first.time;
    // This also keeps the divisions below from a zero span and a zero speed.
    if (span < ShortestSpan || bytesDone <= first.bytes)
        return progress;
    // Times are in milliseconds, hence the factor: 6,000,000 bytes over a span of 3000 are
    // 2,000,000 bytes per second.
    progress.bytesPerSecond = double(bytesDone - first.bytes) * 1000.0 / double(span);
    const qint64 left = std::max<qint64>(bytesTotal - bytesDone, 0);
    progress.secondsLeft = std::llround(double(left) / progress.bytesPerSecond);
    return progress;
}

// Name and counts go into one arg() call, which replaces both places in a single pass, so a "%2"
// within a file name is not taken for a placeholder.
QString summaryText(const ListSummary &summary) {
    // As md5sum -c fails such a list: an empty one is never a clean one.
    QString text =
        summary.nothingChecked
            ? QCoreApplication::translate("QueueStatus", "%1: no checksum lines found")
                  .arg(summary.name)
            : QCoreApplication::translate("QueueStatus", "%1: %2")
                  .arg(summary.name, matchCounts(summary.match, summary.noMatch, summary.errors));
    // Joined with a comma, not with the separator below, so that summaryCore() keeps the canceled
    // files among the counts.
    if (summary.canceled > 0)
        text += QCoreApplication::translate("QueueStatus", ", ") +
                kindCountText(KindCanceled, summary.canceled);
    const QString separator = QCoreApplication::translate("QueueStatus", "; ");
    if (summary.notUnderstood > 0) {
        text +=
            separator +
            count(summary.notUnderstood,
                  CountWords{QT_TRANSLATE_NOOP3("QueueStatus", "%1 line not understood", "one"),
                             QT_TRANSLATE_NOOP3("QueueStatus", "%1 lines not understood", "many")});
        const QStringList &kinds = summary.uncheckedKinds;
        // The last kind is joined with "and", those before it with commas: three kinds read "A, B
        // and C are not checked".
        if (kinds.size() == 1)
            text += QCoreApplication::translate("QueueStatus", " (%1 is not checked)")
                        .arg(kinds.first());
        else if (kinds.size() > 1)
            text += QCoreApplication::translate("QueueStatus", " (%1 and %2 are not checked)")
                        .arg(kinds.first(kinds.size() - 1)
                                 .join(QCoreApplication::translate("QueueStatus", ", ")),
                             kinds.last());
    }
    // A list that was not checked whole is never reported as clean.
    if (summary.nameTooLong > 0)
        text +=
            separator +
            count(summary.nameTooLong,
                  CountWords{QT_TRANSLATE_NOOP3("QueueStatus", "%1 line not checked: name too long",
                                                "one"),
                             QT_TRANSLATE_NOOP3("QueueStatus",
                                                "%1 lines not checked: name too long", "many")});
    if (summary.afterNul > 0)
        text +=
            separator +
            count(summary.afterNul,
                  CountWords{QT_TRANSLATE_NOOP3("QueueStatus",
                                                "%1 line not checked: after a NUL byte", "one"),
                             QT_TRANSLATE_NOOP3("QueueStatus",
                                                "%1 lines not checked: after a NUL byte", "many")});
    if (summary.outOfMemory)
        text +=
            separator + QCoreApplication::translate("QueueStatus", "not read whole: out of memory");
    for (const KindFound &kind : summary.kindsFound)
        text += separator + (kind.byDigests
                                 ? QCoreApplication::translate("QueueStatus", "%1 by its digests")
                                 : QCoreApplication::translate(
                                       "QueueStatus", "%1 by its digests' length, which no file "
                                                      "gave in another kind"))
                                .arg(kind.name);
    return text;
}

QueueStatus::QueueStatus(const FileListModel *files, QObject *parent)
    : QObject(parent), m_files(files) {
    // The signal comes before the rows go, while entriesRemoved() can still read their order and
    // path from the model.
    connect(files, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { entriesRemoved(first, last); });
}

// Only the first file of a queue run resets the totals and the speed samples. Later files just
// become the current one, until queueEnded() clears m_running.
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
    // The result is recorded by now, so the entry holds it.
    runFinished(path, bytes, m_open.empty() ? nullptr : m_files->findEntry(path));
}

// The entry may be null, if the path is no longer listed; lines waiting under the path then count
// as errors. Open lists are judged even when no queue run is on, though the progress totals stay
// as they are.
void QueueStatus::runFinished(const QByteArray &path, qint64 bytes, const FileEntry *entry) {
    if (m_running) {
        m_inRun = false;
        ++m_done;
        m_doneBytes += std::max<qint64>(bytes, 0);
    }
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (judge(*it, path, entry)) {
            finishList(*it);
            it = m_open.erase(it);
        } else {
            ++it;
        }
    }
}

// Judges the lines this result settles and returns whether the list has none left waiting. The
// caller must then finish the list and drop it.
bool QueueStatus::judge(OpenList &list, const QByteArray &path, const FileEntry *entry) {
    if (entry != nullptr && !list.byEntry.isEmpty())
        judgeLines(list, list.byEntry, entry->order(), entry);
    // Rare: lines whose entry went, or that named no entry.
    if (!list.byPath.isEmpty())
        judgeLines(list, list.byPath, pathKey(path, m_files->pathSyntax()), entry);
    return list.done();
}

// Sorts the orders and folds equal ones into pairs of order and count: 7, 3, 7 becomes (3, 1), (7,
// 2). The sorting is what lets find() search by halves.
void QueueStatus::CountsByOrder::assign(std::vector<std::uint64_t> orders) {
    std::sort(orders.begin(), orders.end());
    m_counts.clear();
    for (const std::uint64_t order : orders) {
        if (!m_counts.empty() && m_counts.back().first == order)
            ++m_counts.back().second;
        else
            m_counts.emplace_back(order, 1);
    }
    m_counts.shrink_to_fit();
    m_at = 0;
    m_left = m_counts.size();
}

// Returns a pointer to the count, which callers read and change in place, or nullptr if the order
// is unknown or its count has been used up.
qint32 *QueueStatus::CountsByOrder::find(std::uint64_t order) {
    if (m_left == 0)
        return nullptr;
    // The next result is mostly the next line's.
    std::size_t at = m_at;
    // Looks at up to four pairs from where the last hit was, and only then searches them all.
    // Results that come in list order thus rarely need the full search.
    const std::size_t near = std::min(m_at + 4, m_counts.size());
    while (at < near && m_counts[at].first != order)
        ++at;
    if (at == near) {
        const auto it = std::lower_bound(
            m_counts.begin(), m_counts.end(), order,
            [](const std::pair<std::uint64_t, qint32> &c, std::uint64_t o) { return c.first < o; });
        if (it == m_counts.end() || it->first != order)
            return nullptr;
        at = std::size_t(it - m_counts.begin());
    }
    m_at = at;
    return m_counts[at].second > 0 ? &m_counts[at].second : nullptr;
}

// The pair stays in place with a count of 0, so positions and sorting hold. Callers must come here
// even when they have counted down to 0 themselves, as m_left falls only here; call it once for
// each pair.
void QueueStatus::CountsByOrder::erase(qint32 *count) {
    *count = 0;
    --m_left;
}

// Serves both groups of lines: those keyed by entry order, and those keyed by path. Lines that are
// judged are counted in the summary and removed, so a later result for the same key cannot count
// them twice.
template <typename LinesOf>
void QueueStatus::judgeLines(OpenList &list, LinesOf &lines, const typename LinesOf::KeyType &key,
                             const FileEntry *entry) {
    const auto byStatus = lines.byStatus.find(key);
    const auto byDigest =
        lines.byDigest.isEmpty() ? lines.byDigest.end() : lines.byDigest.find(key);
    if (byStatus == lines.byStatus.end() && byDigest == lines.byDigest.end())
        return;
    // A null entry counts as an error, which makes failed true below; the branches that read the
    // entry's kind are therefore not reached without an entry.
    const int status = entry != nullptr ? entry->status() : StatusError;
    // Queued again meanwhile: its result is still to come.
    if (status == StatusPending)
        return;
    ListSummary &summary = list.summary;
    // Everything that is neither a match nor a no match, pending aside, is a failure;
    // countFailed() then tells canceled entries from errors.
    const bool failed = status != StatusMatch && status != StatusNoMatch;
    const auto countFailed = [&](qsizetype n) {
        if (entry != nullptr && FileListModel::kindOfEntry(*entry) == KindCanceled)
            summary.canceled += n;
        else
            summary.errors += n;
    };
    if (byStatus != lines.byStatus.end()) {
        // One count stands for all lines of the list that name this file: a file named twice adds
        // 2.
        const qint32 n = *byStatus;
        if (failed)
            countFailed(n);
        else
            (status == StatusMatch ? summary.match : summary.noMatch) += n;
        lines.byStatus.erase(byStatus);
    }
    // These lines carry a digest of their own and are compared with the one computed, whatever the
    // entry's status says of its own reference. After a failed run there is nothing to compare, so
    // all of them are counted, of any kind.
    if (byDigest != lines.byDigest.end()) {
        QList<ListLineCheck> &checks = *byDigest;
        const QByteArray digest = entry != nullptr ? entry->digestText().toLatin1() : QByteArray();
        for (auto line = checks.begin(); line != checks.end();) {
            if (failed) {
                countFailed(1);
            } else if (line->kind != entry->kind()) {
                // A line of another kind waits for a run in its own.
                ++line;
                continue;
            } else {
                // Digests are compared as text, regardless of case, so "AB12" and "ab12" are the
                // same.
                const bool same =
                    QByteArrayView(line->digest).compare(digest, Qt::CaseInsensitive) == 0;
                ++(same ? summary.match : summary.noMatch);
            }
            line = checks.erase(line);
        }
        if (checks.isEmpty())
            lines.byDigest.erase(byDigest);
    }
}

// Moves the waiting lines of removed entries from the entry's order to its path. If the path is
// listed again, its new entry has to be found by path, and the lines can still be judged.
void QueueStatus::entriesRemoved(int first, int last) {
    if (m_open.empty())
        return;
    const PathSyntax syntax = m_files->pathSyntax();
    for (int row = first; row <= last; ++row) {
        const FileEntry &entry = m_files->entry(row);
        for (OpenList &list : m_open) {
            auto &byEntry = list.byEntry;
            qint32 *const byStatus = byEntry.byStatus.find(entry.order());
            const auto byDigest = byEntry.byDigest.isEmpty()
                                      ? byEntry.byDigest.cend()
                                      : byEntry.byDigest.constFind(entry.order());
            if (byStatus == byEntry.byStatus.end() && byDigest == byEntry.byDigest.cend())
                continue;
            const QByteArray key = pathKey(entry.path(), syntax);
            if (byStatus != byEntry.byStatus.end()) {
                // Added rather than assigned, because lines for the same path may be waiting there
                // already.
                list.byPath.byStatus[key] += *byStatus;
                byEntry.byStatus.erase(byStatus);
            }
            if (byDigest != byEntry.byDigest.cend()) {
                list.byPath.byDigest[key] += *byDigest;
                byEntry.byDigest.erase(byDigest);
            }
        }
    }
}

// Opens the summary of one imported list. Each line is filed either under its digest or under its
// entry's status, then those whose result is already known are judged at once. Only a list that
// still waits for results is kept in m_open.
void QueueStatus::listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                               qsizetype notUnderstood, const QStringList &uncheckedKinds,
                               qsizetype nameTooLong, qsizetype afterNul, bool outOfMemory,
                               const QList<KindFound> &kindsFound,
                               const QList<ListLineCheck> &lines,
                               const QList<std::uint64_t> &orders) {
    const PathSyntax syntax = m_files->pathSyntax();
    OpenList list;
    ListSummary &summary = list.summary;
    summary.name = pathDisplayText(
        QByteArrayView(listPath).sliced(fileNameStart(QByteArrayView(listPath), syntax)));
    summary.notUnderstood = notUnderstood;
    summary.uncheckedKinds = uncheckedKinds;
    summary.nameTooLong = nameTooLong;
    summary.afterNul = afterNul;
    summary.outOfMemory = outOfMemory;
    summary.kindsFound = kindsFound;
    // A list cut short by lack of memory may have had lines, so it is not said to have none.
    summary.nothingChecked = paths.isEmpty() && !outOfMemory;
    // An order of 0 stands for "no entry" throughout; such lines are filed by path.
    const auto orderOf = [this](const QByteArray &path) -> std::uint64_t {
        const FileEntry *entry = m_files->findEntry(path);
        return entry != nullptr ? entry->order() : 0;
    };
    // Each line's entry as the import found it, else looked up now.
    QList<std::uint64_t> found = orders;
    // The orders are used only if there is one for each path, since the two lists are read by the
    // same index below.
    if (found.size() != paths.size()) {
        found.clear();
        found.reserve(paths.size());
        for (const QByteArray &path : paths)
            found.append(orderOf(path));
    }
    for (const ListLineCheck &line : lines) {
        const std::uint64_t order = line.order != 0 ? line.order : orderOf(line.path);
        if (order != 0) {
            QList<ListLineCheck> &checks = list.byEntry.byDigest[order];
            checks.append(line);
            checks.last().order = order;
        } else
            list.byPath.byDigest[pathKey(line.path, syntax)].append(line);
    }
    // The lines judged on their digests are among paths: the rest take
    // their entry's status.
    QHash<std::uint64_t, qsizetype> coveredEntries;
    // Counts, for each file, the lines already filed by digest, so that the loop below skips as
    // many of its paths. If a file is named three times and one line has a digest, one is skipped
    // and two go by status: three lines in all, none counted twice.
    for (auto it = list.byEntry.byDigest.cbegin(); it != list.byEntry.byDigest.cend(); ++it)
        coveredEntries.insert(it.key(), it.value().size());
    QHash<QByteArray, qsizetype> coveredPaths;
    for (auto it = list.byPath.byDigest.cbegin(); it != list.byPath.byDigest.cend(); ++it)
        coveredPaths.insert(it.key(), it.value().size());
    std::vector<std::uint64_t> byStatus;
    byStatus.reserve(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const std::uint64_t order = found[i]; order != 0) {
            if (!coveredEntries.isEmpty()) {
                if (const auto c = coveredEntries.find(order);
                    c != coveredEntries.end() && *c > 0) {
                    --*c;
                    continue;
                }
            }
            byStatus.push_back(order);
            continue;
        }
        const QByteArray key = pathKey(paths[i], syntax);
        if (const auto c = coveredPaths.find(key); c != coveredPaths.end() && *c > 0)
            --*c;
        else
            ++list.byPath.byStatus[key];
    }
    list.byEntry.byStatus.assign(std::move(byStatus));
    // Only the newest list may set the summary shown; older ones still finish, but leave it alone.
    for (OpenList &open : m_open)
        open.last = false;
    list.last = true;
    // Shown at once with its counts at zero and marked not ready; finishList() replaces it with
    // the final one.
    m_summary = summary;
    m_summaryReady = false;
    emit summaryChanged();
    // Runs of the queue that was running go on while a list comes in: a file
    // of it may have its result already, and no other will come for it.
    // The model tells which entries are no longer pending, without a look-up
    // by path for the rest.
    const std::vector<std::uint64_t> settled =
        m_files->notPending(std::span(found.constData(), found.size()));
    if (!settled.empty()) {
        // Each settled order is taken once, at the first path that has it, because judging covers
        // all lines of that entry. The walk stops as soon as none is left.
        QSet<std::uint64_t> left(settled.cbegin(), settled.cend());
        for (qsizetype i = 0; i < paths.size() && !left.isEmpty(); ++i) {
            const std::uint64_t order = found[i];
            if (order == 0 || !left.remove(order))
                continue;
            const FileEntry *entry = m_files->findEntry(paths[i]);
            // A different order means that the path was removed and listed anew; the result under
            // the path belongs to the new entry.
            if (entry == nullptr || entry->order() != order) {
                // Its entry went while the list came in: its lines are the
                // path's now.
                const QByteArray key = pathKey(paths[i], syntax);
                if (qint32 *const n = list.byEntry.byStatus.find(order);
                    n != list.byEntry.byStatus.end()) {
                    list.byPath.byStatus[key] += *n;
                    list.byEntry.byStatus.erase(n);
                }
                if (const auto checks = list.byEntry.byDigest.constFind(order);
                    checks != list.byEntry.byDigest.cend()) {
                    list.byPath.byDigest[key] += *checks;
                    list.byEntry.byDigest.erase(checks);
                }
            }
            if (entry != nullptr && entry->status() != StatusPending)
                judge(list, paths[i], entry);
        }
    }
    if (!list.byPath.isEmpty()) {
        // Lines that named no entry when taken: a path listed since may
        // hold a result.
        QList<QByteArray> keys = list.byPath.byStatus.keys();
        keys += list.byPath.byDigest.keys();
        for (const QByteArray &key : std::as_const(keys)) {
            const FileEntry *entry = m_files->findEntry(key);
            if (entry != nullptr && entry->status() != StatusPending)
                judgeLines(list, list.byPath, key, entry);
        }
    }
    if (list.done()) {
        finishList(list);
        return;
    }
    // Added at the back, so m_open runs from the oldest list to the newest; referenceReplaced()
    // and queueEnded() depend on that.
    m_open.push_back(std::move(list));
}

// Turns one line from judging by status into judging by its own digest, for a file whose entry now
// has another reference. The number of lines waiting stays the same, and only one list changes. An
// order of 0 is looked up from the path.
void QueueStatus::referenceReplaced(const QByteArray &path, const QByteArray &digest,
                                    DigestKind kind, std::uint64_t order) {
    if (order == 0) {
        const FileEntry *entry = m_files->findEntry(path);
        order = entry != nullptr ? entry->order() : 0;
    }
    QByteArray key;
    // The newest list that judges the file by its entry's status.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (order != 0) {
            auto &lines = it->byEntry;
            if (const auto count = lines.byStatus.find(order); count != lines.byStatus.end()) {
                // Only one line moves. If the file is named twice in the list, the other goes on
                // taking the entry's status.
                if (--*count == 0)
                    lines.byStatus.erase(count);
                lines.byDigest[order].append(ListLineCheck{path, digest, kind, order});
                return;
            }
        }
        if (it->byPath.byStatus.isEmpty())
            continue;
        // The key is made only when some list has lines waiting by path, and then reused for the
        // older lists.
        if (key.isEmpty())
            key = pathKey(path, m_files->pathSyntax());
        Lines<QByteArray> &lines = it->byPath;
        if (const auto count = lines.byStatus.find(key); count != lines.byStatus.end()) {
            if (--*count == 0)
                lines.byStatus.erase(count);
            lines.byDigest[key].append(ListLineCheck{path, digest, kind});
            return;
        }
    }
}

void QueueStatus::queueEnded() {
    m_running = false;
    m_inRun = false;
    m_currentPath.clear();
    m_samples.clear();
    // What was left unrun (entries removed) is left out.
    while (!m_open.empty()) {
        // The list is finished before it is popped, as finishList() works on a reference to it.
        // Going from the front finishes the lists in the order they came in.
        finishList(m_open.front());
        m_open.pop_front();
    }
}

// Stores the summary but does not remove the list from m_open; that is left to the caller.
void QueueStatus::finishList(OpenList &list) {
    const ListSummary &summary = list.summary;
    if (list.last) {
        m_summary = summary;
        m_summaryReady = true;
    }
    // Holds at most SummariesKept summaries; the oldest goes first.
    m_finished.push_back(summary);
    if (qsizetype(m_finished.size()) > SummariesKept)
        m_finished.pop_front();
    // Always in English, whatever the window's language: scripts read it.
    qCInfo(lcLists, "verified %s: %lld match, %lld no match, %lld errors, %lld not understood",
           qUtf8Printable(summary.name), static_cast<long long>(summary.match),
           static_cast<long long>(summary.noMatch), static_cast<long long>(summary.errors),
           static_cast<long long>(summary.notUnderstood));
    // Emitted for older lists as well, since summaries() has changed even when m_summary has not.
    emit summaryChanged();
}

QStringList QueueStatus::summaries() const {
    QStringList texts;
    for (const ListSummary &summary : m_finished)
        texts.append(summaryText(summary));
    return texts;
}

// Call it repeatedly during a run: each call adds a speed sample, so it is not a plain getter.
// With no run on, it returns the defaults.
QueueProgress QueueStatus::progress(qint64 currentBytes, qint64 currentSize, qint64 now) {
    QueueProgress p;
    if (!m_running)
        return p;
    // Between two files, the caller's numbers may still be those of the file just finished, whose
    // bytes are in m_doneBytes already; they are set to 0 so as not to count twice.
    currentBytes = m_inRun ? std::max<qint64>(currentBytes, 0) : 0;
    if (!m_inRun)
        currentSize = 0;

    // The pending entries are the rest of the queue; the file in progress
    // is among them while its entry waits for the result.
    qsizetype pending = m_files->statusCount(StatusPending);
    // With 3 files done, one running and 6 entries pending, the running one among them, 5 remain:
    // the text reads "file 4 of 9".
    if (m_inRun) {
        const FileEntry *current = m_files->findEntry(m_currentPath);
        if (current != nullptr && current->status() == StatusPending)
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
    // The total is exact only when nothing is pending and the current size is known.
    p.totalEstimated = pending > 0 || currentUnknown;
    if (!p.totalEstimated) {
        p.bytesTotal = m_doneBytes + currentSize;
    } else if (mean >= 0) {
        // With 10 files of 100 MiB in all done, the mean is 10 MiB. A current file of 30 MiB and 5
        // pending ones then give 100 + 30 + 50 = 180 MiB; were the current size unknown, it would
        // be 100 + 60 = 160 MiB. Before any file is done there is no mean, and the total keeps its
        // default.
        const double guessed = (static_cast<double>(pending) + (currentUnknown ? 1 : 0)) * mean;
        p.bytesTotal = m_doneBytes + (currentUnknown ? 0 : currentSize) + std::llround(guessed);
    }
    // A guess can fall below what is already read; raising it keeps the bytes left, and so the
    // time left, from being negative.
    if (p.bytesTotal >= 0)
        p.bytesTotal = std::max(p.bytesTotal, p.bytesDone);

    while (m_samples.size() > 1 && now - m_samples[1].time >= SpeedWindow)
        m_samples.pop_front();
    // There is a sample to read here: runStarted() adds one when m_running becomes true, the loop
    // above keeps at least one, and queueEnded() clears both together.
    const Sample &oldest = m_samples.front();
    if (now - oldest.time >= ShortestSpan) {
        p.bytesPerSecond = static_cast<double>(p.bytesDone - oldest.bytes) * 1000.0 /
                           static_cast<double>(now - oldest.time);
    }
    if (p.bytesPerSecond > 0 && p.bytesTotal >= 0) {
        // Rounded up, so 0 seconds are shown only when no bytes are left.
        p.secondsLeft = static_cast<qint64>(
            std::ceil(static_cast<double>(p.bytesTotal - p.bytesDone) / p.bytesPerSecond));
    }
    // Added after the speed is worked out, so that this call is measured against earlier ones.
    m_samples.push_back({now, p.bytesDone});
    return p;
}

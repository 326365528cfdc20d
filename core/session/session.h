// What one window works on: the list of files, the runs that hash them and
// the checksum lists being imported into it. The session is the one writer
// of the list: runs' results and imported lines reach it as values and it
// records them; the windows wire their widgets to its signals and present
// what it reports.
#pragma once

#include "base/pathsyntax.h"
#include "lists/checksumlist.h"
#include "lists/listimport.h"
#include "model/queuestatus.h"
#include "session/windowqueue.h"

#include <QHash>
#include <QModelIndex>
#include <QSet>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ChecksumListImport;
class FileEntry;
class FileListModel;

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(PathSyntax syntax = hostPathSyntax(), QObject *parent = nullptr);
    // Stops the imports and the runs, and waits for their threads.
    ~Session() override;

    FileListModel *files() const { return m_files; }
    // The runs: what runs next, the results, the busy flag.
    WindowQueue *queue() const { return m_queue; }

    // Queues every file that the checksum list at listPath names, with its
    // expected digest, and starts the runs. Relative names are read against
    // currentFolder (empty: this process's). The list is read off the main
    // thread and its entries come in pieces; lists asked for meanwhile
    // follow it in order. listImported or importFailed tells its end.
    void importChecksumList(const QByteArray &listPath, const QByteArray &currentFolder = {});
    // The same for a list that a later launch handed over: its names mean
    // what they mean to that launch.
    void importChecksumList(const QByteArray &listPath, const LaunchPlace &launch);
    // A list is being imported or waits for its turn.
    bool importing() const;
    // Runs step once the lists asked for so far are imported (at once when
    // none is), so that what a drop holds keeps its order in the list.
    void whenImported(std::function<void()> step);
    // Drops the list being imported, the lists waiting and the steps after
    // them. Entries already in the list stay; no end is told for them.
    void stopImports();
    // What the last list that could be read held.
    const ChecksumListReport &lastListReport() const { return m_lastReport; }

signals:
    // A list could not be read: message says why. The next list starts once
    // every receiver has returned (a receiver may show a modal box).
    void importFailed(const QString &message);
    // A checksum list was imported: the paths it queued, in list order, how
    // many of its lines were not understood with the kinds of digests not
    // hashed here that they named, and how many lines that name files were
    // not checked (name too long, after a NUL byte); outOfMemory when memory
    // ran out before the list was read whole: paths holds what was taken;
    // the kinds taken for lines whose length says several; lines: each
    // line's file and digest, to judge each on its own; orders: for each of
    // paths, the order of the entry its line updated (0: none), so that its
    // result finds the line without a look-up by path.
    void listImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                      qsizetype notUnderstood, const QStringList &uncheckedKinds,
                      qsizetype nameTooLong, qsizetype afterNul, bool outOfMemory,
                      const QList<LengthKind> &lengthKinds, const QList<ListLineCheck> &lines,
                      const QList<std::uint64_t> &orders);
    // Right after listImported, for each of its lines that could not be
    // checked at all: its entry holds the result (an error text) already
    // and no run comes for it.
    void lineSettled(const QByteArray &path, const QString &resultText);
    // The last list asked for has been imported (or refused).
    void importsFinished();
    // A line of an earlier list still running gave path's entry this
    // reference, which a later line replaced: that line is judged on it.
    // order: the entry's.
    void referenceReplaced(const QByteArray &path, const QByteArray &digest, DigestKind kind,
                           std::uint64_t order);

private:
    void startNextImport();
    void finishImport(const QString &failure, const ChecksumListReport &report);
    // A list's line for path is taken: see m_failingDigests.
    // entry: path's, as the list holds it before the line.
    void noteLine(const QByteArray &path, const QByteArray &digest, DigestKind kind,
                  const FileEntry *entry);
    // A run's result was recorded on the entry of path.
    void resultRecorded(const QByteArray &path, const QModelIndex &recorded);
    // Every receiver has seen that result: a kind other lines asked for
    // runs next.
    void resultSettled(const QByteArray &path);
    // A line of kind next with nextDigest names the file whose entry waits
    // in kind waiting against reference: that kind runs after next.
    void waitForOtherKind(const QByteArray &key, DigestKind waiting, const QByteArray &reference,
                          DigestKind next, const QByteArray &nextDigest);

    PathSyntax m_syntax;
    FileListModel *m_files;
    WindowQueue *m_queue;
    ChecksumListReport m_lastReport;
    // The list being imported.
    ChecksumListImport *m_import = nullptr;
    // Lists to import and steps to run after them, in order; a step has no
    // list.
    struct ImportStep {
        QByteArray listPath;
        QByteArray currentFolder;
        std::function<void()> step;
        std::optional<LaunchPlace> launch = {};
    };
    std::deque<ImportStep> m_imports;
    bool m_importTaken = false;
    // A list was imported since the memory freed was last given back.
    bool m_giveBackDue = false;
    // The lines taken when the queue last prefetched.
    qsizetype m_prefetchedAt = 0;
    QByteArray m_importLast;
    QList<QByteArray> m_importQueued;
    QList<std::uint64_t> m_importOrders; // of m_importQueued's entries
    // The lines of the list being imported that name a file another of its
    // lines names, each with its digest; the entries it named so far, by
    // their order (an entry removed and listed anew is another).
    QList<ListLineCheck> m_importLines;
    // One bit an order: set for an entry this import named.
    std::vector<bool> m_importEntries;
    bool importNamed(const FileEntry &entry) const;
    QSet<QByteArray> m_importMulti;
    // An entry holds one reference; where lines of its kind gave it another
    // before its result, a match with the last one must not hide a line that
    // fails: the first other digest, which the result is shown against when
    // it matches the last. By path key.
    struct LineDigest {
        DigestKind kind;
        QByteArray digest;
    };
    QHash<QByteArray, LineDigest> m_failingDigests;
    // An entry is hashed in one kind at a time; lines of the other kinds
    // that name its file wait for a run in theirs, one after the other, each
    // with the reference it is run against. By path key.
    QHash<QByteArray, QList<LineDigest>> m_otherKinds;
    // While those runs go on, the first result that failed its line: the
    // entry shows it once they are done, whatever the last one says.
    struct ShownFailure {
        DigestKind kind;
        QString digest;
        QString reference;
    };
    QHash<QByteArray, ShownFailure> m_kindFailures;
    // Entries whose last result failed their reference, by path key.
    QSet<QByteArray> m_lineFailed;
    QList<std::pair<QByteArray, QString>> m_importSettled;
};

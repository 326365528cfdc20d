// Importing a checksum list without holding up the window: the list is read
// and its names resolved on a thread of its own, and the entries come back
// to the caller's thread in pieces, in list order, one piece per turn of its
// event loop, so that the window paints and answers in between.
#pragma once

#include "base/pathsyntax.h"
#include "lists/checksumlist.h"
#include "lists/listnames.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <optional>
#include <thread>

// Where a list handed over by a later launch is read: its names mean what
// they mean to that launch, never this process's own files.
struct LaunchPlace {
    // The launch's current folder; empty when it was removed, and then a
    // relative name is found beside the list or nowhere.
    QByteArray currentFolder;
    // Names that only the launch could resolve (its /proc/self, /dev/stdin,
    // /dev/fd/N), each with what it means there: a real path (it starts
    // with "/") or why the line cannot be checked.
    QHash<QByteArray, QByteArray> names;
};

class ChecksumListImport : public QObject {
    Q_OBJECT
public:
    // One accepted line: the name it resolved to and its digest.
    struct Line {
        QByteArray path;
        QByteArray digest;
        DigestKind kind = Md5Kind;
        // Why the line cannot be checked; then path is its name as written,
        // and it is not to be run.
        QString error = {};
    };
    // Lines per piece: small enough that taking one into the list costs the
    // window a few milliseconds, large enough that the view sees few
    // insertions.
    static constexpr qsizetype PieceLines = 4096;

    // Starts at once. Lives on the caller's thread, which must run an event
    // loop for the pieces to come. Relative names are tried in currentFolder
    // first (another launch's folder); empty means this process's.
    ChecksumListImport(const QByteArray &listPath, const QByteArray &currentFolder,
                       PathSyntax syntax, QObject *parent = nullptr);
    // The same for a list that a later launch handed over.
    ChecksumListImport(const QByteArray &listPath, const LaunchPlace &launch, PathSyntax syntax,
                       QObject *parent = nullptr);
    // Stops the reading and waits for its thread; no signal comes after.
    ~ChecksumListImport() override;

    const QByteArray &listPath() const { return m_listPath; }
    // Stops the reading where it is, as memory running out does: no piece
    // comes after, then finished() with report.outOfMemory set.
    void stopOutOfMemory();

signals:
    // The next lines of the list, resolved, in list order.
    void piece(const QList<ChecksumListImport::Line> &lines);
    // After the last piece: failure is empty, or the message for the user,
    // in which case no piece came. When memory ran out, the pieces hold what
    // was read and resolved until then, report.outOfMemory is set and
    // failure is empty.
    void finished(const QString &failure, const ChecksumListReport &report);

private:
    void startThread();
    void work();
    Line launchLine(const ChecksumEntry &line, const FileExistsTest &exists) const;
    void deliver();
    // Makes sure a deliver() is on its way; m_mutex held.
    void wake();

    QByteArray m_listPath;
    QByteArray m_currentFolder;
    std::optional<LaunchPlace> m_launch;
    PathSyntax m_syntax;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_outOfMemory{false};
    QMutex m_mutex;
    // Filled by the thread, taken by deliver(); guarded by m_mutex.
    std::deque<QList<ChecksumListImport::Line>> m_ready;
    bool m_done = false;
    bool m_scheduled = false;
    QString m_failure;
    ChecksumListReport m_report;
    std::thread m_thread;
};

#pragma once

#include <QString>

// The single-instance rule. The first process of a user takes an exclusive
// lock and keeps it until it ends; a later launch finds it held. The lock is
// never removed: the system drops it however its holder ends, so a crash
// leaves no stale lock behind.
//
// The platform's calls stay behind this class; a Windows build would put a
// named mutex here.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock in a private folder below `runtimeFolder`, the user's
    // runtime location. False only when another process holds it. When the
    // folder or the lock cannot be set up the caller still runs as the first
    // instance, without the lock, and the reason goes to stderr. A folder of
    // the user's own that nobody else can write into is set to mode 0700.
    bool tryAcquire(const QString &runtimeFolder);

    bool isHeld() const { return m_fd >= 0; }

    // The user's private folder (owned by the user, mode 0700, not a link),
    // where the hand-off channel lives too; empty when it was refused or
    // could not be made.
    QString folder() const { return m_folder; }

    // Why the last tryAcquire left this launch running alone; empty when it
    // took the lock or found it held.
    QString whyAlone() const { return m_whyAlone; }

    static QString folderName() { return QStringLiteral("kelvr8"); }
    static QString lockFileName() { return QStringLiteral("kelvr8sum.lock"); }

#ifdef Q_OS_UNIX
    // A launch that found no instance running starts the window program in
    // its place (exec) and hands the held lock over to it: the descriptor
    // stays open across the exec, and its number goes in an environment
    // variable that only the next program reads. False when no lock is held.
    bool keepAcrossExec();
    // Takes over a lock handed over that way: only the very lock file of
    // this user's private folder, still held by this process. The variable
    // is removed either way, so that nothing the window starts inherits it.
    bool adoptInherited(const QString &runtimeFolder);
    static constexpr char InheritedVariable[] = "KELVR8_INSTANCE_LOCK_FD";
#endif

private:
    QString m_folder;
    QString m_whyAlone;
    int m_fd = -1;
};

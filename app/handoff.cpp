#include "handoff.h"

#include "base/filepath.h"
#include "commandline.h"
#include "desktop/handoffframe.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "lists/checksumlist.h"
#include "translations.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a launch keeps trying to reach a first instance that is not
// answering yet; renewed whenever a frame is answered.
constexpr int RetryWindowMs = 5000;
constexpr int RetryPauseMs = 75;
constexpr int ConnectTimeoutMs = 1000;
// The first instance answers from a thread of its own, whatever its window
// is doing: this long without any progress means it does not answer at all
// (stopped, or hung).
constexpr int ProgressTimeoutMs = 10000;
// After giving up, the answers already on their way are still counted.
constexpr int GiveUpGraceMs = 500;
// Symbolic links followed for one path before giving up, as the system does.
constexpr int MaxLinks = 40;

// Walks a path the way the system resolves it, following symbolic links, and
// tells whether it enters this process's own /proc folder. The real folders
// already walked are kept, so that the many files of one folder cost one
// lstat(2) each.
class ProcessPathWalker {
public:
    ProcessPathWalker()
        : m_own("/proc/" + QByteArray::number(::getpid())), m_ownFolder(m_own + '/') {}

    bool namesOwnProcess(const QByteArray &path, const QByteArray &currentFolder) {
        if (path.isEmpty())
            return false;
        const QByteArray absolute = path.startsWith('/') ? path : currentFolder + '/' + path;
        const qsizetype cut = absolute.lastIndexOf('/');
        const QByteArray folder = absolute.left(cut);
        auto known = m_folders.constFind(folder);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folder, walk({}, folder));
        if (!known->has_value())
            return true;
        return !walk(**known, absolute.mid(cut + 1)).has_value();
    }

private:
    // The real path that text leads to from the real folder start; none when
    // it enters this process's /proc folder. A part that does not exist ends
    // the walk: nothing below it is this process's.
    std::optional<QByteArray> walk(QByteArray walked, const QByteArray &text) const {
        QList<QByteArray> parts; // still to walk, last first
        const auto push = [&parts](const QByteArray &more) {
            const QList<QByteArray> split = more.split('/');
            for (auto part = split.rbegin(); part != split.rend(); ++part)
                parts.append(*part);
        };
        push(text);
        int links = 0;
        while (!parts.isEmpty()) {
            const QByteArray part = parts.takeLast();
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                walked.truncate(std::max<qsizetype>(walked.lastIndexOf('/'), 0));
                continue;
            }
            const QByteArray next = walked + '/' + part;
            if (next == m_own || next.startsWith(m_ownFolder))
                return std::nullopt;
            struct stat info {};
            if (::lstat(next.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
                walked = next;
                continue;
            }
            if (++links > MaxLinks)
                return walked;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length =
                ::readlink(next.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size()) {
                walked = next;
                continue;
            }
            target.truncate(length);
            if (target.startsWith('/'))
                walked.clear();
            push(target);
        }
        return walked;
    }

    QByteArray m_own;
    QByteArray m_ownFolder;
    QHash<QByteArray, std::optional<QByteArray>> m_folders;
};

// One frame to hand over, with the argument it stands for.
struct Item {
    QByteArray frame;
    QByteArray argument;
};

void sayNotHandedOver(const QString &why, const QList<Item> &items, qsizetype from) {
    std::fprintf(
        stderr, "kelvr8: %s\n",
        cliTranslate("Handoff", "%1; not handed over:").arg(why).toLocal8Bit().constData());
    for (qsizetype i = from; i < items.size(); ++i) {
        // An activation stands for no argument.
        if (!items.at(i).argument.isEmpty())
            std::fprintf(stderr, "  %s\n",
                         pathDisplayText(items.at(i).argument).toLocal8Bit().constData());
    }
}

// The frames for a launch's arguments; refused is set when an argument
// names a file that cannot be handed over (said on stderr).
QList<Item> itemsFor(const QList<QByteArray> &files, const QList<QByteArray> &lists,
                     bool &refused) {
    refused = false;
    if (files.isEmpty() && lists.isEmpty())
        return {{encodeHandoffActivate(), {}}};
    const QByteArray currentFolder = currentFolderPath();
    QList<Item> items;
    items.reserve(files.size() + lists.size());
    ProcessPathWalker walker;
    const auto add = [&](const QByteArray &argument, bool isList) {
        const bool ownProcess = walker.namesOwnProcess(argument, currentFolder);
        if (!isExistingFile(argument)) {
            // A pipe or a terminal of this launch is data only it can read.
            if (ownProcess) {
                std::fprintf(stderr, "kelvr8: %s\n",
                             cliTranslate("Handoff",
                                          "%1: not a file the running window can open (a pipe "
                                          "or a terminal of this launch); not handed over")
                                 .arg(pathDisplayText(argument))
                                 .toLocal8Bit()
                                 .constData());
                refused = true;
            }
            return;
        }
        QByteArray path;
        if (ownProcess) {
            // /dev/stdin and the like mean the receiver's own files there:
            // the file goes by its real name, or not at all.
            path = sharedNameOf(argument);
            if (path.isEmpty()) {
                std::fprintf(stderr, "kelvr8: %s\n",
                             cliTranslate("Handoff",
                                          "%1: a file that only this launch can open (deleted, "
                                          "or out of reach by name); not handed over")
                                 .arg(pathDisplayText(argument))
                                 .toLocal8Bit()
                                 .constData());
                refused = true;
                return;
            }
        } else {
            path = handoffPath(argument, currentFolder);
        }
        QByteArray frame;
        if (!isList)
            frame = encodeHandoffFile(path);
        else if (!currentFolder.isEmpty())
            frame = encodeHandoffListInFolder(path, currentFolder);
        else
            frame = encodeHandoffList(path);
        if (frame.isEmpty()) {
            std::fprintf(stderr, "kelvr8: %s\n",
                         cliTranslate("Handoff", "%1: path too long to hand over")
                             .arg(pathDisplayText(argument))
                             .toLocal8Bit()
                             .constData());
            refused = true;
            return;
        }
        items.append({frame, argument});
    };
    for (const QByteArray &file : files)
        add(file, false);
    for (const QByteArray &list : lists)
        add(list, true);
    return items;
}

enum class Sent {
    Answered,   // every frame
    Broken,     // the connection ended first: try again elsewhere
    Unanswered, // still connected, but no progress in time
};

// Counts the answers that have arrived; false on bytes that are no answer.
bool readAnswers(QLocalSocket &socket, QByteArray &pending, qsizetype &answered) {
    pending.append(socket.readAll());
    while (pending.size() >= HandoffReplySize) {
        if (decodeHandoffReply(pending.first(HandoffReplySize)) != HandoffStatus::Frame)
            return false;
        pending.remove(0, HandoffReplySize);
        ++answered;
    }
    return decodeHandoffReply(pending) != HandoffStatus::Malformed;
}

// Sends items[from...] at once and counts the answers into answered.
Sent sendAll(QLocalSocket &socket, const QList<Item> &items, qsizetype from, qsizetype &answered) {
    answered = 0;
    QByteArray bytes;
    for (qsizetype i = from; i < items.size(); ++i)
        bytes += items.at(i).frame;
    const qsizetype wanted = items.size() - from;
    if (socket.write(bytes) != bytes.size())
        return Sent::Broken;

    QByteArray pending;
    QDeadlineTimer progress(ProgressTimeoutMs);
    qint64 unwritten = socket.bytesToWrite();
    for (;;) {
        const qsizetype before = answered;
        if (!readAnswers(socket, pending, answered))
            return Sent::Broken;
        if (answered >= wanted)
            return Sent::Answered;
        if (answered != before || socket.bytesToWrite() != unwritten) {
            unwritten = socket.bytesToWrite();
            progress.setRemainingTime(ProgressTimeoutMs);
        }
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return Sent::Broken;
        if (progress.hasExpired())
            break;
        const int wait = int(std::min<qint64>(progress.remainingTime(), 100));
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(wait);
        else
            socket.waitForReadyRead(wait);
    }

    // No progress in time. Saying so first, by ending this side, lets the
    // first instance refuse whatever it reads later, so that nothing it
    // takes after this is news to the user; answers already under way are
    // still counted.
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    const QDeadlineTimer grace(GiveUpGraceMs);
    while (!grace.hasExpired() && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(int(grace.remainingTime())))
            break;
        if (!readAnswers(socket, pending, answered))
            break;
    }
    readAnswers(socket, pending, answered);
    return answered >= wanted ? Sent::Answered : Sent::Unanswered;
}

} // namespace

QByteArray currentFolderPath() {
    char *path = ::getcwd(nullptr, 0);
    if (path == nullptr)
        return {};
    QByteArray folder(path);
    std::free(path);
    return folder;
}

QByteArray handoffPath(const QByteArray &argument, const QByteArray &currentFolder) {
    if (argument.startsWith('/') || currentFolder.isEmpty())
        return argument;
    QByteArray joined = currentFolder;
    if (!joined.endsWith('/'))
        joined += '/';
    const QList<QByteArray> parts = argument.split('/');
    if (parts.contains(".."))
        return joined + argument;
    QList<QByteArray> kept;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty() && part != ".")
            kept.append(part);
    }
    return joined + kept.join('/');
}

bool namesOwnProcess(const QByteArray &path, const QByteArray &currentFolder) {
    return ProcessPathWalker().namesOwnProcess(path, currentFolder);
}

QByteArray sharedNameOf(const QByteArray &path) {
    char *real = ::realpath(path.constData(), nullptr);
    if (real == nullptr)
        return {};
    const QByteArray name(real);
    std::free(real);
    struct stat here {};
    struct stat there {};
    if (::stat(path.constData(), &here) != 0 || ::stat(name.constData(), &there) != 0 ||
        here.st_dev != there.st_dev || here.st_ino != there.st_ino || namesOwnProcess(name, {}))
        return {};
    return name;
}

HandoffOutcome handOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QList<QByteArray> &files,
                                      const QList<QByteArray> &lists) {
    bool refused = false;
    const QList<Item> items = itemsFor(files, lists, refused);
    const HandoffOutcome done = refused ? HandoffOutcome::Incomplete : HandoffOutcome::Finished;
    if (items.isEmpty())
        return done;

    // A launch without arguments only asks for the window: when that goes
    // unanswered, nothing the user gave is lost.
    const HandoffOutcome lost =
        files.isEmpty() && lists.isEmpty() ? HandoffOutcome::Finished : HandoffOutcome::Incomplete;
    const QString socketPath = HandoffServer::socketPathIn(lock.folder());
    qsizetype next = 0;
    QDeadlineTimer retrying(RetryWindowMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            qsizetype answered = 0;
            const Sent sent = sendAll(socket, items, next, answered);
            next += answered;
            if (sent == Sent::Answered)
                return done;
            if (sent == Sent::Unanswered) {
                sayNotHandedOver(cliTranslate("Handoff", "the running instance did not answer"),
                                 items, next);
                return lost;
            }
            if (answered > 0)
                retrying.setRemainingTime(RetryWindowMs);
        }
        socket.abort();
        // Whoever held the lock may have ended meanwhile; then this launch is
        // the first instance, and its files go into its own list.
        if (lock.tryAcquire(runtimeFolder))
            return HandoffOutcome::BecameFirst;
        if (retrying.hasExpired()) {
            sayNotHandedOver(cliTranslate("Handoff", "no running instance answered"), items, next);
            return lost;
        }
        QThread::msleep(RetryPauseMs);
    }
}

#include "handoff.h"

#include "base/filepath.h"
#include "commandline.h"
#include "desktop/handoffframe.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "lists/checksumlist.h"
#include "peercheck.h"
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
    OwnProcessNames ownProcessNames;
    const auto add = [&](const QByteArray &argument, bool isList) {
        const bool ownProcess = ownProcessNames(argument, currentFolder);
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
    closeOwnSide(socket.socketDescriptor());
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

#include "handoff.h"

#include "base/filepath.h"
#include "commandline.h"
#include "desktop/handoffframe.h"
#include "handoffserver.h"
#include "handoffsocket.h"
#include "handoffwire.h"
#include "instancelock.h"
#include "lists/checksumlist.h"
#include "lists/listfile.h"
#include "lists/listnames.h"
#include "peercheck.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QList>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using handoffWire::connectTimeoutMs;
using handoffWire::giveUpGraceMs;
using handoffWire::progressTimeoutMs;
using handoffWire::retryPauseMs;
using handoffWire::retryWindowMs;

// What a name of a list means to this launch when the window would read it
// otherwise: empty when the window, looking where this launch would, finds
// the same file; else the real path of the file this launch finds, or why
// the line cannot be checked. Candidates are tried in the window's order:
// the current folder, then the list's folder, each without a leading "*"
// after.
QByteArray launchMeaning(const QByteArray &name, const QByteArray &listFolder,
                         const QByteArray &currentFolder, OwnProcessNames &walker) {
    QList<QByteArray> candidates;
    for (const QByteArray &written : {name, name.startsWith('*') ? name.mid(1) : QByteArray()}) {
        if (written.isEmpty())
            continue;
        if (written.startsWith('/')) {
            candidates.append(written);
            continue;
        }
        if (!currentFolder.isEmpty())
            candidates.append(currentFolder + '/' + written);
        candidates.append(listFolder + written);
    }
    bool ownProcess = false;
    for (const QByteArray &candidate : std::as_const(candidates))
        ownProcess = ownProcess || walker(candidate, currentFolder);
    if (!ownProcess)
        return {};
    for (const QByteArray &candidate : std::as_const(candidates)) {
        if (!isExistingFile(candidate))
            continue;
        if (!walker(candidate, currentFolder))
            return candidate;
        const QByteArray real = sharedNameOf(candidate);
        if (!real.isEmpty())
            return real;
        return QCoreApplication::translate("Handoff",
                                           "a file that only the launch that handed the list "
                                           "over could open (deleted, or out of reach by name)")
            .toUtf8();
    }
    for (const QByteArray &candidate : std::as_const(candidates)) {
        struct stat info {};
        if (walker(candidate, currentFolder) && ::stat(candidate.constData(), &info) == 0)
            return QCoreApplication::translate("Handoff",
                                               "a pipe or a terminal of the launch that handed "
                                               "the list over, which only it could read")
                .toUtf8();
    }
    return QCoreApplication::translate("Handoff",
                                       "no such file for the launch that handed the list over")
        .toUtf8();
}

// The names of the list at path that mean this launch's own files, each
// with what it means here. A list this launch cannot read has none: the
// window says why it cannot either.
QList<std::pair<QByteArray, QByteArray>>
launchNames(const QByteArray &path, const QByteArray &currentFolder, OwnProcessNames &walker) {
    const QByteArray listFolder = path.left(path.lastIndexOf('/') + 1);
    QList<std::pair<QByteArray, QByteArray>> names;
    QSet<QByteArray> named;
    ChecksumListReport report;
    readChecksumListFile(
        path,
        [&](ChecksumEntry &&entry) {
            for (const QByteArray &name : {entry.name, entry.md5sumName}) {
                if (name.isEmpty() || named.contains(name))
                    continue;
                QByteArray meaning = launchMeaning(name, listFolder, currentFolder, walker);
                if (meaning.isEmpty())
                    continue;
                named.insert(name);
                names.append({name, std::move(meaning)});
            }
        },
        report);
    return names;
}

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
        // The window opens what it is given by name: a path the system
        // cannot take whole (a folder deeper than PATH_MAX) would only fail
        // there, where nobody typed it. A list's relative names would be
        // joined to the folder just the same.
        const bool tooDeep =
            path.size() >= PATH_MAX || (isList && currentFolder.size() + 1 >= PATH_MAX);
        if (tooDeep) {
            std::fprintf(stderr, "kelvr8: %s\n",
                         cliTranslate("Handoff",
                                      "%1: its path from the root is longer than the system "
                                      "takes (%2 bytes); not handed over")
                             .arg(pathDisplayText(argument))
                             .arg(PATH_MAX)
                             .toLocal8Bit()
                             .constData());
            refused = true;
            return;
        }
        // Without this launch's folder (removed, or beyond what the system
        // reports) a relative name would mean a file in the window's.
        // The platform's own rule: "/x" here, "C:\x" or "\\server\x" on Windows.
        if (!QDir::isAbsolutePath(QString::fromUtf8(path))) {
            std::fprintf(stderr, "kelvr8: %s\n",
                         cliTranslate("Handoff",
                                      "%1: a relative name, and the folder it is relative to "
                                      "cannot be told (removed?); not handed over")
                             .arg(pathDisplayText(argument))
                             .toLocal8Bit()
                             .constData());
            refused = true;
            return;
        }
        QByteArray frame;
        if (!isList) {
            frame = encodeHandoffFile(path);
        } else {
            // The list means what it means here: the window looks in this
            // launch's folder (none when it was removed), and the names that
            // only this launch can resolve travel resolved.
            const QList<std::pair<QByteArray, QByteArray>> names =
                launchNames(path, currentFolder, ownProcessNames);
            qsizetype fitted = 0;
            frame = encodeHandoffListFromLaunch(path, currentFolder, names, &fitted);
            if (!frame.isEmpty() && fitted < names.size()) {
                std::fprintf(stderr, "kelvr8: %s\n",
                             cliTranslate("Handoff",
                                          "%1: %2 names that only this launch can resolve do "
                                          "not fit in the hand-off; their lines are not checked")
                                 .arg(pathDisplayText(argument))
                                 .arg(names.size() - fitted)
                                 .toLocal8Bit()
                                 .constData());
            }
        }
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
bool readAnswers(HandoffSocket &socket, QByteArray &pending, qsizetype &answered) {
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
Sent sendAll(HandoffSocket &socket, const QList<Item> &items, qsizetype from, qsizetype &answered) {
    answered = 0;
    QByteArray bytes;
    for (qsizetype i = from; i < items.size(); ++i)
        bytes += items.at(i).frame;
    const qsizetype wanted = items.size() - from;
    if (!socket.write(bytes))
        return Sent::Broken;

    QByteArray pending;
    QDeadlineTimer progress(progressTimeoutMs);
    qint64 unwritten = socket.bytesToWrite();
    for (;;) {
        const qsizetype before = answered;
        if (!readAnswers(socket, pending, answered))
            return Sent::Broken;
        if (answered >= wanted)
            return Sent::Answered;
        if (answered != before || socket.bytesToWrite() != unwritten) {
            unwritten = socket.bytesToWrite();
            progress.setRemainingTime(progressTimeoutMs);
        }
        if (!socket.isConnected())
            return Sent::Broken;
        if (progress.hasExpired())
            break;
        socket.waitForProgress(int(std::min<qint64>(progress.remainingTime(), 100)));
    }

    // No progress in time. Saying so first, by ending this side, lets the
    // first instance refuse whatever it reads later, so that nothing it
    // takes after this is news to the user; answers already under way are
    // still counted.
    closeOwnSide(socket.descriptor());
    const QDeadlineTimer grace(giveUpGraceMs);
    while (!grace.hasExpired() && socket.isConnected()) {
        if (!socket.waitForProgress(int(grace.remainingTime())))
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
    QDeadlineTimer retrying(retryWindowMs);
    for (;;) {
        HandoffSocket socket;
        if (socket.connectTo(socketPath, connectTimeoutMs)) {
#ifndef Q_OS_WIN
            // Only a window of this user, as the window takes launches of
            // its user only.
            if (!isOwnUserPeer(socket.descriptor())) {
                sayNotHandedOver(cliTranslate("Handoff", "the socket's listener is not a window "
                                                         "of this user"),
                                 items, next);
                return HandoffOutcome::Incomplete;
            }
#endif
            // A window in another mount namespace would open its own files
            // under these names.
            if (!(files.isEmpty() && lists.isEmpty()) && !seesSameFiles(socket.descriptor())) {
                sayNotHandedOver(cliTranslate("Handoff", "the running window sees other files "
                                                         "(another mount namespace)"),
                                 items, next);
                return HandoffOutcome::Incomplete;
            }
            // Before any frame: the window raises itself on each one.
            allowServerToComeToFront(socket.descriptor());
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
                retrying.setRemainingTime(retryWindowMs);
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
        QThread::msleep(retryPauseMs);
    }
}

#include "handoff.h"

#include "base/filepath.h"
#include "base/logging.h"
#include "commandline.h"
#include "desktop/handoffframe.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "lists/checksumlist.h"

#include <QDeadlineTimer>
#include <QList>
#include <QLocalSocket>
#include <QThread>

#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a launch keeps trying to reach a first instance that is not
// answering yet; renewed whenever a frame is answered.
constexpr int RetryWindowMs = 5000;
constexpr int RetryPauseMs = 75;
constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 5000;
constexpr int ReplyTimeoutMs = 10000;

QList<QByteArray> framesFor(const QList<QByteArray> &files, const QList<QByteArray> &lists) {
    if (files.isEmpty() && lists.isEmpty())
        return {encodeHandoffActivate()};
    const QByteArray currentFolder = currentFolderPath();
    QList<QByteArray> frames;
    const auto add = [&](const QByteArray &argument, auto encode) {
        if (!isExistingFile(argument))
            return;
        const QByteArray frame = encode(handoffPath(argument, currentFolder));
        if (frame.isEmpty()) {
            qCWarning(lcHandoff).noquote()
                << u"cannot hand over %1"_s.arg(pathDisplayText(argument));
            return;
        }
        frames.append(frame);
    };
    for (const QByteArray &file : files)
        add(file, encodeHandoffFile);
    for (const QByteArray &list : lists)
        add(list, encodeHandoffList);
    return frames;
}

enum class Sent {
    Answered,
    Broken,     // the connection ended first: try again elsewhere
    Unanswered, // still connected, but no answer in time
};

Sent send(QLocalSocket &socket, const QByteArray &frame) {
    if (socket.write(frame) != frame.size())
        return Sent::Broken;
    const QDeadlineTimer writing(WriteTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(writing.remainingTime()))) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return Sent::Broken;
            if (writing.hasExpired())
                return Sent::Unanswered;
        }
    }
    QByteArray reply;
    const QDeadlineTimer answering(ReplyTimeoutMs);
    for (;;) {
        reply.append(socket.read(HandoffReplySize - reply.size()));
        switch (decodeHandoffReply(reply)) {
        case HandoffStatus::Frame:
            return Sent::Answered;
        case HandoffStatus::Malformed:
            return Sent::Unanswered;
        case HandoffStatus::NeedMore:
            break;
        }
        if (socket.bytesAvailable() > 0)
            continue;
        if (socket.state() != QLocalSocket::ConnectedState)
            return Sent::Broken;
        if (answering.hasExpired())
            return Sent::Unanswered;
        socket.waitForReadyRead(int(answering.remainingTime()));
    }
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

HandoffOutcome handOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QList<QByteArray> &files,
                                      const QList<QByteArray> &lists) {
    const QList<QByteArray> frames = framesFor(files, lists);
    if (frames.isEmpty())
        return HandoffOutcome::Finished;

    const QString socketPath = HandoffServer::socketPathIn(lock.folder());
    qsizetype next = 0;
    QDeadlineTimer retrying(RetryWindowMs);
    while (next < frames.size()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            while (next < frames.size()) {
                const Sent sent = send(socket, frames.at(next));
                if (sent == Sent::Broken)
                    break;
                if (sent == Sent::Unanswered) {
                    qCWarning(lcHandoff).noquote() << u"the running instance did not answer; "
                                                      u"the rest was not handed over"_s;
                    return HandoffOutcome::Finished;
                }
                ++next;
                retrying.setRemainingTime(RetryWindowMs);
            }
            if (next == frames.size())
                return HandoffOutcome::Finished;
        }
        socket.abort();
        // Whoever held the lock may have ended meanwhile; then this launch is
        // the first instance, and its files go into its own list.
        if (lock.tryAcquire(runtimeFolder))
            return HandoffOutcome::BecameFirst;
        if (retrying.hasExpired()) {
            qCWarning(lcHandoff).noquote() << u"no running instance answered; the files were not "
                                              u"handed over"_s;
            return HandoffOutcome::Finished;
        }
        QThread::msleep(RetryPauseMs);
    }
    return HandoffOutcome::Finished;
}

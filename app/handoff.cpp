#include "handoff.h"

#include "handoffframe.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLocalSocket>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// How long a launch keeps trying to reach a first instance that is not
// answering yet; renewed whenever a frame is answered.
constexpr int RetryWindowMs = 5000;
constexpr int RetryPauseMs = 75;
constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 5000;
constexpr int ReplyTimeoutMs = 10000;

QList<QByteArray> framesFor(const QStringList &arguments) {
    if (arguments.isEmpty())
        return {encodeHandoffActivate()};
    const QString currentFolder = QDir::currentPath();
    QList<QByteArray> frames;
    for (const QString &argument : arguments) {
        if (!QFileInfo(argument).isFile())
            continue;
        const QByteArray frame = encodeHandoffFile(handoffPath(argument, currentFolder));
        if (frame.isEmpty()) {
            qCWarning(lcHandoff).noquote() << u"cannot hand over %1"_s.arg(argument);
            continue;
        }
        frames.append(frame);
    }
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

QString handoffPath(const QString &argument, const QString &currentFolder) {
    if (QDir::isAbsolutePath(argument))
        return argument;
    const QString joined = currentFolder + u'/' + argument;
    const QStringList parts = argument.split(u'/');
    if (parts.contains(u".."_s))
        return joined;
    return QDir::cleanPath(joined);
}

HandoffOutcome HandOffToFirstInstance(InstanceLock &lock, const QString &runtimeFolder,
                                      const QStringList &arguments) {
    const QList<QByteArray> frames = framesFor(arguments);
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

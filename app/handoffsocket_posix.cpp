/*
 * Moves bytes over one Unix stream socket through two memory queues, so that the caller waits only
 * in connectTo and waitForProgress. write fills outgoing and flush drains it; receive fills
 * incoming and readAll empties it. The two directions end apart: a failed send sets sendFailed,
 * the end of the peer's data sets ended, so replies that arrived before a failure can still be
 * read. Nothing moves until connectTo has succeeded.
 */
#include "handoffsocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

struct HandoffSocket::Channel {
    int fd = -1;
    QByteArray outgoing;
    QByteArray incoming;
    // The other end has closed (or the connection broke): nothing more
    // arrives.
    bool ended = false;
    // Nothing more can be sent.
    bool sendFailed = false;

    // May run twice: with fd back at -1, a second call cannot close a number the system has since
    // given to another file.
    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ended = true;
    }

    // Sends what the socket takes without waiting.
    void flush() {
        while (fd >= 0 && !outgoing.isEmpty()) {
            const ssize_t sent =
                ::send(fd, outgoing.constData(), size_t(outgoing.size()), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (sent <= 0) {
                // What the other end sent before it went is still read.
                sendFailed = true;
                outgoing.clear();
                return;
            }
            // The socket may take only a part: of 10000 queued bytes with 4096 sent, 5904 stay for
            // the next round.
            outgoing.remove(0, qsizetype(sent));
        }
    }

    // Takes what has arrived without waiting.
    void receive() {
        char buffer[4096];
        while (fd >= 0 && !ended) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0) {
                ended = true;
                return;
            }
            incoming.append(buffer, qsizetype(got));
        }
    }
};

HandoffSocket::HandoffSocket() : m_channel(std::make_unique<Channel>()) {}

HandoffSocket::~HandoffSocket() {
    m_channel->close();
}

bool HandoffSocket::connectTo(const QString &path, int timeoutMs) {
    m_channel->close();
    m_channel->ended = false;
    m_channel->sendFailed = false;
    m_channel->outgoing.clear();
    m_channel->incoming.clear();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte must stay for the closing zero: where sun_path has 108 bytes, as on Linux, the
    // longest name is 107.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A connect that waits for room in a busy listener's queue waits this
    // long at most.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // Non-blocking only from here on: the connect above has to block for its send timeout to
    // count. A failed connect gives -1 and shares the close below.
    const int flags = result == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_channel->fd = fd;
    return true;
}

qintptr HandoffSocket::descriptor() const {
    return m_channel->fd;
}

bool HandoffSocket::write(const QByteArray &bytes) {
    if (m_channel->fd < 0 || m_channel->sendFailed)
        return false;
    m_channel->outgoing += bytes;
    m_channel->flush();
    return !m_channel->sendFailed;
}

qint64 HandoffSocket::bytesToWrite() const {
    return m_channel->outgoing.size();
}

QByteArray HandoffSocket::readAll() {
    m_channel->receive();
    return std::exchange(m_channel->incoming, {});
}

bool HandoffSocket::isConnected() const {
    // Bytes still unread keep this true after the peer has closed, but not after abort, which
    // drops fd.
    return m_channel->fd >= 0 && (!m_channel->ended || !m_channel->incoming.isEmpty());
}

bool HandoffSocket::waitForProgress(int ms) {
    if (m_channel->fd < 0 || m_channel->ended)
        return false;
    // POLLOUT only with bytes queued: an idle socket is nearly always writable, and poll would
    // return at once instead of waiting.
    pollfd watched{m_channel->fd, short(POLLIN | (m_channel->outgoing.isEmpty() ? 0 : POLLOUT)), 0};
    if (::poll(&watched, 1, ms) <= 0)
        return false;
    m_channel->flush();
    m_channel->receive();
    return true;
}

void HandoffSocket::abort() {
    m_channel->close();
}

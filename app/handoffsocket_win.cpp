/*
 * Carries the hand-off's bytes over one QLocalSocket with blocking, time-limited waits: write
 * queues bytes, waitForProgress moves them, and readAll takes what has arrived.
 */
#include "handoffsocket.h"

#include <QLocalSocket>

struct HandoffSocket::Channel {
    QLocalSocket socket;
};

HandoffSocket::HandoffSocket() : m_channel(std::make_unique<Channel>()) {}

HandoffSocket::~HandoffSocket() = default;

bool HandoffSocket::connectTo(const QString &path, int timeoutMs) {
    m_channel->socket.connectToServer(path);
    return m_channel->socket.waitForConnected(timeoutMs);
}

qintptr HandoffSocket::descriptor() const {
    return m_channel->socket.socketDescriptor();
}

bool HandoffSocket::write(const QByteArray &bytes) {
    // True means the whole array was accepted, not that it was sent; bytesToWrite tells what still
    // waits.
    return m_channel->socket.write(bytes) == bytes.size();
}

qint64 HandoffSocket::bytesToWrite() const {
    return m_channel->socket.bytesToWrite();
}

QByteArray HandoffSocket::readAll() {
    return m_channel->socket.readAll();
}

bool HandoffSocket::isConnected() const {
    // Bytes that arrived before the other end closed still count as connected, so the last answers
    // can be read.
    return m_channel->socket.state() == QLocalSocket::ConnectedState ||
           m_channel->socket.bytesAvailable() > 0;
}

bool HandoffSocket::waitForProgress(int ms) {
    if (m_channel->socket.bytesToWrite() > 0)
        return m_channel->socket.waitForBytesWritten(ms);
    return m_channel->socket.waitForReadyRead(ms);
}

void HandoffSocket::abort() {
    m_channel->socket.abort();
}

// The later launch's end of the hand-off channel: a local socket on Linux,
// the named pipe on Windows. On Linux it is the system's socket itself, so
// that the launch needs no network library of Qt's.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class HandoffSocket {
public:
    HandoffSocket();
    ~HandoffSocket();
    HandoffSocket(const HandoffSocket &) = delete;
    HandoffSocket &operator=(const HandoffSocket &) = delete;

    // Connects to the channel at path, waiting at most timeoutMs.
    bool connectTo(const QString &path, int timeoutMs);
    // The connection's descriptor (a handle on Windows), for the system's
    // checks of the peer.
    qintptr descriptor() const;
    // Queues bytes to send, and sends what the channel takes now; false once
    // the connection has ended.
    bool write(const QByteArray &bytes);
    // Bytes queued and not sent yet.
    qint64 bytesToWrite() const;
    // What has arrived since the last call.
    QByteArray readAll();
    // False once the other end has closed the connection (or it broke) and
    // nothing it sent is left unread.
    bool isConnected() const;
    // Waits at most ms for the channel to take queued bytes or to bring new
    // ones, and does both: false when nothing happened.
    bool waitForProgress(int ms);
    // Ends the connection at once.
    void abort();

private:
    struct Channel;
    std::unique_ptr<Channel> m_channel;
};

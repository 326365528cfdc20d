#include "handoffserver.h"

#include "base/logging.h"
#include "desktop/handoffframe.h"
#include "mainform.h"
#include "peercheck.h"

#include <QLocalSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The largest frame the decoder accepts; the read buffer never holds more.
constexpr qsizetype MaxFrameSize = HandoffHeaderSize + qsizetype(HandoffMaxLength);

} // namespace

// The state of one sender's connection; lives and dies with its socket.
class HandoffServer::Connection : public QObject {
public:
    explicit Connection(QLocalSocket *peer) : QObject(peer), socket(peer) {
        timer.setSingleShot(true);
        timer.setInterval(FrameTimeoutMs);
    }

    QLocalSocket *socket;
    QByteArray buffer;
    QTimer timer;
    bool reading = false; // guards against a nested event loop reading again
};

HandoffServer::HandoffServer(TMainForm *window, QObject *parent)
    : QObject(parent), m_window(window) {
    // The folder is the user's alone already; the socket is too.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &HandoffServer::acceptConnections);
}

HandoffServer::~HandoffServer() = default;

bool HandoffServer::listen(const QString &folder) {
    if (folder.isEmpty())
        return false;
    const QString path = socketPathIn(folder);
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        qCWarning(lcHandoff).noquote()
            << u"cannot receive files from later launches: %1"_s.arg(m_server.errorString());
        return false;
    }
    return true;
}

void HandoffServer::acceptConnections() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!isOwnUserPeer(socket->socketDescriptor())) {
            // Another user's process: not a word to it.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Frames are taken as they complete, so more than one never waits.
        socket->setReadBufferSize(MaxFrameSize);
        auto *connection = new Connection(socket);
        connect(socket, &QLocalSocket::readyRead, connection,
                [this, connection] { readFrames(connection); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(&connection->timer, &QTimer::timeout, connection,
                [this, connection] { drop(connection, u"no complete frame in time"_s); });
        connection->timer.start();
        if (socket->bytesAvailable() > 0)
            readFrames(connection);
    }
}

void HandoffServer::readFrames(Connection *connection) {
    if (connection->reading)
        return;
    connection->reading = true;
    const QPointer<QLocalSocket> socket = connection->socket;
    for (;;) {
        const qint64 room = MaxFrameSize - connection->buffer.size();
        if (room > 0)
            connection->buffer.append(socket->read(room));
        for (;;) {
            const HandoffDecoded frame = decodeHandoffFrame(connection->buffer);
            if (frame.status == HandoffStatus::NeedMore)
                break;
            if (frame.status == HandoffStatus::Malformed) {
                drop(connection, frame.error);
                return;
            }
            connection->buffer.remove(0, frame.used);
            if (!handle(frame)) {
                // Unanswered, the sender tries again and finds the next
                // first instance.
                drop(connection, u"the window is closing"_s);
                return;
            }
            if (!socket)
                return;
            // Answered only now, so the sender knows the frame took effect.
            socket->write(encodeHandoffReply());
            connection->timer.start();
        }
        if (socket->bytesAvailable() <= 0 || connection->buffer.size() >= MaxFrameSize)
            break;
    }
    connection->reading = false;
}

void HandoffServer::drop(Connection *connection, const QString &why) {
    qCWarning(lcHandoff).noquote() << u"hand-off connection dropped: %1"_s.arg(why);
    QLocalSocket *socket = connection->socket;
    connection->timer.stop();
    socket->disconnect(connection);
    socket->abort();
    socket->deleteLater();
}

bool HandoffServer::handle(const HandoffDecoded &frame) {
    TMainForm *window = m_window;
    // A closed main window means the program is on its way out.
    if (!window || !window->isVisible())
        return false;
    switch (frame.kind) {
    case HandoffKind::File:
        window->queueFile(frame.path);
        break;
    case HandoffKind::List:
        // Later, from the event loop: reading a list may end in an error box,
        // whose own loop must not hold up the answer to the sender.
        QMetaObject::invokeMethod(
            window, [window, path = frame.path] { window->importChecksumList(path); },
            Qt::QueuedConnection);
        break;
    case HandoffKind::Activate:
        break;
    }
    // Restored to the state it had before it was minimized, as a click on
    // its task-bar button would.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return true;
}

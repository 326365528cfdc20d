#include "handoffserver.h"

#include "base/logging.h"
#include "desktop/handoffframe.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "peercheck.h"

#include <QEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The largest frame the decoder accepts; the read buffer never holds more.
constexpr qsizetype MaxFrameSize = HandoffHeaderSize + qsizetype(HandoffMaxLength);

// True once the sender has closed its side: it gave up waiting, told the
// user what was not handed over, and must not be contradicted now.
bool senderGaveUp(const QLocalSocket &socket) {
    if (socket.state() != QLocalSocket::ConnectedState)
        return true;
    return peerClosedItsSide(socket.socketDescriptor());
}

} // namespace

// The socket side, on the server's own thread.
class HandoffServer::Listener : public QObject {
public:
    explicit Listener(HandoffServer *owner) : m_owner(owner), m_server(new QLocalServer(this)) {
        // The folder is the user's alone already; the socket is too.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &Listener::acceptConnections);
    }

    QString listen(const QString &path) {
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            qCWarning(lcHandoff).noquote()
                << u"cannot receive files from later launches: %1"_s.arg(m_server->errorString());
            return {};
        }
        return m_server->fullServerName();
    }

    void stop() {
        m_server->close();
        for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>())
            socket->abort();
    }

private:
    // The state of one sender's connection; lives and dies with its socket.
    class Connection : public QObject {
    public:
        explicit Connection(QLocalSocket *peer) : QObject(peer), socket(peer) {
            timer.setSingleShot(true);
            timer.setInterval(FrameTimeoutMs);
        }

        QLocalSocket *socket;
        QByteArray buffer;
        QTimer timer;
    };

    void acceptConnections() {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (!isOwnUserPeer(socket->socketDescriptor())) {
                // Another user's process: not a word to it.
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Frames are taken as they complete; the rest waits in the system.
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

    void readFrames(Connection *connection) {
        QLocalSocket *socket = connection->socket;
        QList<HandoffDecoded> taken;
        for (;;) {
            const qint64 room = MaxFrameSize - connection->buffer.size();
            if (room > 0)
                connection->buffer.append(socket->read(room));
            qsizetype used = 0;
            for (;;) {
                HandoffDecoded frame =
                    decodeHandoffFrame(QByteArrayView(connection->buffer).sliced(used));
                if (frame.status == HandoffStatus::NeedMore)
                    break;
                if (frame.status == HandoffStatus::Malformed) {
                    drop(connection, frame.error);
                    return;
                }
                used += frame.used;
                taken.append(std::move(frame));
            }
            connection->buffer.remove(0, used);
            if (socket->bytesAvailable() <= 0)
                break;
        }
        if (taken.isEmpty())
            return;
        if (senderGaveUp(*socket)) {
            drop(connection, u"the sender stopped waiting"_s);
            return;
        }
        if (!m_owner->m_open.load()) {
            drop(connection, u"the window is closing"_s);
            return;
        }
        // Answered as soon as taken: the work follows on the window's thread.
        const qsizetype count = taken.size();
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, taken = std::move(taken)] { owner->take(taken); },
            Qt::QueuedConnection);
        QByteArray replies;
        replies.reserve(count * HandoffReplySize);
        for (qsizetype i = 0; i < count; ++i)
            replies += encodeHandoffReply();
        socket->write(replies);
        connection->timer.start();
    }

    void drop(Connection *connection, const QString &why) {
        qCWarning(lcHandoff).noquote() << u"hand-off connection dropped: %1"_s.arg(why);
        QLocalSocket *socket = connection->socket;
        connection->timer.stop();
        socket->disconnect(connection);
        socket->abort();
        socket->deleteLater();
    }

    HandoffServer *m_owner;
    QLocalServer *m_server;
};

HandoffServer::HandoffServer(TMainForm *window, QObject *parent)
    : QObject(parent), m_window(window) {
    if (window != nullptr) {
        m_open = window->isVisible();
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { m_open = false; });
    }
    m_thread.setObjectName(u"handoff"_s);
    m_listener = new Listener(this);
    m_thread.start();
    // Without room for a thread (a tight address space) the channel is
    // served on this one: slower to answer while a list is read, but there.
    if (m_thread.isRunning()) {
        m_listener->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    }
}

HandoffServer::~HandoffServer() {
    m_open = false;
    onListenerThread([listener = m_listener] { listener->stop(); });
    if (m_listener->thread() == QThread::currentThread()) {
        delete m_listener;
        return;
    }
    m_thread.quit();
    m_thread.wait();
}

void HandoffServer::onListenerThread(const std::function<void()> &call) {
    if (m_listener->thread() == QThread::currentThread())
        call();
    else
        QMetaObject::invokeMethod(m_listener, call, Qt::BlockingQueuedConnection);
}

bool HandoffServer::listen(const QString &folder) {
    if (folder.isEmpty())
        return false;
    if (m_window)
        m_open = m_window->isVisible();
    QString listening;
    onListenerThread([&] { listening = m_listener->listen(socketPathIn(folder)); });
    m_socketPath = listening;
    return !listening.isEmpty();
}

bool HandoffServer::eventFilter(QObject *watched, QEvent *event) {
    // Minimizing hides the window too, but it stays visible to Qt and open.
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_open = m_window->isVisible();
    return QObject::eventFilter(watched, event);
}

void HandoffServer::take(const QList<HandoffDecoded> &frames) {
    TMainForm *window = m_window;
    if (!window)
        return;
    for (qsizetype i = 0; i < frames.size();) {
        const HandoffDecoded &frame = frames.at(i);
        switch (frame.kind) {
        case HandoffKind::File: {
            // A run of files becomes rows in one insertion, after the lists
            // handed over before it; the first starts unless a run is in
            // progress, and the queue takes the rest.
            QList<QByteArray> run;
            for (; i < frames.size() && frames.at(i).kind == HandoffKind::File; ++i)
                run.append(frames.at(i).path);
            window->whenImported([window, run] {
                FileListModel *files = window->files();
                files->beginBatch();
                for (const QByteArray &path : run)
                    window->UpdateFileEntry(path, QString(), QString(),
                                            window->files()->digestKindOf(path));
                files->endBatch();
                window->queueFile(run.first());
            });
            continue;
        }
        case HandoffKind::List:
        case HandoffKind::ListInFolder:
            // Each later, from the event loop: reading a list may end in an
            // error box, whose own loop must not hold up what follows.
            QMetaObject::invokeMethod(
                window,
                [window, path = frame.path, folder = frame.folder] {
                    window->importChecksumList(path, folder);
                },
                Qt::QueuedConnection);
            break;
        case HandoffKind::ListFromLaunch:
            QMetaObject::invokeMethod(
                window,
                [window, path = frame.path, folder = frame.folder, names = frame.names] {
                    LaunchPlace launch;
                    launch.currentFolder = folder;
                    for (const auto &[name, meaning] : names)
                        launch.names.insert(name, meaning);
                    window->importChecksumList(path, launch);
                },
                Qt::QueuedConnection);
            break;
        case HandoffKind::Activate:
            break;
        }
        ++i;
    }
    // Restored to the state it had before it was minimized, as a click on
    // its task-bar button would.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

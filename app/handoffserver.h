// The receiving end of the single-instance hand-off: the first instance
// listens in its private folder, and each frame that a later launch sends
// lists a file (and starts a run when none is in progress), verifies a
// checksum list, or only brings the main window to the front; every frame
// brings it to the front.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;
class TMainForm;
struct HandoffDecoded;

class HandoffServer : public QObject {
    Q_OBJECT
public:
    explicit HandoffServer(TMainForm *window, QObject *parent = nullptr);
    ~HandoffServer() override;

    // Listens on the socket in `folder`, replacing one that an earlier holder
    // left behind. Only the holder of the instance lock may call this: a
    // socket that another live instance serves would be taken from it.
    bool listen(const QString &folder);
    bool isListening() const { return m_server.isListening(); }
    QString socketPath() const { return m_server.fullServerName(); }

    static QString socketName() { return QStringLiteral("kelvr8sum.sock"); }
    static QString socketPathIn(const QString &folder) { return folder + u'/' + socketName(); }

    // A connection that has not completed its next frame within this time
    // is closed, so that a stuck sender holds nothing for long.
    static constexpr int FrameTimeoutMs = 3000;

private:
    class Connection;

    void acceptConnections();
    void readFrames(Connection *connection);
    void drop(Connection *connection, const QString &why);
    // Acts on one frame; false when the window can no longer take it.
    bool handle(const HandoffDecoded &frame);

    QLocalServer m_server;
    QPointer<TMainForm> m_window;
};

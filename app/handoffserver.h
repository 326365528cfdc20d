// The receiving end of the single-instance hand-off: the first instance
// listens in its private folder, and each frame that a later launch sends
// lists a file (and starts a run when none is in progress), verifies a
// checksum list, or only brings the main window to the front; every frame
// brings it to the front.
//
// Frames are read and answered on a thread of their own, as soon as they
// are taken, so that a window busy with a long job never keeps a launch
// waiting; what they ask for is done on the window's thread afterwards.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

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
    bool isListening() const { return !m_socketPath.isEmpty(); }
    QString socketPath() const { return m_socketPath; }

    static QString socketName() { return QStringLiteral("kelvr8sum.sock"); }
    static QString socketPathIn(const QString &folder) { return folder + u'/' + socketName(); }

    // A connection that has not completed its next frame within this time
    // is closed, so that a stuck sender holds nothing for long.
    static constexpr int FrameTimeoutMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Listener;

    // On the window's thread: does what the frames taken together ask.
    void take(const QList<HandoffDecoded> &frames);
    // Runs call where the listener lives, and waits for it.
    void onListenerThread(const std::function<void()> &call);

    QPointer<TMainForm> m_window;
    // Whether frames may be taken: the main window is showing. A closed one
    // means the program is on its way out, and a frame taken then would be
    // lost; unanswered, the sender tries again and finds the next instance.
    std::atomic_bool m_open{false};
    QThread m_thread;
    Listener *m_listener = nullptr; // lives in m_thread, or here without it
    QString m_socketPath;
};

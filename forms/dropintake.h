// Files and folders dropped on the main window: files join the queue as
// from the command line, a folder brings its regular files, and a checksum
// list is verified as with "md5sum".
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QMimeData;
class QWidget;
class Session;

class DropIntake : public QObject {
    Q_OBJECT
public:
    // Makes the window a drop target for session's list.
    DropIntake(QWidget *form, Session *session);

    // A drop that would add more files than this asks first.
    static constexpr qsizetype ConfirmAbove = 1000;

    // The local paths, as the system's bytes, that a drag carries.
    static QList<QByteArray> droppedPaths(const QMimeData *data);

    // Does what a drop of these paths asks for.
    void take(const QList<QByteArray> &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    Session *m_session;
};

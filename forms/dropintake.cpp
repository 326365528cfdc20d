/*
 * Turns files dragged onto the window, or onto an edit box in it, into work for the session. An
 * event filter accepts drags that carry at least one local path; at the drop it queues a call of
 * take(), which then runs from the event loop. take() has a DropWalker turn the paths into an
 * ordered series of actions, asks first when there are many files, and hands checksum lists and
 * runs of files to the session in that order.
 */
#include "dropintake.h"

#include "base/textlocale.h"
#include "desktop/droplist.h"
#include "model/filelistmodel.h"
#include "prompts.h"
#include "session/session.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>

namespace {

// Override cursors stack, so each one set needs exactly one restore. The destructor gives it on
// every way out of the scope, and a copy would restore twice.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// The edit boxes are looked up once, here, so the form's controls must exist before this object is
// made.
DropIntake::DropIntake(QWidget *form, Session *session)
    : QObject(form), m_form(form), m_session(session) {
    setObjectName(QStringLiteral("dropIntake"));
    form->setAcceptDrops(true);
    form->installEventFilter(this);
    // The edit boxes take text drops of their own; files dropped on them
    // are meant for the window like anywhere else.
    for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        if (edit->acceptDrops())
            edit->installEventFilter(this);
    }
}

QList<QByteArray> DropIntake::droppedPaths(const QMimeData *data) {
    QList<QByteArray> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // A URL without a local path is left out, so a mixed drag still counts for its local part.
        QByteArray path = localPathOfUrl(url);
        if (!path.isEmpty())
            paths.append(std::move(path));
    }
    return paths;
}

bool DropIntake::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Leaving the switch hands the event on to the watched widget, so plain text can still be
        // dragged into an edit box.
        if (droppedPaths(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QByteArray> paths = droppedPaths(drop->mimeData());
        if (paths.isEmpty())
            break;
        drop->acceptProposedAction();
        // The source waits for the drop to return: walking folders and
        // asking questions come afterwards.
        QMetaObject::invokeMethod(
            this, [this, paths] { take(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DropIntake::take(const QList<QByteArray> &paths) {
    DropWalker walker(paths);
    {
        // The block ends the busy cursor before the question can appear.
        const WaitCursor busy;
        walker.walk(ConfirmAbove);
    }
    // Exactly 1000 files pass without a question, 1001 ask.
    if (walker.fileCount() > ConfirmAbove) {
        const QString question = tr("The drop holds more than %1 files. Add them all to the list?")
                                     .arg(textLocale().toString(ConfirmAbove));
        if (!confirm(m_form, question))
            return;
        const WaitCursor busy;
        walker.walk();
    }

    const QList<DropAction> &actions = walker.actions();
    FileListModel *files = m_session->files();
    // Each branch advances i itself. File, file, list, file gives a run of two, an import, then a
    // run of one.
    for (qsizetype i = 0; i < actions.size();) {
        if (actions.at(i).kind == DropAction::VerifyList) {
            m_session->importChecksumList(actions.at(i).path);
            ++i;
            continue;
        }
        // A run of files becomes rows in one insertion, after the lists
        // before it; the first of them starts unless a run is in progress,
        // and the queue takes the rest.
        QList<QByteArray> run;
        for (; i < actions.size() && actions.at(i).kind == DropAction::QueueFile; ++i)
            run.append(actions.at(i).path);
        m_session->whenImported([queue = m_session->queue(), files, run] {
            files->beginBatch();
            for (const QByteArray &path : run)
                files->UpdateFileEntry(path, QString(), QString(), files->digestKindOf(path));
            files->endBatch();
            queue->queueFile(run.first());
        });
    }
}

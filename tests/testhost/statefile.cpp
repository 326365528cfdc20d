#include "statefile.h"

#include "mainform.h"
#include "md5thread.h"
#include "model/filelistmodel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSaveFile>

using namespace Qt::StringLiterals;

std::unique_ptr<StateFile> StateFile::fromEnvironment(TMainForm *window) {
    const QString path = qEnvironmentVariable("KELVR8_TEST_STATE_FILE");
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<StateFile>(path, window);
}

bool StateFile::startMinimized() {
    return qEnvironmentVariableIntValue("KELVR8_TEST_START_MINIMIZED") == 1;
}

StateFile::StateFile(const QString &path, TMainForm *window) : m_path(path), m_window(window) {
    FileListModel *files = window->files();
    const auto changed = [this] { write(); };
    connect(files, &QAbstractItemModel::rowsInserted, this, changed);
    connect(files, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(files, &QAbstractItemModel::dataChanged, this, changed);
    connect(files, &QAbstractItemModel::modelReset, this, changed);
    connect(window, &TMainForm::runStarted, this, [this](const QByteArray &run) {
        m_runs.append(run);
        write();
    });
    window->installEventFilter(this);
    // The run that the command line started came before this writer.
    if (window->Busy && window->Worker)
        m_runs.append(window->Worker->FileName);
    write();
}

bool StateFile::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        write();
    return QObject::eventFilter(watched, event);
}

void StateFile::write() {
    QByteArray text = "pid " + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    text += m_window->isMinimized() ? "window minimized\n" : "window normal\n";
    for (const QByteArray &run : std::as_const(m_runs))
        text += "run " + run + '\n';
    const FileListModel *files = m_window->files();
    for (int row = 0; row < files->count(); ++row) {
        const FileEntry &entry = files->entry(row);
        const QString digest = entry.digestText.isEmpty() ? u"-"_s : entry.digestText;
        text += "entry " + QByteArray::number(entry.status) + ' ' +
                digest.toUtf8().replace(' ', '_') + ' ' + entry.path + '\n';
    }
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

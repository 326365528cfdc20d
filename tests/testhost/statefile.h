// What the test host tells the process tests, when the environment names a
// file in KELVR8_TEST_STATE_FILE. The first instance then rewrites
// that file (whole, by rename, so a reader never sees half of it) after every
// change of its list, every run started and every change of its window's
// state:
//   pid <process id>
//   window normal|minimized
//   run <path>                         one per run started, in order
//   entry <status> <digest> <path>     one per row, in order; the digest
//                                      "-" when empty, spaces as "_"
//   runs <count>, entries <count>      instead of the run and entry
//                                      lines when KELVR8_TEST_STATE_COUNT_ONLY
//                                      is set
//   summary <text>                     the status bar's list summary, if any
//   error <text>                       one per error box, in order; the
//                                      boxes are recorded, not shown
//   busy yes|no                        whether the window is held busy
// Paths are written as the system's bytes. KELVR8_TEST_START_MINIMIZED=1
// shows the main window minimized at start. SIGUSR1 holds the window's
// thread busy for KELVR8_TEST_HOLD_MS milliseconds (3000 unless set), as a
// long job would. Only the test host reads these; the shipped program reads
// no environment variable.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class TMainForm;

class StateFile : public QObject {
    Q_OBJECT
public:
    // The writer asked for by the environment, or null.
    static std::unique_ptr<StateFile> fromEnvironment(TMainForm *window);
    static bool startMinimized();

    StateFile(const QString &path, TMainForm *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write();

    void holdBusy();
    void writeNow();

    QString m_path;
    TMainForm *m_window;
    QList<QByteArray> m_runs;
    qsizetype m_runCount = 0;
    QStringList m_errors;
    bool m_busy = false;
    // Changes are written together, a little later: a queue of thousands
    // of files would otherwise rewrite the whole file for every one.
    QTimer m_later;
};

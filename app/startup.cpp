#include "startup.h"

#include "aboutform.h"
#include "filelistform.h"
#include "handoff.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "mainform.h"
#include "progressform.h"
#include "quitsignals.h"
#include "statefile.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <csignal>
#include <memory>

TMainForm *CreateForms(const QList<QByteArray> &commandLine) {
    // Each constructor sets its global pointer before anything else runs.
    auto *main = new TMainForm(commandLine);
    new TProgressForm(main);
    new Tmd5filelist(main);
    new TAboutForm(main);
    return main;
}

void CentreOnScreen(QWidget &window) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

int runKelvr8(int argc, char *argv[]) {
    // Declared before the application so that it is let go last: holding it
    // for the whole run is what makes this the first instance.
    InstanceLock lock;
    QApplication app(argc, argv);

    const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!lock.tryAcquire(runtimeFolder)) {
        if (HandOffToFirstInstance(lock, runtimeFolder, QCoreApplication::arguments().mid(1)) ==
            HandoffOutcome::Finished)
            return 0;
        // The first instance ended meanwhile and this launch took its place.
    }

    QApplication::setApplicationName(QStringLiteral("KelVR8"));
    // Saving a list beyond a file-size limit must fail with a message and
    // keep the earlier file, not kill the program and the user's list.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the forms: the command line's run starts with them.
    QuitOnTerminationSignals([] {
        if (MainForm != nullptr)
            MainForm->close();
    });
    // The arguments as the system gave them: a file name need not be text.
    QList<QByteArray> files;
    for (int i = 1; i < argc; ++i)
        files.append(QByteArray(argv[i]));
    const std::unique_ptr<TMainForm> mainForm(CreateForms(files));
    const std::unique_ptr<StateFile> stateFile = StateFile::fromEnvironment(mainForm.get());
    // Left alone, the window manager would put it anywhere.
    CentreOnScreen(*mainForm);
    if (StateFile::startMinimized())
        mainForm->showMinimized();
    else
        mainForm->show();
    // Only the lock holder serves the channel; without the lock there may be
    // another first instance whose socket this one must not take.
    HandoffServer handoffServer(mainForm.get());
    if (lock.isHeld())
        handoffServer.listen(lock.folder());
    QApplication::exec();
    return 0;
}

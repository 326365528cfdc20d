#include "startup.h"

#include "aboutform.h"
#include "filelistform.h"
#include "handoff.h"
#include "instancelock.h"
#include "mainform.h"
#include "progressform.h"
#include "quitsignals.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <memory>

TMainForm *CreateForms() {
    // Each constructor sets its global pointer before anything else runs.
    auto *main = new TMainForm;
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

    if (!lock.tryAcquire(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))) {
        HandOffToFirstInstance(lock.folder(), QCoreApplication::arguments().mid(1));
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("KelVR8"));
    // Before the forms: the command line's run starts with them.
    QuitOnTerminationSignals([] {
        if (MainForm != nullptr)
            MainForm->close();
    });
    const std::unique_ptr<TMainForm> mainForm(CreateForms());
    // Left alone, the window manager would put it anywhere.
    CentreOnScreen(*mainForm);
    mainForm->show();
    QApplication::exec();
    return 0;
}

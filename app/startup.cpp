#include "startup.h"

#include "aboutform.h"
#include "base/filepath.h"
#include "commandline.h"
#include "fileargs.h"
#include "filelistform.h"
#include "graphicalsession.h"
#include "handoff.h"
#include "handoffserver.h"
#include "instancelock.h"
#include "launch.h"
#include "lists/checksumlist.h"
#include "mainform.h"
#include "progressform.h"
#include "prompts.h"
#include "quitsignals.h"
#include "translations.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The sizes of the window icon, as installed in the hicolor theme too.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

#ifdef Q_OS_UNIX
// Descriptors the window system and the event loop take at start-up (an X
// connection, GLib's wake-ups, fonts): 11 on Xvfb, one more to spare.
// Without them GLib aborts. Without a display (offscreen, minimal) there is
// no connection and no font server: GLib aborted with 6 free once the lock
// was taken and ran with 10, so `ulimit -n 16` is enough there.
constexpr int StartDescriptors = 12;
constexpr int StartDescriptorsWithoutDisplay = 9;

// Whether the platform plugin Qt will load needs no display (Qt is given no
// -platform option: it sees the program's name only).
bool startsWithoutDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.startsWith("offscreen") || platform.startsWith("minimal");
}

// How many more descriptors this process may open, counted up to most.
int freeDescriptors(int most) {
    std::vector<int> taken;
    for (int i = 0; i < most; ++i) {
        const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    for (const int fd : taken)
        ::close(fd);
    return int(taken.size());
}

// A soft limit below the usual 1024 is raised as far as the hard one lets
// it; then true when the window can start.
bool enoughDescriptorsToStart(int needed) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1024 &&
        limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int free = freeDescriptors(needed);
    if (free >= needed)
        return true;
    std::fprintf(stderr, "kelvr8: %s\n",
                 cliTranslate("Startup", "too few file descriptors to open the window: %1 free, "
                                         "%2 needed (see ulimit -n)")
                     .arg(free)
                     .arg(needed)
                     .toLocal8Bit()
                     .constData());
    return false;
}
#endif

// Qt's raster painting hands a large fill to the global thread pool and
// waits for it; a pool thread that cannot be made (an address space spent
// by a huge list) would leave the window waiting for ever, with the error
// box that says so half drawn. So the pool's few threads are made now,
// while there is room, with small stacks, and kept. False when not even
// they can be made.
bool keepDrawingThreads() {
    constexpr int MostThreads = 2;
    constexpr uint StackBytes = 512 * 1024;
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setStackSize(StackBytes);
    pool->setExpiryTimeout(-1);
    const int count = std::clamp(pool->maxThreadCount(), 1, MostThreads);
    pool->setMaxThreadCount(count);
    // Every task holds its thread until all have one, so each gets its own.
    struct Gate {
        QSemaphore started;
        QSemaphore open;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            gate->started.release();
            gate->open.acquire();
        });
    }
    const bool all = gate->started.tryAcquire(count, 10000);
    gate->open.release(count);
    if (!all) {
        std::fprintf(stderr, "kelvr8: %s\n",
                     cliTranslate("Startup", "not enough memory to start the window's threads "
                                             "(see ulimit -v)")
                         .toLocal8Bit()
                         .constData());
    }
    return all;
}

} // namespace

TMainForm *createForms(const QList<QByteArray> &commandLine) {
    // Each constructor sets its global pointer before anything else runs.
    auto *main = new TMainForm(commandLine);
    new TProgressForm(main);
    new Tmd5filelist(main->files(), main);
    new TAboutForm(main);
    return main;
}

void centreOnScreen(QWidget &window) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

void setApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("KelVR8"));
    // Lets the desktop match the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryName));
    QIcon icon;
    for (const int size : IconSizes)
        icon.addFile(u":/icons/%1/kelvr8.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

namespace {

// The window branch: the application, the forms, the hand-off channel and
// the message loop. A launch with -r whose question must be asked gets here
// before it knows whether it is the first instance, since the question needs
// the application.
int runWindow(Launch &launch, const StartOptions &options) {
#ifdef Q_OS_UNIX
    if (!enoughDescriptorsToStart(startsWithoutDisplay() ? StartDescriptorsWithoutDisplay
                                                         : StartDescriptors))
        return 1;
#endif
    std::optional<GraphicalSessionGuard> sessionGuard(std::in_place);
    QApplication app(launch.qtArgc, launch.qtArgv);
    sessionGuard.reset();
    installTranslations(app);
    if (!keepDrawingThreads())
        return 1;
    // The question about many files needs the application.
    if (!launch.files) {
        takeFiles(launch, [] {
            return confirm(
                nullptr,
                QCoreApplication::translate(
                    "Startup", "The folders hold more than %1 files. Add them all to the list?")
                    .arg(QLocale(QLocale::English).toString(RecursiveConfirmAbove)));
        });
    }
    if (!launch.first) {
        const std::optional<int> status = takeLockOrHandOver(launch);
        if (status && *status != MustAsk)
            return *status;
    }

    setApplicationIdentity();
    // Saving a list beyond a file-size limit must fail with a message and
    // keep the earlier file, not kill the program and the user's list.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Before the forms: the command line's run starts with them.
    quitOnTerminationSignals([] {
        if (MainForm != nullptr)
            MainForm->close();
    });
    const std::unique_ptr<TMainForm> mainForm(createForms(*launch.files));
    const std::unique_ptr<QObject> hostExtras =
        options.formsCreated ? options.formsCreated(*mainForm) : nullptr;
    // Left alone, the window manager would put it anywhere.
    centreOnScreen(*mainForm);
    if (options.minimized)
        mainForm->showMinimized();
    else
        mainForm->show();
    // Only the lock holder serves the channel; without the lock there may be
    // another first instance whose socket this one must not take.
    HandoffServer handoffServer(mainForm.get());
    if (launch.lock.isHeld())
        handoffServer.listen(launch.lock.folder());
    // From the event loop, once the window is up: a list that cannot be
    // read ends in an error box over it.
    for (const QByteArray &list : std::as_const(launch.lists)) {
        QMetaObject::invokeMethod(
            mainForm.get(), [window = mainForm.get(), list] { window->importChecksumList(list); },
            Qt::QueuedConnection);
    }
    QApplication::exec();
    const int signal = terminationSignal();
    return signal != 0 ? 128 + signal : 0;
}

} // namespace

int runKelvr8(int argc, char *argv[], const StartOptions &options) {
    Launch launch;
    if (const std::optional<int> status = launchWithoutWindow(launch, argc, argv);
        status && *status != MustAsk)
        return *status;
    return runWindow(launch, options);
}

#include "launch.h"

#include "base/filepath.h"
#include "fileargs.h"
#include "graphicalsession.h"
#include "handoff.h"
#include "lists/listnames.h"
#include "translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// The exit status of a later launch whose hand-off went through: 1 when an
// argument was left out, as it was not handed over.
int handedOverStatus(const Launch &launch) {
    return launch.skipped > 0 || launch.lists.size() < launch.command.lists.size() ? 1 : 0;
}

// Takes the files without a question: false when the question about many
// files would have to be asked; then nothing is said yet.
bool takeFilesUnasked(Launch &launch) {
    bool mustAsk = false;
    // What would be said is held back until it is known to stand.
    std::FILE *held = std::tmpfile();
    takeFiles(
        launch,
        [&mustAsk] {
            mustAsk = true;
            return false;
        },
        held != nullptr ? held : stderr);
    if (mustAsk) {
        launch.files.reset();
    } else if (held != nullptr) {
        std::rewind(held);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;)
            std::fwrite(buffer, 1, n, stderr);
    }
    if (held != nullptr)
        std::fclose(held);
    return !mustAsk;
}

// The hand-off branch: a later launch that can be asked nothing only hands
// its arguments over. It needs no display, and leaving the window system
// alone lets each launch from a terminal or a file manager reach the window
// sooner. The exit status once handed over; none when this launch is the
// first instance and goes on to the window.
std::optional<int> handOffWithoutWindow(Launch &launch) {
    QCoreApplication sender(launch.qtArgc, launch.qtArgv);
    installTranslations(sender);
    return takeLockOrHandOver(launch);
}

} // namespace

void takeFiles(Launch &launch, const std::function<bool()> &confirmMany, std::FILE *err) {
    // Here, where the user typed them, rather than in the window: which
    // arguments were left out and why.
    launch.files = takeFileArguments(launch.command.files, launch.command.recursive, confirmMany,
                                     err, &launch.skipped);
}

// Takes the lock, or hands the arguments to the instance that holds it: the
// exit status then, none when this launch is the first instance.
std::optional<int> takeLockOrHandOver(Launch &launch) {
    const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#ifdef Q_OS_UNIX
    // The launch that started this program found no window and passed its
    // lock on.
    launch.lock.adoptInherited(runtimeFolder);
#endif
    if (launch.lock.tryAcquire(runtimeFolder)) {
        launch.first = true;
        return std::nullopt;
    }
    if (!launch.files && !takeFilesUnasked(launch)) {
        if (hasGraphicalSession())
            return MustAsk;
        std::fprintf(stderr, "kelvr8: %s\n",
                     cliTranslate("Startup",
                                  "the folders hold more than %1 files, and asking whether to add "
                                  "them all needs a graphical session (neither DISPLAY nor "
                                  "WAYLAND_DISPLAY is set); nothing handed over")
                         .arg(QLocale(QLocale::English).toString(RecursiveConfirmAbove))
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    // Arguments that were all left out hand nothing over, nor bring the
    // running window to the front.
    if (!launch.command.files.isEmpty() && launch.files->isEmpty() && launch.lists.isEmpty())
        return handedOverStatus(launch);
    switch (handOffToFirstInstance(launch.lock, runtimeFolder, *launch.files, launch.lists)) {
    case HandoffOutcome::Finished:
        return handedOverStatus(launch);
    case HandoffOutcome::Incomplete:
        return 1;
    case HandoffOutcome::BecameFirst:
        break;
    }
    // The first instance ended meanwhile and this launch took its place.
    launch.first = true;
    return std::nullopt;
}

std::optional<int> launchWithoutWindow(Launch &launch, int argc, char *argv[]) {
    // The arguments as the system gave them: a file name need not be text.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    // Before the application object, which would need a display.
    launch.command = parseCommandLine(arguments);
    const CommandLine &command = launch.command;
    switch (command.action) {
    case CommandLine::Action::Message:
        std::fputs(command.text.constData(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fputs(command.text.constData(), stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // A list that is no file is said here, where the user typed it; the
    // window would show it without its context.
    for (const QByteArray &list : command.lists) {
        if (isExistingFile(list)) {
            launch.lists.append(list);
            continue;
        }
        // What it is, when it is there: a pipe is no list to read twice.
        struct stat info {};
        const char *why = QT_TRANSLATE_NOOP("Startup", "%1: no such checksum list");
        if (::stat(list.constData(), &info) == 0) {
            why = S_ISFIFO(info.st_mode)
                      ? QT_TRANSLATE_NOOP("Startup", "%1: a named pipe, not a checksum list file")
                  : S_ISDIR(info.st_mode)
                      ? QT_TRANSLATE_NOOP("Startup", "%1: a folder, not a checksum list file")
                      : QT_TRANSLATE_NOOP("Startup", "%1: not a regular file, so no checksum list");
        }
        std::fprintf(
            stderr, "kelvr8: %s\n",
            cliTranslate("Startup", why).arg(pathDisplayText(list)).toLocal8Bit().constData());
    }
    if (!command.lists.isEmpty() && launch.lists.isEmpty())
        return 1;
    launch.qtArgv[0] = argv[0];

    // Only -r may ask a question, which needs the full application; it
    // hands over the same way when it need not ask.
    return handOffWithoutWindow(launch);
}

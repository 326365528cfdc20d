// The launch on Qt Core, beside the window program: the installed command
// (plainlaunch_posix.cpp) goes on in it for whatever is more than handing
// plain files over. It hands its arguments to a window that runs already,
// without loading the window system's libraries, and starts the window
// program in its own place when none runs.
#include "launch.h"
#include "translations.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What this launch says on stderr is held until it is known that it ends
// here: the window program, started in its place, walks the same arguments
// and says it all again.
class HeldErrors {
public:
    HeldErrors() {
        std::fflush(stderr);
        m_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        m_held = std::tmpfile();
        if (m_stderr < 0 || m_held == nullptr || ::dup2(::fileno(m_held), STDERR_FILENO) < 0)
            restore();
    }
    ~HeldErrors() { say(); }
    HeldErrors(const HeldErrors &) = delete;
    HeldErrors &operator=(const HeldErrors &) = delete;

    // Passes on what was held.
    void say() {
        if (m_held == nullptr)
            return;
        std::fflush(stderr);
        std::rewind(m_held);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_held)) > 0;) {
            for (std::size_t done = 0; done < n;) {
                const ssize_t written = ::write(m_stderr, buffer + done, n - done);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    break;
                done += std::size_t(written);
            }
        }
        restore();
    }
    // Drops what was held.
    void drop() { restore(); }

private:
    void restore() {
        std::fflush(stderr);
        if (m_stderr >= 0) {
            ::dup2(m_stderr, STDERR_FILENO);
            ::close(m_stderr);
            m_stderr = -1;
        }
        if (m_held != nullptr) {
            std::fclose(m_held);
            m_held = nullptr;
        }
    }

    int m_stderr = -1;
    std::FILE *m_held = nullptr;
};

// The window program: KELVR8_WINDOW_FROM_BIN from this program's own
// folder, as installed and as built.
QByteArray windowProgram() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    QByteArray path(self, length);
    return path.left(path.lastIndexOf('/') + 1) + KELVR8_WINDOW_FROM_BIN;
}

} // namespace

int main(int argc, char *argv[]) {
    std::optional<int> status;
    {
        HeldErrors held;
        Launch launch;
        status = launchWithoutWindow(launch, argc, argv);
        if (status && *status != MustAsk)
            return *status;
        held.drop();
        // The lock, when this launch took it, passes to the window; it is
        // never let go in between, so no other launch starts a second one.
        launch.lock.keepAcrossExec();
        const QByteArray window = windowProgram();
        ::execv(window.constData(), argv);
        const int error = errno;
        std::fprintf(
            stderr, "kelvr8: %s\n",
            cliTranslate("Startup", "the window program %1 cannot be started: %2")
                .arg(QString::fromLocal8Bit(window), QString::fromLocal8Bit(std::strerror(error)))
                .toLocal8Bit()
                .constData());
    }
    return 1;
}

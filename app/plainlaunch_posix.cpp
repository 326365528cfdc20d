// The installed command on Linux, in plain C++ and POSIX: a later launch that
// names plain files hands them to the running window without loading Qt at
// all, and a launch that finds no window becomes the window program, lock
// and all. Whatever is out of the ordinary (an option but -r, a checksum
// list, an argument that is no regular file, a refused peer, a window that
// does not answer) goes on in the launch built on Qt Core, which does all of
// it and says why in the user's language; it is given only what is left to
// hand over.
#include "handoffwire.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using handoffWire::connectTimeoutMs;
using handoffWire::giveUpGraceMs;
using handoffWire::progressTimeoutMs;
using handoffWire::retryPauseMs;
using handoffWire::retryWindowMs;
constexpr int maxLinks = 40;
constexpr char lockVariable[] = "KELVR8_INSTANCE_LOCK_FD";

long long nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

class Deadline {
public:
    explicit Deadline(int ms) { renew(ms); }
    void renew(int ms) { m_end = nowMs() + ms; }
    bool expired() const { return nowMs() >= m_end; }
    int remaining() const {
        const long long left = m_end - nowMs();
        return left > 0 ? int(left) : 0;
    }

private:
    long long m_end = 0;
};

// A program beside this one, as installed and as built.
std::string besideMe(const char *fromBin) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return fromBin;
    std::string path(self, std::size_t(length));
    return path.substr(0, path.rfind('/') + 1) + fromBin;
}

// The lock, held or not, passes on to the program started in this one's
// place: the descriptor stays open across the exec.
void passLock(int lockFd) {
    if (lockFd < 0)
        return;
    const int flags = ::fcntl(lockFd, F_GETFD);
    if (flags >= 0 && ::fcntl(lockFd, F_SETFD, flags & ~FD_CLOEXEC) == 0)
        ::setenv(lockVariable, std::to_string(lockFd).c_str(), 1);
}

// Goes on in the launch on Qt Core with arguments; a held lock goes with it.
// When that program cannot start either, says what the first failure was,
// untranslated, as nothing else could say it.
[[noreturn]] void continueInQtLaunch(std::vector<char *> arguments, int lockFd,
                                     const std::string &failure = {}) {
    const std::string program = besideMe(KELVR8_QT_LAUNCH_FROM_BIN);
    passLock(lockFd);
    arguments.push_back(nullptr);
    ::execv(program.c_str(), arguments.data());
    const int error = errno;
    if (!failure.empty())
        std::fprintf(stderr, "kelvr8: %s\n", failure.c_str());
    else
        std::fprintf(stderr, "kelvr8: the launch program %s cannot be started: %s\n",
                     program.c_str(), std::strerror(error));
    std::exit(1);
}

// The window program in this one's place, with the lock this launch took.
[[noreturn]] void becomeWindow(int argc, char *argv[], int lockFd) {
    const std::string window = besideMe(KELVR8_WINDOW_FROM_BIN);
    passLock(lockFd);
    ::execv(window.c_str(), argv);
    const std::string failure =
        "the window program " + window + " cannot be started: " + std::strerror(errno);
    // The launch on Qt Core says it in the user's language.
    continueInQtLaunch(std::vector<char *>(argv, argv + argc), lockFd, failure);
}

// Walks paths the way the system resolves them, following symbolic links,
// and tells whether one enters this process's own /proc folder, where a
// name means another file in every other process (/dev/stdin, /dev/fd/N,
// /proc/self). Each folder is walked once for the many files in it.
class OwnProcessNames {
public:
    OwnProcessNames() : m_own("/proc/" + std::to_string(::getpid())) {}

    bool operator()(const std::string &absolute) {
        const std::size_t cut = absolute.rfind('/');
        const std::string folder = absolute.substr(0, cut);
        auto known = m_folders.find(folder);
        if (known == m_folders.end())
            known = m_folders.emplace(folder, walk({}, folder)).first;
        if (!known->second)
            return true;
        const std::string last = absolute.substr(cut + 1);
        // A plain file of a real folder is what it says.
        if (!last.empty() && last != "." && last != "..") {
            const std::string next = *known->second + '/' + last;
            if (isOwn(next))
                return true;
            struct stat info {};
            if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
                return false;
        }
        return !walk(*known->second, last);
    }

private:
    bool isOwn(const std::string &path) const {
        return path.compare(0, m_own.size(), m_own) == 0 &&
               (path.size() == m_own.size() || path[m_own.size()] == '/');
    }

    // The real path that text leads to from the real folder walked; none
    // when it enters this process's /proc folder. A part that is not there
    // ends nothing: nothing below it is this process's.
    std::optional<std::string> walk(std::string walked, std::string_view text) const {
        std::vector<std::string> parts; // still to walk, last first
        const auto push = [&parts](std::string_view more) {
            std::vector<std::string> split;
            for (std::size_t from = 0;;) {
                const std::size_t cut = more.find('/', from);
                split.emplace_back(more.substr(from, cut - from));
                if (cut == std::string_view::npos)
                    break;
                from = cut + 1;
            }
            parts.insert(parts.end(), split.rbegin(), split.rend());
        };
        push(text);
        int links = 0;
        while (!parts.empty()) {
            const std::string part = std::move(parts.back());
            parts.pop_back();
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                const std::size_t cut = walked.rfind('/');
                walked.resize(cut == std::string::npos ? 0 : cut);
                continue;
            }
            const std::string next = walked + '/' + part;
            if (isOwn(next))
                return std::nullopt;
            struct stat info {};
            if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
                walked = next;
                continue;
            }
            if (++links > maxLinks)
                return walked;
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
            if (length <= 0 || std::size_t(length) >= sizeof target) {
                walked = next;
                continue;
            }
            if (target[0] == '/')
                walked.clear();
            push(std::string_view(target, std::size_t(length)));
        }
        return walked;
    }

    std::string m_own;
    std::map<std::string, std::optional<std::string>> m_folders;
};

// The path that travels for an argument: absolute, "." parts and doubled
// separators gone unless ".." parts would make that mean another file.
std::string handoffPath(const std::string &argument, const std::string &currentFolder) {
    if (argument[0] == '/' || currentFolder.empty())
        return argument;
    std::string joined = currentFolder;
    if (joined.back() != '/')
        joined += '/';
    std::vector<std::string_view> kept;
    bool hasUp = false;
    const std::string_view text = argument;
    for (std::size_t from = 0;;) {
        const std::size_t cut = text.find('/', from);
        const std::string_view part = text.substr(from, cut - from);
        hasUp = hasUp || part == "..";
        if (!part.empty() && part != ".")
            kept.push_back(part);
        if (cut == std::string_view::npos)
            break;
        from = cut + 1;
    }
    if (hasUp)
        return joined + argument;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += kept[i];
    }
    return joined;
}

ucred peerOf(int fd, bool &known) {
    ucred peer{};
    socklen_t size = sizeof peer;
    known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer;
    return peer;
}

// The window at the other end runs as this user, as the window asks of its
// launches.
bool isOwnUserPeer(int fd) {
    bool known = false;
    const ucred peer = peerOf(fd, known);
    return known && peer.uid == ::geteuid();
}

// False when the window sees another tree of files (another mount
// namespace): a name handed to it would mean another file.
bool seesSameFiles(int fd) {
    bool known = false;
    const ucred peer = peerOf(fd, known);
    if (!known || peer.pid <= 0)
        return true;
    const auto namespaceOf = [](const std::string &process) {
        char target[256];
        const std::string link = "/proc/" + process + "/ns/mnt";
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        return length > 0 ? std::string(target, std::size_t(length)) : std::string();
    };
    const std::string here = namespaceOf("self");
    const std::string there = namespaceOf(std::to_string(peer.pid));
    return here.empty() || there.empty() || here == there;
}

int connectTo(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A connect that waits for room in a busy listener's queue waits this
    // long at most.
    const timeval timeout{connectTimeoutMs / 1000, (connectTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    const int flags = result == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Sent {
    answered,   // every frame
    broken,     // the connection ended first: try again
    unanswered, // still connected, but no progress in time
};

// One connection: the frames go out together, each answered once taken.
class Channel {
public:
    explicit Channel(int fd) : m_fd(fd) {}
    ~Channel() { ::close(m_fd); }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    Sent sendAll(std::string bytes, std::size_t wanted, std::size_t &answered) {
        m_outgoing = std::move(bytes);
        flush();
        if (m_sendFailed)
            return Sent::broken;
        Deadline progress(progressTimeoutMs);
        std::size_t unwritten = m_outgoing.size();
        for (;;) {
            const std::size_t before = m_answers;
            receive();
            answered = m_answers;
            if (m_malformed)
                return Sent::broken;
            if (m_answers >= wanted)
                return Sent::answered;
            if (m_answers != before || m_outgoing.size() != unwritten) {
                unwritten = m_outgoing.size();
                progress.renew(progressTimeoutMs);
            }
            if (m_ended)
                return Sent::broken;
            if (progress.expired())
                break;
            wait(progress.remaining() < 100 ? progress.remaining() : 100);
        }
        // No progress in time. Ending this side first lets the window refuse
        // whatever it reads later; answers already under way still count.
        ::shutdown(m_fd, SHUT_WR);
        const Deadline grace(giveUpGraceMs);
        while (!grace.expired() && !m_ended && !m_malformed) {
            if (!wait(grace.remaining()))
                break;
        }
        receive();
        answered = m_answers;
        return m_answers >= wanted ? Sent::answered : Sent::unanswered;
    }

private:
    void flush() {
        while (!m_outgoing.empty() && !m_sendFailed) {
            const ssize_t sent = ::send(m_fd, m_outgoing.data(), m_outgoing.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (sent <= 0) {
                // What the window sent before it went is still read.
                m_sendFailed = true;
                m_outgoing.clear();
                return;
            }
            m_outgoing.erase(0, std::size_t(sent));
        }
    }

    // Counts the answers that have arrived, without waiting.
    void receive() {
        char buffer[4096];
        while (!m_ended) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0) {
                m_ended = true;
                return;
            }
            // Every answer is u32 0: any other byte is no answer.
            for (ssize_t i = 0; i < got; ++i)
                m_malformed = m_malformed || buffer[i] != '\0';
            m_replyBytes += std::size_t(got);
            m_answers = m_replyBytes / handoffWire::replySize;
        }
    }

    bool wait(int ms) {
        if (m_ended)
            return false;
        pollfd watched{m_fd, short(POLLIN | (m_outgoing.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&watched, 1, ms) <= 0)
            return false;
        flush();
        receive();
        return true;
    }

    int m_fd;
    std::string m_outgoing;
    std::size_t m_replyBytes = 0;
    std::size_t m_answers = 0;
    bool m_ended = false;
    bool m_sendFailed = false;
    bool m_malformed = false;
};

// The folder of the lock and the socket, set up as the launch on Qt Core
// sets it up; none when anything about it needs a word to the user.
std::optional<std::string> privateFolder() {
    // The runtime location as Qt takes it, when Qt would take it as it is.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime == nullptr || runtime[0] != '/' || ::stat(runtime, &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0700)
        return std::nullopt;
    std::string folder = std::string(runtime) + "/kelvr8";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    return folder;
}

// The lock file of the folder, opened: -1 when it is refused for any reason.
int openLock(const std::string &folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    struct stat info {};
    // Only a folder of this user that nobody else may even enter.
    if (::fstat(folderFd, &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700) {
        ::close(folderFd);
        return -1;
    }
    const int fd =
        ::openat(folderFd, "kelvr8sum.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(folderFd);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Locked { taken, held, failed };

Locked tryLock(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Locked::taken;
    return errno == EWOULDBLOCK ? Locked::held : Locked::failed;
}

// One file to hand over, with the argument it stands for.
struct Item {
    std::string frame;
    char *argument = nullptr;
};

} // namespace

int main(int argc, char *argv[]) {
    const std::vector<char *> asGiven(argv, argv + argc);
    // Only files, and -r, which changes nothing for them.
    std::vector<char *> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && !argument.empty() && argument[0] == '-') {
            if (argument != "-r" && argument != "--recursive")
                continueInQtLaunch(asGiven, -1);
        } else {
            files.push_back(argv[i]);
        }
    }
    // A lock handed over by another launch is the Qt launch's to take over.
    if (std::getenv(lockVariable) != nullptr)
        continueInQtLaunch(asGiven, -1);
    const std::optional<std::string> folder = privateFolder();
    if (!folder)
        continueInQtLaunch(asGiven, -1);
    const int lockFd = openLock(*folder);
    if (lockFd < 0)
        continueInQtLaunch(asGiven, -1);
    switch (tryLock(lockFd)) {
    case Locked::taken:
        // No window runs: this launch becomes it, and the window walks the
        // arguments itself.
        becomeWindow(argc, argv, lockFd);
    case Locked::failed:
        ::close(lockFd);
        continueInQtLaunch(asGiven, -1);
    case Locked::held:
        break;
    }

    // A window runs: the files go to it as they are named here.
    std::string currentFolder;
    if (char *cwd = ::getcwd(nullptr, 0)) {
        currentFolder = cwd;
        std::free(cwd);
    }
    std::vector<Item> items;
    OwnProcessNames ownProcessNames;
    for (char *file : files) {
        const std::string argument = file;
        struct stat info {};
        // Whatever is left out is said by the launch on Qt Core.
        if (argument.empty() || ::stat(file, &info) != 0 || !S_ISREG(info.st_mode))
            continueInQtLaunch(asGiven, -1);
        const std::string path = handoffPath(argument, currentFolder);
        std::string frame = handoffWire::fileFrame(path);
        if (path[0] != '/' || path.size() >= PATH_MAX || frame.empty() || ownProcessNames(path))
            continueInQtLaunch(asGiven, -1);
        items.push_back({std::move(frame), file});
    }
    if (items.empty())
        items.push_back({handoffWire::activateFrame(), nullptr});

    // What is left to hand over, for the launch on Qt Core.
    std::size_t next = 0;
    const auto rest = [&] {
        if (next == 0)
            return asGiven;
        std::vector<char *> arguments{argv[0], const_cast<char *>("--")};
        for (std::size_t i = next; i < items.size(); ++i)
            arguments.push_back(items[i].argument);
        return arguments;
    };
    const std::string socketPath = *folder + "/kelvr8sum.sock";
    Deadline retrying(retryWindowMs);
    for (;;) {
        const int fd = connectTo(socketPath);
        if (fd >= 0) {
            Channel channel(fd);
            if (!isOwnUserPeer(fd) || (!files.empty() && !seesSameFiles(fd))) {
                ::close(lockFd);
                continueInQtLaunch(rest(), -1);
            }
            std::string bytes;
            for (std::size_t i = next; i < items.size(); ++i)
                bytes += items[i].frame;
            std::size_t answered = 0;
            const Sent sent = channel.sendAll(std::move(bytes), items.size() - next, answered);
            next += answered;
            if (sent == Sent::answered)
                return 0;
            if (sent == Sent::unanswered) {
                ::close(lockFd);
                continueInQtLaunch(rest(), -1);
            }
            if (answered > 0)
                retrying.renew(retryWindowMs);
        }
        // The window may have ended meanwhile; then this launch takes its
        // place with all its arguments, as the one that ended took them away.
        switch (tryLock(lockFd)) {
        case Locked::taken:
            becomeWindow(argc, argv, lockFd);
        case Locked::failed:
        case Locked::held:
            break;
        }
        if (retrying.expired()) {
            ::close(lockFd);
            continueInQtLaunch(rest(), -1);
        }
        ::usleep(retryPauseMs * 1000);
    }
}

// Paths as a later launch hands them over: made absolute against its own
// folder, and checked for names that mean something else in another process.
#include "handoff.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links followed for one path before giving up, as the system does.
constexpr int MaxLinks = 40;

// Walks a path the way the system resolves it, following symbolic links, and
// tells whether it enters this process's own /proc folder. The real folders
// already walked are kept, so that the many files of one folder cost one
// lstat(2) each.
class ProcessPathWalker {
public:
    ProcessPathWalker()
        : m_own("/proc/" + QByteArray::number(::getpid())), m_ownFolder(m_own + '/') {}

    bool namesOwnProcess(const QByteArray &path, const QByteArray &currentFolder) {
        if (path.isEmpty())
            return false;
        const QByteArray absolute = path.startsWith('/') ? path : currentFolder + '/' + path;
        const qsizetype cut = absolute.lastIndexOf('/');
        const QByteArray folder = absolute.left(cut);
        auto known = m_folders.constFind(folder);
        if (known == m_folders.constEnd())
            known = m_folders.insert(folder, walk({}, folder));
        if (!known->has_value())
            return true;
        const QByteArray last = absolute.mid(cut + 1);
        // A plain file of a real folder is what it says: its folder's
        // listing, read once, tells the links apart without a call per file.
        if (!last.isEmpty() && last != "." && last != "..") {
            const QByteArray next = **known + '/' + last;
            if (next == m_own || next.startsWith(m_ownFolder))
                return true;
            if (!mayBeLink(**known, last))
                return false;
        }
        return !walk(**known, last).has_value();
    }

private:
    // False when name is certainly no symbolic link in the real folder.
    bool mayBeLink(const QByteArray &folder, const QByteArray &name) {
        auto known = m_links.constFind(folder);
        if (known == m_links.constEnd())
            known = m_links.insert(folder, linksIn(folder));
        return !known->has_value() || (*known)->contains(name);
    }

    // The names of the symbolic links in a real folder; none when it cannot
    // be listed.
    static std::optional<QSet<QByteArray>> linksIn(const QByteArray &folder) {
        const QByteArray path = folder.isEmpty() ? QByteArray("/") : folder;
        DIR *listing = ::opendir(path.constData());
        // A folder that is not there holds no link either.
        if (listing == nullptr)
            return errno == ENOENT || errno == ENOTDIR
                       ? std::optional<QSet<QByteArray>>(QSet<QByteArray>())
                       : std::nullopt;
        QSet<QByteArray> links;
        while (const dirent *entry = ::readdir(listing)) {
            bool link = entry->d_type == DT_LNK;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                link =
                    ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(info.st_mode);
            }
            if (link)
                links.insert(QByteArray(entry->d_name));
        }
        ::closedir(listing);
        return links;
    }

    // The real path that text leads to from the real folder start; none when
    // it enters this process's /proc folder. A part that does not exist ends
    // the walk: nothing below it is this process's.
    std::optional<QByteArray> walk(QByteArray walked, const QByteArray &text) const {
        QList<QByteArray> parts; // still to walk, last first
        const auto push = [&parts](const QByteArray &more) {
            const QList<QByteArray> split = more.split('/');
            for (auto part = split.rbegin(); part != split.rend(); ++part)
                parts.append(*part);
        };
        push(text);
        int links = 0;
        while (!parts.isEmpty()) {
            const QByteArray part = parts.takeLast();
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                walked.truncate(std::max<qsizetype>(walked.lastIndexOf('/'), 0));
                continue;
            }
            const QByteArray next = walked + '/' + part;
            if (next == m_own || next.startsWith(m_ownFolder))
                return std::nullopt;
            struct stat info {};
            if (::lstat(next.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
                walked = next;
                continue;
            }
            if (++links > MaxLinks)
                return walked;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length =
                ::readlink(next.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size()) {
                walked = next;
                continue;
            }
            target.truncate(length);
            if (target.startsWith('/'))
                walked.clear();
            push(target);
        }
        return walked;
    }

    QByteArray m_own;
    QByteArray m_ownFolder;
    QHash<QByteArray, std::optional<QByteArray>> m_folders;
    QHash<QByteArray, std::optional<QSet<QByteArray>>> m_links;
};

} // namespace

QByteArray currentFolderPath() {
    char *path = ::getcwd(nullptr, 0);
    if (path == nullptr)
        return {};
    QByteArray folder(path);
    std::free(path);
    return folder;
}

QByteArray handoffPath(const QByteArray &argument, const QByteArray &currentFolder) {
    if (argument.startsWith('/') || currentFolder.isEmpty())
        return argument;
    QByteArray joined = currentFolder;
    if (!joined.endsWith('/'))
        joined += '/';
    const QList<QByteArray> parts = argument.split('/');
    if (parts.contains(".."))
        return joined + argument;
    QList<QByteArray> kept;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty() && part != ".")
            kept.append(part);
    }
    return joined + kept.join('/');
}

struct OwnProcessNames::Walker : ProcessPathWalker {};

OwnProcessNames::OwnProcessNames() : m_walker(std::make_unique<Walker>()) {}
OwnProcessNames::~OwnProcessNames() = default;

bool OwnProcessNames::operator()(const QByteArray &path, const QByteArray &currentFolder) {
    return m_walker->namesOwnProcess(path, currentFolder);
}

bool namesOwnProcess(const QByteArray &path, const QByteArray &currentFolder) {
    return ProcessPathWalker().namesOwnProcess(path, currentFolder);
}

QByteArray sharedNameOf(const QByteArray &path) {
    char *real = ::realpath(path.constData(), nullptr);
    if (real == nullptr)
        return {};
    const QByteArray name(real);
    std::free(real);
    struct stat here {};
    struct stat there {};
    if (::stat(path.constData(), &here) != 0 || ::stat(name.constData(), &there) != 0 ||
        here.st_dev != there.st_dev || here.st_ino != there.st_ino || namesOwnProcess(name, {}))
        return {};
    return name;
}

bool seesSameFiles(qintptr socketDescriptor) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid <= 0)
        return true;
    const auto namespaceOf = [](const QByteArray &process) {
        QByteArray target(256, Qt::Uninitialized);
        const QByteArray link = "/proc/" + process + "/ns/mnt";
        const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
        return length > 0 ? target.left(length) : QByteArray();
    };
    const QByteArray here = namespaceOf("self");
    const QByteArray there = namespaceOf(QByteArray::number(peer.pid));
    return here.isEmpty() || there.isEmpty() || here == there;
#else
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

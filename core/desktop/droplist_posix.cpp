#include "desktop/droplist.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray localPathOfUrl(const QUrl &url) {
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The encoded form keeps every byte of the name as the sender gave it.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A zero byte would cut the name short at the system call.
    if (!path.startsWith('/') || path.contains('\0'))
        return {};
    return path;
}

QUrl containingFolderUrl(const QByteArray &path) {
    QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    if (!folder.startsWith('/')) {
        // The current folder as the system's bytes; QDir would make it text.
        QByteArray current(4096, '\0');
        while (::getcwd(current.data(), static_cast<size_t>(current.size())) == nullptr) {
            if (errno != ERANGE)
                return {};
            current.resize(current.size() * 2);
        }
        current.truncate(qsizetype(std::strlen(current.constData())));
        if (!current.endsWith('/'))
            current.append('/');
        folder.prepend(current);
    }
    // After a symbolic link ".." leaves the link's target, not the folder the
    // text shows: the file's real folder is the system's reading of it.
    if (folder.split('/').contains("..")) {
        if (char *real = ::realpath(folder.constData(), nullptr)) {
            folder = QByteArray(real);
            std::free(real);
            if (!folder.endsWith('/'))
                folder.append('/');
        }
    }
    return QUrl::fromEncoded("file://" + folder.toPercentEncoding("/"), QUrl::StrictMode);
}

const char DropWalker::folderEnd = '/';

QByteArray DropWalker::droppedFolder(QByteArray item) {
    while (item.size() > 1 && item.endsWith('/'))
        item.chop(1);
    if (!item.endsWith('/'))
        item.append('/');
    return item;
}

void DropWalker::enterFolder(const QByteArray &folder) {
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return;
    const int fd = ::dirfd(dir);
    Frame frame;
    frame.folder = folder;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        struct stat info {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode)   ? DT_DIR
                   : S_ISREG(info.st_mode) ? DT_REG
                   : S_ISLNK(info.st_mode) ? DT_LNK
                                           : DT_UNKNOWN;
        }
        // A link counts only when it leads to a regular file; one to a
        // folder is not followed, which keeps loops out.
        if (type == DT_LNK)
            type =
                ::fstatat(fd, name, &info, 0) == 0 && S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        if (type == DT_DIR)
            frame.children.push_back(QByteArray(name) + '/');
        else if (type == DT_REG)
            frame.children.emplace_back(name);
    }
    ::closedir(dir);
    if (frame.children.empty())
        return;
    // QByteArray orders by unsigned bytes, then by length: byte order of paths.
    std::sort(frame.children.begin(), frame.children.end());
    m_stack.push_back(std::move(frame));
}

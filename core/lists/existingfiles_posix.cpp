#include "lists/existingfiles.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum : unsigned char { NotAFile = 0, AFile = 1, AskStat = 2 };

unsigned char kindOf(unsigned char type) {
    switch (type) {
    case DT_REG:
        return AFile;
    case DT_LNK:     // stat(2) follows it
    case DT_UNKNOWN: // the file system does not say
        return AskStat;
    default:
        return NotAFile;
    }
}

} // namespace

void ExistingFileCache::readFolder(const QByteArray &folderPath, Folder &folder) {
    folder.useStat = true;
    const QByteArray dir = folderPath.isEmpty() ? QByteArrayLiteral(".") : folderPath;
    // stat(2) of a name needs search permission on its folder, a reading
    // needs read permission: only where both agree is the reading used.
    if (::faccessat(AT_FDCWD, dir.constData(), X_OK, AT_EACCESS) != 0) {
        // A folder that cannot be searched, or is none: no name in it can
        // be stat'ed, so none is an existing file. An empty reading says so.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP ||
            errno == ENAMETOOLONG) {
            folder.read = true;
            folder.useStat = false;
        }
        return;
    }
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return;
    }
    QHash<QByteArray, unsigned char> names;
    bool complete = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        if (--m_budget < 0)
            break;
        names.insert(QByteArray(entry->d_name), kindOf(entry->d_type));
    }
    ::closedir(stream);
    if (!complete)
        return;
    folder.names = std::move(names);
    folder.read = true;
    folder.useStat = false;
}

#include "fileargs.h"

#include "base/filepath.h"
#include "desktop/droplist.h"

#include <QString>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

void saySkipped(std::FILE *err, const QByteArray &argument, const QByteArray &why) {
    const QByteArray line =
        "kelvr8: " + pathDisplayText(argument).toLocal8Bit() + ": skipped: " + why + '\n';
    std::fputs(line.constData(), err);
}

// Why stat(2) failed, in the words of the rest of the messages.
QByteArray failureText(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return "no such file";
    QByteArray text(std::strerror(error));
    if (!text.isEmpty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

QList<QByteArray> takeFileArguments(const QList<QByteArray> &arguments, bool recursive,
                                    const std::function<bool()> &confirmMany, std::FILE *err) {
    // Each argument: a file, or a folder's walk, in command-line order.
    struct Item {
        QByteArray file;
        std::unique_ptr<DropWalker> folder;
        QByteArray argument;
    };
    std::vector<Item> items;
    for (const QByteArray &argument : arguments) {
        struct stat info {};
        if (argument.isEmpty() || argument.contains('\0')) {
            saySkipped(err, argument, "no such file");
            continue;
        }
        if (::stat(argument.constData(), &info) != 0) {
            saySkipped(err, argument, failureText(errno));
        } else if (S_ISREG(info.st_mode)) {
            items.push_back({argument, nullptr, argument});
        } else if (!S_ISDIR(info.st_mode)) {
            saySkipped(err, argument, "not a regular file");
        } else if (!recursive) {
            saySkipped(err, argument, "a folder (-r takes the files in it)");
        } else {
            items.push_back(
                {{}, std::make_unique<DropWalker>(QList<QByteArray>{argument}), argument});
        }
    }

    // The folders are counted only as far as the question needs.
    qsizetype found = 0;
    bool many = false;
    for (Item &item : items) {
        if (!item.folder)
            continue;
        item.folder->walk(RecursiveConfirmAbove - found);
        found += item.folder->fileCount();
        if (found > RecursiveConfirmAbove) {
            many = true;
            break;
        }
    }
    const bool takeFolders = !many || (confirmMany && confirmMany());

    QList<QByteArray> files;
    for (Item &item : items) {
        if (!item.folder) {
            files.append(item.file);
            continue;
        }
        if (!takeFolders) {
            saySkipped(err, item.argument, "more than 1,000 files in the folders, not confirmed");
            continue;
        }
        item.folder->walk();
        if (item.folder->fileCount() == 0)
            saySkipped(err, item.argument, "no regular file in the folder");
        for (const DropAction &action : item.folder->actions())
            files.append(action.path);
    }
    return files;
}

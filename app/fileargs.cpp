/*
 * Turns command-line arguments into the list of files to hash. A first pass sorts the arguments
 * with stat, reports the unusable ones and queues the rest in order. Folder walkers are then run
 * under a shared limit to decide whether confirmation is needed. The last pass builds the result
 * from the same queue, so files and folder contents keep command-line order.
 */
#include "fileargs.h"

#include "base/filepath.h"
#include "desktop/droplist.h"
#include "translations.h"

#include <QString>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

void saySkipped(std::FILE *err, const QByteArray &argument, const QString &why) {
    // Both values go into one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    const QByteArray line = "kelvr8: " +
                            cliTranslate("FileArguments", "%1: skipped: %2")
                                .arg(pathDisplayText(argument), why)
                                .toLocal8Bit() +
                            '\n';
    std::fputs(line.constData(), err);
}

// Why stat(2) failed, in the words of the rest of the messages.
QString failureText(int error) {
    // ENOTDIR arises when a file stands where the path needs a folder, as in "a.txt/b".
    if (error == ENOENT || error == ENOTDIR)
        return cliTranslate("FileArguments", "no such file");
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

QList<QByteArray> takeFileArguments(const QList<QByteArray> &arguments, bool recursive,
                                    const std::function<bool()> &confirmMany, std::FILE *err) {
    // Each argument: a file, or a folder's walk, in command-line order.
    struct Item {
        QByteArray file;
        // Null marks a plain file; the later passes branch on this.
        std::unique_ptr<DropWalker> folder;
        QByteArray argument;
    };
    std::vector<Item> items;
    for (const QByteArray &argument : arguments) {
        struct stat info {};
        // stat would stop at an embedded NUL and test a different, shorter name.
        if (argument.isEmpty() || argument.contains('\0')) {
            saySkipped(err, argument, cliTranslate("FileArguments", "no such file"));
            continue;
        }
        if (::stat(argument.constData(), &info) != 0) {
            saySkipped(err, argument, failureText(errno));
        } else if (S_ISREG(info.st_mode)) {
            items.push_back({argument, nullptr, argument});
        } else if (!S_ISDIR(info.st_mode)) {
            saySkipped(err, argument, cliTranslate("FileArguments", "not a regular file"));
        } else if (!recursive) {
            saySkipped(err, argument,
                       cliTranslate("FileArguments", "a folder (-r takes the files in it)"));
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
        // Earlier folders use up the limit: after 600 files the next walk gets 400. The loop ends
        // once found passes the limit, so this is never negative.
        item.folder->walk(RecursiveConfirmAbove - found);
        found += item.folder->fileCount();
        if (found > RecursiveConfirmAbove) {
            many = true;
            break;
        }
    }
    // Asked at most once, for all folders together; an empty confirmMany counts as no.
    const bool takeFolders = !many || (confirmMany && confirmMany());

    QList<QByteArray> files;
    for (Item &item : items) {
        if (!item.folder) {
            files.append(item.file);
            continue;
        }
        if (!takeFolders) {
            saySkipped(err, item.argument,
                       cliTranslate("FileArguments",
                                    "more than 1,000 files in the folders, not confirmed"));
            continue;
        }
        // Walks without the limit, since counting may have stopped before this folder.
        item.folder->walk();
        if (item.folder->fileCount() == 0)
            saySkipped(err, item.argument,
                       cliTranslate("FileArguments", "no regular file in the folder"));
        for (const DropAction &action : item.folder->actions())
            files.append(action.path);
    }
    return files;
}

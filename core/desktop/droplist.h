// What a drop of local files and folders asks for: the files to queue for
// hashing and the checksum lists to verify, in the order they were dropped.
// Paths are the system's bytes from end to end; no name is ever turned into
// text on the way.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <vector>

// True for a name of a checksum list, in any letter case: one that ends in
// ".md5sum" or ".md5", or in the name of a SHA or BLAKE2b list (".sha256",
// ".sha256sum", ".sha1", ".sha512sum", ".b2", ...), or is one of the names
// download pages give them ("MD5SUMS", "SHA256SUMS", "B2SUMS",
// "SHA256SUMS.txt").
bool isChecksumListName(const QByteArray &path);

// The exact path bytes of a local file URL, taken from its percent-encoded
// path: QUrl::toLocalFile() goes through UTF-8 text and would change a name
// that is not UTF-8. Empty for a URL that names no file on this machine.
QByteArray localPathOfUrl(const QUrl &url);

// The file URL of the folder that holds the file at path (the system's
// bytes), for the desktop's file manager. A relative path is taken from the
// current folder. Every byte of the name is kept, percent-encoded.
QUrl containingFolderUrl(const QByteArray &path);

struct DropAction {
    enum Kind { QueueFile, VerifyList };
    Kind kind = QueueFile;
    QByteArray path;

    bool operator==(const DropAction &other) const = default;
};

// Walks the dropped items: a regular file (or a link to one) is queued, or
// verified when its name marks a checksum list; a folder gives its regular
// files, recursively, in the byte order of their paths. Inside a folder a
// link to a folder is never followed, so a link loop cannot trap the walk,
// and anything but a regular file (a pipe, a device, a dangling link) is
// left out, as is a folder that cannot be read.
//
// The walk can stop once more files than a limit were found, and go on
// later from where it stopped: a drop of a huge tree is counted only as far
// as the question "so many files?" needs, and walked once in all.
class DropWalker {
public:
    explicit DropWalker(const QList<QByteArray> &items);

    // Walks on until more than limit files are queued in all (a negative
    // limit: to the end). True once the walk has reached its end.
    bool walk(qsizetype limit = -1);
    bool atEnd() const;

    // What the walk found so far, in order.
    const QList<DropAction> &actions() const { return m_actions; }
    // How many of them queue a file.
    qsizetype fileCount() const { return m_fileCount; }

private:
    struct Frame {
        QByteArray folder; // ends in "/"
        // Names of regular files, and of folders with a "/" appended: sorted
        // as bytes, they give the byte order of the full paths.
        std::vector<QByteArray> children;
        size_t next = 0;
    };

    void enterFolder(const QByteArray &folder);
    void addFile(const QByteArray &path, bool mayBeList);
    // The system's: the separator that ends a folder's name among a frame's
    // children, and a dropped folder's path made to end in one.
    static const char folderEnd;
    static QByteArray droppedFolder(QByteArray item);

    QList<QByteArray> m_items;
    qsizetype m_nextItem = 0;
    std::vector<Frame> m_stack;
    QList<DropAction> m_actions;
    qsizetype m_fileCount = 0;
};

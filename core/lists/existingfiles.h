// Tells which names are existing files, for the many names of a checksum
// list, with the answers of isExistingFile() but far fewer system calls.
#pragma once

#include <QByteArray>
#include <QHash>

// A folder asked about often is read once (a few getdents(2) calls for
// thousands of names) and its names are answered from that reading; other
// names get one stat(2) each, as isExistingFile() does. Names whose folder
// entry cannot tell (a symbolic link, a file system without entry types)
// are stat'ed too, so links to files count and links to folders do not. A
// folder that does not exist, or cannot be searched, holds no existing file.
//
// The readings are taken once and kept: the cache is for one pass over a
// list, not for files that change meanwhile. Main thread only.
class ExistingFileCache {
public:
    // A folder is read once it has been asked about this many times.
    static constexpr int ReadAfter = 8;

    // entryBudget bounds the folder entries read in all: a huge folder asked
    // about for a few names is not read whole. Past it, names are stat'ed.
    explicit ExistingFileCache(qsizetype entryBudget);

    // True for an existing file (a regular one, or a link to one).
    bool operator()(const QByteArray &path);

    // System calls made so far for single names (for tests and benchmarks).
    qsizetype statCalls() const { return m_statCalls; }

private:
    struct Folder {
        int asked = 0;
        bool read = false;    // names holds its entries
        bool useStat = false; // reading failed or was too large: stat each name
        // Entry name -> whether its entry alone proves a regular file (1),
        // proves something else (0), or cannot tell (2).
        QHash<QByteArray, unsigned char> names;
    };

    bool statFile(const QByteArray &path);
    void readFolder(const QByteArray &folder, Folder &entry);

    QHash<QByteArray, Folder> m_folders;
    qsizetype m_budget;
    qsizetype m_statCalls = 0;
};

// Small helpers that several tests share: files to hash and the digests that
// md5sum, an independent implementation, gives for them. QtCore only, so that
// tests of the lower libraries can use them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

// Sets the process's current folder for one test and puts it back when the
// test leaves, passing or failing.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString &folder) : m_saved(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString m_saved;
};

// Removes a folder and all it holds by the system's bytes: QDir decodes
// names, and leaves a file whose name is not UTF-8 (and so its folder).
inline bool removeTreeByBytes(const QByteArray &folder) {
    if (folder.isEmpty())
        return false;
    return ::nftw(
               folder.constData(),
               [](const char *path, const struct stat *, int kind, struct FTW *) {
                   return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
               },
               16, FTW_DEPTH | FTW_PHYS) == 0;
}

// A QTemporaryDir that also goes when it holds names that are not UTF-8.
class TemporaryFolder : public QTemporaryDir {
public:
    using QTemporaryDir::QTemporaryDir;
    ~TemporaryFolder() {
        if (isValid() && autoRemove())
            removeTreeByBytes(QFile::encodeName(path()));
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
};

// The file's bytes, or none when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes to path, replacing the file and making its folders.
inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The same for a name given as the system's bytes, which need not be UTF-8.
inline bool writeFile(const QByteArray &path, const QByteArray &bytes) {
#ifdef _WIN32
    // Carried names are the UTF-16 name's UTF-8 here.
    return writeFile(QString::fromUtf8(path), bytes);
#else
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
#endif
}

// A file of size bytes that vary with position and seed, so that files of one
// size still differ and a block's worth of data is never repeated.
inline bool writeFile(const QString &path, qint64 size, int seed = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4096) & 0xff);
    return writeFile(path, bytes);
}

// A file of the given size without a byte stored: reads give zeros.
inline bool makeSparseFile(const QString &path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

// Asks the system to forget the file's pages, so that its next read comes
// from the disk. Only a hint: it tells whether the system took it.
inline bool dropFromPageCache(const QString &path) {
#ifdef _WIN32
    // No call drops one file's pages here; unbuffered opens are the way.
    Q_UNUSED(path);
    return false;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped =
        ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
#endif
}

// md5sum's digest of a file (32 lower-case digits), or empty when it fails.
// The file comes on standard input, so that no name needs escaping.
inline QString md5sumOf(const QString &path) {
    QProcess process;
    process.setStandardInputFile(path);
    process.start(QStringLiteral("md5sum"), {});
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().left(32));
}

// A file whose bytes the system makes up at each read (procfs), hashed by
// hash() between two of md5sum's reads of it. True when md5sum read the same
// bytes both times, so that a difference is the hasher's; tried a few times.
template <typename Hash>
bool hashedBetweenSteadyReads(const QString &path, Hash &&hash, QString &ours, QString &theirs) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        theirs = md5sumOf(path);
        ours = hash();
        if (!theirs.isEmpty() && md5sumOf(path) == theirs)
            return true;
    }
    return false;
}

// md5sum's digests of several files, by path; a file md5sum cannot read has
// none.
inline QMap<QString, QString> md5sumsOf(const QStringList &paths) {
    QProcess process;
    process.start(QStringLiteral("md5sum"), QStringList{QStringLiteral("--")} + paths);
    QMap<QString, QString> digests;
    if (!process.waitForFinished(240000))
        return digests;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.size() > 34)
            digests.insert(QString::fromUtf8(line.mid(34)), QString::fromLatin1(line.left(32)));
    }
    return digests;
}

// md5sum's digest of some bytes (32 lower-case digits), or empty when it
// fails.
inline QString md5sumOfBytes(const QByteArray &bytes) {
    QProcess process;
    process.start(QStringLiteral("md5sum"), {});
    if (!process.waitForStarted(30000))
        return {};
    process.write(bytes);
    process.closeWriteChannel();
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput().left(32));
}

// The tool that gives a kind's digest of a file, by the kind's name ("MD5",
// "BLAKE2b-256", "XXH3", ...): coreutils, b3sum, openssl, xxhsum and rhash,
// independent implementations. Empty program for a kind none of them gives.
struct DigestOracle {
    QString program;
    QStringList arguments; // the file's path follows
};
inline DigestOracle digestOracle(const QString &kindName) {
    static const QMap<QString, DigestOracle> tools{
        {QStringLiteral("MD5"), {QStringLiteral("md5sum"), {}}},
        {QStringLiteral("SHA-1"), {QStringLiteral("sha1sum"), {}}},
        {QStringLiteral("SHA-224"), {QStringLiteral("sha224sum"), {}}},
        {QStringLiteral("SHA-256"), {QStringLiteral("sha256sum"), {}}},
        {QStringLiteral("SHA-384"), {QStringLiteral("sha384sum"), {}}},
        {QStringLiteral("SHA-512"), {QStringLiteral("sha512sum"), {}}},
        {QStringLiteral("BLAKE3"), {QStringLiteral("b3sum"), {}}},
        {QStringLiteral("SHA3-224"),
         {QStringLiteral("openssl"),
          {QStringLiteral("dgst"), QStringLiteral("-sha3-224"), QStringLiteral("-r")}}},
        {QStringLiteral("SHA3-256"),
         {QStringLiteral("openssl"),
          {QStringLiteral("dgst"), QStringLiteral("-sha3-256"), QStringLiteral("-r")}}},
        {QStringLiteral("SHA3-384"),
         {QStringLiteral("openssl"),
          {QStringLiteral("dgst"), QStringLiteral("-sha3-384"), QStringLiteral("-r")}}},
        {QStringLiteral("SHA3-512"),
         {QStringLiteral("openssl"),
          {QStringLiteral("dgst"), QStringLiteral("-sha3-512"), QStringLiteral("-r")}}},
        {QStringLiteral("CRC32"),
         {QStringLiteral("rhash"), {QStringLiteral("--crc32"), QStringLiteral("--simple")}}},
        {QStringLiteral("XXH32"), {QStringLiteral("xxhsum"), {QStringLiteral("-H0")}}},
        {QStringLiteral("XXH64"), {QStringLiteral("xxhsum"), {QStringLiteral("-H1")}}},
        {QStringLiteral("XXH128"), {QStringLiteral("xxhsum"), {QStringLiteral("-H2")}}},
        {QStringLiteral("XXH3"), {QStringLiteral("xxhsum"), {QStringLiteral("-H3")}}},
    };
    if (kindName.startsWith(QStringLiteral("BLAKE2b-"))) {
        return {QStringLiteral("b2sum"), {QStringLiteral("-l"), kindName.mid(8)}};
    }
    return tools.value(kindName);
}

// The digest, hexLength lower-case digits, that the kind's tool gives for
// the file at path; empty when there is no such tool or it fails. Whatever
// the tool writes around it (a name, a tag), the digest is its one word of
// that many hexadecimal digits.
inline QString oracleDigest(const QString &kindName, const QString &path, int hexLength) {
    const DigestOracle oracle = digestOracle(kindName);
    if (oracle.program.isEmpty())
        return {};
    QProcess process;
    process.start(oracle.program, oracle.arguments + QStringList{path});
    if (!process.waitForFinished(240000) || process.exitCode() != 0)
        return {};
    const QString output = QString::fromLatin1(process.readAllStandardOutput());
    static const QRegularExpression hexWord(
        QStringLiteral("(?<![0-9A-Za-z])[0-9a-fA-F]+(?![0-9A-Za-z])"));
    for (auto it = hexWord.globalMatch(output); it.hasNext();) {
        const QString word = it.next().captured();
        if (word.size() == hexLength)
            return word.toLower();
    }
    return {};
}

// Paths as the program carries them: the system's bytes.
inline QList<QByteArray> pathBytes(const QStringList &paths) {
    QList<QByteArray> bytes;
    for (const QString &path : paths)
        bytes.append(path.toUtf8());
    return bytes;
}

// The bytes of a file of the source tree, e.g. "LICENSE".
inline QByteArray sourceFile(const QString &name) {
    return readFile(QStringLiteral(KELVR8_SOURCE_DIR "/") + name);
}

// The regular files under folder, links to regular files among them, as
// find(1) lists them, in byte order of their paths.
inline QList<QByteArray> findFiles(const QByteArray &folder) {
    QProcess find;
    find.start(QStringLiteral("find"),
               {QString::fromLocal8Bit(folder), QStringLiteral("("), QStringLiteral("-type"),
                QStringLiteral("f"), QStringLiteral("-o"), QStringLiteral("-type"),
                QStringLiteral("l"), QStringLiteral("-xtype"), QStringLiteral("f"),
                QStringLiteral(")"), QStringLiteral("-print0")});
    if (!find.waitForFinished(60000))
        return {};
    QList<QByteArray> files = find.readAllStandardOutput().split('\0');
    files.removeAll(QByteArray());
    std::sort(files.begin(), files.end());
    return files;
}

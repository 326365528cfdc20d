// A command-line front to the core hasher, so that whole-process runs can be
// set against md5sum with hyperfine: prints "digest  name" per file as md5sum
// does, one hasher per file as each run of the window makes its own.
//   kelvr8_hashfiles [--rss] [--kind TAG] [--threads N] [--group BYTES]
//                    [--block BYTES] FILE...
// --rss adds the peak resident memory of the process to stderr.
// --kind hashes another kind than MD5 ("BLAKE3", "CRC32", "XXH64", ...), as
// the window's runs do; --threads sets how many threads a big BLAKE3 file is
// split across (default: the allowed CPUs, as the window does; 1: not split),
// --group the bytes each thread reads and hashes at a time, --block the
// read size of a file hashed on one thread.
#include "hashing/filehasher.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

int main(int argc, char **argv) {
    bool rss = false;
    DigestKind kind = Md5Kind;
    Blake3Split split;
    std::size_t block = FileHasher::DefaultBlockSize;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--rss") == 0) {
            rss = true;
        } else if (std::strcmp(argv[first], "--kind") == 0 && first + 1 < argc) {
            const std::optional<DigestKind> named = digestKindOfTag(argv[++first]);
            if (!named) {
                std::fprintf(stderr, "unknown kind %s\n", argv[first]);
                return 2;
            }
            kind = *named;
        } else if (std::strcmp(argv[first], "--threads") == 0 && first + 1 < argc) {
            split.threads = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--block") == 0 && first + 1 < argc) {
            block = std::size_t(std::atoll(argv[++first]));
        } else if (std::strcmp(argv[first], "--group") == 0 && first + 1 < argc) {
            split.groupBytes = std::size_t(std::atoll(argv[++first]));
        } else {
            break;
        }
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        FileHasher hasher(block);
        hasher.setBlake3Split(split);
        const FileHashResult result = hasher.hash(QByteArray(argv[i]), {}, kind);
        if (result.failed())
            status = 1;
        std::printf("%s  %s\n", result.runResultText().toUtf8().constData(), argv[i]);
    }
    if (rss) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "max RSS %ld KiB\n", usage.ru_maxrss);
    }
    return status;
}

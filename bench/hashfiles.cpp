// A command-line front to the core hasher, so that whole-process runs can be
// set against md5sum with hyperfine: prints "digest  name" per file as md5sum
// does, one hasher per file as each run of the window makes its own.
//   kelvr8_hashfiles [--rss] FILE...
// --rss adds the peak resident memory of the process to stderr.
#include "hashing/filehasher.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

int main(int argc, char **argv) {
    bool rss = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--rss") == 0) {
        rss = true;
        first = 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        FileHasher hasher;
        const FileHashResult result = hasher.hash(QByteArray(argv[i]));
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

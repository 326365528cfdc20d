// kelvr8-sums ALGORITHM [--threads N] [--variant V] [-c] FILE...: prints
// "digest  name" for each file with one of the digest unit's newer engines,
// as b3sum, rhash, xxhsum and `openssl dgst` print it; with -c, FILE is a
// list of "digest  name" lines (for crc32 an .sfv list) to verify, as
// `b3sum -c` and `cksfv -f` do. A whole-process
// yardstick against those tools (newdigests.sh), and the engines' own check
// against them.
//   ALGORITHM: blake3, crc32, sha3-224, sha3-256, sha3-384, sha3-512,
//              xxh32, xxh64, xxh3, xxh128
//   --threads N   BLAKE3 of one file split across N threads (default: all)
//   --variant V   portable, avx2, avx512 (BLAKE3); table, pclmul, vpclmul (CRC32)
//   --read KiB    read every file in blocks of KiB (as the window's file
//                 hasher does) instead of mapping it; BLAKE3 on one thread
#include "blake3.h"
#include "crc32.h"
#include "digest.h"
#include "xxhashengine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Reads of 1 MiB, as the window's file hasher reads: the copy-bound engines
// (CRC32, xxHash) took a quarter less time than with 128 KiB reads on a
// cached 4 GiB file, the buffer still in a 1 MiB L2 cache for the engine.
constexpr std::size_t ReadSize = std::size_t(1) << 20;
// Smaller files are read: a mapping costs more than copying a few pages.
constexpr off_t MapFrom = 64 * 1024;

struct Options {
    std::string algorithm;
    int threads = int(std::thread::hardware_concurrency());
    LaneVariant lanes = bestLaneVariant();
    Crc32Variant crc = bestCrc32Variant();
    // Bytes per read(); 0: map regular files.
    std::size_t readBlock = 0;
};

// One file's bytes to a callback: mapped when it is a regular file (BLAKE3
// wants the whole message at once), read in blocks otherwise.
std::size_t readSize(const Options &o) {
    return o.readBlock != 0 ? o.readBlock : ReadSize;
}

template <typename Sink>
int withFile(const char *path, bool wantMapping, std::size_t readBytes, Sink &&sink,
             unsigned char *buffer) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = 0;
    if (wantMapping && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= MapFrom) {
        const std::size_t size = std::size_t(st.st_size);
        void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            sink(static_cast<const unsigned char *>(map), size, true);
            munmap(map, size);
            close(fd);
            return 0;
        }
    }
    bool any = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, readBytes);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        any = true;
        sink(buffer, std::size_t(n), false);
    }
    if (!any && error == 0)
        sink(buffer, 0, false);
    close(fd);
    return error;
}

class Hasher {
public:
    explicit Hasher(const Options &o) : o_(o), blake3_(o.lanes), crc_(o.crc) {
        const std::string &a = o.algorithm;
        if (a.rfind("sha3-", 0) == 0)
            sha3_ = std::make_unique<DigestEngine>(
                *digestKindOfTag(std::string("SHA3-") + a.substr(5)));
        else if (a == "xxh32")
            xxh_ = std::make_unique<XxHash>(XxhVariant::Xxh32);
        else if (a == "xxh64")
            xxh_ = std::make_unique<XxHash>(XxhVariant::Xxh64);
        else if (a == "xxh3")
            xxh_ = std::make_unique<XxHash>(XxhVariant::Xxh3);
        else if (a == "xxh128")
            xxh_ = std::make_unique<XxHash>(XxhVariant::Xxh128);
        else if (a != "blake3" && a != "crc32")
            throw std::invalid_argument("unknown algorithm " + a);
    }

    // The digest's hex of the file, or an empty text with errno set.
    std::string hashFile(const char *path, unsigned char *buffer) {
        unsigned char digest[64];
        std::size_t bytes = 0;
        const bool blake3 = o_.algorithm == "blake3";
        bool whole = false;
        if (blake3)
            blake3_.reset();
        else if (sha3_)
            sha3_->begin(sha3_->kind());
        else if (xxh_)
            xxh_->reset();
        else
            crc_.reset();
        const int error = withFile(
            path, blake3 && o_.readBlock == 0, readSize(o_),
            [&](const unsigned char *p, std::size_t n, bool mapped) {
                if (blake3 && mapped) {
                    blake3Parallel(p, n, o_.threads, digest, o_.lanes);
                    whole = true;
                } else if (blake3) {
                    blake3_.update(p, n);
                } else if (sha3_) {
                    sha3_->update(p, n);
                } else if (xxh_) {
                    xxh_->update(p, n);
                } else {
                    crc_.update(p, n);
                }
            },
            buffer);
        if (error != 0) {
            errno = error;
            return {};
        }
        if (blake3) {
            if (!whole)
                blake3_.finish(digest);
            bytes = Blake3DigestBytes;
        } else if (sha3_) {
            sha3_->finish(digest);
            bytes = std::size_t(sha3_->kind().bytes);
        } else if (xxh_) {
            xxh_->finish(digest);
            bytes = std::size_t(xxh_->bytes());
        } else {
            crc_.finish(digest);
            bytes = 4;
        }
        return digestHex(digest, bytes);
    }

private:
    const Options &o_;
    Blake3 blake3_;
    Crc32 crc_;
    std::unique_ptr<DigestEngine> sha3_;
    std::unique_ptr<XxHash> xxh_;
};

bool parseVariant(std::string_view v, Options &o) {
    if (v == "portable")
        o.lanes = LaneVariant::Portable;
    else if (v == "avx2")
        o.lanes = LaneVariant::Avx2;
    else if (v == "avx512")
        o.lanes = LaneVariant::Avx512;
    else if (v == "table")
        o.crc = Crc32Variant::Table;
    else if (v == "pclmul")
        o.crc = Crc32Variant::Pclmul;
    else if (v == "vpclmul")
        o.crc = Crc32Variant::Vpclmul;
    else
        return false;
    return true;
}

int usage() {
    std::fputs("usage: kelvr8-sums ALGORITHM [--threads N] [--variant V] [-c] FILE...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return usage();
    Options o;
    o.algorithm = argv[1];
    bool check = false;
    std::vector<const char *> files;
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            o.threads = std::atoi(argv[++i]);
        else if (a == "--read" && i + 1 < argc)
            o.readBlock = std::size_t(std::max(std::atoi(argv[++i]), 1)) << 10;
        else if (a == "--variant" && i + 1 < argc) {
            if (!parseVariant(argv[++i], o))
                return usage();
        } else if (a == "-c")
            check = true;
        else
            files.push_back(argv[i]);
    }
    // As the file hasher lays its buffer out: a few cache lines into a page,
    // since source and destination at the same offset in their pages slow
    // the kernel's copy (4 KiB aliasing).
    constexpr std::size_t bufferSkew = 5 * 64;
    std::unique_ptr<unsigned char, decltype(&std::free)> storage(
        static_cast<unsigned char *>(std::aligned_alloc(4096, readSize(o) + 4096)), &std::free);
    unsigned char *const buffer = storage.get() + bufferSkew;
    Hasher hasher(o);
    int status = 0;
    if (!check) {
        std::string out;
        for (const char *f : files) {
            const std::string hex = hasher.hashFile(f, buffer);
            if (hex.empty()) {
                std::fprintf(stderr, "kelvr8-sums: %s: %s\n", f, std::strerror(errno));
                status = 1;
                continue;
            }
            out += hex + "  " + f + "\n";
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return status;
    }
    // Verification: "HEX  NAME" lines, names relative to the current folder.
    std::string out;
    for (const char *listPath : files) {
        std::ifstream list(listPath);
        std::string line;
        while (std::getline(list, line)) {
            std::string name, expected;
            if (o.algorithm == "crc32") {
                // .sfv: "NAME CRC", comments after ';', upper-case digits.
                const auto gap = line.rfind(' ');
                if (line.empty() || line[0] == ';' || gap == std::string::npos)
                    continue;
                name = line.substr(0, gap);
                expected = line.substr(gap + 1);
                for (char &c : expected)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
            } else {
                const auto gap = line.find("  ");
                if (gap == std::string::npos)
                    continue;
                name = line.substr(gap + 2);
                expected = line.substr(0, gap);
            }
            const std::string hex = hasher.hashFile(name.c_str(), buffer);
            const bool ok = !hex.empty() && hex == expected;
            if (!ok)
                status = 1;
            out += name + (ok ? ": OK\n" : ": FAILED\n");
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

// kelvr8-md5sum FILE...: prints "digest  name" for each file, as md5sum
// does, using our digest unit. A whole-process yardstick against md5sum and
// `openssl md5`; with no FILE, or FILE "-", it reads standard input.
#include "md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Large reads cost fewer system calls; 256 KiB and up measured about 10 %
// faster than 16 KiB, and 1 MiB still sits in the L2 cache of current cores.
constexpr std::size_t ReadSize = std::size_t(1) << 20;

// Fills digest from fd; returns 0 or the errno of the failed read.
int hashFd(int fd, unsigned char *buffer, unsigned char digest[16]) {
    TMD5Context context;
    MD5Init(context);
    for (;;) {
        const ssize_t n = read(fd, buffer, ReadSize);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            MD5Final(digest, context); // wipes the context
            return error;
        }
        MD5Update(context, buffer, static_cast<std::uint32_t>(n));
    }
    MD5Final(digest, context);
    return 0;
}

// md5sum's line format: a name holding a backslash or a line break is
// escaped, and the line then starts with a backslash.
std::string outputLine(const unsigned char digest[16], std::string_view name) {
    std::string hex = DigestToHex(digest);
    for (char &c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const bool escape = name.find_first_of("\\\n\r") != std::string_view::npos;
    std::string line;
    line.reserve(hex.size() + name.size() + 4);
    if (escape)
        line += '\\';
    line += hex;
    line += "  ";
    for (char c : name) {
        if (escape && c == '\\')
            line += "\\\\";
        else if (escape && c == '\n')
            line += "\\n";
        else if (escape && c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += '\n';
    return line;
}

} // namespace

int main(int argc, char **argv) {
    // One buffer for the whole run: nothing is allocated per block or file.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[ReadSize]);

    int status = 0;
    const int first = 1;
    const int count = argc > first ? argc - first : 1;
    for (int i = 0; i < count; ++i) {
        const char *name = argc > first ? argv[first + i] : "-";
        const bool standardInput = std::strcmp(name, "-") == 0;
        const int fd = standardInput ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "kelvr8-md5sum: %s: %s\n", name, std::strerror(errno));
            status = 1;
            continue;
        }
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

        unsigned char digest[16];
        const int error = hashFd(fd, buffer.get(), digest);
        if (!standardInput)
            close(fd);
        if (error != 0) {
            std::fprintf(stderr, "kelvr8-md5sum: %s: %s\n", name, std::strerror(error));
            status = 1;
            continue;
        }
        const std::string line = outputLine(digest, name);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kelvr8-md5sum: write error: %s\n", std::strerror(errno));
        status = 1;
    }
    return status;
}

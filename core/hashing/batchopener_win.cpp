// There is no io_uring here: every file is opened one by one, with the same
// checks and failure texts as a batch would give it.
#include "hashing/batchopener.h"

#include "base/sysfile.h"
#include "hashing/descriptors.h"

#include <cerrno>

#include <unistd.h>

struct BatchOpener::Ring {};

BatchOpener::BatchOpener(std::size_t chunk, int batch)
    : m_chunk(chunk), m_batch(batch < 1 ? 1 : batch) {}

BatchOpener::~BatchOpener() = default;

void BatchOpener::flush() {
    // Nothing is ever queued: every file was opened when it was asked for.
}

void BatchOpener::close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

void BatchOpener::openOneByOne(const std::vector<QByteArray> &paths, std::vector<Opened> &results) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Opened &opened = results[i];
        opened = Opened();
        const int error = FileHasher::openOnce(paths[i], opened.fd, opened.size, opened.failed);
        opened.noDescriptor = descriptors::exhausted(error);
    }
}

void BatchOpener::open(const std::vector<QByteArray> &paths, std::vector<Opened> &results) {
    results.assign(paths.size(), Opened());
    openOneByOne(paths, results);
}

void BatchOpener::readChunks(std::vector<ChunkRead> &reads) {
    for (ChunkRead &read : reads) {
        const long n = static_cast<long>(readRetried(read.fd, read.buffer, qint64(read.length)));
        read.result = n;
        read.error = n < 0 ? errno : 0;
    }
}

void BatchOpener::blockingReads(int) {
    // Files are opened for blocking reads here.
}

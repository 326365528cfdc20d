/*
 * Runs one MD5 message through a single context: begin() starts it, update() feeds it in pieces of
 * at most 2^30 bytes, and finish() writes the digest.
 */
#include "md5stream.h"

#include <algorithm>

std::unique_ptr<DigestStream> makeMd5Stream() {
    return std::make_unique<Md5Stream>();
}

void Md5Stream::begin(DigestKind) {
    MD5Init(m_context);
}

void Md5Stream::update(const unsigned char *data, std::size_t length) {
    // MD5Update takes 32-bit lengths.
    while (length > 0) {
        const std::size_t n = std::min<std::size_t>(length, std::size_t{1} << 30);
        MD5Update(m_context, data, static_cast<std::uint32_t>(n));
        data += n;
        length -= n;
    }
}

void Md5Stream::finish(unsigned char *digest) {
    MD5Final(digest, m_context);
}

// The interface every engine file implements: one message at a time, begun,
// fed and finished. Which engine hashes a kind is streamMakersOf()'s to say
// (streammakers.cpp); DigestEngine picks and keeps them. Plain C++, no Qt.
#pragma once

#include "algorithms.h"

#include <cstddef>
#include <memory>

class DigestStream {
public:
    virtual ~DigestStream() = default;
    // Starts a new message in kind, which this engine hashes (its maker's
    // choice for it).
    virtual void begin(DigestKind kind) = 0;
    virtual void update(const unsigned char *data, std::size_t length) = 0;
    // Writes the kind's bytes; a new begin() is needed afterwards.
    virtual void finish(unsigned char *digest) = 0;
};

using DigestStreamMaker = std::unique_ptr<DigestStream> (*)();
// The engine files' makers (md5stream.cpp, evpstream.cpp, blake2bstream.cpp,
// blake3.cpp, crc32.cpp, xxhashengine.cpp).
std::unique_ptr<DigestStream> makeMd5Stream();
std::unique_ptr<DigestStream> makeEvpStream();
std::unique_ptr<DigestStream> makeBlake2bStream();
std::unique_ptr<DigestStream> makeBlake3Stream();
std::unique_ptr<DigestStream> makeCrc32Stream();
std::unique_ptr<DigestStream> makeXxhStream();

// The engines that hash one algorithm. Apart from the table, so that code
// that only reads names, tags and lengths links no engine.
struct DigestStreamMakers {
    DigestStreamMaker engine;             // hashes the default length
    DigestStreamMaker otherLengthsEngine; // hashes the other lengths, if any
};
const DigestStreamMakers &streamMakersOf(DigestAlgorithm algorithm);

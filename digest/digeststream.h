// The interface every engine file implements: one message at a time, begun,
// fed and finished. Which engine hashes a kind is the table's to say
// (algorithms.h); DigestEngine picks and keeps them. Plain C++, no Qt.
#pragma once

#include "algorithms.h"

#include <cstddef>

class DigestStream {
public:
    virtual ~DigestStream() = default;
    // Starts a new message in kind, which this engine hashes (the table's
    // choice for it).
    virtual void begin(DigestKind kind) = 0;
    virtual void update(const unsigned char *data, std::size_t length) = 0;
    // Writes the kind's bytes; a new begin() is needed afterwards.
    virtual void finish(unsigned char *digest) = 0;
};

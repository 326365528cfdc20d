// One engine that hashes one message in any kind the table knows
// (algorithms.h): a thin front that asks streamMakersOf() which engine
// hashes a kind and keeps each engine it made. Plain C++, no Qt.
#pragma once

#include "algorithms.h"
#include "digeststream.h"
#include "md5.h"

#include <cstddef>
#include <memory>
#include <string>

// Lower-case hexadecimal text of a digest.
std::string digestHex(const unsigned char *digest, std::size_t length);

// One message at a time in any kind. Allocates only when a kind's engine is
// used for the first time; reuse it for many messages.
class DigestEngine {
public:
    // Nothing begun: begin() comes first.
    DigestEngine();
    explicit DigestEngine(DigestKind kind);
    ~DigestEngine();
    DigestEngine(const DigestEngine &) = delete;
    DigestEngine &operator=(const DigestEngine &) = delete;

    DigestKind kind() const { return m_kind; }

    // Starts a new message in kind.
    void begin(DigestKind kind);
    void update(const unsigned char *data, std::size_t length);
    // Writes kind().bytes bytes; a new begin() is needed afterwards.
    void finish(unsigned char *digest);

    // Goes on with a message that MD5 lanes began: an MD5 engine takes over
    // the context.
    void beginFromMd5(const TMD5Context &context);

private:
    DigestStream &streamOf(DigestStreamMaker maker);

    struct Made {
        DigestStreamMaker maker = nullptr;
        std::unique_ptr<DigestStream> stream;
    };
    // Each engine at most once: no more engines than two per algorithm.
    std::array<Made, 2 * DigestAlgorithmCount> m_made;
    DigestStream *m_current = nullptr;
    DigestKind m_kind;
};

// The digest of bytes in one call; for tests and small things.
std::string digestHexOf(DigestKind kind, const void *data, std::size_t length);

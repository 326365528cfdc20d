/*
 * Hashes with four variants of libxxhash and offers them as a DigestStream. XxHash switches on
 * variant_ in reset(), update() and finish(), so one message must keep one variant throughout.
 * XxhStream maps a DigestKind to a variant in begin(), which also resets the hasher, and then
 * passes bytes and digest straight through. makeXxhStream() gives the caller a stream of its own,
 * on which begin() comes first.
 */
#include "xxhashengine.h"

#include "digeststream.h"

#include <stdexcept>
#include <utility>

#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// XXH3 through the library's run-time choice of SSE2, AVX2 or AVX-512.
#include <xxh_x86dispatch.h>
#endif

#include <cstring>
#include <new>

int xxhDigestBytes(XxhVariant variant) {
    switch (variant) {
    case XxhVariant::Xxh32:
        return 4;
    case XxhVariant::Xxh64:
    case XxhVariant::Xxh3:
        return 8;
    case XxhVariant::Xxh128:
        return 16;
    }
    return 8;
}

// All three states are allocated up front, so that reset(variant) can change the variant without
// allocating.
struct XxHash::States {
    XXH32_state_t *s32 = XXH32_createState();
    XXH64_state_t *s64 = XXH64_createState();
    XXH3_state_t *s3 = XXH3_createState();
    States() {
        // The destructor does not run when the constructor throws, so whatever was allocated must
        // be released here. The library's free functions accept the null ones.
        if (!s32 || !s64 || !s3) {
            release();
            throw std::bad_alloc();
        }
    }
    ~States() { release(); }
    void release() {
        XXH32_freeState(s32);
        XXH64_freeState(s64);
        XXH3_freeState(s3);
    }
};

XxHash::XxHash(XxhVariant variant) : states_(std::make_unique<States>()), variant_(variant) {
    reset();
}

XxHash::~XxHash() = default;

void XxHash::reset(XxhVariant variant) {
    variant_ = variant;
    reset();
}

void XxHash::reset() {
    switch (variant_) {
    case XxhVariant::Xxh32:
        XXH32_reset(states_->s32, 0);
        return;
    case XxhVariant::Xxh64:
        XXH64_reset(states_->s64, 0);
        return;
    // Xxh3 and Xxh128 share s3, so going from one to the other needs a fresh reset, which drops
    // what was hashed.
    case XxhVariant::Xxh3:
        XXH3_64bits_reset(states_->s3);
        return;
    case XxhVariant::Xxh128:
        XXH3_128bits_reset(states_->s3);
        return;
    }
}

void XxHash::update(const void *data, std::size_t length) {
    switch (variant_) {
    case XxhVariant::Xxh32:
        XXH32_update(states_->s32, data, length);
        return;
    case XxhVariant::Xxh64:
        XXH64_update(states_->s64, data, length);
        return;
    case XxhVariant::Xxh3:
        XXH3_64bits_update(states_->s3, data, length);
        return;
    case XxhVariant::Xxh128:
        XXH3_128bits_update(states_->s3, data, length);
        return;
    }
}

void XxHash::finish(unsigned char *digest) {
    switch (variant_) {
    case XxhVariant::Xxh32: {
        XXH32_canonical_t c;
        // The canonical form fixes the byte order whatever the processor's: the value 0x01020304
        // is written as 01 02 03 04.
        XXH32_canonicalFromHash(&c, XXH32_digest(states_->s32));
        std::memcpy(digest, c.digest, sizeof c.digest);
        return;
    }
    case XxhVariant::Xxh64: {
        XXH64_canonical_t c;
        XXH64_canonicalFromHash(&c, XXH64_digest(states_->s64));
        std::memcpy(digest, c.digest, sizeof c.digest);
        return;
    }
    case XxhVariant::Xxh3: {
        XXH64_canonical_t c;
        // XXH3's 64-bit result has the same type as XXH64's, so the same canonical form serves
        // both.
        XXH64_canonicalFromHash(&c, XXH3_64bits_digest(states_->s3));
        std::memcpy(digest, c.digest, sizeof c.digest);
        return;
    }
    case XxhVariant::Xxh128: {
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits_digest(states_->s3));
        std::memcpy(digest, c.digest, sizeof c.digest);
        return;
    }
    }
}

namespace {

class XxhStream final : public DigestStream {
public:
    void begin(DigestKind kind) override {
        // The table's xxHash rows, each with its variant.
        static constexpr std::pair<DigestAlgorithm, XxhVariant> variants[] = {
            {DigestAlgorithm::Xxh32, XxhVariant::Xxh32},
            {DigestAlgorithm::Xxh64, XxhVariant::Xxh64},
            {DigestAlgorithm::Xxh3, XxhVariant::Xxh3},
            {DigestAlgorithm::Xxh128, XxhVariant::Xxh128}};
        // Only the algorithm picks the variant. One that is not in the list leaves the hasher as
        // it was and throws.
        for (const auto &[algorithm, variant] : variants) {
            if (algorithm == kind.algorithm) {
                m_xxh.reset(variant);
                return;
            }
        }
        throw std::invalid_argument("xxHash has no " + digestName(kind));
    }
    void update(const unsigned char *data, std::size_t length) override {
        m_xxh.update(data, length);
    }
    void finish(unsigned char *digest) override { m_xxh.finish(digest); }

private:
    XxHash m_xxh;
};

} // namespace

std::unique_ptr<DigestStream> makeXxhStream() {
    return std::make_unique<XxhStream>();
}

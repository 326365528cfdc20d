// The xxHash family as xxhsum writes it (-H0 XXH32, -H1 XXH64, -H3 XXH3-64,
// -H2 XXH128), from its authors' libxxhash, which picks the processor's
// widest vectors for XXH3. Seed 0. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum class XxhVariant : std::uint8_t { Xxh32, Xxh64, Xxh3, Xxh128 };

// Digest bytes: 4, 8, 8, 16.
int xxhDigestBytes(XxhVariant variant);

class XxHash {
public:
    explicit XxHash(XxhVariant variant = XxhVariant::Xxh64);
    ~XxHash();
    XxHash(const XxHash &) = delete;
    XxHash &operator=(const XxHash &) = delete;

    XxhVariant variant() const { return variant_; }
    int bytes() const { return xxhDigestBytes(variant_); }

    void reset();
    void reset(XxhVariant variant);
    void update(const void *data, std::size_t length);
    // The canonical form, most significant byte first: its hex is what
    // xxhsum prints. reset() is needed before the next message.
    void finish(unsigned char *digest);

private:
    struct States;
    std::unique_ptr<States> states_;
    XxhVariant variant_;
};

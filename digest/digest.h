// The digest algorithms a checksum list may name, and one engine that hashes
// one message in any of them. MD5 is our own unit; SHA-1, the SHA-2 family
// and BLAKE2b-512 come from libcrypto, which picks the processor's fastest
// code; BLAKE2b of other lengths is our own (libcrypto 3.0 cannot set its
// length, and a shorter BLAKE2b is not a cut of the longer one). Plain C++,
// no Qt.
#pragma once

#include "md5.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class DigestAlgorithm : std::uint8_t { Md5, Sha1, Sha224, Sha256, Sha384, Sha512, Blake2b };

// An algorithm with the length of its digest: fixed for all but BLAKE2b,
// which b2sum -l writes in any whole number of bytes up to 64. Two bytes, so
// that a file entry can keep one.
struct DigestKind {
    DigestAlgorithm algorithm = DigestAlgorithm::Md5;
    std::uint8_t bytes = 16;

    static constexpr DigestKind of(DigestAlgorithm algorithm);
    // BLAKE2b with a digest of bytes (1..64); nothing for any other length.
    static std::optional<DigestKind> blake2b(int bytes);

    constexpr int hexLength() const { return 2 * bytes; }
    friend constexpr bool operator==(DigestKind, DigestKind) = default;
};

inline constexpr int MaxDigestBytes = 64;

constexpr DigestKind DigestKind::of(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        return {algorithm, 16};
    case DigestAlgorithm::Sha1:
        return {algorithm, 20};
    case DigestAlgorithm::Sha224:
        return {algorithm, 28};
    case DigestAlgorithm::Sha256:
        return {algorithm, 32};
    case DigestAlgorithm::Sha384:
        return {algorithm, 48};
    case DigestAlgorithm::Sha512:
    case DigestAlgorithm::Blake2b:
        return {algorithm, 64};
    }
    return {};
}

inline constexpr DigestKind Md5Kind = DigestKind::of(DigestAlgorithm::Md5);

// "MD5", "SHA-256", "BLAKE2b-512", "BLAKE2b-256": the name a user reads.
std::string digestName(DigestKind kind);
// The tag md5sum, sha256sum and b2sum write with --tag: "MD5", "SHA256",
// "BLAKE2b" (512 bits), "BLAKE2b-256".
std::string digestTag(DigestKind kind);
// The kind a list's tag names: the coreutils tags above and openssl's
// ("SHA2-256", "BLAKE2B-512", "SHA1"), in any letter case; nothing for a tag
// of an algorithm not hashed here (SHA3-256, CRC32, ...).
std::optional<DigestKind> digestKindOfTag(std::string_view tag);

// Lower-case hexadecimal text of a digest.
std::string digestHex(const unsigned char *digest, std::size_t length);

// One message at a time in any kind. Allocates only when it is made and
// when a kind is used for the first time; reuse it for many messages.
class DigestEngine {
public:
    explicit DigestEngine(DigestKind kind = Md5Kind);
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
    struct Blake2b;
    struct Evp;
    DigestKind m_kind;
    TMD5Context m_md5{};
    std::unique_ptr<Blake2b> m_blake2b;
    std::unique_ptr<Evp> m_evp;
};

// The digest of bytes in one call; for tests and small things.
std::string digestHexOf(DigestKind kind, const void *data, std::size_t length);

#include "digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int bitsOf(DigestKind kind) {
    return 8 * kind.bytes;
}

// BLAKE2b (RFC 7693), unkeyed, any digest length from 1 to 64 bytes.
constexpr std::array<std::uint64_t, 8> Blake2bIv{
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr std::uint8_t Sigma[12][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                        {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
                                        {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
                                        {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
                                        {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
                                        {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
                                        {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
                                        {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
                                        {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
                                        {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                        {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

constexpr std::uint64_t rotr(std::uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

std::uint64_t load64(const unsigned char *p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

const EVP_MD *fetched(DigestAlgorithm algorithm) {
    // Fetched once: an implicit fetch on every init costs more than hashing
    // a small file.
    static const std::array<EVP_MD *, 7> mds = [] {
        std::array<EVP_MD *, 7> all{};
        all[static_cast<int>(DigestAlgorithm::Sha1)] = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        all[static_cast<int>(DigestAlgorithm::Sha224)] = EVP_MD_fetch(nullptr, "SHA224", nullptr);
        all[static_cast<int>(DigestAlgorithm::Sha256)] = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        all[static_cast<int>(DigestAlgorithm::Sha384)] = EVP_MD_fetch(nullptr, "SHA384", nullptr);
        all[static_cast<int>(DigestAlgorithm::Sha512)] = EVP_MD_fetch(nullptr, "SHA512", nullptr);
        all[static_cast<int>(DigestAlgorithm::Blake2b)] =
            EVP_MD_fetch(nullptr, "BLAKE2B-512", nullptr);
        return all;
    }();
    return mds[static_cast<int>(algorithm)];
}

} // namespace

std::optional<DigestKind> DigestKind::blake2b(int bytes) {
    if (bytes < 1 || bytes > MaxDigestBytes)
        return std::nullopt;
    return DigestKind{DigestAlgorithm::Blake2b, static_cast<std::uint8_t>(bytes)};
}

std::string digestName(DigestKind kind) {
    switch (kind.algorithm) {
    case DigestAlgorithm::Md5:
        return "MD5";
    case DigestAlgorithm::Sha1:
        return "SHA-1";
    case DigestAlgorithm::Sha224:
        return "SHA-224";
    case DigestAlgorithm::Sha256:
        return "SHA-256";
    case DigestAlgorithm::Sha384:
        return "SHA-384";
    case DigestAlgorithm::Sha512:
        return "SHA-512";
    case DigestAlgorithm::Blake2b:
        return "BLAKE2b-" + std::to_string(bitsOf(kind));
    }
    return {};
}

std::string digestTag(DigestKind kind) {
    switch (kind.algorithm) {
    case DigestAlgorithm::Md5:
        return "MD5";
    case DigestAlgorithm::Sha1:
        return "SHA1";
    case DigestAlgorithm::Sha224:
        return "SHA224";
    case DigestAlgorithm::Sha256:
        return "SHA256";
    case DigestAlgorithm::Sha384:
        return "SHA384";
    case DigestAlgorithm::Sha512:
        return "SHA512";
    case DigestAlgorithm::Blake2b:
        return kind.bytes == 64 ? std::string("BLAKE2b")
                                : "BLAKE2b-" + std::to_string(bitsOf(kind));
    }
    return {};
}

std::optional<DigestKind> digestKindOfTag(std::string_view tag) {
    static constexpr std::pair<std::string_view, DigestAlgorithm> fixed[] = {
        {"MD5", DigestAlgorithm::Md5},           {"SHA1", DigestAlgorithm::Sha1},
        {"SHA-1", DigestAlgorithm::Sha1},        {"SHA224", DigestAlgorithm::Sha224},
        {"SHA2-224", DigestAlgorithm::Sha224},   {"SHA-224", DigestAlgorithm::Sha224},
        {"SHA256", DigestAlgorithm::Sha256},     {"SHA2-256", DigestAlgorithm::Sha256},
        {"SHA-256", DigestAlgorithm::Sha256},    {"SHA384", DigestAlgorithm::Sha384},
        {"SHA2-384", DigestAlgorithm::Sha384},   {"SHA-384", DigestAlgorithm::Sha384},
        {"SHA512", DigestAlgorithm::Sha512},     {"SHA2-512", DigestAlgorithm::Sha512},
        {"SHA-512", DigestAlgorithm::Sha512},    {"BLAKE2b", DigestAlgorithm::Blake2b},
        {"BLAKE2b512", DigestAlgorithm::Blake2b}};
    for (const auto &[name, algorithm] : fixed) {
        if (equalIgnoringCase(tag, name))
            return DigestKind::of(algorithm);
    }
    // "BLAKE2b-256", as b2sum -l 256 --tag writes it: whole bytes only.
    constexpr std::string_view prefix = "BLAKE2b-";
    if (tag.size() > prefix.size() && equalIgnoringCase(tag.substr(0, prefix.size()), prefix)) {
        const std::string_view digits = tag.substr(prefix.size());
        int bits = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '0' &&
            bits % 8 == 0)
            return DigestKind::blake2b(bits / 8);
    }
    return std::nullopt;
}

std::string digestHex(const unsigned char *digest, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * length, '0');
    for (std::size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    return text;
}

struct DigestEngine::Blake2b {
    std::uint64_t h[8];
    std::uint64_t t[2];
    unsigned char buffer[128];
    std::size_t filled;
    int outLength;

    void init(int length) {
        std::copy(Blake2bIv.begin(), Blake2bIv.end(), h);
        // Parameter block: digest length, no key, fanout and depth 1.
        h[0] ^= 0x01010000u ^ static_cast<std::uint64_t>(length);
        t[0] = t[1] = 0;
        filled = 0;
        outLength = length;
    }

    void compress(const unsigned char *block, bool last) {
        std::uint64_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = load64(block + 8 * i);
        std::uint64_t v[16];
        for (int i = 0; i < 8; ++i) {
            v[i] = h[i];
            v[i + 8] = Blake2bIv[static_cast<std::size_t>(i)];
        }
        v[12] ^= t[0];
        v[13] ^= t[1];
        if (last)
            v[14] = ~v[14];
        const auto g = [&v](int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
            v[a] = v[a] + v[b] + x;
            v[d] = rotr(v[d] ^ v[a], 32);
            v[c] = v[c] + v[d];
            v[b] = rotr(v[b] ^ v[c], 24);
            v[a] = v[a] + v[b] + y;
            v[d] = rotr(v[d] ^ v[a], 16);
            v[c] = v[c] + v[d];
            v[b] = rotr(v[b] ^ v[c], 63);
        };
        for (const auto &s : Sigma) {
            g(0, 4, 8, 12, m[s[0]], m[s[1]]);
            g(1, 5, 9, 13, m[s[2]], m[s[3]]);
            g(2, 6, 10, 14, m[s[4]], m[s[5]]);
            g(3, 7, 11, 15, m[s[6]], m[s[7]]);
            g(0, 5, 10, 15, m[s[8]], m[s[9]]);
            g(1, 6, 11, 12, m[s[10]], m[s[11]]);
            g(2, 7, 8, 13, m[s[12]], m[s[13]]);
            g(3, 4, 9, 14, m[s[14]], m[s[15]]);
        }
        for (int i = 0; i < 8; ++i)
            h[i] ^= v[i] ^ v[i + 8];
    }

    void count(std::size_t n) {
        t[0] += n;
        if (t[0] < n)
            ++t[1];
    }

    // The last block is compressed only at the end, with its flag: so a
    // full buffer waits until more bytes come.
    void update(const unsigned char *data, std::size_t length) {
        if (length == 0)
            return;
        if (filled + length <= sizeof buffer) {
            std::memcpy(buffer + filled, data, length);
            filled += length;
            return;
        }
        const std::size_t head = sizeof buffer - filled;
        std::memcpy(buffer + filled, data, head);
        data += head;
        length -= head;
        count(sizeof buffer);
        compress(buffer, false);
        while (length > sizeof buffer) {
            count(sizeof buffer);
            compress(data, false);
            data += sizeof buffer;
            length -= sizeof buffer;
        }
        std::memcpy(buffer, data, length);
        filled = length;
    }

    void finish(unsigned char *out) {
        count(filled);
        std::memset(buffer + filled, 0, sizeof buffer - filled);
        compress(buffer, true);
        for (int i = 0; i < outLength; ++i)
            out[i] = static_cast<unsigned char>(h[i / 8] >> (8 * (i % 8)));
    }
};

struct DigestEngine::Evp {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Evp() { EVP_MD_CTX_free(context); }
};

DigestEngine::DigestEngine(DigestKind kind) : m_kind(kind) {
    begin(kind);
}

DigestEngine::~DigestEngine() = default;

void DigestEngine::begin(DigestKind kind) {
    m_kind = kind;
    switch (kind.algorithm) {
    case DigestAlgorithm::Md5:
        MD5Init(m_md5);
        return;
    case DigestAlgorithm::Blake2b:
        if (kind.bytes != 64) {
            if (!m_blake2b)
                m_blake2b = std::make_unique<Blake2b>();
            m_blake2b->init(kind.bytes);
            return;
        }
        break;
    default:
        break;
    }
    if (!m_evp) {
        m_evp = std::make_unique<Evp>();
        if (m_evp->context == nullptr)
            throw std::bad_alloc();
    }
    const EVP_MD *md = fetched(kind.algorithm);
    if (md == nullptr || EVP_DigestInit_ex2(m_evp->context, md, nullptr) != 1)
        throw std::runtime_error("The system's libcrypto has no " + digestName(kind));
}

void DigestEngine::beginFromMd5(const TMD5Context &context) {
    m_kind = Md5Kind;
    m_md5 = context;
}

void DigestEngine::update(const unsigned char *data, std::size_t length) {
    switch (m_kind.algorithm) {
    case DigestAlgorithm::Md5:
        // MD5Update takes 32-bit lengths.
        while (length > 0) {
            const std::size_t n = std::min<std::size_t>(length, std::size_t{1} << 30);
            MD5Update(m_md5, data, static_cast<std::uint32_t>(n));
            data += n;
            length -= n;
        }
        return;
    case DigestAlgorithm::Blake2b:
        if (m_kind.bytes != 64) {
            m_blake2b->update(data, length);
            return;
        }
        break;
    default:
        break;
    }
    if (length > 0 && EVP_DigestUpdate(m_evp->context, data, length) != 1)
        throw std::runtime_error("libcrypto failed to hash");
}

void DigestEngine::finish(unsigned char *digest) {
    switch (m_kind.algorithm) {
    case DigestAlgorithm::Md5:
        MD5Final(digest, m_md5);
        return;
    case DigestAlgorithm::Blake2b:
        if (m_kind.bytes != 64) {
            m_blake2b->finish(digest);
            return;
        }
        break;
    default:
        break;
    }
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(m_evp->context, digest, &written) != 1 || written != m_kind.bytes)
        throw std::runtime_error("libcrypto failed to hash");
}

std::string digestHexOf(DigestKind kind, const void *data, std::size_t length) {
    DigestEngine engine(kind);
    engine.update(static_cast<const unsigned char *>(data), length);
    unsigned char digest[MaxDigestBytes];
    engine.finish(digest);
    return digestHex(digest, kind.bytes);
}

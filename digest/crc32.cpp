/*
 * Computes the reflected CRC-32 of a run of bytes in one of three ways: sixteen-byte table
 * slicing, 128-bit carry-less folding, or the same folding on 512-bit registers. crc32Update()
 * chooses by the requested variant, the length and the CPU. A folding routine takes the pointer
 * and length by reference, consumes whole 16-byte pieces and returns a plain register, from which
 * the table code finishes the tail. The register is inverted only in crc32Update(), so everything
 * below it works on the raw value. Crc32Stream puts the running checksum behind the DigestStream
 * interface.
 */
#include "crc32.h"

#include "digeststream.h"
#include "lanetranspose.h"

#include <array>

#if LANETRANSPOSE_X86
#include <wmmintrin.h>
#endif

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320; // x^32 + ... + 1, bits reflected

// Slicing tables: Tables[k][b] is the register after byte b followed by k
// zero bytes, so sixteen bytes cost sixteen independent lookups.
constexpr std::array<std::array<std::uint32_t, 256>, 16> makeTables() {
    std::array<std::array<std::uint32_t, 256>, 16> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Eight shifts per byte; a 1 falling off the low end stands for x^32 and is replaced by
        // the polynomial. For i = 128 seven shifts leave 1 and the eighth gives 0xEDB88320.
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ Polynomial : c >> 1;
        t[0][i] = c;
    }
    // One more zero byte is one more table step on the previous entry, so t[0] must be complete
    // first and k must ascend.
    for (std::size_t k = 1; k < 16; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
    return t;
}
constexpr auto Tables = makeTables();

// Built byte by byte, so it works at any alignment and host byte order. The first message byte
// lands in the low bits, where the reflected register expects it.
inline std::uint32_t load32(const unsigned char *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The register (pre- and post-inversion left to the caller) after the bytes.
std::uint32_t registerByTables(std::uint32_t r, const unsigned char *p, std::size_t n) {
    const auto &t = Tables;
    for (; n >= 16; p += 16, n -= 16) {
        // The register spans four bytes, so it mixes into the first word only. Byte 0 has fifteen
        // bytes after it and uses t[15]; byte 15 has none and uses t[0].
        const std::uint32_t a = r ^ load32(p), b = load32(p + 4), c = load32(p + 8),
                            d = load32(p + 12);
        r = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
            t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
            t[7][c & 0xff] ^ t[6][(c >> 8) & 0xff] ^ t[5][(c >> 16) & 0xff] ^ t[4][c >> 24] ^
            t[3][d & 0xff] ^ t[2][(d >> 8) & 0xff] ^ t[1][(d >> 16) & 0xff] ^ t[0][d >> 24];
    }
    for (; n > 0; ++p, --n)
        r = (r >> 8) ^ t[0][(r ^ *p) & 0xff];
    return r;
}

#if LANETRANSPOSE_X86

// Folding: a 128-bit piece of the message moved D bits further on is its
// low half times x^(D+32) plus its high half times x^(D-32), modulo the
// polynomial, all reflected (the constants are those powers reduced,
// reflected and shifted left once). The message stays congruent, so the
// last folded 16 bytes have the CRC register of all that went before.
constexpr long long fold128Low = 0x1751997d0, fold128High = 0x0ccaa009e;
constexpr long long fold256Low = 0x0f1da05aa, fold256High = 0x15a546366;
constexpr long long fold384Low = 0x03db1ecdc, fold384High = 0x174359406;
constexpr long long fold512Low = 0x154442bd4, fold512High = 0x1c6e41596;
// The distance is the stride in bits: 2048 for the 256-byte loop, 512 for a 64-byte one, 128 for
// neighbouring pieces.
constexpr long long fold2048Low = 0x11542778a, fold2048High = 0x1322d1430;

// 0x00 multiplies the two low halves and 0x11 the two high ones, so k must hold the Low constant
// in its low half. A 64-bit half times a 33-bit constant fits in 128 bits without reduction.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load128(const unsigned char *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The register after the last folded 16 bytes.
__attribute__((target("pclmul,sse2"))) std::uint32_t registerOf(__m128i x) {
    // Starts from register 0 because the caller's register was already mixed into the first block
    // of the message.
    alignas(16) unsigned char bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), x);
    return registerByTables(0, bytes, 16);
}

// n >= 64; consumes whole 16-byte pieces, leaves the rest in n.
__attribute__((target("pclmul,sse2"))) std::uint32_t
registerByPclmul(std::uint32_t r, const unsigned char *&p, std::size_t &n) {
    const __m128i k512 = _mm_set_epi64x(fold512High, fold512Low);
    const __m128i k128 = _mm_set_epi64x(fold128High, fold128Low);
    // The incoming register goes into the first four message bytes, just as registerByTables()
    // does it; the other lanes start as plain data.
    __m128i x0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(int(r)));
    __m128i x1 = load128(p + 16), x2 = load128(p + 32), x3 = load128(p + 48);
    p += 64;
    n -= 64;
    // Four independent chains, each moving 64 bytes on, let the multiplications overlap instead of
    // waiting for one another.
    for (; n >= 64; p += 64, n -= 64) {
        x0 = _mm_xor_si128(fold(x0, k512), load128(p));
        x1 = _mm_xor_si128(fold(x1, k512), load128(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), load128(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), load128(p + 48));
    }
    // x0 to x3 lie 16 bytes apart, so each is folded onto its right neighbour in message order.
    // With n = 100, 64 bytes are loaded here, two single steps follow and 4 bytes stay for the
    // tables.
    __m128i x = _mm_xor_si128(fold(x0, k128), x1);
    x = _mm_xor_si128(fold(x, k128), x2);
    x = _mm_xor_si128(fold(x, k128), x3);
    for (; n >= 16; p += 16, n -= 16)
        x = _mm_xor_si128(fold(x, k128), load128(p));
    return registerOf(x);
}

#define CRC_AVX512 "avx512f,vpclmulqdq,pclmul,sse2"

// Each 128-bit lane is folded separately, so k carries the same constant pair in all four. 0x96
// has bits 1, 2, 4 and 7 set: the input combinations with an odd number of ones.
__attribute__((target(CRC_AVX512))) inline __m512i foldInto(__m512i z, __m512i k, __m512i next) {
    // The three-way exclusive or in one instruction.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, k, 0x00),
                                     _mm512_clmulepi64_epi128(z, k, 0x11), next, 0x96);
}

// GCC 12 takes the deliberately undefined vectors inside its own AVX-512
// intrinsics for uninitialised variables (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// n >= 256: four registers of four 128-bit pieces each.
__attribute__((target(CRC_AVX512))) std::uint32_t
registerByVpclmul(std::uint32_t r, const unsigned char *&p, std::size_t &n) {
    const __m512i k2048 = _mm512_broadcast_i32x4(_mm_set_epi64x(fold2048High, fold2048Low));
    const __m512i k512 = _mm512_broadcast_i32x4(_mm_set_epi64x(fold512High, fold512Low));
    // The zero-extending form matters: the bits above the register must be 0 or they would alter
    // the message.
    __m512i z0 =
        _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(r))));
    __m512i z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128),
            z3 = _mm512_loadu_si512(p + 192);
    p += 256;
    n -= 256;
    for (; n >= 256; p += 256, n -= 256) {
        z0 = foldInto(z0, k2048, _mm512_loadu_si512(p));
        z1 = foldInto(z1, k2048, _mm512_loadu_si512(p + 64));
        z2 = foldInto(z2, k2048, _mm512_loadu_si512(p + 128));
        z3 = foldInto(z3, k2048, _mm512_loadu_si512(p + 192));
    }
    // The registers are now 64 bytes apart, hence k512 and no longer k2048. For n = 1000 the loop
    // above runs twice, the next one three times and the 16-byte one twice, leaving 8 bytes.
    __m512i z = foldInto(z0, k512, z1);
    z = foldInto(z, k512, z2);
    z = foldInto(z, k512, z3);
    for (; n >= 64; p += 64, n -= 64)
        z = foldInto(z, k512, _mm512_loadu_si512(p));
    // The four pieces onto the last one: 48, 32 and 16 bytes on.
    const __m128i k384 = _mm_set_epi64x(fold384High, fold384Low);
    const __m128i k256 = _mm_set_epi64x(fold256High, fold256Low);
    const __m128i k128 = _mm_set_epi64x(fold128High, fold128Low);
    __m128i x = _mm_xor_si128(fold(_mm512_extracti32x4_epi32(z, 0), k384),
                              fold(_mm512_extracti32x4_epi32(z, 1), k256));
    x = _mm_xor_si128(x, fold(_mm512_extracti32x4_epi32(z, 2), k128));
    // The last piece is already in place and needs no multiplication.
    x = _mm_xor_si128(x, _mm512_extracti32x4_epi32(z, 3));
    for (; n >= 16; p += 16, n -= 16)
        x = _mm_xor_si128(fold(x, k128), load128(p));
    return registerOf(x);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef CRC_AVX512

#endif // LANETRANSPOSE_X86

} // namespace

bool crc32VariantSupported(Crc32Variant variant) {
    switch (variant) {
    case Crc32Variant::Table:
        return true;
#if LANETRANSPOSE_X86
    case Crc32Variant::Pclmul:
        return __builtin_cpu_supports("pclmul");
    case Crc32Variant::Vpclmul:
        // vpclmulqdq alone is not enough: the registers need avx512f, and the closing 128-bit
        // folds need pclmul.
        return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("pclmul");
#else
    case Crc32Variant::Pclmul:
    case Crc32Variant::Vpclmul:
        return false;
#endif
    }
    // Reached only by a value outside the enumerators, which counts as unsupported.
    return false;
}

Crc32Variant bestCrc32Variant() {
    // The CPU is queried once, on the first call; initialisation of a local static is thread-safe.
    static const Crc32Variant best =
        crc32VariantSupported(Crc32Variant::Vpclmul)  ? Crc32Variant::Vpclmul
        : crc32VariantSupported(Crc32Variant::Pclmul) ? Crc32Variant::Pclmul
                                                      : Crc32Variant::Table;
    return best;
}

const char *crc32VariantName(Crc32Variant variant) {
    switch (variant) {
    case Crc32Variant::Vpclmul:
        return "vpclmul";
    case Crc32Variant::Pclmul:
        return "pclmul";
    case Crc32Variant::Table:
        break;
    }
    return "table";
}

// Takes the result for the preceding bytes and returns it extended by these. The inversion on exit
// is undone on the next entry, so a message may be split anywhere; length 0 returns crc unchanged.
std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t length,
                          Crc32Variant variant) {
    auto p = static_cast<const unsigned char *>(data);
    std::uint32_t r = ~crc;
#if LANETRANSPOSE_X86
    // An unusable choice steps down: Vpclmul with 100 bytes, or on a CPU lacking it, tries Pclmul,
    // and below 64 bytes the tables do all the work. Each routine's minimum length is ensured
    // here, since it loads its first block unconditionally.
    if (variant == Crc32Variant::Vpclmul && length >= 256 && crc32VariantSupported(variant))
        r = registerByVpclmul(r, p, length);
    else if (variant != Crc32Variant::Table && length >= 64 &&
             crc32VariantSupported(Crc32Variant::Pclmul))
        r = registerByPclmul(r, p, length);
#else
    (void)variant;
#endif
    // After folding, p and length describe just the tail of at most 15 bytes; otherwise they are
    // still the whole input.
    return ~registerByTables(r, p, length);
}

void Crc32::finish(unsigned char digest[4]) const {
    // Most significant byte first, so the digest in hex reads like the number: 0xCBF43926 becomes
    // CB F4 39 26.
    digest[0] = static_cast<unsigned char>(crc_ >> 24);
    digest[1] = static_cast<unsigned char>(crc_ >> 16);
    digest[2] = static_cast<unsigned char>(crc_ >> 8);
    digest[3] = static_cast<unsigned char>(crc_);
}

namespace {

// Adapter holding one running checksum per object; begin() ignores the kind because there is only
// one algorithm here.
class Crc32Stream final : public DigestStream {
public:
    void begin(DigestKind) override { m_crc.reset(); }
    void update(const unsigned char *data, std::size_t length) override {
        m_crc.update(data, length);
    }
    void finish(unsigned char *digest) override { m_crc.finish(digest); }

private:
    Crc32 m_crc;
};

} // namespace

// Each call gives the caller a separate stream to own, sharing no checksum state with others.
std::unique_ptr<DigestStream> makeCrc32Stream() {
    return std::make_unique<Crc32Stream>();
}

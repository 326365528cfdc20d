/*
 * Computes SHA-256 over a byte stream with one of three block functions: plain C++, the same body
 * built for BMI2, or the SHA instructions. CPUID decides once which ones to use, and a context
 * keeps its choice as the function pointer blocks_. update() passes whole blocks to it and holds
 * the remainder in buffer_, whose fill level is bytes_ modulo 64. final() sends the padding
 * through update() as well, writes the digest and resets the context, which can then take the next
 * message.
 */
#include "sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define SHA256_X86 0
#endif

namespace {

// Message words and the length are big-endian on the wire.
inline std::uint32_t loadBigEndian(const unsigned char *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

inline void storeBigEndian(unsigned char *p, std::uint32_t w) {
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

// Plain C++: the message schedule kept as a ring of 16 words, so that the
// whole block's state stays in registers where the processor has enough.
__attribute__((always_inline)) inline void
blocksPlainBody(std::uint32_t state[8], const unsigned char *data, std::size_t blocks) {
    using std::rotr;
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian(data + 4 * t);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        // Eight rounds per pass with the working words in their rotating
        // roles (a round writes its new e into d and its new a into h), so
        // that no word is copied from round to round.
#define PLAIN_ROUND(a, b, c, d, e, f, g, h, t)                                                     \
    do {                                                                                           \
        const std::uint32_t t1 = h + Sha256K[t] + w[(t)&15] + (g ^ (e & (f ^ g))) +                \
                                 (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25));                         \
        d += t1;                                                                                   \
        h = t1 + (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));             \
    } while (0)
// Slot t & 15 still holds the word of 16 rounds ago, so += supplies that term of the schedule. At
// t = 16 slot 0 holds word 0 and takes in words 1, 9 and 14 from slots 1, 9 and 14, then serves as
// word 16.
#define PLAIN_SCHEDULE_ROUND(a, b, c, d, e, f, g, h, t)                                            \
    do {                                                                                           \
        const std::uint32_t w15 = w[((t)-15) & 15], w2 = w[((t)-2) & 15];                          \
        w[(t)&15] += (rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3)) + w[((t)-7) & 15] +               \
                     (rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10));                                   \
        PLAIN_ROUND(a, b, c, d, e, f, g, h, t);                                                    \
    } while (0)
// Each round passes the names on by one place. After eight rounds every name is back in its own
// role, so passes can follow one another and the sums at the block's end match the order of state.
#define PLAIN_EIGHT(R, t)                                                                          \
    R(a, b, c, d, e, f, g, h, (t));                                                                \
    R(h, a, b, c, d, e, f, g, (t) + 1);                                                            \
    R(g, h, a, b, c, d, e, f, (t) + 2);                                                            \
    R(f, g, h, a, b, c, d, e, (t) + 3);                                                            \
    R(e, f, g, h, a, b, c, d, (t) + 4);                                                            \
    R(d, e, f, g, h, a, b, c, (t) + 5);                                                            \
    R(c, d, e, f, g, h, a, b, (t) + 6);                                                            \
    R(b, c, d, e, f, g, h, a, (t) + 7)
        for (int t = 0; t < 16; t += 8) {
            PLAIN_EIGHT(PLAIN_ROUND, t);
        }
        for (int t = 16; t < 64; t += 8) {
            PLAIN_EIGHT(PLAIN_SCHEDULE_ROUND, t);
        }
#undef PLAIN_EIGHT
#undef PLAIN_SCHEDULE_ROUND
#undef PLAIN_ROUND
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void blocksPlain(std::uint32_t state[8], const unsigned char *data, std::size_t blocks) {
    blocksPlainBody(state, data, blocks);
}

#if SHA256_X86

// The same with BMI2's rotations that leave their source alone (rorx), which
// spares the copies before each rotation.
__attribute__((target("bmi2"))) void
blocksPlainBmi2(std::uint32_t state[8], const unsigned char *data, std::size_t blocks) {
    blocksPlainBody(state, data, blocks);
}

// Leaf 7, EBX bit 8. The call yields 0 when the processor has no leaf 7, and ebx is then not
// looked at.
bool hasBmi2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx >> 8 & 1);
}

bool hasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // SSE4.1 (leaf 1, ECX bit 19) for the blend; SHA (leaf 7, EBX bit 29).
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx >> 19 & 1))
        return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return ebx >> 29 & 1;
}

// The SHA instructions keep the state as ABEF and CDGH and do two rounds per
// instruction; the message schedule's two halves (msg1, msg2) run alongside.
__attribute__((target("sha,sse4.1"))) void
blocksSha(std::uint32_t state[8], const unsigned char *data, std::size_t blocks) {
    // Reverses the bytes within each 32-bit word, as the message is big-endian and x86 is not:
    // result byte 0 comes from byte 3, byte 4 from byte 7.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)),
                                    0xb1); // CDAB
    __m128i state1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)),
                          0x1b);                      // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xf0);      // CDGH

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abefBefore = state0, cdghBefore = state1;
        __m128i m[4];
#pragma GCC unroll 16
        // Each pass does the four rounds 4i to 4i + 3. Unrolled, i is a constant in every copy, so
        // the conditions and the ring indices into m can be settled at compile time.
        for (int i = 0; i < 16; ++i) {
            __m128i &mi = m[i & 3];
            if (i < 4)
                mi = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteSwap);
            __m128i msg = _mm_add_epi32(
                mi, _mm_loadu_si128(reinterpret_cast<const __m128i *>(Sha256K + 4 * i)));
            // Two rounds turn the old ABEF into the new CDGH, so only the new ABEF is computed and
            // the two registers swap roles; the second call below swaps them back.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            // Finishes the next four schedule words. At i = 3 the shift picks words 9 to 12, the
            // ones seven before words 16 to 19, and msg2 adds the terms that depend on the words
            // two before.
            if (i >= 3 && i <= 14) {
                __m128i &next = m[(i + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(mi, m[(i + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, mi);
            }
            // rnds2 reads only the low two sums of msg, so the upper two move down.
            msg = _mm_shuffle_epi32(msg, 0x0e);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
            // Prepares a used-up register for its next turn in the ring. This must follow the step
            // above, which still reads the same register's unchanged words.
            if (i >= 1 && i <= 12) {
                __m128i &previous = m[(i + 3) & 3];
                previous = _mm_sha256msg1_epu32(previous, mi);
            }
        }
        state0 = _mm_add_epi32(state0, abefBefore);
        state1 = _mm_add_epi32(state1, cdghBefore);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1b);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xb1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xf0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), state1);
}

#endif // SHA256_X86

using BlocksFunction = void (*)(std::uint32_t[8], const unsigned char *, std::size_t);

BlocksFunction choosePlain() {
#if SHA256_X86
    if (hasBmi2())
        return blocksPlainBmi2;
#endif
    return blocksPlain;
}

BlocksFunction chooseBest() {
#if SHA256_X86
    if (hasShaInstructions())
        return blocksSha;
#endif
    return choosePlain();
}

// Chosen once; contexts copy the pointer, so no block call tests the processor again.
const BlocksFunction plainBlocks = choosePlain();
const BlocksFunction bestBlocks = chooseBest();

} // namespace

Sha256Context::Sha256Context(Sha256Code code)
    : blocks_(code == Sha256Code::Plain ? plainBlocks : bestBlocks) {
    reset();
}

bool Sha256Context::usesShaInstructions() const {
#if SHA256_X86
    return blocks_ == blocksSha;
#else
    return false;
#endif
}

void Sha256Context::reset() {
    std::memcpy(state_, Sha256Initial, sizeof state_);
    bytes_ = 0;
}

// bytes must be a multiple of 64: update() takes bytes_ % 64 as the number of bytes already in
// buffer_, and nothing is put there here.
void Sha256Context::resume(const std::uint32_t words[8], std::uint64_t bytes) {
    std::memcpy(state_, words, sizeof state_);
    bytes_ = bytes;
}

void Sha256Context::update(const unsigned char *data, std::size_t length) {
    // Taken before bytes_ grows. With 60 bytes held and 100 coming, 4 complete the buffer, 64 are
    // compressed in place and 32 are kept.
    std::size_t held = std::size_t(bytes_ % 64);
    bytes_ += length;
    if (held != 0) {
        const std::size_t take = std::min<std::size_t>(64 - held, length);
        std::memcpy(buffer_ + held, data, take);
        data += take;
        length -= take;
        held += take;
        if (held < 64)
            return;
        blocks_(state_, buffer_, 1);
    }
    // Whole blocks straight from the caller's bytes.
    if (length >= 64)
        blocks_(state_, data, length / 64);
    data += length / 64 * 64;
    length %= 64;
    if (length != 0)
        std::memcpy(buffer_, data, length);
}

void Sha256Context::final(unsigned char digest[32]) {
    // Read before update() below counts the padding into bytes_.
    const std::uint64_t bits = bytes_ * 8; // modulo 2^64
    const std::size_t held = std::size_t(bytes_ % 64);
    // 0x80, zeros up to 56 bytes into a block, then the bit length.
    unsigned char pad[128] = {0x80};
    // With 55 bytes held, 1 byte of padding and the 8 of the length fill the block; with 56 the
    // length no longer fits, and 64 + 8 bytes run to the end of a second block.
    const std::size_t padLength = held < 56 ? 56 - held : 120 - held;
    for (int i = 0; i < 8; ++i)
        pad[padLength + std::size_t(i)] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // The total is now a multiple of 64, so update() compresses everything and state_ holds the
    // result.
    update(pad, padLength + 8);
    for (int i = 0; i < 8; ++i)
        storeBigEndian(digest + 4 * i, state_[i]);
    reset();
}

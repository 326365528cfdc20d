
#include "blake3.h"

#include "digeststream.h"
#include "lanetranspose.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t Iv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Domain flags of the compression function.
constexpr unsigned ChunkStart = 1u << 0;
constexpr unsigned ChunkEnd = 1u << 1;
constexpr unsigned Parent = 1u << 2;
constexpr unsigned Root = 1u << 3;

constexpr int Rounds = 7;
constexpr std::size_t BlockBytes = 64;
constexpr std::size_t BlocksPerChunk = Blake3ChunkBytes / BlockBytes;

// The message words each round reads: the permutation applied between
// rounds, composed ahead of time so that no round moves words around.
constexpr std::array<std::array<std::uint8_t, 16>, Rounds> makeSchedule() {
    constexpr std::uint8_t permutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
    std::array<std::array<std::uint8_t, 16>, Rounds> s{};
    for (std::uint8_t i = 0; i < 16; ++i)
        s[0][i] = i;
    for (int r = 1; r < Rounds; ++r)
        for (int i = 0; i < 16; ++i)
            s[std::size_t(r)][std::size_t(i)] = s[std::size_t(r - 1)][permutation[i]];
    return s;
}
constexpr auto Schedule = makeSchedule();

inline std::uint32_t loadLittleEndian(const unsigned char *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void storeLittleEndian(unsigned char *p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// --- one block ---------------------------------------------------------------

#define BLAKE3_G(v, a, b, c, d, x, y)                                                              \
    do {                                                                                           \
        v[a] = v[a] + v[b] + (x);                                                                  \
        v[d] = std::rotr(v[d] ^ v[a], 16);                                                         \
        v[c] = v[c] + v[d];                                                                        \
        v[b] = std::rotr(v[b] ^ v[c], 12);                                                         \
        v[a] = v[a] + v[b] + (y);                                                                  \
        v[d] = std::rotr(v[d] ^ v[a], 8);                                                          \
        v[c] = v[c] + v[d];                                                                        \
        v[b] = std::rotr(v[b] ^ v[c], 7);                                                          \
    } while (0)

// The compression function: the 16 state words after the seven rounds,
// before the feed-forward. The chaining value is out[i] ^ out[i + 8].
void compressRounds(const std::uint32_t cv[8], const std::uint32_t m[16], std::uint64_t counter,
                    std::uint32_t blockLength, std::uint32_t flags, std::uint32_t v[16]) {
    for (int i = 0; i < 8; ++i)
        v[i] = cv[i];
    v[8] = Iv[0];
    v[9] = Iv[1];
    v[10] = Iv[2];
    v[11] = Iv[3];
    v[12] = static_cast<std::uint32_t>(counter);
    v[13] = static_cast<std::uint32_t>(counter >> 32);
    v[14] = blockLength;
    v[15] = flags;
    for (int r = 0; r < Rounds; ++r) {
        const auto &s = Schedule[std::size_t(r)];
        BLAKE3_G(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        BLAKE3_G(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        BLAKE3_G(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        BLAKE3_G(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        BLAKE3_G(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        BLAKE3_G(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        BLAKE3_G(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        BLAKE3_G(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
}
#undef BLAKE3_G

// One block (blockLength bytes, zero-padded to 64) into the chaining value.
void compressInPlace(std::uint32_t cv[8], const unsigned char block[BlockBytes],
                     std::uint64_t counter, std::uint32_t blockLength, std::uint32_t flags) {
    std::uint32_t m[16], v[16];
    for (int i = 0; i < 16; ++i)
        m[i] = loadLittleEndian(block + 4 * i);
    compressRounds(cv, m, counter, blockLength, flags, v);
    for (int i = 0; i < 8; ++i)
        cv[i] = v[i] ^ v[i + 8];
}

// The chaining value of a parent node (or, with Root, the digest's words).
void parentValue(const std::uint32_t left[8], const std::uint32_t right[8], std::uint32_t flags,
                 std::uint32_t out[8]) {
    std::uint32_t m[16], v[16];
    for (int i = 0; i < 8; ++i) {
        m[i] = left[i];
        m[8 + i] = right[i];
    }
    compressRounds(Iv, m, 0, BlockBytes, Parent | flags, v);
    for (int i = 0; i < 8; ++i)
        out[i] = v[i] ^ v[i + 8];
}

void hashManyPortable(const unsigned char *const inputs[], std::size_t n, std::size_t blocks,
                      std::uint64_t counter, bool incrementCounter, unsigned flags,
                      unsigned flagsStart, unsigned flagsEnd, unsigned char *out) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t cv[8];
        std::memcpy(cv, Iv, sizeof cv);
        const std::uint64_t c = counter + (incrementCounter ? i : 0);
        for (std::size_t b = 0; b < blocks; ++b) {
            const unsigned f = flags | (b == 0 ? flagsStart : 0) | (b + 1 == blocks ? flagsEnd : 0);
            compressInPlace(cv, inputs[i] + b * BlockBytes, c, BlockBytes, f);
        }
        for (int w = 0; w < 8; ++w)
            storeLittleEndian(out + 32 * i + 4 * std::size_t(w), cv[w]);
    }
}

// --- lanes ------------------------------------------------------------------
// Each lane compresses its own input's blocks: the state words of all lanes
// in one register each, the message words transposed from the inputs' rows.

#if LANETRANSPOSE_X86

#define BLAKE3_VG(add, xr, r16, r12, r8, r7, a, b, c, d, x, y)                                     \
    do {                                                                                           \
        a = add(add(a, b), x);                                                                     \
        d = r16(xr(d, a));                                                                         \
        c = add(c, d);                                                                             \
        b = r12(xr(b, c));                                                                         \
        a = add(add(a, b), y);                                                                     \
        d = r8(xr(d, a));                                                                          \
        c = add(c, d);                                                                             \
        b = r7(xr(b, c));                                                                          \
    } while (0)

#define BLAKE3_VROUND(G, r)                                                                        \
    do {                                                                                           \
        G(v[0], v[4], v[8], v[12], m[Schedule[r][0]], m[Schedule[r][1]]);                          \
        G(v[1], v[5], v[9], v[13], m[Schedule[r][2]], m[Schedule[r][3]]);                          \
        G(v[2], v[6], v[10], v[14], m[Schedule[r][4]], m[Schedule[r][5]]);                         \
        G(v[3], v[7], v[11], v[15], m[Schedule[r][6]], m[Schedule[r][7]]);                         \
        G(v[0], v[5], v[10], v[15], m[Schedule[r][8]], m[Schedule[r][9]]);                         \
        G(v[1], v[6], v[11], v[12], m[Schedule[r][10]], m[Schedule[r][11]]);                       \
        G(v[2], v[7], v[8], v[13], m[Schedule[r][12]], m[Schedule[r][13]]);                        \
        G(v[3], v[4], v[9], v[14], m[Schedule[r][14]], m[Schedule[r][15]]);                        \
    } while (0)

#define BLAKE3_SEVEN_ROUNDS(G)                                                                     \
    BLAKE3_VROUND(G, 0);                                                                           \
    BLAKE3_VROUND(G, 1);                                                                           \
    BLAKE3_VROUND(G, 2);                                                                           \
    BLAKE3_VROUND(G, 3);                                                                           \
    BLAKE3_VROUND(G, 4);                                                                           \
    BLAKE3_VROUND(G, 5);                                                                           \
    BLAKE3_VROUND(G, 6)

constexpr int Avx512Width = 16;
constexpr int Avx2Width = 8;

// The lanes read as many streams as they have, more than the hardware
// prefetcher follows: from memory the kernels waited on their loads (a
// quarter slower than b3sum). So each row's block a few ahead is asked for;
// past a chunk's end that is the same row of the next call, which the
// subtrees' chunks lie in order for. A prefetch never faults.
constexpr std::size_t PrefetchBlocks = 4;

template <int width>
__attribute__((always_inline)) inline void prefetchAhead(const unsigned char *const rows[],
                                                         std::size_t block) {
    std::size_t ahead = (block + PrefetchBlocks) * BlockBytes;
    if (block + PrefetchBlocks >= BlocksPerChunk)
        ahead += (width - 1) * Blake3ChunkBytes;
    for (int l = 0; l < width; ++l)
        _mm_prefetch(reinterpret_cast<const char *>(rows[l] + ahead), _MM_HINT_T0);
}

#define A5_ADD(x, y) _mm512_add_epi32(x, y)
#define A5_XOR(x, y) _mm512_xor_si512(x, y)
#define A5_R16(x) _mm512_ror_epi32(x, 16)
#define A5_R12(x) _mm512_ror_epi32(x, 12)
#define A5_R8(x) _mm512_ror_epi32(x, 8)
#define A5_R7(x) _mm512_ror_epi32(x, 7)
#define A5_G(a, b, c, d, x, y)                                                                     \
    BLAKE3_VG(A5_ADD, A5_XOR, A5_R16, A5_R12, A5_R8, A5_R7, a, b, c, d, x, y)

// 16 inputs; the chaining values come out word-major: out[w][lane].
__attribute__((target("avx512f"))) void
hashMany16(const unsigned char *const rows[Avx512Width], std::size_t blocks,
           const std::uint32_t counterLow[Avx512Width],
           const std::uint32_t counterHigh[Avx512Width], unsigned flags, unsigned flagsStart,
           unsigned flagsEnd, std::uint32_t out[8][Avx512Width]) {
    __m512i h[8];
    for (int i = 0; i < 8; ++i)
        h[i] = _mm512_set1_epi32(int(Iv[i]));
    const __m512i low = _mm512_loadu_si512(counterLow);
    const __m512i high = _mm512_loadu_si512(counterHigh);
    for (std::size_t b = 0; b < blocks; ++b) {
        // The message words stay in memory for the additions to read: the
        // state and its temporaries then keep all registers to themselves
        // (with all 32 taken by both, the compiler spilled the state).
        alignas(64) __m512i m[16];
        prefetchAhead<Avx512Width>(rows, b);
        lanetranspose::loadBlockAvx512(rows, b * BlockBytes, m);
        asm volatile("" : : "r"(m) : "memory");
        const unsigned f = flags | (b == 0 ? flagsStart : 0) | (b + 1 == blocks ? flagsEnd : 0);
        __m512i v[16] = {h[0],
                         h[1],
                         h[2],
                         h[3],
                         h[4],
                         h[5],
                         h[6],
                         h[7],
                         _mm512_set1_epi32(int(Iv[0])),
                         _mm512_set1_epi32(int(Iv[1])),
                         _mm512_set1_epi32(int(Iv[2])),
                         _mm512_set1_epi32(int(Iv[3])),
                         low,
                         high,
                         _mm512_set1_epi32(int(BlockBytes)),
                         _mm512_set1_epi32(int(f))};
        BLAKE3_SEVEN_ROUNDS(A5_G);
        for (int i = 0; i < 8; ++i)
            h[i] = _mm512_xor_si512(v[i], v[i + 8]);
    }
    for (int i = 0; i < 8; ++i)
        _mm512_storeu_si512(out[i], h[i]);
}

// The chaining values of 16 neighbouring subtrees, word-major as hashMany16
// writes them: group[w][i] is word w of subtree i (hashMany8 fills the
// first 8 of each row).
using ValueGroup = std::uint32_t[8][Avx512Width];

// The 16 parents of two neighbouring groups' values, word-major again:
// parent i of left's values 2i and 2i + 1 for i < 8, then right's. Pairing
// them is one permutation a word, where values laid out one after another
// (a parent's block as they lie) cost a 16 x 16 transposition in, a word
// at a time out, and the call around it: a tenth of a subtree's time.
// left and right may be out.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the rotation's deliberately undefined vector for an
// uninitialised one here (GCC bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void parentGroup(const ValueGroup &left, const ValueGroup &right,
                                                    ValueGroup &out) {
    const __m512i even =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    alignas(64) __m512i m[16];
    for (int w = 0; w < 8; ++w) {
        const __m512i l = _mm512_load_si512(left[w]);
        const __m512i r = _mm512_load_si512(right[w]);
        m[w] = _mm512_permutex2var_epi32(l, even, r);
        m[8 + w] = _mm512_permutex2var_epi32(l, odd, r);
    }
    asm volatile("" : : "r"(m) : "memory");
    __m512i v[16] = {_mm512_set1_epi32(int(Iv[0])),
                     _mm512_set1_epi32(int(Iv[1])),
                     _mm512_set1_epi32(int(Iv[2])),
                     _mm512_set1_epi32(int(Iv[3])),
                     _mm512_set1_epi32(int(Iv[4])),
                     _mm512_set1_epi32(int(Iv[5])),
                     _mm512_set1_epi32(int(Iv[6])),
                     _mm512_set1_epi32(int(Iv[7])),
                     _mm512_set1_epi32(int(Iv[0])),
                     _mm512_set1_epi32(int(Iv[1])),
                     _mm512_set1_epi32(int(Iv[2])),
                     _mm512_set1_epi32(int(Iv[3])),
                     _mm512_setzero_si512(),
                     _mm512_setzero_si512(),
                     _mm512_set1_epi32(int(BlockBytes)),
                     _mm512_set1_epi32(int(Parent))};
    BLAKE3_SEVEN_ROUNDS(A5_G);
    for (int i = 0; i < 8; ++i)
        _mm512_store_si512(out[i], _mm512_xor_si512(v[i], v[i + 8]));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef A5_G
#undef A5_R7
#undef A5_R8
#undef A5_R12
#undef A5_R16
#undef A5_XOR
#undef A5_ADD

// The byte orders of a rotation by 16 and by 8 within each 32-bit word.
__attribute__((target("avx2"), always_inline)) inline __m128i rotate16Bytes() {
    return _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
}
__attribute__((target("avx2"), always_inline)) inline __m128i rotate8Bytes() {
    return _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12);
}

#define A2_ADD(x, y) _mm256_add_epi32(x, y)
#define A2_XOR(x, y) _mm256_xor_si256(x, y)
#define A2_R16(x) _mm256_shuffle_epi8(x, rot16)
#define A2_R12(x) _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20))
#define A2_R8(x) _mm256_shuffle_epi8(x, rot8)
#define A2_R7(x) _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25))
#define A2_G(a, b, c, d, x, y)                                                                     \
    BLAKE3_VG(A2_ADD, A2_XOR, A2_R16, A2_R12, A2_R8, A2_R7, a, b, c, d, x, y)

// 8 inputs, as hashMany16 with two halves of the AVX-512 width. The state
// and the message do not both fit the sixteen registers: the message words
// are read from memory by the additions.
__attribute__((target("avx2"))) void
hashMany8(const unsigned char *const rows[Avx2Width], std::size_t blocks,
          const std::uint32_t counterLow[Avx2Width], const std::uint32_t counterHigh[Avx2Width],
          unsigned flags, unsigned flagsStart, unsigned flagsEnd,
          std::uint32_t out[8][Avx512Width]) {
    const __m256i rot16 = _mm256_broadcastsi128_si256(rotate16Bytes());
    const __m256i rot8 = _mm256_broadcastsi128_si256(rotate8Bytes());
    __m256i h[8];
    for (int i = 0; i < 8; ++i)
        h[i] = _mm256_set1_epi32(int(Iv[i]));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(counterLow));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(counterHigh));
    for (std::size_t b = 0; b < blocks; ++b) {
        __m256i m[16];
        prefetchAhead<Avx2Width>(rows, b);
        lanetranspose::loadBlockAvx2(rows, b * BlockBytes, m);
        const unsigned f = flags | (b == 0 ? flagsStart : 0) | (b + 1 == blocks ? flagsEnd : 0);
        __m256i v[16] = {h[0],
                         h[1],
                         h[2],
                         h[3],
                         h[4],
                         h[5],
                         h[6],
                         h[7],
                         _mm256_set1_epi32(int(Iv[0])),
                         _mm256_set1_epi32(int(Iv[1])),
                         _mm256_set1_epi32(int(Iv[2])),
                         _mm256_set1_epi32(int(Iv[3])),
                         low,
                         high,
                         _mm256_set1_epi32(int(BlockBytes)),
                         _mm256_set1_epi32(int(f))};
        BLAKE3_SEVEN_ROUNDS(A2_G);
        for (int i = 0; i < 8; ++i)
            h[i] = _mm256_xor_si256(v[i], v[i + 8]);
    }
    for (int i = 0; i < 8; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out[i]), h[i]);
}

// parentGroup on 8 lanes: the first 8 values of each row are the group's.
__attribute__((target("avx2"))) void parentGroup8(const ValueGroup &left, const ValueGroup &right,
                                                  ValueGroup &out) {
    const __m256i rot16 = _mm256_broadcastsi128_si256(rotate16Bytes());
    const __m256i rot8 = _mm256_broadcastsi128_si256(rotate8Bytes());
    alignas(32) __m256i m[16];
    for (int w = 0; w < 8; ++w) {
        const __m256 l =
            _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i *>(left[w])));
        const __m256 r =
            _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i *>(right[w])));
        // Within each half l0 l2 r0 r2 | l4 l6 r4 r6, then the middle
        // quarters swapped: l0 l2 l4 l6 r0 r2 r4 r6; the odd ones likewise.
        const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(l, r, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(l, r, _MM_SHUFFLE(3, 1, 3, 1)));
        m[w] = _mm256_permute4x64_epi64(even, _MM_SHUFFLE(3, 1, 2, 0));
        m[8 + w] = _mm256_permute4x64_epi64(odd, _MM_SHUFFLE(3, 1, 2, 0));
    }
    __m256i v[16] = {_mm256_set1_epi32(int(Iv[0])),
                     _mm256_set1_epi32(int(Iv[1])),
                     _mm256_set1_epi32(int(Iv[2])),
                     _mm256_set1_epi32(int(Iv[3])),
                     _mm256_set1_epi32(int(Iv[4])),
                     _mm256_set1_epi32(int(Iv[5])),
                     _mm256_set1_epi32(int(Iv[6])),
                     _mm256_set1_epi32(int(Iv[7])),
                     _mm256_set1_epi32(int(Iv[0])),
                     _mm256_set1_epi32(int(Iv[1])),
                     _mm256_set1_epi32(int(Iv[2])),
                     _mm256_set1_epi32(int(Iv[3])),
                     _mm256_setzero_si256(),
                     _mm256_setzero_si256(),
                     _mm256_set1_epi32(int(BlockBytes)),
                     _mm256_set1_epi32(int(Parent))};
    BLAKE3_SEVEN_ROUNDS(A2_G);
    for (int i = 0; i < 8; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i *>(out[i]), _mm256_xor_si256(v[i], v[i + 8]));
}
#undef A2_G
#undef A2_R7
#undef A2_R8
#undef A2_R12
#undef A2_R16
#undef A2_XOR
#undef A2_ADD

#undef BLAKE3_SEVEN_ROUNDS
#undef BLAKE3_VROUND
#undef BLAKE3_VG

// n inputs through a kernel of `width` lanes; a group short of inputs fills
// its idle lanes with a busy lane's row and drops their results.
template <int width, typename Kernel>
void hashManyLanes(Kernel kernel, const unsigned char *const inputs[], std::size_t n,
                   std::size_t blocks, std::uint64_t counter, bool incrementCounter, unsigned flags,
                   unsigned flagsStart, unsigned flagsEnd, unsigned char *out) {
    for (std::size_t base = 0; base < n; base += width) {
        const std::size_t count = std::min<std::size_t>(width, n - base);
        const unsigned char *rows[width];
        alignas(64) std::uint32_t low[width], high[width];
        for (std::size_t l = 0; l < std::size_t(width); ++l) {
            rows[l] = inputs[base + (l < count ? l : 0)];
            const std::uint64_t c = counter + (incrementCounter ? base + l : 0);
            low[l] = static_cast<std::uint32_t>(c);
            high[l] = static_cast<std::uint32_t>(c >> 32);
        }
        alignas(64) std::uint32_t words[8][Avx512Width];
        kernel(rows, blocks, low, high, flags, flagsStart, flagsEnd, words);
        // x86 is little-endian: the words go out as they are, one move each
        // (byte by byte, this cost a tenth of a one-block parent call).
        for (std::size_t l = 0; l < count; ++l)
            for (int w = 0; w < 8; ++w)
                std::memcpy(out + 32 * (base + l) + 4 * std::size_t(w), &words[w][l], 4);
    }
}

#endif // LANETRANSPOSE_X86

LaneVariant usableVariant(LaneVariant variant) {
    return laneVariantSupported(variant) ? variant : LaneVariant::Portable;
}

void loadWords(const unsigned char *bytes, std::uint32_t words[8]) {
    for (int w = 0; w < 8; ++w)
        words[w] = loadLittleEndian(bytes + 4 * w);
}

// A subtree of whole chunks below this many is hashed in one piece: its
// chunks' and parents' chaining values fit two small buffers on the stack,
// and every level above the lanes' width still fills the lanes.
constexpr std::size_t MaxFlatSubtreeChunks = 256;

#if LANETRANSPOSE_X86
// The `width` values (16 on AVX-512, 8 on AVX2) of the equal subtrees that
// `chunks` whole chunks (width times a power of two) starting at chunk
// `counter` divide into: a level of parents over the two halves' groups,
// down to `width` chunks in the lanes.
template <int width>
void subtreeGroup(const unsigned char *data, std::uint64_t chunks, std::uint64_t counter,
                  ValueGroup &out) {
    if (chunks == std::uint64_t(width)) {
        const unsigned char *rows[width];
        alignas(64) std::uint32_t low[width], high[width];
        for (int l = 0; l < width; ++l) {
            rows[l] = data + std::size_t(l) * Blake3ChunkBytes;
            low[l] = static_cast<std::uint32_t>(counter + std::uint64_t(l));
            high[l] = static_cast<std::uint32_t>((counter + std::uint64_t(l)) >> 32);
        }
        if constexpr (width == Avx512Width)
            hashMany16(rows, BlocksPerChunk, low, high, 0, ChunkStart, ChunkEnd, out);
        else
            hashMany8(rows, BlocksPerChunk, low, high, 0, ChunkStart, ChunkEnd, out);
        return;
    }
    const std::uint64_t half = chunks / 2;
    alignas(64) ValueGroup left, right;
    subtreeGroup<width>(data, half, counter, left);
    subtreeGroup<width>(data + half * Blake3ChunkBytes, half, counter + half, right);
    if constexpr (width == Avx512Width)
        parentGroup(left, right, out);
    else
        parentGroup8(left, right, out);
}

// subtreeValue in lanes for `width` chunks or more: the group's values pair
// up in its own lanes, half of them idle at each level.
template <int width>
void subtreeValueInGroups(const unsigned char *data, std::uint64_t chunks, std::uint64_t counter,
                          std::uint32_t cv[8]) {
    alignas(64) ValueGroup group;
    subtreeGroup<width>(data, chunks, counter, group);
    for (int n = width; n > 1; n /= 2) {
        if constexpr (width == Avx512Width)
            parentGroup(group, group, group);
        else
            parentGroup8(group, group, group);
    }
    for (int w = 0; w < 8; ++w)
        cv[w] = group[w][0];
}
#endif

// The chaining value of `chunks` whole chunks (a power of two) that begin at
// chunk `counter`, a multiple of `chunks`: a complete subtree, never the root.
void subtreeValue(LaneVariant variant, const unsigned char *data, std::uint64_t chunks,
                  std::uint64_t counter, std::uint32_t cv[8]) {
#if LANETRANSPOSE_X86
    if (variant == LaneVariant::Avx512 && chunks >= std::uint64_t(Avx512Width)) {
        subtreeValueInGroups<Avx512Width>(data, chunks, counter, cv);
        return;
    }
    if (variant == LaneVariant::Avx2 && chunks >= std::uint64_t(Avx2Width)) {
        subtreeValueInGroups<Avx2Width>(data, chunks, counter, cv);
        return;
    }
#endif
    if (chunks > MaxFlatSubtreeChunks) {
        const std::uint64_t half = chunks / 2;
        std::uint32_t left[8], right[8];
        subtreeValue(variant, data, half, counter, left);
        subtreeValue(variant, data + half * Blake3ChunkBytes, half, counter + half, right);
        parentValue(left, right, 0, cv);
        return;
    }
    const unsigned char *inputs[MaxFlatSubtreeChunks] = {};
    alignas(64) unsigned char values[2][MaxFlatSubtreeChunks * 32];
    for (std::size_t i = 0; i < chunks; ++i)
        inputs[i] = data + i * Blake3ChunkBytes;
    blake3HashMany(variant, inputs, chunks, BlocksPerChunk, counter, true, 0, ChunkStart, ChunkEnd,
                   values[0]);
    int current = 0;
    // Two neighbouring chaining values are one parent's block as they lie.
    for (std::size_t n = chunks; n > 1; n /= 2) {
        for (std::size_t i = 0; i < n / 2; ++i)
            inputs[i] = values[current] + 64 * i;
        blake3HashMany(variant, inputs, n / 2, 1, 0, false, Parent, 0, 0, values[1 - current]);
        current = 1 - current;
    }
    loadWords(values[current], cv);
}

void storeDigest(const std::uint32_t words[8], unsigned char digest[Blake3DigestBytes]) {
    for (int w = 0; w < 8; ++w)
        storeLittleEndian(digest + 4 * w, words[w]);
}

} // namespace

void blake3HashMany(LaneVariant variant, const unsigned char *const inputs[], std::size_t n,
                    std::size_t blocks, std::uint64_t counter, bool incrementCounter,
                    unsigned flags, unsigned flagsStart, unsigned flagsEnd, unsigned char *out) {
#if LANETRANSPOSE_X86
    switch (usableVariant(variant)) {
    case LaneVariant::Avx512:
        hashManyLanes<Avx512Width>(hashMany16, inputs, n, blocks, counter, incrementCounter, flags,
                                   flagsStart, flagsEnd, out);
        return;
    case LaneVariant::Avx2:
        hashManyLanes<Avx2Width>(hashMany8, inputs, n, blocks, counter, incrementCounter, flags,
                                 flagsStart, flagsEnd, out);
        return;
    case LaneVariant::Portable:
        break;
    }
#else
    (void)variant;
#endif
    hashManyPortable(inputs, n, blocks, counter, incrementCounter, flags, flagsStart, flagsEnd,
                     out);
}

// --- the chunk tree -----------------------------------------------------------

Blake3::Blake3(LaneVariant variant) : variant_(usableVariant(variant)) {
    reset();
}

void Blake3::reset() {
    resetAt(0);
}

void Blake3::resetAt(std::uint64_t firstChunk) {
    std::memcpy(chunkValue_, Iv, sizeof chunkValue_);
    chunkCounter_ = firstChunk;
    firstChunk_ = firstChunk;
    blockLength_ = 0;
    blocksCompressed_ = 0;
    stackLength_ = 0;
}

void Blake3::compressBufferedBlock() {
    compressInPlace(chunkValue_, block_, chunkCounter_, BlockBytes,
                    blocksCompressed_ == 0 ? ChunkStart : 0);
    ++blocksCompressed_;
    blockLength_ = 0;
}

void Blake3::finishChunk(std::uint32_t chainingValue[8]) {
    std::memset(block_ + blockLength_, 0, BlockBytes - blockLength_);
    std::memcpy(chainingValue, chunkValue_, 32);
    compressInPlace(chainingValue, block_, chunkCounter_, blockLength_,
                    (blocksCompressed_ == 0 ? ChunkStart : 0) | ChunkEnd);
}

void Blake3::mergeStack(std::uint64_t chunksBefore) {
    // Each entry is a complete subtree; as many stay as chunksBefore has one
    // bits, the rest pair up from the top.
    const int keep = std::popcount(chunksBefore);
    while (stackLength_ > keep) {
        parentValue(stack_[stackLength_ - 2], stack_[stackLength_ - 1], 0,
                    stack_[stackLength_ - 2]);
        --stackLength_;
    }
}

void Blake3::pushChainingValue(const std::uint32_t chainingValue[8], std::uint64_t chunksBefore) {
    mergeStack(chunksBefore);
    std::memcpy(stack_[stackLength_], chainingValue, 32);
    ++stackLength_;
}

void Blake3::update(const void *data, std::size_t length) {
    auto p = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const std::size_t inChunk = blocksCompressed_ * BlockBytes + blockLength_;
        if (inChunk == 0 && length >= Blake3ChunkBytes) {
            // Whole chunks in subtrees through the lanes, all of them: a
            // call of 256 KiB is one subtree of 256 chunks (holding the last
            // chunk back split it into eight narrower ones and a chunk
            // compressed alone). Only the message's first subtree may turn
            // out to be the root, which needs its own flag: a single chunk
            // then waits in the chunk state, a larger subtree goes on the
            // stack as its two halves, which finish() pairs as the root.
            const std::uint64_t whole = length / Blake3ChunkBytes;
            std::uint64_t chunks = std::bit_floor(std::min<std::uint64_t>(whole, 1u << 20));
            while ((chunkCounter_ - firstChunk_) & (chunks - 1))
                chunks >>= 1;
            const bool first = stackLength_ == 0;
            if (!(first && chunks == 1 && length == Blake3ChunkBytes)) {
                std::uint32_t cv[8];
                if (first && chunks > 1) {
                    const std::uint64_t half = chunks / 2;
                    subtreeValue(variant_, p, half, chunkCounter_, cv);
                    pushChainingValue(cv, 0);
                    subtreeValue(variant_, p + half * Blake3ChunkBytes, half, chunkCounter_ + half,
                                 cv);
                    pushChainingValue(cv, half);
                } else {
                    subtreeValue(variant_, p, chunks, chunkCounter_, cv);
                    pushChainingValue(cv, chunkCounter_ - firstChunk_);
                }
                chunkCounter_ += chunks;
                p += chunks * Blake3ChunkBytes;
                length -= std::size_t(chunks * Blake3ChunkBytes);
                continue;
            }
        }
        if (inChunk == Blake3ChunkBytes) {
            // The chunk is full and more follows: it is not the root.
            std::uint32_t cv[8];
            finishChunk(cv);
            pushChainingValue(cv, chunkCounter_ - firstChunk_);
            ++chunkCounter_;
            std::memcpy(chunkValue_, Iv, sizeof chunkValue_);
            blockLength_ = 0;
            blocksCompressed_ = 0;
            continue;
        }
        if (blockLength_ == BlockBytes)
            compressBufferedBlock();
        const std::size_t take = std::min<std::size_t>(BlockBytes - blockLength_, length);
        std::memcpy(block_ + blockLength_, p, take);
        blockLength_ += unsigned(take);
        p += take;
        length -= take;
    }
    // With bytes in the current chunk, everything before it is merged as far
    // as it can be, so that finish() only has to pair the current chunk up
    // the right edge. Without, the last subtree pushed may end the message:
    // it stays apart, as its merge may be the root.
    if (!chunkEmpty())
        mergeStack(chunkCounter_ - firstChunk_);
}

void Blake3::rightEdge(std::uint32_t cv[8], int &below) {
    // The rightmost node: the current chunk, or when the message ended on a
    // chunk's edge, the last subtree pushed.
    below = stackLength_;
    if (chunkEmpty()) {
        --below;
        std::memcpy(cv, stack_[below], 32);
    } else {
        finishChunk(cv);
    }
}

void Blake3::finish(unsigned char digest[Blake3DigestBytes]) {
    std::uint32_t words[8];
    if (stackLength_ == 0) {
        std::memset(block_ + blockLength_, 0, BlockBytes - blockLength_);
        std::memcpy(words, chunkValue_, sizeof words);
        compressInPlace(words, block_, chunkCounter_, blockLength_,
                        (blocksCompressed_ == 0 ? ChunkStart : 0) | ChunkEnd | Root);
    } else {
        std::uint32_t cv[8];
        int below = 0;
        rightEdge(cv, below);
        for (int i = below - 1; i > 0; --i)
            parentValue(stack_[i], cv, 0, cv);
        parentValue(stack_[0], cv, Root, words);
    }
    storeDigest(words, digest);
}

void Blake3::finishSubtree(std::uint32_t chainingValue[8]) {
    int below = 0;
    rightEdge(chainingValue, below);
    for (int i = below - 1; i >= 0; --i)
        parentValue(stack_[i], chainingValue, 0, chainingValue);
}

// --- across threads -------------------------------------------------------------

void blake3Parallel(const unsigned char *data, std::size_t length, int threads,
                    unsigned char digest[Blake3DigestBytes], LaneVariant variant) {
    const std::uint64_t chunks = (length + Blake3ChunkBytes - 1) / Blake3ChunkBytes;
    // Groups are complete subtrees, several per thread so that a thread
    // slowed by others' work leaves its share to them.
    const std::uint64_t perGroup =
        std::clamp<std::uint64_t>(std::bit_floor(std::max<std::uint64_t>(
                                      chunks / (8 * std::uint64_t(std::max(threads, 1))), 1)),
                                  1024, std::uint64_t(1) << 20);
    const std::uint64_t groups = (chunks + perGroup - 1) / perGroup;
    if (threads <= 1 || groups < 2) {
        Blake3 hasher(variant);
        hasher.update(data, length);
        hasher.finish(digest);
        return;
    }

    std::vector<std::array<std::uint32_t, 8>> values(groups);
    std::atomic<std::uint64_t> next{0};
    const auto work = [&] {
        Blake3 tail(variant);
        for (std::uint64_t g; (g = next.fetch_add(1, std::memory_order_relaxed)) < groups;) {
            const std::uint64_t first = g * perGroup;
            const unsigned char *p = data + first * Blake3ChunkBytes;
            const std::size_t bytes = std::size_t(std::min<std::uint64_t>(
                length - first * Blake3ChunkBytes, perGroup * Blake3ChunkBytes));
            if (bytes == perGroup * Blake3ChunkBytes) {
                subtreeValue(tail.variant(), p, perGroup, first, values[g].data());
            } else {
                tail.resetAt(first);
                tail.update(p, bytes);
                tail.finishSubtree(values[g].data());
            }
        }
    };
    const int helpers = int(std::min<std::uint64_t>(std::uint64_t(threads), groups)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(helpers));
    for (int i = 0; i < helpers; ++i)
        pool.emplace_back(work);
    work();
    for (auto &t : pool)
        t.join();

    // The groups as the leaves of the tree above them: neighbours pair up
    // level by level, an odd last one rises as it is.
    std::size_t n = values.size();
    while (n > 2) {
        std::size_t out = 0;
        for (std::size_t i = 0; i + 1 < n; i += 2)
            parentValue(values[i].data(), values[i + 1].data(), 0, values[out++].data());
        if (n % 2)
            values[out++] = values[n - 1];
        n = out;
    }
    std::uint32_t words[8];
    parentValue(values[0].data(), values[1].data(), Root, words);
    storeDigest(words, digest);
}

// --- groups hashed apart ---------------------------------------------------------

void blake3GroupValue(const unsigned char *data, std::size_t bytes, std::uint64_t firstChunk,
                      std::uint32_t chainingValue[8], LaneVariant variant) {
    const std::uint64_t chunks = (bytes + Blake3ChunkBytes - 1) / Blake3ChunkBytes;
    if (bytes == chunks * Blake3ChunkBytes && std::has_single_bit(chunks)) {
        subtreeValue(usableVariant(variant), data, chunks, firstChunk, chainingValue);
        return;
    }
    Blake3 tail(variant);
    tail.resetAt(firstChunk);
    tail.update(data, bytes);
    tail.finishSubtree(chainingValue);
}

void Blake3GroupTree::add(const std::uint32_t chainingValue[8]) {
    // As many complete subtrees stay as the groups before this one have one
    // bits; the rest pair up from the top.
    const int keep = std::popcount(groups_);
    while (stackLength_ > keep) {
        parentValue(stack_[stackLength_ - 2], stack_[stackLength_ - 1], 0,
                    stack_[stackLength_ - 2]);
        --stackLength_;
    }
    std::memcpy(stack_[stackLength_], chainingValue, 32);
    ++stackLength_;
    ++groups_;
}

void Blake3GroupTree::finish(unsigned char digest[Blake3DigestBytes]) {
    std::uint32_t cv[8];
    std::memcpy(cv, stack_[stackLength_ - 1], sizeof cv);
    for (int i = stackLength_ - 2; i > 0; --i)
        parentValue(stack_[i], cv, 0, cv);
    std::uint32_t words[8];
    parentValue(stack_[0], cv, Root, words);
    storeDigest(words, digest);
}

// --- many short messages -----------------------------------------------------------

void blake3Many(const unsigned char *const messages[], const std::size_t lengths[], std::size_t n,
                unsigned char *digests, LaneVariant variant) {
    variant = usableVariant(variant);
    // Every message's chunk values side by side, so that neighbours are a
    // parent's block as they lie.
    std::vector<std::size_t> first(n + 1, 0);
    std::vector<std::uint64_t> count(n, 0); // values on the current level
    std::uint64_t mostChunks = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t chunks =
            std::max<std::uint64_t>((lengths[i] + Blake3ChunkBytes - 1) / Blake3ChunkBytes, 1);
        count[i] = chunks;
        first[i + 1] = first[i] + (chunks > 1 ? std::size_t(chunks) : 0);
        mostChunks = std::max(mostChunks, chunks);
    }
    std::vector<unsigned char> values(32 * first[n]);
    std::vector<unsigned char> out(32 * n);
    std::vector<const unsigned char *> inputs(n);
    std::vector<std::size_t> owners(n);

    for (std::size_t i = 0; i < n; ++i) {
        if (count[i] > 1)
            continue;
        // One chunk is its own root.
        Blake3 single(variant);
        single.update(messages[i], lengths[i]);
        single.finish(digests + 32 * i);
    }
    // Whole chunks at the same place in their messages share the lanes;
    // a message's short last chunk is hashed on its own.
    for (std::uint64_t j = 0; j < mostChunks && mostChunks > 1; ++j) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (count[i] <= 1 || j >= count[i])
                continue;
            const unsigned char *chunk = messages[i] + j * Blake3ChunkBytes;
            const std::size_t bytes = std::min<std::size_t>(
                lengths[i] - std::size_t(j) * Blake3ChunkBytes, Blake3ChunkBytes);
            if (bytes < Blake3ChunkBytes) {
                Blake3 tail(variant);
                tail.resetAt(j);
                tail.update(chunk, bytes);
                std::uint32_t cv[8];
                tail.finishSubtree(cv);
                storeDigest(cv, &values[32 * (first[i] + j)]);
                continue;
            }
            inputs[k] = chunk;
            owners[k++] = i;
        }
        if (k > 0)
            blake3HashMany(variant, inputs.data(), k, BlocksPerChunk, j, false, 0, ChunkStart,
                           ChunkEnd, out.data());
        for (std::size_t q = 0; q < k; ++q)
            std::memcpy(&values[32 * (first[owners[q]] + j)], &out[32 * q], 32);
    }
    // Level by level: neighbours pair up, an odd last one rises as it is;
    // the last pair of each message is its root.
    for (;;) {
        std::size_t k = 0;
        bool roots = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (count[i] > 2)
                roots = false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (count[i] < 2 || (!roots && count[i] == 2))
                continue;
            const std::size_t pairs = roots ? 1 : std::size_t(count[i] / 2);
            for (std::size_t p = 0; p < pairs; ++p) {
                if (k == inputs.size()) {
                    inputs.resize(2 * k);
                    owners.resize(2 * k);
                    out.resize(64 * k);
                }
                inputs[k] = &values[32 * (first[i] + 2 * p)];
                owners[k++] = i;
            }
        }
        if (k == 0)
            return;
        blake3HashMany(variant, inputs.data(), k, 1, 0, false, roots ? Parent | Root : Parent, 0, 0,
                       out.data());
        std::size_t q = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (count[i] < 2 || (!roots && count[i] == 2))
                continue;
            if (roots) {
                std::memcpy(digests + 32 * i, &out[32 * q++], 32);
                count[i] = 1;
                continue;
            }
            const std::size_t pairs = std::size_t(count[i] / 2);
            unsigned char *level = &values[32 * first[i]];
            for (std::size_t p = 0; p < pairs; ++p)
                std::memcpy(level + 32 * p, &out[32 * q++], 32);
            if (count[i] % 2)
                std::memmove(level + 32 * pairs, level + 32 * (count[i] - 1), 32);
            count[i] = pairs + count[i] % 2;
        }
    }
}

// --- the table's engine --------------------------------------------------------

namespace {

class Blake3Stream final : public DigestStream {
public:
    void begin(DigestKind) override { m_hasher.reset(); }
    void update(const unsigned char *data, std::size_t length) override {
        m_hasher.update(data, length);
    }
    void finish(unsigned char *digest) override { m_hasher.finish(digest); }

private:
    Blake3 m_hasher;
};

} // namespace

std::unique_ptr<DigestStream> makeBlake3Stream() {
    return std::make_unique<Blake3Stream>();
}

/*
 * Hashes up to 16 independent SHA-256 messages side by side: the state is laid out as
 * state[word][lane], so one vector operation does the same step in several lanes. Sha256LaneTraits
 * gives the DigestLanes template its start words, its compression and the hand-over to a
 * Sha256Context, and absorb() picks one of three kernels by variant. The kernels run the same
 * rounds over a ring of 16 message words and differ in how many lanes they take at once. Two
 * further functions tell when lanes are worth using instead of one stream.
 */
#include "sha256lanes.h"

#include "laneengine.h"
#include "lanetranspose.h"
#include "sha256.h"

#include <bit>
#include <cstring>

namespace {

// Lanes of the portable variant: independent chains for the compiler to
// vectorise for the baseline processor (SSE2: four registers of 4 lanes).
constexpr int PortableLanes = 16;

// The AVX2 variant works through its lanes as two groups of one 256-bit
// register of 8: a round's own two halves (the a and the e side) and the
// message schedule leave enough independent work for one register, and the
// eight words of two registers would not fit the sixteen vector registers.
constexpr int Avx2Width = 8;
constexpr int Avx2Groups = 2;
// A kernel with fewer lanes would leave busy ones unhashed, and one with more would run past the
// rows of state.
static_assert(PortableLanes == MaxLanes && Avx2Width * Avx2Groups == MaxLanes,
              "laneCountOf() says 16 lanes for every variant");

// Eight rounds with the working words in their rotating roles: a round
// writes its new e into d and its new a into h.
#define SHA256_EIGHT_ROUNDS(R, t)                                                                  \
    R(a, b, c, d, e, f, g, h, (t));                                                                \
    R(h, a, b, c, d, e, f, g, (t) + 1);                                                            \
    R(g, h, a, b, c, d, e, f, (t) + 2);                                                            \
    R(f, g, h, a, b, c, d, e, (t) + 3);                                                            \
    R(e, f, g, h, a, b, c, d, (t) + 4);                                                            \
    R(d, e, f, g, h, a, b, c, (t) + 5);                                                            \
    R(c, d, e, f, g, h, a, b, (t) + 6);                                                            \
    R(b, c, d, e, f, g, h, a, (t) + 7)

// Every kernel: compress `blocks` blocks of each lane's rows[i] into the
// lane's words of state; only lanes whose bit is set in `active` keep the
// result. Idle lanes get a busy lane's pointer from the caller, so every
// row is readable and no lane needs a branch.

inline std::uint32_t loadBigEndian(const unsigned char *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Works on local copies of the state, one array per word, and runs every round as a loop over the
// 16 lanes. The lanes never mix, which is what lets each loop become vector code.
void absorbPortable(std::uint32_t state[8][MaxLanes], const unsigned char *const rows[],
                    unsigned active, std::size_t blocks) {
    constexpr int n = PortableLanes;
    std::uint32_t a[n], b[n], c[n], d[n], e[n], f[n], g[n], h[n];
    for (int l = 0; l < n; ++l) {
        a[l] = state[0][l];
        b[l] = state[1][l];
        c[l] = state[2][l];
        d[l] = state[3][l];
        e[l] = state[4][l];
        f[l] = state[5][l];
        g[l] = state[6][l];
        h[l] = state[7][l];
    }
    // Word first, lane second: a round needs the same word of every lane, and these lie side by
    // side here. The ring is refilled for each block and then overwritten by the schedule.
    std::uint32_t w[16][n];
    for (std::size_t block = 0; block < blocks; ++block) {
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < 16; ++k)
                w[k][l] = loadBigEndian(rows[l] + block * 64 + 4 * k);
        std::uint32_t before[8][n];
        for (int l = 0; l < n; ++l) {
            before[0][l] = a[l];
            before[1][l] = b[l];
            before[2][l] = c[l];
            before[3][l] = d[l];
            before[4][l] = e[l];
            before[5][l] = f[l];
            before[6][l] = g[l];
            before[7][l] = h[l];
        }
#define P_ROR(x, s) std::rotr(x, s)
// One round in all lanes. t1 takes in the old h before h is overwritten, and the parameter names
// stand for whichever arrays hold those roles in round t.
#define P_ROUND(a, b, c, d, e, f, g, h, t)                                                         \
    for (int l = 0; l < n; ++l) {                                                                  \
        const std::uint32_t t1 = h[l] + Sha256K[t] + w[(t)&15][l] +                                \
                                 (g[l] ^ (e[l] & (f[l] ^ g[l]))) +                                 \
                                 (P_ROR(e[l], 6) ^ P_ROR(e[l], 11) ^ P_ROR(e[l], 25));             \
        d[l] += t1;                                                                                \
        h[l] = t1 + (P_ROR(a[l], 2) ^ P_ROR(a[l], 13) ^ P_ROR(a[l], 22)) +                         \
               ((a[l] & b[l]) | (c[l] & (a[l] | b[l])));                                           \
    }
// Brings slot t & 15 from word t - 16 to word t in all lanes before the round reads it. At t = 20
// slot 4 holds word 4 and takes in words 5, 13 and 18 from slots 5, 13 and 2.
#define P_SCHEDULE_ROUND(a, b, c, d, e, f, g, h, t)                                                \
    for (int l = 0; l < n; ++l) {                                                                  \
        const std::uint32_t w15 = w[((t)-15) & 15][l], w2 = w[((t)-2) & 15][l];                    \
        w[(t)&15][l] += (P_ROR(w15, 7) ^ P_ROR(w15, 18) ^ (w15 >> 3)) + w[((t)-7) & 15][l] +       \
                        (P_ROR(w2, 17) ^ P_ROR(w2, 19) ^ (w2 >> 10));                              \
    }                                                                                              \
    P_ROUND(a, b, c, d, e, f, g, h, t)
        for (int t = 0; t < 16; t += 8) {
            SHA256_EIGHT_ROUNDS(P_ROUND, t);
        }
        for (int t = 16; t < 64; t += 8) {
            SHA256_EIGHT_ROUNDS(P_SCHEDULE_ROUND, t);
        }
#undef P_SCHEDULE_ROUND
#undef P_ROUND
#undef P_ROR
        for (int l = 0; l < n; ++l) {
            a[l] += before[0][l];
            b[l] += before[1][l];
            c[l] += before[2][l];
            d[l] += before[3][l];
            e[l] += before[4][l];
            f[l] += before[5][l];
            g[l] += before[6][l];
            h[l] += before[7][l];
        }
    }
    // Idle lanes were computed along with the rest from borrowed rows, so their results are
    // dropped here: with active = 5 only lanes 0 and 2 are written back.
    for (int l = 0; l < n; ++l) {
        if (!(active >> l & 1))
            continue;
        state[0][l] = a[l];
        state[1][l] = b[l];
        state[2][l] = c[l];
        state[3][l] = d[l];
        state[4][l] = e[l];
        state[5][l] = f[l];
        state[6][l] = g[l];
        state[7][l] = h[l];
    }
}

#if LANETRANSPOSE_X86

// An empty asm statement that hides what a pointer points to, so that rounds
// broadcast the constants from memory rather than build each one from an
// immediate.
#define SHA256LANES_BARRIER_POINTER(p) __asm__("" : "+r"(p))

// Takes lanes 0 to 7 through all blocks, then lanes 8 to 15, so that only one group's eight
// working words are in use at a time. A group without busy lanes is computed too, and its store
// mask is then empty.
__attribute__((target("avx2"))) void absorbAvx2(std::uint32_t state[8][MaxLanes],
                                                const unsigned char *const rows[], unsigned active,
                                                std::size_t blocks) {
    const __m256i byteSwap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const std::uint32_t *k = Sha256K;
    SHA256LANES_BARRIER_POINTER(k);
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);

    for (int group = 0; group < Avx2Groups; ++group) {
        const int first = Avx2Width * group;
// An aligned load: the rows of state must start on 32-byte boundaries. The second group begins 8
// words, that is 32 bytes, further on and so keeps the alignment.
#define Y_LOAD(word) _mm256_load_si256(reinterpret_cast<const __m256i *>(state[word] + first))
        __m256i a = Y_LOAD(0), b = Y_LOAD(1), c = Y_LOAD(2), d = Y_LOAD(3);
        __m256i e = Y_LOAD(4), f = Y_LOAD(5), g = Y_LOAD(6), h = Y_LOAD(7);
#undef Y_LOAD

        for (std::size_t offset = 0; offset < blocks * 64; offset += 64) {
            __m256i w[16];
            lanetranspose::loadBlockAvx2(rows + first, offset, w);
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i)
                w[i] = _mm256_shuffle_epi8(w[i], byteSwap);
            const __m256i a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
            // Seed for the first round's majority, which has no round before it. It is taken anew
            // for each block because the sums at the block's end change b and c.
            __m256i bc = _mm256_xor_si256(b, c);

#define Y_ADD(x, y) _mm256_add_epi32(x, y)
#define Y_XOR(x, y) _mm256_xor_si256(x, y)
// AVX2 has no rotation of 32-bit elements, so two shifts and an or stand in: a rotation by 6 is a
// right shift by 6 joined with a left shift by 26.
#define Y_ROR(x, s) _mm256_or_si256(_mm256_srli_epi32(x, s), _mm256_slli_epi32(x, 32 - (s)))
// The majority is b ^ ((a ^ b) & (b ^ c)): where a and b agree it gives b, where they differ it
// gives c. The next round's b and c are this round's a and b, so its b ^ c is ab here. The rounds
// must therefore run in order, with nothing else changing bc.
#define Y_ROUND(a, b, c, d, e, f, g, h, t)                                                         \
    do {                                                                                           \
        __m256i t1 = Y_ADD(h, Y_ADD(w[(t)&15], _mm256_set1_epi32(int(k[t]))));                     \
        t1 = Y_ADD(t1, Y_XOR(g, _mm256_and_si256(e, Y_XOR(f, g))));                                \
        t1 = Y_ADD(t1, Y_XOR(Y_XOR(Y_ROR(e, 6), Y_ROR(e, 11)), Y_ROR(e, 25)));                     \
        d = Y_ADD(d, t1);                                                                          \
        /* b ^ c is the previous round's a ^ b: a round's majority costs three operations. */      \
        const __m256i ab = Y_XOR(a, b);                                                            \
        const __m256i maj = Y_XOR(b, _mm256_and_si256(ab, bc));                                    \
        bc = ab;                                                                                   \
        h = Y_ADD(Y_ADD(t1, maj), Y_XOR(Y_XOR(Y_ROR(a, 2), Y_ROR(a, 13)), Y_ROR(a, 22)));          \
    } while (0)
// The new word goes into the ring first, since the round reads it from there. The slot's own old
// value is the word 16 back.
#define Y_SCHEDULE_ROUND(a, b, c, d, e, f, g, h, t)                                                \
    do {                                                                                           \
        const __m256i w15 = w[((t)-15) & 15], w2 = w[((t)-2) & 15];                                \
        const __m256i s0 = Y_XOR(Y_XOR(Y_ROR(w15, 7), Y_ROR(w15, 18)), _mm256_srli_epi32(w15, 3)); \
        const __m256i s1 = Y_XOR(Y_XOR(Y_ROR(w2, 17), Y_ROR(w2, 19)), _mm256_srli_epi32(w2, 10));  \
        w[(t)&15] = Y_ADD(Y_ADD(w[(t)&15], w[((t)-7) & 15]), Y_ADD(s0, s1));                       \
        Y_ROUND(a, b, c, d, e, f, g, h, t);                                                        \
    } while (0)
#pragma GCC unroll 2
            for (int t = 0; t < 16; t += 8) {
                SHA256_EIGHT_ROUNDS(Y_ROUND, t);
            }
#pragma GCC unroll 6
            // Six passes of eight rounds, unrolled in full: t is a constant in each copy, so ring
            // slots and round constants have fixed places.
            for (int t = 16; t < 64; t += 8) {
                SHA256_EIGHT_ROUNDS(Y_SCHEDULE_ROUND, t);
            }
#undef Y_SCHEDULE_ROUND
#undef Y_ROUND
#undef Y_ROR
#undef Y_XOR
#undef Y_ADD
            a = _mm256_add_epi32(a, a0);
            b = _mm256_add_epi32(b, b0);
            c = _mm256_add_epi32(c, c0);
            d = _mm256_add_epi32(d, d0);
            e = _mm256_add_epi32(e, e0);
            f = _mm256_add_epi32(f, f0);
            g = _mm256_add_epi32(g, g0);
            h = _mm256_add_epi32(h, h0);
        }

        // Idle lanes keep their words.
        const __m256i mine = _mm256_set1_epi32(int(active >> first));
        // An element becomes all ones when its own bit is set, and the masked store looks at the
        // top bit. With active = 0x0105 the first group stores lanes 0 and 2, and the second,
        // shifted by 8, stores lane 8.
        const __m256i store = _mm256_cmpeq_epi32(_mm256_and_si256(mine, bits), bits);
        const __m256i words[8] = {a, b, c, d, e, f, g, h};
        for (int word = 0; word < 8; ++word)
            _mm256_maskstore_epi32(reinterpret_cast<int *>(state[word] + first), store,
                                   words[word]);
    }
}

// 16 lanes in one 512-bit register per word: AVX-512F rotates in one
// instruction and its ternary logic does each three-way xor, Ch and Maj in one.
__attribute__((target("avx512f"))) void absorbAvx512(std::uint32_t state[8][MaxLanes],
                                                     const unsigned char *const rows[],
                                                     unsigned active, std::size_t blocks) {
    // Aligned loads again, but each row of state must start on a 64-byte boundary here, a stricter
    // need than that of the AVX2 kernel.
    __m512i a = _mm512_load_si512(state[0]);
    __m512i b = _mm512_load_si512(state[1]);
    __m512i c = _mm512_load_si512(state[2]);
    __m512i d = _mm512_load_si512(state[3]);
    __m512i e = _mm512_load_si512(state[4]);
    __m512i f = _mm512_load_si512(state[5]);
    __m512i g = _mm512_load_si512(state[6]);
    __m512i h = _mm512_load_si512(state[7]);
    const std::uint32_t *k = Sha256K;
    SHA256LANES_BARRIER_POINTER(k);
    // Byte order: AVX-512F has no byte shuffle of a whole register, so each
    // word's bytes are swapped by two rotations and a select.
    const __m512i evenBytes = _mm512_set1_epi32(0x00ff00ff);

    for (std::size_t offset = 0; offset < blocks * 64; offset += 64) {
        __m512i w[16];
        lanetranspose::loadBlockAvx512(rows, offset, w);
#pragma GCC unroll 16
        // The select takes bytes 0 and 2 of each word from the left rotation and the others from
        // the right one: 0x11223344 gives 0x22334411 and 0x44112233, and together 0x44332211.
        for (int i = 0; i < 16; ++i)
            w[i] = _mm512_ternarylogic_epi32(evenBytes, _mm512_rol_epi32(w[i], 8),
                                             _mm512_ror_epi32(w[i], 8), 0xca);
        const __m512i a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;

        // The ternary-logic tables (x = 0xf0, y = 0xcc, z = 0xaa):
        // x ^ y ^ z = 0x96, Ch = x ? y : z = 0xca, Maj = 0xe8.
#define Z_ADD(x, y) _mm512_add_epi32(x, y)
#define Z_XOR3(x, y, z) _mm512_ternarylogic_epi32(x, y, z, 0x96)
// The same round as in the AVX2 kernel, but the majority needs no value carried over from the
// round before, since one instruction computes it from a, b and c.
#define Z_ROUND(a, b, c, d, e, f, g, h, t)                                                         \
    do {                                                                                           \
        __m512i t1 = Z_ADD(h, Z_ADD(w[(t)&15], _mm512_set1_epi32(int(k[t]))));                     \
        t1 = Z_ADD(t1, _mm512_ternarylogic_epi32(e, f, g, 0xca));                                  \
        t1 = Z_ADD(                                                                                \
            t1, Z_XOR3(_mm512_ror_epi32(e, 6), _mm512_ror_epi32(e, 11), _mm512_ror_epi32(e, 25))); \
        d = Z_ADD(d, t1);                                                                          \
        h = Z_ADD(                                                                                 \
            Z_ADD(t1, _mm512_ternarylogic_epi32(a, b, c, 0xe8)),                                   \
            Z_XOR3(_mm512_ror_epi32(a, 2), _mm512_ror_epi32(a, 13), _mm512_ror_epi32(a, 22)));     \
    } while (0)
#define Z_SCHEDULE_ROUND(a, b, c, d, e, f, g, h, t)                                                \
    do {                                                                                           \
        const __m512i w15 = w[((t)-15) & 15], w2 = w[((t)-2) & 15];                                \
        const __m512i s0 = Z_XOR3(_mm512_ror_epi32(w15, 7), _mm512_ror_epi32(w15, 18),             \
                                  _mm512_srli_epi32(w15, 3));                                      \
        const __m512i s1 =                                                                         \
            Z_XOR3(_mm512_ror_epi32(w2, 17), _mm512_ror_epi32(w2, 19), _mm512_srli_epi32(w2, 10)); \
        w[(t)&15] = Z_ADD(Z_ADD(w[(t)&15], w[((t)-7) & 15]), Z_ADD(s0, s1));                       \
        Z_ROUND(a, b, c, d, e, f, g, h, t);                                                        \
    } while (0)
#pragma GCC unroll 2
        for (int t = 0; t < 16; t += 8) {
            SHA256_EIGHT_ROUNDS(Z_ROUND, t);
        }
#pragma GCC unroll 6
        for (int t = 16; t < 64; t += 8) {
            SHA256_EIGHT_ROUNDS(Z_SCHEDULE_ROUND, t);
        }
#undef Z_SCHEDULE_ROUND
#undef Z_ROUND
#undef Z_XOR3
#undef Z_ADD
        a = _mm512_add_epi32(a, a0);
        b = _mm512_add_epi32(b, b0);
        c = _mm512_add_epi32(c, c0);
        d = _mm512_add_epi32(d, d0);
        e = _mm512_add_epi32(e, e0);
        f = _mm512_add_epi32(f, f0);
        g = _mm512_add_epi32(g, g0);
        h = _mm512_add_epi32(h, h0);
    }

    // Idle lanes keep their words.
    const __mmask16 store = static_cast<__mmask16>(active);
    // Bit l of the mask governs lane l, so active serves as it is, without the comparison the AVX2
    // kernel needs. The words of idle lanes are not touched in memory.
    _mm512_mask_storeu_epi32(state[0], store, a);
    _mm512_mask_storeu_epi32(state[1], store, b);
    _mm512_mask_storeu_epi32(state[2], store, c);
    _mm512_mask_storeu_epi32(state[3], store, d);
    _mm512_mask_storeu_epi32(state[4], store, e);
    _mm512_mask_storeu_epi32(state[5], store, f);
    _mm512_mask_storeu_epi32(state[6], store, g);
    _mm512_mask_storeu_epi32(state[7], store, h);
}

#undef SHA256LANES_BARRIER_POINTER

#endif // LANETRANSPOSE_X86

#undef SHA256_EIGHT_ROUNDS

} // namespace

// An unsupported variant is judged as the portable one. Without SHA instructions the answer is yes
// for every variant; with them it is yes for AVX-512 alone.
bool sha256LanesBeatOneStream(LaneVariant variant) {
    if (!laneVariantSupported(variant))
        variant = LaneVariant::Portable;
    // Found out once, on the first call, from the block function a default context chose.
    static const bool shaInstructions = Sha256Context().usesShaInstructions();
    return variant == LaneVariant::Avx512 || !shaInstructions;
}

// The number of messages from which lanes are taken to pay. A result of 0 is no threshold: it
// comes back exactly where sha256LanesBeatOneStream() is false, so test for it before comparing,
// as any count is at least 0.
int sha256LanesPayFrom(LaneVariant variant) {
    if (!laneVariantSupported(variant))
        variant = LaneVariant::Portable;
    static const bool shaInstructions = Sha256Context().usesShaInstructions();
    if (shaInstructions)
        return variant == LaneVariant::Avx512 ? 10 : 0;
    return variant == LaneVariant::Avx512 ? 2 : variant == LaneVariant::Avx2 ? 3 : 12;
}

void Sha256LaneTraits::initial(std::uint32_t words[StateWords]) {
    for (int w = 0; w < StateWords; ++w)
        words[w] = Sha256Initial[w];
}

// Unlike the two functions above, this one does not replace an unsupported variant, so variant
// must be one the processor can run. blocks counts 64-byte blocks per lane, the same number for
// all; with 0 the active lanes get their own words back.
void Sha256LaneTraits::absorb(LaneVariant variant, std::uint32_t state[StateWords][MaxLanes],
                              const unsigned char *const rows[], unsigned active,
                              std::size_t blocks) {
    switch (variant) {
#if LANETRANSPOSE_X86
    case LaneVariant::Avx512:
        absorbAvx512(state, rows, active, blocks);
        break;
    case LaneVariant::Avx2:
        absorbAvx2(state, rows, active, blocks);
        break;
#else
    case LaneVariant::Avx512:
    case LaneVariant::Avx2:
#endif
    case LaneVariant::Portable:
        absorbPortable(state, rows, active, blocks);
        break;
    }
}

// bytes must come to whole blocks, as for Sha256Context::resume(): only the chaining words are
// handed over, and the bytes of a partial block have to follow through update().
void Sha256LaneTraits::resume(Sha256Context &context, const std::uint32_t words[StateWords],
                              std::uint64_t bytes) {
    context.resume(words, bytes);
}

void Sha256LaneTraits::update(Sha256Context &context, const unsigned char *data,
                              std::size_t length) {
    context.update(data, length);
}

void Sha256LaneTraits::final(Sha256Context &context, unsigned char digest[DigestBytes]) {
    context.final(digest);
}

// Compiles the members of DigestLanes for SHA-256 here, where the bodies of the traits' functions
// are visible to them.
template class DigestLanes<Sha256LaneTraits>;

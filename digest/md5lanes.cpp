#include "md5lanes.h"

#include "laneengine.h"
#include "lanetranspose.h"
#include "md5.h"
#include "md5words.h"

#include <bit>
#include <cstring>

namespace {

// Lanes of the portable variant: 16 independent chains, enough for the
// compiler to fill several vector registers (SSE2: four of 4 lanes) or, without
// vectors, to keep the scheduler busy; 8 were about half as fast.
constexpr int PortableLanes = 16;

// Lanes per 256-bit register, and registers per word: each step works on
// two independent registers, so that one's chain of additions and rotations
// runs while the other's waits (with one register, 8 lanes, the steps' latency
// held the lanes to about half this speed).
constexpr int Avx2Width = 8;
constexpr int Avx2Groups = 2;
static_assert(PortableLanes == MaxLanes && Avx2Width * Avx2Groups == MaxLanes,
              "laneCountOf() says 16 lanes for every variant");

// The additive constants of the 64 steps, in order.
constexpr std::uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Each constant repeated across 16 lanes, so that a step adds it to a whole
// register straight from memory.
struct WideConstants {
    alignas(64) std::uint32_t lanes[64][MaxLanes];
};
constexpr WideConstants makeWideConstants() {
    WideConstants wide{};
    for (int i = 0; i < 64; ++i)
        for (int l = 0; l < MaxLanes; ++l)
            wide.lanes[i][l] = T[i];
    return wide;
}
constexpr WideConstants TWide = makeWideConstants();

// The 64 steps of RFC 1321 (section 3.4) in its four rounds: the working
// words in their rotating roles, the message word, the rotation and the
// step's number (its constant in T). Each kernel supplies its own F, G, H and
// I steps.
#define MD5_ROUNDS(F, G, H, I)                                                                     \
    F(a, b, c, d, 0, 7, 0);                                                                        \
    F(d, a, b, c, 1, 12, 1);                                                                       \
    F(c, d, a, b, 2, 17, 2);                                                                       \
    F(b, c, d, a, 3, 22, 3);                                                                       \
    F(a, b, c, d, 4, 7, 4);                                                                        \
    F(d, a, b, c, 5, 12, 5);                                                                       \
    F(c, d, a, b, 6, 17, 6);                                                                       \
    F(b, c, d, a, 7, 22, 7);                                                                       \
    F(a, b, c, d, 8, 7, 8);                                                                        \
    F(d, a, b, c, 9, 12, 9);                                                                       \
    F(c, d, a, b, 10, 17, 10);                                                                     \
    F(b, c, d, a, 11, 22, 11);                                                                     \
    F(a, b, c, d, 12, 7, 12);                                                                      \
    F(d, a, b, c, 13, 12, 13);                                                                     \
    F(c, d, a, b, 14, 17, 14);                                                                     \
    F(b, c, d, a, 15, 22, 15);                                                                     \
    G(a, b, c, d, 1, 5, 16);                                                                       \
    G(d, a, b, c, 6, 9, 17);                                                                       \
    G(c, d, a, b, 11, 14, 18);                                                                     \
    G(b, c, d, a, 0, 20, 19);                                                                      \
    G(a, b, c, d, 5, 5, 20);                                                                       \
    G(d, a, b, c, 10, 9, 21);                                                                      \
    G(c, d, a, b, 15, 14, 22);                                                                     \
    G(b, c, d, a, 4, 20, 23);                                                                      \
    G(a, b, c, d, 9, 5, 24);                                                                       \
    G(d, a, b, c, 14, 9, 25);                                                                      \
    G(c, d, a, b, 3, 14, 26);                                                                      \
    G(b, c, d, a, 8, 20, 27);                                                                      \
    G(a, b, c, d, 13, 5, 28);                                                                      \
    G(d, a, b, c, 2, 9, 29);                                                                       \
    G(c, d, a, b, 7, 14, 30);                                                                      \
    G(b, c, d, a, 12, 20, 31);                                                                     \
    H(a, b, c, d, 5, 4, 32);                                                                       \
    H(d, a, b, c, 8, 11, 33);                                                                      \
    H(c, d, a, b, 11, 16, 34);                                                                     \
    H(b, c, d, a, 14, 23, 35);                                                                     \
    H(a, b, c, d, 1, 4, 36);                                                                       \
    H(d, a, b, c, 4, 11, 37);                                                                      \
    H(c, d, a, b, 7, 16, 38);                                                                      \
    H(b, c, d, a, 10, 23, 39);                                                                     \
    H(a, b, c, d, 13, 4, 40);                                                                      \
    H(d, a, b, c, 0, 11, 41);                                                                      \
    H(c, d, a, b, 3, 16, 42);                                                                      \
    H(b, c, d, a, 6, 23, 43);                                                                      \
    H(a, b, c, d, 9, 4, 44);                                                                       \
    H(d, a, b, c, 12, 11, 45);                                                                     \
    H(c, d, a, b, 15, 16, 46);                                                                     \
    H(b, c, d, a, 2, 23, 47);                                                                      \
    I(a, b, c, d, 0, 6, 48);                                                                       \
    I(d, a, b, c, 7, 10, 49);                                                                      \
    I(c, d, a, b, 14, 15, 50);                                                                     \
    I(b, c, d, a, 5, 21, 51);                                                                      \
    I(a, b, c, d, 12, 6, 52);                                                                      \
    I(d, a, b, c, 3, 10, 53);                                                                      \
    I(c, d, a, b, 10, 15, 54);                                                                     \
    I(b, c, d, a, 1, 21, 55);                                                                      \
    I(a, b, c, d, 8, 6, 56);                                                                       \
    I(d, a, b, c, 15, 10, 57);                                                                     \
    I(c, d, a, b, 6, 15, 58);                                                                      \
    I(b, c, d, a, 13, 21, 59);                                                                     \
    I(a, b, c, d, 4, 6, 60);                                                                       \
    I(d, a, b, c, 11, 10, 61);                                                                     \
    I(c, d, a, b, 2, 15, 62);                                                                      \
    I(b, c, d, a, 9, 21, 63)

using md5words::loadWord;

// Every kernel: compress `blocks` blocks of each lane's rows[i] into the
// lane's words of state; only lanes whose bit is set in `active` keep the
// result. Idle lanes get a busy lane's pointer from the caller, so every
// row is readable and no lane needs a branch.

// Plain C++: loops over the lanes that the compiler may vectorise for the
// baseline processor (SSE2 on x86-64), and independent chains for the
// scheduler elsewhere.
void absorbPortable(std::uint32_t state[4][MaxLanes], const unsigned char *const rows[],
                    unsigned active, std::size_t blocks) {
    constexpr int n = PortableLanes;
    std::uint32_t a[n], b[n], c[n], d[n];
    for (int l = 0; l < n; ++l) {
        a[l] = state[0][l];
        b[l] = state[1][l];
        c[l] = state[2][l];
        d[l] = state[3][l];
    }
    std::uint32_t x[16][n];
    for (std::size_t block = 0; block < blocks; ++block) {
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < 16; ++k)
                x[k][l] = loadWord(rows[l] + block * 64 + 4 * k);
        std::uint32_t a0[n], b0[n], c0[n], d0[n];
        for (int l = 0; l < n; ++l) {
            a0[l] = a[l];
            b0[l] = b[l];
            c0[l] = c[l];
            d0[l] = d[l];
        }
#define P_STEP(a, b, c, d, k, s, i, f)                                                             \
    for (int l = 0; l < n; ++l)                                                                    \
        a[l] = std::rotl(a[l] + x[k][l] + T[i] + (f), s) + b[l];
#define P_F(a, b, c, d, k, s, t) P_STEP(a, b, c, d, k, s, t, d[l] ^ (b[l] & (c[l] ^ d[l])))
#define P_G(a, b, c, d, k, s, t) P_STEP(a, b, c, d, k, s, t, (b[l] & d[l]) | (c[l] & ~d[l]))
#define P_H(a, b, c, d, k, s, t) P_STEP(a, b, c, d, k, s, t, b[l] ^ c[l] ^ d[l])
#define P_I(a, b, c, d, k, s, t) P_STEP(a, b, c, d, k, s, t, c[l] ^ (b[l] | ~d[l]))
        MD5_ROUNDS(P_F, P_G, P_H, P_I);
#undef P_F
#undef P_G
#undef P_H
#undef P_I
#undef P_STEP
        for (int l = 0; l < n; ++l) {
            a[l] += a0[l];
            b[l] += b0[l];
            c[l] += c0[l];
            d[l] += d0[l];
        }
    }
    for (int l = 0; l < n; ++l) {
        if (!(active >> l & 1))
            continue;
        state[0][l] = a[l];
        state[1][l] = b[l];
        state[2][l] = c[l];
        state[3][l] = d[l];
    }
}

#if LANETRANSPOSE_X86

// Empty asm statements that the compiler must assume change their operand:
// one pins the order of a step's additions (so that the terms free of b are
// summed before b is known, off the critical path), the other hides what a
// pointer points to.
#define MD5LANES_BARRIER(v) __asm__("" : "+v"(v))
#define MD5LANES_BARRIER_POINTER(p) __asm__("" : "+r"(p))

__attribute__((target("avx2"))) void absorbAvx2(std::uint32_t state[4][MaxLanes],
                                                const unsigned char *const rows[], unsigned active,
                                                std::size_t blocks) {
    constexpr int n = Avx2Groups;
    __m256i a[n], b[n], c[n], d[n];
    for (int g = 0; g < n; ++g) {
        a[g] = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[0] + Avx2Width * g));
        b[g] = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[1] + Avx2Width * g));
        c[g] = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[2] + Avx2Width * g));
        d[g] = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[3] + Avx2Width * g));
    }
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i swapHalves =
        _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4,
                         5, 10, 11, 8, 9, 14, 15, 12, 13);
    // Opaque to the compiler, so that steps add the constants from memory
    // rather than build each one from an immediate through a general register.
    const std::uint32_t(*wide)[MaxLanes] = TWide.lanes;
    MD5LANES_BARRIER_POINTER(wide);

    for (std::size_t offset = 0; offset < blocks * 64; offset += 64) {
        __m256i x[n][16];
        __m256i a0[n], b0[n], c0[n], d0[n];
#pragma GCC unroll 2
        for (int g = 0; g < n; ++g) {
            lanetranspose::loadBlockAvx2(rows + Avx2Width * g, offset, x[g]);
            a0[g] = a[g];
            b0[g] = b[g];
            c0[g] = c[g];
            d0[g] = d[g];
        }

        // The terms free of b are summed first, so that each step waits on the
        // previous one only for the terms that use b.
        // A rotation by 16 swaps the halves of each word: one byte shuffle.
#define Y_ROTL(v, s)                                                                               \
    ((s) == 16 ? _mm256_shuffle_epi8(v, swapHalves)                                                \
               : _mm256_or_si256(_mm256_slli_epi32(v, s), _mm256_srli_epi32(v, 32 - (s))))
#define Y_STEP(a, b, k, s, t, early, late)                                                         \
    _Pragma("GCC unroll 2") for (int g = 0; g < n; ++g) {                                          \
        a[g] = _mm256_add_epi32(                                                                   \
            a[g], _mm256_add_epi32(                                                                \
                      x[g][k],                                                                     \
                      _mm256_add_epi32(                                                            \
                          _mm256_load_si256(reinterpret_cast<const __m256i *>(wide[t])), early))); \
        MD5LANES_BARRIER(a[g]);                                                                    \
        a[g] = _mm256_add_epi32(Y_ROTL(_mm256_add_epi32(a[g], late), s), b[g]);                    \
    }
#define Y_F(a, b, c, d, k, s, t)                                                                   \
    Y_STEP(a, b, k, s, t, _mm256_setzero_si256(),                                                  \
           _mm256_xor_si256(d[g], _mm256_and_si256(b[g], _mm256_xor_si256(c[g], d[g]))))
#define Y_G(a, b, c, d, k, s, t)                                                                   \
    Y_STEP(a, b, k, s, t, _mm256_andnot_si256(d[g], c[g]), _mm256_and_si256(b[g], d[g]))
#define Y_H(a, b, c, d, k, s, t)                                                                   \
    Y_STEP(a, b, k, s, t, _mm256_setzero_si256(),                                                  \
           _mm256_xor_si256(b[g], _mm256_xor_si256(c[g], d[g])))
#define Y_I(a, b, c, d, k, s, t)                                                                   \
    Y_STEP(a, b, k, s, t, _mm256_setzero_si256(),                                                  \
           _mm256_xor_si256(c[g], _mm256_or_si256(b[g], _mm256_xor_si256(d[g], ones))))
        MD5_ROUNDS(Y_F, Y_G, Y_H, Y_I);
#undef Y_F
#undef Y_G
#undef Y_H
#undef Y_I
#undef Y_STEP
#undef Y_ROTL
        for (int g = 0; g < n; ++g) {
            a[g] = _mm256_add_epi32(a[g], a0[g]);
            b[g] = _mm256_add_epi32(b[g], b0[g]);
            c[g] = _mm256_add_epi32(c[g], c0[g]);
            d[g] = _mm256_add_epi32(d[g], d0[g]);
        }
    }

    // Idle lanes keep their words.
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int g = 0; g < n; ++g) {
        const __m256i mine = _mm256_set1_epi32(int(active >> (Avx2Width * g)));
        const __m256i store = _mm256_cmpeq_epi32(_mm256_and_si256(mine, bits), bits);
        _mm256_maskstore_epi32(reinterpret_cast<int *>(state[0] + Avx2Width * g), store, a[g]);
        _mm256_maskstore_epi32(reinterpret_cast<int *>(state[1] + Avx2Width * g), store, b[g]);
        _mm256_maskstore_epi32(reinterpret_cast<int *>(state[2] + Avx2Width * g), store, c[g]);
        _mm256_maskstore_epi32(reinterpret_cast<int *>(state[3] + Avx2Width * g), store, d[g]);
    }
}

// 16 lanes: each lane's block is one 512-bit row; a 16 x 16 transpose turns
// the rows into one register per message word. AVX-512F's ternary logic does
// each round's function in one instruction, and it rotates in one.
__attribute__((target("avx512f"))) void absorbAvx512(std::uint32_t state[4][MaxLanes],
                                                     const unsigned char *const rows[],
                                                     unsigned active, std::size_t blocks) {
    __m512i a = _mm512_load_si512(state[0]);
    __m512i b = _mm512_load_si512(state[1]);
    __m512i c = _mm512_load_si512(state[2]);
    __m512i d = _mm512_load_si512(state[3]);
    // Opaque to the compiler, so that steps broadcast the constants from
    // memory rather than build each one from an immediate.
    const std::uint32_t *constants = T;
    MD5LANES_BARRIER_POINTER(constants);

    for (std::size_t offset = 0; offset < blocks * 64; offset += 64) {
        __m512i x[16];
        lanetranspose::loadBlockAvx512(rows, offset, x);
        const __m512i a0 = a, b0 = b, c0 = c, d0 = d;

        // The ternary-logic tables (b = 0xf0, c = 0xcc, d = 0xaa):
        // F = b ? c : d = 0xca, G = d ? b : c = 0xe4, H = b ^ c ^ d = 0x96,
        // I = c ^ (b | ~d) = 0x39.
#define Z_STEP(a, b, c, d, k, s, t, table)                                                         \
    do {                                                                                           \
        a = _mm512_add_epi32(a, _mm512_add_epi32(x[k], _mm512_set1_epi32(int(constants[t]))));     \
        MD5LANES_BARRIER(a);                                                                       \
        a = _mm512_add_epi32(a, _mm512_ternarylogic_epi32(b, c, d, table));                        \
        a = _mm512_add_epi32(_mm512_rol_epi32(a, s), b);                                           \
    } while (0)
#define Z_F(a, b, c, d, k, s, t) Z_STEP(a, b, c, d, k, s, t, 0xca)
#define Z_G(a, b, c, d, k, s, t) Z_STEP(a, b, c, d, k, s, t, 0xe4)
#define Z_H(a, b, c, d, k, s, t) Z_STEP(a, b, c, d, k, s, t, 0x96)
#define Z_I(a, b, c, d, k, s, t) Z_STEP(a, b, c, d, k, s, t, 0x39)
        MD5_ROUNDS(Z_F, Z_G, Z_H, Z_I);
#undef Z_F
#undef Z_G
#undef Z_H
#undef Z_I
#undef Z_STEP
        a = _mm512_add_epi32(a, a0);
        b = _mm512_add_epi32(b, b0);
        c = _mm512_add_epi32(c, c0);
        d = _mm512_add_epi32(d, d0);
    }

    // Idle lanes keep their words.
    const __mmask16 store = static_cast<__mmask16>(active);
    _mm512_mask_storeu_epi32(state[0], store, a);
    _mm512_mask_storeu_epi32(state[1], store, b);
    _mm512_mask_storeu_epi32(state[2], store, c);
    _mm512_mask_storeu_epi32(state[3], store, d);
}

// Few busy lanes: a 16-lane step costs as much with one lane busy as with
// sixteen, and here (512-bit steps done as two 256-bit halves) about twice a
// step of 8 lanes in a 256-bit register, whose chain of dependent steps then
// bounds it instead. The same steps in AVX-512VL's 256- and 128-bit forms:
// one lane's speed measured 0.51 GB/s in 16 lanes, 0.67 in 8, 0.70 in 4
// (one stream 0.81). Lanes past the register's width must be idle.
#define MD5LANES_NARROW_KERNEL(name, Vec, width, loadBlock, load, store)                           \
    __attribute__((target("avx512f,avx512vl"))) void name(std::uint32_t state[4][MaxLanes],        \
                                                          const unsigned char *const rows[],       \
                                                          unsigned active, std::size_t blocks) {   \
        Vec a = load(reinterpret_cast<const Vec *>(state[0]));                                     \
        Vec b = load(reinterpret_cast<const Vec *>(state[1]));                                     \
        Vec c = load(reinterpret_cast<const Vec *>(state[2]));                                     \
        Vec d = load(reinterpret_cast<const Vec *>(state[3]));                                     \
        const std::uint32_t *constants = T;                                                        \
        MD5LANES_BARRIER_POINTER(constants);                                                       \
        for (std::size_t offset = 0; offset < blocks * 64; offset += 64) {                         \
            Vec x[16];                                                                             \
            loadBlock(rows, offset, x);                                                            \
            const Vec a0 = a, b0 = b, c0 = c, d0 = d;                                              \
            MD5_ROUNDS(N_F, N_G, N_H, N_I);                                                        \
            a = N_ADD(a, a0);                                                                      \
            b = N_ADD(b, b0);                                                                      \
            c = N_ADD(c, c0);                                                                      \
            d = N_ADD(d, d0);                                                                      \
        }                                                                                          \
        const auto mask = static_cast<__mmask8>(active & ((1u << (width)) - 1));                   \
        store(state[0], mask, a);                                                                  \
        store(state[1], mask, b);                                                                  \
        store(state[2], mask, c);                                                                  \
        store(state[3], mask, d);                                                                  \
    }
#define N_STEP(a, b, c, d, k, s, t, table)                                                         \
    do {                                                                                           \
        a = N_ADD(a, N_ADD(x[k], N_SET1(int(constants[t]))));                                      \
        MD5LANES_BARRIER(a);                                                                       \
        a = N_ADD(a, N_TERNARY(b, c, d, table));                                                   \
        a = N_ADD(N_ROL(a, s), b);                                                                 \
    } while (0)
#define N_F(a, b, c, d, k, s, t) N_STEP(a, b, c, d, k, s, t, 0xca)
#define N_G(a, b, c, d, k, s, t) N_STEP(a, b, c, d, k, s, t, 0xe4)
#define N_H(a, b, c, d, k, s, t) N_STEP(a, b, c, d, k, s, t, 0x96)
#define N_I(a, b, c, d, k, s, t) N_STEP(a, b, c, d, k, s, t, 0x39)

#define N_ADD _mm256_add_epi32
#define N_SET1 _mm256_set1_epi32
#define N_TERNARY _mm256_ternarylogic_epi32
#define N_ROL _mm256_rol_epi32
MD5LANES_NARROW_KERNEL(absorbAvx512Lanes8, __m256i, 8, lanetranspose::loadBlockAvx2,
                       _mm256_load_si256, _mm256_mask_storeu_epi32)
#undef N_ADD
#undef N_SET1
#undef N_TERNARY
#undef N_ROL
#define N_ADD _mm_add_epi32
#define N_SET1 _mm_set1_epi32
#define N_TERNARY _mm_ternarylogic_epi32
#define N_ROL _mm_rol_epi32
MD5LANES_NARROW_KERNEL(absorbAvx512Lanes4, __m128i, 4, lanetranspose::loadBlockSse2, _mm_load_si128,
                       _mm_mask_storeu_epi32)
#undef N_ADD
#undef N_SET1
#undef N_TERNARY
#undef N_ROL
#undef N_F
#undef N_G
#undef N_H
#undef N_I
#undef N_STEP
#undef MD5LANES_NARROW_KERNEL

// AVX-512F without VL (the first Xeon Phi) has only the 512-bit forms.
bool narrowAvx512() {
    static const bool supported = __builtin_cpu_supports("avx512vl");
    return supported;
}

#undef MD5LANES_BARRIER
#undef MD5LANES_BARRIER_POINTER

#endif // LANETRANSPOSE_X86

#undef MD5_ROUNDS

} // namespace

bool Md5LaneTraits::narrowLanes(LaneVariant variant) {
#if LANETRANSPOSE_X86
    return variant == LaneVariant::Avx512 && narrowAvx512();
#else
    (void)variant;
    return false;
#endif
}

void Md5LaneTraits::initial(std::uint32_t words[StateWords]) {
    words[0] = 0x67452301;
    words[1] = 0xefcdab89;
    words[2] = 0x98badcfe;
    words[3] = 0x10325476;
}

void Md5LaneTraits::absorb(LaneVariant variant, std::uint32_t state[StateWords][MaxLanes],
                           const unsigned char *const rows[], unsigned active, std::size_t blocks) {
    switch (variant) {
#if LANETRANSPOSE_X86
    case LaneVariant::Avx512:
        if ((active & ~0xfu) == 0 && narrowAvx512())
            absorbAvx512Lanes4(state, rows, active, blocks);
        else if ((active & ~0xffu) == 0 && narrowAvx512())
            absorbAvx512Lanes8(state, rows, active, blocks);
        else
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

void Md5LaneTraits::resume(TMD5Context &context, const std::uint32_t words[StateWords],
                           std::uint64_t bytes) {
    MD5Init(context);
    for (int w = 0; w < StateWords; ++w)
        context.State[w] = words[w];
    const std::uint64_t bits = bytes * 8; // modulo 2^64, as MD5 counts
    context.Count[0] = static_cast<std::uint32_t>(bits);
    context.Count[1] = static_cast<std::uint32_t>(bits >> 32);
}

void Md5LaneTraits::update(TMD5Context &context, const unsigned char *data, std::size_t length) {
    // MD5Update takes 32-bit lengths; whole blocks per piece keep its buffer empty.
    constexpr std::size_t piece = std::size_t(1) << 30;
    while (length > piece) {
        MD5Update(context, data, static_cast<std::uint32_t>(piece));
        data += piece;
        length -= piece;
    }
    MD5Update(context, data, static_cast<std::uint32_t>(length));
}

void Md5LaneTraits::final(TMD5Context &context, unsigned char digest[DigestBytes]) {
    MD5Final(digest, context);
}

template class DigestLanes<Md5LaneTraits>;

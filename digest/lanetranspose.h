// Loading one block of every lane as registers of one message word each:
// shared by the lane engines. Internal to digest/.
//
// A transpose of whole rows loads each cache line once, where gathers would
// touch all the lanes' lines for every word (gathers measured slower).
#pragma once

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#define LANETRANSPOSE_X86 1
// GCC 12 takes the deliberately undefined vectors inside its own AVX-512
// intrinsics for uninitialised variables (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
#define LANETRANSPOSE_X86 0
#endif

#if LANETRANSPOSE_X86

namespace lanetranspose {

// One block of 4 lanes, each four 128-bit rows of 4 words: 4 x 4
// transposes of each quarter of the block.
__attribute__((always_inline)) inline void loadBlockSse2(const unsigned char *const rows[],
                                                         std::size_t offset, __m128i x[16]) {
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        const std::size_t at = offset + 16 * std::size_t(q);
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[0] + at));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[1] + at));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[2] + at));
        const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[3] + at));
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
        const __m128i t1 = _mm_unpackhi_epi32(r0, r1);
        const __m128i t2 = _mm_unpacklo_epi32(r2, r3);
        const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
        x[4 * q] = _mm_unpacklo_epi64(t0, t2);
        x[4 * q + 1] = _mm_unpackhi_epi64(t0, t2);
        x[4 * q + 2] = _mm_unpacklo_epi64(t1, t3);
        x[4 * q + 3] = _mm_unpackhi_epi64(t1, t3);
    }
}

// One block of 8 lanes, each two 256-bit rows of 8 words: x[k] holds word k
// of every lane, as the bytes lie in memory.
__attribute__((target("avx2"), always_inline)) inline void
loadBlockAvx2(const unsigned char *const rows[], std::size_t offset, __m256i x[16]) {
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        __m256i r[8];
#pragma GCC unroll 8
        for (int l = 0; l < 8; ++l)
            r[l] =
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[l] + offset + 32 * half));
        // Within each 128-bit half: 4 x 4 transposes of lanes 0-3 and 4-7.
        __m256i u[2][4];
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g) {
            const __m256i t0 = _mm256_unpacklo_epi32(r[4 * g], r[4 * g + 1]);
            const __m256i t1 = _mm256_unpackhi_epi32(r[4 * g], r[4 * g + 1]);
            const __m256i t2 = _mm256_unpacklo_epi32(r[4 * g + 2], r[4 * g + 3]);
            const __m256i t3 = _mm256_unpackhi_epi32(r[4 * g + 2], r[4 * g + 3]);
            u[g][0] = _mm256_unpacklo_epi64(t0, t2);
            u[g][1] = _mm256_unpackhi_epi64(t0, t2);
            u[g][2] = _mm256_unpacklo_epi64(t1, t3);
            u[g][3] = _mm256_unpackhi_epi64(t1, t3);
        }
        // Then the halves: words 0-3 from the low ones, 4-7 from the high.
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) {
            x[8 * half + m] = _mm256_permute2x128_si256(u[0][m], u[1][m], 0x20);
            x[8 * half + 4 + m] = _mm256_permute2x128_si256(u[0][m], u[1][m], 0x31);
        }
    }
}

// One block of 16 lanes, each one 512-bit row: a 16 x 16 transpose.
__attribute__((target("avx512f"), always_inline)) inline void
loadBlockAvx512(const unsigned char *const rows[], std::size_t offset, __m512i x[16]) {
    __m512i u[4][4];
    // Lanes 4g to 4g+3: 4 x 4 transposes within each 128-bit quarter, so
    // that u[g][m]'s quarter j holds word 4j + m of those four lanes.
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
        const __m512i r0 = _mm512_loadu_si512(rows[4 * g] + offset);
        const __m512i r1 = _mm512_loadu_si512(rows[4 * g + 1] + offset);
        const __m512i r2 = _mm512_loadu_si512(rows[4 * g + 2] + offset);
        const __m512i r3 = _mm512_loadu_si512(rows[4 * g + 3] + offset);
        const __m512i t0 = _mm512_unpacklo_epi32(r0, r1);
        const __m512i t1 = _mm512_unpackhi_epi32(r0, r1);
        const __m512i t2 = _mm512_unpacklo_epi32(r2, r3);
        const __m512i t3 = _mm512_unpackhi_epi32(r2, r3);
        u[g][0] = _mm512_unpacklo_epi64(t0, t2);
        u[g][1] = _mm512_unpackhi_epi64(t0, t2);
        u[g][2] = _mm512_unpacklo_epi64(t1, t3);
        u[g][3] = _mm512_unpackhi_epi64(t1, t3);
    }
    // Then a 4 x 4 transpose of the quarters: word 4j + m of all lanes.
#pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
        const __m512i v0 = _mm512_shuffle_i32x4(u[0][m], u[1][m], 0x44);
        const __m512i v1 = _mm512_shuffle_i32x4(u[0][m], u[1][m], 0xee);
        const __m512i v2 = _mm512_shuffle_i32x4(u[2][m], u[3][m], 0x44);
        const __m512i v3 = _mm512_shuffle_i32x4(u[2][m], u[3][m], 0xee);
        x[m] = _mm512_shuffle_i32x4(v0, v2, 0x88);
        x[4 + m] = _mm512_shuffle_i32x4(v0, v2, 0xdd);
        x[8 + m] = _mm512_shuffle_i32x4(v1, v3, 0x88);
        x[12 + m] = _mm512_shuffle_i32x4(v1, v3, 0xdd);
    }
}

} // namespace lanetranspose

#endif // LANETRANSPOSE_X86

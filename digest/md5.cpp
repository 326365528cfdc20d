#include "md5.h"
#include "md5multi.h"
#include "md5words.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const unsigned char PADDING[64] = {0x80};

using md5words::loadWord;

inline void storeWord(unsigned char *p, std::uint32_t w) {
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

// An empty asm statement that the compiler must assume changes v. It pins
// the order of the additions below: without it GCC may reassociate them
// (with -march=native into a three-part LEA), putting an extra cycle on the
// critical path of every step.
#if defined(__GNUC__) || defined(__clang__)
#define MD5_BARRIER(v) __asm__("" : "+r"(v))
#else
#define MD5_BARRIER(v) ((void)0)
#endif

// One step: a = b + rotl(a + f(b, c, d) + x[k] + t, s). Each step waits on
// b, the previous step's result, so only what uses b may stand between one
// step and the next: the message word, the constant and any term of f free
// of b ("early") are summed first; the terms that use b ("late") last, then
// the rotation and the add of `next`, which is b except at the end of a block.
#define STEP(a, early, late, k, s, t, next)                                                        \
    do {                                                                                           \
        a += X(k) + (t) + (early);                                                                 \
        MD5_BARRIER(a);                                                                            \
        a += (late);                                                                               \
        MD5_BARRIER(a);                                                                            \
        a = std::rotl(a, s) + (next);                                                              \
    } while (0)

// F = (b & c) | (~b & d), computed as d ^ (b & (c ^ d)): two operations
// after b, with c ^ d formed before it.
#define STEP_F(a, b, c, d, k, s, t) STEP(a, 0, (d) ^ ((b) & ((c) ^ (d))), k, s, t, b)

// G = (b & d) | (c & ~d): the two terms share no bits, so they can be added,
// and (c & ~d) does not need b.
#define STEP_G(a, b, c, d, k, s, t) STEP(a, (c) & ~(d), (b) & (d), k, s, t, b)

// H = b ^ c ^ d, with c ^ d formed before b is known.
#define STEP_H(a, b, c, d, k, s, t) STEP(a, 0, (b) ^ ((c) ^ (d)), k, s, t, b)

// I = c ^ (b | ~d).
#define STEP_I_NEXT(a, b, c, d, k, s, t, next) STEP(a, 0, (c) ^ ((b) | ~(d)), k, s, t, next)
#define STEP_I(a, b, c, d, k, s, t) STEP_I_NEXT(a, b, c, d, k, s, t, b)

// The first 63 steps of a block (RFC 1321, section 3.4), with the step
// macros passed in: the one-stream and the interleaved transform share them.
#define MD5_STEPS_1_TO_63(F, G, H, I)                                                              \
    do {                                                                                           \
        /* Round 1 */                                                                              \
        F(a, b, c, d, 0, 7, 0xd76aa478);                                                           \
        F(d, a, b, c, 1, 12, 0xe8c7b756);                                                          \
        F(c, d, a, b, 2, 17, 0x242070db);                                                          \
        F(b, c, d, a, 3, 22, 0xc1bdceee);                                                          \
        F(a, b, c, d, 4, 7, 0xf57c0faf);                                                           \
        F(d, a, b, c, 5, 12, 0x4787c62a);                                                          \
        F(c, d, a, b, 6, 17, 0xa8304613);                                                          \
        F(b, c, d, a, 7, 22, 0xfd469501);                                                          \
        F(a, b, c, d, 8, 7, 0x698098d8);                                                           \
        F(d, a, b, c, 9, 12, 0x8b44f7af);                                                          \
        F(c, d, a, b, 10, 17, 0xffff5bb1);                                                         \
        F(b, c, d, a, 11, 22, 0x895cd7be);                                                         \
        F(a, b, c, d, 12, 7, 0x6b901122);                                                          \
        F(d, a, b, c, 13, 12, 0xfd987193);                                                         \
        F(c, d, a, b, 14, 17, 0xa679438e);                                                         \
        F(b, c, d, a, 15, 22, 0x49b40821);                                                         \
                                                                                                   \
        /* Round 2 */                                                                              \
        G(a, b, c, d, 1, 5, 0xf61e2562);                                                           \
        G(d, a, b, c, 6, 9, 0xc040b340);                                                           \
        G(c, d, a, b, 11, 14, 0x265e5a51);                                                         \
        G(b, c, d, a, 0, 20, 0xe9b6c7aa);                                                          \
        G(a, b, c, d, 5, 5, 0xd62f105d);                                                           \
        G(d, a, b, c, 10, 9, 0x02441453);                                                          \
        G(c, d, a, b, 15, 14, 0xd8a1e681);                                                         \
        G(b, c, d, a, 4, 20, 0xe7d3fbc8);                                                          \
        G(a, b, c, d, 9, 5, 0x21e1cde6);                                                           \
        G(d, a, b, c, 14, 9, 0xc33707d6);                                                          \
        G(c, d, a, b, 3, 14, 0xf4d50d87);                                                          \
        G(b, c, d, a, 8, 20, 0x455a14ed);                                                          \
        G(a, b, c, d, 13, 5, 0xa9e3e905);                                                          \
        G(d, a, b, c, 2, 9, 0xfcefa3f8);                                                           \
        G(c, d, a, b, 7, 14, 0x676f02d9);                                                          \
        G(b, c, d, a, 12, 20, 0x8d2a4c8a);                                                         \
                                                                                                   \
        /* Round 3 */                                                                              \
        H(a, b, c, d, 5, 4, 0xfffa3942);                                                           \
        H(d, a, b, c, 8, 11, 0x8771f681);                                                          \
        H(c, d, a, b, 11, 16, 0x6d9d6122);                                                         \
        H(b, c, d, a, 14, 23, 0xfde5380c);                                                         \
        H(a, b, c, d, 1, 4, 0xa4beea44);                                                           \
        H(d, a, b, c, 4, 11, 0x4bdecfa9);                                                          \
        H(c, d, a, b, 7, 16, 0xf6bb4b60);                                                          \
        H(b, c, d, a, 10, 23, 0xbebfbc70);                                                         \
        H(a, b, c, d, 13, 4, 0x289b7ec6);                                                          \
        H(d, a, b, c, 0, 11, 0xeaa127fa);                                                          \
        H(c, d, a, b, 3, 16, 0xd4ef3085);                                                          \
        H(b, c, d, a, 6, 23, 0x04881d05);                                                          \
        H(a, b, c, d, 9, 4, 0xd9d4d039);                                                           \
        H(d, a, b, c, 12, 11, 0xe6db99e5);                                                         \
        H(c, d, a, b, 15, 16, 0x1fa27cf8);                                                         \
        H(b, c, d, a, 2, 23, 0xc4ac5665);                                                          \
                                                                                                   \
        /* Round 4 */                                                                              \
        I(a, b, c, d, 0, 6, 0xf4292244);                                                           \
        I(d, a, b, c, 7, 10, 0x432aff97);                                                          \
        I(c, d, a, b, 14, 15, 0xab9423a7);                                                         \
        I(b, c, d, a, 5, 21, 0xfc93a039);                                                          \
        I(a, b, c, d, 12, 6, 0x655b59c3);                                                          \
        I(d, a, b, c, 3, 10, 0x8f0ccc92);                                                          \
        I(c, d, a, b, 10, 15, 0xffeff47d);                                                         \
        I(b, c, d, a, 1, 21, 0x85845dd1);                                                          \
        I(a, b, c, d, 8, 6, 0x6fa87e4f);                                                           \
        I(d, a, b, c, 15, 10, 0xfe2ce6e0);                                                         \
        I(c, d, a, b, 6, 15, 0xa3014314);                                                          \
        I(b, c, d, a, 13, 21, 0x4e0811a1);                                                         \
        I(a, b, c, d, 4, 6, 0xf7537e82);                                                           \
        I(d, a, b, c, 11, 10, 0xbd3af235);                                                         \
        I(c, d, a, b, 2, 15, 0x2ad7d2bb);                                                          \
    } while (0)

// Compresses `blocks` consecutive 64-byte blocks into state (RFC 1321,
// section 3.4). The chaining words stay in registers from block to block,
// and message words are read straight from the input, so no copy of the
// message is left behind on the stack.
void MD5Transform(std::uint32_t state[4], const unsigned char *block, std::size_t blocks) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    for (; blocks != 0; --blocks, block += 64) {
#define X(k) loadWord(block + 4 * (k))
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        MD5_STEPS_1_TO_63(STEP_F, STEP_G, STEP_H, STEP_I);
        // The last step adds the block's feed-forward of b to c, which is
        // ready early, rather than to the result, which the next block waits on.
        std::uint32_t cNext = c + b0;
        MD5_BARRIER(cNext);
        STEP_I_NEXT(b, c, d, a, 9, 21, 0xeb86d391, cNext);

        a += a0;
        c += c0;
        d += d0;
#undef X
    }

    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

// The same compression for N independent messages at once, step by step in
// turn: each message's steps wait on its own previous step only, so the
// out-of-order core overlaps the N chains that one message leaves idle.
// Message j's words are plain variables (aj, bj, cj, dj, read from pj), not
// array elements, so that they stay in registers.
template <int N>
void MD5TransformMulti(std::uint32_t *const state[], const unsigned char *const block[],
                       std::size_t blocks) {
    static_assert(N >= 2 && N <= 4);
#define FOR_LANES(M)                                                                               \
    do {                                                                                           \
        M(0);                                                                                      \
        M(1);                                                                                      \
        if constexpr (N > 2)                                                                       \
            M(2);                                                                                  \
        if constexpr (N > 3)                                                                       \
            M(3);                                                                                  \
    } while (0)
    std::uint32_t a0 = 0, b0 = 0, c0 = 0, d0 = 0, a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    std::uint32_t a2 = 0, b2 = 0, c2 = 0, d2 = 0, a3 = 0, b3 = 0, c3 = 0, d3 = 0;
    const unsigned char *p0 = nullptr, *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
#define LOAD(j)                                                                                    \
    (a##j = state[j][0], b##j = state[j][1], c##j = state[j][2], d##j = state[j][3],               \
     p##j = block[j])
    FOR_LANES(LOAD);
#undef LOAD

    for (; blocks != 0; --blocks) {
        // X reads the message word of whichever message's step it stands in.
#define X(k) loadWord(lanePointer + 4 * (k))
#define LANE(STEP_X, j, a, b, c, d, k, s, t)                                                       \
    do {                                                                                           \
        const unsigned char *const lanePointer = p##j;                                             \
        STEP_X(a##j, b##j, c##j, d##j, k, s, t);                                                   \
    } while (0)
#define EACH(STEP_X, a, b, c, d, k, s, t)                                                          \
    do {                                                                                           \
        LANE(STEP_X, 0, a, b, c, d, k, s, t);                                                      \
        LANE(STEP_X, 1, a, b, c, d, k, s, t);                                                      \
        if constexpr (N > 2)                                                                       \
            LANE(STEP_X, 2, a, b, c, d, k, s, t);                                                  \
        if constexpr (N > 3)                                                                       \
            LANE(STEP_X, 3, a, b, c, d, k, s, t);                                                  \
    } while (0)
#define MULTI_F(a, b, c, d, k, s, t) EACH(STEP_F, a, b, c, d, k, s, t)
#define MULTI_G(a, b, c, d, k, s, t) EACH(STEP_G, a, b, c, d, k, s, t)
#define MULTI_H(a, b, c, d, k, s, t) EACH(STEP_H, a, b, c, d, k, s, t)
#define MULTI_I(a, b, c, d, k, s, t) EACH(STEP_I, a, b, c, d, k, s, t)
        const std::uint32_t sa0 = a0, sb0 = b0, sc0 = c0, sd0 = d0, sa1 = a1, sb1 = b1, sc1 = c1,
                            sd1 = d1, sa2 = a2, sb2 = b2, sc2 = c2, sd2 = d2, sa3 = a3, sb3 = b3,
                            sc3 = c3, sd3 = d3;

        MD5_STEPS_1_TO_63(MULTI_F, MULTI_G, MULTI_H, MULTI_I);
        MULTI_I(b, c, d, a, 9, 21, 0xeb86d391);

#define FEED_FORWARD(j) (a##j += sa##j, b##j += sb##j, c##j += sc##j, d##j += sd##j, p##j += 64)
        FOR_LANES(FEED_FORWARD);
#undef FEED_FORWARD
#undef MULTI_F
#undef MULTI_G
#undef MULTI_H
#undef MULTI_I
#undef EACH
#undef LANE
#undef X
    }

#define STORE(j) (state[j][0] = a##j, state[j][1] = b##j, state[j][2] = c##j, state[j][3] = d##j)
    FOR_LANES(STORE);
#undef STORE
#undef FOR_LANES
}

void addBits(TMD5Context &context, std::uint64_t bytes) {
    const std::uint64_t bits =
        (std::uint64_t(context.Count[1]) << 32 | context.Count[0]) + (bytes << 3);
    context.Count[0] = static_cast<std::uint32_t>(bits);
    context.Count[1] = static_cast<std::uint32_t>(bits >> 32);
}

#undef STEP_F
#undef STEP_G
#undef STEP_H
#undef STEP_I
#undef STEP_I_NEXT
#undef STEP

} // namespace

void MD5Init(TMD5Context &context) {
    std::memset(&context, 0, sizeof context);
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
}

void MD5Update(TMD5Context &context, const unsigned char *input, std::uint32_t inputLen) {
    std::uint32_t index = (context.Count[0] >> 3) & 0x3f;

    const std::uint32_t bitsLow = inputLen << 3;
    context.Count[0] += bitsLow;
    if (context.Count[0] < bitsLow)
        ++context.Count[1];
    context.Count[1] += inputLen >> 29;

    const std::uint32_t partLen = 64 - index;
    std::uint32_t i = 0;
    if (inputLen >= partLen) {
        if (index != 0) {
            std::memcpy(&context.Buffer[index], input, partLen);
            MD5Transform(context.State, context.Buffer, 1);
            i = partLen;
            index = 0;
        }
        const std::uint32_t blocks = (inputLen - i) / 64;
        MD5Transform(context.State, &input[i], blocks);
        i += blocks * 64;
    }
    if (inputLen > i)
        std::memcpy(&context.Buffer[index], &input[i], inputLen - i);
}

void MD5UpdateMulti(TMD5Context *const contexts[], const unsigned char *const inputs[],
                    const std::size_t lengths[], int count) {
    const unsigned char *input[MD5MultiMax];
    std::size_t left[MD5MultiMax];
    for (int i = 0; i < count; ++i) {
        input[i] = inputs[i];
        left[i] = lengths[i];
        // A partial block first completes through the buffer.
        const std::uint32_t index = (contexts[i]->Count[0] >> 3) & 0x3f;
        if (index != 0) {
            const std::size_t head = std::min<std::size_t>(64 - index, left[i]);
            MD5Update(*contexts[i], input[i], static_cast<std::uint32_t>(head));
            input[i] += head;
            left[i] -= head;
        }
    }

    // Whole blocks, interleaved while two or more messages have some left;
    // the shortest drops out at each turn.
    for (;;) {
        int which[MD5MultiMax];
        int busy = 0;
        std::size_t blocks = SIZE_MAX;
        for (int i = 0; i < count; ++i)
            if (left[i] >= 64) {
                which[busy++] = i;
                blocks = std::min(blocks, left[i] / 64);
            }
        if (busy < 2)
            break;
        std::uint32_t *state[MD5MultiMax];
        const unsigned char *block[MD5MultiMax];
        for (int j = 0; j < busy; ++j) {
            state[j] = contexts[which[j]]->State;
            block[j] = input[which[j]];
        }
        if (busy == 2)
            MD5TransformMulti<2>(state, block, blocks);
        else if (busy == 3)
            MD5TransformMulti<3>(state, block, blocks);
        else
            MD5TransformMulti<4>(state, block, blocks);
        for (int j = 0; j < busy; ++j) {
            const int i = which[j];
            addBits(*contexts[i], blocks * 64);
            input[i] += blocks * 64;
            left[i] -= blocks * 64;
        }
    }

    // What is left: one message's blocks, and every message's tail.
    for (int i = 0; i < count; ++i)
        while (left[i] != 0) {
            const std::size_t piece = std::min<std::size_t>(left[i], std::size_t(1) << 30);
            MD5Update(*contexts[i], input[i], static_cast<std::uint32_t>(piece));
            input[i] += piece;
            left[i] -= piece;
        }
}

void MD5Final(unsigned char digest[16], TMD5Context &context) {
    unsigned char bits[8];
    storeWord(bits, context.Count[0]);
    storeWord(bits + 4, context.Count[1]);

    const std::uint32_t index = (context.Count[0] >> 3) & 0x3f;
    const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, PADDING, padLen);
    MD5Update(context, bits, 8);

    for (int i = 0; i < 4; ++i)
        storeWord(digest + 4 * i, context.State[i]);

    // volatile so the wipe survives even though the context is not read again.
    volatile unsigned char *p = reinterpret_cast<volatile unsigned char *>(&context);
    for (std::size_t i = 0; i < sizeof context; ++i)
        p[i] = 0;
}

std::string DigestToHex(const unsigned char digest[16]) {
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (int i = 0; i < 16; ++i) {
        text += hexDigits[digest[i] >> 4];
        text += hexDigits[digest[i] & 0x0f];
    }
    return text;
}

#include "md5.h"
#include "md5words.h"

#include <bit>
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

// Compresses `blocks` consecutive 64-byte blocks into state (RFC 1321,
// section 3.4). The chaining words stay in registers from block to block,
// and message words are read straight from the input, so no copy of the
// message is left behind on the stack.
void MD5Transform(std::uint32_t state[4], const unsigned char *block, std::size_t blocks) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    for (; blocks != 0; --blocks, block += 64) {
#define X(k) loadWord(block + 4 * (k))
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // Round 1
        STEP_F(a, b, c, d, 0, 7, 0xd76aa478);
        STEP_F(d, a, b, c, 1, 12, 0xe8c7b756);
        STEP_F(c, d, a, b, 2, 17, 0x242070db);
        STEP_F(b, c, d, a, 3, 22, 0xc1bdceee);
        STEP_F(a, b, c, d, 4, 7, 0xf57c0faf);
        STEP_F(d, a, b, c, 5, 12, 0x4787c62a);
        STEP_F(c, d, a, b, 6, 17, 0xa8304613);
        STEP_F(b, c, d, a, 7, 22, 0xfd469501);
        STEP_F(a, b, c, d, 8, 7, 0x698098d8);
        STEP_F(d, a, b, c, 9, 12, 0x8b44f7af);
        STEP_F(c, d, a, b, 10, 17, 0xffff5bb1);
        STEP_F(b, c, d, a, 11, 22, 0x895cd7be);
        STEP_F(a, b, c, d, 12, 7, 0x6b901122);
        STEP_F(d, a, b, c, 13, 12, 0xfd987193);
        STEP_F(c, d, a, b, 14, 17, 0xa679438e);
        STEP_F(b, c, d, a, 15, 22, 0x49b40821);

        // Round 2
        STEP_G(a, b, c, d, 1, 5, 0xf61e2562);
        STEP_G(d, a, b, c, 6, 9, 0xc040b340);
        STEP_G(c, d, a, b, 11, 14, 0x265e5a51);
        STEP_G(b, c, d, a, 0, 20, 0xe9b6c7aa);
        STEP_G(a, b, c, d, 5, 5, 0xd62f105d);
        STEP_G(d, a, b, c, 10, 9, 0x02441453);
        STEP_G(c, d, a, b, 15, 14, 0xd8a1e681);
        STEP_G(b, c, d, a, 4, 20, 0xe7d3fbc8);
        STEP_G(a, b, c, d, 9, 5, 0x21e1cde6);
        STEP_G(d, a, b, c, 14, 9, 0xc33707d6);
        STEP_G(c, d, a, b, 3, 14, 0xf4d50d87);
        STEP_G(b, c, d, a, 8, 20, 0x455a14ed);
        STEP_G(a, b, c, d, 13, 5, 0xa9e3e905);
        STEP_G(d, a, b, c, 2, 9, 0xfcefa3f8);
        STEP_G(c, d, a, b, 7, 14, 0x676f02d9);
        STEP_G(b, c, d, a, 12, 20, 0x8d2a4c8a);

        // Round 3
        STEP_H(a, b, c, d, 5, 4, 0xfffa3942);
        STEP_H(d, a, b, c, 8, 11, 0x8771f681);
        STEP_H(c, d, a, b, 11, 16, 0x6d9d6122);
        STEP_H(b, c, d, a, 14, 23, 0xfde5380c);
        STEP_H(a, b, c, d, 1, 4, 0xa4beea44);
        STEP_H(d, a, b, c, 4, 11, 0x4bdecfa9);
        STEP_H(c, d, a, b, 7, 16, 0xf6bb4b60);
        STEP_H(b, c, d, a, 10, 23, 0xbebfbc70);
        STEP_H(a, b, c, d, 13, 4, 0x289b7ec6);
        STEP_H(d, a, b, c, 0, 11, 0xeaa127fa);
        STEP_H(c, d, a, b, 3, 16, 0xd4ef3085);
        STEP_H(b, c, d, a, 6, 23, 0x04881d05);
        STEP_H(a, b, c, d, 9, 4, 0xd9d4d039);
        STEP_H(d, a, b, c, 12, 11, 0xe6db99e5);
        STEP_H(c, d, a, b, 15, 16, 0x1fa27cf8);
        STEP_H(b, c, d, a, 2, 23, 0xc4ac5665);

        // Round 4
        STEP_I(a, b, c, d, 0, 6, 0xf4292244);
        STEP_I(d, a, b, c, 7, 10, 0x432aff97);
        STEP_I(c, d, a, b, 14, 15, 0xab9423a7);
        STEP_I(b, c, d, a, 5, 21, 0xfc93a039);
        STEP_I(a, b, c, d, 12, 6, 0x655b59c3);
        STEP_I(d, a, b, c, 3, 10, 0x8f0ccc92);
        STEP_I(c, d, a, b, 10, 15, 0xffeff47d);
        STEP_I(b, c, d, a, 1, 21, 0x85845dd1);
        STEP_I(a, b, c, d, 8, 6, 0x6fa87e4f);
        STEP_I(d, a, b, c, 15, 10, 0xfe2ce6e0);
        STEP_I(c, d, a, b, 6, 15, 0xa3014314);
        STEP_I(b, c, d, a, 13, 21, 0x4e0811a1);
        STEP_I(a, b, c, d, 4, 6, 0xf7537e82);
        STEP_I(d, a, b, c, 11, 10, 0xbd3af235);
        STEP_I(c, d, a, b, 2, 15, 0x2ad7d2bb);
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

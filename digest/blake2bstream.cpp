// BLAKE2b of any length the table allows, our own: libcrypto 3.0 cannot set
// BLAKE2b's length, and a shorter BLAKE2b is not a cut of the longer one.
#include "digeststream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// BLAKE2b (RFC 7693), unkeyed, any digest length from 1 to 64 bytes.
constexpr std::array<std::uint64_t, 8> Blake2bIv{
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Row r is the order in which round r reads the sixteen message words. Rows 10 and 11 repeat rows
// 0 and 1, so the twelve rounds can walk the table without wrapping an index.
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

// n must lie from 1 to 63: with 0 the left shift would be by 64, which is undefined.
constexpr std::uint64_t rotr(std::uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

// Assembles the word low byte first whatever the host's byte order: bytes 01 02 followed by six
// zeros give 0x0201.
std::uint64_t load64(const unsigned char *p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Between calls, filled is 0 to 128 and t counts only the bytes already compressed, not those
// waiting in buffer. init() must run before each message.
struct Blake2bState {
    std::uint64_t h[8];
    std::uint64_t t[2];
    unsigned char buffer[128];
    std::size_t filled;
    int outLength;

    // length is not checked here, and finish() reads h[i / 8] up to it, so it must not exceed 64.
    // For 32, h[0] is XORed with 0x01010020, so digests of different lengths start from different
    // states.
    void init(int length) {
        std::copy(Blake2bIv.begin(), Blake2bIv.end(), h);
        // Parameter block: digest length, no key, fanout and depth 1.
        h[0] ^= 0x01010000u ^ static_cast<std::uint64_t>(length);
        t[0] = t[1] = 0;
        filled = 0;
        outLength = length;
    }

    // t goes into the state here, so it must already include this block's bytes: callers run
    // count() first.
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
        // The first four calls mix the columns of the 4 x 4 state, the last four its diagonals.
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
        // Unsigned addition wraps, so a sum below n means a carry into the high word.
        t[0] += n;
        if (t[0] < n)
            ++t[1];
    }

    // The last block is compressed only at the end, with its flag: so a
    // full buffer waits until more bytes come.
    void update(const unsigned char *data, std::size_t length) {
        // With no bytes, data may be null, which memcpy must not be given even for a zero length.
        if (length == 0)
            return;
        // An exact fill also stops here: 128 bytes into an empty buffer leave filled at 128 and
        // nothing compressed.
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
        // Strictly greater, so 1 to 128 bytes always remain for the buffer. 300 bytes into an
        // empty buffer: 128 go through it, 128 straight from data, and 44 stay.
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
        // Only message bytes count, not the zero padding below. An empty message compresses one
        // zero block with t at 0.
        count(filled);
        std::memset(buffer + filled, 0, sizeof buffer - filled);
        compress(buffer, true);
        // Words go out low byte first: byte 9 is bits 8 to 15 of h[1].
        for (int i = 0; i < outLength; ++i)
            out[i] = static_cast<unsigned char>(h[i / 8] >> (8 * (i % 8)));
    }
};

// finish() leaves the state used up; begin() sets it up again, so one object can hash several
// messages in turn.
class Blake2bStream final : public DigestStream {
public:
    void begin(DigestKind kind) override { m_state.init(kind.bytes); }
    void update(const unsigned char *data, std::size_t length) override {
        m_state.update(data, length);
    }
    void finish(unsigned char *digest) override { m_state.finish(digest); }

private:
    Blake2bState m_state{};
};

} // namespace

std::unique_ptr<DigestStream> makeBlake2bStream() {
    return std::make_unique<Blake2bStream>();
}

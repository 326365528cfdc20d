// SHA-256 (FIPS 180-4) over one stream: a caller-owned context that can also
// take over a message part-way, from the chaining words the lanes leave.
// Uses the processor's SHA instructions where it has them (chosen once at
// run time), else plain C++. Plain C++, no Qt, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// The code a context compresses with: the best this processor runs (SHA
// instructions where it has them), or the plain code that every processor
// without them runs, for tests and benchmarks on one that has them.
enum class Sha256Code { Best, Plain };

class Sha256Context {
public:
    explicit Sha256Context(Sha256Code code = Sha256Code::Best);

    // Starts a new message: the initial words, nothing absorbed.
    void reset();

    // Goes on with a message of which `bytes` (a multiple of 64) have been
    // compressed into `words` elsewhere.
    void resume(const std::uint32_t words[8], std::uint64_t bytes);

    void update(const unsigned char *data, std::size_t length);

    // Pads, writes the 32-byte digest and resets the context.
    void final(unsigned char digest[32]);

    // Whether this context runs on the processor's SHA instructions.
    bool usesShaInstructions() const;

private:
    void (*blocks_)(std::uint32_t state[8], const unsigned char *data, std::size_t blocks);
    std::uint32_t state_[8];
    std::uint64_t bytes_; // message bytes taken so far, buffered ones included
    unsigned char buffer_[64];
};

// The initial chaining words, H(0).
inline constexpr std::uint32_t Sha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The round constants K(0) to K(63).
inline constexpr std::uint32_t Sha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

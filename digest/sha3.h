// SHA-3 (FIPS 202) with digests of 224, 256, 384 and 512 bits, from
// libcrypto, which picks the processor's fastest code. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <memory>

class Sha3 {
public:
    // bits: 224, 256, 384 or 512; anything else throws std::invalid_argument.
    explicit Sha3(int bits = 256);
    ~Sha3();
    Sha3(const Sha3 &) = delete;
    Sha3 &operator=(const Sha3 &) = delete;

    int bytes() const { return bits_ / 8; }

    // Starts a new message of bits (the same as before when 0).
    void reset(int bits = 0);
    void update(const void *data, std::size_t length);
    // Writes bytes() bytes; reset() is needed before the next message.
    void finish(unsigned char *digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    int bits_;
};

// MD5 message digest (RFC 1321): a caller-owned context with init, update
// and final steps, and the hexadecimal rendering of a digest.
// Plain C++, no Qt, no allocation, no shared mutable state.
#pragma once

#include <cstdint>
#include <string>

struct TMD5Context {
    std::uint32_t State[4];   // chaining words A, B, C, D
    std::uint32_t Count[2];   // bits absorbed, mod 2^64; [0] is the low word
    unsigned char Buffer[64]; // bytes not yet compressed
};

// Zeroes the whole context, then loads the RFC 1321 initial state.
void MD5Init(TMD5Context &context);

// Absorbs inputLen bytes. Whole 64-byte blocks are compressed straight from
// the caller's bytes; only a partial head and tail go through Buffer.
void MD5Update(TMD5Context &context, const unsigned char *input, std::uint32_t inputLen);

// Pads, writes the 16-byte digest, and wipes the context to zero bytes.
// The context needs a fresh MD5Init before it is used again.
void MD5Final(unsigned char digest[16], TMD5Context &context);

// 32 upper-case hexadecimal characters, first byte first, high nibble first.
std::string DigestToHex(const unsigned char digest[16]);

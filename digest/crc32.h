// CRC-32 with the polynomial of zlib, PKZIP and .sfv lists (0xEDB88320
// reflected), our own: carry-less multiplication folding on the processor's
// PCLMULQDQ, four 128-bit lanes at once with VPCLMULQDQ and AVX-512, and
// slicing tables anywhere else, chosen at run time. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Crc32Variant {
    Table,   // slicing by 16, any processor
    Pclmul,  // PCLMULQDQ on 128-bit registers
    Vpclmul, // VPCLMULQDQ on 512-bit registers (AVX-512F and BW)
};

bool crc32VariantSupported(Crc32Variant variant);
Crc32Variant bestCrc32Variant();
// "table", "pclmul" or "vpclmul", for benchmarks and logs.
const char *crc32VariantName(Crc32Variant variant);

// The CRC of length more bytes after a message whose CRC was crc, as
// zlib's crc32(crc, data, length) counts: 0 for the empty message. An
// unsupported variant computes with the tables.
std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t length,
                          Crc32Variant variant = bestCrc32Variant());

// One message at a time; the digest is the CRC's four bytes, most
// significant first, so its hex is the eight digits .sfv lists carry.
class Crc32 {
public:
    explicit Crc32(Crc32Variant variant = bestCrc32Variant()) : variant_(variant) {}

    void reset() { crc_ = 0; }
    void update(const void *data, std::size_t length) {
        crc_ = crc32Update(crc_, data, length, variant_);
    }
    std::uint32_t value() const { return crc_; }
    void finish(unsigned char digest[4]) const;

private:
    std::uint32_t crc_ = 0;
    Crc32Variant variant_;
};

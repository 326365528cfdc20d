// The digest's words on the wire, shared by the one-stream engine and the
// lanes. Internal to digest/.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace md5words {

// Words are little-endian on the wire. On a little-endian host one unaligned
// load does it; elsewhere assemble byte by byte so results never depend on
// the host's byte order.
inline std::uint32_t loadWord(const unsigned char *p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
}

} // namespace md5words

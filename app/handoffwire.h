// The hand-off's frames in plain C++, for the command that loads no Qt: the
// very bytes that desktop/handoffframe's encoders write (a test holds the two
// together). A frame is the version byte, the kind and the data length (u32
// little-endian each), then the data; a file frame's data is the path's
// bytes and one zero byte. Each frame is answered with u32 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace handoffWire {

inline constexpr unsigned char version = 1;
inline constexpr std::uint32_t fileKind = 0;
inline constexpr std::uint32_t activateKind = 1;
inline constexpr std::size_t maxLength = 64 * 1024;
inline constexpr std::size_t replySize = 4;

// How long a launch keeps trying to reach a first instance that is not
// answering yet; renewed whenever a frame is answered. Both launches keep
// these bounds.
inline constexpr int retryWindowMs = 5000;
inline constexpr int retryPauseMs = 75;
inline constexpr int connectTimeoutMs = 1000;
// The first instance answers from a thread of its own, whatever its window
// is doing: this long without any progress means it does not answer at all
// (stopped, or hung).
inline constexpr int progressTimeoutMs = 10000;
// After giving up, the answers already on their way are still counted.
inline constexpr int giveUpGraceMs = 500;

inline std::string frame(std::uint32_t kind, std::string_view data) {
    std::string bytes;
    bytes.reserve(9 + data.size());
    bytes.push_back(char(version));
    const auto appendU32 = [&bytes](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(char((value >> shift) & 0xff));
    };
    appendU32(kind);
    appendU32(std::uint32_t(data.size()));
    bytes.append(data);
    return bytes;
}

// The file frame for path; empty when the path cannot travel unchanged
// (empty, holding a zero byte, or too long).
inline std::string fileFrame(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos || path.size() >= maxLength)
        return {};
    std::string data(path);
    data.push_back('\0');
    return frame(fileKind, data);
}

inline std::string activateFrame() {
    return frame(activateKind, {});
}

} // namespace handoffWire
